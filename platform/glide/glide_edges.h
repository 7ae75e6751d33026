// Triangle coverage for the software rasterisers (the Glide board's and the
// Direct3D device's): vertices at 1/16 pixel, pixel centres at +0.5, a
// centre exactly on an edge shared by two triangles drawn once (it belongs
// to a top or a left edge), and each edge's bound on x stepped from row to
// row in exact integers, so that no pixel is drawn twice nor left out
// between neighbouring triangles whatever their size.
#pragma once

#include <cstdint>

inline int64_t GLD_floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline int64_t GLD_ceil_div(int64_t a, int64_t b) {  // b > 0
  return -GLD_floor_div(-a, b);
}

// One edge's bound on x along the rows, as the exact quotient q and
// remainder r (0 <= r < d) of N / d, N stepping by n_step per row. kind > 0:
// the edge bounds x from the left (x >= ceil(N / d)); kind < 0: from the
// right (x <= floor(N / d)); 0: a horizontal edge, whose row is inside
// while q (the edge function itself) is not negative.
struct GLD_edge {
  int kind;
  int64_t q, r, d;
  int64_t q_step, r_step;
};

inline void GLD_edge_step(GLD_edge *e) {
  // Without a branch: whether the remainder carries changes from row to
  // row with no pattern a predictor could follow.
  const int64_t r = e->r + e->r_step;
  const bool carry = r >= e->d;
  e->r = carry ? r - e->d : r;
  e->q += e->q_step + (int64_t)carry;
}

// The edge function a * (16x + 8) + c at the pixel centres of the first
// row, c growing by c_step per row.
inline void GLD_edge_start(GLD_edge *e, int64_t a, int64_t c, int64_t c_step) {
  int64_t n, n_step;
  if (a > 0) {  // a * (16x + 8) + c >= 0  <=>  x >= (-c - 8a) / 16a
    e->kind = 1;
    e->d = 16 * a;
    n = -c - 8 * a;
    n_step = -c_step;
  } else if (a < 0) {  // x <= (c + 8a) / -16a
    e->kind = -1;
    e->d = -16 * a;
    n = c + 8 * a;
    n_step = c_step;
  } else {
    e->kind = 0;
    e->q = c;
    e->q_step = c_step;
    e->r = e->r_step = 0;
    e->d = 1;
    return;
  }
  e->q = GLD_floor_div(n, e->d);
  e->r = n - e->q * e->d;
  e->q_step = GLD_floor_div(n_step, e->d);
  e->r_step = n_step - e->q_step * e->d;
}

// A triangle's edges from row r0, and the rows it covers (r0..r1).
struct GLD_edges {
  GLD_edge e[3];
  int64_t r0, r1;
};

// The rows whose pixel centres a triangle with corners at heights y[i]
// (1/16 pixel) may cover, clip_r0 .. clip_r1 - 1 at most. False when none.
inline bool GLD_edges_rows(const int32_t y[3], int64_t clip_r0, int64_t clip_r1, int64_t *first,
                           int64_t *last) {
  int32_t ymin = y[0], ymax = y[0];
  for (int i = 1; i < 3; i++) {
    if (y[i] < ymin) ymin = y[i];
    if (y[i] > ymax) ymax = y[i];
  }
  int64_t r0 = GLD_ceil_div((int64_t)ymin - 8, 16), r1 = GLD_floor_div((int64_t)ymax - 8, 16);
  if (r0 < clip_r0) r0 = clip_r0;
  if (r1 > clip_r1 - 1) r1 = clip_r1 - 1;
  *first = r0;
  *last = r1;
  return r0 <= r1;
}

// Sets up the edges of the triangle with corners (x[i], y[i]) in 1/16
// pixel, rows growing downward, the corners in the order that makes
// (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) positive, for the rows
// r0..r1 that GLD_edges_rows found.
inline void GLD_edges_setup(const int32_t x[3], const int32_t y[3], int64_t r0, int64_t r1,
                            GLD_edges *t) {
  t->r0 = r0;
  t->r1 = r1;
  // Edge i runs from corner i to corner i + 1. A pixel centre on an edge
  // belongs to the triangle only for a top or left edge. Edge function at
  // the pixel centre px = x * 16 + 8 of a row: E = a * px + c >= 0, with c
  // growing by 16 * dx per row.
  int64_t py0 = r0 * 16 + 8;
  for (int i = 0; i < 3; i++) {
    int j = (i + 1) % 3;
    int64_t edx = (int64_t)x[j] - x[i], edy = (int64_t)y[j] - y[i];
    int64_t bias = (edy < 0 || (edy == 0 && edx > 0)) ? 0 : 1;
    int64_t c = edx * (py0 - y[i]) + edy * x[i] - bias;
    GLD_edge_start(&t->e[i], -edy, c, 16 * edx);
  }
}

// Walks the rows, calling span(row, first x, pixel count) for each row
// that has pixels between clip_x0 and clip_x1 - 1.
template <class F>
inline void GLD_walk_edges(GLD_edges &t, int64_t clip_x0, int64_t clip_x1, F &&span) {
  // A triangle without a horizontal edge has one or two edges bounding x
  // from each side. Its rows (nearly all) are walked with the bounds on
  // each side known, an edge missing on a side stood in for by one that
  // never bounds (its x beyond any clip window, stepping by nothing), so
  // that no row asks an edge's kind. One call of span, so that it is
  // expanded in place.
  int left = 0, right = 0;
  for (int i = 0; i < 3; i++) {
    left += t.e[i].kind > 0;
    right += t.e[i].kind < 0;
  }
  const bool sides = left + right == 3 && left > 0 && right > 0;
  const GLD_edge none_l = {1, INT64_MIN / 4, 0, 1, 0, 0}, none_r = {-1, INT64_MAX / 4, 0, 1, 0, 0};
  GLD_edge l[2] = {none_l, none_l}, r[2] = {none_r, none_r};
  if (sides) {
    int nl = 0, nr = 0;
    for (int i = 0; i < 3; i++) {
      if (t.e[i].kind > 0) l[nl++] = t.e[i];
      else r[nr++] = t.e[i];
    }
  }
  for (int64_t row = t.r0; row <= t.r1; row++) {
    int64_t xl = clip_x0, xr = clip_x1 - 1;
    bool empty = false;
    if (sides) {
      const int64_t l0 = l[0].q + (l[0].r != 0), l1 = l[1].q + (l[1].r != 0);  // ceilings
      xl = l0 > xl ? l0 : xl;
      xl = l1 > xl ? l1 : xl;
      xr = r[0].q < xr ? r[0].q : xr;  // floors
      xr = r[1].q < xr ? r[1].q : xr;
      GLD_edge_step(&l[0]);
      GLD_edge_step(&l[1]);
      GLD_edge_step(&r[0]);
      GLD_edge_step(&r[1]);
    } else {
      for (int i = 0; i < 3; i++) {
        GLD_edge &E = t.e[i];
        if (E.kind > 0) {
          int64_t lo = E.q + (E.r != 0);  // ceiling
          if (lo > xl) xl = lo;
        } else if (E.kind < 0) {
          if (E.q < xr) xr = E.q;  // floor
        } else if (E.q < 0) {
          empty = true;
        }
        GLD_edge_step(&E);
      }
    }
    if (!empty && xl <= xr) span(row, xl, (int)(xr - xl + 1));
  }
}
