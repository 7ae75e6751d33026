// Queries on a surface: the face under a point, the ground height and the
// attitude of a body on a face, and the face helpers of the game's segment
// tests. These run for every vehicle every frame: no allocation, and the
// work bounded by one cell's face list.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "rx_geo_local.h"
#include "rx_math_public.h"

namespace {

// Whether face is one of the surface's own faces, decided by address
// alone, so that a stale hint is never read.
bool rxp_geo_face_in(const RX_Geo *s, const RX_GeoFace *face) {
  uintptr_t p = uintptr_t(face);
  for (const RX_GeoFaceChunk *c = s->face_chunks; c; c = c->next) {
    uintptr_t base = uintptr_t(&c->faces[0]);
    if (p >= base && p < base + size_t(c->used) * sizeof(RX_GeoFace))
      return (p - base) % sizeof(RX_GeoFace) == 0;
  }
  return false;
}

// y of a world point in the surface frame.
float rxp_geo_map_y(const RX_Geo *s, const float *p) {
  if (s->identity) return p[1];
  const float *m = s->inverse;
  return p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
}

void rxp_geo_unit(float *v) {
  float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (l2 == 0.0f || l2 == 1.0f) return;
  float l = std::sqrt(l2);
  v[0] /= l;
  v[1] /= l;
  v[2] /= l;
}

void rxp_geo_world_vertices(const RX_GeoFace *f, float w[3][3]) {
  const RX_Geo *s = f->surface;
  for (int i = 0; i < 3; i++) {
    if (!s || s->identity)
      memcpy(w[i], f->v[i], sizeof(w[i]));
    else
      RX_vec_mul_mat34(f->v[i], s->forward, w[i]);
  }
}

void rxp_geo_normal_of(const float v[3][3], float *n) {
  float a[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
  float b[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
  RX_vec_cross(a, b, n);
  rxp_geo_unit(n);
}

}  // namespace

RX_GeoCell *RXP_geo_cell_at(RX_Geo *s, float x, float z, int *row, int *column) {
  if (!s->cells || s->rows <= 0 || s->columns <= 0) return nullptr;
  double range_x = double(s->bounds[1]) - s->bounds[0];
  double range_z = double(s->bounds[5]) - s->bounds[4];
  if (range_x == 0.0 || range_z == 0.0) return nullptr;
  double fc = s->columns * (double(x) - s->bounds[0]) / range_x;
  double fr = s->rows * (double(z) - s->bounds[4]) / range_z;
  // Truncation toward zero: less than one cell below the low side still
  // maps to the first cell. The high side itself belongs to the last cell
  // (a point on the grid's edge is on the geometry's edge). NaN fails here.
  if (!(fc > -1.0 && fc <= s->columns && fr > -1.0 && fr <= s->rows)) return nullptr;
  int c = int(fc), r = int(fr);
  if (c == s->columns) c--;
  if (r == s->rows) r--;
  if (row) *row = r;
  if (column) *column = c;
  return &s->cells[size_t(r) * s->columns + c];
}

int RXP_geo_face_contains_xz(const RX_GeoFace *f, float x, float z, int upward_only) {
  const float *v0 = f->v[0], *v1 = f->v[1], *v2 = f->v[2];
  if ((v0[0] == v1[0] && v0[2] == v1[2]) || (v1[0] == v2[0] && v1[2] == v2[2]) ||
      (v2[0] == v0[0] && v2[2] == v0[2]))
    return 0;
  // In double the edge tests are exact for float inputs, so a point on an
  // edge shared by two faces is inside both.
  double x0 = v0[0], z0 = v0[2], x1 = v1[0], z1 = v1[2], x2 = v2[0], z2 = v2[2];
  double s = (z1 - z0) * (x2 - x1) - (z2 - z1) * (x1 - x0) > 0.0 ? 1.0 : -1.0;
  if (upward_only && s < 0.0) return 0;
  const double px[3] = {x0, x1, x2}, pz[3] = {z0, z1, z2};
  for (int i = 0; i < 3; i++) {
    int j = (i + 1) % 3;
    if (s * ((px[j] - px[i]) * (z - pz[i]) - (pz[j] - pz[i]) * (x - px[i])) > 0.0) return 0;
  }
  return 1;
}

float RXP_geo_face_plane_height(const RX_GeoFace *f, float x, float z) {
  float plane[4];
  RX_plane_from_points(plane, f->v[0], f->v[1], f->v[2]);
  if (plane[1] == 0.0f) return 0.0f;
  return -(plane[0] * x + plane[2] * z + plane[3]) / plane[1];
}

int RX_geo_inq_face_xz(RX_Geo *surface, RX_GeoFace *hint, float x, float z, RX_GeoFace **out) {
  if (out) *out = nullptr;
  if (!out || !RXP_geo_check(surface)) return -1;
  float sx, sz;
  RXP_geo_map_xz(surface, x, z, &sx, &sz);
  if (hint && rxp_geo_face_in(surface, hint) && RXP_geo_face_contains_xz(hint, sx, sz, 1)) {
    *out = hint;
    return 0;
  }
  RX_GeoCell *cell = RXP_geo_cell_at(surface, sx, sz, nullptr, nullptr);
  if (!cell) return 0;
  RX_GeoFaceRef *prev = nullptr;
  for (RX_GeoFaceRef *r = cell->head; r; prev = r, r = r->next) {
    if (!RXP_geo_face_contains_xz(r->face, sx, sz, 1)) continue;
    // Move to front: a moving body asks again about the same face.
    if (prev) {
      prev->next = r->next;
      if (cell->tail == r) cell->tail = prev;
      r->next = cell->head;
      cell->head = r;
    }
    *out = r->face;
    return 0;
  }
  return 0;
}

int RX_geo_inq_face(RX_Geo *surface, const float *point, RX_GeoFace **out) {
  if (out) *out = nullptr;
  if (!out || !point || !RXP_geo_check(surface)) return -1;
  float sx, sz;
  RXP_geo_map_xz(surface, point[0], point[2], &sx, &sz);
  // The heights are in the surface frame, so the point's height is too.
  float sy = rxp_geo_map_y(surface, point);
  RX_GeoCell *cell = RXP_geo_cell_at(surface, sx, sz, nullptr, nullptr);
  if (!cell) return 0;
  RX_GeoFace *best = nullptr;
  float best_h = 0.0f;
  for (RX_GeoFaceRef *r = cell->head; r; r = r->next) {
    if (!RXP_geo_face_contains_xz(r->face, sx, sz, 1)) continue;
    float h = RXP_geo_face_plane_height(r->face, sx, sz);
    if (h <= sy && (!best || h > best_h)) {
      best = r->face;
      best_h = h;
    }
  }
  *out = best;
  return 0;
}

int RX_geo_face_inq_height(const RX_GeoFace *face, float x, float z, float *height) {
  if (height) *height = 0.0f;
  RX_Geo *s = RXP_geo_face_owner(face);
  if (!s || !height) return -1;
  float sx, sz;
  RXP_geo_map_xz(s, x, z, &sx, &sz);
  float h = RXP_geo_face_plane_height(face, sx, sz);
  if (!s->identity) h = s->scale[1] * h + s->translation[1];
  *height = h;
  return 0;
}

int RX_geo_face_inq_attitude(const RX_GeoFace *face, float heading, float *pitch, float *roll) {
  if (pitch) *pitch = 0.0f;
  if (roll) *roll = 0.0f;
  if (!RXP_geo_face_owner(face) || !pitch || !roll) return -1;
  // Everything in world terms: the face as placed, the heading as given.
  float w[3][3], n[3];
  rxp_geo_world_vertices(face, w);
  rxp_geo_normal_of(w, n);
  float d[3] = {std::sin(-heading), 0.0f, -std::cos(-heading)};
  // Lift the forward direction into the face's plane.
  d[1] = n[1] != 0.0f ? -(n[0] * d[0] + n[2] * d[2]) / n[1] : 0.0f;
  rxp_geo_unit(d);
  *pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, d[1])));
  float s[3];
  RX_vec_cross(d, n, s);
  rxp_geo_unit(s);
  float t[3] = {-d[2], 0.0f, d[0]};
  rxp_geo_unit(t);
  float c = s[0] * t[0] + s[1] * t[1] + s[2] * t[2];
  c = std::fmax(-1.0f, std::fmin(1.0f, c));
  *roll = s[1] > 0.0f ? std::acos(c) : -std::acos(c);
  return 0;
}

int RXP_geo_tri_copy(const RX_GeoFace *face, float *out9) {
  if (!out9) return -1;
  if (!face) {
    memset(out9, 0, 9 * sizeof(float));
    return -1;
  }
  memcpy(out9, face->v, 9 * sizeof(float));
  return 0;
}

int RXP_geo_tri_inq_normal(const RX_GeoFace *face, float *out) {
  if (!out) return -1;
  out[0] = out[1] = out[2] = 0.0f;
  if (!face) return -1;
  float w[3][3];
  rxp_geo_world_vertices(face, w);
  rxp_geo_normal_of(w, out);
  return 0;
}

int RXP_geo_tri_inq_contains(const RX_GeoFace *face, const float *point, int *inside) {
  if (inside) *inside = 0;
  if (!face || !point || !inside) return -1;
  // The point, the vertices and so the normal are all in the surface frame.
  const float(*v)[3] = face->v;
  double e[3][3], n[3];
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++) e[i][k] = double(v[(i + 1) % 3][k]) - v[i][k];
  double b[3] = {double(v[2][0]) - v[0][0], double(v[2][1]) - v[0][1], double(v[2][2]) - v[0][2]};
  n[0] = e[0][1] * b[2] - e[0][2] * b[1];
  n[1] = e[0][2] * b[0] - e[0][0] * b[2];
  n[2] = e[0][0] * b[1] - e[0][1] * b[0];
  // A face without area has no inside (its normal would let every point in).
  if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) return 0;
  // A point found on the face's plane carries the rounding of its floats
  // (a few units in the last place of its largest coordinate), which on
  // the edge two tilted faces share can put it just outside both prisms:
  // within that distance of a side it counts as on it.
  double reach = 0.0;
  for (int k = 0; k < 3; k++) reach = std::fmax(reach, std::fabs(double(point[k])));
  reach *= 4.0 * FLT_EPSILON;
  for (int i = 0; i < 3; i++) {
    double c[3] = {e[i][1] * n[2] - e[i][2] * n[1], e[i][2] * n[0] - e[i][0] * n[2],
                   e[i][0] * n[1] - e[i][1] * n[0]};
    double p[3] = {double(point[0]) - v[i][0], double(point[1]) - v[i][1],
                   double(point[2]) - v[i][2]};
    const double side = c[0] * p[0] + c[1] * p[1] + c[2] * p[2];
    if (side > 0.0 && side * side > reach * reach * (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]))
      return 0;
  }
  *inside = 1;
  return 0;
}

int RXP_geo_tri_inq_obd(const RX_GeoFace *face, RX_OBD **out) {
  if (!out) return -1;
  *out = face ? face->definition : nullptr;
  return face ? 0 : -1;
}

int RXP_geo_tri_inq_obi(const RX_GeoFace *face, RX_OBI **out) {
  if (!out) return -1;
  *out = face ? face->instance : nullptr;
  return face ? 0 : -1;
}
