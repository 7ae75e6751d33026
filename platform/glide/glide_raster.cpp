// Triangles, lines and points: set-up, edge walking with the top-left fill
// rule, and the span loop that feeds the per-pixel pipeline.
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_raster_local.h"

// Window coordinate to 12.4 fixed point, modulo 4096 pixels and sign
// extended, as the boards read vertex coordinates; a snap bias of any
// multiple of 4096 drops out. False for a value that is not finite.
static inline bool gld_fixed(float v, int32_t *out) {
  if (!(std::fabs(v) < 1.0e9f)) return false;
#if defined(__SSE2__)
  // v * 16 is exact in float as in double; the conversion rounds to nearest
  // even as llrint does, without the library call.
  int64_t f = _mm_cvtss_si64(_mm_set_ss(v * 16.0f));
#else
  int64_t f = std::llrint((double)v * 16.0);
#endif
  int32_t r = (int32_t)(f & 0xffff);
  *out = r >= 0x8000 ? r - 0x10000 : r;
  return true;
}

static inline int64_t gld_floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

static inline int64_t gld_ceil_div(int64_t a, int64_t b) {  // b > 0
  return -gld_floor_div(-a, b);
}

static void gld_edge_start(GLD_edge *e, int64_t a, int64_t c, int64_t c_step) {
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
  e->q = gld_floor_div(n, e->d);
  e->r = n - e->q * e->d;
  e->q_step = gld_floor_div(n_step, e->d);
  e->r_step = n_step - e->q_step * e->d;
}

// Vertex in memory-row space (y down from the top row), 1/16 pixel.
struct GLD_rv {
  int32_t x, y;
  float attr[GLD_A_COUNT];
};

// Position only: a culled triangle needs no more.
static bool gld_to_rows_xy(const GLD_board *b, const GrVertex *v, GLD_rv *out, int32_t *given_y) {
  int32_t x, y;
  if (!gld_fixed(v->x, &x) || !gld_fixed(v->y, &y)) return false;
  *given_y = y;
  out->x = x;
  out->y = b->origin == GR_ORIGIN_LOWER_LEFT ? b->height * 16 - y : y;
  return true;
}

static bool gld_to_rows(const GLD_board *b, const GrVertex *v, GLD_rv *out, int32_t *given_y) {
  if (!gld_to_rows_xy(b, v, out, given_y)) return false;
  GLD_vertex_attrs(b, v, out->attr);
  return true;
}

void GLD_raster_triangle(GLD_board *b, const GrVertex *va, const GrVertex *vb, const GrVertex *vc) {
  GLD_rv v[3];
  int32_t gy[3];
  if (!gld_to_rows_xy(b, va, &v[0], &gy[0]) || !gld_to_rows_xy(b, vb, &v[1], &gy[1]) ||
      !gld_to_rows_xy(b, vc, &v[2], &gy[2]))
    return;
  // Facing from the coordinates as given, whatever the origin.
  int64_t area = (int64_t)(v[1].x - v[0].x) * (gy[2] - gy[0]) -
                 (int64_t)(v[2].x - v[0].x) * (gy[1] - gy[0]);
  if (area == 0) return;
  int cull = b->state.cull_mode;
  if ((cull == GR_CULL_NEGATIVE && area < 0) || (cull == GR_CULL_POSITIVE && area > 0)) {
    b->counters.culled++;
    return;
  }
  b->counters.triangles++;
  GLD_setup *sp = GLD_setup_triangle(b);
  if (!sp) return;
  GLD_vertex_attrs(b, va, v[0].attr);
  GLD_vertex_attrs(b, vb, v[1].attr);
  GLD_vertex_attrs(b, vc, v[2].attr);
  GLD_setup &s = *sp;
  if (s.tri != GLD_tri_general) GLD_specialised_triangles++;
  // Orient so that each edge function is positive inside.
  int64_t rarea = (int64_t)(v[1].x - v[0].x) * (v[2].y - v[0].y) -
                  (int64_t)(v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (rarea < 0) {
    GLD_rv t = v[1];
    v[1] = v[2];
    v[2] = t;
  }
  int32_t ymin = v[0].y, ymax = v[0].y;
  for (int i = 1; i < 3; i++) {
    if (v[i].y < ymin) ymin = v[i].y;
    if (v[i].y > ymax) ymax = v[i].y;
  }
  int64_t r0 = gld_ceil_div((int64_t)ymin - 8, 16), r1 = gld_floor_div((int64_t)ymax - 8, 16);
  if (r0 < s.clip_r0) r0 = s.clip_r0;
  if (r1 > s.clip_r1 - 1) r1 = s.clip_r1 - 1;
  if (r0 > r1) return;
  // Edge i runs from v[i] to v[(i+1)%3]. A pixel centre on an edge belongs
  // to the triangle only for a top or left edge. Edge function at the pixel
  // centre px = x * 16 + 8 of a row: E = a * px + c >= 0, with c growing by
  // 16 * dx per row. Each edge's bound on x is the quotient N / D of exact
  // integers, stepped from row to row as quotient and remainder.
  GLD_tri tri;
  tri.r0 = r0;
  tri.r1 = r1;
  int64_t py0 = r0 * 16 + 8;
  for (int i = 0; i < 3; i++) {
    const GLD_rv &p = v[i], &q = v[(i + 1) % 3];
    int64_t edx = q.x - p.x, edy = q.y - p.y;
    int64_t bias = (edy < 0 || (edy == 0 && edx > 0)) ? 0 : 1;
    int64_t a = -edy;
    int64_t c = edx * (py0 - p.y) + edy * p.x - bias;
    gld_edge_start(&tri.e[i], a, c, 16 * edx);
  }
  // Attribute planes in pixels, from vertex 0.
  float x0 = (float)v[0].x / 16.0f, y0 = (float)v[0].y / 16.0f;
  float x1 = (float)(v[1].x - v[0].x) / 16.0f, y1 = (float)(v[1].y - v[0].y) / 16.0f;
  float x2 = (float)(v[2].x - v[0].x) / 16.0f, y2 = (float)(v[2].y - v[0].y) / 16.0f;
  float inv = 1.0f / (x1 * y2 - x2 * y1);
  tri.x0 = x0;
  tri.y0 = y0;
  for (int k = 0; k < GLD_A_COUNT; k++) {
    float d1 = v[1].attr[k] - v[0].attr[k], d2 = v[2].attr[k] - v[0].attr[k];
    tri.a0[k] = v[0].attr[k];
    tri.dx[k] = (d1 * y2 - d2 * y1) * inv;
    tri.dy[k] = (d2 * x1 - d1 * x2) * inv;
  }
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    GLD_tmu_setup &T = s.tmu[t];
    int base = t == 0 ? GLD_A_S0 : GLD_A_S1;
    T.dsdx = tri.dx[base];
    T.dtdx = tri.dx[base + 1];
    T.dqdx = tri.dx[base + 2];
    T.dsdy = tri.dy[base];
    T.dtdy = tri.dy[base + 1];
    T.dqdy = tri.dy[base + 2];
  }
  s.tri(&s, &tri);
  b->counters.pixels += s.written;
}

static void gld_plot(GLD_setup *s, int64_t x, int64_t row, const float *attr) {
  if (x < s->clip_x0 || x >= s->clip_x1 || row < s->clip_r0 || row >= s->clip_r1) return;
  size_t at = (size_t)row * s->pitch + (size_t)x;
  if (GLD_shade(s, s->cbuf + at, s->dbuf ? s->dbuf + at : nullptr, attr)) s->written++;
}

// One pixel per step along the major axis, from the first end point up to
// but not including the second, attributes interpolated linearly.
void GLD_raster_line(GLD_board *b, const GrVertex *va, const GrVertex *vb) {
  GLD_rv p, q;
  int32_t gy;
  if (!gld_to_rows(b, va, &p, &gy) || !gld_to_rows(b, vb, &q, &gy)) return;
  GLD_setup s;
  b->counters.lines++;
  if (!GLD_setup_begin(b, &s)) return;
  float fx = (float)p.x / 16.0f, fy = (float)p.y / 16.0f;
  float dx = (float)(q.x - p.x) / 16.0f, dy = (float)(q.y - p.y) / 16.0f;
  float len = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
  int steps = (int)(len + 0.5f);
  float attr[GLD_A_COUNT];
  for (int i = 0; i < steps; i++) {
    float t = (float)i / (float)steps;
    for (int k = 0; k < GLD_A_COUNT; k++) attr[k] = p.attr[k] + (q.attr[k] - p.attr[k]) * t;
    gld_plot(&s, (int64_t)std::floor(fx + dx * t), (int64_t)std::floor(fy + dy * t), attr);
  }
  b->counters.pixels += s.written;
}

void GLD_raster_point(GLD_board *b, const GrVertex *v) {
  GLD_rv p;
  int32_t gy;
  if (!gld_to_rows(b, v, &p, &gy)) return;
  GLD_setup s;
  b->counters.points++;
  if (!GLD_setup_begin(b, &s)) return;
  gld_plot(&s, gld_floor_div(p.x, 16), gld_floor_div(p.y, 16), p.attr);
  b->counters.pixels += s.written;
}
