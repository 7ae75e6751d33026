/*
 * Tests the geometry beneath the segment tests: a segment or ray against a box given as planes, a
 * point against the same planes, and the lookup of a surface's grid cell from x and z. Random
 * boxes cases are checked against a separate double-precision clipper, and tables of chosen cases
 * cover the borders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "g_segment.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

namespace {

// Liang-Barsky clipping in double precision: the entry parameter of the
// segment (t in [0, 1]) or ray (t >= 0) into the closed box, or -1.
double ClipEntry(const double *s, const double *d, const float *box, bool segment) {
  double t0 = 0.0, t1 = segment ? 1.0 : 1e300;
  for (int k = 0; k < 3; k++) {
    double lo = box[2 * k], hi = box[2 * k + 1];
    // Parallel to this pair of sides: the division below would be by zero, and the start alone
    // decides.
    if (d[k] == 0.0) {
      if (s[k] < lo || s[k] > hi) return -1;
      continue;
    }
    double a = (lo - s[k]) / d[k], b = (hi - s[k]) / d[k];
    if (a > b) std::swap(a, b);
    // Keeps the latest entry and the earliest exit. For x from -5 to 5 against 0..10, a is 0.5 and
    // b is 1.5, so the entry is 0.5. A start inside leaves t0 at 0.
    t0 = std::fmax(t0, a);
    t1 = std::fmin(t1, b);
    if (t0 > t1) return -1;
  }
  return t0;
}

TEST(BoxSegment, RandomSegmentsAndRaysAgreeWithClipping) {
  const float box[6] = {-10, 30, 5, 25, -40, -5};
  float planes[24];
  RX_box_to_planes(box, planes);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-80.0f, 80.0f);
  int hits = 0, misses = 0;
  for (int i = 0; i < 20000; i++) {
    float a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
    bool segment = i % 2 == 0;
    double s[3] = {a[0], a[1], a[2]};
    double d[3];
    // For a ray, b is already the direction; for a segment it is the end point.
    for (int k = 0; k < 3; k++) d[k] = segment ? double(b[k]) - a[k] : b[k];
    double t = ClipEntry(s, d, box, segment);
    float p[3];
    int result = -1;
    ASSERT_EQ(BoxSegmentTest(a, b, planes, segment ? SEGMENT_END : 0, p, &result), 0);
    // Grazing cases within float rounding of an edge may go either way.
    double margin = 1e-3;
    bool near_edge = false;
    if ((t < 0) != (result == 0)) {
      // On a disagreement the clipper is asked again with the box shrunk and then grown by 0.001.
      // If either answer matches the result, the case is too close to call and is skipped.
      for (float grow : {-1.0f, 1.0f}) {
        float b2[6];
        for (int k = 0; k < 3; k++) {
          b2[2 * k] = box[2 * k] - grow * float(margin);
          b2[2 * k + 1] = box[2 * k + 1] + grow * float(margin);
        }
        if ((ClipEntry(s, d, b2, segment) < 0) == (result == 0)) near_edge = true;
      }
    }
    if (near_edge) continue;
    ASSERT_EQ(t < 0, result == 0) << i;
    if (t < 0) {
      misses++;
      continue;
    }
    hits++;
    if (t == 0.0) {
      // The start is in the box, so the result may be 1 or 2 depending on whether the segment
      // leaves it.
      EXPECT_GE(result, 1);
      continue;
    }
    EXPECT_EQ(result, 1) << i;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], s[k] + t * d[k], 1e-3) << i;
  }
  // Makes sure that the random cases really exercised both outcomes.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}

TEST(BoxSegment, InsideStartsAndEdges) {
  const float box[6] = {0, 10, 0, 10, 0, 10};
  float planes[24];
  RX_box_to_planes(box, planes);
  struct Case {
    float a[3], b[3];
    int flags, result;
    float p[3];
  } cases[] = {
      {{5, 5, 5}, {6, 6, 6}, SEGMENT_END, 2, {6, 6, 6}},     // wholly inside
      {{5, 5, 5}, {20, 5, 5}, SEGMENT_END, 1, {5, 5, 5}},    // leaves: hit at the start
      {{-5, 5, 5}, {5, 5, 5}, SEGMENT_END, 1, {0, 5, 5}},    // enters on x-min
      {{-5, 5, 5}, {-1, 5, 5}, SEGMENT_END, 0, {0, 0, 0}},   // stops short
      {{-5, 5, 5}, {1, 0, 0}, 0, 1, {0, 5, 5}},              // ray along +x
      {{-5, 5, 5}, {-1, 0, 0}, 0, 0, {0, 0, 0}},             // ray away
      {{-5, 10, 5}, {15, 10, 5}, SEGMENT_END, 1, {0, 10, 5}},  // along a face: closed
      {{-5, 10.01f, 5}, {15, 10.01f, 5}, SEGMENT_END, 0, {0, 0, 0}},
      {{-5, -5, 5}, {-5, -5, 5}, SEGMENT_END, 0, {0, 0, 0}},  // zero length outside
  };
  for (const Case &c : cases) {
    float p[3] = {0, 0, 0};
    int result = -1;
    BoxSegmentTest(c.a, c.b, planes, c.flags, p, &result);
    EXPECT_EQ(result, c.result) << c.a[0] << "," << c.a[1] << " -> " << c.b[0];
    // The point is compared on hits alone; the zeros listed for misses are fillers.
    for (int k = 0; k < 3 && c.result; k++) EXPECT_FLOAT_EQ(p[k], c.p[k]) << k;
  }
  const float on[3] = {10, 0, 5}, out[3] = {10.001f, 0, 5};
  int r = -1;
  PointInPlanes(on, planes, &r);
  EXPECT_EQ(r, 2);
  PointInPlanes(out, planes, &r);
  EXPECT_EQ(r, 0);
}

TEST(SurfaceCells, CellAtEdgesAndFarPoints) {
  RX_Geo g{};
  RX_GeoCell cells[3 * 4] = {};
  g.bounds[0] = -100;
  g.bounds[1] = 100;  // x: 4 columns of 50
  g.bounds[4] = 0;
  g.bounds[5] = 30;   // z: 3 rows of 10
  g.rows = 3;
  g.columns = 4;
  g.cells = cells;
  // A cell owns its lower border: x = -50 is column 1 and -50.001 column 0. The outer far border
  // still counts as the last cell, so 100 gives column 3. Points outside fail, with the index held
  // at one step beyond the grid: -1, or 3 for rows and 4 for columns.
  struct Case {
    float x, z;
    int ok, row, column;
  } cases[] = {
      {-100, 0, 0, 0, 0},    {100, 30, 0, 2, 3},   {-50, 10, 0, 1, 1},   {-50.001f, 9.999f, 0, 0, 0},
      {-101, 5, -1, 0, -1},  {0, 31, -1, 3, 2},    {1e30f, -1e30f, -1, -1, 4},
      {-1e38f, 1e38f, -1, 3, -1}, {NAN, 5, -1, 0, -1},
  };
  for (const Case &c : cases) {
    RX_GeoCell *cell = nullptr;
    int row = -9, column = -9;
    EXPECT_EQ(CellAt(&g, c.x, c.z, &cell, &row, &column), c.ok) << c.x << "," << c.z;
    EXPECT_EQ(row, c.row) << c.x << "," << c.z;
    EXPECT_EQ(column, c.column) << c.x << "," << c.z;
    EXPECT_EQ(cell, c.ok == 0 ? &cells[c.row * 4 + c.column] : nullptr);
  }
  // Cell 7 is row 1, column 3 (1 * 4 + 3), and its plane 2, element 3 comes out at 2 * 4 + 3 = 11.
  cells[7].planes[2][3] = 42.0f;
  float planes[24];
  ASSERT_EQ(CellPlanes(&g, 1, 3, planes), 0);
  EXPECT_FLOAT_EQ(planes[11], 42.0f);
  EXPECT_EQ(CellPlanes(&g, 3, 0, planes), -1);
  g.bounds[1] = g.bounds[0];  // no extent: no cell
  EXPECT_EQ(CellAt(&g, 0, 5, nullptr, nullptr, nullptr), -1);
}

}  // namespace
