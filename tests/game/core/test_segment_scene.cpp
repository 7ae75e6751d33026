// Segment tests against scenes: a terrain the OpenFlight loader reads from
// a file of our writer, and towers of boxes with nested, placed parts. The
// oracle is a brute-force double-precision segment-triangle test over every
// face, in world terms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fe_public.h"
#include "fltw_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_segment.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_local.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_math_public.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"
#include "flt_public.h"

namespace {

struct Tri {
  double v[3][3];
  RX_GeoFace *face;
};

struct RefHit {
  bool hit = false;
  double t = 0;       // along the segment (0..1) or the unit ray
  double margin = 1;  // smallest barycentric weight: near 0 at an edge
  double cosine = 1;  // |cos| between the segment and the face's normal
  RX_GeoFace *face = nullptr;
};

// Moller-Trumbore in double precision, either side of the face.
RefHit Nearest(const std::vector<Tri> &tris, const double *o, const double *d, bool segment) {
  RefHit best;
  for (const Tri &tri : tris) {
    double e1[3], e2[3], p[3], q[3], s[3];
    for (int k = 0; k < 3; k++) {
      e1[k] = tri.v[1][k] - tri.v[0][k];
      e2[k] = tri.v[2][k] - tri.v[0][k];
      s[k] = o[k] - tri.v[0][k];
    }
    p[0] = d[1] * e2[2] - d[2] * e2[1];
    p[1] = d[2] * e2[0] - d[0] * e2[2];
    p[2] = d[0] * e2[1] - d[1] * e2[0];
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-12) continue;
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    q[0] = s[1] * e1[2] - s[2] * e1[1];
    q[1] = s[2] * e1[0] - s[0] * e1[2];
    q[2] = s[0] * e1[1] - s[1] * e1[0];
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    if (u < 0 || v < 0 || u + v > 1 || t <= 0 || (segment && t > 1)) continue;
    if (best.hit && t >= best.t) continue;
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    best.hit = true;
    best.t = t;
    best.margin = std::fmin(std::fmin(u, v), 1 - u - v);
    best.cosine = std::fabs(n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / (nl * dl);
    best.face = tri.face;
  }
  return best;
}

// The faces of an instance tree's surfaces, in world terms.
void CollectFaces(RX_OBI *obi, std::vector<Tri> *out) {
  for (; obi; obi = obi->next) {
    RX_Geo *g = static_cast<RX_Geo *>(obi->surface);
    float m[16];
    RX_obi_inq_matrix_world(obi, m);
    for (RX_GeoFace *f = g ? g->faces : nullptr; f; f = f->next) {
      // The instance's own faces, and those its parts made on its surface
      // (a part that carries the surface itself has its faces counted).
      RX_OBD *maker = f->definition;
      while (maker && maker != obi->definition && maker->surface != g) maker = maker->parent;
      if (maker != obi->definition) continue;
      Tri t;
      t.face = f;
      for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
          t.v[i][k] = f->v[i][0] * double(m[k]) + f->v[i][1] * double(m[4 + k]) +
                      f->v[i][2] * double(m[8 + k]) + double(m[12 + k]);
      out->push_back(t);
    }
    CollectFaces(obi->child, out);
    if (!obi->parent) break;  // a root's next is the root list, not a sibling
  }
}

class SceneSegments : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    R_msg_set_verbosity(4);
    RXI_imp_init();
    RXI_mtl_init();
    RXI_geo_init();
    RX_scn_create(&MainScene);
  }
  void TearDown() override {
    RX_scn_free(MainScene);
    MainScene = nullptr;
    BankFreeAll();
    RXI_geo_free_all();
    RXI_gec_free_all();
    RX_mtl_free_all();
    RXI_mgl_exit();
    game_test::StopToolkit();
  }

  // A rolling terrain of cells x cells squares of 10 units, two triangles
  // each, written by the OpenFlight writer and read back by the loader
  // with a surface; its instance is added to the main scene.
  RX_OBI *Terrain(int cells) {
    FLTW_Model m;
    m.name = "hills";
    FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "ground");
    auto h = [](double x, double y) { return 12 * std::sin(x / 37) * std::cos(y / 23) + 4 * std::sin(x / 9 + y / 13); };
    for (int j = 0; j < cells; j++)
      for (int i = 0; i < cells; i++)
        for (int half = 0; half < 2; half++) {
          FLTW_Face &f = fltw_add_face(&o, "t");
          const int c[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
          for (const auto &k : c[half]) {
            double x = 10.0 * (i + k[0]), y = 10.0 * (j + k[1]);
            fltw_face_vertex(&f, x, y, h(x, y));
          }
        }
    krv_test::ScratchDir dir;
    std::string path = dir.File("hills.flt"), error;
    EXPECT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
    void *def = nullptr;
    std::string command = "import file=" + path + " name=HILLS geometry=on";
    EXPECT_EQ(RX_obd_import_obd(command.c_str(), &def), 0);
    RX_OBI *obi = nullptr;
    EXPECT_EQ(RX_obi_instance(static_cast<RX_OBD *>(def), &obi), 0);
    RX_obi_set_name(obi, "HILLS");
    RX_scn_add_object(MainScene, obi);
    return obi;
  }

  // A cube of side s about (0, 0, 0) as twelve triangles on its own
  // surface, owned by the definition; the definition's own box is the cube.
  static void Cube(RX_OBD *d, float s) {
    RX_Geo *g = nullptr;
    RX_geo_create(&g);
    RX_geo_set_obd(g, d);
    const float h = s / 2;
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto &q : quads) {
      for (int t = 0; t < 2; t++) {
        const int idx[3] = {q[0], q[1 + t], q[2 + t]};
        RXI_geo_begin(g);
        for (int i : idx) {
          const float p[3] = {(i & 4) ? h : -h, (i & 2) ? h : -h, (i & 1) ? h : -h};
          RXI_geo_add_vertex(g, p);
        }
        RXI_geo_end(g);
      }
    }
    RXI_geo_surface_prepare(g);
    RX_obd_set_surface(d, g);
    const float box[6] = {-h, h, -h, h, -h, h};
    RX_obd_set_bound(d, box);
  }

  // A tower: a cube of 10 with an arm (a cube of 4, 15 to the side and
  // turned) that holds a hand (a cube of 2).
  static RX_OBD *Tower() {
    RX_OBD *tower = nullptr, *arm = nullptr, *hand = nullptr;
    RX_obd_open("TOWER", &tower);
    RX_obd_open("ARM", &arm);
    RX_obd_open("HAND", &hand);
    RX_obd_close(hand);
    RX_obd_close(arm);
    RX_obd_close(tower);
    Cube(tower, 10);
    Cube(arm, 4);
    Cube(hand, 2);
    RX_obd_set_position(arm, 15, 2, 0);
    RX_obd_set_rotation(arm, 0.2f, 0.5f, 0.1f);
    RX_obd_set_position(hand, 0, 5, 1);
    RX_obd_set_rotation(hand, 0, 0, 0.7f);
    return tower;
  }

  RX_OBI *Place(RX_OBD *d, float x, float y, float z, float ry) {
    RX_OBI *o = nullptr;
    EXPECT_EQ(RX_obi_instance(d, &o), 0);
    RX_obi_set_position(o, x, y, z);
    RX_obi_set_rotation(o, 0, ry, 0);
    RX_scn_add_object(MainScene, o);
    return o;
  }

  // Runs one segment or ray through both and compares; false when the
  // oracle calls it a grazing case that rounding may decide either way.
  static bool Compare(const std::vector<Tri> &tris, const float *a, const float *b, int flags,
                      const std::string &what, SegmentHit *out = nullptr) {
    const bool segment = (flags & SEGMENT_END) != 0;
    double o[3] = {a[0], a[1], a[2]}, d[3];
    for (int k = 0; k < 3; k++) d[k] = segment ? double(b[k]) - a[k] : b[k];
    double scale = 1;
    if (!segment) {
      double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (double &v : d) v /= l;
    } else {
      scale = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    RefHit ref = Nearest(tris, o, d, segment);
    SegmentHit hit;
    EXPECT_EQ(SceneSegmentTest(MainScene, a, b, flags, 0, &hit), 0) << what;
    if (out) *out = hit;
    // Grazing: near an edge, nearly along the face, or ending at it.
    if (ref.hit && (ref.margin < 1e-4 || ref.cosine < 1e-3 || (segment && ref.t > 1 - 1e-4) ||
                    ref.t * scale < 1e-3))
      return false;
    if (!ref.hit && hit.HitFlag) {
      // A hit the oracle missed must be one within rounding of a face.
      RefHit wide = Nearest(tris, o, d, false);
      if (wide.hit && (wide.margin < 1e-4 || (segment && std::fabs(wide.t - 1) < 1e-4))) return false;
    }
    EXPECT_EQ(hit.HitFlag, ref.hit ? 1 : 0) << what;
    if (!ref.hit || !hit.HitFlag) return true;
    const double want = ref.t * scale;
    EXPECT_NEAR(hit.Distance, want, 2e-3 * (1 + want)) << what;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(hit.Point[k], o[k] + ref.t * d[k], 2e-3 * (1 + want)) << what << " axis " << k;
    EXPECT_NE(hit.Cell, nullptr) << what;
    return true;
  }
};

TEST_F(SceneSegments, TerrainRandomSegmentsAndRaysMatchEveryFaceTest) {
  RX_OBI *hills = Terrain(24);
  ASSERT_NE(hills, nullptr);
  RX_Geo *g = static_cast<RX_Geo *>(hills->surface);
  ASSERT_NE(g, nullptr);
  ASSERT_GT(g->rows * g->columns, 100);
  std::vector<Tri> tris;
  CollectFaces(hills, &tris);
  ASSERT_EQ(tris.size(), size_t(24 * 24 * 2));
  const float *b = g->bounds;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ux(b[0] - 40, b[1] + 40), uz(b[4] - 40, b[5] + 40),
      uy(b[2] - 30, b[3] + 30), u(-1, 1);
  int compared = 0, hits = 0;
  for (int i = 0; i < 4000; i++) {
    float a[3] = {ux(rng), uy(rng), uz(rng)}, e[3];
    int flags = SEGMENT_END | SEGMENT_SURFACES;
    if (i % 2) {
      e[0] = ux(rng);
      e[1] = uy(rng);
      e[2] = uz(rng);
    } else {
      e[0] = u(rng);
      e[1] = u(rng) - 0.3f;
      e[2] = u(rng);
      flags = SEGMENT_SURFACES;
    }
    if (i % 4 >= 2) flags |= SEGMENT_PARTS;  // the swept test's way in
    SegmentHit hit;
    if (Compare(tris, a, e, flags, "case " + std::to_string(i), &hit)) compared++;
    if (hit.HitFlag) {
      hits++;
      EXPECT_EQ(hit.Object, hills);
      EXPECT_EQ(hit.Part, (flags & SEGMENT_PARTS) ? hills : nullptr);
    }
    if (HasFatalFailure() || HasFailure()) break;
  }
  EXPECT_GT(compared, 3900);
  EXPECT_GT(hits, 1000);
  // Into the parts as well (the swept test's flags): the ground is the
  // model's own surface, met the same.
  const float a[3] = {b[0] + 100, b[3] + 10, b[4] + 100}, e[3] = {b[0] + 300, b[2] - 10, b[4] + 250};
  SegmentHit flat, deep;
  SceneSegmentTest(MainScene, a, e, SEGMENT_END | SEGMENT_SURFACES, 0, &flat);
  SceneSegmentTest(MainScene, a, e, SEGMENT_END | SEGMENT_SURFACES | SEGMENT_PARTS, 0, &deep);
  ASSERT_EQ(flat.HitFlag, 1);
  EXPECT_EQ(deep.HitFlag, 1);
  EXPECT_EQ(deep.Cell, flat.Cell);
  EXPECT_FLOAT_EQ(deep.Distance, flat.Distance);
  EXPECT_EQ(deep.Part, hills);
}

TEST_F(SceneSegments, TerrainDiagonalWalksThroughEveryCornerOfTheGrid) {
  RX_OBI *hills = Terrain(24);
  std::vector<Tri> tris;
  CollectFaces(hills, &tris);
  RX_Geo *g = static_cast<RX_Geo *>(hills->surface);
  const float *b = g->bounds;
  // Corner to corner through the cell corners, high above the ground until
  // it dives into the far corner; and the same from the far side, and just
  // below the top everywhere.
  const float top = b[3], low = b[2];
  int hits = 0;
  struct Case {
    float a[3], e[3];
  } cases[] = {
      {{b[0], top + 1, b[4]}, {b[1], low - 1, b[5]}},
      {{b[1], top + 1, b[5]}, {b[0], low - 1, b[4]}},
      {{b[0], top + 1, b[5]}, {b[1], low - 1, b[4]}},
      {{b[0] - 30, top - 3, b[4] - 30}, {b[1] + 30, top - 3, b[5] + 30}},
      {{b[0] - 30, top + 5, b[4] - 20}, {b[1] + 30, low - 5, b[5] + 20}},
  };
  for (const Case &c : cases) {
    std::string what = std::to_string(c.a[0]) + "," + std::to_string(c.a[2]);
    // Through the corners the hit may lie on an edge: both faces there
    // give the same distance, so nothing is left out as grazing.
    double o[3] = {c.a[0], c.a[1], c.a[2]}, d[3];
    for (int k = 0; k < 3; k++) d[k] = double(c.e[k]) - c.a[k];
    RefHit ref = Nearest(tris, o, d, true);
    SegmentHit hit;
    ASSERT_EQ(SceneSegmentTest(MainScene, c.a, c.e, SEGMENT_END | SEGMENT_SURFACES, 0, &hit), 0);
    ASSERT_EQ(hit.HitFlag, ref.hit ? 1 : 0) << what;
    if (!ref.hit) continue;
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EXPECT_NEAR(hit.Distance, ref.t * length, 2e-3 * ref.t * length) << what;
    hits++;
  }
  EXPECT_GE(hits, 4);
  // Along a row of cell edges, above and then into the ground.
  for (int i = 1; i < 24; i += 5) {
    float x = b[0] + 10.0f * float(i);
    const float a[3] = {x, top + 2, b[4] - 5}, e[3] = {x, low - 2, b[5] + 5};
    Compare(tris, a, e, SEGMENT_END | SEGMENT_SURFACES, "row " + std::to_string(i));
  }
}

TEST_F(SceneSegments, TowersWithNestedPartsMatchEveryFaceTest) {
  RX_OBD *tower = Tower();
  RX_OBI *t1 = Place(tower, 0, 0, 0, 0);
  RX_OBI *t2 = Place(tower, 40, 10, -30, 2.0f);
  RX_OBI *t3 = Place(tower, -35, -5, 25, -0.8f);
  std::vector<Tri> tris;
  for (RX_OBI *t : {t1, t2, t3}) CollectFaces(t, &tris);
  ASSERT_EQ(tris.size(), size_t(3 * 3 * 12));
  // Every part's world position, to aim rays at.
  std::vector<std::array<float, 3>> targets;
  for (RX_OBI *t : {t1, t2, t3})
    for (RX_OBI *p = t; p; p = p->child) {
      float m[16];
      RX_obi_inq_matrix_world(p, m);
      targets.push_back({m[12], m[13], m[14]});
    }
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-70, 70), dir(-1, 1);
  int compared = 0, part_hits = 0, hits = 0;
  for (int i = 0; i < 6000; i++) {
    float a[3] = {u(rng), u(rng), u(rng)}, e[3];
    int flags = SEGMENT_PARTS | SEGMENT_SURFACES;
    if (i % 2) {
      for (float &v : e) v = u(rng);
      flags |= SEGMENT_END;
    } else {
      // Rays aimed near a part so that most meet something.
      const std::array<float, 3> &p = targets[size_t(i / 2) % targets.size()];
      for (int k = 0; k < 3; k++) e[k] = p[k] + 3 * dir(rng) - a[k];
    }
    SegmentHit hit;
    if (Compare(tris, a, e, flags, "case " + std::to_string(i), &hit)) compared++;
    if (hit.HitFlag) {
      hits++;
      ASSERT_NE(hit.Part, nullptr);
      RX_OBI *root = nullptr;
      RX_obi_inq_root(hit.Part, &root);
      EXPECT_EQ(root, hit.Object);
      EXPECT_EQ(hit.Cell->definition, hit.Part->definition);
      if (hit.Part != hit.Object) part_hits++;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(compared, 5800);
  EXPECT_GT(hits, 2000);
  EXPECT_GT(part_hits, 800);
}

TEST_F(SceneSegments, EdgeCases) {
  RX_OBD *tower = Tower();
  RX_OBI *t = Place(tower, 0, 0, 0, 0);
  std::vector<Tri> tris;
  CollectFaces(t, &tris);
  const int seg = SEGMENT_END | SEGMENT_PARTS | SEGMENT_SURFACES;
  struct Case {
    const char *what;
    float a[3], b[3];
    int flags, hit;
    float distance;
  } cases[] = {
      {"straight at the top", {0, 20, 0}, {0, -20, 0}, seg, 1, 15},
      {"ray at the side", {-30, 1, 1}, {1, 0, 0}, SEGMENT_PARTS | SEGMENT_SURFACES, 1, 25},
      {"stops short", {0, 20, 0}, {0, 5.5f, 0}, seg, 0, -1},
      {"zero length", {0, 5, 0}, {0, 5, 0}, seg, 0, -1},
      {"zero direction", {0, 20, 0}, {0, 0, 0}, SEGMENT_PARTS | SEGMENT_SURFACES, 0, -1},
      {"in the top face's plane", {-2, 5, 0.3f}, {2, 5, 0.3f}, seg, 0, -1},
      {"starts on the top face", {0, 5, 0}, {0, 30, 0}, seg, 0, -1},
      {"through the top's diagonal edge", {1, 20, 1}, {1, -20, 1}, seg, 1, 15},
      {"through a cube edge", {-20, 20, 0}, {10, -10, 0}, seg, 1, std::sqrt(2.0f) * 15},
      {"from inside out", {0, 0, 0}, {0, 30, 0}, seg, 1, 5},
  };
  for (const Case &c : cases) {
    SegmentHit hit;
    hit.HitFlag = 7;
    EXPECT_EQ(SceneSegmentTest(MainScene, c.a, c.b, c.flags, 0, &hit), 0) << c.what;
    EXPECT_EQ(hit.HitFlag, c.hit) << c.what;
    EXPECT_NEAR(hit.Distance, c.distance, 1e-3) << c.what;
  }
  // Not finite: refused, and the result says no hit.
  const float nan3[3] = {NAN, 0, 0}, up[3] = {0, 30, 0}, inf3[3] = {0, INFINITY, 0};
  SegmentHit hit;
  hit.HitFlag = 1;
  EXPECT_EQ(SceneSegmentTest(MainScene, nan3, up, seg, 0, &hit), -1);
  EXPECT_EQ(hit.HitFlag, 0);
  EXPECT_EQ(SceneSegmentTest(MainScene, up, inf3, seg, 0, &hit), -1);
  EXPECT_EQ(SceneSegmentTest(nullptr, up, up, seg, 0, &hit), -1);
  // The exclude mask, a switched-off object, and no surfaces: the box.
  const float from[3] = {0, 20, 0}, to[3] = {0, -20, 0};
  RX_obi_set_user_tag(t, 0x200000);
  SceneSegmentTest(MainScene, from, to, seg, 0x200000, &hit);
  EXPECT_EQ(hit.HitFlag, 0);
  RX_obi_set_user_tag(t, 0);
  RX_obi_set_state(t, 0);
  SceneSegmentTest(MainScene, from, to, seg, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 0);
  RX_obi_set_state(t, 1);
  SceneSegmentTest(MainScene, from, to, SEGMENT_END, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 1);
  EXPECT_EQ(hit.Cell, nullptr);
  // The whole tree's box, topped by the hand.
  float box[6];
  int state = -1;
  RX_obi_inq_bound(t, box, &state);
  EXPECT_NEAR(hit.Distance, 20 - box[3], 1e-3);
  // A singular world matrix: the object is skipped.
  RX_obi_set_scale(t, 1, 0, 1);
  SceneSegmentTest(MainScene, from, to, seg, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 0);
  RX_obi_set_scale(t, 1, 1, 1);
  // From the arm down: its own tree only, and only what beats the
  // distance given.
  RX_OBI *arm = t->child;
  float m[16];
  RX_obi_inq_matrix_world(arm, m);
  const float over_arm[3] = {m[12], 30, m[14]}, under_arm[3] = {m[12], -30, m[14]};
  RX_GeoFace *face = nullptr;
  RX_OBI *part = nullptr;
  float distance = -1, point[3];
  EXPECT_EQ(PartSegmentTest(arm, over_arm, under_arm, seg, 0, &face, &part, &distance, point), 1);
  EXPECT_TRUE(part == arm || part == arm->child);
  EXPECT_NE(face, nullptr);
  EXPECT_GT(distance, 0.0f);
  float nearer = distance - 1;
  part = nullptr;
  EXPECT_EQ(PartSegmentTest(arm, over_arm, under_arm, seg, 0, &face, &part, &nearer, point), 0);
  EXPECT_EQ(part, nullptr);
  distance = -1;
  EXPECT_EQ(PartSegmentTest(arm, from, to, seg, 0, &face, &part, &distance, point), 0);  // the tower is not the arm's
  // An empty scene.
  RX_SCN *empty = nullptr;
  RX_scn_create(&empty);
  EXPECT_EQ(SceneSegmentTest(empty, from, to, seg, 0, &hit), -1);
  RX_scn_free(empty);
}

TEST_F(SceneSegments, CollisionTestLeavesTheTesterOutAndNamesTheClass) {
  RX_OBD *tower = Tower();
  RX_OBI *a = Place(tower, 1, 0, 0, 0);
  RX_OBI *b = Place(tower, 1, 0, -40, 0);
  RX_obi_set_name(a, "TOWERA");
  RX_obi_set_name(b, "TOWERB");
  BankCreate("TEST");
  int capacity = 0;
  BankAdd(BankFind("TEST", nullptr), &capacity, "TOWERB", CLASS_FIRST_OF_PAIR | CLASS_EXPLODE, 1, 2, 3, 10);
  const float from[3] = {1, 0, 0}, to[3] = {1, 0, -60};
  SegmentHit hit;
  // From inside A: A is met first unless it is left out.
  CollisionClass *cls = CollisionTest(&hit, from, to, a, 0, 0, 0);
  EXPECT_EQ(cls, nullptr);
  EXPECT_EQ(hit.HitFlag, 0);
  cls = CollisionTest(&hit, from, to, a, 0, 0, 1);
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->Name, "TOWERB");
  EXPECT_EQ(hit.HitFlag, 1);
  EXPECT_EQ(hit.Object, b);
  EXPECT_NEAR(hit.Point[2], -35.0f, 1e-3);
  EXPECT_NEAR(hit.Distance, 35.0f, 1e-3);
  int tag = -1;
  RX_obi_inq_user_tag(a, &tag);
  EXPECT_EQ(tag, 0);  // given back
  // A's class is unknown: with any hit it still reports the contact.
  const float from2[3] = {0.5f, 20, 0}, to2[3] = {0.5f, -20, 0};
  EXPECT_EQ(CollisionTest(&hit, from2, to2, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(CollisionTest(&hit, from2, to2, nullptr, 0, 1, 0), nullptr);
  EXPECT_EQ(hit.HitFlag, 1);
  EXPECT_EQ(hit.Object, a);
  // B's surface hit with B moved to the world's origin: the class without
  // the hit.
  RX_obi_set_position(a, 100, 0, 0);
  RX_obi_set_position(b, 0, 0, 0);
  cls = CollisionTest(&hit, from2, to2, nullptr, 0, 0, 0);
  EXPECT_NE(cls, nullptr);
  EXPECT_EQ(hit.HitFlag, 0);
}

// An instance renamed from its definition's name (as every helicopter is,
// "HELICO00" upward, while the banks name the kind HELI) is met by shots
// and blasts as its kind; a class of its own name still comes first, and a
// kind without a class is still no class.
TEST_F(SceneSegments, ARenamedInstanceIsMetAsItsDefinitionsKind) {
  RX_OBI *heli = Place(Tower(), 0, 0, -40, 0);
  RX_obi_set_name(heli, "TOWER07");
  BankCreate("TEST");
  int capacity = 0;
  CollisionBank *bank = BankFind("TEST", nullptr);
  const float from[3] = {1, 0, 0}, to[3] = {1, 0, -60};
  SegmentHit hit;
  EXPECT_EQ(CollisionTest(&hit, from, to, nullptr, 0, 0, 0), nullptr);  // no class yet
  BankAdd(bank, &capacity, "TOWER", CLASS_FIRST_OF_PAIR | CLASS_DAMAGE_RECORD | CLASS_COUNTS_KILL, 5, 12, 0,
          15000);
  CollisionClass *cls = CollisionTest(&hit, from, to, nullptr, 0, 0, 0);
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->Name, "TOWER");
  EXPECT_EQ(hit.HitFlag, 1);
  EXPECT_EQ(hit.Object, heli);
  EXPECT_EQ(ObjectCollisionClass(heli, nullptr), cls);
  // A blast about it queues it under the kind's class.
  const float at[3] = {0, 0, -40};
  CollisionEventsClear();
  EXPECT_EQ(CollideAround(at, 50.0f, 0.0f, 100.0f, 0, 0, nullptr, 1), 1);
  const int index = CollisionEventFind(heli);
  ASSERT_GE(index, 0);
  EXPECT_EQ(HitEvents[index].Class, cls);
  CollisionEventsClear();
  // The instance's own name, when a class has it, wins.
  BankAdd(bank, &capacity, "TOWER07", CLASS_FIRST_OF_PAIR | CLASS_EXPLODE, 1, 2, 3, 10);
  cls = CollisionTest(&hit, from, to, nullptr, 0, 0, 0);
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->Name, "TOWER07");
  // An instance that keeps its definition's name is looked up once.
  RX_obi_set_name(heli, "TOWER");
  EXPECT_STREQ(ObjectCollisionClass(heli, nullptr)->Name, "TOWER");
  EXPECT_EQ(ObjectCollisionClass(nullptr, nullptr), nullptr);
}

}  // namespace

namespace {

// A flat 4 x 4 grid of squares of 10 at y = 0, two triangles each, on its
// own surface (owned by the definition given).
RX_Geo *FlatGrid(RX_OBD *owner) {
  RX_Geo *g = nullptr;
  RX_geo_create(&g);
  RX_geo_set_obd(g, owner);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      const float x0 = 10.0f * float(c), z0 = 10.0f * float(r);
      const float q[4][3] = {{x0, 0, z0}, {x0, 0, z0 + 10}, {x0 + 10, 0, z0 + 10}, {x0 + 10, 0, z0}};
      static const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto &t : kTris) {
        RXI_geo_begin(g);
        for (int k : t) RXI_geo_add_vertex(g, q[k]);
        RXI_geo_end(g);
      }
    }
  RXI_geo_surface_prepare(g);
  return g;
}

TEST_F(SceneSegments, NextCellFollowsTheDirectionAcrossRowsAndColumns) {
  RX_OBD *d = nullptr;
  RX_obd_open("FLAT", &d);
  RX_obd_close(d);
  RX_Geo *g = FlatGrid(d);
  ASSERT_EQ(g->rows, 4);
  ASSERT_EQ(g->columns, 4);
  struct Case {
    int row, column;
    float dx, dz;
    int ok, next_row, next_column;
  } cases[] = {
      {1, 1, 1, 0.2f, 0, 1, 2},    {1, 1, 0.2f, 1, 0, 2, 1},   {1, 1, -1, -0.2f, 0, 1, 0},
      {1, 1, -0.2f, -1, 0, 0, 1},  {1, 1, 1, -0.2f, 0, 1, 2},  {1, 1, -0.2f, 1, 0, 2, 1},
      {0, 0, -1, 0, -1, 0, 0},     // leaves the grid
      {3, 3, 0.3f, 1, -1, 3, 3},   // likewise, on the far side
  };
  for (const Case &c : cases) {
    // On the ground: the cells reach no higher than the flat faces.
    const float start[3] = {10.0f * float(c.column) + 5, 0, 10.0f * float(c.row) + 5};
    const float end[3] = {start[0] + 30 * c.dx, 0, start[2] + 30 * c.dz};
    int row = c.row, column = c.column;
    RX_GeoCell *next = nullptr;
    float p[3];
    int rc = NextCellOnSegment(g, &g->cells[c.row * 4 + c.column], SEGMENT_END, start, end, &row, &column, &next, p);
    EXPECT_EQ(rc, c.ok) << c.dx << "," << c.dz;
    if (rc != 0) continue;
    EXPECT_EQ(row, c.next_row) << c.dx << "," << c.dz;
    EXPECT_EQ(column, c.next_column) << c.dx << "," << c.dz;
    EXPECT_EQ(next, &g->cells[row * 4 + column]);
  }
  // A ray goes the same way.
  const float start[3] = {15, 0, 15}, dir[3] = {0, 0, -1};
  int row = 1, column = 1;
  RX_GeoCell *next = nullptr;
  float p[3];
  ASSERT_EQ(NextCellOnSegment(g, &g->cells[5], 0, start, dir, &row, &column, &next, p), 0);
  EXPECT_EQ(row, 0);
  EXPECT_FLOAT_EQ(p[2], 10.0f);
  // Above the cells' height the walk ends.
  const float high[3] = {15, 1, 15}, high_end[3] = {45, 1, 15};
  row = column = 1;
  EXPECT_EQ(NextCellOnSegment(g, &g->cells[5], SEGMENT_END, high, high_end, &row, &column, &next, p), -1);
}

TEST_F(SceneSegments, CellFacesBelongToTheObjectOrWithoutPartsToItsTree) {
  RX_OBD *root = nullptr, *child = nullptr;
  RX_obd_open("ROOT", &root);
  RX_obd_open("LEAF", &child);
  RX_obd_close(child);
  RX_obd_close(root);
  RX_Geo *g = FlatGrid(child);  // the faces are the child's
  // A second, higher face in the same cell, the root's own.
  RX_geo_set_obd(g, root);
  const float tri[3][3] = {{11, 5, 11}, {11, 5, 19}, {19, 5, 11}};
  RXI_geo_begin(g);
  for (const auto &v : tri) RXI_geo_add_vertex(g, v);
  RXI_geo_end(g);
  RXI_geo_surface_prepare(g);
  int row = -1, column = -1;
  RX_GeoCell *cell = nullptr;
  ASSERT_EQ(CellAt(g, 12, 12, &cell, &row, &column), 0);
  const float down_from[3] = {12, 10, 12}, down_to[3] = {12, -10, 12};
  const float up_from[3] = {12, -10, 12}, up_to[3] = {12, 10, 12};
  struct Case {
    const float *a, *b;
    RX_OBD *definition;
    int flags;
    float y;  // -1: no face
  } cases[] = {
      {down_from, down_to, root, SEGMENT_END, 5},                  // the tree: the nearer face
      {up_from, up_to, root, SEGMENT_END, 0},                      // from below
      {up_from, up_to, root, SEGMENT_END | SEGMENT_PARTS, 5},      // the root's own only
      {down_from, down_to, child, SEGMENT_END | SEGMENT_PARTS, 0},  // the child's own only
      {down_from, down_to, child, SEGMENT_END, 0},                 // its tree has no root
  };
  for (const Case &c : cases) {
    RX_GeoFace *face = nullptr;
    float p[3] = {0, 0, 0};
    int rc = CellFacesTest(nullptr, c.definition, g, cell, c.a, c.b, c.flags, &face, p);
    EXPECT_EQ(rc, 0) << c.flags << " " << c.y;
    EXPECT_NEAR(p[1], c.y, 1e-5) << c.flags;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->definition, c.y == 5 ? root : child);
  }
}

}  // namespace

namespace {

// Zones: a segment skips the objects of zones it does not cross; a ray,
// which has no far corner, reaches every zone.
TEST_F(SceneSegments, ZonesSkipObjectsASegmentCannotReachButNotARaysTarget) {
  const int level = CurrentLevel;
  CurrentLevel = 1;
  LevelRecord saved = LevelTable[1];
  LevelRecord &l = LevelTable[1];
  l.Min[0] = l.Min[2] = -2000.0f;
  l.Max[0] = l.Max[2] = 2000.0f;
  l.ZoneScaleX = l.ZoneScaleZ = 4.0f / 4000.0f;  // cells of 1000
  RX_OBI *t = Place(Tower(), 1500, 0, 1500, 0);
  SetZoneMask(t);  // the far corner cell only
  int tag = 0;
  RX_obi_inq_user_tag(t, &tag);
  EXPECT_EQ(tag & 0xFFFF, 0x8000);
  const float from[3] = {-1500, 0, -1500}, dir[3] = {1, 0, 1}, to[3] = {1600, 0, 1600};
  SegmentHit hit;
  SceneSegmentTest(MainScene, from, dir, SEGMENT_PARTS | SEGMENT_SURFACES, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 1);
  EXPECT_EQ(hit.Object, t);
  SceneSegmentTest(MainScene, from, to, SEGMENT_END | SEGMENT_PARTS | SEGMENT_SURFACES, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 1);
  // A segment that stays in the first cells passes the object's zone by
  // even where a stale mask would have it.
  RX_obi_set_position(t, -1500, 0, -1400);
  const float near_to[3] = {-1500, 0, -1000};
  SceneSegmentTest(MainScene, from, near_to, SEGMENT_END | SEGMENT_SURFACES, 0, &hit);
  EXPECT_EQ(hit.HitFlag, 0);
  LevelTable[1] = saved;
  CurrentLevel = level;
}

// A model read with one surface for its whole tree: a hit names the
// object and its face the part that made it; a removed part's faces meet
// nothing; a part that carries the surface itself is met as that part.
TEST_F(SceneSegments, PartsOnTheirModelsSurface) {
  FLTW_Model m;
  m.name = "panes";
  m.units = 4;  // feet, the scene's unit
  for (const auto &[name, y] : {std::pair<const char *, double>{"front", 10}, {"back", 20}}) {
    FLTW_Face &f = fltw_add_face(&fltw_add_node(&m.nodes, FLTW_OBJECT, name), "pane");
    for (const auto &c : {std::pair<double, double>{-5, -5}, {5, -5}, {5, 5}, {-5, 5}})
      fltw_face_vertex(&f, c.first, y, c.second);  // file space: z up, y into the scene
  }
  krv_test::ScratchDir dir;
  std::string path = dir.File("panes.flt"), error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  void *def = nullptr;
  ASSERT_EQ(RX_obd_import_obd(("import file=" + path + " name=PANES structure=on geometry=on").c_str(), &def), 0);
  RX_OBI *panes = Place(static_cast<RX_OBD *>(def), 0, 0, 0, 0);
  RX_OBI *front = nullptr, *back = nullptr;
  RX_obi_find_child(panes, ".../front", &front);
  RX_obi_find_child(panes, ".../back", &back);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  const float from[3] = {1, 1, 10}, ahead[3] = {0, 0, -1};
  const int parts = SEGMENT_PARTS | SEGMENT_SURFACES;
  struct Want {
    RX_OBI *part, *maker;
    float distance;
  };
  auto check = [&](int flags, const Want &w, const char *what) {
    SegmentHit hit;
    EXPECT_EQ(SceneSegmentTest(MainScene, from, ahead, flags, 0, &hit), 0) << what;
    ASSERT_EQ(hit.HitFlag, 1) << what;
    EXPECT_EQ(hit.Object, panes) << what;
    if (flags & SEGMENT_PARTS) {
      EXPECT_EQ(hit.Part, w.part) << what;
    }
    ASSERT_NE(hit.Cell, nullptr) << what;
    EXPECT_EQ(hit.Cell->definition, w.maker->definition) << what;
    EXPECT_NEAR(hit.Distance, w.distance, 1e-3) << what;
  };
  check(parts, {panes, front, 20}, "the front pane, on the model's surface");
  check(SEGMENT_SURFACES, {nullptr, front, 20}, "the whole model");
  RX_obi_free(front);
  check(parts, {panes, back, 30}, "the front removed");
  RX_obi_set_surface(back, panes->surface);
  check(parts, {back, back, 30}, "the back carries the surface itself");
}

}  // namespace
