// Trails: the active list, attaching, the per-frame sampling of the followed
// instance into the ring of points, merging, side edges, and the
// per-channel views scaled by the viewer's distance.

#include <cmath>
#include <cstring>

#include "rx_math_public.h"
#include "rx_time_local.h"
#include "rx_draw_public.h"
#include "rx_trl_local.h"

namespace {

// The list holds the trails that RXI_trl_frame samples. draw_channel stands in for the current
// channel when none is being drawn.
struct RXP_TrlState {
  RX_Trl *first, *last;
  int on;
  void *draw_channel;
};

RXP_TrlState rxp_trl = {nullptr, nullptr, 1, nullptr};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Points are row vectors, with the matrix's translation in elements 12 to 14.
void point_through(const float *p, const float *m, float *out) {
  for (int j = 0; j < 3; j++) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}

float length_of(const float *v) {
  float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return s == 1.0f ? 1.0f : std::sqrt(s);
}

void cross(const float *a, const float *b, float *out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// n counts from the oldest point at 0 to the newest at used - 1. With a ring of 5 and the oldest
// in slot 3, n = 3 wraps round to slot 1.
int ring_index(const RX_Trl *t, int n) { return (t->oldest_index + n) % t->ring_size; }

RX_TrlPoint *newest(RX_Trl *t) {
  return t->used > 0 ? &t->points[ring_index(t, t->used - 1)] : nullptr;
}

RX_TrlPoint *previous(RX_Trl *t) {
  return t->used > 1 ? &t->points[ring_index(t, t->used - 2)] : nullptr;
}

// Edge mode 3: the side of point p against its predecessor q (q == p for
// the first point).
void sides_mode3(RX_Trl *t, RX_TrlPoint *p, RX_TrlPoint *q, bool first) {
  // A point's angle goes on from its predecessor's, turned by the rate over the predecessor's age,
  // so the caller must set q->age before this call.
  p->angle = first ? t->angle : q->age * t->angle_rate + q->angle;
  float up[3] = {std::cos(p->angle), std::sin(p->angle), 0.0f};
  float m[9];
  RX_mat3_from_euler(p->rot, m);
  RX_vec_mul_mat3(up, m, p->side);
  // For the first point p and q are the same, so its length is 0 and the texture coordinate does
  // not advance.
  float d[3] = {p->pos[0] - q->pos[0], p->pos[1] - q->pos[1], p->pos[2] - q->pos[2]};
  p->length = length_of(d);
  p->age = 0.0f;
  // The running texture coordinate goes on from the predecessor's, so a
  // merged point takes its place in the run rather than adding to it.
  float start = first ? t->tex_coord : q->tex;
  // With a start of 0.5, a length of 2 and a divisor of 4 the coordinate becomes 1.0. A divisor of
  // 0 leaves it where it was.
  p->tex = t->length_divisor != 0.0f ? start + p->length / t->length_divisor : start;
  t->tex_coord = p->tex;
}

void update_points(RX_Trl *t) {
  double frame = 0.0;
  RXI_frame_stats_average(&frame);
  // Without a measured average, a frame counts as 0.05.
  float dt = frame > 0.0 ? float(frame) : 0.05f;
  // When the followed instance is gone, the trail leaves the active list but keeps its points, so
  // what has been laid down can still be drawn.
  if (trl_update(t->instance, t->followed_matrix, t->parent_matrix) != 0) {
    trl_attach(t->instance, nullptr);
    if (RX_TrlPoint *n = newest(t)) n->age += dt;
    return;
  }
  RX_TrlPoint sample{};
  if (t->use_offset)
    point_through(t->offset, t->followed_matrix, sample.pos);
  else
    memcpy(sample.pos, t->followed_matrix + 12, sizeof sample.pos);
  RX_obi_inq_rotation(t->followed, sample.rot);
  // The stored copy is passed on, not the sample, because the side data must end up in the ring.
  if (t->used == 0) {
    RX_TrlPoint *p = trl_add_point(t, &sample);
    if (t->edge_mode == 3) sides_mode3(t, p, p, true);
    return;
  }
  RX_TrlPoint *n = newest(t);
  // The comparison is exact, so standing still adds no points, while even the smallest movement
  // goes on to the merge test.
  if (memcmp(sample.pos, n->pos, sizeof sample.pos) == 0) return;
  RX_TrlPoint *prev = previous(t);
  // On a straight path the newest point is moved on instead of a new one being added: after
  // (0,0,0) and (1,0,0), a sample at (2,0,0) replaces the second. Its predecessor takes the
  // elapsed time, since the segment between them has grown.
  if (t->merge_on && t->used > 2 &&
      trl_check_spacing(t->merge_tolerance, sample.pos, n->pos, prev->pos)) {
    prev->age += dt;
    *n = sample;
    if (t->edge_mode == 3) sides_mode3(t, n, prev, false);
  } else {
    // The age comes first because sides_mode3 reads it, and the side data must be complete before
    // trl_add_point copies the sample into the ring.
    n->age = dt;
    if (t->edge_mode == 3) sides_mode3(t, &sample, n, false);
    trl_add_point(t, &sample);
  }
  // This waits until the sample is in the ring, because the segment is built from the two newest
  // points.
  if (t->edge_mode == 2) trl_set_segment(t);
}

// The distance factor of the trail's views this frame.
float view_factor(RX_Trl *t) {
  // The factor stays 1 unless the eye is still the same instance and has its fade state on.
  int fade = 0;
  if (t->eye && RX_obi_is_valid(t->eye) && t->eye->id == t->eye_id &&
      RX_obi_inq_fade_state(t->eye, &fade) == 0 && fade == 1) {
    float range[3] = {0, 0, 0};
    RX_obi_inq_fade_range(t->eye, range);
    return trl_interpolate(trl_distance(t->eye, t->followed_matrix), range[0], range[1], range[2]);
  }
  return 1.0f;
}

// A view made while the trail already holds points: every point and
// segment, as the per-frame update would have kept them.
void view_fill(RX_Trl *t, RX_TrlView *v) {
  v->factor = view_factor(t);
  for (int n = 0; n < t->used; n++) {
    int k = ring_index(t, n);
    const RX_TrlPoint *p = &t->points[k];
    // In view mode 0 the points are used as sampled. In the other modes each is moved along the
    // line from its base, so factor 2 puts it twice as far from the base.
    for (int i = 0; i < 3; i++)
      v->pos[k * 3 + i] = t->view_mode == 0 ? p->pos[i] : p->base[i] + p->dir[i] * v->factor;
    // A segment is stored in the slot of its end point, 12 floats for four corners. The oldest
    // point ends no segment and is skipped.
    if (t->edge_mode != 2 || n == 0) continue;
    int j = ring_index(t, n - 1);
    trl_set_corners(&v->pos[j * 3], &v->pos[k * 3], t->sides[k].offset, &v->corners[k * 12]);
  }
}

void update_view(RX_Trl *t, RX_TrlView *v) {
  float factor = view_factor(t);
  // Only view mode 2 rescales the older points when the factor changes. In the other modes they
  // keep the factor they were stored with, and only the newest point takes the new one.
  if (t->force_view || factor != v->factor) {
    v->factor = factor;
    if (t->view_mode == 2 && t->used > 1)
      for (int n = 0; n < t->used; n++) {
        int k = ring_index(t, n);
        RX_TrlPoint *p = &t->points[k];
        for (int i = 0; i < 3; i++) v->pos[k * 3 + i] = p->base[i] + p->dir[i] * factor;
      }
  }
  RX_TrlPoint *p = newest(t);
  if (!p) return;
  int k = ring_index(t, t->used - 1);
  for (int i = 0; i < 3; i++) {
    p->base[i] = t->parent_matrix[12 + i];
    p->dir[i] = p->pos[i] - p->base[i];
    v->pos[k * 3 + i] = t->view_mode == 0 ? p->pos[i] : p->base[i] + p->dir[i] * v->factor;
  }
  if (t->edge_mode == 2 && t->used > 1) {
    // Only the last segment is rebuilt, since its end point is the one that changed this frame.
    int j = ring_index(t, t->used - 2);
    trl_set_corners(&v->pos[j * 3], &v->pos[k * 3], t->sides[k].offset, &v->corners[k * 12]);
  }
}

}  // namespace

// The active flag makes a second add harmless; without it, relinking a listed trail would break
// the chain.
void RXP_trl_list_add(RX_Trl *t) {
  if (t->active) return;
  t->prev = rxp_trl.last;
  t->next = nullptr;
  if (rxp_trl.last)
    rxp_trl.last->next = t;
  else
    rxp_trl.first = t;
  rxp_trl.last = t;
  t->active = 1;
}

// The links are cleared after both neighbours have been joined, so a caller that walks the list
// must read next before removing a trail.
void RXP_trl_list_remove(RX_Trl *t) {
  if (!t->active) return;
  if (t->prev)
    t->prev->next = t->next;
  else
    rxp_trl.first = t->next;
  if (t->next)
    t->next->prev = t->prev;
  else
    rxp_trl.last = t->prev;
  t->next = t->prev = nullptr;
  t->active = 0;
}

RX_Trl *RXP_trl_list_first() { return rxp_trl.first; }

// The user data may be larger than the record, but not smaller, and the tag is read only after the
// size has been checked.
RX_Trl *RXP_trl_record(RX_OBI *trail) {
  if (!RX_obi_is_valid(trail)) return nullptr;
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_user_data(trail, &size, &data);
  if (!data || size < int(sizeof(RX_Trl))) return nullptr;
  RX_Trl *t = static_cast<RX_Trl *>(data);
  return t->tag == RX_TAG_TRL ? t : nullptr;
}

RX_TrlView *RXP_trl_draw_view(RX_Trl *t) {
  RX_CHN *drawing = nullptr;
  RX_chn_inq_current(&drawing);
  // The channel being drawn has priority over the one set by RXU_trl_set_draw_channel. When no
  // channel is current and none matches, the first view is returned, which is null for a trail
  // without views.
  void *channel = drawing ? static_cast<void *>(drawing) : rxp_trl.draw_channel;
  for (RX_TrlView *v = t->views; v; v = v->next)
    if (v->channel == channel) return v;
  if (!drawing) return t->views;
  // The first draw in this channel: its view starts from the points as
  // they are, then follows them every frame.
  RX_TrlView *v = RXP_trl_view_make(t, drawing);
  view_fill(t, v);
  v->next = t->views;
  t->views = v;
  return v;
}

int RXU_trl_set_draw_channel(void *channel) {
  rxp_trl.draw_channel = channel;
  return 0;
}

// Switching this off stops the sampling of every trail; the points they hold stay as they are.
int RXI_trl_set_state(int on) {
  rxp_trl.on = on ? 1 : 0;
  return 0;
}

// Only the counters go back to 0. The old points stay in memory but can no longer be reached
// through ring_index.
int trl_reset(RX_Trl *t) {
  if (!t) return -1;
  t->used = t->write_index = t->oldest_index = 0;
  return 0;
}

// Edge mode 2: the side offset of the segment ending at the newest point,
// and its four corners.
int trl_set_segment(RX_Trl *t) {
  if (!t || t->used < 2) return -1;
  RX_TrlPoint *end = newest(t), *start = previous(t);
  // The side data shares its slot number with the segment's end point, which is how update_view
  // and view_fill find it.
  RX_TrlSide *s = &t->sides[ring_index(t, t->used - 1)];
  trl_compute_offset(t, start->pos, end->pos, s->offset);
  trl_set_corners(start->pos, end->pos, s->offset, s->corners);
  return 0;
}

// up x (end - start), scaled to half the width; 0 when the product is 0.
// up is the trail's own (world up for a new trail, or what trl_set_width set).
int trl_compute_offset(const RX_Trl *t, const float *start, const float *end, float *offset) {
  // For up (0, 1, 0), a segment (2, 0, 0) and width 3, the product is (0, 0, -2) and the offset
  // (0, 0, -1.5).
  float seg[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  float c[3];
  cross(t->up, seg, c);
  float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  for (int i = 0; i < 3; i++) offset[i] = len > 0.0f ? c[i] / len * t->width * 0.5f : 0.0f;
  return 0;
}

// start - offset, start + offset, end + offset, end - offset.
void trl_set_corners(const float *start, const float *end, const float *offset, float *corners) {
  for (int i = 0; i < 3; i++) {
    corners[0 + i] = start[i] - offset[i];
    corners[3 + i] = start[i] + offset[i];
    corners[6 + i] = end[i] + offset[i];
    corners[9 + i] = end[i] - offset[i];
  }
}

// Attaching drops the old points, so that no segment joins the previous path to the new one.
// Detaching keeps them.
int trl_attach(RX_OBI *trail, RX_OBI *followed) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || (followed && !RX_obi_is_valid(followed))) return -1;
  if (followed) {
    RXP_trl_list_add(t);
    trl_reset(t);
    t->followed = followed;
    t->followed_id = followed->id;
    // The next frame then recomputes the views even if their factor has not changed.
    t->force_view = 1;
  } else {
    RXP_trl_list_remove(t);
    t->followed = nullptr;
    t->followed_id = 0;
  }
  return 0;
}

// The followed matrix is built up to the trail's own parent, so the points are in the frame that
// the trail is drawn in. If that parent is not above the followed instance, the walk runs to the
// root. On -1 neither output is written.
int trl_update(RX_OBI *trail, float *followed_matrix, float *parent_matrix) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || !RX_obi_is_valid(t->followed) || t->followed->id != t->followed_id) return -1;
  RX_OBI *stop = trail->parent;
  float m[16];
  RX_obi_inq_matrix(t->followed, m);
  for (RX_OBI *p = t->followed->parent; p && p != stop; p = p->parent) {
    float local[16];
    RX_obi_inq_matrix(p, local);
    RXI_mat_mult(m, local);
  }
  memcpy(followed_matrix, m, sizeof m);
  if (stop)
    RX_obi_inq_matrix_world(stop, parent_matrix);
  else
    memcpy(parent_matrix, kIdentity, sizeof kIdentity);
  return 0;
}

// This sets the angle of the side direction in the XY plane, not the width field: angle 0 gives an
// up vector of (1, 0, 0).
int trl_set_width(RX_OBI *trail, float angle) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t) return -1;
  t->angle = angle;
  t->up[0] = std::cos(angle);
  t->up[1] = std::sin(angle);
  t->up[2] = 0.0f;
  return 0;
}

RX_TrlPoint *trl_add_point(RX_Trl *t, const RX_TrlPoint *point) {
  RX_TrlPoint *slot = &t->points[t->write_index];
  *slot = *point;
  // The ring must have at least capacity slots. With a capacity of 4, the fifth point brings used
  // back to 4 and moves the oldest from slot 0 to slot 1, which drops the first point.
  t->write_index = (t->write_index + 1) % t->ring_size;
  t->used++;
  if (t->used > t->capacity) {
    int excess = t->used - t->capacity;
    t->used = t->capacity;
    t->oldest_index = (t->oldest_index + excess) % t->ring_size;
  }
  return slot;
}

// This tests how straight the path is, not how far apart the points are. The cross product grows
// with the lengths of both steps as well as with the bend: steps (1, 0, 0) and (1, 0.1, 0) give
// 0.1. Turning straight back on the same line also passes.
int trl_check_spacing(float tolerance, const float *a, const float *b, const float *c) {
  float d1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  float d2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  float x[3];
  cross(d1, d2, x);
  float len = length_of(x);
  return len < tolerance && len > -tolerance ? 1 : 0;
}

// The result is the distance divided by a reference that starts at near_distance, so the factor
// leaves 1 without a jump. With near 10, far 20 and far value 30, distance 15 gives 15 / 20 =
// 0.75, and distance 60 gives 60 / 30 = 2. A reference of 0 yields 1.
float trl_interpolate(float distance, float near_distance, float far_distance, float far_value) {
  if (distance <= near_distance) return 1.0f;
  float d = far_value;
  if (distance < far_distance && far_distance != near_distance)
    d = near_distance +
        (far_value - near_distance) * (distance - near_distance) / (far_distance - near_distance);
  return d == 0.0f ? 1.0f : distance / d;
}

// An invalid eye or a missing matrix gives 0, which trl_interpolate turns into factor 1 for any
// near distance of 0 or more.
float trl_distance2(RX_OBI *eye, const float *matrix) {
  if (!RX_obi_is_valid(eye) || !matrix) return 0.0f;
  float m[16];
  RX_obi_inq_matrix_world(eye, m);
  float d[3] = {matrix[12] - m[12], matrix[13] - m[13], matrix[14] - m[14]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

float trl_distance(RX_OBI *eye, const float *matrix) {
  return std::sqrt(trl_distance2(eye, matrix));
}

int RXI_trl_frame() {
  if (!rxp_trl.on) return 0;
  for (RX_Trl *t = rxp_trl.first; t;) {
    RX_Trl *next = t->next;  // a gone followed instance detaches its trail
    update_points(t);
    // The newest point's base and direction, kept also while no view
    // exists, so that a view made later finds them.
    if (RX_TrlPoint *p = newest(t))
      for (int i = 0; i < 3; i++) {
        // This comes after update_points, which refreshes the parent matrix and may have replaced
        // the newest point.
        p->base[i] = t->parent_matrix[12 + i];
        p->dir[i] = p->pos[i] - p->base[i];
      }
    for (RX_TrlView *v = t->views; v; v = v->next) update_view(t, v);
    // The flag is cleared only after the loop, so that every view of the trail has seen it.
    t->force_view = 0;
    t = next;
  }
  return 0;
}
