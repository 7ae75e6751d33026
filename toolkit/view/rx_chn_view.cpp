// The channel view cache: per view index a projection, a view matrix, their
// product and the six view-volume planes, computed at most once per channel
// draw. Views 0 and 1 come from the camera's lens and placement; views 2 to
// 9 are screen-space overlays. Matrices are 4x4 row form (points are row
// vectors on the left), which is the layout GL loads.

#include <cmath>
#include <cstring>

#include "rx_db_public.h"
#include "rx_draw_local.h"
#include "rx_lsr_public.h"
#include "rx_math_public.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// As the right-hand factor of a product it negates column 2 (elements 2, 6, 10 and 14), so clip z
// changes sign while x, y and w stay as they were.
const float kAxis[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
constexpr float kDefaultFov = 0.6632251f;
constexpr float kThirtyDegrees = 0.5235988f;

// Horizontal when the axis mode says so: 2 always, 3 never, 1 for a wide
// channel, 0 for a tall one (the angle spans the narrower side).
bool rxp_fov_horizontal(int mode, float aspect) {
  switch (mode) {
    case 2: return true;
    case 3: return false;
    case 1: return aspect > 1.0f;
    // Any mode other than 1, 2 or 3 lands here. A square channel (aspect exactly 1) counts as
    // horizontal here but as vertical in mode 1.
    default: return aspect <= 1.0f;
  }
}

// Width over height, corrected for pixel shape. Zero becomes 1 because the callers divide by the
// result.
float rxp_aspect(const RX_CHN *c) {
  float a = c->aspect * c->pixel_aspect;
  return a == 0.0f ? 1.0f : a;
}

// Without a camera the result is a perspective projection with the default angle and zoom 1. An
// identity camera returns early and ignores the clip distances, zoom and offsets.
void rxp_camera_projection(RX_CHN *c, RX_CAM *cam, float far_clip, float *p) {
  memcpy(p, kIdentity, sizeof kIdentity);
  int kind = cam ? cam->projection : RX_CAM_PERSPECTIVE;
  if (kind == RX_CAM_IDENTITY) return;
  float n = c->near_clip, f = far_clip;
  float a = rxp_aspect(c);
  float zoom = (cam && cam->zoom != 0.0f) ? cam->zoom : 1.0f;
  float depth[16];
  if (kind == RX_CAM_ORTHOGRAPHIC) {
    float hh = (cam && cam->ortho_size > 0.0f) ? cam->ortho_size : 1.0f;
    float sx, sy;
    // ortho_size is half the visible extent along the ruling axis, and the aspect gives the other.
    // Size 10, zoom 2 and aspect 2, ruled horizontally, give sx = 0.2 and sy = 0.4: 5 units
    // visible each side, 2.5 up and down.
    if (rxp_fov_horizontal(c->fov_axis_mode, a)) {
      sx = zoom / hh;
      sy = sx * a;
    } else {
      sy = zoom / hh;
      sx = sy / a;
    }
    // Has to come before the scales are stored: depth starts uninitialised, and this call supplies
    // the depth terms.
    RXI_mat_ortho_z(n, f, depth);
    depth[0] = sx;
    depth[5] = sy;
  } else {
    float fov = cam ? cam->fov_ref : kDefaultFov;
    float tx, ty;
    RXP_chn_fov_tangents(c, fov, &tx, &ty);
    RXI_mat_perspective_z(n, f, depth);
    depth[0] = zoom / tx;
    depth[5] = zoom / ty;
    // The projection offsets shift the view off axis, as a lens shift does.
    depth[8] = -c->offset[0] / tx;
    // Elements 8 and 9 multiply eye z, so after the perspective divide the shift is the same at
    // every depth. An offset equal to the tangent moves the image by half the channel's size.
    depth[9] = -c->offset[1] / ty;
  }
  RXP_mat_mul(depth, kAxis, p);
}

// View 3: a flat screen-aligned scale from the lens, no placement, no depth.
void rxp_view3(RX_CHN *c, RX_CAM *cam, float *v) {
  memcpy(v, kIdentity, sizeof kIdentity);
  float fov = kDefaultFov;
  if (cam) RX_cam_inq_field_of_view(cam, &fov);
  float tx, ty;
  RXP_chn_fov_tangents(c, fov, &tx, &ty);
  float ax = 2.0f * std::atan(tx), ay = 2.0f * std::atan(ty);
  // The narrower of the two full angles sets the scale. At 0.4 radians in a square channel s is
  // 200, so 200 units reach from the centre to the edge.
  float angle = ax < ay ? ax : ay;
  float t_before = std::tan(angle / 2.0f), t_used = t_before;
  // Past thirty degrees the angle stops growing and the ratio of half-angle tangents takes over.
  // At sixty degrees that ratio is about 2.155, so s is about 564 instead of 262.
  if (angle > kThirtyDegrees) {
    angle = kThirtyDegrees;
    t_used = std::tan(0.2617994f);
  }
  float s = 500.0f * angle * (t_used != 0.0f ? t_before / t_used : 1.0f);
  float a = rxp_aspect(c);
  // s belongs to the shorter side and the longer side is stretched by the aspect, so a unit has
  // the same length in x and y.
  float hx = a >= 1.0f ? s * a : s;
  float hy = a >= 1.0f ? s : s / a;
  if (hx != 0.0f) v[0] = 1.0f / hx;
  if (hy != 0.0f) v[5] = 1.0f / hy;
  // Dividing the tangent of the angle by the half-view tangent turns it into a fraction of half
  // the channel, which is what a translation in clip space needs.
  float sx = -std::tan(c->offset_angle[0] - c->view_rotation[1]) / tx;
  float sy = -std::tan(c->offset_angle[1] + c->view_rotation[0]) / ty;
  // A zero angle yields -0.0 above. The test then keeps the identity's +0.0.
  if (sx != 0.0f) v[12] = sx;
  if (sy != 0.0f) v[13] = sy;
}

// View 4: an orthographic matrix of the channel's area rectangle.
void rxp_view4(const RX_CHN *c, float *v) {
  memcpy(v, kIdentity, sizeof kIdentity);
  float l = c->area[0], r = c->area[1], b = c->area[2], t = c->area[3];
  // An area without width or height would divide by zero, so the view stays the identity.
  // Otherwise l maps to -1 and r to 1: for 0 to 640 the scale is 0.003125 and the shift -1.
  if (r == l || t == b) return;
  v[0] = 2.0f / (r - l);
  v[5] = 2.0f / (t - b);
  v[12] = -(r + l) / (r - l);
  v[13] = -(t + b) / (t - b);
}

// The offset is divided along with the normal, so that plugging a point into the plane gives a
// true distance. A zero normal is left as it is.
void rxp_normalise_plane(float *pl) {
  float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
  if (len > 0.0f)
    for (int i = 0; i < 4; i++) pl[i] /= len;
}

}  // namespace

// The six view-volume planes of a view index from its projection matrix:
// near, far, then left, right, bottom and top scaled to unit normals.
int chn_compute_projection(RX_CHN *c, int view) {
  if (!RXP_chn_ok(c) || view < 0 || view >= RXP_VIEWS) return -1;
  RXP_ViewCache *vc = &c->views[view];
  const float *p = vc->projection;
  float *pl = vc->planes;
  float n, f;
  // No z, x or y in the w column means a parallel projection, where near and far solve a linear
  // equation. With p[10] = -1 and p[14] = -2 this gives n = 1 and f = 3.
  if (p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f) {
    n = p[10] != 0.0f ? (p[14] + 1.0f) / p[10] : 0.0f;
    f = p[10] != 0.0f ? (p[14] - 1.0f) / p[10] : 0.0f;
  } else {
    // Perspective, with w equal to -z: clip z equals -w at the near plane and w at the far plane.
    // With p[10] = -2 and p[14] = -3, n = 1 and f = 3. A zero divisor yields 0.
    n = (p[10] - 1.0f) != 0.0f ? p[14] / (p[10] - 1.0f) : 0.0f;
    f = (p[10] + 1.0f) != 0.0f ? p[14] / (p[10] + 1.0f) : 0.0f;
  }
  // Normals of the side planes point outwards: a point inside the volume gives zero or less. They
  // are sums and differences of the x or y column and the w column.
  const float planes[6][4] = {
      {0, 0, 1, n},
      {0, 0, -1, -f},
      {-(p[3] + p[0]), -(p[7] + p[4]), -(p[11] + p[8]), -(p[15] + p[12])},
      {p[0] - p[3], p[4] - p[7], p[8] - p[11], p[12] - p[15]},
      {-(p[1] + p[3]), -(p[5] + p[7]), -(p[9] + p[11]), -(p[13] + p[15])},
      {p[1] - p[3], p[5] - p[7], p[9] - p[11], p[13] - p[15]},
  };
  memcpy(pl, planes, sizeof planes);
  for (int i = 2; i < 6; i++) rxp_normalise_plane(pl + 4 * i);
  c->planes_valid[view] = 1;
  return 0;
}

const float *RXP_axis_matrix() { return kAxis; }

// For row vectors the product applies a first and b second. It is built in a local array, so out
// may be the same array as a or b.
void RXP_mat_mul(const float *a, const float *b, float *out) {
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                     a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
  memcpy(out, r, sizeof r);
}

// Gauss-Jordan elimination in double precision on the matrix with an identity appended; the right
// half ends up as the inverse. An exactly zero pivot means singular: out becomes the identity and
// the result is -1.
int RXP_mat_invert(const float *m, float *out) {
  double a[4][8];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 8; j++) a[i][j] = j < 4 ? m[i * 4 + j] : (j - 4 == i ? 1.0 : 0.0);
  for (int col = 0; col < 4; col++) {
    int piv = col;
    // Taking the largest remaining entry as pivot limits rounding error and steps around a zero on
    // the diagonal.
    for (int r = col + 1; r < 4; r++)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (a[piv][col] == 0.0) {
      memcpy(out, kIdentity, sizeof kIdentity);
      return -1;
    }
    if (piv != col)
      for (int j = 0; j < 8; j++) std::swap(a[piv][j], a[col][j]);
    double d = a[col][col];
    for (int j = 0; j < 8; j++) a[col][j] /= d;
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed.
    for (int r = 0; r < 4; r++) {
      if (r == col) continue;
      double k = a[r][col];
      if (k == 0.0) continue;
      for (int j = 0; j < 8; j++) a[r][j] -= k * a[col][j];
    }
  }
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) out[i * 4 + j] = float(a[i][j + 4]);
  return 0;
}

// Clears flags only. The old matrices stay in place, and readers that skip the flags, such as
// RXI_chn_matrix_pointer, still see them.
void RXP_chn_invalidate_views(RX_CHN *c) {
  for (int i = 0; i < RXP_VIEWS; i++) c->view_valid[i] = c->planes_valid[i] = 0;
}

// fov is the full angle in radians along the ruling axis. The other axis is scaled in tangents,
// not angles: a right angle with aspect 2 gives tx = 1, ty = 0.5 when horizontal, and ty = 1, tx =
// 2 when vertical.
void RXP_chn_fov_tangents(const RX_CHN *c, float fov, float *tx, float *ty) {
  float a = rxp_aspect(c);
  float t = std::tan(fov / 2.0f);
  if (rxp_fov_horizontal(c->fov_axis_mode, a)) {
    *tx = t;
    *ty = t / a;
  } else {
    *ty = t;
    *tx = t * a;
  }
}

float RXP_chn_effective_far(RX_CHN *c) {
  int state = 0;
  float factor = 0.0f;
  RX_sys_inq_load(&state, &factor, nullptr);
  // far_current counts only while load control and the channel's own switch are both on, so a
  // stale adapted value cannot leak in.
  float f = (state == 1 && c->adaptive_far == 1) ? c->far_current : c->far_max;
  RX_Fog *fog = RXP_chn_fog(c);
  int system_on = 0;
  RX_fog_inq_state_system(&system_on);
  int fog_on = 0;
  if (fog) RX_fog_inq_state(fog, &fog_on);
  // A fog that is switched off hides nothing: it leaves the far clip alone.
  if (fog && system_on == 1 && fog_on == 1) {
    float end = 0.0f;
    int valid = 0;
    // Fog can pull the far clip in but not push it out, and an end at or before the near clip is
    // ignored. With near 1 and far 1000, an end of 300 gives 300 and an end of 0.5 leaves 1000.
    if (RXI_fog_inq_effective_end(fog, &end, &valid) == 0 && valid && end > c->near_clip &&
        end < f)
      f = end;
  }
  return f;
}

int RXI_chn_update_view(RX_CHN *c, int view) {
  if (!RXP_chn_ok(c) || view < 0 || view >= RXP_VIEWS) return -1;
  RXP_ViewCache *vc = &c->views[view];
  RX_CAM *cam = RXP_chn_camera(c);
  if (view <= 1) {
    float far_clip = RXP_chn_effective_far(c);
    c->effective_far = far_clip;
    rxp_camera_projection(c, cam, far_clip, vc->projection);
    // The channel's view rotation is applied in eye space, after the camera.
    float rot[16];
    RXI_mat4_from_euler(c->view_rotation, rot);
    if (view == 0) {
      float camview[16];
      RXP_cam_view_matrix(cam, camview);
      RXP_mat_mul(camview, rot, vc->view);
    } else {
      // View 1 shares view 0's projection but leaves out the camera's placement, so its geometry
      // does not move with the camera.
      memcpy(vc->view, rot, sizeof rot);
    }
  } else {
    // Overlay views carry their whole mapping in the view matrix and keep the projection as the
    // identity.
    memcpy(vc->projection, kIdentity, sizeof kIdentity);
    if (view == 3) rxp_view3(c, cam, vc->view);
    else if (view == 4) rxp_view4(c, vc->view);
    else memcpy(vc->view, kIdentity, sizeof kIdentity);
  }
  RXP_mat_mul(vc->view, vc->projection, vc->view_projection);
  // app_view is a separate copy because RXI_chn_matrix_pointer hands it out writable; each update
  // overwrites whatever was stored there.
  memcpy(vc->app_view, vc->view, sizeof vc->view);
  // The inverse and the planes follow from the matrices just replaced, so both are marked stale
  // and worked out again on request.
  vc->inverse_valid = 0;
  c->view_valid[view] = 1;
  c->planes_valid[view] = 0;
  return 0;
}

namespace {

// The cache entry of a view index, recomputed unless the channel is being
// drawn and the entry is valid.
RXP_ViewCache *rxp_view(RX_CHN *c, int view) {
  if (!c) c = rxp_draw.current;
  if (!RXP_chn_ok(c) || view < 0 || view >= RXP_VIEWS) return nullptr;
  if (!(c == rxp_draw.current && c->view_valid[view])) RXI_chn_update_view(c, view);
  return &c->views[view];
}

// The member pointer selects which cached matrix to copy. On a bad channel or view the caller's
// matrix is filled with zeros.
int rxp_inq(RX_CHN *c, int view, float *m, float (RXP_ViewCache::*field)[16]) {
  if (!m) return -1;
  RXP_ViewCache *vc = rxp_view(c, view);
  if (!vc) {
    memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  memcpy(m, vc->*field, 16 * sizeof(float));
  return 0;
}

}  // namespace

int RX_chn_inq_view_matrix(RX_CHN *c, int view, float *m) {
  return rxp_inq(c, view, m, &RXP_ViewCache::view);
}

int RX_chn_inq_view_projection_matrix(RX_CHN *c, int view, float *m) {
  return rxp_inq(c, view, m, &RXP_ViewCache::view_projection);
}

int RX_chn_inq_projection_matrix(RX_CHN *c, int view, float *m) {
  return rxp_inq(c, view, m, &RXP_ViewCache::projection);
}

// Unlike the overload with a view index, this copies view 0's app_view as it stands and does not
// bring it up to date.
int RX_chn_inq_matrix(RX_CHN *c, float *m) {
  if (!m) return -1;
  if (!c) c = rxp_draw.current;
  if (!RXP_chn_ok(c)) {
    memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  memcpy(m, c->views[0].app_view, 16 * sizeof(float));
  return 0;
}

int RX_chn_inq_matrix(RX_CHN *c, int view, float *m) {
  return rxp_inq(c, view, m, &RXP_ViewCache::app_view);
}

int RX_chn_inq_matrix_inverse(RX_CHN *c, int view, float *m) {
  if (!m) return -1;
  RXP_ViewCache *vc = rxp_view(c, view);
  // Inverts view, not app_view, and keeps the result until the next update. A singular matrix
  // leaves the flag clear, so the caller gets zeros rather than the identity RXP_mat_invert
  // stores.
  if (vc && !vc->inverse_valid && RXP_mat_invert(vc->view, vc->inverse) == 0) vc->inverse_valid = 1;
  if (!vc || !vc->inverse_valid) {
    memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  memcpy(m, vc->inverse, 16 * sizeof(float));
  return 0;
}

float *RXI_chn_matrix_pointer(RX_CHN *c) {
  if (!c) c = rxp_draw.current;
  return RXP_chn_ok(c) ? c->views[0].app_view : nullptr;
}

// Returns 24 floats, four per plane, inside the channel's cache. A valid entry is used even
// outside a draw, so it can date from the last one.
const float *chn_inq_projection(RX_CHN *c, int view) {
  if (!c) c = rxp_draw.current;
  if (!RXP_chn_ok(c) || view < 0 || view >= RXP_VIEWS) return nullptr;
  if (!c->view_valid[view]) RXI_chn_update_view(c, view);
  if (!c->planes_valid[view]) chn_compute_projection(c, view);
  return c->views[view].planes;
}

int RX_chn_inq_far_clip(RX_CHN *c, float *out) {
  if (!out) return -1;
  if (!RXP_chn_ok(c)) {
    *out = -1.0f;
    return -1;
  }
  *out = (c == rxp_draw.current && c->view_valid[0]) ? c->effective_far : RXP_chn_effective_far(c);
  return 0;
}

int RX_chn_inq_field_of_view(RX_CHN *c, float *h, float *v) {
  if (h) *h = 0.0f;
  if (v) *v = 0.0f;
  if (!RXP_chn_ok(c)) return -1;
  RX_CAM *cam = RXP_chn_camera(c);
  // Other projection kinds have no angle, and without a camera no default is reported: both
  // results stay 0.
  if (!cam || cam->projection != RX_CAM_PERSPECTIVE) return -1;
  float tx, ty;
  RXP_chn_fov_tangents(c, cam->fov_ref, &tx, &ty);
  float z = cam->zoom != 0.0f ? cam->zoom : 1.0f;
  // Zoom divides the tangent, matching the projection's zoom / tx. A tangent of 1 at zoom 2 gives
  // about 0.927 radians, not half of 1.571.
  if (h) *h = 2.0f * std::atan(tx / z);
  if (v) *v = 2.0f * std::atan(ty / z);
  return 0;
}
