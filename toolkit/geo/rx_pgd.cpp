// The array decomposer: cuts a planar polygon, given as a flat vertex array,
// into triangles. It works in fixed local arrays and never allocates.
//
// Each round takes the next pending sub-polygon, finds its extreme vertex E
// (smallest x, then y, then z; always a convex corner) and cuts the ear
// (P, E, N) off it, where P and N are E's neighbours. When edges of the rest
// of the polygon cross the cut N-P, P moves to the crossing edge's end on
// E's side and the search repeats on the shorter chain. Before an ear is
// written it is checked against the other vertices: an ear that would cover
// part of the outside (a reflex chain tucked under the cut, which no edge
// crosses) is replaced by a cut along a diagonal from E to the deepest
// vertex inside the ear, so the triangles never overlap and the area stays
// that of the polygon.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "r_public.h"
#include "rx_geo_local.h"

namespace {

constexpr int PGD_RING = 1024;    // vertex numbers of the pending sub-polygons
constexpr int PGD_ENTRIES = 512;  // pending sub-polygons

struct PGD_Entry {
  int start;
  int size;
};

struct PGD_Work {
  const float *vertices;
  int stride;
  int ring[PGD_RING];
  int ring_head;
  int ring_used;
  PGD_Entry entries[PGD_ENTRIES];
  int entry_head;
  int entry_count;
  const char *name;
  int capacity;
  int total;
  float *out_vertices;
  int *out_sizes;
  int full;
};

const float *pgd_pos(const PGD_Work *w, int vnum) { return w->vertices + size_t(vnum) * w->stride; }

// Appends the sub-polygon made of positions first .. first + size - 1
// (cyclic) of cur. The work list cannot overflow: the pending sub-polygons
// of a polygon of n vertices hold fewer than 3 n vertex numbers and number
// fewer than n, but the guard keeps memory safe whatever happens.
void pgd_push(PGD_Work *w, const int *cur, int m, int first, int size) {
  if (w->ring_used + size > PGD_RING || w->entry_count >= PGD_ENTRIES) return;
  int start = (w->ring_head + w->ring_used) % PGD_RING;
  for (int i = 0; i < size; i++) w->ring[(start + i) % PGD_RING] = cur[(first + i) % m];
  w->ring_used += size;
  w->entries[(w->entry_head + w->entry_count) % PGD_ENTRIES] = PGD_Entry{start, size};
  w->entry_count++;
}

int pgd_pop(PGD_Work *w, int *cur) {
  PGD_Entry e = w->entries[w->entry_head];
  w->entry_head = (w->entry_head + 1) % PGD_ENTRIES;
  w->entry_count--;
  for (int i = 0; i < e.size; i++) cur[i] = w->ring[(e.start + i) % PGD_RING];
  w->ring_head = (e.start + e.size) % PGD_RING;
  w->ring_used -= e.size;
  return e.size;
}

// Writes one sub-polygon of vertex numbers to the output.
void pgd_emit(PGD_Work *w, const int *vnums, int size) {
  if (w->full || size <= 0) return;
  if (w->total + size > w->capacity) {
    fprintf(stderr, "%s:  Polygon %s output list overflow\n", "pgd_polygon_decompose_3", w->name);
    w->full = 1;
    return;
  }
  for (int i = 0; i < size; i++) {
    memcpy(w->out_vertices + size_t(w->total + i) * w->stride, pgd_pos(w, vnums[i]),
           sizeof(float) * w->stride);
    w->out_sizes[w->total + i] = i == 0 ? size : 0;
  }
  w->total += size;
}

bool pgd_same(const float *a, const float *b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Drops each vertex equal to the last one kept; the first vertex is
// compared with the last.
int pgd_drop_repeats(const PGD_Work *w, int *cur, int m) {
  const float *ref = pgd_pos(w, cur[m - 1]);
  int kept = 0;
  for (int i = 0; i < m; i++) {
    const float *p = pgd_pos(w, cur[i]);
    if (pgd_same(p, ref)) continue;
    cur[kept++] = cur[i];
    ref = p;
  }
  return kept;
}

int pgd_extreme(const PGD_Work *w, const int *cur, int m) {
  int e = 0;
  for (int i = 1; i < m; i++) {
    const float *a = pgd_pos(w, cur[i]), *b = pgd_pos(w, cur[e]);
    if (a[0] < b[0] || (a[0] == b[0] && (a[1] < b[1] || (a[1] == b[1] && a[2] < b[2])))) e = i;
  }
  return e;
}

void pgd_sub(const float *a, const float *b, float *out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void pgd_cross(const float *a, const float *b, float *out) {
  float x = a[1] * b[2] - a[2] * b[1];
  float y = a[2] * b[0] - a[0] * b[2];
  float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

float pgd_dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void pgd_unit(float *v) {
  float l2 = pgd_dot(v, v);
  if (l2 == 0.0f || l2 == 1.0f) return;
  float l = std::sqrt(l2);
  v[0] /= l;
  v[1] /= l;
  v[2] /= l;
}

// The crossing search for the ear at E: the position of the vertex that
// replaces P, or -1 when no edge between N and P crosses the cut N-P.
int pgd_search(const PGD_Work *w, const int *cur, int m, int ie, int in, int ip) {
  const float *E = pgd_pos(w, cur[ie]), *N = pgd_pos(w, cur[in]), *P = pgd_pos(w, cur[ip]);
  int between = (ip - in - 1 + m) % m;
  if (between < 2) return -1;
  float ep[3], ne[3], n[3];
  pgd_sub(E, P, ep);
  pgd_sub(N, E, ne);
  pgd_cross(ep, ne, n);
  pgd_unit(n);
  // The plane through the cut that contains n separates E's side.
  float pn[3], side[3], en[3];
  pgd_sub(P, N, pn);
  pgd_cross(pn, n, side);
  pgd_sub(E, N, en);
  float side_e = pgd_dot(en, side);
  int best = -1;
  float best_u = 0.0f;
  for (int q = 0; q < between - 1; q++) {
    int ia = (in + 1 + q) % m, ib = (ia + 1) % m;
    const float *A = pgd_pos(w, cur[ia]), *B = pgd_pos(w, cur[ib]);
    float a[3], b[3], d[3];
    pgd_sub(A, E, d);
    float da = pgd_dot(d, n);
    pgd_sub(B, E, d);
    float db = pgd_dot(d, n);
    for (int k = 0; k < 3; k++) {
      a[k] = A[k] - da * n[k];
      b[k] = B[k] - db * n[k];
    }
    // (P - N) s - (B' - A') t = A' - N
    float mat[9];
    for (int r = 0; r < 3; r++) {
      mat[r * 3 + 0] = P[r] - N[r];
      mat[r * 3 + 1] = -(b[r] - a[r]);
      mat[r * 3 + 2] = a[r] - N[r];
    }
    if (geo_solve_linear(3, 2, 1, 3, mat) != 0) return -1;
    float s = mat[2], t = mat[5], u = 1.0f - s;
    if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) continue;
    if (best >= 0 && !(u < best_u)) continue;
    float an[3];
    pgd_sub(a, N, an);
    float side_a = pgd_dot(an, side);
    bool other = (side_e > 0.0f && side_a < 0.0f) || (side_e < 0.0f && side_a > 0.0f);
    best = other ? ib : ia;
    best_u = u;
  }
  return best;
}

// The two coordinates of the polygon's plane in which it is seen best (the
// axes other than the dominant one of its Newell normal).
void pgd_plane_axes(const PGD_Work *w, const int *cur, int m, int *ax, int *ay) {
  double n[3] = {0, 0, 0};
  for (int i = 0; i < m; i++) {
    const float *a = pgd_pos(w, cur[i]), *b = pgd_pos(w, cur[(i + 1) % m]);
    n[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
    n[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
    n[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
  }
  int k = 1;
  if (std::fabs(n[0]) > std::fabs(n[k])) k = 0;
  if (std::fabs(n[2]) > std::fabs(n[k])) k = 2;
  *ax = k == 0 ? 1 : 0;
  *ay = k == 2 ? 1 : 2;
}

struct PGD_Plane {
  int ax, ay;
};

double pgd_orient(const PGD_Plane &pl, const float *a, const float *b, const float *c) {
  return (double(b[pl.ax]) - a[pl.ax]) * (double(c[pl.ay]) - a[pl.ay]) -
         (double(b[pl.ay]) - a[pl.ay]) * (double(c[pl.ax]) - a[pl.ax]);
}

int pgd_sign(double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; }

// 1 when v lies strictly inside the triangle (a, b, c) of orientation o.
bool pgd_strictly_inside(const PGD_Plane &pl, int o, const float *a, const float *b,
                         const float *c, const float *v) {
  return pgd_sign(pgd_orient(pl, a, b, v)) == o && pgd_sign(pgd_orient(pl, b, c, v)) == o &&
         pgd_sign(pgd_orient(pl, c, a, v)) == o;
}

bool pgd_cross_properly(const PGD_Plane &pl, const float *a, const float *b, const float *c,
                        const float *d) {
  int o1 = pgd_sign(pgd_orient(pl, a, b, c)), o2 = pgd_sign(pgd_orient(pl, a, b, d));
  int o3 = pgd_sign(pgd_orient(pl, c, d, a)), o4 = pgd_sign(pgd_orient(pl, c, d, b));
  return o1 * o2 < 0 && o3 * o4 < 0;
}

// Whether the ear (P, E, N) is a true ear: no other vertex strictly inside
// it and, when P is not E's neighbour, no edge crossing its two cuts.
bool pgd_ear_valid(const PGD_Work *w, const PGD_Plane &pl, const int *cur, int m, int ie,
                   int in, int ip, bool cuts) {
  const float *E = pgd_pos(w, cur[ie]), *N = pgd_pos(w, cur[in]), *P = pgd_pos(w, cur[ip]);
  int o = pgd_sign(pgd_orient(pl, P, E, N));
  if (o == 0) return true;
  for (int q = 0; q < m; q++) {
    if (q == ie || q == in || q == ip) continue;
    const float *V = pgd_pos(w, cur[q]);
    if (pgd_same(V, E) || pgd_same(V, N) || pgd_same(V, P)) continue;
    if (pgd_strictly_inside(pl, o, P, E, N, V)) return false;
  }
  if (!cuts) return true;
  for (int q = 0; q < m; q++) {
    const float *A = pgd_pos(w, cur[q]), *B = pgd_pos(w, cur[(q + 1) % m]);
    if (pgd_cross_properly(pl, N, P, A, B) || pgd_cross_properly(pl, P, E, A, B)) return false;
  }
  return true;
}

// The vertex strictly inside the ear (P, E, N) farthest from the cut N-P:
// the diagonal from E to it crosses nothing. -1 when none is inside.
int pgd_deepest_inside(const PGD_Work *w, const PGD_Plane &pl, const int *cur, int m, int ie,
                       int in, int ip) {
  const float *E = pgd_pos(w, cur[ie]), *N = pgd_pos(w, cur[in]), *P = pgd_pos(w, cur[ip]);
  int o = pgd_sign(pgd_orient(pl, P, E, N));
  if (o == 0) return -1;
  int best = -1;
  double best_d = 0.0;
  for (int q = 0; q < m; q++) {
    if (q == ie || q == in || q == ip) continue;
    const float *V = pgd_pos(w, cur[q]);
    if (pgd_same(V, E) || pgd_same(V, N) || pgd_same(V, P)) continue;
    if (!pgd_strictly_inside(pl, o, P, E, N, V)) continue;
    double d = std::fabs(pgd_orient(pl, N, P, V));
    if (best < 0 || d > best_d) {
      best = q;
      best_d = d;
    }
  }
  return best;
}

// One round on a sub-polygon of four or more vertices.
void pgd_cut(PGD_Work *w, const int *cur, int m) {
  int ie = pgd_extreme(w, cur, m);
  int in = (ie + 1) % m, ip0 = (ie - 1 + m) % m, ip = ip0;
  for (;;) {
    int k = pgd_search(w, cur, m, ie, in, ip);
    if (k < 0) break;
    ip = k;
  }
  PGD_Plane pl;
  pgd_plane_axes(w, cur, m, &pl.ax, &pl.ay);
  if (!pgd_ear_valid(w, pl, cur, m, ie, in, ip, ip != ip0)) {
    if (ip != ip0 && pgd_ear_valid(w, pl, cur, m, ie, in, ip0, false)) {
      ip = ip0;
    } else {
      int k = pgd_deepest_inside(w, pl, cur, m, ie, in, ip0);
      if (k >= 0) {
        pgd_push(w, cur, m, ie, (k - ie + m) % m + 1);
        pgd_push(w, cur, m, k, (ie - k + m) % m + 1);
        return;
      }
      ip = ip0;
    }
  }
  int tri[3] = {cur[ip], cur[ie], cur[in]};
  pgd_emit(w, tri, 3);
  int chain1 = (ip - in + m) % m + 1, chain2 = (ie - ip + m) % m + 1;
  if (chain1 >= 3) pgd_push(w, cur, m, in, chain1);
  if (chain2 >= 3) pgd_push(w, cur, m, ip, chain2);
}

}  // namespace

int pgd_polygon_decompose_3(int stride, int count, const float *vertices, int capacity,
                            const char *name, int *out_total, float *out_vertices,
                            int *out_sizes) {
  if (out_total) *out_total = 0;
  if (!out_total || stride < 3 || stride > POLY_STRIDE_MAX || count < 0 || capacity < 0 ||
      (count > 0 && !vertices) || (capacity > 0 && (!out_vertices || !out_sizes)))
    return -1;
  static_assert(PGD_RING >= 3 * POLY_VERTICES_MAX, "work ring too small");
  PGD_Work work;
  PGD_Work *w = &work;
  w->vertices = vertices;
  w->stride = stride;
  w->ring_head = w->ring_used = 0;
  w->entry_head = w->entry_count = 0;
  w->name = name ? name : "";
  w->capacity = capacity;
  w->total = 0;
  w->out_vertices = out_vertices;
  w->out_sizes = out_sizes;
  w->full = 0;
  if (count > POLY_VERTICES_MAX) {
    fprintf(stderr, "%s:  Polygon %s has too many vertices; parts discarded\n",
            "pgd_polygon_decompose_3", w->name);
    count = POLY_VERTICES_MAX;
  }
  int cur[POLY_VERTICES_MAX];
  for (int i = 0; i < count; i++) cur[i] = i;
  pgd_push(w, cur, count > 0 ? count : 1, 0, count);
  while (w->entry_count > 0 && !w->full) {
    int m = pgd_pop(w, cur);
    if (m == 0) {
      *out_total = 0;
      return 0;
    }
    if (m >= 4) m = pgd_drop_repeats(w, cur, m);
    if (m <= 3)
      pgd_emit(w, cur, m);
    else
      pgd_cut(w, cur, m);
  }
  *out_total = w->total;
  return 0;
}

int geo_solve_linear(int row_stride, int unknowns, int rhs_columns, int rows, float *a) {
  if (!a || unknowns < 1 || rhs_columns < 0 || rows < unknowns ||
      row_stride < unknowns + rhs_columns)
    return -1;
  const int cols = unknowns + rhs_columns;
  auto at = [&](int r, int c) -> float & { return a[size_t(r) * row_stride + c]; };
  // Equilibrate so that the pivot choice compares like with like.
  for (int r = 0; r < rows; r++) {
    float big = 0.0f;
    for (int c = 0; c < unknowns; c++) big = std::fmax(big, std::fabs(at(r, c)));
    if (big != 0.0f)
      for (int c = 0; c < cols; c++) at(r, c) /= big;
  }
  for (int j = 0; j < unknowns; j++) {
    int pivot = j;
    float best = std::fabs(at(j, j));
    for (int r = j + 1; r < rows; r++) {
      if (std::fabs(at(r, j)) > best) {
        best = std::fabs(at(r, j));
        pivot = r;
      }
    }
    if (best == 0.0f) return -1;
    if (pivot != j)
      for (int c = 0; c < cols; c++) std::swap(at(pivot, c), at(j, c));
    float p = at(j, j);
    for (int c = j; c < cols; c++) at(j, c) /= p;
    for (int r = j + 1; r < rows; r++) {
      float f = at(r, j);
      if (f == 0.0f) continue;
      for (int c = j; c < cols; c++) at(r, c) -= f * at(j, c);
    }
  }
  for (int j = unknowns - 1; j > 0; j--) {
    for (int r = 0; r < j; r++) {
      float f = at(r, j);
      if (f == 0.0f) continue;
      for (int c = j; c < cols; c++) at(r, c) -= f * at(j, c);
    }
  }
  return 0;
}
