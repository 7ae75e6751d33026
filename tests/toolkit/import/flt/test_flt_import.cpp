// Imports of OpenFlight files: models written by osgconv compared with their
// source models, literal-byte files for records osgconv does not write, and
// broken files.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <vector>
#include <string>

#include "flt_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"
#include "prl_rec.h"
#include "r_public.h"
#include "rx_txr_public.h"

namespace {

using flt_test::Rec;

class Import : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }
  int Total(RX_OBD *d, int kind) {
    int v = 0;
    RX_obd_inq_total_count(d, kind, &v);
    return v;
  }
};

std::string Fixture(const char *name) { return krv_test::FixturePath(std::string("flt/") + name); }

TEST_F(Import, CubeFromObj) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(Fixture("cube.flt"), &rc, "name=CUBE");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  char name[RX_NAME_SIZE];
  RX_obd_inq_name(d, name);
  EXPECT_STREQ(name, "CUBE");
  // osgconv's OBJ reader cuts each quad into two triangles.
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 12);
  EXPECT_EQ(Total(d, MGL_COUNT_VERTICES), 36);
  EXPECT_EQ(Total(d, MGL_COUNT_TRIANGLES), 12);
  float box[6];
  int state = -1;
  RX_obd_update(d);
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  // osgconv turns the OBJ's y-up axes into z-up ones and the loader turns
  // them back: the box is the source cube's 0..1, times the unit factor.
  float u = box[1];
  EXPECT_GT(u, 0.0f);
  const float want[6] = {0, u, 0, u, 0, u};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], want[i]) << i;
}

TEST_F(Import, ListDrawsTheMeshTriangles) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(Fixture("cube.flt"), &rc, "name=CUBE2 structure=off");
  cap.Stop();
  ASSERT_EQ(rc, 0);
  int triangles = Total(d, MGL_COUNT_TRIANGLES);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  flt_test::CallTreeLists(d);
  int drawn = 0;
  for (const PrlRecBlock &b : PRL_rec_blocks()) drawn += int(b.faces.size());
  EXPECT_EQ(drawn, triangles);
}

TEST_F(Import, TexturedQuadNamesItsTexture) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(Fixture("quad.flt"), &rc, "name=QUAD");
  cap.Stop();
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 2);  // the quad, cut in two by osgconv
  RX_Txr *t = nullptr;
  bool found = false;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char file[RX_TXR_PATH_MAX];
    RX_txr_inq_file(t, file);
    if (std::string(file).find("quad.rgb") != std::string::npos) found = true;
  }
  EXPECT_TRUE(found);
}

TEST_F(Import, GroupHierarchyKeepsNames) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(Fixture("tree.flt"), &rc, "name=TREE structure=on");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *left = nullptr, *right = nullptr;
  RX_obd_find_child(d, "left", &left);
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 3);
  // osgconv names groups after the source nodes.
  bool any_left = false;
  flt_test::ForEachDefinition(d, [&](RX_OBD *x) {
    if (std::string(x->name) == "left") any_left = true;
    if (std::string(x->name) == "right") right = x;
  });
  EXPECT_TRUE(any_left);
  (void)right;
}

TEST_F(Import, LevelsOfDetail) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(Fixture("lod.flt"), &rc, "name=LOD");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  int lods = 0;
  flt_test::ForEachDefinition(d, [&](RX_OBD *x) {
    if (x->lod_state) lods++;
  });
  EXPECT_EQ(lods, 2);
}

// A literal file: header, comment with directives, colour table, vertex
// pool, a group with a triangle and an ignored group.
std::string LiteralModel(const std::string &second_comment) {
  const float xyz[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const int tri[] = {0, 1, 2};
  Rec colors(32, 4228);
  colors.u8(132 + 4 * 3 + 0, 255).u8(132 + 4 * 3 + 3, 255);  // entry 3: red
  std::string f = flt_test::Header();
  f += colors.Done();
  f += flt_test::VertexPool(xyz, 4);
  f += flt_test::Push();
  f += flt_test::Group("g1");
  f += flt_test::Push();
  f += flt_test::Polygon("p1", 3 * 128 + 127);
  f += flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop();
  f += flt_test::Pop();
  f += flt_test::Group("g2") + flt_test::Comment(second_comment);
  f += flt_test::Push();
  f += flt_test::Polygon("p2");
  f += flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop();
  f += flt_test::Pop();
  f += flt_test::Pop();
  return f;
}

TEST_F(Import, LiteralFileWithDirectives) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportBytes(LiteralModel("#ignore"), &rc, "name=LIT structure=on");
  RX_OBD *e = flt_test::ImportBytes(LiteralModel("#lighting=off"), &rc, "name=LIT2 structure=on");
  cap.Stop();
  ASSERT_NE(d, nullptr) << cap.Err();
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 1);  // g2 dropped by its directive
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Total(e, MGL_COUNT_POLYGONS), 2);
  bool g1 = false;
  for (RX_OBD *c = d->child; c; c = c->next) g1 = g1 || std::string(c->name) == "g1";
  EXPECT_TRUE(g1);
}

// Lighting and colour-material follow the entry made current: both off for
// an unlit entry or a forced one, both on for a lit entry without a
// toolkit material of its own; the entry already current changes nothing.
TEST_F(Import, SetColorSwitchesLightingAndColourMaterial) {
  TAM *saved = mgl.tam;
  mgl.tam = nullptr;  // straight to GL, where the switches can be read
  mgl.retain = 0;
  mgl.transparency = 0.0f;
  mgl_color_cache_reset();
  MglColor *lit = mgl_pack_color(-2, 0xff2040c0u, 1, -1);
  MglColor *unlit = mgl_pack_color(-2, 0xff2040c0u, 0, -1);
  ASSERT_NE(lit, unlit);
  struct Step {
    MglColor *entry;
    int force;
    bool lighting, color_material;
  };
  const Step steps[] = {
      {lit, 0, true, true},     {lit, 1, false, false}, {lit, 0, true, true},
      {unlit, 0, false, false}, {unlit, 1, false, false}, {lit, 0, true, true},
  };
  glDisable(GL_COLOR_MATERIAL);
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    EXPECT_EQ(mgl_set_color(steps[i].entry, steps[i].force), 0) << i;
    EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, steps[i].lighting) << i;
    EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE, steps[i].color_material) << i;
  }
  // Current already: nothing is set again, even what changed behind it.
  glDisable(GL_COLOR_MATERIAL);
  EXPECT_EQ(mgl_set_color(lit, 0), 0);
  EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE);
  mgl_poly_free_colors();
  glDisable(GL_LIGHTING);
  mgl.tam = saved;
}

TEST_F(Import, ColourOfIndex) {
  Rec colors(32, 4228);
  colors.u8(132 + 4 * 5 + 1, 255).u8(132 + 4 * 5 + 2, 128);  // blue 255, green 128
  std::string b = colors.Done();
  FLT_Rec rec{32, int(b.size()), reinterpret_cast<const uint8_t *>(b.data()), 1};
  mgl.revision = 1570;
  mgl_read_color_palette(&rec);
  float c[4];
  mgl_color_of_index(5 * 128 + 127, c);
  EXPECT_FLOAT_EQ(c[2], 1.0f);
  EXPECT_NEAR(c[1], 128.0f / 255.0f, 1e-6);
  mgl_color_of_index(5 * 128, c);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  mgl_color_of_index(-1, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(mgl_unit_factor(4, 0), 0.3048006f);
  EXPECT_FLOAT_EQ(mgl_unit_factor(0, 1), 3.2808332f);
}

TEST_F(Import, BrokenFilesFailCleanly) {
  std::string good = LiteralModel("#ignore");
  const std::string cases[] = {
      "",
      std::string("\x00\x02\x00\x10", 4) + std::string(12, '\0'),  // not a header
      flt_test::Header(3),                                          // revision 3
      good.substr(0, good.size() / 2),                              // cut in half
      flt_test::Header() + flt_test::Push() + Rec(68, 40).Done() + flt_test::Pop(),  // out of place
      flt_test::Header() + std::string("\x00\x0a\x00\x02", 4),  // length below 4
      flt_test::Header() + flt_test::Push() + Rec(96, 40).u32(20, 0x7fffffff).u32(24, 1000).Done() +
          flt_test::Pop(),  // switch declaring more masks than it holds
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    int rc = 0;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(cases[i], &rc);
    cap.Stop();
    if (i == 6) {
      EXPECT_NE(d, nullptr) << "case " << i;
    } else {
      EXPECT_EQ(d, nullptr) << "case " << i;
      EXPECT_NE(rc, 0) << "case " << i;
    }
    EXPECT_EQ(RXI_obd_inq_open(1), nullptr) << "case " << i;
  }
}

// Switch records whose mask counts do not fit what the record holds: the
// masks that fit are kept; when not one mask fits (a word count so large
// that four bytes a word overflow int among them) the counts are refused
// with a message and the switch keeps no masks.
TEST_F(Import, SwitchMaskCountsThatDoNotFit) {
  struct Case {
    int length;  // the record's length: 28-byte head, then mask words
    int count, words;
    int kept;    // masks the switch keeps
    bool refused;
  };
  const Case cases[] = {
      {28 + 12, 3, 1, 3, false},            // exactly held
      {28 + 12, 5, 1, 3, false},            // more declared than held: cut
      {28 + 12, 2, 2, 1, false},            // one whole mask of two words
      {28 + 4, 1, 2, 0, true},              // half a mask
      {28 + 4, 1, 1 << 30, 0, true},        // 4 x 2^30 overflows int
      {28 + 4, 1, 0x7fffffff, 0, true},
      {28 + 4, 1, -1, 0, true},
      {28 + 4, 0x7fffffff, 1 << 30, 0, true},
      {28, 1, 1, 0, true},                  // no mask words at all
      {28 + 4, 0, 1 << 30, 0, false},       // no masks declared
  };
  for (const Case &c : cases) {
    Rec sw(96, c.length);
    sw.text(4, "sw").u32(16, 0).u32(20, uint32_t(c.count)).u32(24, uint32_t(c.words));
    for (int off = 28; off + 4 <= c.length; off += 4) sw.u32(off, 0x5u);
    std::string file = flt_test::Header() + flt_test::Push() + sw.Done() + flt_test::Pop();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    // Structure off keeps empty definitions: a switch without masks stays.
    RX_OBD *d = flt_test::ImportBytes(file, &rc, "name=SW structure=off");
    cap.Stop();
    SCOPED_TRACE(testing::Message() << "count " << c.count << " words " << c.words);
    ASSERT_NE(d, nullptr) << cap.Err();
    EXPECT_EQ(rc, 0);
    RX_OBD *s = nullptr;
    for (RX_OBD *x = d->child; x; x = x->next)
      if (std::string(x->name) == "sw") s = x;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->switch_count, c.kept);
    if (c.kept > 0) {
      EXPECT_EQ(s->switch_words, c.words);
      EXPECT_EQ(s->switch_masks[c.kept * c.words - 1], 5u);
    }
    EXPECT_EQ(cap.Err().find("masks refused") != std::string::npos, c.refused) << cap.Err();
    RX_obd_free(d);
  }
}

// A texture mapping palette is an ignored record and is passed over inside
// a list; a list the file ends in (opcode 0) ends the import.
TEST_F(Import, IgnoredRecordsPassAndAnOpenListFails) {
  const std::string palette = Rec(112, 24).text(4, "map").Done();
  // The model's first list with a palette record before and after group g1.
  std::string model = LiteralModel("#ignore");
  const std::string group = flt_test::Group("g1");
  size_t at = model.find(group);
  ASSERT_NE(at, std::string::npos);
  model.insert(at, palette);
  model.insert(model.size() - flt_test::Pop().size(), palette);
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportBytes(model, &rc, "name=PAL structure=on");
  cap.Stop();
  ASSERT_NE(d, nullptr) << cap.Err();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 1);
  EXPECT_EQ(cap.Err().find("unexpected type"), std::string::npos) << cap.Err();

  krv_test::CaptureStreams cap2(true, true);
  RX_OBD *e = flt_test::ImportBytes(flt_test::Header() + flt_test::Push() + flt_test::Group("g1"), &rc);
  cap2.Stop();
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(cap2.Err().find("is of an unexpected type = 0"), std::string::npos) << cap2.Err();
  EXPECT_EQ(RXI_obd_inq_open(1), nullptr);
}

TEST_F(Import, MissingFileIsReported) {
  int rc = 0;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile("/nonexistent/model.flt", &rc, "name=X");
  cap.Stop();
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(rc, 0);
  EXPECT_NE(cap.Err().find("    no matching file was found"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("expanded file name was"), std::string::npos) << cap.Err();
  // A file name whose variables name another file than the one tried
  // says which.
  // (The importer is called as the registry calls it, with the
  // file name as given.)
  setenv("KRV_FLT_NOWHERE", "/nonexistent-flt-dir", 1);
  RX_ImportRequest request{};
  request.size = int32_t(sizeof request);
  char spec[] = "$KRV_FLT_NOWHERE/model.flt", name[] = "X";
  request.file = spec;
  request.name = name;
  request.structure_depth = -1;
  RX_ImportStatus status{};
  status.size = int32_t(sizeof status);
  krv_test::CaptureStreams cap2(true, true);
  EXPECT_EQ(mgl_import(&request, &status), -1);
  cap2.Stop();
  unsetenv("KRV_FLT_NOWHERE");
  EXPECT_EQ(status.result, -1);
  EXPECT_NE(cap2.Err().find(
                "    expanded file name was: /nonexistent-flt-dir/model.flt\n"),
            std::string::npos)
      << cap2.Err();
}

// A vertex whose coordinates are not finite is named by its number in the
// polygon, counted from 1.
TEST_F(Import, InvalidVertexNamedByItsNumber) {
  const float nan = std::nanf("");
  struct Case {
    int bad;  // the pool vertex holding the NaN
    const char *name;
  };
  const Case cases[] = {{0, "/v1: invalid/inf floating value in vertex coord"},
                        {1, "/v2: invalid/inf floating value in vertex coord"},
                        {2, "/v3: invalid/inf floating value in vertex coord"}};
  for (const Case &c : cases) {
    float xyz[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    xyz[c.bad * 3 + 1] = nan;
    const int tri[] = {0, 1, 2};
    std::string f = flt_test::Header() + flt_test::VertexPool(xyz, 3) + flt_test::Push() +
                    flt_test::Polygon("p") + flt_test::Push() + flt_test::VertexList(tri, 3) +
                    flt_test::Pop() + flt_test::Pop();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(f, &rc);
    cap.Stop();
    EXPECT_EQ(rc, 0) << cap.Err();
    EXPECT_NE(cap.Err().find(c.name), std::string::npos) << cap.Err();
    // The component is stored as 0: the bounds stay finite.
    ASSERT_NE(d, nullptr);
    float box[6];
    int state = -1;
    RX_obd_inq_bound(d, box, &state);
    for (float v : box) EXPECT_TRUE(std::isfinite(v)) << c.name;
    RX_obd_free(d);
  }
}

// Comment text that is no directive is the modeller's: listed "file: text"
// when the import is verbose, never taken for a directive.
TEST_F(Import, PlainCommentsAreListedNotParsed) {
  struct Case {
    const char *comment;
    const char *options;
    bool listed;
  };
  const Case cases[] = {
      {"made by hand", "name=C verbose=on", true},
      {"made by hand", "name=C", false},
      {"  # spaced hash", "name=C verbose=on", false},
      {"#", "name=C verbose=on", true},
  };
  for (const Case &c : cases) {
    std::string f = flt_test::Header() + flt_test::Push() + flt_test::Group("g") +
                    flt_test::Comment(c.comment) + flt_test::Pop();
    int rc = -1;
    R_msg_set_verbosity(1);  // the listing is information
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(f, &rc, c.options);
    cap.Stop();
    R_msg_set_verbosity(4);
    EXPECT_EQ(rc, 0) << c.comment;
    std::string all = cap.Out() + cap.Err();
    EXPECT_EQ(all.find("invalid directive"), std::string::npos) << c.comment << all;
    EXPECT_EQ(all.find(std::string(".flt: ") + c.comment + "\n") != std::string::npos, c.listed)
        << c.comment << "\n" << all;
    if (d) RX_obd_free(d);
  }
}

}  // namespace
