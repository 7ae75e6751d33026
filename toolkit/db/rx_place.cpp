// Placement of definitions and instances: setters that clamp by the limit
// bits, the lazy local matrix of instances and world matrices up the parent
// chain.

#include <initializer_list>

#include "rx_db_local.h"
#include "rx_math_public.h"

// Opens every limit to the widest range and sets unit scale. Position, rotation, limit bits and
// limit switches are left as found, so the record counts as an identity placement afterwards only
// if its position and rotation were already zero.
void RXP_place_defaults(RX_Place *p) {
  for (int v = 0; v < 3; v++) {
    for (int a = 0; a < 3; a++) {
      p->lim_min[v][a] = -RX_FLT_BIG;
      p->lim_max[v][a] = RX_FLT_BIG;
    }
  }
  p->scale[0] = p->scale[1] = p->scale[2] = 1.0f;
}

// Writes n components from axis `first` on, so one routine serves both whole-vector and
// single-axis setters; first + n must not exceed 3. Any vector code other than position or
// rotation falls through to scale. Limits act only at this moment: values already stored are not
// clamped again when a limit changes later.
void RXP_place_store(RX_Place *place, int vector, int first, int n, const float *values) {
  float *v = vector == RX_PLACE_POSITION   ? place->position
             : vector == RX_PLACE_ROTATION ? place->rotation
                                           : place->scale;
  for (int i = 0; i < n; i++) {
    int axis = first + i;
    float x = values[i];
    // Minimum first, maximum second, each only if its own bit is set. With both bits on and
    // crossed limits the maximum therefore wins: for min 5 and max 3, a value of 4 is raised to 5
    // and then stored as 3.
    if ((place->limit_bits & RX_limit_bit(vector, axis, 0)) && x < place->lim_min[vector][axis])
      x = place->lim_min[vector][axis];
    if ((place->limit_bits & RX_limit_bit(vector, axis, 1)) && x > place->lim_max[vector][axis])
      x = place->lim_max[vector][axis];
    v[axis] = x;
  }
}

// Exact comparison of the stored vectors, with no tolerance. It is stricter than the matrix test
// in RXP_obi_local_matrix: any nonzero rotation angle fails here, whatever matrix it would give.
int RXP_place_is_identity(const RX_Place *p) {
  for (int i = 0; i < 3; i++)
    if (p->position[i] != 0.0f || p->rotation[i] != 0.0f || p->scale[i] != 1.0f) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------

namespace {

// Read-side twin of the selection in RXP_place_store. Both must map vector codes the same way,
// since obi_set compares through this one and writes through the other.
const float *place_vector(const RX_Place *p, int vector) {
  return vector == RX_PLACE_POSITION ? p->position
         : vector == RX_PLACE_ROTATION ? p->rotation
                                       : p->scale;
}

// Common path of the instance setters: check, compare, store, then flag what depends on the
// placement. Returns 0 both when something changed and when nothing had to.
int obi_set(RX_OBI *obi, int vector, int first, int n, const float *values) {
  if (!RXP_obi_ok(obi)) return -1;
  const float *cur = place_vector(&obi->place, vector);
  bool same = true;
  // Compares the requested values, before clamping, with the stored ones. A repeated in-range
  // request costs nothing, but a clamped one goes through again each time: with a maximum of 10 in
  // force, setting 12 stores 10, and the next 12 still differs from 10.
  for (int i = 0; i < n; i++)
    if (cur[first + i] != values[i]) same = false;
  if (same) return 0;
  RXP_place_store(&obi->place, vector, first, n, values);
  // Marking is skipped while the bound is already dirty.
  if (!obi->bound.dirty) RXP_obi_mark_dirty(obi);
  obi->matrix_dirty = 1;
  // Provisional answer until RXP_obi_local_matrix rebuilds the matrix and decides the flag from
  // its elements. A placement set back to identity reads as 0 here until then.
  obi->identity = 0;
  // Comes last, so that the new vectors and dirty flags are in place when the call is made.
  if (obi->spl_managed == 1) RXI_spl_obi_changed_xform(obi);
  return 0;
}

int obi_inq(RX_OBI *obi, int vector, int first, int n, float *out) {
  // A null output turns the query into a plain check that the instance is valid.
  if (!out) return RXP_obi_ok(obi) ? 0 : -1;
  if (!RXP_obi_ok(obi)) {
    // On failure the requested components are zeroed, scale included, so callers that ignore the
    // result still read defined numbers.
    for (int i = 0; i < n; i++) out[i] = 0.0f;
    return -1;
  }
  const float *cur = place_vector(&obi->place, vector);
  for (int i = 0; i < n; i++) out[i] = cur[first + i];
  return 0;
}

}  // namespace

int RX_obi_set_position(RX_OBI *obi, float x, float y, float z) {
  float v[3] = {x, y, z};
  return obi_set(obi, RX_PLACE_POSITION, 0, 3, v);
}
int RX_obi_set_rotation(RX_OBI *obi, float x, float y, float z) {
  float v[3] = {x, y, z};
  return obi_set(obi, RX_PLACE_ROTATION, 0, 3, v);
}
int RX_obi_set_scale(RX_OBI *obi, float x, float y, float z) {
  float v[3] = {x, y, z};
  return obi_set(obi, RX_PLACE_SCALE, 0, 3, v);
}
// The single-axis setters pass the address of their own parameter as a one-element array. Only
// that axis is compared, clamped and written; the other two keep their values.
int RX_obi_set_position_x(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_POSITION, 0, 1, &v); }
int RX_obi_set_position_y(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_POSITION, 1, 1, &v); }
int RX_obi_set_position_z(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_POSITION, 2, 1, &v); }
int RX_obi_set_rotation_x(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_ROTATION, 0, 1, &v); }
int RX_obi_set_rotation_y(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_ROTATION, 1, 1, &v); }
int RX_obi_set_rotation_z(RX_OBI *obi, float v) { return obi_set(obi, RX_PLACE_ROTATION, 2, 1, &v); }

int RX_obi_inq_position(RX_OBI *obi, float *xyz) { return obi_inq(obi, RX_PLACE_POSITION, 0, 3, xyz); }
int RX_obi_inq_rotation(RX_OBI *obi, float *xyz) { return obi_inq(obi, RX_PLACE_ROTATION, 0, 3, xyz); }
int RX_obi_inq_scale(RX_OBI *obi, float *xyz) { return obi_inq(obi, RX_PLACE_SCALE, 0, 3, xyz); }
int RX_obi_inq_position_x(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_POSITION, 0, 1, v); }
int RX_obi_inq_position_y(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_POSITION, 1, 1, v); }
int RX_obi_inq_position_z(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_POSITION, 2, 1, v); }
int RX_obi_inq_rotation_x(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_ROTATION, 0, 1, v); }
int RX_obi_inq_rotation_y(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_ROTATION, 1, 1, v); }
int RX_obi_inq_rotation_z(RX_OBI *obi, float *v) { return obi_inq(obi, RX_PLACE_ROTATION, 2, 1, v); }

// Unlike obi_set there is no test for an unchanged value, so each successful call makes the next
// matrix query rebuild.
int RX_obi_set_origin_offset(RX_OBI *obi, float x, float y, float z) {
  if (!RXP_obi_ok(obi)) return -1;
  obi->origin_offset[0] = x;
  obi->origin_offset[1] = y;
  obi->origin_offset[2] = z;
  // A negative zero counts as zero.
  obi->origin_offset_set = (x != 0.0f || y != 0.0f || z != 0.0f) ? 1 : 0;
  obi->matrix_dirty = 1;
  return 0;
}

int RX_obi_inq_origin_offset(RX_OBI *obi, float *xyz) {
  if (!RXP_obi_ok(obi)) {
    if (xyz) xyz[0] = xyz[1] = xyz[2] = 0.0f;
    return -1;
  }
  if (xyz) memcpy(xyz, obi->origin_offset, sizeof obi->origin_offset);
  return 0;
}

// Rebuilds the cached matrix only when a setter has flagged it. The returned pointer refers to
// storage inside the instance, so its contents change with a later rebuild; copy it to keep a
// snapshot, as the queries below do.
const float *RXP_obi_local_matrix(RX_OBI *obi) {
  if (obi->matrix_dirty) {
    obi->matrix_dirty = 0;
    RXI_mat_from_euler(obi->place.scale, obi->place.rotation, obi->place.position, obi->matrix);
    int identity = 1;
    for (int i = 0; i < 16 && identity; i++) {
      // In a flat 4x4 array the diagonal sits at indexes 0, 5, 10 and 15, the multiples of 5.
      float want = (i % 5 == 0) ? 1.0f : 0.0f;
      if (obi->matrix[i] != want) identity = 0;
    }
    obi->identity = identity;
  }
  return obi->matrix;
}

// Recurses to the root, multiplying the local matrix by the parent's world matrix: for child C,
// parent P and root R the result is C * (P * R). World matrices are not cached, so moving a parent
// needs no flag on its children for this query. The parent chain must not contain a cycle, or the
// recursion would not end.
void RXP_obi_world_matrix(RX_OBI *obi, float *m) {
  memcpy(m, RXP_obi_local_matrix(obi), 16 * sizeof(float));
  if (obi->parent) {
    float parent[16];
    RXP_obi_world_matrix(obi->parent, parent);
    RXI_mat_mult(m, parent);
  }
}

int RX_obi_inq_matrix(RX_OBI *obi, float *m) {
  if (!RXP_obi_ok(obi)) {
    if (m) memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  if (m) memcpy(m, RXP_obi_local_matrix(obi), 16 * sizeof(float));
  return 0;
}

int RX_obi_inq_matrix_world(RX_OBI *obi, float *m) {
  if (!RXP_obi_ok(obi)) {
    if (m) memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  if (m) RXP_obi_world_matrix(obi, m);
  return 0;
}

// Each output may be null. With a parent, the three vectors are extracted from the world matrix,
// so the rotation may come back as different angles for the same orientation. Without one, the
// stored vectors are returned exactly as held, with no matrix work.
int RX_obi_inq_world_transform(RX_OBI *obi, float *scale, float *rotation, float *position) {
  if (!RXP_obi_ok(obi)) {
    for (float *v : {scale, rotation, position})
      if (v) v[0] = v[1] = v[2] = 0.0f;
    return -1;
  }
  if (obi->parent) {
    float m[16];
    RXP_obi_world_matrix(obi, m);
    // Extraction goes to locals first, so that the caller's null outputs never reach it.
    float s[3], r[3], p[3];
    RXI_mat_extract_scale(m, s, r, p);
    if (scale) memcpy(scale, s, sizeof s);
    if (rotation) memcpy(rotation, r, sizeof r);
    if (position) memcpy(position, p, sizeof p);
    return 0;
  }
  if (scale) memcpy(scale, obi->place.scale, 3 * sizeof(float));
  if (rotation) memcpy(rotation, obi->place.rotation, 3 * sizeof(float));
  if (position) memcpy(position, obi->place.position, 3 * sizeof(float));
  return 0;
}

int RX_obi_inq_world_placement(RX_OBI *obi, float *rotation, float *position) {
  return RX_obi_inq_world_transform(obi, nullptr, rotation, position);
}

int RX_obi_inq_world_transform_all(RX_OBI *obi, float *scale, float *rotation, float *position) {
  return RX_obi_inq_world_transform(obi, scale, rotation, position);
}

// ---------------------------------------------------------------------------
// Definitions
// ---------------------------------------------------------------------------

namespace {

// Continues with the record RXP_obd_get returns, not the pointer passed in; null from it means
// failure. There is no unchanged test as in obi_set, so every successful call marks the definition
// dirty.
int obd_set(RX_OBD *obd, int vector, float x, float y, float z) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  float v[3] = {x, y, z};
  RXP_place_store(&obd->place, vector, 0, 3, v);
  RXP_obd_mark_dirty(obd);
  return 0;
}

// Replaces all three axes of one bound. The current position, rotation or scale is not clamped to
// it, and a minimum above the maximum is accepted; RXP_place_store settles such a conflict.
int obd_set_limit(RX_OBD *obd, int vector, int is_max, float x, float y, float z) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  float *dst = is_max ? obd->place.lim_max[vector] : obd->place.lim_min[vector];
  dst[0] = x;
  dst[1] = y;
  dst[2] = z;
  RXP_obd_mark_dirty(obd);
  return 0;
}

// Records the switches as given, without normalising them to 0 or 1. The stored vectors are not
// touched and the definition is not marked dirty.
int obd_set_switch(RX_OBD *obd, int vector, int x, int y, int z) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  obd->place.lim_switch[vector][0] = x;
  obd->place.lim_switch[vector][1] = y;
  obd->place.lim_switch[vector][2] = z;
  return 0;
}

int obd_inq(RX_OBD *obd, int vector, float *xyz) {
  obd = RXP_obd_get(obd);
  if (!obd) {
    if (xyz) xyz[0] = xyz[1] = xyz[2] = 0.0f;
    return -1;
  }
  if (xyz) memcpy(xyz, place_vector(&obd->place, vector), 3 * sizeof(float));
  return 0;
}

}  // namespace

int RX_obd_set_position(RX_OBD *obd, float x, float y, float z) {
  return obd_set(obd, RX_PLACE_POSITION, x, y, z);
}
int RX_obd_set_rotation(RX_OBD *obd, float x, float y, float z) {
  return obd_set(obd, RX_PLACE_ROTATION, x, y, z);
}
int RX_obd_set_scale(RX_OBD *obd, float x, float y, float z) {
  return obd_set(obd, RX_PLACE_SCALE, x, y, z);
}
int RX_obd_inq_position(RX_OBD *obd, float *xyz) { return obd_inq(obd, RX_PLACE_POSITION, xyz); }
int RX_obd_inq_rotation(RX_OBD *obd, float *xyz) { return obd_inq(obd, RX_PLACE_ROTATION, xyz); }
int RX_obd_inq_scale(RX_OBD *obd, float *xyz) { return obd_inq(obd, RX_PLACE_SCALE, xyz); }

int RX_obd_set_position_min(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_POSITION, 0, x, y, z);
}
int RX_obd_set_position_max(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_POSITION, 1, x, y, z);
}
int RX_obd_set_rotation_min(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_ROTATION, 0, x, y, z);
}
int RX_obd_set_rotation_max(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_ROTATION, 1, x, y, z);
}
int RX_obd_set_scale_min(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_SCALE, 0, x, y, z);
}
int RX_obd_set_scale_max(RX_OBD *obd, float x, float y, float z) {
  return obd_set_limit(obd, RX_PLACE_SCALE, 1, x, y, z);
}
int RX_obd_set_position_limit_state(RX_OBD *obd, int x, int y, int z) {
  return obd_set_switch(obd, RX_PLACE_POSITION, x, y, z);
}
int RX_obd_set_rotation_limit_state(RX_OBD *obd, int x, int y, int z) {
  return obd_set_switch(obd, RX_PLACE_ROTATION, x, y, z);
}
int RX_obd_set_scale_limit_state(RX_OBD *obd, int x, int y, int z) {
  return obd_set_switch(obd, RX_PLACE_SCALE, x, y, z);
}

int RX_obd_set_origin_offset(RX_OBD *obd, float x, float y, float z) {
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  obd->origin_offset[0] = x;
  obd->origin_offset[1] = y;
  obd->origin_offset[2] = z;
  // Compares by value, so an offset of negative zeros leaves the flag at 0.
  obd->origin_offset_set = (x != 0.0f || y != 0.0f || z != 0.0f) ? 1 : 0;
  return 0;
}

// Definitions have no cached matrix here, unlike instances: each call builds it from the three
// vectors, and there is no dirty flag to keep in step.
void RXP_obd_local_matrix(const RX_OBD *obd, float *m) {
  RXI_mat_from_euler(obd->place.scale, obd->place.rotation, obd->place.position, m);
}

// Same parent-chain product as for instances, with the same need for a chain without cycles. Every
// level is rebuilt on every call, so the cost grows with depth.
void RXP_obd_world_matrix(RX_OBD *obd, float *m) {
  RXP_obd_local_matrix(obd, m);
  if (obd->parent) {
    float parent[16];
    RXP_obd_world_matrix(obd->parent, parent);
    RXI_mat_mult(m, parent);
  }
}

// On failure a non-null output receives an all-zero matrix, not an identity, and the result is -1.
int RXI_obd_inq_matrix(RX_OBD *obd, float *m) {
  obd = RXP_obd_get(obd);
  if (!obd) {
    if (m) memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  if (m) RXP_obd_local_matrix(obd, m);
  return 0;
}

int RXI_obd_inq_matrix_world(RX_OBD *obd, float *m) {
  obd = RXP_obd_get(obd);
  if (!obd) {
    if (m) memset(m, 0, 16 * sizeof(float));
    return -1;
  }
  if (m) RXP_obd_world_matrix(obd, m);
  return 0;
}

// Definition counterpart of RX_obi_inq_world_transform, with the same split: extracted from the
// matrix under a parent, stored vectors verbatim at the root.
int RXI_obd_inq_world_transform(RX_OBD *obd, float *scale, float *rotation, float *position) {
  obd = RXP_obd_get(obd);
  if (!obd) {
    for (float *v : {scale, rotation, position})
      if (v) v[0] = v[1] = v[2] = 0.0f;
    return -1;
  }
  if (obd->parent) {
    float m[16], s[3], r[3], p[3];
    RXP_obd_world_matrix(obd, m);
    RXI_mat_extract_scale(m, s, r, p);
    if (scale) memcpy(scale, s, sizeof s);
    if (rotation) memcpy(rotation, r, sizeof r);
    if (position) memcpy(position, p, sizeof p);
    return 0;
  }
  if (scale) memcpy(scale, obd->place.scale, 3 * sizeof(float));
  if (rotation) memcpy(rotation, obd->place.rotation, 3 * sizeof(float));
  if (position) memcpy(position, obd->place.position, 3 * sizeof(float));
  return 0;
}
