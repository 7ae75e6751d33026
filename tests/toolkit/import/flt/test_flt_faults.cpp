// The loader's handling of replication, retained materials, texture names,
// header comments, the model's list, references (placement, one definition
// per file, cycles), nesting and switch children, on models the writer
// makes.

#include <gtest/gtest.h>

#include <sstream>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flt_local.h"
#include "flt_test_support.h"
#include "prl_rec.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "rx_geo_public.h"
#include "rx_mtl_public.h"
#include "rx_time_local.h"
#include "rx_txr_public.h"

namespace {

using flt_test::Rec;

class FltFaults : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }

  // Writes a model into the scratch directory and imports it.
  RX_OBD *Import(const FLTW_Model &m, const std::string &file, const std::string &options,
                 int *rc) {
    std::string error;
    EXPECT_EQ(fltw_write_file(&m, (dir_.Path() + "/" + file).c_str(), &error), 0) << error;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportFile(dir_.Path() + "/" + file, rc, options);
    cap.Stop();
    err_ = cap.Err();
    out_ = cap.Out();
    return d;
  }
  void Write(const FLTW_Model &m, const std::string &file) {
    std::string error;
    ASSERT_EQ(fltw_write_file(&m, (dir_.Path() + "/" + file).c_str(), &error), 0) << error;
  }

  krv_test::ScratchDir dir_;
  std::string err_, out_;
};

FLTW_Face &Tri(FLTW_Node *n, const char *name, double x, double y, double z) {
  FLTW_Face &f = fltw_add_face(n, name);
  fltw_face_vertex(&f, x, y, z);
  fltw_face_vertex(&f, x + 1, y, z);
  fltw_face_vertex(&f, x, y + 1, z);
  return f;
}

RX_OBD *Find(RX_OBD *d, const std::string &name) {
  if (name == d->name) return d;
  for (RX_OBD *c = d->child; c; c = c->next)
    if (RX_OBD *x = Find(c, name)) return x;
  return nullptr;
}

void Collect(RX_OBD *d, const std::string &prefix, std::vector<RX_OBD *> *out) {
  if (std::string(d->name).rfind(prefix, 0) == 0) out->push_back(d);
  for (RX_OBD *c = d->child; c; c = c->next) Collect(c, prefix, out);
}

int Total(RX_OBD *d, int kind) {
  int v = 0;
  RX_obd_inq_total_count(d, kind, &v);
  return v;
}

const float kU = mgl_unit_factor(0, 1);  // metres in the test toolkit's feet

// The triangles the tree's lists draw.
int DrawnTriangles(RX_OBD *d) {
  flt_test::CallTreeLists(d);
  int n = 0;
  for (const PrlRecBlock &b : PRL_rec_blocks())
    if (b.header.type == PRL_BLOCK_FACES) n += int(b.faces.size());
  return n;
}

TEST_F(FltFaults, ReplicateKeepsTheOriginalAndMovesCopyKByKSteps) {
  // The replicated definition holding only geometry, or one plain child
  // (merged into it), is drawn into its parent once per copy and freed;
  // holding two children it is copied. Each way draws the original and
  // three copies, the k-th moved k times.
  struct Case {
    const char *name;
    int children;       // objects under the group
    bool structure;     // each object a definition of its own
    size_t definitions; // xform and replic definitions kept
  };
  const Case cases[] = {{"geometry", 1, false, 0}, {"plain child", 1, true, 0},
                        {"two children", 2, true, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FLTW_Model m;
    m.name = "rep";
    FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "g");
    g.has_matrix = true;
    g.matrix[12] = 10;  // 10 m along x
    g.replicate = 2;
    for (int i = 0; i < c.children; i++) {
      FLTW_Node &o = fltw_add_node(&g.children, FLTW_OBJECT, i ? "o2" : "o");
      if (c.structure) o.comment = "#structure";
      Tri(&o, "t", 0, 100.0 * i, 0);
    }
    int rc = -1;
    RX_OBD *d = Import(m, "rep.flt", "name=REP", &rc);
    ASSERT_EQ(rc, 0) << err_;
    std::vector<RX_OBD *> placed;
    Collect(d, "__mgl_xform", &placed);
    Collect(d, "__mgl_replic", &placed);
    EXPECT_EQ(placed.size(), c.definitions);
    EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 4 * c.children);
    if (c.definitions == 0) {
      // Drawn from the parent's list, 4 triangles; the parent's box holds
      // the original (x 0 to 1) and the copy moved three times (30 to 31).
      EXPECT_EQ(DrawnTriangles(d), 4);
      EXPECT_EQ(Find(d, "o"), nullptr);  // merged, or never a definition
      RX_OBD *g_def = Find(d, "g");
      ASSERT_NE(g_def, nullptr);
      EXPECT_EQ(g_def->bound.own_state, RX_BOUND_VALID);
      EXPECT_NEAR(g_def->bound.own_box[0] / kU, 0.0f, 1e-3);
      EXPECT_NEAR(g_def->bound.own_box[1] / kU, 31.0f, 1e-3);
    } else {
      std::vector<float> xs;
      for (RX_OBD *x : placed) {
        float p[3];
        RX_obd_inq_position(x, p);
        xs.push_back(p[0] / kU);
      }
      std::sort(xs.begin(), xs.end());
      ASSERT_EQ(xs.size(), 4u);
      for (int k = 0; k < 4; k++) EXPECT_NEAR(xs[size_t(k)], 10.0f * float(k), 1e-3) << k;
    }
    RX_obd_free(d);
  }
}

FLTW_Model Coloured(const char *name) {
  FLTW_Model m;
  m.name = name;
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  const int colours[][3] = {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; i++) {
    FLTW_Face &f = Tri(&o, "t", i, 0, 0);
    fltw_face_color(&f, colours[i][0], colours[i][1], colours[i][2]);
    f.light_mode = FLTW_LIGHT_LIT;
  }
  FLTW_Face &flat = Tri(&o, "flat", 0, 3, 0);  // unlit: no entry
  fltw_face_color(&flat, 9, 9, 9);
  return m;
}

TEST_F(FltFaults, MtlRetainNamesOneMaterialPerLitColourEntry) {
  int rc = -1;
  RX_OBD *d = Import(Coloured("CRUSH"), "crush.flt", "name=CRUSH mtl_retain=on", &rc);
  ASSERT_EQ(rc, 0) << err_;
  ASSERT_NE(d, nullptr);
  const float want[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int n = 0; n < 3; n++) {
    RX_Mtl *mtl = nullptr;
    RX_mtl_inq_by_name(("CRUSH/" + std::to_string(n)).c_str(), &mtl);
    ASSERT_NE(mtl, nullptr) << n;
    float dif[4];
    RX_mtl_inq_diffuse(mtl, dif);
    for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(dif[c], want[n][c]) << n;
  }
  RX_Mtl *none = nullptr;
  RX_mtl_inq_by_name("CRUSH/3", &none);
  EXPECT_EQ(none, nullptr);
  // Without the option no material is made.
  Import(Coloured("PLAIN"), "plain.flt", "name=PLAIN", &rc);
  ASSERT_EQ(rc, 0);
  RX_mtl_inq_by_name("PLAIN/0", &none);
  EXPECT_EQ(none, nullptr);
  // With lighting off for the import the names are there all the same
  // ("import file=surface.flt name=SURFACE ... mtl_retain=on lighting=off").
  Import(Coloured("SURFACE"), "surface.flt", "name=SURFACE mtl_retain=on lighting=off", &rc);
  ASSERT_EQ(rc, 0);
  RX_Mtl *surface = nullptr;
  RX_mtl_inq_by_name("SURFACE/0", &surface);
  EXPECT_NE(surface, nullptr);
  // With the model's list kept open for the import (retain_gfx), as the HUD
  // is imported, the materials are still made, without a GL error.
  err_.clear();
  Import(Coloured("HUD"), "hud.flt", "name=HUD mtl_retain=on retain_gfx=on", &rc);
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_EQ(err_.find("invalid operation"), std::string::npos) << err_;
  RX_Mtl *hud = nullptr;
  RX_mtl_inq_by_name("HUD/1", &hud);
  ASSERT_NE(hud, nullptr);
  float dif[4];
  RX_mtl_inq_diffuse(hud, dif);
  EXPECT_FLOAT_EQ(dif[1], 1.0f);
}

TEST_F(FltFaults, ColourEntriesAreSharedByColourLitFlagAndMaterial) {
  // Packed words: red the lowest byte, alpha the highest.
  const uint32_t red = 0xff0000ffu, glass = 0x80ff0000u;
  MglColor *a = mgl_pack_color(-2, red, 1, -1);
  EXPECT_EQ(mgl_pack_color(-2, red, 1, -1), a);
  MglColor *unlit = mgl_pack_color(-2, red, 0, -1);
  EXPECT_NE(unlit, a);
  MglColor *b = mgl_pack_color(-2, glass, 1, -1);
  EXPECT_EQ(b->flags & 2u, 0u);  // not opaque
  EXPECT_FLOAT_EQ(b->rgba[2], 1.0f);
  EXPECT_FLOAT_EQ(b->rgba[3], 128.0f / 255.0f);
  // The transparency in force takes its share of the alpha.
  mgl.transparency = 0.5f;
  MglColor *half = mgl_pack_color(-2, red, 1, -1);
  mgl.transparency = 0.0f;
  EXPECT_NE(half, a);
  EXPECT_FLOAT_EQ(half->rgba[3], 0.5f);
  // A palette index without a palette: white.
  EXPECT_FLOAT_EQ(mgl_pack_color(-1, 0, 1, -1)->rgba[0], 1.0f);
  EXPECT_EQ(a->flags, 3u);
  // Without a material: the colour as ambient and diffuse, grey specular.
  EXPECT_FLOAT_EQ(a->diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(a->specular[0], 0.5f);
  EXPECT_EQ(mgl_set_color(a, 0), 0);
  krv_test::CaptureStreams cap(true, true);
  EXPECT_EQ(mgl_set_color(nullptr, 0), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("mgl_set_color: Color not defined"), std::string::npos);
  mgl_poly_free_colors();
  EXPECT_EQ(mgl.colors, nullptr);
}

// mgl_set_color sets only what differs from what it made current last:
// the entry already current sets nothing; an unlit entry after another
// sets only its colour; a lit one turns lighting on and sets its material
// colours, the next lit one only those that differ; anything else that
// sets colour in between makes the next call set everything.
TEST_F(FltFaults, SetColourSetsOnlyWhatChanged) {
  setenv("TAM_TST_TRACE_INPUT", "1", 1);
  tam_init_tst_controls();
  mgl.tam = tam_create();
  MglColor *red = mgl_pack_color(-2, 0xff0000ffu, 0, -1);
  MglColor *blue = mgl_pack_color(-2, 0xffff0000u, 0, -1);
  MglColor *lit_red = mgl_pack_color(-2, 0xff0000ffu, 1, -1);
  MglColor *lit_blue = mgl_pack_color(-2, 0xffff0000u, 1, -1);
  struct Step {
    MglColor *entry;
    int force;
    bool reset_before;
    const char *lines;  // the calls made, in order, by their names
  };
  const Step steps[] = {
      // Lighting, then colour-material, then the colour or the material.
      {red, 0, false, "glDisable glDisable glColor4fv"},
      {red, 0, false, ""},
      {blue, 0, false, "glColor4fv"},
      {lit_red, 0, false,
       "glEnable glEnable RX_mtl_set_current glMaterialfv glMaterialfv glMaterialfv glMaterialf"},
      {lit_red, 0, false, ""},
      {lit_blue, 0, false, "glMaterialfv"},
      {lit_blue, 1, false, "glDisable glDisable"},  // forced: unlit, its colour already current
      {blue, 0, false, ""},
      {blue, 0, true, "glDisable glDisable glColor4fv"},
  };
  for (const Step &st : steps) {
    if (st.reset_before) mgl_color_cache_reset();
    krv_test::CaptureStreams cap(true, true);
    EXPECT_EQ(mgl_set_color(st.entry, st.force), 0);
    cap.Stop();
    std::string names;
    std::istringstream in(cap.Out());
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      if (!names.empty()) names += ' ';
      names += line.substr(0, line.find('('));
    }
    EXPECT_EQ(names, st.lines) << cap.Out();
  }
  tam_free(mgl.tam);
  mgl.tam = nullptr;
  unsetenv("TAM_TST_TRACE_INPUT");
  tam_init_tst_controls();
  mgl_poly_free_colors();
}

TEST_F(FltFaults, TexturesAreNamedByBaseNameAndBankTexturesUsed) {
  FLTW_Model m;
  m.name = "tx";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  Tri(&o, "a", 0, 0, 0).texture = fltw_add_texture(&m, "maps/grass.rgb");
  Tri(&o, "b", 0, 0, 1).texture = fltw_add_texture(&m, "C:\\art\\rock.rgb");
  RX_Txr *bank = nullptr;
  ASSERT_EQ(RX_txr_create(&bank), 0);
  RX_txr_set_name(bank, "rock");
  int rc = -1;
  Import(m, "tx.flt", "name=TX", &rc);
  ASSERT_EQ(rc, 0) << err_;
  RX_Txr *grass = nullptr, *rock = nullptr;
  RX_txr_inq_by_name("grass", &grass);
  RX_txr_inq_by_name("rock", &rock);
  EXPECT_NE(grass, nullptr);
  EXPECT_EQ(rock, bank);
  int rocks = 0;
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char name[RX_NAME_SIZE];
    RX_txr_inq_name(t, name);
    rocks += std::string(name) == "rock";
    EXPECT_EQ(std::string(name).find('/'), std::string::npos) << name;
  }
  EXPECT_EQ(rocks, 1);
}

// Literal files: header, palette, an optional comment among the palettes,
// then the model's list.
std::string Palettes() {
  const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return flt_test::Header() + Rec(32, 4228).Done() + flt_test::VertexPool(xyz, 3);
}

std::string OneTriangleList() {
  const int tri[] = {0, 1, 2};
  return flt_test::Push() + flt_test::Group("g") + flt_test::Push() + flt_test::Polygon("p") +
         flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop() +
         flt_test::Pop();
}

TEST_F(FltFaults, CommentAfterThePalettesIsTheHeaders) {
  struct Case {
    const char *comment;
    int polygons;
  };
  const Case cases[] = {{"the root's description", 1}, {"#ignore", 0}};
  for (const Case &c : cases) {
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d =
        flt_test::ImportBytes(Palettes() + flt_test::Comment(c.comment) + OneTriangleList(), &rc,
                              "name=HC");
    cap.Stop();
    EXPECT_EQ(rc, 0) << c.comment << cap.Err();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), c.polygons) << c.comment;
    RX_obd_free(d);
  }
}

// A level of detail of either record form holding one triangle; flags
// carry the mark of a range that continues the previous sibling's.
std::string LodWithTriangle(int op, const std::string &name, double in, double out,
                            uint32_t flags) {
  const int tri[] = {0, 1, 2};
  Rec lod(op, op == 73 ? 80 : 44);
  lod.text(4, name);
  if (op == 73)
    lod.f64(16, in).f64(24, out).u32(36, flags);
  else
    lod.u32(12, uint32_t(int32_t(in))).u32(16, uint32_t(int32_t(out))).u32(24, flags);
  return lod.Done() + flt_test::Push() + flt_test::Polygon(name + "_p") + flt_test::Push() +
         flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop();
}

TEST_F(FltFaults, PreviousRangeMarkBecomesTheLodGroupWord) {
  for (int op : {73, 3}) {
    SCOPED_TRACE(op);
    // Three chained levels: the second and third continue the range before
    // them, so the parent's check lets only one of them draw at a time.
    const std::string bytes =
        Palettes() + flt_test::Push() + flt_test::Group("g") + flt_test::Push() +
        LodWithTriangle(op, "near", 100, 0, 0) +
        LodWithTriangle(op, "mid", 300, 100, 0x80000000u) +
        LodWithTriangle(op, "far", 900, 300, 0x80000000u) + flt_test::Pop() + flt_test::Pop();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(bytes, &rc, "name=PREV");
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    ASSERT_NE(d, nullptr);
    const struct {
      const char *name;
      int word;
    } want[] = {{"near", 0}, {"mid", 1}, {"far", 1}};
    for (const auto &w : want) {
      RX_OBD *l = Find(d, w.name);
      ASSERT_NE(l, nullptr) << w.name;
      EXPECT_EQ(l->lod_group, w.word) << w.name;
      int state = 0;
      RX_obd_inq_lod_state(l, &state);
      EXPECT_EQ(state, 1) << w.name;
    }
    RX_OBD *g = Find(d, "g");
    ASSERT_NE(g, nullptr);
    RX_obd_update(g);
    EXPECT_EQ(g->draw_all_children, 0);
    RX_obd_free(d);
  }
}

TEST_F(FltFaults, TextDirectiveTravelsAsTheDefinitionsData) {
  const int tri[] = {0, 1, 2};
  const std::string bytes =
      Palettes() + flt_test::Push() + flt_test::Group("g") +
      flt_test::Comment("#text hello there") + flt_test::Push() + flt_test::Polygon("p") +
      flt_test::Push() + flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop() +
      flt_test::Group("plain") + flt_test::Push() + flt_test::Polygon("q") + flt_test::Push() +
      flt_test::VertexList(tri, 3) + flt_test::Pop() + flt_test::Pop() + flt_test::Pop();
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportBytes(bytes, &rc, "name=TXT");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBD *g = Find(d, "g");
  ASSERT_NE(g, nullptr);
  int count = 0;
  ASSERT_EQ(RXI_obd_inq_data_count(g, &count), 0);
  ASSERT_EQ(count, 1);
  int size = 0;
  void *data = nullptr;
  ASSERT_EQ(RXI_obd_inq_data(g, 0, &size, &data), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, int(sizeof "hello there"));
  EXPECT_STREQ(static_cast<const char *>(data), "hello there");
  RX_OBD *plain = Find(d, "plain");
  ASSERT_NE(plain, nullptr);
  RXI_obd_inq_data_count(plain, &count);
  EXPECT_EQ(count, 0);
  RX_obd_free(d);
}

TEST_F(FltFaults, CutRecordsAfterARecordEndTheImport) {
  // Each case ends in a record whose length runs past the file's end; the
  // readers of the records that follow a record once read such a record
  // again and again.
  auto cut = [](const std::string &record) { return record.substr(0, record.size() - 8); };
  const std::string comment = flt_test::Comment("a long enough comment text");
  const std::string bbox = Rec(51, 28).Done();
  const std::string cases[] = {
      Palettes() + cut(comment),
      Palettes() + flt_test::Push() + flt_test::Group("g") + cut(comment),
      Palettes() + flt_test::Push() + flt_test::Group("g") + cut(bbox),
      Palettes() + flt_test::Push() + flt_test::Polygon("p") + cut(comment),
      Palettes() + flt_test::Push() + Rec(111, 156).Done() + cut(comment),
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    int rc = 0;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportBytes(cases[i], &rc, "name=CUT");
    cap.Stop();
    EXPECT_EQ(rc, -1) << "case " << i;
    EXPECT_EQ(d, nullptr) << "case " << i;
    EXPECT_EQ(RXI_obd_inq_open(1), nullptr) << "case " << i;
  }
}

TEST_F(FltFaults, AModelListWithoutPushFails) {
  const int tri[] = {0, 1, 2};
  std::string bytes = Palettes() + flt_test::Polygon("p") + flt_test::Push() +
                      flt_test::VertexList(tri, 3) + flt_test::Pop();
  int rc = 0;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportBytes(bytes, &rc, "name=NOPUSH");
  cap.Stop();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(cap.Err().find("does not begin with a push"), std::string::npos) << cap.Err();
}

FLTW_Model Part(const char *name) {
  FLTW_Model m;
  m.name = name;
  Tri(&fltw_add_node(&m.nodes, FLTW_OBJECT, "po"), "pt", 0, 0, 0);
  return m;
}

TEST_F(FltFaults, MatrixAfterAReferencePlacesItAndASecondReferenceCopies) {
  Write(Part("part"), "part.flt");
  FLTW_Model m;
  m.name = "host";
  FLTW_Node &a = fltw_add_node(&m.nodes, FLTW_EXTERNAL_REF, "a_reference_with_a_long_name");
  a.file = "part.flt";
  a.comment = "placed part";
  a.has_matrix = true;
  a.matrix[12] = 5;
  FLTW_Node &b = fltw_add_node(&m.nodes, FLTW_EXTERNAL_REF, "b");
  b.file = "part.flt";
  b.has_matrix = true;
  b.matrix[13] = 7;  // file y is toolkit -z
  int rc = -1;
  int verbosity = 0;
  R_msg_inq_verbosity(&verbosity);
  R_msg_set_verbosity(0);  // the import messages show each file read
  RX_OBD *d = Import(m, "host.flt", "name=HOST", &rc);
  R_msg_set_verbosity(verbosity);
  ASSERT_EQ(rc, 0) << err_;
  std::vector<RX_OBD *> parts;
  for (RX_OBD *c = d->child; c; c = c->next) parts.push_back(c);
  ASSERT_EQ(parts.size(), 2u);
  float p[3];
  RX_obd_inq_position(parts[0], p);
  EXPECT_NEAR(p[0], 5 * kU, 1e-4);
  RX_obd_inq_position(parts[1], p);
  EXPECT_NEAR(p[2], -7 * kU, 1e-4);
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 2);
  // The file was read once: one import message.
  size_t first = out_.find("part.flt as part");
  ASSERT_NE(first, std::string::npos) << out_;
  EXPECT_EQ(out_.find("part.flt as part", first + 1), std::string::npos) << out_;
}

TEST_F(FltFaults, ReferenceSettingsReadDirectlyForceObjectsOrSuppress) {
  Write(Part("part"), "part.flt");
  FLTW_Model m;
  m.name = "host2";
  for (int k = 0; k < 2; k++) {
    FLTW_Node &r = fltw_add_node(&m.nodes, FLTW_EXTERNAL_REF, k ? "b" : "a");
    r.file = "part.flt";
    r.has_matrix = true;
    r.matrix[12] = 5 + 5 * k;
  }
  struct Case {
    const char *direct, *object, *suppress;
    int children, polygons;  // children: definitions named "part"
    float xmax;              // file units
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 2, 2, 0},
      {"1", nullptr, nullptr, 0, 2, 11},  // read straight in, each placed
      {"1", "1", nullptr, 2, 2, 0},       // forced back to definitions
      {nullptr, nullptr, "1", 0, 0, 0},   // no references read
  };
  for (const Case &c : cases) {
    auto set = [](const char *name, const char *v) {
      if (v) setenv(name, v, 1);
      else unsetenv(name);
    };
    set("RX_ENV_MGL_EXTREF_FORCE_DIRECT", c.direct);
    set("RX_ENV_MGL_EXTREF_FORCE_OBJECT", c.object);
    set("RX_ENV_MGL_EXTREF_SUPPRESS_CALLS", c.suppress);
    int rc = -1;
    RX_OBD *d = Import(m, "host2.flt", "name=HOST2 structure=on", &rc);
    set("RX_ENV_MGL_EXTREF_FORCE_DIRECT", nullptr);
    set("RX_ENV_MGL_EXTREF_FORCE_OBJECT", nullptr);
    set("RX_ENV_MGL_EXTREF_SUPPRESS_CALLS", nullptr);
    ASSERT_EQ(rc, 0) << err_;
    if (!d) {
      EXPECT_EQ(c.polygons, 0);  // nothing in it: an empty model
      continue;
    }
    int children = 0;  // definitions of the referenced file
    for (RX_OBD *x = d->child; x; x = x->next) children += std::string(x->name) == "part";
    EXPECT_EQ(children, c.children) << (c.direct ? c.direct : "-");
    EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), c.polygons);
    if (c.xmax > 0) {
      RX_obd_update(d);
      float box[6];
      int state = 0;
      RX_obd_inq_bound_computed(d, box, &state);
      EXPECT_NEAR(box[1], c.xmax * kU, 1e-3);
      EXPECT_NEAR(box[0], 5 * kU, 1e-3);
    }
  }
}

TEST_F(FltFaults, AReferenceCycleIsReportedAndSkipped) {
  // a.flt names b.flt, which names a.flt again, and itself.
  FLTW_Model a = Part("a"), b = Part("b");
  fltw_add_node(&a.nodes, FLTW_EXTERNAL_REF, "to_b").file = "b.flt";
  fltw_add_node(&b.nodes, FLTW_EXTERNAL_REF, "to_a").file = "a.flt";
  fltw_add_node(&b.nodes, FLTW_EXTERNAL_REF, "to_b").file = "b.flt";
  Write(b, "b.flt");
  int rc = -1;
  RX_OBD *d = Import(a, "a.flt", "name=A", &rc);
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 2);  // a's and b's own triangles
  EXPECT_NE(err_.find("is being read"), std::string::npos) << err_;
}

FLTW_Model Nested(int depth) {
  FLTW_Model m;
  m.name = "deep";
  std::vector<FLTW_Node> *list = &m.nodes;
  for (int i = 0; i < depth; i++) {
    FLTW_Node &g = fltw_add_node(list, FLTW_GROUP, "g");
    if (i == depth - 1) Tri(&g, "t", 0, 0, 0);
    list = &g.children;
  }
  return m;
}

TEST_F(FltFaults, NestingIsCappedAt256Levels) {
  int rc = -1;
  // The deepest model the writer writes is read.
  RX_OBD *d = Import(Nested(255), "ok.flt", "name=OK", &rc);
  EXPECT_EQ(rc, 0) << err_;
  EXPECT_EQ(d ? Total(d, MGL_COUNT_POLYGONS) : -1, 1);
  // One level more (literal bytes: the writer refuses it) fails cleanly.
  std::string deep = Palettes() + flt_test::Push();
  for (int i = 0; i < 256; i++) deep += flt_test::Group("g") + flt_test::Push();
  for (int i = 0; i < 257; i++) deep += flt_test::Pop();
  krv_test::CaptureStreams deep_cap(true, true);
  d = flt_test::ImportBytes(deep, &rc, "name=DEEP");
  deep_cap.Stop();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(deep_cap.Err().find("nest deeper than 256"), std::string::npos) << deep_cap.Err();
  // Bare levels: 5,000 pushes without groups.
  std::string bytes = Palettes();
  for (int i = 0; i < 5000; i++) bytes += flt_test::Push();
  for (int i = 0; i < 5000; i++) bytes += flt_test::Pop();
  krv_test::CaptureStreams cap(true, true);
  d = flt_test::ImportBytes(bytes, &rc, "name=BARE");
  cap.Stop();
  EXPECT_EQ(rc, -1);
}

TEST_F(FltFaults, EachSwitchChildHasItsOwnDefinition) {
  FLTW_Model m;
  m.name = "swm";
  FLTW_Node &sw = fltw_add_node(&m.nodes, FLTW_SWITCH, "sw");
  sw.masks = {0x1, 0x2, 0x4};
  Tri(&fltw_add_node(&sw.children, FLTW_OBJECT, "c0"), "t0", 0, 0, 0);
  fltw_add_node(&sw.children, FLTW_GROUP, "c1");  // empty, kept in its place
  Tri(&sw, "own", 5, 0, 0);  // the switch's own face is no child
  FLTW_Node &c2 = fltw_add_node(&sw.children, FLTW_GROUP, "c2");
  Tri(&fltw_add_node(&c2.children, FLTW_OBJECT, "deeper"), "t2", 2, 0, 0);
  int rc = -1;
  RX_OBD *d = Import(m, "sw.flt", "name=SWM", &rc);
  ASSERT_EQ(rc, 0) << err_;
  RX_OBD *s = Find(d, "sw");
  ASSERT_NE(s, nullptr);
  std::vector<std::string> kids;
  for (RX_OBD *c = s->child; c; c = c->next) kids.push_back(c->name);
  EXPECT_EQ(kids, (std::vector<std::string>{"c0", "c1", "c2"}));
  EXPECT_EQ(Find(d, "deeper"), nullptr);  // only direct children
  EXPECT_EQ(Total(Find(d, "c2"), MGL_COUNT_POLYGONS), 1);
}

TEST_F(FltFaults, AMatrixAfterAFaceMovesItsVertices) {
  // osgconv writes the moved geode's faces each with the matrix: tri_b
  // stands at x 10..11, as OSG's reader places it.
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(krv_test::FixturePath("flt/tree.flt"), &rc,
                                   "name=TREEM structure=off");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_obd_update(d);
  float box[6];
  int state = 0;
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  float u = box[3];  // tri_a and tri_b reach up 1 in y
  EXPECT_FLOAT_EQ(box[0], 0.0f);
  EXPECT_FLOAT_EQ(box[1], 11 * u);
}

TEST_F(FltFaults, LongPolygonsAreCutIntoTrianglesThatCoverThem) {
  // A concave L of six corners: a fan from corner 0 would cover the missing
  // corner.
  FLTW_Model m;
  m.name = "ell";
  FLTW_Face &f = fltw_add_face(&fltw_add_node(&m.nodes, FLTW_OBJECT, "o"), "L");
  const double xy[6][2] = {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};
  for (const auto &c : xy) fltw_face_vertex(&f, c[0], c[1], 0);
  int rc = -1;
  RX_OBD *d = Import(m, "ell.flt", "name=ELL tmesh=off", &rc);
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_EQ(Total(d, MGL_COUNT_TRIANGLES), 4);
  // Drawn: the triangles' area is the L's (3 square units) and no point
  // lies in the missing corner.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  PRL_rec_clear();
  uint32_t list = 0;
  RXI_obd_inq_current_item(Find(d, "o") ? Find(d, "o") : d, &list);
  ASSERT_NE(list, 0u);
  glCallList(list);
  glFinish();
  double area = 0;
  int triangles = 0;
  for (const PrlRecBlock &b : PRL_rec_blocks())
    for (const PrlFace &t : b.faces) {
      const float *v[3];
      for (int k = 0; k < 3; k++)
        v[k] = &b.vertices[size_t(t.idx[k]) * size_t(b.header.stride) + size_t(b.header.off_pos)];
      // x and -z are the file's x and y
      double cross = (v[1][0] - v[0][0]) * -(v[2][2] - v[0][2]) -
                     -(v[1][2] - v[0][2]) * (v[2][0] - v[0][0]);
      area += std::fabs(cross) / 2;
      triangles++;
      // No triangle's centre lies in the missing corner.
      float cx = (v[0][0] + v[1][0] + v[2][0]) / 3, cy = -(v[0][2] + v[1][2] + v[2][2]) / 3;
      EXPECT_FALSE(cx > 1.0f * kU && cy > 1.0f * kU) << cx << " " << cy;
    }
  EXPECT_EQ(triangles, 4);
  EXPECT_NEAR(area, 3 * kU * kU, 1e-2);
}

TEST_F(FltFaults, SubfacesAreRaisedAndNeverFeedTheSurface) {
  FLTW_Model m;
  m.name = "sub";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  FLTW_Face &base = fltw_add_face(&o, "base");
  for (const auto &c : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
    fltw_face_vertex(&base, c.first, c.second, 0);
  FLTW_Face sub;
  sub.name = "decal";  // reaching beyond its face, to be found by a query
  fltw_face_vertex(&sub, 0, 0, 0);
  fltw_face_vertex(&sub, 3, 0, 0);
  fltw_face_vertex(&sub, 0, 0.5, 0);
  base.subfaces.push_back(sub);
  FLTW_Face &wire = Tri(&o, "wire", 5, 0, 0);
  wire.draw_type = FLTW_DRAW_WIRE_CLOSED;
  setenv("RX_ENV_MGL_SUBFACES_STENCIL", "0", 1);
  setenv("RX_ENV_MGL_SUBFACES_RAISE", "0.5", 1);
  int rc = -1;
  RX_OBD *d = Import(m, "sub.flt", "name=SUB geometry=on", &rc);
  unsetenv("RX_ENV_MGL_SUBFACES_STENCIL");
  unsetenv("RX_ENV_MGL_SUBFACES_RAISE");
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_EQ(Total(d, MGL_COUNT_POLYGONS), 3);
  RX_obd_update(d);
  float box[6];
  int state = 0;
  RX_obd_inq_bound_computed(d, box, &state);
  EXPECT_FLOAT_EQ(box[3], 0.5f);  // the subface, raised along its normal
  RX_Geo *surface = nullptr;
  RX_geo_inq_by_name("SUB", &surface);
  ASSERT_NE(surface, nullptr);
  RX_GeoFace *face = nullptr;
  RX_geo_inq_face_xz(surface, nullptr, 0.5f * kU, -0.5f * kU, &face);
  EXPECT_NE(face, nullptr);  // the face itself
  face = nullptr;
  RX_geo_inq_face_xz(surface, nullptr, 2.5f * kU, -0.05f * kU, &face);
  EXPECT_EQ(face, nullptr);  // only the subface is there
  face = nullptr;
  RX_geo_inq_face_xz(surface, nullptr, 5.2f * kU, -0.2f * kU, &face);
  EXPECT_EQ(face, nullptr);  // a wireframe face
}

TEST_F(FltFaults, BillboardFacesBecomeTemplatesAtTheirCentres) {
  FLTW_Model m;
  m.name = "trees";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  const int modes[] = {FLTW_BILLBOARD_AXIAL, FLTW_BILLBOARD_POINT};
  for (int k = 0; k < 2; k++) {
    FLTW_Face &f = fltw_add_face(&o, k ? "sprite" : "tree");
    f.billboard = modes[k];
    double x = 10 + 5 * k;  // a standing quad, x .. x + 2, z 0 .. 2
    fltw_face_vertex(&f, x, 0, 0);
    fltw_face_vertex(&f, x + 2, 0, 0);
    fltw_face_vertex(&f, x + 2, 0, 2);
    fltw_face_vertex(&f, x, 0, 2);
  }
  Tri(&o, "ground", 0, 0, 0);
  int rc = -1;
  RX_OBD *d = Import(m, "trees.flt", "name=TREES", &rc);
  ASSERT_EQ(rc, 0) << err_;
  for (int k = 0; k < 2; k++) {
    char tname[32];
    snprintf(tname, sizeof tname, "__mgl_template_%03d", k);
    RX_OBD *t = Find(d, tname);
    ASSERT_NE(t, nullptr) << tname;
    int mode = 0;
    RX_obd_inq_template_mode(t, &mode);
    EXPECT_EQ(mode, k ? 2 : 1);
    if (k == 0) {
      EXPECT_FLOAT_EQ(t->template_axis[1], 1.0f);
    }
    float p[3];
    RX_obd_inq_position(t, p);
    EXPECT_NEAR(p[0], (11 + 5 * k) * kU, 1e-4);
    EXPECT_NEAR(p[1], 1 * kU, 1e-4);
    EXPECT_NEAR(p[2], 0, 1e-4);
    float box[6];
    int state = 0;
    RX_obd_inq_bound(t, box, &state);
    EXPECT_NEAR(box[0], -kU, 1e-4);  // the face about its centre
    EXPECT_NEAR(box[1], kU, 1e-4);
  }
  // Switched off, the faces stay where they are.
  setenv("RX_ENV_MGL_NO_TEMPLATES", "1", 1);
  RX_OBD *e = Import(m, "trees2.flt", "name=TREES2", &rc);
  unsetenv("RX_ENV_MGL_NO_TEMPLATES");
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Find(e, "__mgl_template_000"), nullptr);
}

// The template level-of-detail setting: each template is drawn out to the
// distance where its turning box's half width looks that many radians.
TEST_F(FltFaults, TemplateLevelOfDetailSetting) {
  FLTW_Model m;
  m.name = "grove";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  FLTW_Face &f = fltw_add_face(&o, "tree");
  f.billboard = FLTW_BILLBOARD_AXIAL;
  // A standing quad 4 wide and 2 high: half widths 2 (across) and 1 (up).
  fltw_face_vertex(&f, 10, 0, 0);
  fltw_face_vertex(&f, 14, 0, 0);
  fltw_face_vertex(&f, 14, 0, 2);
  fltw_face_vertex(&f, 10, 0, 2);
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "sign");
  g.comment = "#template type=point position=(20,0,0)";
  Tri(&g, "plate", 20, 0, 0);  // corners 0 and 1 from the position
  struct Case {
    const char *value;  // null: unset
    int state;
    float tree_far, sign_far;  // file units
  };
  const Case cases[] = {
      {nullptr, 0, 0, 0},     // off unless set
      {"", 1, 100, 50},       // set empty: 0.02
      {"0.5", 1, 4, 2},
      {"0", 0, 0, 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    if (c.value) setenv("RX_ENV_MGL_TEMPLATE_LOD", c.value, 1);
    int rc = -1;
    std::string file = "grove" + std::to_string(n++) + ".flt";
    RX_OBD *d = Import(m, file.c_str(), ("name=GROVE" + std::to_string(n)).c_str(), &rc);
    unsetenv("RX_ENV_MGL_TEMPLATE_LOD");
    ASSERT_EQ(rc, 0) << err_;
    std::vector<RX_OBD *> templates;
    std::function<void(RX_OBD *)> walk = [&](RX_OBD *x) {
      if (std::string(x->name).rfind("__mgl_template_", 0) == 0) templates.push_back(x);
      for (RX_OBD *k = x->child; k; k = k->next) walk(k);
    };
    walk(d);
    ASSERT_EQ(templates.size(), 2u) << (c.value ? c.value : "unset");
    for (RX_OBD *t : templates) {
      int mode = 0, state = -1;
      RX_obd_inq_template_mode(t, &mode);
      RX_obd_inq_lod_state(t, &state);
      EXPECT_EQ(state, c.state) << (c.value ? c.value : "unset");
      float lo = -1, hi = -1;
      RX_obd_inq_lod_range(t, &lo, &hi);
      EXPECT_EQ(lo, 0.0f);
      EXPECT_NEAR(hi, (mode == 1 ? c.tree_far : c.sign_far) * kU, 1e-3 * kU) << mode;
    }
  }
}

TEST_F(FltFaults, AnimationStepsWithTheFrameNumberForEveryInstance) {
  FLTW_Model m;
  m.name = "an";
  FLTW_Node &a = fltw_add_node(&m.nodes, FLTW_GROUP, "a");
  a.animation = 1;
  for (int i = 0; i < 3; i++)
    Tri(&fltw_add_node(&a.children, FLTW_OBJECT, ("f" + std::to_string(i)).c_str()), "t", i, 0,
        0);
  int rc = -1;
  RX_OBD *d = Import(m, "an.flt", "name=AN", &rc);
  ASSERT_EQ(rc, 0) << err_;
  RX_OBD *anim = Find(d, "__mgl_anim_000");
  ASSERT_NE(anim, nullptr);
  ASSERT_EQ(anim->update_cb, &mgl_anim_sequence_callback);
  // The definition carries a 20-byte user block; each instance makes its
  // own block on its first call.
  int size = 0;
  void *block = nullptr;
  ASSERT_EQ(RX_obd_inq_user_data(anim, &size, &block), 0);
  EXPECT_EQ(size, 20);
  RX_OBI *one = nullptr, *two = nullptr;
  ASSERT_EQ(RX_obi_instance(anim, &one), 0);
  ASSERT_EQ(RX_obi_instance(anim, &two), 0);
  auto shown = [](RX_OBI *obi) {
    std::string s;
    RX_OBI *c = nullptr;
    RX_obi_inq_child(obi, &c);
    for (; c; c = c->next) {
      int state = 0;
      RX_obi_inq_draw_state(c, &state);
      s += state ? '1' : '0';
    }
    return s;
  };
  const char *const want[] = {"100", "010", "001", "100"};
  for (int frame = 0; frame < 4; frame++) {
    RXI_frame_stats_update();
    // Two instances, one of them called twice in the frame.
    mgl_anim_sequence_callback(one, nullptr);
    mgl_anim_sequence_callback(two, nullptr);
    mgl_anim_sequence_callback(one, nullptr);
    EXPECT_EQ(shown(one), want[frame]) << frame;
    EXPECT_EQ(shown(two), want[frame]) << frame;
  }
}

// Each face on a model's surface is owned by the definition it was read
// into (the part it belongs to), not by the model: a hit can then name the
// part. The surface stays the model's, hung on its top definition alone.
TEST_F(FltFaults, SurfaceFacesBelongToTheirPartsDefinitions) {
  FLTW_Model m;
  m.name = "parts";
  Tri(&fltw_add_node(&m.nodes, FLTW_OBJECT, "a"), "t", 0, 0, 0);
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "g");
  Tri(&fltw_add_node(&g.children, FLTW_OBJECT, "b"), "t", 5, 0, 0);
  Tri(&fltw_add_node(&g.children, FLTW_OBJECT, "b"), "t", 9, 0, 0);
  int rc = -1;
  RX_OBD *d = Import(m, "parts.flt", "name=PARTS structure=on geometry=on", &rc);
  ASSERT_EQ(rc, 0) << err_;
  RX_Geo *surface = nullptr;
  RX_geo_inq_by_name("PARTS", &surface);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->definition, d);
  EXPECT_EQ(d->surface, surface);
  std::vector<std::string> owners;
  for (RX_GeoFace *f = surface->faces; f; f = f->next) {
    ASSERT_NE(f->definition, nullptr);
    owners.push_back(f->definition->name);
    EXPECT_EQ(f->definition->surface, f->definition == d ? surface : nullptr);
    RX_OBD *up = f->definition;
    while (up && up != d) up = up->parent;
    EXPECT_EQ(up, d);  // a part of this model
  }
  EXPECT_EQ(owners, (std::vector<std::string>{"a", "b", "b"}));
  EXPECT_NE(Find(d, "b"), nullptr);
}

}  // namespace
