// Triangles, lines and points: set-up, edge walking with the top-left fill
// rule, and the span loop that feeds the per-pixel pipeline.
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_queue.h"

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

// Vertex in memory-row space (y down from the top row), 1/16 pixel.
struct GLD_rv {
  int32_t x, y;
  float attr[GLD_A_COUNT];
};

// Position only: a culled triangle needs no more.
static bool gld_to_rows_xy(const GLD_board *b, const GrVertex *v, int32_t *x, int32_t *row_y,
                           int32_t *given_y) {
  int32_t y;
  if (!gld_fixed(v->x, x) || !gld_fixed(v->y, &y)) return false;
  *given_y = y;
  *row_y = b->origin == GR_ORIGIN_LOWER_LEFT ? b->height * 16 - y : y;
  return true;
}

static bool gld_to_rows(const GLD_board *b, const GrVertex *v, GLD_rv *out, int32_t *given_y) {
  if (!gld_to_rows_xy(b, v, &out->x, &out->y, given_y)) return false;
  GLD_vertex_attrs(b, v, out->attr);
  return true;
}

void GLD_raster_triangle(GLD_board *b, const GrVertex *va, const GrVertex *vb, const GrVertex *vc) {
  GLD_corners c;
  int32_t *x = c.x, *y = c.y, gy[3];
  if (!gld_to_rows_xy(b, va, &x[0], &y[0], &gy[0]) || !gld_to_rows_xy(b, vb, &x[1], &y[1], &gy[1]) ||
      !gld_to_rows_xy(b, vc, &x[2], &y[2], &gy[2]))
    return;
  // Facing from the coordinates as given, whatever the origin.
  int64_t area = (int64_t)(x[1] - x[0]) * (gy[2] - gy[0]) - (int64_t)(x[2] - x[0]) * (gy[1] - gy[0]);
  if (area == 0) return;
  int cull = b->state.cull_mode;
  if ((cull == GR_CULL_NEGATIVE && area < 0) || (cull == GR_CULL_POSITIVE && area > 0)) {
    b->counters.culled++;
    return;
  }
  b->counters.triangles++;
  GLD_setup *sp = GLD_setup_triangle(b);
  if (!sp) return;
  GLD_setup &s = *sp;
  if (s.tri != GLD_tri_general) GLD_specialised_triangles++;
  // Orient so that each edge function is positive inside.
  int64_t rarea = (int64_t)(x[1] - x[0]) * (y[2] - y[0]) - (int64_t)(x[2] - x[0]) * (y[1] - y[0]);
  const GrVertex *from[3] = {va, vb, vc};
  if (rarea < 0) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    std::swap(from[1], from[2]);
  }
  int64_t r0, r1;
  if (!GLD_edges_rows(c.y, s.clip_r0, s.clip_r1, &r0, &r1)) return;
  c.r0 = (int32_t)r0;
  c.r1 = (int32_t)r1;
  for (int i = 0; i < 3; i++) GLD_vertex_attrs(b, from[i], c.attr[i]);
  if (GLD_queue_of(b)) {
    GLD_queue_triangle(b, s, GLD_setup_serial(b), c);
    return;
  }
  GLD_tri tri;
  GLD_tri_make(c, &tri);
  GLD_draw_triangle(&s, tri, GLD_rows{1, 0});
  b->counters.pixels += s.written;
}

void GLD_tri_make(const GLD_corners &c, GLD_tri *out) {
  GLD_tri &tri = *out;
  GLD_edges_setup(c.x, c.y, c.r0, c.r1, &tri);
  // Attribute planes in pixels, from corner 0.
  const GLD_plane_frame f = GLD_plane_frame_of(c.x, c.y);
  tri.x0 = f.x0;
  tri.y0 = f.y0;
#if defined(__SSE2__)
  // Four attributes at a time, each lane the operations of
  // GLD_plane_gradients on one.
  static_assert(GLD_A_COUNT % 4 == 0, "attributes in whole registers");
  const __m128 y1 = _mm_set1_ps(f.y1), y2 = _mm_set1_ps(f.y2), x1 = _mm_set1_ps(f.x1),
               x2 = _mm_set1_ps(f.x2), inv = _mm_set1_ps(f.inv);
  for (int k = 0; k < GLD_A_COUNT; k += 4) {
    const __m128 a0 = _mm_loadu_ps(c.attr[0] + k);
    const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(c.attr[1] + k), a0);
    const __m128 d2 = _mm_sub_ps(_mm_loadu_ps(c.attr[2] + k), a0);
    _mm_storeu_ps(tri.a0 + k, a0);
    _mm_storeu_ps(tri.dx + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, y2), _mm_mul_ps(d2, y1)), inv));
    _mm_storeu_ps(tri.dy + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, x1), _mm_mul_ps(d1, x2)), inv));
  }
#else
  for (int k = 0; k < GLD_A_COUNT; k++) {
    tri.a0[k] = c.attr[0][k];
    GLD_plane_gradients(f, c.attr[0][k], c.attr[1][k], c.attr[2][k], &tri.dx[k], &tri.dy[k]);
  }
#endif
}

void GLD_draw_triangle(GLD_setup *s, GLD_tri &tri, const GLD_rows &rows) {
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    GLD_tmu_setup &T = s->tmu[t];
    int base = t == 0 ? GLD_A_S0 : GLD_A_S1;
    T.dsdx = tri.dx[base];
    T.dtdx = tri.dx[base + 1];
    T.dqdx = tri.dx[base + 2];
    T.dsdy = tri.dy[base];
    T.dtdy = tri.dy[base + 1];
    T.dqdy = tri.dy[base + 2];
  }
  if (rows.n <= 1) {
    s->tri(s, &tri);
    return;
  }
  rows.each(tri.r0, tri.r1, [&](int64_t first, int64_t last) {
    GLD_tri part = tri;
    GLD_edges_narrow(&part, first, last);
    s->tri(s, &part);
  });
}

static void gld_plot(GLD_setup *s, int64_t x, int64_t row, const float *attr) {
  if (x < s->clip_x0 || x >= s->clip_x1 || row < s->clip_r0 || row >= s->clip_r1) return;
  size_t at = (size_t)row * s->pitch + (size_t)x;
  if (GLD_shade(s, s->cbuf + at, s->dbuf ? s->dbuf + at : nullptr, attr)) s->written++;
}

// One pixel per step along the major axis, from the first end point up to
// but not including the second, attributes interpolated linearly.
void GLD_draw_line(GLD_setup *s, const GLD_line &l, const GLD_rows &rows) {
  if (l.point) {
    const int64_t row = GLD_floor_div(l.py, 16);
    if (rows.owns(row)) gld_plot(s, GLD_floor_div(l.px, 16), row, l.pa);
    return;
  }
  float fx = (float)l.px / 16.0f, fy = (float)l.py / 16.0f;
  float dx = (float)(l.qx - l.px) / 16.0f, dy = (float)(l.qy - l.py) / 16.0f;
  float len = std::fabs(dx) > std::fabs(dy) ? std::fabs(dx) : std::fabs(dy);
  int steps = (int)(len + 0.5f);
  float attr[GLD_A_COUNT];
  for (int i = 0; i < steps; i++) {
    float t = (float)i / (float)steps;
    const int64_t row = (int64_t)std::floor(fy + dy * t);
    if (!rows.owns(row)) continue;
    for (int k = 0; k < GLD_A_COUNT; k++) attr[k] = l.pa[k] + (l.qa[k] - l.pa[k]) * t;
    gld_plot(s, (int64_t)std::floor(fx + dx * t), row, attr);
  }
}

static void gld_line_or_point(GLD_board *b, GLD_setup *s, const GLD_line &l) {
  if (GLD_queue_of(b)) {
    GLD_queue_line(b, *s, l);
    return;
  }
  GLD_draw_line(s, l, GLD_rows{1, 0});
  b->counters.pixels += s->written;
}

void GLD_raster_line(GLD_board *b, const GrVertex *va, const GrVertex *vb) {
  GLD_rv p, q;
  int32_t gy;
  if (!gld_to_rows(b, va, &p, &gy) || !gld_to_rows(b, vb, &q, &gy)) return;
  GLD_setup s;
  b->counters.lines++;
  if (!GLD_setup_begin(b, &s)) return;
  GLD_line l;
  l.point = 0;
  l.px = p.x;
  l.py = p.y;
  l.qx = q.x;
  l.qy = q.y;
  memcpy(l.pa, p.attr, sizeof l.pa);
  memcpy(l.qa, q.attr, sizeof l.qa);
  gld_line_or_point(b, &s, l);
}

void GLD_raster_point(GLD_board *b, const GrVertex *v) {
  GLD_rv p;
  int32_t gy;
  if (!gld_to_rows(b, v, &p, &gy)) return;
  GLD_setup s;
  b->counters.points++;
  if (!GLD_setup_begin(b, &s)) return;
  GLD_line l;
  l.point = 1;
  l.px = l.qx = p.x;
  l.py = l.qy = p.y;
  memcpy(l.pa, p.attr, sizeof l.pa);
  memcpy(l.qa, p.attr, sizeof l.qa);
  gld_line_or_point(b, &s, l);
}
