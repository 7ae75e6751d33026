// Making trails: the shared trail definition, trail instances with their
// ring, side and view arrays, the setters, freeing, and the draw callback
// that turns the segments into quads.

#include <GL/gl.h>

#include <cstring>

#include "r_public.h"
#include "rx_trl_local.h"

namespace {

// RXU_trl_create allocates one slot more than the capacity, so the largest ring has 4097 slots and
// the corner array of one view then holds 4097 * 12 = 49164 floats.
constexpr int RXP_TRL_CAPACITY_MAX = 4096;
const char *const kTrailDef = "RXU_TRAIL_DEF";

// The record itself is the instance's user data and is not freed here. It leaves the active list
// first, so that the list cannot lead to a record whose arrays are gone.
void trl_release(RX_Trl *t) {
  RXP_trl_list_remove(t);
  R_free(t->points);
  R_free(t->sides);
  t->points = nullptr;
  t->sides = nullptr;
  for (RX_TrlView *v = t->views; v;) {
    // The link has to be read before the node that holds it is freed.
    RX_TrlView *next = v->next;
    R_free(v->pos);
    R_free(v->corners);
    R_free(v);
    v = next;
  }
  t->views = nullptr;
}

// Overwrites both pointers without freeing them, so it suits only a new record or a copied one,
// whose pointers still belong to the source trail. ring_size must be set before the call.
void trl_alloc(RX_Trl *t) {
  t->points = static_cast<RX_TrlPoint *>(R_calloc(size_t(t->ring_size), sizeof(RX_TrlPoint)));
  t->sides = static_cast<RX_TrlSide *>(R_calloc(size_t(t->ring_size), sizeof(RX_TrlSide)));
}

}  // namespace

// The arrays run parallel to the ring: slot k has its position at pos + k * 3 and its quad at
// corners + k * 12. They are sized once, so ring_size must not change while views exist.
RX_TrlView *RXP_trl_view_make(RX_Trl *t, void *channel) {
  RX_TrlView *v = static_cast<RX_TrlView *>(R_calloc(1, sizeof(RX_TrlView)));
  v->channel = channel;
  v->factor = 1.0f;
  v->pos = static_cast<float *>(R_calloc(size_t(t->ring_size) * 3, sizeof(float)));
  v->corners = static_cast<float *>(R_calloc(size_t(t->ring_size) * 12, sizeof(float)));
  return v;
}

namespace {

// Freeing a trail instance by any road frees what its record holds.
int trl_free_hook(RX_OBI *obi) {
  if (RX_Trl *t = RXP_trl_record(obi)) trl_release(t);
  return 0;
}

// A copied trail starts empty and detached, with arrays of its own.
int trl_copy_hook(RX_OBI *, RX_OBI *copy) {
  RX_Trl *t = RXP_trl_record(copy);
  if (!t) return 0;
  // The copied record still points at the source's views. They are only read here; keeping the
  // pointer would make two trails free the same arrays.
  RX_TrlView *views = t->views;
  t->instance = copy;
  t->next = t->prev = nullptr;
  t->active = 0;
  t->followed = nullptr;
  t->used = t->write_index = t->oldest_index = 0;
  trl_alloc(t);
  t->views = nullptr;
  for (RX_TrlView *v = views; v; v = v->next) {
    // Only the channel carries over. The new view starts with factor 1 and zeroed arrays, to match
    // the empty ring.
    RX_TrlView *c = RXP_trl_view_make(t, v->channel);
    c->next = t->views;
    t->views = c;
  }
  return 0;
}

// Looks the definition up by name and makes it on first use, so trails created here share one draw
// callback and one pair of hooks.
RX_OBD *trail_definition() {
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name(kTrailDef, &d) == 0 && d) return d;
  RX_obd_create(&d);
  RX_obd_set_name(d, kTrailDef);
  RX_obd_close(d);
  RX_obd_set_draw_callback(d, RXU_trl_draw);
  RX_obd_set_hooks(d, nullptr, nullptr, nullptr, trl_copy_hook, trl_free_hook);
  return d;
}

void draw_quad(const float *c) {
  for (int i = 0; i < 4; i++) glVertex3fv(c + i * 3);
}

}  // namespace

int RXU_trl_create(int capacity, RX_OBI **out) {
  if (out) *out = nullptr;
  // A segment needs two points, and RXU_trl_draw draws nothing with fewer.
  if (capacity < 2 || capacity > RXP_TRL_CAPACITY_MAX) return -1;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance(trail_definition(), &obi) != 0 || !obi) return -1;
  RX_obi_set_user_data(obi, int(sizeof(RX_Trl)), nullptr);
  void *data = nullptr;
  RX_obi_inq_user_data(obi, nullptr, &data);
  RX_Trl *t = static_cast<RX_Trl *>(data);
  t->tag = RX_TAG_TRL;
  int id = 0;
  RX_id_next(&id);
  t->id = uint32_t(id);
  t->instance = obi;
  t->capacity = capacity;
  // Slot indices wrap at ring_size, not at capacity: capacity 4 gives slots 0 to 4. It must be set
  // before trl_alloc, which sizes the arrays from it.
  t->ring_size = capacity + 1;
  t->edge_mode = 2;
  t->width = 1.0f;
  t->length_divisor = 1.0f;
  // Angle 0 for the rolling sides of edge mode 3; the world up for the
  // sides of edge mode 2, so that a new ribbon lies flat. trl_set_width
  // sets both.
  t->angle = 0.0f;
  t->up[1] = 1.0f;
  trl_alloc(t);
  if (out) *out = obi;
  return 0;
}

int RXU_trl_free(RX_OBI *trail) {
  if (!RXP_trl_record(trail)) return -1;
  return RX_obi_free(trail);  // the free hook releases the record's arrays
}

int RXU_trl_inq_record(RX_OBI *trail, RX_Trl **out) {
  RX_Trl *t = RXP_trl_record(trail);
  if (out) *out = t;
  return t ? 0 : -1;
}

int RXU_trl_set_width(RX_OBI *trail, float width) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || width < 0.0f) return -1;
  t->width = width;
  return 0;
}

int RXU_trl_set_edge_mode(RX_OBI *trail, int mode) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || (mode != 2 && mode != 3)) return -1;
  t->edge_mode = mode;
  return 0;
}

int RXU_trl_set_merge(RX_OBI *trail, int on, float tolerance) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t) return -1;
  t->merge_on = on ? 1 : 0;
  t->merge_tolerance = tolerance;
  return 0;
}

int RXU_trl_set_offset(RX_OBI *trail, int on, float x, float y, float z) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t) return -1;
  t->use_offset = on ? 1 : 0;
  t->offset[0] = x;
  t->offset[1] = y;
  t->offset[2] = z;
  return 0;
}

int RXU_trl_set_eye(RX_OBI *trail, RX_OBI *eye) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || (eye && !RX_obi_is_valid(eye))) return -1;
  t->eye = eye;
  t->eye_id = eye ? eye->id : 0;
  t->force_view = 1;
  return 0;
}

int RXU_trl_set_view_mode(RX_OBI *trail, int mode) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || mode < 0 || mode > 2) return -1;
  t->view_mode = mode;
  t->force_view = 1;
  return 0;
}

int RXU_trl_set_angle_rate(RX_OBI *trail, float rate, float length_divisor) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || length_divisor == 0.0f) return -1;
  t->angle_rate = rate;
  t->length_divisor = length_divisor;
  return 0;
}

// The view goes in at the head of the list, so the latest one added becomes the first view.
int RXU_trl_add_view(RX_OBI *trail, void *channel) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t) return -1;
  RX_TrlView *v = RXP_trl_view_make(t, channel);
  v->next = t->views;
  t->views = v;
  t->force_view = 1;
  return 0;
}

// count receives the number of points held even when max is smaller: with 10 points and max 4, xyz
// gets 4 points and count says 10. A null xyz just asks for the number.
int RXU_trl_inq_points(RX_OBI *trail, int max, float *xyz, int *count) {
  if (count) *count = 0;
  RX_Trl *t = RXP_trl_record(trail);
  if (!t) return -1;
  int n = 0;
  // Walks the ring from the oldest point and wraps: with 5 slots and oldest_index 3, the first
  // three points come from slots 3, 4 and 0.
  for (; n < t->used && n < max && xyz; n++)
    memcpy(xyz + n * 3, t->points[(t->oldest_index + n) % t->ring_size].pos, 3 * sizeof(float));
  if (count) *count = t->used;
  return 0;
}

int RXU_trl_draw(RX_OBI *trail, void *) {
  RX_Trl *t = RXP_trl_record(trail);
  if (!t || t->used < 2) return 0;
  RX_TrlView *v = RXP_trl_draw_view(t);
  // The ribbon is a single sheet seen from both sides, so neither winding may be culled.
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUADS);
  // Slot k stands for the segment ending at that point. The oldest point ends none, so the loop
  // starts at 1 and 5 points give 4 quads.
  for (int n = 1; n < t->used; n++) {
    int k = (t->oldest_index + n) % t->ring_size;
    if (t->edge_mode == 2) {
      draw_quad(v ? v->corners + k * 12 : t->sides[k].corners);
      continue;
    }
    // Rolling edges: each point's side vector, half the width either way;
    // the texture runs along the ribbon by the points' running coordinate.
    int j = (t->oldest_index + n - 1) % t->ring_size;
    const RX_TrlPoint *a = &t->points[j], *b = &t->points[k];
    // Only positions come from the view; side vectors and texture coordinates are read from the
    // raw points.
    const float *pa = v ? v->pos + j * 3 : a->pos, *pb = v ? v->pos + k * 3 : b->pos;
    // The corners are built at each draw from the current width, so in this mode a new width
    // applies to the whole ribbon at once. Width 1 gives h = 0.5, and a unit side vector then
    // makes a ribbon one unit wide.
    float h = t->width * 0.5f, c[12];
    for (int i = 0; i < 3; i++) {
      c[0 + i] = pa[i] - a->side[i] * h;
      c[3 + i] = pa[i] + a->side[i] * h;
      c[6 + i] = pb[i] + b->side[i] * h;
      c[9 + i] = pb[i] - b->side[i] * h;
    }
    const float st[8] = {a->tex, 0.0f, a->tex, 1.0f, b->tex, 1.0f, b->tex, 0.0f};
    for (int i = 0; i < 4; i++) {
      glTexCoord2fv(st + i * 2);
      glVertex3fv(c + i * 3);
    }
  }
  glEnd();
  glEnable(GL_CULL_FACE);
  return 0;
}

// Each pass takes the first record of the list afresh, so the loop relies on detaching to unlink
// that record.
int RXI_trl_free_all() {
  while (RX_Trl *t = RXP_trl_list_first()) trl_attach(t->instance, nullptr);
  return 0;
}
