// Triangles, lines and points: set-up, edge walking with the top-left fill
// rule, and the span loop that feeds the per-pixel pipeline.
#include <cmath>
#include <cstring>

#include "glide_raster_local.h"

// Window coordinate to 12.4 fixed point, modulo 4096 pixels and sign
// extended, as the boards read vertex coordinates; a snap bias of any
// multiple of 4096 drops out. False for a value that is not finite.
static inline bool gld_fixed(float v, int32_t *out) {
  if (!(std::fabs(v) < 1.0e9f)) return false;
  int64_t f = std::llrint((double)v * 16.0);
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

// Vertex in memory-row space (y down from the top row), 1/16 pixel.
struct GLD_rv {
  int32_t x, y;
  float attr[GLD_A_COUNT];
};

static bool gld_to_rows(const GLD_board *b, const GrVertex *v, GLD_rv *out, int32_t *given_y) {
  int32_t x, y;
  if (!gld_fixed(v->x, &x) || !gld_fixed(v->y, &y)) return false;
  *given_y = y;
  out->x = x;
  out->y = b->origin == GR_ORIGIN_LOWER_LEFT ? b->height * 16 - y : y;
  GLD_vertex_attrs(b, v, out->attr);
  return true;
}

void GLD_raster_triangle(GLD_board *b, const GrVertex *va, const GrVertex *vb, const GrVertex *vc) {
  GLD_rv v[3];
  int32_t gy[3];
  if (!gld_to_rows(b, va, &v[0], &gy[0]) || !gld_to_rows(b, vb, &v[1], &gy[1]) ||
      !gld_to_rows(b, vc, &v[2], &gy[2]))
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
  GLD_setup s;
  if (!GLD_setup_begin(b, &s)) return;
  if (s.span != GLD_span) GLD_specialised_triangles++;
  // Orient so that each edge function is positive inside.
  int64_t rarea = (int64_t)(v[1].x - v[0].x) * (v[2].y - v[0].y) -
                  (int64_t)(v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (rarea < 0) {
    GLD_rv t = v[1];
    v[1] = v[2];
    v[2] = t;
    rarea = -rarea;
  }
  // Edge i runs from v[i] to v[(i+1)%3]. A pixel centre on an edge belongs
  // to the triangle only for a top or left edge.
  int64_t edx[3], edy[3], ebias[3];
  double einv[3];
  for (int i = 0; i < 3; i++) {
    const GLD_rv &p = v[i], &q = v[(i + 1) % 3];
    edx[i] = q.x - p.x;
    edy[i] = q.y - p.y;
    bool top_left = edy[i] < 0 || (edy[i] == 0 && edx[i] > 0);
    ebias[i] = top_left ? 0 : 1;
    einv[i] = edy[i] != 0 ? 1.0 / (double)-edy[i] : 0.0;
  }
  // Attribute planes in pixels, from vertex 0.
  float x0 = (float)v[0].x / 16.0f, y0 = (float)v[0].y / 16.0f;
  float x1 = (float)(v[1].x - v[0].x) / 16.0f, y1 = (float)(v[1].y - v[0].y) / 16.0f;
  float x2 = (float)(v[2].x - v[0].x) / 16.0f, y2 = (float)(v[2].y - v[0].y) / 16.0f;
  float inv = 1.0f / (x1 * y2 - x2 * y1);
  float dx[GLD_A_COUNT], dy[GLD_A_COUNT];
  for (int k = 0; k < GLD_A_COUNT; k++) {
    float d1 = v[1].attr[k] - v[0].attr[k], d2 = v[2].attr[k] - v[0].attr[k];
    dx[k] = (d1 * y2 - d2 * y1) * inv;
    dy[k] = (d2 * x1 - d1 * x2) * inv;
  }
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    GLD_tmu_setup &T = s.tmu[t];
    int base = t == 0 ? GLD_A_S0 : GLD_A_S1;
    T.dsdx = dx[base];
    T.dtdx = dx[base + 1];
    T.dqdx = dx[base + 2];
    T.dsdy = dy[base];
    T.dtdy = dy[base + 1];
    T.dqdy = dy[base + 2];
  }
  int32_t ymin = v[0].y, ymax = v[0].y;
  for (int i = 1; i < 3; i++) {
    if (v[i].y < ymin) ymin = v[i].y;
    if (v[i].y > ymax) ymax = v[i].y;
  }
  int64_t r0 = gld_ceil_div((int64_t)ymin - 8, 16), r1 = gld_floor_div((int64_t)ymax - 8, 16);
  if (r0 < s.clip_r0) r0 = s.clip_r0;
  if (r1 > s.clip_r1 - 1) r1 = s.clip_r1 - 1;
  float attr[GLD_A_COUNT];
  for (int64_t row = r0; row <= r1; row++) {
    int64_t py = row * 16 + 8;
    int64_t xl = s.clip_x0, xr = s.clip_x1 - 1;
    bool empty = false;
    for (int i = 0; i < 3 && !empty; i++) {
      // E(px) = a * px + c >= 0 at the pixel centre px = x * 16 + 8. A
      // floating guess of the bound, then exact integer checks settle it.
      int64_t a = -edy[i];
      int64_t c = edx[i] * (py - v[i].y) + edy[i] * v[i].x - ebias[i];
      if (a > 0) {
        int64_t lo = (int64_t)std::ceil(((double)-c * einv[i] - 8.0) / 16.0);
        while (a * (lo * 16 + 8) + c < 0) lo++;
        while (a * ((lo - 1) * 16 + 8) + c >= 0) lo--;
        if (lo > xl) xl = lo;
      } else if (a < 0) {
        int64_t hi = (int64_t)std::floor(((double)-c * einv[i] - 8.0) / 16.0);
        while (a * (hi * 16 + 8) + c < 0) hi--;
        while (a * ((hi + 1) * 16 + 8) + c >= 0) hi++;
        if (hi < xr) xr = hi;
      } else if (c < 0) {
        empty = true;
      }
    }
    if (empty || xl > xr) continue;
    float cx = (float)xl + 0.5f - x0, cy = (float)row + 0.5f - y0;
    for (int k = 0; k < GLD_A_COUNT; k++) attr[k] = v[0].attr[k] + dx[k] * cx + dy[k] * cy;
    size_t at = (size_t)row * s.pitch + (size_t)xl;
    uint16_t *cp = s.cbuf + at;
    uint16_t *dp = s.dbuf ? s.dbuf + at : nullptr;
    s.span(&s, cp, dp, (int)(xr - xl + 1), attr, dx);
  }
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
