// Bounding volumes: the own box, the computed box of a whole subtree (lazy,
// recomputed after a change marks the record and its ancestors dirty), the
// level-of-detail centre and radius, world boxes and box planes.

#include <cmath>

#include "rx_db_local.h"
#include "rx_math_public.h"

// Keeps a bounding box for each definition and instance, and a second box that also covers its
// whole subtree. Setters change only the own box or own state and then mark the record and its
// ancestors dirty. Inquiries for the subtree box recompute it if it is dirty: they start from the
// own box, fold in each child's box moved by the child's local matrix, and store the result with
// its level-of-detail centre and radius. Definitions and instances follow the same steps on the
// same bound structure.
void RXP_bound_defaults(RX_Bound *b) {
  for (int axis = 0; axis < 3; axis++) {
    // The extents start inverted, minimum above maximum, so the first box merged in by minimum and
    // maximum replaces them.
    b->own_box[axis * 2] = RX_FLT_BIG;
    b->own_box[axis * 2 + 1] = -RX_FLT_BIG;
  }
  b->own_state = RX_BOUND_EMPTY;
  b->state = RX_BOUND_EMPTY;
  b->dirty = 1;
  b->lod_center_auto = 1;
}

namespace {

// Distance from the centre to the farthest corner: on each axis the farther face counts. With
// centre 0, x from -1 to 3, y from -4 to 4 and z flat at 0, the distances are 3, 4 and 0, so the
// radius is 5.
void lod_radius(RX_Bound *b) {
  float sum = 0.0f;
  for (int axis = 0; axis < 3; axis++) {
    float c = b->lod_center[axis];
    float d = std::fmax(std::fabs(b->box[axis * 2] - c), std::fabs(b->box[axis * 2 + 1] - c));
    sum += d * d;
  }
  b->lod_radius = std::sqrt(sum);
  b->lod_radius_valid = 1;
}

// Folds one child's computed box (already in the child's frame) into the
// parent's running box and state.
void fold_child(float *box, int *state, const RX_Bound &child, const float *child_matrix) {
  switch (child.state) {
    case RX_BOUND_VALID: {
      // An empty parent becomes valid with its first valid child; an unbounded parent keeps its
      // state although its box still grows.
      if (*state == RX_BOUND_EMPTY) *state = RX_BOUND_VALID;
      float moved[6];
      RX_box_transform(child.box, child_matrix, moved);
      RX_box_union(box, moved, box);
      break;
    }
    case RX_BOUND_UNBOUNDED:
      if (*state != RX_BOUND_EMPTY) *state = RX_BOUND_UNBOUNDED;
      break;
    case RX_BOUND_EMPTY:
      break;
    default:
      *state = -1;
      break;
  }
}

void finish(RX_Bound *b, const float *box, int state) {
  memcpy(b->box, box, sizeof b->box);
  b->state = state;
  // Only an automatic centre follows the box, so x from -1 to 3 gives 1. A centre set by the
  // caller stays, and just the radius is renewed around it.
  if (b->lod_center_auto == 1) {
    for (int axis = 0; axis < 3; axis++)
      b->lod_center[axis] =
          state != RX_BOUND_VALID ? 0.0f : (box[axis * 2] + box[axis * 2 + 1]) / 2.0f;
  }
  if (state != RX_BOUND_VALID) {
    b->lod_radius = 0.0f;
    b->lod_radius_valid = 0;
  } else {
    lod_radius(b);
  }
}

}  // namespace

void RXP_obd_compute_bound(RX_OBD *obd) {
  RX_Bound *b = &obd->bound;
  b->dirty = 0;
  float box[6];
  // Folding works on a copy, so the own box stays as the caller set it and a later recompute can
  // start from it again.
  memcpy(box, b->own_box, sizeof box);
  int state = b->own_state;
  for (RX_OBD *c = obd->child; c; c = c->next) {
    // A clean child's stored box is reused, so a recompute descends only into branches that
    // changed.
    if (c->bound.dirty) RXP_obd_compute_bound(c);
    float m[16];
    RXP_obd_local_matrix(c, m);
    fold_child(box, &state, c->bound, m);
  }
  finish(b, box, state);
}

// Same steps as for definitions, except that the child's matrix is the one held in the instance.
void RXP_obi_compute_bound(RX_OBI *obi) {
  RX_Bound *b = &obi->bound;
  b->dirty = 0;
  float box[6];
  memcpy(box, b->own_box, sizeof box);
  int state = b->own_state;
  for (RX_OBI *c = obi->child; c; c = c->next) {
    if (c->bound.dirty) RXP_obi_compute_bound(c);
    fold_child(box, &state, c->bound, RXP_obi_local_matrix(c));
  }
  finish(b, box, state);
}

// The climb stops at the first record already dirty. That relies on a dirty record having dirty
// ancestors; if a clean one sat above it, later changes below would not reach the top.
void RXP_obd_mark_dirty(RX_OBD *obd) {
  for (RX_OBD *p = obd; p && !p->bound.dirty; p = p->parent) p->bound.dirty = 1;
}

void RXP_obi_mark_dirty(RX_OBI *obi) {
  for (RX_OBI *p = obi; p && !p->bound.dirty; p = p->parent) p->bound.dirty = 1;
}

int RX_box_to_planes(const float *box, float *planes) {
  if (!box || !planes) return -1;
  // Each row is an outward normal and an offset, so a point inside gives zero or less on all six.
  // With xmin 2, the first row gives 2 - 5 = -3 at x = 5, and +1 at x = 1, which is outside.
  const float rows[6][4] = {
      {-1, 0, 0, box[0]}, {1, 0, 0, -box[1]}, {0, -1, 0, box[2]},
      {0, 1, 0, -box[3]}, {0, 0, -1, box[4]}, {0, 0, 1, -box[5]},
  };
  memcpy(planes, rows, sizeof rows);
  return 0;
}

// ---------------------------------------------------------------------------
// Definitions
// ---------------------------------------------------------------------------

namespace {

void box_out(float *out, const float *box) {
  if (out) memcpy(out, box, 6 * sizeof(float));
}

void set_lod_center(RX_Bound *b, float x, float y, float z) {
  // Cleared before the comparison, so setting the current position again still pins the centre
  // against later box changes.
  b->lod_center_auto = 0;
  if (b->lod_center[0] == x && b->lod_center[1] == y && b->lod_center[2] == z) return;
  b->lod_center[0] = x;
  b->lod_center[1] = y;
  b->lod_center[2] = z;
  if (b->state == RX_BOUND_VALID)
    lod_radius(b);
  else
    b->lod_radius_valid = 0;
}

}  // namespace

int RX_obd_set_bound(RX_OBD *obd, const float *box) {
  obd = RXP_obd_get(obd);
  if (!obd || !box) return -1;
  memcpy(obd->bound.own_box, box, sizeof obd->bound.own_box);
  obd->bound.own_state = RX_BOUND_VALID;
  RXP_obd_mark_dirty(obd);
  return 0;
}

int RX_obd_set_bound_state(RX_OBD *obd, int state) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  // The own box is left stored; only the state that the subtree computation starts from changes.
  obd->bound.own_state = state;
  RXP_obd_mark_dirty(obd);
  return 0;
}

int RX_obd_inq_bound_state(RX_OBD *obd, int *state) {
  // Cleared before the handle check, so a refused handle leaves -1 here.
  if (state) *state = -1;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (state) *state = obd->bound.own_state;
  return 0;
}

int RX_obd_inq_bound(RX_OBD *obd, float *box, int *state) {
  if (state) *state = -1;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  box_out(box, obd->bound.own_box);
  if (state) *state = obd->bound.own_state;
  return 0;
}

int RX_obd_inq_bound_computed(RX_OBD *obd, float *box, int *state) {
  if (state) *state = -1;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  // Unlike the own-box inquiry, this one may recompute and so write to the record and its dirty
  // descendants.
  if (obd->bound.dirty) RXP_obd_compute_bound(obd);
  box_out(box, obd->bound.box);
  if (state) *state = obd->bound.state;
  return 0;
}

int RX_obd_set_lod_center(RX_OBD *obd, float x, float y, float z) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  set_lod_center(&obd->bound, x, y, z);
  return 0;
}

int RX_obd_inq_lod_center(RX_OBD *obd, float *xyz, int *automatic) {
  if (xyz) xyz[0] = xyz[1] = xyz[2] = 0.0f;
  if (automatic) *automatic = 0;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (xyz) memcpy(xyz, obd->bound.lod_center, 3 * sizeof(float));
  if (automatic) *automatic = obd->bound.lod_center_auto;
  return 0;
}

int RX_obd_inq_lod_radius(RX_OBD *obd, float *radius, int *valid) {
  if (radius) *radius = 0.0f;
  if (valid) *valid = 0;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  if (radius) *radius = obd->bound.lod_radius;
  if (valid) *valid = obd->bound.lod_radius_valid;
  return 0;
}

// ---------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------

int RX_obi_set_bound(RX_OBI *obi, const float *box) {
  if (!RXP_obi_ok(obi) || !box) return -1;
  memcpy(obi->bound.own_box, box, sizeof obi->bound.own_box);
  obi->bound.own_state = RX_BOUND_VALID;
  RXP_obi_mark_dirty(obi);
  return 0;
}

int RX_obi_set_bound_state(RX_OBI *obi, int state) {
  if (!RXP_obi_ok(obi)) return -1;
  obi->bound.own_state = state;
  RXP_obi_mark_dirty(obi);
  return 0;
}

// Returns the instance's own box and state without its children, and never triggers a recompute.
int RX_obi_inq_bound_cached(RX_OBI *obi, float *box, int *state) {
  if (state) *state = -1;
  if (!RXP_obi_ok(obi)) return -1;
  box_out(box, obi->bound.own_box);
  if (state) *state = obi->bound.own_state;
  return 0;
}

int RX_obi_inq_bound(RX_OBI *obi, float *box, int *state) {
  if (state) *state = -1;
  if (!RXP_obi_ok(obi)) return -1;
  if (obi->bound.dirty) RXP_obi_compute_bound(obi);
  box_out(box, obi->bound.box);
  if (state) *state = obi->bound.state;
  return 0;
}

int RX_obi_inq_bound_world(RX_OBI *obi, float *box, int *state) {
  if (state) *state = -1;
  if (!RXP_obi_ok(obi)) return -1;
  if (obi->bound.dirty) RXP_obi_compute_bound(obi);
  // Without a valid box the call still succeeds but leaves the box output untouched, so callers
  // must look at the state before using it.
  if (obi->bound.state != RX_BOUND_VALID) {
    if (state) *state = obi->bound.state;
    return 0;
  }
  float m[16];
  RXP_obi_world_matrix(obi, m);
  float world[6];
  // The subtree box is in the instance's own frame; the world box is worked out on each call and
  // not stored.
  RX_box_transform(obi->bound.box, m, world);
  box_out(box, world);
  if (state) *state = RX_BOUND_VALID;
  return 0;
}

// The planes are in the instance's own frame. A subtree box that is not valid is a failure here,
// whereas the world inquiry reports it through the state.
int RX_obi_inq_bound_planes(RX_OBI *obi, float *planes) {
  if (!RXP_obi_ok(obi)) return -1;
  if (obi->bound.dirty) RXP_obi_compute_bound(obi);
  if (obi->bound.state != RX_BOUND_VALID) return -1;
  return RX_box_to_planes(obi->bound.box, planes);
}

int RX_obi_inq_bound_planes_cached(RX_OBI *obi, float *planes) {
  if (!RXP_obi_ok(obi)) return -1;
  if (obi->bound.own_state != RX_BOUND_VALID) return -1;
  return RX_box_to_planes(obi->bound.own_box, planes);
}

int RX_obi_set_lod_center(RX_OBI *obi, float x, float y, float z) {
  if (!RXP_obi_ok(obi)) return -1;
  set_lod_center(&obi->bound, x, y, z);
  return 0;
}

int RX_obi_inq_lod_center(RX_OBI *obi, float *xyz, int *automatic) {
  if (xyz) xyz[0] = xyz[1] = xyz[2] = 0.0f;
  if (automatic) *automatic = 0;
  if (!RXP_obi_ok(obi)) return -1;
  if (xyz) memcpy(xyz, obi->bound.lod_center, 3 * sizeof(float));
  if (automatic) *automatic = obi->bound.lod_center_auto;
  return 0;
}

int RX_obi_inq_lod_radius(RX_OBI *obi, float *radius, int *valid) {
  if (radius) *radius = 0.0f;
  if (valid) *valid = 0;
  if (!RXP_obi_ok(obi)) return -1;
  // The radius is renewed together with the box, so a dirty instance must be recomputed before it
  // is read.
  if (obi->bound.dirty) RXP_obi_compute_bound(obi);
  if (radius) *radius = obi->bound.lod_radius;
  if (valid) *valid = obi->bound.lod_radius_valid;
  return 0;
}
