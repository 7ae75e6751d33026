// Cameras: a chain of transform items (each a position and three angles
// relative to the previous item) and a lens. A camera may follow an
// instance with its first item, aim its last item at a target, keep its
// roll level and zoom to frame its target. The draw pass reads the
// placement (the accumulated matrix of the last item) and the lens.

#include <cmath>
#include <cstring>

#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_local.h"
#include "rx_math_public.h"

namespace {

// The two ends of the camera list, kept in creation order. RX_cam_create appends at last and
// RXI_cam_free unlinks; the frame pass and the lookup by name start at first, so both ends must be
// null together when the list is empty.
struct RXP_CamState {
  RX_CAM *first, *last;
};
RXP_CamState rxp_cam;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Angles in radians: about 38, 0.2 and 170 degrees. The upper limit stays below 180 degrees
// because rxp_zoom_limits takes the tangent of half the angle, which grows without bound there.
constexpr float kFovDefault = 0.6632251f;
constexpr float kFovMin = 0.0034906585f;
constexpr float kFovMax = 2.9670596f;

RX_CAM *rxp_get(RX_CAM *c) { return RXP_cam_ok(c) ? c : nullptr; }

// Targets and attachments store the registered id next to the pointer. Both must still agree, so
// an address that now holds a record with another id is refused.
bool rxp_obi_alive(RX_OBI *o, uint32_t id) {
  return o && RX_obi_is_valid(o) && RXI_rec_registered_id(o) == id;
}

// Zoom is a ratio of half-angle tangents: 1 at the reference angle, larger for a narrower lens.
// With fov_ref 0.663 the tangent is 0.344; a fov of 0.341 gives 0.172, hence zoom 2. The widest
// angle gives the smallest zoom, so zoom_min comes from fov_max.
void rxp_zoom_limits(RX_CAM *c) {
  float tr = std::tan(c->fov_ref / 2.0f);
  c->zoom = tr / std::tan(c->fov / 2.0f);
  c->zoom_min = tr / std::tan(c->fov_max / 2.0f);
  c->zoom_max = tr / std::tan(c->fov_min / 2.0f);
}

RXP_CamItem *rxp_item_make() {
  RXP_CamItem *it = static_cast<RXP_CamItem *>(R_calloc(1, sizeof(RXP_CamItem)));
  // The count starts one ahead of the zeroed seen field, so the first rxp_update_acc builds the
  // matrices of a new item even if nobody has set it.
  it->changes = 1;
  return it;
}

int rxp_item_count(const RX_CAM *c) {
  int n = 0;
  for (const RXP_CamItem *it = c->items; it; it = it->next) n++;
  return n;
}

// Returns null for a negative index, an index past the end or an empty chain; RX_CAM_LAST_ITEM is
// a marker for the tail, not a position.
RXP_CamItem *rxp_item(RX_CAM *c, int n) {
  if (n < 0) return nullptr;
  RXP_CamItem *it = c->items;
  if (n == RX_CAM_LAST_ITEM) {
    while (it && it->next) it = it->next;
    return it;
  }
  for (int i = 0; it && i < n; i++) it = it->next;
  return it;
}

// Brings the accumulated matrices up to date: an item whose change count
// moved, and every item after it, is rebuilt.
void rxp_update_acc(RX_CAM *c) {
  bool dirty = false;
  const float *prev = nullptr;
  // Once one item is dirty, the rest of the walk is too, because each matrix contains the one
  // before it. If only the second of three items changed, the first is skipped and the second and
  // third are rebuilt.
  for (RXP_CamItem *it = c->items; it; it = it->next) {
    if (dirty || it->seen != it->changes) {
      dirty = true;
      it->seen = it->changes;
      RXI_mat_from_euler_position(it->rotation, it->position, it->local);
      // The local matrix goes on the left because points are row vectors here, as rxp_mul_rot
      // shows: a point passes through its own item first, then through the previous ones.
      if (prev) RXP_mat_mul(it->local, prev, it->acc);
      else memcpy(it->acc, it->local, sizeof it->acc);
      RXI_mat34_to_euler(it->acc, it->acc_rotation, it->acc_position);
    }
    prev = it->acc;
  }
}

// Only marks the item. The accumulated matrices stay old until the next rxp_update_acc, so
// anything that reads acc has to call that first.
void rxp_item_changed(RXP_CamItem *it) { it->changes++; }

// v times the rotation part of a 4x4.
void rxp_mul_rot(const float *v, const float *m, float *out) {
  // The result is gathered in a temporary so that out may be the same array as v. The translation
  // row is left out, so this suits directions, not points.
  float r[3];
  for (int j = 0; j < 3; j++) r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j];
  memcpy(out, r, sizeof r);
}

// The frame of the chain before the last item, so that a world point can be
// brought into the coordinates the last item's position is given in.
void rxp_parent_frame(RXP_CamItem *last, float *m) {
  // Reads the stored matrix as it is; the caller must have run rxp_update_acc since the last
  // change.
  if (last && last->prev) memcpy(m, last->prev->acc, 16 * sizeof(float));
  else memcpy(m, kIdentity, sizeof kIdentity);
}

// Angles of a frame whose forward axis is dir (the object faces -z), with
// up close to up_ref. angles holds the item's present angles: looking along
// the up reference (straight up or down) leaves the side axis open, and the
// present heading decides it.
void rxp_angles_facing(const float *dir, const float *up_ref, float *angles) {
  // The side axis is up_ref cross back and the true up is back cross side. For dir (0, 0, -1) and
  // up_ref (0, 1, 0), back is (0, 0, 1), side is (1, 0, 0) and up is (0, 1, 0): the unrotated
  // frame.
  float side[3], up[3], back[3] = {-dir[0], -dir[1], -dir[2]};
  RX_vec_cross(up_ref, back, side);
  float len = 0.0f;
  RX_vec_length(side, &len);
  float ref_len = 0.0f;
  RX_vec_length(up_ref, &ref_len);
  // With a unit dir, the length of the cross product is the length of up_ref times the sine of the
  // angle between them. Scaling the tolerance by that length makes the test depend on the angle
  // alone.
  if (len <= 1e-5f * (ref_len > 0.0f ? ref_len : 1.0f)) {
    const float heading_only[3] = {0.0f, angles[1], 0.0f};
    float rows[9];
    RX_mat3_from_euler(heading_only, rows);
    side[0] = rows[0];
    side[1] = rows[1];
    side[2] = rows[2];
  } else {
    RXI_vec_normalize(side, side);
  }
  // Back and side are perpendicular unit vectors by now, so their product needs no normalizing.
  RX_vec_cross(back, side, up);
  // Row form: rows are the object's x, y and z axes in the parent frame.
  float m[9] = {side[0], side[1], side[2], up[0], up[1], up[2], back[0], back[1], back[2]};
  RX_mat3_to_euler(m, angles);
}

int rxp_target_point(RX_CAM *c, float *p) {
  // The point is zeroed first, so a failing call caused by a missing target or an unhandled mode
  // leaves the origin rather than stale numbers.
  p[0] = p[1] = p[2] = 0.0f;
  if (c->target_mode == 3) {
    memcpy(p, c->fixed_target, 3 * sizeof(float));
    return 0;
  }
  if (c->target_mode == 1) {
    RXP_CamTarget *t = c->target_current;
    if (!t || !rxp_obi_alive(t->instance, t->instance_id)) return -1;
    float rot[3];
    return RX_obi_inq_world_placement(t->instance, rot, p);
  }
  if (c->target_mode == 2) {
    RXP_CamTarget *t = c->targets;
    if (!t) return -1;
    int n = 0;
    float sum[3] = {0, 0, 0};
    // The targets form a ring, so the walk ends on coming back to the head, not on null. Dead
    // instances are left out of both the sum and the count; an instance added twice weighs double.
    do {
      if (rxp_obi_alive(t->instance, t->instance_id)) {
        float rot[3], pos[3];
        RX_obi_inq_world_placement(t->instance, rot, pos);
        for (int i = 0; i < 3; i++) sum[i] += pos[i];
        n++;
      }
      t = t->next;
    } while (t != c->targets);
    if (n == 0) return -1;
    for (int i = 0; i < 3; i++) p[i] = sum[i] / float(n);
    return 0;
  }
  return -1;
}

// The framing callback: widen or narrow the lens so that the target fills
// the framing factor of the view.
int rxp_frame_target(RX_CAM *c) {
  if (c->target_mode != 1 && c->target_mode != 2) return 0;
  // The size has to be asked for before target_distance is read: in mode 2 RXI_cam_target_size
  // stores a new distance as it works.
  float s = RXI_cam_target_size(c);
  float d = c->framing * c->target_distance;
  // At the target's distance the view is then s / framing across. With s 1, framing 0.05 and
  // distance 20, d is 1 and the angle 2 * atan(0.5), about 0.93 radians; the view spans 20 units
  // there and the target takes 0.05 of it.
  if (d > 0.0f) RX_cam_set_field_of_view(c, 2.0f * std::atan(0.5f * s / d));
  return 0;
}

void rxp_aim(RX_CAM *c) {
  float target[3];
  if (rxp_target_point(c, target) != 0) return;
  // Recorded before the checks below, so target_point is refreshed even when the camera sits
  // exactly on the target and cannot be turned.
  memcpy(c->target_point, target, sizeof target);
  rxp_update_acc(c);
  RXP_CamItem *last = rxp_item(c, RX_CAM_LAST_ITEM);
  if (!last) return;
  float frame[16], inv[16], local[3];
  rxp_parent_frame(last, frame);
  // The last item's position and angles are relative to its parent, so the world target is carried
  // through the inverse parent frame before the direction is taken.
  RXP_mat_invert(frame, inv);
  RX_vec_mul_mat34(target, inv, local);
  float dir[3] = {local[0] - last->position[0], local[1] - last->position[1],
                  local[2] - last->position[2]};
  float len = 0.0f;
  RX_vec_length(dir, &len);
  // With no direction to face, the angles and the previous target_distance are kept; this also
  // avoids the division by zero below.
  if (len == 0.0f) return;
  for (float &v : dir) v /= len;
  c->target_distance = len;
  float up[3] = {0.0f, 1.0f, 0.0f};
  if (c->roll_mode == 1) memcpy(up, last->acc + 4, 3 * sizeof(float));
  rxp_angles_facing(dir, up, last->rotation);
  rxp_item_changed(last);
}

void rxp_free_targets(RX_CAM *c) {
  RXP_CamTarget *t = c->targets;
  if (t) {
    // Cuts the ring behind its tail so that the loop meets a null. With a single target, prev is
    // the target itself and its own next is cleared.
    t->prev->next = nullptr;
    while (t) {
      RXP_CamTarget *n = t->next;
      R_free(t);
      t = n;
    }
  }
  c->targets = c->target_current = nullptr;
}

void rxp_free_attachments(RX_CAM *c) {
  while (c->attachments) {
    RXP_CamAttach *n = c->attachments->next;
    R_free(c->attachments);
    c->attachments = n;
  }
  c->attach_current = nullptr;
}

}  // namespace

// Forgets the list without freeing anything, so it belongs before the first camera is created or
// after RXI_cam_free_all.
int RXI_cam_init() {
  rxp_cam = RXP_CamState{};
  return 0;
}

int RX_cam_create(RX_CAM **out) {
  if (!out) return -1;
  RX_CAM *c = static_cast<RX_CAM *>(RXI_rec_make(nullptr, sizeof(RX_CAM), 0, RX_TAG_CAM));
  c->state = 1;
  c->roll_mode = 2;
  c->zoom_mode = 1;
  c->projection = RX_CAM_PERSPECTIVE;
  // Installed from the start but idle: the frame pass calls it only in zoom mode 2, and the mode
  // set above is 1.
  c->zoom_cb = rxp_frame_target;
  c->fov = c->fov_ref = kFovDefault;
  c->fov_min = kFovMin;
  c->fov_max = kFovMax;
  c->ortho_size = 1.0f;
  c->framing = 0.05f;
  // Needs fov, fov_ref and both limits, so it follows them.
  rxp_zoom_limits(c);
  c->items = rxp_item_make();
  c->prev = rxp_cam.last;
  if (rxp_cam.last) rxp_cam.last->next = c;
  else rxp_cam.first = c;
  rxp_cam.last = c;
  *out = c;
  return 0;
}

int RXI_cam_free_items(RX_CAM *c) {
  if (!rxp_get(c)) return -1;
  while (c->items) {
    RXP_CamItem *n = c->items->next;
    R_free(c->items);
    c->items = n;
  }
  return 0;
}

int RXI_cam_free(RX_CAM *c) {
  if (!rxp_get(c)) return -1;
  // A missing neighbour means that the camera was at that end of the list, so the list's own end
  // pointer moves instead.
  if (c->prev) c->prev->next = c->next;
  else rxp_cam.first = c->next;
  if (c->next) c->next->prev = c->prev;
  else rxp_cam.last = c->prev;
  if (c->user_data && !c->user_data_not_owned) R_free(c->user_data);
  rxp_free_attachments(c);
  rxp_free_targets(c);
  RXI_cam_free_items(c);
  // Retiring comes last, because the steps before it still read the record and RXI_cam_free_items
  // checks that it is live.
  RXI_rec_retire(c, nullptr, 0);
  return 0;
}

int RX_cam_free(RX_CAM *c) { return RXI_cam_free(c); }

int RXI_cam_free_all() {
  while (rxp_cam.first) RXI_cam_free(rxp_cam.first);
  return 0;
}

int RX_cam_set_name(RX_CAM *c, const char *name) {
  if (!rxp_get(c) || !name) return -1;
  // Longer names are cut to 254 characters; strncpy adds no terminator in that case, so the next
  // line does.
  strncpy(c->name, name, 254);
  c->name[254] = '\0';
  return 0;
}

int RX_cam_inq_name(RX_CAM *c, char *name) {
  if (!name) return -1;
  if (!rxp_get(c)) {
    name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(c->name, name);
  return 0;
}

int RX_cam_add_item(RX_CAM *c) {
  if (!rxp_get(c)) return -1;
  RXP_CamItem *it = rxp_item_make();
  RXP_CamItem *last = rxp_item(c, RX_CAM_LAST_ITEM);
  // The chain can be empty after RXI_cam_free_items, in which case the new item becomes its head.
  if (last) {
    last->next = it;
    it->prev = last;
  } else {
    c->items = it;
  }
  return 0;
}

int RX_cam_set_item(RX_CAM *c, int n, const float *xyz, const float *angles) {
  if (!rxp_get(c)) return -1;
  RXP_CamItem *it = rxp_item(c, n);
  if (!it) return -1;
  // Either pointer may be null to leave that half alone; the two narrower setters rely on this.
  // The item is marked changed even if both are null.
  if (xyz) memcpy(it->position, xyz, sizeof it->position);
  if (angles) memcpy(it->rotation, angles, sizeof it->rotation);
  rxp_item_changed(it);
  return 0;
}

int RX_cam_set_item_position(RX_CAM *c, int n, const float *xyz) {
  return xyz ? RX_cam_set_item(c, n, xyz, nullptr) : -1;
}

int RX_cam_set_item_rotation(RX_CAM *c, int n, const float *angles) {
  return angles ? RX_cam_set_item(c, n, nullptr, angles) : -1;
}

// Item 0 is returned as it was set, while later items are returned accumulated, in world terms.
// What was passed to RX_cam_set_item therefore does not come back for them. Both outputs are
// zeroed before the checks.
int RX_cam_inq_item(RX_CAM *c, int n, float *xyz, float *angles) {
  if (xyz) memset(xyz, 0, 3 * sizeof(float));
  if (angles) memset(angles, 0, 3 * sizeof(float));
  if (!rxp_get(c) || n < 0 || !c->items) return -1;
  int count = rxp_item_count(c);
  int k = n == RX_CAM_LAST_ITEM ? count - 1 : n;
  if (k < 0 || k >= count || k >= RX_CAM_LAST_ITEM) return -1;
  RXP_CamItem *it = rxp_item(c, k);
  if (k == 0) {
    if (xyz) memcpy(xyz, it->position, sizeof it->position);
    if (angles) memcpy(angles, it->rotation, sizeof it->rotation);
    return 0;
  }
  rxp_update_acc(c);
  if (xyz) memcpy(xyz, it->acc_position, sizeof it->acc_position);
  if (angles) memcpy(angles, it->acc_rotation, sizeof it->acc_rotation);
  return 0;
}

int RX_cam_inq_item_count(RX_CAM *c, int *n) {
  if (!n) return -1;
  *n = rxp_get(c) ? rxp_item_count(c) : 0;
  return rxp_get(c) ? 0 : -1;
}

int RX_cam_set_field_of_view(RX_CAM *c, float radians) {
  if (!rxp_get(c)) return -1;
  // NaN is refused rather than stored: it would poison every projection.
  if (std::isnan(radians)) return -1;
  // Out-of-range angles are clamped, not refused, so the call still returns 0. The zoom is derived
  // again below to keep it in step with the angle.
  if (radians < c->fov_min) radians = c->fov_min;
  if (radians > c->fov_max) radians = c->fov_max;
  c->fov = radians;
  rxp_zoom_limits(c);
  return 0;
}

// Works back from the zoom, the inverse of rxp_zoom_limits: at zoom 2 with fov_ref 0.663 it gives
// about 0.341.
int RX_cam_inq_field_of_view(RX_CAM *c, float *out) {
  if (!out) return -1;
  if (!rxp_get(c)) {
    *out = 0.0f;
    return -1;
  }
  *out = 2.0f * std::atan(std::tan(c->fov_ref / 2.0f) / c->zoom);
  return 0;
}

namespace {
// Shared body of the simple inquiries: a bad camera still fills the output, with the fallback, and
// returns -1.
template <typename T>
int rxp_inq_field(RX_CAM *c, T *out, T RX_CAM::*field, T fallback) {
  if (!out) return -1;
  *out = rxp_get(c) ? c->*field : fallback;
  return rxp_get(c) ? 0 : -1;
}
template <typename T>
int rxp_set_field(RX_CAM *c, T value, T RX_CAM::*field) {
  if (!rxp_get(c)) return -1;
  c->*field = value;
  return 0;
}
}  // namespace

int RX_cam_inq_reference_fov(RX_CAM *c, float *out) {
  return rxp_inq_field(c, out, &RX_CAM::fov_ref, 0.0f);
}
int RX_cam_inq_zoom(RX_CAM *c, float *out) { return rxp_inq_field(c, out, &RX_CAM::zoom, 0.0f); }
int RX_cam_inq_projection_kind(RX_CAM *c, int *out) {
  return rxp_inq_field(c, out, &RX_CAM::projection, -1);
}
int RX_cam_inq_ortho_size(RX_CAM *c, float *out) {
  return rxp_inq_field(c, out, &RX_CAM::ortho_size, 0.0f);
}

int RX_cam_set_state(RX_CAM *c, int v) { return rxp_set_field(c, v, &RX_CAM::state); }
int RX_cam_set_roll_mode(RX_CAM *c, int v) {
  return (v >= 0 && v <= 3) ? rxp_set_field(c, v, &RX_CAM::roll_mode) : -1;
}
int RX_cam_set_zoom_mode(RX_CAM *c, int v) {
  return (v == 1 || v == 2) ? rxp_set_field(c, v, &RX_CAM::zoom_mode) : -1;
}
int RX_cam_set_target_mode(RX_CAM *c, int v) {
  return (v >= 0 && v <= 3) ? rxp_set_field(c, v, &RX_CAM::target_mode) : -1;
}
int RX_cam_set_projection_kind(RX_CAM *c, int v) {
  return (v >= 0 && v <= 2) ? rxp_set_field(c, v, &RX_CAM::projection) : -1;
}
int RX_cam_set_ortho_size(RX_CAM *c, float v) {
  // The comparison is also false for NaN, so that is refused together with zero and negative
  // sizes.
  return v > 0.0f ? rxp_set_field(c, v, &RX_CAM::ortho_size) : -1;
}
// Takes any value; rxp_frame_target leaves the lens alone when factor times distance is not
// positive.
int RX_cam_set_framing_factor(RX_CAM *c, float v) {
  return rxp_set_field(c, v, &RX_CAM::framing);
}
int RX_cam_set_zoom_callback(RX_CAM *c, RX_CamZoomFn fn) {
  return rxp_set_field(c, fn, &RX_CAM::zoom_cb);
}

int RX_cam_set_callback(RX_CAM *c, RX_CamCallbackFn fn, void *data, int not_owned) {
  if (!rxp_get(c)) return -1;
  // Owned data that is being replaced is freed here, except when the same pointer is passed again,
  // which must stay usable.
  if (c->user_data && c->user_data != data && !c->user_data_not_owned) R_free(c->user_data);
  c->callback = fn;
  c->user_data = data;
  c->user_data_not_owned = not_owned;
  return 0;
}

int RX_cam_set_fixed_target(RX_CAM *c, const float *xyz) {
  if (!rxp_get(c) || !xyz) return -1;
  memcpy(c->fixed_target, xyz, sizeof c->fixed_target);
  return 0;
}

int RX_cam_add_target(RX_CAM *c, void *instance, float size) {
  RX_OBI *o = static_cast<RX_OBI *>(instance);
  if (!rxp_get(c) || !RX_obi_is_valid(o)) return -1;
  RXP_CamTarget *t = static_cast<RXP_CamTarget *>(R_calloc(1, sizeof(RXP_CamTarget)));
  t->instance = o;
  t->instance_id = RXI_rec_registered_id(o);
  t->size = size;
  if (!c->targets) {
    // The first target is linked to itself, so later inserts and walks of the ring need no null
    // checks.
    t->next = t->prev = t;
    c->targets = c->target_current = t;
  } else {
    RXP_CamTarget *last = c->targets->prev;
    last->next = t;
    t->prev = last;
    t->next = c->targets;
    c->targets->prev = t;
  }
  return 0;
}

// Steps round the ring, from the last target back to the first. Mode 1 aims at the current one;
// mode 2 ignores it.
int RX_cam_next_target(RX_CAM *c) {
  if (!rxp_get(c) || !c->target_current) return -1;
  c->target_current = c->target_current->next;
  return 0;
}

int RX_cam_attach(RX_CAM *c, void *instance) {
  RX_OBI *o = static_cast<RX_OBI *>(instance);
  if (!rxp_get(c) || !RX_obi_is_valid(o)) return -1;
  RXP_CamAttach *a = static_cast<RXP_CamAttach *>(R_calloc(1, sizeof(RXP_CamAttach)));
  a->instance = o;
  a->instance_id = RXI_rec_registered_id(o);
  RXP_CamAttach **tail = &c->attachments;
  while (*tail) tail = &(*tail)->next;
  *tail = a;
  // The newest attachment becomes the one to follow, while the list keeps the order of attaching.
  c->attach_current = a;
  return 0;
}

int RXI_cam_remove_attachment(RX_CAM *c, void *instance) {
  if (!rxp_get(c)) return -1;
  for (RXP_CamAttach **p = &c->attachments; *p; p = &(*p)->next) {
    RXP_CamAttach *a = *p;
    // Only the addresses are compared, so an instance that no longer exists can be removed too. If
    // it was attached twice, the first entry goes and the other stays.
    if (a->instance != instance) continue;
    if (c->attach_current == a) c->attach_current = a->next;
    *p = a->next;
    R_free(a);
    // After the tail is removed the choice wraps to the front, leaving null only when the list is
    // empty.
    if (!c->attach_current) c->attach_current = c->attachments;
    return 0;
  }
  return -1;
}

// Returns 0 even when no camera has the name; callers must look at the output for null. Among
// equal names the oldest camera wins.
int RX_cam_inq_by_name(const char *name, RX_CAM **out) {
  if (out) *out = nullptr;
  if (!name || !out) return -1;
  for (RX_CAM *c = rxp_cam.first; c; c = c->next) {
    if (strncmp(c->name, name, 255) == 0) {
      *out = c;
      break;
    }
  }
  return 0;
}

int RX_cam_inq_target_point(RX_CAM *c, float *xyz) {
  if (!xyz) return -1;
  if (!rxp_get(c)) {
    memset(xyz, 0, 3 * sizeof(float));
    return -1;
  }
  return rxp_target_point(c, xyz);
}

float RXI_cam_target_size(RX_CAM *c) {
  if (!rxp_get(c)) return -1.0f;
  if (c->target_mode == 1) return c->target_current ? c->target_current->size : 0.0f;
  if (c->target_mode != 2 || !c->targets) return 0.0f;
  rxp_update_acc(c);
  RXP_CamItem *last = rxp_item(c, RX_CAM_LAST_ITEM);
  float inv[16];
  RXP_mat_invert(last ? last->acc : kIdentity, inv);
  bool have = false;
  float best_q = 0.0f, best_y = 0.0f;
  RXP_CamTarget *t = c->targets;
  do {
    if (rxp_obi_alive(t->instance, t->instance_id)) {
      float rot[3], pos[3], e[3];
      RX_obi_inq_world_placement(t->instance, rot, pos);
      RX_vec_mul_mat34(pos, inv, e);
      // In the camera frame the viewing axis is -z; distance along it is -z,
      // and the offset off the axis is (x, y).
      float along = -e[2];
      // The offset is weighted by closeness so that near targets count more: (3, 4, -10) gives 25
      // / 10 = 2.5, while the same offset at depth 50 gives 0.5.
      float q = along != 0.0f ? (e[0] * e[0] + e[1] * e[1]) / along : 0.0f;
      if (!have || std::fabs(q) > std::fabs(best_q)) {
        have = true;
        best_q = q;
        best_y = along;
      }
    }
    t = t->next;
  } while (t != c->targets);
  if (!have) return 0.0f;
  c->target_distance = best_y;
  // Multiplying by the distance again undoes the weighting: 10 * 2.5 = 25, whose root 5 is the
  // sideways offset of the chosen target.
  float off = best_y * best_q;
  return (off > 0.0f ? std::sqrt(off) : 0.0f) + c->targets->size;
}

int RXI_cam_update_chain(RX_CAM *c) {
  if (!rxp_get(c)) return -1;
  // Attachments whose instance is gone are dropped from the front.
  while (c->attachments && !rxp_obi_alive(c->attachments->instance, c->attachments->instance_id)) {
    RXP_CamAttach *a = c->attachments;
    c->attachments = a->next;
    if (c->attach_current == a) c->attach_current = c->attachments;
    R_free(a);
  }
  // An attachment further down the list may have died as well. The front one is known to be alive
  // after the loop, or the list is empty, so it is the fallback.
  if (c->attach_current && !rxp_obi_alive(c->attach_current->instance,
                                          c->attach_current->instance_id))
    c->attach_current = c->attachments;
  RXP_CamItem *first = c->items;
  if (!first) return 0;
  if (c->attach_current) {
    float rot[3], pos[3];
    // The first item is overwritten on every update while an instance is followed, so values set
    // on it by hand do not last.
    if (RX_obi_inq_world_placement(c->attach_current->instance, rot, pos) == 0) {
      memcpy(first->position, pos, sizeof pos);
      memcpy(first->rotation, rot, sizeof rot);
      rxp_item_changed(first);
    }
  }
  RXP_CamItem *last = rxp_item(c, RX_CAM_LAST_ITEM);
  if (c->roll_mode == 1 && last) {
    last->rotation[2] = -first->rotation[2];
    rxp_item_changed(last);
  } else if (c->roll_mode == 3 && last) {
    // Keep the forward direction, make the side axis horizontal.
    rxp_update_acc(c);
    // The third row of the matrix is the backward axis, so its negative is the world direction of
    // view, which has to survive the correction.
    float fwd[3] = {-last->acc[8], -last->acc[9], -last->acc[10]};
    float parent[16], inv[16];
    rxp_parent_frame(last, parent);
    RXP_mat_invert(parent, inv);
    float local_fwd[3];
    rxp_mul_rot(fwd, inv, local_fwd);
    float up_world[3] = {0.0f, 1.0f, 0.0f}, up_local[3];
    // World up is carried into the parent frame as well, since the new angles are relative to the
    // parent.
    rxp_mul_rot(up_world, inv, up_local);
    rxp_angles_facing(local_fwd, up_local, last->rotation);
    rxp_item_changed(last);
  }
  rxp_update_acc(c);
  return 0;
}

// The order matters for each camera: the callback may move items, the chain update settles the
// parent frame that aiming needs, and aiming stores the distance that the framing callback uses.
// Cameras whose state is not 1 are skipped entirely.
int RXI_cam_frame() {
  for (RX_CAM *c = rxp_cam.first; c; c = c->next) {
    if (c->state != 1) continue;
    if (c->callback) c->callback(c, c->user_data);
    // The callback may have freed the camera.
    if (!RXP_cam_ok(c)) break;
    RXI_cam_update_chain(c);
    // Mode 3 aims at a fixed point and needs no target list.
    if (c->target_mode != 0 && (c->targets || c->target_mode == 3)) rxp_aim(c);
    if (c->zoom_mode == 2 && c->zoom_cb) c->zoom_cb(c);
  }
  return 0;
}

int RX_cam_inq_placement(RX_CAM *c, float *m) {
  if (!m) return -1;
  // Written before the camera is checked, so a bad handle yields the identity. RXP_cam_view_matrix
  // depends on this when it is given null.
  memcpy(m, kIdentity, sizeof kIdentity);
  if (!rxp_get(c)) return -1;
  rxp_update_acc(c);
  RXP_CamItem *last = rxp_item(c, RX_CAM_LAST_ITEM);
  if (last) memcpy(m, last->acc, sizeof last->acc);
  return 0;
}

void RXP_cam_view_matrix(RX_CAM *c, float *m) {
  float place[16];
  RX_cam_inq_placement(c, place);
  // The placement takes camera space to world space; viewing needs the opposite direction.
  RXP_mat_invert(place, m);
}

int RX_cam_inq_view_matrix(RX_CAM *c, float *m) {
  if (!m) return -1;
  RXP_cam_view_matrix(rxp_get(c), m);
  return rxp_get(c) ? 0 : -1;
}
