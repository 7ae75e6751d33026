// Segment hits: the first face a segment meets, found by walking the grid
// cells the segment crosses in x/z, nearest first, and stopping once the
// best hit lies in a cell already walked. No allocation.

#include <cmath>
#include <utility>

#include "rx_geo_local.h"
#include "rx_math_public.h"

namespace {

struct RXP_Seg {
  double s[3];  // start, surface frame
  double d[3];  // end - start
};

// Which side of the edge a-b the segment's line passes: the sign of the
// volume (a - s, b - s, d). The edge is taken in one fixed order of its
// two ends whichever face it belongs to, so the two faces that share it
// see exactly opposite values and a line through it meets at least one.
double rxp_geo_edge_side(const RXP_Seg &g, const float *a, const float *b) {
  const bool swap = b[0] < a[0] || (b[0] == a[0] && (b[1] < a[1] || (b[1] == a[1] && b[2] < a[2])));
  if (swap) std::swap(a, b);
  const double u[3] = {a[0] - g.s[0], a[1] - g.s[1], a[2] - g.s[2]};
  const double w[3] = {b[0] - g.s[0], b[1] - g.s[1], b[2] - g.s[2]};
  const double side = (u[1] * w[2] - u[2] * w[1]) * g.d[0] + (u[2] * w[0] - u[0] * w[2]) * g.d[1] +
                      (u[0] * w[1] - u[1] * w[0]) * g.d[2];
  return swap ? -side : side;
}

// Parameter in [0, 1] at which the segment meets the face (either side), or
// a negative value when it does not.
double rxp_geo_seg_face(const RXP_Seg &g, const RX_GeoFace *f) {
  const float(*v)[3] = f->v;
  double a[3], b[3], n[3];
  for (int k = 0; k < 3; k++) {
    a[k] = double(v[1][k]) - v[0][k];
    b[k] = double(v[2][k]) - v[0][k];
  }
  n[0] = a[1] * b[2] - a[2] * b[1];
  n[1] = a[2] * b[0] - a[0] * b[2];
  n[2] = a[0] * b[1] - a[1] * b[0];
  double d0 = n[0] * (g.s[0] - v[0][0]) + n[1] * (g.s[1] - v[0][1]) + n[2] * (g.s[2] - v[0][2]);
  double dd = n[0] * g.d[0] + n[1] * g.d[1] + n[2] * g.d[2];
  double d1 = d0 + dd;
  if (dd == 0.0 || (d0 > 0.0 && d1 > 0.0) || (d0 < 0.0 && d1 < 0.0)) return -1.0;
  double t = -d0 / dd;
  if (!(t >= 0.0 && t <= 1.0)) return -1.0;
  // The segment's line passes inside all three edges (edges included),
  // whichever way round the face is wound.
  const double e0 = rxp_geo_edge_side(g, v[0], v[1]), e1 = rxp_geo_edge_side(g, v[1], v[2]),
               e2 = rxp_geo_edge_side(g, v[2], v[0]);
  if (!((e0 >= 0.0 && e1 >= 0.0 && e2 >= 0.0) || (e0 <= 0.0 && e1 <= 0.0 && e2 <= 0.0)))
    return -1.0;
  return t;
}

// Clips the segment's parameter range to the slab lo..hi of one axis.
bool rxp_geo_clip(double s, double d, double lo, double hi, double *t0, double *t1) {
  if (d == 0.0) return s >= lo && s <= hi;
  double a = (lo - s) / d, b = (hi - s) / d;
  if (a > b) std::swap(a, b);
  if (a > *t0) *t0 = a;
  if (b < *t1) *t1 = b;
  return *t0 <= *t1;
}

// Cell index along one axis of the point `offset` from the grid's low side.
// A side of zero width (far from the origin a flat surface's bounds padding
// is lost to float rounding) and a NaN both give the first cell.
int rxp_geo_cell_index(double offset, double width, int count) {
  double f = width > 0.0 ? std::floor(offset / width) : 0.0;
  if (!(f >= 0.0)) return 0;
  return f >= count ? count - 1 : int(f);
}

}  // namespace

int RX_geo_inq_segment_hit(RX_Geo *surface, const float *start, const float *end,
                           RX_GeoFace **out_face, float *out_point, float *out_t) {
  if (out_face) *out_face = nullptr;
  if (out_point) out_point[0] = out_point[1] = out_point[2] = 0.0f;
  if (out_t) *out_t = 0.0f;
  if (!RXP_geo_check(surface) || !start || !end || !out_face) return -1;
  RX_Geo *s = surface;
  if (!s->cells) return 0;
  float ls[3], le[3];
  if (s->identity) {
    for (int k = 0; k < 3; k++) ls[k] = start[k], le[k] = end[k];
  } else {
    RX_vec_mul_mat34(start, s->inverse, ls);
    RX_vec_mul_mat34(end, s->inverse, le);
  }
  RXP_Seg g;
  for (int k = 0; k < 3; k++) {
    g.s[k] = ls[k];
    g.d[k] = double(le[k]) - ls[k];
  }
  const float *b = s->bounds;
  double t0 = 0.0, t1 = 1.0;
  if (!rxp_geo_clip(g.s[0], g.d[0], b[0], b[1], &t0, &t1) ||
      !rxp_geo_clip(g.s[2], g.d[2], b[4], b[5], &t0, &t1))
    return 0;

  const int cols = s->columns, rows = s->rows;
  const double w = (double(b[1]) - b[0]) / cols, h = (double(b[5]) - b[4]) / rows;
  double px = g.s[0] + t0 * g.d[0], pz = g.s[2] + t0 * g.d[2];
  int c = rxp_geo_cell_index(px - b[0], w, cols), r = rxp_geo_cell_index(pz - b[4], h, rows);
  // Parameters of the next column and row boundaries, and their steps. A
  // side of zero width has one cell and no boundary to cross.
  const int step_c = g.d[0] > 0 ? 1 : -1, step_r = g.d[2] > 0 ? 1 : -1;
  double next_c = HUGE_VAL, next_r = HUGE_VAL, dt_c = HUGE_VAL, dt_r = HUGE_VAL;
  if (g.d[0] != 0.0 && w > 0.0) {
    double edge = b[0] + (c + (step_c > 0 ? 1 : 0)) * w;
    next_c = (edge - g.s[0]) / g.d[0];
    dt_c = w / std::fabs(g.d[0]);
  }
  if (g.d[2] != 0.0 && h > 0.0) {
    double edge = b[4] + (r + (step_r > 0 ? 1 : 0)) * h;
    next_r = (edge - g.s[2]) / g.d[2];
    dt_r = h / std::fabs(g.d[2]);
  }

  RX_GeoFace *best = nullptr;
  double best_t = 2.0;
  for (int guard = rows + cols + 2; guard > 0; guard--) {
    const RX_GeoCell *cell = &s->cells[size_t(r) * cols + c];
    for (const RX_GeoFaceRef *ref = cell->head; ref; ref = ref->next) {
      double t = rxp_geo_seg_face(g, ref->face);
      if (t >= 0.0 && t < best_t) {
        best_t = t;
        best = ref->face;
      }
    }
    double leave = std::fmin(std::fmin(next_c, next_r), t1);
    if (best && best_t <= leave) break;
    if (leave >= t1) break;
    if (next_c < next_r) {
      c += step_c;
      next_c += dt_c;
    } else {
      r += step_r;
      next_r += dt_r;
    }
    if (c < 0 || c >= cols || r < 0 || r >= rows) break;
  }
  if (!best) return 0;
  *out_face = best;
  if (out_t) *out_t = float(best_t);
  if (out_point)
    for (int k = 0; k < 3; k++) out_point[k] = float(start[k] + best_t * (double(end[k]) - start[k]));
  return 0;
}
