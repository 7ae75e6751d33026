// Segment tests: boxes, planes and surface cells.

#include "g_segment.h"

#include <cstring>

#include "rx_geo_public.h"

namespace {

// The box's extent on axis k from its two planes on that axis.
void slab(const float *planes, int k, float *lo, float *hi) {
  const float *pmin = planes + 8 * k, *pmax = planes + 8 * k + 4;
  *lo = pmin[k] != 0.0f ? -pmin[3] / pmin[k] : 0.0f;
  *hi = pmax[k] != 0.0f ? -pmax[3] / pmax[k] : 0.0f;
}

// -1 below the slab, 1 above, 0 inside (closed).
int side(float v, float lo, float hi) { return v < lo ? -1 : v > hi ? 1 : 0; }

// A grid index of a value: trunc((v - lo) x count / (hi - lo)), a value
// at the upper bound in the last cell; outside: -1 or count, decided on
// the float before any conversion.
int grid_index(float v, float lo, float hi, int count, bool *inside) {
  double f = (double(v) - lo) * count / (double(hi) - lo);
  if (!(f >= 0.0)) {
    *inside = false;
    return -1;
  }
  if (f > count) {
    *inside = false;
    return count;
  }
  int i = int(f);
  return i == count ? count - 1 : i;
}

}  // namespace

int BoxSegmentTest(const float *start, const float *second, const float *planes, int flags,
                   float *point, int *result) {
  if (result) *result = 0;
  if (!start || !second || !planes || !point || !result) return -1;
  const bool segment = (flags & SEGMENT_END) != 0;
  float dir[3], lo[3], hi[3];
  int s[3];
  bool inside = true;
  for (int k = 0; k < 3; k++) {
    dir[k] = segment ? second[k] - start[k] : second[k];
    slab(planes, k, &lo[k], &hi[k]);
    s[k] = side(start[k], lo[k], hi[k]);
    if (s[k]) inside = false;
    // Both ends beyond the same side of one slab: a miss.
    if (segment && s[k] && side(second[k], lo[k], hi[k]) == s[k]) return 0;
  }
  if (inside) {
    bool end_inside = segment;
    for (int k = 0; k < 3 && end_inside; k++)
      if (side(second[k], lo[k], hi[k])) end_inside = false;
    std::memcpy(point, end_inside ? second : start, 3 * sizeof(float));
    *result = end_inside ? 2 : 1;
    return 0;
  }
  float best = -1.0f;
  bool any = false;
  for (int k = 0; k < 3; k++) {
    if (!s[k] || dir[k] == 0.0f) continue;
    float t = ((s[k] < 0 ? lo[k] : hi[k]) - start[k]) / dir[k];
    if (!any || t > best) best = t;
    any = true;
  }
  // A segment meets nothing beyond its end.
  if (!any || best < 0.0f || (segment && best > 1.0f)) return 0;
  float p[3];
  for (int k = 0; k < 3; k++) p[k] = start[k] + best * dir[k];
  for (int k = 0; k < 3; k++) {
    if (s[k] && dir[k] != 0.0f && ((s[k] < 0 ? lo[k] : hi[k]) - start[k]) / dir[k] == best) {
      p[k] = s[k] < 0 ? lo[k] : hi[k];  // exactly on the entry plane
      continue;
    }
    if (side(p[k], lo[k], hi[k])) return 0;
  }
  std::memcpy(point, p, sizeof p);
  *result = 1;
  return 0;
}

int PointInPlanes(const float *point, const float *planes, int *result) {
  if (result) *result = 0;
  if (!point || !planes || !result) return -1;
  for (int i = 0; i < 6; i++) {
    const float *q = planes + 4 * i;
    if (q[0] * point[0] + q[1] * point[1] + q[2] * point[2] + q[3] > 0.0f) return 0;
  }
  *result = 2;
  return 0;
}

int CellAt(const RX_Geo *surface, float x, float z, RX_GeoCell **cell, int *row, int *column) {
  if (cell) *cell = nullptr;
  if (!surface) return -1;
  const float *b = surface->bounds;
  bool inside = true;
  if (b[1] == b[0] || b[5] == b[4] || surface->rows <= 0 || surface->columns <= 0) return -1;
  int r = grid_index(z, b[4], b[5], surface->rows, &inside);
  int c = grid_index(x, b[0], b[1], surface->columns, &inside);
  if (row) *row = r;
  if (column) *column = c;
  if (!inside || !surface->cells) return -1;
  if (cell) *cell = &surface->cells[r * surface->columns + c];
  return 0;
}

int CellPlanes(const RX_Geo *surface, int row, int column, float *planes) {
  if (!surface || !surface->cells || !planes || row < 0 || column < 0 || row >= surface->rows ||
      column >= surface->columns)
    return -1;
  std::memcpy(planes, surface->cells[row * surface->columns + column].planes, 24 * sizeof(float));
  return 0;
}
