// Directives that steer drawing for a subtree: alpha method and threshold,
// hlhsr, graphics; their GL effect is read from the recording back end's
// log while the model's lists run.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "flt_local.h"
#include "flt_test_support.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "prl_local.h"
#include "prl_public.h"
#include "prl_rec.h"
#include "rx_db_public.h"
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_math_public.h"

namespace {

class FltDirectives : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }
  RX_OBD *Import(const FLTW_Model &m, const std::string &options) {
    std::string path = dir_.Path() + "/" + m.name + ".flt", error;
    EXPECT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = flt_test::ImportFile(path, &rc, options);
    cap.Stop();
    EXPECT_EQ(rc, 0) << cap.Err();
    return d;
  }
  krv_test::ScratchDir dir_;
};

void Tri(FLTW_Node *n, double x) {
  FLTW_Face &f = fltw_add_face(n, "t");
  f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  fltw_face_vertex(&f, x, 0, 0);
  fltw_face_vertex(&f, x + 1, 0, 0);
  fltw_face_vertex(&f, x, 1, 0);
}

void CallLists(RX_OBD *d) {
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  if (list) glCallList(list);
  for (RX_OBD *c = d->child; c; c = c->next) CallLists(c);
}

// Runs every list of the tree, in tree order, and returns the log.
std::vector<std::string> RunLists(RX_OBD *d) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -100, 100, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  PRL_rec_clear();
  CallLists(d);
  glFinish();
  return PRL_rec_log();
}

int Find(const std::vector<std::string> &log, const std::string &prefix, int from = 0) {
  for (size_t i = size_t(from); i < log.size(); i++)
    if (log[i].rfind(prefix, 0) == 0) return int(i);
  return -1;
}

TEST_F(FltDirectives, AlphaMethodAndHlhsrHoldForTheSubtree) {
  FLTW_Model m;
  m.name = "alpha";
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "g");
  g.comment = "#alpha_method method=af;#alpha_threshold=0.25;#hlhsr=off";
  Tri(&fltw_add_node(&g.children, FLTW_OBJECT, "inner"), 0);
  Tri(&fltw_add_node(&m.nodes, FLTW_GROUP, "after"), 5);
  for (const char *options : {"name=ALPHA structure=off tmesh=off", "name=ALPHA2 tmesh=on"}) {
    SCOPED_TRACE(options);
    RX_OBD *d = Import(m, options);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> log = RunLists(d);
    std::string all;
    for (const std::string &l : log) all += l + "\n";
    int on = Find(log, "alpha_test_enable 1");
    ASSERT_GE(on, 0) << all;
    int func = Find(log, "alpha_func 0x204 0.25", on);
    int depth_off = Find(log, "depth_state test=0", on);
    int first = Find(log, "faces", on);
    int off = Find(log, "alpha_test_enable 0", on);
    int second = Find(log, "faces", off);
    EXPECT_GE(func, 0) << all;
    EXPECT_GE(depth_off, 0) << all;
    EXPECT_LT(depth_off, first) << all;
    EXPECT_GT(first, on) << all;
    EXPECT_GT(off, first) << all;  // the inner face is drawn with the test
    EXPECT_GT(second, off) << all;  // the next group's without it
    EXPECT_GE(Find(log, "depth_state test=1", first), 0) << all;
  }
}

// The line width in force at each batch of lines the tree's lists hold, in
// list order (the width starts at 1).
std::vector<float> WidthsAtLines(RX_OBD *d) {
  std::vector<float> widths;
  float width = 1.0f;
  std::vector<RX_OBD *> order{d};
  for (size_t i = 0; i < order.size(); i++)
    for (RX_OBD *c = order[i]->child; c; c = c->next) order.push_back(c);
  for (RX_OBD *x : order) {
    uint32_t list = 0;
    RXI_obd_inq_current_item(x, &list);
    if (!list) continue;
    int offset = 0;
    void *record = nullptr;
    while (RXK_prl_inq_list_offset_next_temp(list, offset, &offset) == 0) {
      if (RXK_prl_inq_list_pointer_temp(list, offset, &record) != 0 || !record) break;
      const uint8_t *r = static_cast<const uint8_t *>(record);
      uint32_t op;
      memcpy(&op, r, sizeof op);
      if (op == RXK_PRL_OP_glLineWidth) memcpy(&width, r + 8, sizeof width);
      if (op == RXK_PRL_OP_LINES) widths.push_back(width);
    }
  }
  return widths;
}

// A face drawn as lines with a width of its own, of 1 or less too, leaves
// the width at 1 for the faces drawn after it.
TEST_F(FltDirectives, LineWidthOfAWireFaceIsItsOwn) {
  FLTW_Model m;
  m.name = "wires";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  const char *comments[] = {"#linewidth=0.5", "", "#linewidth=1", "", "#linewidth=3", ""};
  for (int i = 0; i < 6; i++) {
    FLTW_Face &f = fltw_add_face(&o, "w");
    f.draw_type = FLTW_DRAW_WIRE;
    f.comment = comments[i];
    fltw_face_vertex(&f, i, 0, 0);
    fltw_face_vertex(&f, i + 1, 0, 0);
    fltw_face_vertex(&f, i, 1, 0);
  }
  RX_OBD *d = Import(m, "name=WIRES tmesh=off");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(WidthsAtLines(d), (std::vector<float>{0.5f, 1, 1, 1, 3, 1}));
}

TEST_F(FltDirectives, GraphicsOffMakesTheSurfaceOnly) {
  FLTW_Model m;
  m.name = "ghost";
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "hidden");
  g.comment = "#graphics=off";
  Tri(&fltw_add_node(&g.children, FLTW_OBJECT, "o"), 0);
  Tri(&fltw_add_node(&m.nodes, FLTW_GROUP, "seen"), 5);
  RX_OBD *d = Import(m, "name=GHOST geometry=on tmesh=off");
  ASSERT_NE(d, nullptr);
  int polygons = 0, triangles = 0;
  RX_obd_inq_total_count(d, MGL_COUNT_POLYGONS, &polygons);
  RX_obd_inq_total_count(d, MGL_COUNT_TRIANGLES, &triangles);
  EXPECT_EQ(polygons, 2);
  EXPECT_EQ(triangles, 1);
  std::vector<std::string> log = RunLists(d);
  int drawn = 0;
  for (const PrlRecBlock &b : PRL_rec_blocks()) drawn += int(b.faces.size());
  EXPECT_EQ(drawn, 1);
  RX_Geo *surface = nullptr;
  RX_geo_inq_by_name("GHOST", &surface);
  ASSERT_NE(surface, nullptr);
  RX_GeoFace *face = nullptr;
  float u = mgl_unit_factor(0, 1);
  RX_geo_inq_face_xz(surface, nullptr, 0.2f * u, -0.2f * u, &face);
  EXPECT_NE(face, nullptr);  // the hidden face still carries vehicles
}

TEST_F(FltDirectives, GeometryNamesTheSurfaceOfASubtree) {
  FLTW_Model m;
  m.name = "roads";
  FLTW_Node &road = fltw_add_node(&m.nodes, FLTW_GROUP, "road");
  road.comment = "#geometry name=ROADWAY";
  Tri(&fltw_add_node(&road.children, FLTW_OBJECT, "o"), 0);
  Tri(&fltw_add_node(&m.nodes, FLTW_GROUP, "field"), 5);
  RX_OBD *d = Import(m, "name=ROADS geometry=on");
  ASSERT_NE(d, nullptr);
  RX_Geo *model = nullptr, *roadway = nullptr;
  RX_geo_inq_by_name("ROADS", &model);
  RX_geo_inq_by_name("ROADWAY", &roadway);
  ASSERT_TRUE(model && roadway);
  float u = mgl_unit_factor(0, 1);
  RX_GeoFace *face = nullptr;
  RX_geo_inq_face_xz(roadway, nullptr, 0.2f * u, -0.2f * u, &face);
  EXPECT_NE(face, nullptr);  // the road's face is the roadway's
  face = nullptr;
  RX_geo_inq_face_xz(model, nullptr, 0.2f * u, -0.2f * u, &face);
  EXPECT_EQ(face, nullptr);  // and not the model's
  face = nullptr;
  RX_geo_inq_face_xz(model, nullptr, 5.2f * u, -0.2f * u, &face);
  EXPECT_NE(face, nullptr);
}

TEST_F(FltDirectives, OutlineDrawsTheSubtreesEdgesInADefinitionOfTheirOwn) {
  ASSERT_EQ(RXI_env_set_value(RX_ENV_CODE_OUTLINE_FOR_AA, 1), 0);
  FLTW_Model m;
  m.name = "outl";
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "edged");
  g.comment = "#outline";
  FLTW_Node &o = fltw_add_node(&g.children, FLTW_OBJECT, "o");
  Tri(&o, 0);
  Tri(&o, 3);
  Tri(&fltw_add_node(&m.nodes, FLTW_GROUP, "plain"), 6);
  RX_OBD *d = Import(m, "name=OUTL");
  ASSERT_NE(d, nullptr);
  RX_OBD *outline = nullptr;
  for (RX_OBD *c = d->child; c; c = c->next)
    for (RX_OBD *x = c; x; x = x->child)
      if (std::string(x->name).rfind("__mgl_outline_", 0) == 0) outline = x;
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->parent ? std::string(outline->parent->name) : "", "edged");
  EXPECT_EQ(outline->alpha_state, 1);
  // Its list: the two triangles' edges as smooth blended lines.
  PRL_rec_clear();
  uint32_t list = 0;
  RXI_obd_inq_current_item(outline, &list);
  ASSERT_NE(list, 0u);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -100, 100, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glCallList(list);
  glFinish();
  int line_vertices = 0;
  for (const PrlRecBlock &b : PRL_rec_blocks())
    if (b.header.type == PRL_BLOCK_LINES) line_vertices += b.header.vertex_count;
  EXPECT_GE(line_vertices, 6);
  bool blended = false;
  for (const std::string &l : PRL_rec_log()) blended = blended || l == "blend_enable 1";
  EXPECT_TRUE(blended);
  RXI_env_set_value(RX_ENV_CODE_OUTLINE_FOR_AA, 0);
}

// The vertices a list draws as blocks of one type (every type with 0).
std::vector<std::array<float, 3>> ListVertices(uint32_t list, uint32_t type) {
  std::vector<std::array<float, 3>> out;
  if (!list) return out;
  PRL_rec_clear();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glCallList(list);
  glFinish();
  for (const PrlRecBlock &b : PRL_rec_blocks()) {
    if (type && b.header.type != type) continue;
    for (int v = 0; v < b.header.vertex_count; v++) {
      const float *p = &b.vertices[size_t(v) * size_t(b.header.stride) + size_t(b.header.off_pos)];
      out.push_back({p[0], p[1], p[2]});
    }
  }
  return out;
}

// Positions (rounded to a thousandth) of the vertices a definition's list
// draws as blocks of one type.
std::set<std::array<long, 3>> ListPositions(RX_OBD *d, uint32_t type, int *count) {
  std::set<std::array<long, 3>> out;
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  for (const std::array<float, 3> &p : ListVertices(list, type)) {
    out.insert({std::lround(p[0] * 1000), std::lround(p[1] * 1000), std::lround(p[2] * 1000)});
    if (count) (*count)++;
  }
  return out;
}

void Outlines(RX_OBD *d, std::vector<RX_OBD *> *out) {
  for (RX_OBD *c = d->child; c; c = c->next) {
    if (std::string(c->name).rfind("__mgl_outline_", 0) == 0) out->push_back(c);
    Outlines(c, out);
  }
}

// Faces in child definitions with placements of their own (here a degree
// of freedom's frame at its origin) are outlined in those definitions, on
// their corners as drawn there.
TEST_F(FltDirectives, OutlinesFollowFacesIntoPlacedChildDefinitions) {
  ASSERT_EQ(RXI_env_set_value(RX_ENV_CODE_OUTLINE_FOR_AA, 1), 0);
  FLTW_Model m;
  m.name = "arms";
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "edged");
  g.comment = "#outline";
  Tri(&fltw_add_node(&g.children, FLTW_OBJECT, "o"), 0);
  FLTW_Node &arm = fltw_add_node(&g.children, FLTW_DOF, "arm");
  arm.dof.origin[0] = 10;
  arm.dof.origin[1] = 2;
  arm.dof.point_x[0] = 10;  // the frame turned a quarter about z
  arm.dof.point_x[1] = 3;
  arm.dof.point_xy[0] = 9;
  arm.dof.point_xy[1] = 2;
  Tri(&fltw_add_node(&arm.children, FLTW_OBJECT, "o2"), 10);
  RX_OBD *d = Import(m, "name=ARMS");
  ASSERT_NE(d, nullptr);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-100, 100, -100, 100, -100, 100);
  std::vector<RX_OBD *> outlines;
  Outlines(d, &outlines);
  ASSERT_EQ(outlines.size(), 2u);
  std::set<std::string> parents;
  for (RX_OBD *o : outlines) {
    ASSERT_NE(o->parent, nullptr);
    parents.insert(o->parent->name);
    int lines = 0, faces = 0;
    std::set<std::array<long, 3>> edge = ListPositions(o, PRL_BLOCK_LINES, &lines);
    std::set<std::array<long, 3>> face = ListPositions(o->parent, PRL_BLOCK_FACES, &faces);
    EXPECT_EQ(lines, 6) << o->parent->name;  // three segments
    EXPECT_EQ(edge.size(), 3u) << o->parent->name;
    EXPECT_EQ(faces, 3) << o->parent->name;  // one triangle in each
    EXPECT_EQ(edge, face) << o->parent->name;  // the loop is on its face's corners
  }
  EXPECT_EQ(parents.count("edged"), 1u);
  RXI_env_set_value(RX_ENV_CODE_OUTLINE_FOR_AA, 0);
}

// Where an instance tree draws its vertices: each instance's list through
// its world matrix, rounded to a thousandth.
std::set<std::array<long, 3>> WorldPositions(RX_OBI *root) {
  std::set<std::array<long, 3>> out;
  std::vector<RX_OBI *> walk = {root};
  while (!walk.empty()) {
    RX_OBI *o = walk.back();
    walk.pop_back();
    uint32_t list = 0;
    float m[16];
    if (RXK_obi_inq_list_prl(o, &list) == 0 && list && RX_obi_inq_matrix_world(o, m) == 0)
      for (const std::array<float, 3> &p : ListVertices(list, 0)) {
        float w[3];
        RX_vec_mul_mat4(p.data(), m, w);
        out.insert({std::lround(w[0] * 1000), std::lround(w[1] * 1000), std::lround(w[2] * 1000)});
      }
    RX_OBI *child = nullptr;
    for (RX_obi_inq_child(o, &child); child; RX_obi_inq_sibling(child, &child)) walk.push_back(child);
  }
  return out;
}

// The import's scale sizes an articulation as it sizes the geometry: its
// parts stay where the file puts them, scaled, and turn about their own
// origins, scaled; with a frame of its own (a degree of freedom turned a
// quarter) and without (an authored #articulate).
TEST_F(FltDirectives, ImportScaleAppliesToArticulationOrigins) {
  FLTW_Model m;
  m.name = "artics";
  m.units = 4;  // feet, the toolkit's unit
  Tri(&fltw_add_node(&m.nodes, FLTW_OBJECT, "base"), 0);
  FLTW_Node &lever = fltw_add_node(&m.nodes, FLTW_GROUP, "lever");
  lever.comment = "#articulate pos=(20,0,0)";
  Tri(&fltw_add_node(&lever.children, FLTW_OBJECT, "o1"), 20);
  FLTW_Node &arm = fltw_add_node(&m.nodes, FLTW_DOF, "arm");
  arm.dof.origin[0] = 10;
  arm.dof.point_x[0] = 10;  // the frame turned a quarter about z
  arm.dof.point_x[1] = 1;
  arm.dof.point_xy[0] = 9;
  Tri(&fltw_add_node(&arm.children, FLTW_OBJECT, "o2"), 10);
  const std::set<std::array<long, 3>> file = {
      {0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {20000, 0, 0}, {21000, 0, 0}, {20000, 1000, 0},
      {10000, 0, 0}, {11000, 0, 0}, {10000, 1000, 0}};
  for (float k : {1.0f, 0.25f}) {
    SCOPED_TRACE(k);
    char options[96];
    snprintf(options, sizeof options, "name=ARTICS%d scale=(%g,%g,%g)", int(k * 100), double(k),
             double(k), double(k));
    RX_OBD *d = Import(m, options);
    ASSERT_NE(d, nullptr);
    RX_OBI *obi = nullptr;
    ASSERT_EQ(RX_obi_instance(d, &obi), 0);
    // File (x, y, z) is the toolkit's (x, z, -y).
    std::set<std::array<long, 3>> want;
    for (const std::array<long, 3> &p : file)
      want.insert({std::lround(double(p[0]) * k), std::lround(double(p[2]) * k),
                   std::lround(-double(p[1]) * k)});
    EXPECT_EQ(WorldPositions(obi), want);
    // Each part turned a quarter about the toolkit's y (the file's z): its
    // corner at the origin stays, the one a unit along x goes to -z.
    const struct {
      const char *path;
      float x;
    } parts[] = {{".../lever", 20}, {".../arm", 10}};
    for (const auto &p : parts) {
      SCOPED_TRACE(p.path);
      RX_OBI *part = nullptr;
      ASSERT_EQ(RX_obi_find_child(obi, p.path, &part), 0);
      ASSERT_NE(part, nullptr);
      ASSERT_EQ(RX_obi_set_rotation_y(part, float(M_PI / 2)), 0);
      std::set<std::array<long, 3>> got = WorldPositions(part);
      EXPECT_EQ(got.count({std::lround(p.x * k * 1000), 0, 0}), 1u);
      EXPECT_EQ(got.count({std::lround(p.x * k * 1000), 0, -std::lround(k * 1000)}), 1u);
    }
    RX_obi_free(obi);
  }
}

}  // namespace
