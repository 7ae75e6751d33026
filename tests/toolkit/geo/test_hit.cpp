// Segment hits and the prism test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geo_test_util.h"
#include "rx_geo_public.h"

using geo_test::MakeSurface;
using geo_test::P3;
using geo_test::Poly;

namespace {

class Hit : public ::testing::Test {
 protected:
  void SetUp() override { RXI_geo_init(); }
  void TearDown() override { EXPECT_EQ(RXI_geo_free_all(), 0); }
};

Poly Quad(float x0, float z0, float x1, float z1, float y) {
  return Poly{P3{x0, y, z0}, P3{x0, y, z1}, P3{x1, y, z1}, P3{x1, y, z0}};
}

// A rolling terrain of n x n quads over 0..n.
std::vector<Poly> Terrain(int n) {
  auto h = [](float x, float z) { return 2 * std::sin(x * 0.3f) + 1.5f * std::cos(z * 0.23f); };
  std::vector<Poly> quads;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      float x0 = float(i), x1 = i + 1.f, z0 = float(j), z1 = j + 1.f;
      quads.push_back(Poly{P3{x0, h(x0, z0), z0}, P3{x0, h(x0, z1), z1}, P3{x1, h(x1, z1), z1},
                           P3{x1, h(x1, z0), z0}});
    }
  return quads;
}

// Independent reference: every face, Moller-Trumbore in double.
double BruteForce(const RX_Geo *s, const float *a, const float *b, const RX_GeoFace **face) {
  double best = 2;
  *face = nullptr;
  double d[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
  for (const RX_GeoFace *f = s->faces; f; f = f->next) {
    double e1[3], e2[3], t0[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = double(f->v[1][k]) - f->v[0][k];
      e2[k] = double(f->v[2][k]) - f->v[0][k];
      t0[k] = double(a[k]) - f->v[0][k];
    }
    double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                   d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-12) continue;
    double u = (t0[0] * p[0] + t0[1] * p[1] + t0[2] * p[2]) / det;
    double q[3] = {t0[1] * e1[2] - t0[2] * e1[1], t0[2] * e1[0] - t0[0] * e1[2],
                   t0[0] * e1[1] - t0[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    if (u < 0 || v < 0 || u + v > 1 || t < 0 || t > 1) continue;
    if (t < best) {
      best = t;
      *face = f;
    }
  }
  return best;
}

}  // namespace

TEST_F(Hit, SegmentsAgainstGroundAndBridge) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0), Quad(3, 0, 6, 10, 5)});
  struct Case {
    const char *what;
    float a[3], b[3];
    float t;  // negative: no hit
    float y;  // height of the face hit
  } cases[] = {
      {"down onto the bridge", {4.5f, 10, 5}, {4.5f, -10, 5}, 0.25f, 5},
      {"down beside it", {1, 10, 5}, {1, -10, 5}, 0.5f, 0},
      {"stops short", {1, 10, 5}, {1, 1, 5}, -1, 0},
      {"up from below", {1, -10, 5}, {1, 10, 5}, 0.5f, 0},
      {"up under the bridge", {4, -1, 5}, {4, 9, 5}, 0.1f, 0},
      {"from the ground to the bridge underside", {4, 1, 5}, {4, 9, 5}, 0.5f, 5},
      {"along the ground plane", {1, 0, 1}, {9, 0, 9}, -1, 0},
      {"slanted, crossing cells, ends on the far edge", {-5, 3, 5}, {15, -1, 5}, 0.75f, 0},
      {"slanted the other way", {15, 3, 5}, {-5, -1, 5}, 0.75f, 0},
      {"slanted through the bridge", {0, 8, 2}, {9, -1, 2}, 3.0f / 9, 5},
      {"outside the grid", {20, 10, 20}, {20, -10, 20}, -1, 0},
      {"passes over the grid", {-5, 20, -5}, {15, 20, 15}, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
    float p[3] = {9, 9, 9}, t = 9;
    ASSERT_EQ(RX_geo_inq_segment_hit(s, c.a, c.b, &f, p, &t), 0);
    if (c.t < 0) {
      EXPECT_EQ(f, nullptr);
      EXPECT_EQ(t, 0.0f);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(t, c.t, 1e-5);
    EXPECT_EQ(f->v[0][1], c.y);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], c.a[k] + c.t * (c.b[k] - c.a[k]), 1e-4);
  }
}

// A surface lying entirely in one plane x = c or z = c: far from the origin
// its bounds have no width along that axis (the padding rounds away), and the
// segment test still finds the wall.
TEST_F(Hit, FlatWallFarFromTheOrigin) {
  struct Case {
    const char *what;
    bool along_x;  // the wall is the plane x = c, else z = c
    float c;
  } cases[] = {
      {"x = 3000", true, 3000},     {"x = -4096", true, -4096},   {"x = 2048", true, 2048},
      {"z = 2048", false, 2048},    {"z = -100000", false, -1e5f}, {"x = 40 (padded)", true, 40},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    auto at = [&](float across, float y, float along) {
      return k.along_x ? P3{across, y, along} : P3{along, y, across};
    };
    RX_Geo *s = MakeSurface({Poly{at(k.c, 0, 0), at(k.c, 10, 0), at(k.c, 10, 10), at(k.c, 0, 10)}});
    P3 a = at(k.c - 8, 5, 5), b = at(k.c + 8, 5, 5);
    RX_GeoFace *f = nullptr;
    float p[3], t = 0;
    ASSERT_EQ(RX_geo_inq_segment_hit(s, a.data(), b.data(), &f, p, &t), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(t, 0.5f, 1e-6);
    EXPECT_EQ(p[k.along_x ? 0 : 2], k.c);
    // Along the wall inside its plane, and past its end: no crossing.
    P3 in0 = at(k.c, 5, -3), in1 = at(k.c, 5, 13);
    ASSERT_EQ(RX_geo_inq_segment_hit(s, in0.data(), in1.data(), &f, p, &t), 0);
    P3 past0 = at(k.c - 8, 5, 20), past1 = at(k.c + 8, 5, 20);
    ASSERT_EQ(RX_geo_inq_segment_hit(s, past0.data(), past1.data(), &f, p, &t), 0);
    EXPECT_EQ(f, nullptr);
  }
}

TEST_F(Hit, BadArgumentsAndNoGrid) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0)}, false);
  const float a[3] = {1, 1, 1}, b[3] = {1, -1, 1};
  RX_GeoFace *f = reinterpret_cast<RX_GeoFace *>(1);
  float t = 5;
  EXPECT_EQ(RX_geo_inq_segment_hit(s, a, b, &f, nullptr, &t), 0);  // before prepare
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(t, 0.0f);
  EXPECT_EQ(RX_geo_inq_segment_hit(nullptr, a, b, &f, nullptr, nullptr), -1);
  EXPECT_EQ(RX_geo_inq_segment_hit(s, nullptr, b, &f, nullptr, nullptr), -1);
  EXPECT_EQ(RX_geo_inq_segment_hit(s, a, b, nullptr, nullptr, nullptr), -1);
  // A point segment on the face touches it.
  RXI_geo_surface_prepare(s);
  const float on[3] = {2, 0, 3};
  EXPECT_EQ(RX_geo_inq_segment_hit(s, on, on, &f, nullptr, &t), 0);
  EXPECT_EQ(f, nullptr);  // no direction, no crossing
}

TEST_F(Hit, TerrainHitsMatchAnExhaustiveSearch) {
  RX_Geo *s = MakeSurface(Terrain(24));
  ASSERT_GT(s->rows * s->columns, 100);
  geo_test::Rng rng(777);
  int hits = 0;
  for (int i = 0; i < 400; i++) {
    SCOPED_TRACE(i);
    float a[3] = {rng.Uniform(-4, 28), rng.Uniform(-2, 8), rng.Uniform(-4, 28)};
    float b[3] = {rng.Uniform(-4, 28), rng.Uniform(-6, 6), rng.Uniform(-4, 28)};
    const RX_GeoFace *want = nullptr;
    double wt = BruteForce(s, a, b, &want);
    RX_GeoFace *f = nullptr;
    float t = 0;
    ASSERT_EQ(RX_geo_inq_segment_hit(s, a, b, &f, nullptr, &t), 0);
    if (!want) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    hits++;
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(t, wt, 1e-4);
  }
  EXPECT_GT(hits, 100);
}

TEST_F(Hit, PlacedSurfaceIsHitInWorldTerms) {
  RX_Geo *s = MakeSurface({Quad(0, 0, 10, 10, 0)});
  RX_geo_set_translation(s, 100, 2, 0);
  RX_geo_set_rotation(s, 0, 0.5f, 0);
  const float a[3] = {100.5f, 10, 0.5f}, b[3] = {100.5f, -10, 0.5f};
  RX_GeoFace *f = nullptr;
  float p[3], t;
  ASSERT_EQ(RX_geo_inq_segment_hit(s, a, b, &f, p, &t), 0);
  // World (100.5, 0.5) is local (0.5 cos .5 - ..., ...): inside the quad
  // only when the rotation is honoured; check through the face query.
  RX_GeoFace *g = nullptr;
  RX_geo_inq_face_xz(s, nullptr, a[0], a[2], &g);
  EXPECT_EQ(f != nullptr, g != nullptr);
  if (f) {
    EXPECT_NEAR(p[1], 2, 1e-5);
    EXPECT_NEAR(t, 0.4f, 1e-6);
  }
}

TEST_F(Hit, PrismTestTable) {
  RX_Geo *s = MakeSurface({Poly{P3{0, 0, 0}, P3{0, 0, 4}, P3{4, 0, 0}}});
  const RX_GeoFace *f = s->faces;
  struct Case {
    float p[3];
    int inside;
  } cases[] = {
      {{1, 0, 1}, 1},   {{1, 50, 1}, 1},  {{1, -50, 1}, 1},  // any height over the face
      {{0, 0, 2}, 1},   {{2, 0, 2}, 1},   {{0, 0, 0}, 1},    // edges and a vertex
      {{3, 0, 3}, 0},   {{-0.01f, 0, 1}, 0}, {{1, 0, -1}, 0},
  };
  for (const Case &c : cases) {
    int inside = -1;
    ASSERT_EQ(RXP_geo_tri_inq_contains(f, c.p, &inside), 0);
    EXPECT_EQ(inside, c.inside) << c.p[0] << "," << c.p[1] << "," << c.p[2];
  }
  int inside = 5;
  EXPECT_EQ(RXP_geo_tri_inq_contains(nullptr, cases[0].p, &inside), -1);
  EXPECT_EQ(inside, 0);
  // A face without area holds nothing.
  RX_Geo *d = MakeSurface({Poly{P3{0, 0, 0}, P3{1, 0, 1}, P3{2, 0, 2}}});
  inside = 5;
  const float on[3] = {1, 0, 1};
  EXPECT_EQ(RXP_geo_tri_inq_contains(d->faces, on, &inside), 0);
  EXPECT_EQ(inside, 0);
}

// A segment through the edge two faces share, or the corner several
// share, meets one of them: a rough roof of triangles far from the origin,
// probed straight up and straight down at points on its inner edges and
// corners, every one of which must be met; and each of those points lies
// in the prism over one of the faces.
TEST_F(Hit, SegmentsThroughSharedEdgesMeetAFace) {
  const float x0 = -166000, z0 = -22000, step = 1000;
  auto roof_y = [](int i, int j) {
    return 0.013f * i * 1000 - 0.021f * j * 1000 + float((i * 7 + j * 13) % 5) * 61.0f;
  };
  auto corner = [&](int i, int j) { return P3{x0 + i * step, roof_y(i, j), z0 + j * step}; };
  std::vector<Poly> tris;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const P3 a = corner(i, j), b = corner(i, j + 1), c = corner(i + 1, j + 1), d = corner(i + 1, j);
      tris.push_back(Poly{a, b, c});
      tris.push_back(Poly{a, c, d});
    }
  RX_Geo *s = MakeSurface(tris);
  geo_test::Rng rng(7);
  int missed = 0, outside = 0, probes = 0;
  auto probe = [&](const P3 &on) {
    for (float dir : {1.0f, -1.0f}) {
      const P3 a{on[0], on[1] - 500 * dir, on[2]}, b{on[0], on[1] + 500 * dir, on[2]};
      RX_GeoFace *face = nullptr;
      float p[3], t = 0;
      ASSERT_EQ(RX_geo_inq_segment_hit(s, a.data(), b.data(), &face, p, &t), 0);
      probes++;
      if (!face) missed++;
    }
    // The point itself, rounded to floats, lies in one face's prism.
    int inside = 0;
    for (const RX_GeoFace *f = s->faces; f && !inside; f = f->next)
      ASSERT_EQ(RXP_geo_tri_inq_contains(f, on.data(), &inside), 0);
    if (!inside) outside++;
  };
  for (int i = 1; i < 4; i++)
    for (int j = 1; j < 4; j++) probe(corner(i, j));
  for (int n = 0; n < 2000; n++) {
    // A point on a diagonal, a row edge or a column edge inside the roof.
    const int i = 1 + int(rng.Next() % 3), j = 1 + int(rng.Next() % 3), kind = int(rng.Next() % 3);
    const float f = rng.Uniform(0.01f, 0.99f);
    const P3 a = corner(i, j);
    const P3 b = kind == 0 ? corner(i + 1, j + 1) : kind == 1 ? corner(i + 1, j) : corner(i, j + 1);
    probe(P3{a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])});
  }
  EXPECT_EQ(missed, 0) << "of " << probes << " probes";
  EXPECT_EQ(outside, 0) << "of " << probes / 2 << " points";
}
