// The OpenFlight writer: a small model against its literal bytes, what the
// format cannot hold refused, and a model of every record kind read back by
// our loader and by OpenSceneGraph's osgconv.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "flt_local.h"
#include "flt_test_support.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"

namespace {

// Hex text (blanks ignored) to bytes; "z<n>" stands for n zero bytes.
std::vector<uint8_t> Hex(const std::string &text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word[0] == 'z') {
      out.resize(out.size() + size_t(std::stoi(word.substr(1))), 0);
      continue;
    }
    for (size_t i = 0; i + 1 < word.size(); i += 2)
      out.push_back(uint8_t(std::stoi(word.substr(i, 2), nullptr, 16)));
  }
  return out;
}

FLTW_Model Triangle() {
  FLTW_Model m;
  m.name = "tri";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  FLTW_Face &f = fltw_add_face(&o, "f");
  fltw_face_color(&f, 255, 0, 0);
  fltw_face_vertex(&f, 0, 0, 0);
  fltw_face_vertex(&f, 1, 0, 0);
  fltw_face_vertex(&f, 0, 1, 0);
  return m;
}

TEST(FltWrite, SmallModelLiteralBytes) {
  FLTW_Model m = Triangle();
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_EQ(fltw_write(&m, &bytes, &error), 0) << error;
  const std::string want =
      // header: revision 1610, multiplier 1, metres, doubles, OpenFlight origin
      "0001 0140 74726900 00000000 0000064A z44 0001 00 z63 0001 00000064 z188"
      // colour palette: entry 0 red (alpha, blue, green, red)
      " 0020 1084 z128 FF0000FF z4092"
      // vertex palette of three 40-byte vertices without colour
      " 0043 0008 00000080"
      " 0044 0028 0000 2000 z24 00000000 FFFFFFFF"
      " 0044 0028 0000 2000 3FF0000000000000 z16 00000000 FFFFFFFF"
      " 0044 0028 0000 2000 z8 3FF0000000000000 z8 00000000 FFFFFFFF"
      " 000A 0004"
      // object "o"
      " 0004 001C 6F000000 00000000 z16"
      " 000A 0004"
      // face "f": no detail texture, texture, material; colour index 127
      " 0005 0050 66000000 00000000 z14 FFFF FFFF FFFF z8 0000 0000 00000000 00 z7"
      " 00000000 00000000 FFFF 0000 0000007F FFFFFFFF 0000 FFFF"
      " 000A 0004 0048 0010 00000008 00000030 00000058 000B 0004"
      " 000B 0004 000B 0004";
  std::vector<uint8_t> expect = Hex(want);
  ASSERT_EQ(bytes.size(), expect.size());
  for (size_t i = 0; i < bytes.size(); i++) ASSERT_EQ(bytes[i], expect[i]) << "byte " << i;
  // Same description, same bytes.
  std::vector<uint8_t> again;
  ASSERT_EQ(fltw_write(&m, &again, &error), 0);
  EXPECT_EQ(again, bytes);
}

TEST(FltWrite, WhatTheFormatCannotHoldIsAnError) {
  struct Case {
    const char *what;
    void (*spoil)(FLTW_Model *);
    const char *message;
  };
  const Case cases[] = {
      {"long texture name",
       [](FLTW_Model *m) {
         m->nodes[0].faces[0].texture = fltw_add_texture(m, std::string(200, 'a').c_str());
       },
       "longer than 199"},
      {"too few corners", [](FLTW_Model *m) { m->nodes[0].faces[0].vertices.resize(2); },
       "too few"},
      {"too many corners", [](FLTW_Model *m) { m->nodes[0].faces[0].vertices.resize(16383); },
       "do not fit one vertex list"},
      {"1025 colours",
       [](FLTW_Model *m) {
         for (int i = 0; i < 1025; i++) {
           FLTW_Face f = m->nodes[0].faces[0];
           fltw_face_color(&f, i & 255, i >> 8, 0);
           m->nodes[0].faces.push_back(f);
         }
       },
       "more than 1024"},
      {"bad light mode", [](FLTW_Model *m) { m->nodes[0].faces[0].light_mode = 4; },
       "light mode"},
      {"bad draw type", [](FLTW_Model *m) { m->nodes[0].faces[0].draw_type = 5; }, "draw type"},
      {"material not in list", [](FLTW_Model *m) { m->nodes[0].faces[0].material = 3; },
       "material 3"},
      {"switch mask words", [](FLTW_Model *m) {
         FLTW_Node &s = fltw_add_node(&m->nodes, FLTW_SWITCH, "s");
         s.words_per_mask = 2;
         s.masks = {1, 2, 3};
       },
       "whole masks"},
      {"switch too large", [](FLTW_Model *m) {
         FLTW_Node &s = fltw_add_node(&m->nodes, FLTW_SWITCH, "s");
         s.masks.resize(16400);
       },
       "exceed one switch record"},
      {"comment too long",
       [](FLTW_Model *m) { m->nodes[0].comment = std::string(65532, 'x'); }, "comment"},
      {"reference with children", [](FLTW_Model *m) {
         FLTW_Node &x = fltw_add_node(&m->nodes, FLTW_EXTERNAL_REF, "x");
         x.file = "a.flt";
         fltw_add_node(&x.children, FLTW_GROUP, "g");
       },
       "holds no faces"},
      {"reference name", [](FLTW_Model *m) {
         fltw_add_node(&m->nodes, FLTW_EXTERNAL_REF, "x").file = std::string(250, 'f');
       },
       "external file name"},
      {"replicate without matrix", [](FLTW_Model *m) { m->nodes[0].replicate = 2; },
       "needs a matrix"},
      {"units", [](FLTW_Model *m) { m->units = 3; }, "units code"},
      {"nesting", [](FLTW_Model *m) {
         std::vector<FLTW_Node> *list = &m->nodes;
         for (int i = 0; i < 300; i++) list = &fltw_add_node(list, FLTW_GROUP, "g").children;
       },
       "nest deeper than 255"},
      {"material name", [](FLTW_Model *m) {
         FLTW_Material mt;
         mt.name = "a_very_long_name";
         m->nodes[0].faces[0].material = fltw_add_material(m, mt);
       },
       "longer than 11"},
  };
  for (const Case &c : cases) {
    FLTW_Model m = Triangle();
    c.spoil(&m);
    std::vector<uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_EQ(fltw_write(&m, &bytes, &error), -1) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.rfind("tri", 0), 0u) << c.what << ": " << error;  // names the place
    EXPECT_TRUE(bytes.empty()) << c.what;
  }
}

TEST(FltWrite, LongNamesGoInLongIdRecords) {
  FLTW_Model m = Triangle();
  m.nodes[0].name = "a rather long object name";
  std::vector<uint8_t> bytes;
  ASSERT_EQ(fltw_write(&m, &bytes, nullptr), 0);
  std::string s(bytes.begin(), bytes.end());
  size_t at = s.find("a rather long object name");
  ASSERT_NE(at, std::string::npos);
  // opcode 33, length 4 + 25 characters + NUL, padded to 32
  EXPECT_EQ(uint8_t(s[at - 3]), 33);
  EXPECT_EQ(uint8_t(s[at - 1]), 32);
  EXPECT_EQ(s.substr(s.find(std::string("\0\x04\0\x1c", 4)) + 4, 8), std::string("a rathe\0", 8));
}

void WriteEveryKind(const std::string &dir, bool for_osg = false) {
  FLTW_Model all = fltw_sample_every_kind(for_osg), part = fltw_sample_part();
  std::string error;
  ASSERT_EQ(fltw_write_file(&all, (dir + "/every.flt").c_str(), &error), 0) << error;
  ASSERT_EQ(fltw_write_file(&part, (dir + "/part.flt").c_str(), &error), 0) << error;
}

class FltWriteRead : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }
};

RX_OBD *Find(RX_OBD *d, const std::string &name) {
  if (name == d->name) return d;
  for (RX_OBD *c = d->child; c; c = c->next)
    if (RX_OBD *x = Find(c, name)) return x;
  return nullptr;
}

void Names(RX_OBD *d, std::vector<std::string> *out) {
  out->push_back(d->name);
  for (RX_OBD *c = d->child; c; c = c->next) Names(c, out);
}

int Total(RX_OBD *d, int kind) {
  int v = 0;
  RX_obd_inq_total_count(d, kind, &v);
  return v;
}

// The nodes both readers keep under their own names (OSG's reader folds
// objects whose parent is a plain group into it).
const char *const kCommonNames[] = {"root", "near", "hi", "far", "lo", "sw", "c0", "c1", "c2",
                                    "turret", "gun", "moved", "lights", "anim", "fr0", "fr1",
                                    "part_obj"};

TEST_F(FltWriteRead, EveryKindReadByOurLoader) {
  krv_test::ScratchDir dir;
  WriteEveryKind(dir.Path());
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(dir.Path() + "/every.flt", &rc, "name=EVERY structure_depth=64");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  // Every record is no longer than the loader reads of it.
  EXPECT_EQ(cap.Err().find("exceeds expected"), std::string::npos) << cap.Err();
  // The lit face's vertices: one with a colour, two with normals.
  EXPECT_NE(cap.Err().find("polygon lit: inconsistent vertex data: (shading) (normals)\n"),
            std::string::npos)
      << cap.Err();
  std::vector<std::string> names;
  Names(d, &names);
  auto has = [&names](const std::string &n) {
    for (const std::string &x : names)
      if (x == n) return true;
    return false;
  };
  for (const char *n : kCommonNames) EXPECT_TRUE(has(n)) << n;
  EXPECT_TRUE(has("body_with_a_long_name"));
  EXPECT_TRUE(has("part"));  // the reference's own definition

  float u = mgl_unit_factor(0, 1);  // metres into the test toolkit's feet
  float n = 0, f = 0, c[3];
  int automatic = 1;
  RX_OBD *near_lod = Find(d, "near"), *far_lod = Find(d, "far");
  ASSERT_TRUE(near_lod && far_lod);
  RX_obd_inq_lod_range(near_lod, &n, &f);
  EXPECT_FLOAT_EQ(n, 0.0f);
  EXPECT_FLOAT_EQ(f, 100 * u);
  RX_obd_inq_lod_center(near_lod, c, &automatic);
  EXPECT_EQ(automatic, 0);
  EXPECT_FLOAT_EQ(c[0], 1 * u);  // file (1, 2, 3) with z up
  EXPECT_FLOAT_EQ(c[1], 3 * u);
  EXPECT_FLOAT_EQ(c[2], -2 * u);
  RX_obd_inq_lod_range(far_lod, &n, &f);
  EXPECT_FLOAT_EQ(n, 100 * u);
  EXPECT_FLOAT_EQ(f, 500 * u);

  RX_OBD *sw = Find(d, "sw");
  ASSERT_NE(sw, nullptr);
  ASSERT_EQ(sw->switch_count, 3);
  ASSERT_EQ(sw->switch_words, 1);
  EXPECT_EQ(sw->switch_index, 1);
  EXPECT_EQ(sw->switch_masks[0], 1u);
  EXPECT_EQ(sw->switch_masks[1], 2u);
  EXPECT_EQ(sw->switch_masks[2], 5u);
  // Mask bit n is child n.
  std::vector<std::string> kids;
  for (RX_OBD *k = sw->child; k; k = k->next) kids.push_back(k->name);
  EXPECT_EQ(kids, (std::vector<std::string>{"c0", "c1", "c2"}));

  // The degree of freedom: yaw limits about the toolkit's up axis, the z
  // translation limit along it.
  RX_OBD *turret = Find(d, "turret");
  ASSERT_TRUE(turret && turret->parent);
  const RX_Place &pl = turret->parent->place;
  EXPECT_NEAR(pl.lim_min[RX_PLACE_ROTATION][1], -M_PI / 2, 1e-5);
  EXPECT_NEAR(pl.lim_max[RX_PLACE_ROTATION][1], M_PI / 2, 1e-5);
  EXPECT_NEAR(pl.lim_max[RX_PLACE_POSITION][1], 2 * u, 1e-4);
  EXPECT_NEAR(pl.lim_min[RX_PLACE_SCALE][0], 0.5f, 1e-6);
  EXPECT_NEAR(pl.lim_max[RX_PLACE_SCALE][0], 2.0f, 1e-6);
  EXPECT_NE(pl.lim_switch[RX_PLACE_SCALE][0], 0);  // x scale limited, y not
  EXPECT_EQ(pl.lim_switch[RX_PLACE_SCALE][1], 0);
  // Placed at its origin (file x 4), raised by its current z of 1.
  EXPECT_NEAR(pl.position[0], 4 * u, 1e-4);
  EXPECT_NEAR(pl.position[1], 1 * u, 1e-4);

  // Materials and textures: the lit face's material, the texture by its
  // base name.
  RX_Txr *t = nullptr;
  RX_txr_inq_by_name("checker", &t);
  EXPECT_NE(t, nullptr);

  // Light points: one per vertex.
  RX_OBD *lights = Find(d, "lights");
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(Total(lights, MGL_COUNT_VERTICES), 4);

  // Replication: the replicated definition held one plain child, merged
  // into it and drawn into "rep" once for the original and once per copy
  // (file y + 3 is toolkit z - 3): no replicated definition stays, and
  // rep's box spans the original (z -10 to -11) and the copy moved twice.
  for (const std::string &x : names)
    EXPECT_TRUE(x.rfind("__mgl_xform", 0) != 0 && x.rfind("__mgl_replic", 0) != 0) << x;
  RX_OBD *rep = Find(d, "rep");
  ASSERT_NE(rep, nullptr);
  ASSERT_EQ(rep->bound.own_state, RX_BOUND_VALID);
  EXPECT_NEAR(rep->bound.own_box[4], -17 * u, 1e-4);
  EXPECT_NEAR(rep->bound.own_box[5], -10 * u, 1e-4);
}

std::string Slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool HaveOsgconv() { return system("command -v osgconv >/dev/null 2>&1") == 0; }

// osgconv in the model's directory (external references are found there).
bool Osgconv(const std::string &dir, const std::string &in, const std::string &out) {
  std::string cmd = "cd '" + dir + "' && osgconv " + in + " " + out + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

TEST_F(FltWriteRead, EveryKindReadByOsgconv) {
  if (!HaveOsgconv()) GTEST_SKIP() << "osgconv (openscenegraph) is not installed";
  krv_test::ScratchDir dir;
  WriteEveryKind(dir.Path(), true);
  ASSERT_TRUE(Osgconv(dir.Path(), "every.flt", "every.osgt"));
  ASSERT_TRUE(Osgconv(dir.Path(), "every.flt", "every.obj"));
  std::string osgt = Slurp(dir.Path() + "/every.osgt");

  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(dir.Path() + "/every.flt", &rc, "name=EVERY structure_depth=64");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  std::vector<std::string> ours;
  Names(d, &ours);

  // Node names.
  std::vector<std::string> theirs;
  std::regex name_re("Name \"([^\"]*)\"");
  for (std::sregex_iterator it(osgt.begin(), osgt.end(), name_re), end; it != end; ++it)
    theirs.push_back((*it)[1]);
  for (const char *n : kCommonNames) {
    EXPECT_NE(std::find(theirs.begin(), theirs.end(), n), theirs.end()) << "osgconv lacks " << n;
    EXPECT_NE(std::find(ours.begin(), ours.end(), n), ours.end()) << "we lack " << n;
  }

  // Level-of-detail ranges (file units) in file order.
  std::regex range_re("RangeList 1 \\{\\s*([0-9.e+-]+) ([0-9.e+-]+)");
  std::vector<std::pair<double, double>> ranges;
  for (std::sregex_iterator it(osgt.begin(), osgt.end(), range_re), end; it != end; ++it)
    ranges.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  float u = mgl_unit_factor(0, 1);
  const char *lods[] = {"near", "far"};
  ASSERT_EQ(ranges.size(), 2u);
  for (int i = 0; i < 2; i++) {
    float n = 0, f = 0;
    RX_obd_inq_lod_range(Find(d, lods[i]), &n, &f);
    EXPECT_NEAR(n, ranges[size_t(i)].first * u, 1e-3) << lods[i];
    EXPECT_NEAR(f, ranges[size_t(i)].second * u, 1e-3) << lods[i];
  }

  // Switch masks: OSG lists each mask's children as TRUE/FALSE.
  RX_OBD *sw = Find(d, "sw");
  ASSERT_NE(sw, nullptr);
  size_t at = osgt.find("Values 3 {");
  ASSERT_NE(at, std::string::npos);
  std::regex set_re("SwitchSet 3 \\{\\s*(TRUE|FALSE)\\s*(TRUE|FALSE)\\s*(TRUE|FALSE)");
  std::string values = osgt.substr(at);
  int mask = 0;
  for (std::sregex_iterator it(values.begin(), values.end(), set_re), end;
       it != end && mask < 3; ++it, ++mask) {
    uint32_t bits = 0;
    for (int b = 0; b < 3; b++) bits |= (*it)[size_t(b + 1)] == "TRUE" ? 1u << b : 0u;
    EXPECT_EQ(bits, sw->switch_masks[mask]) << "mask " << mask;
  }
  EXPECT_EQ(mask, sw->switch_count);

  // Degree-of-freedom limits (OSG: heading first, radians).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(osgt, m, std::regex("MinHPR ([-0-9.e]+)")));
  const RX_Place &pl = Find(d, "turret")->parent->place;
  EXPECT_NEAR(pl.lim_min[RX_PLACE_ROTATION][1], std::stod(m[1]), 1e-4);
  ASSERT_TRUE(std::regex_search(osgt, m, std::regex("MaxHPR ([-0-9.e]+)")));
  EXPECT_NEAR(pl.lim_max[RX_PLACE_ROTATION][1], std::stod(m[1]), 1e-4);

  // Light points.
  ASSERT_TRUE(std::regex_search(osgt, m, std::regex("LightPointList ([0-9]+)")));
  EXPECT_EQ(Total(Find(d, "lights"), MGL_COUNT_VERTICES), std::stoi(m[1]));

  // Triangles and bounds of osgconv's OBJ: file axes (z up) in metres.
  std::istringstream obj(Slurp(dir.Path() + "/every.obj"));
  std::string line;
  int triangles = 0;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  while (std::getline(obj, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "v") {
      double p[3];
      ls >> p[0] >> p[1] >> p[2];
      for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    } else if (tag == "f") {
      int corners = 0;
      std::string w;
      while (ls >> w) corners++;
      triangles += corners - 2;
    }
  }
  EXPECT_EQ(Total(d, MGL_COUNT_TRIANGLES), triangles);
  RX_obd_update(d);
  float box[6];
  int state = 0;
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  const double want[6] = {lo[0] * u, hi[0] * u, lo[2] * u, hi[2] * u, -hi[1] * u, -lo[1] * u};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], want[i], 1e-3) << "bound " << i;
}

TEST_F(FltWriteRead, TurnedDegreeOfFreedomFrameAsOsgconvPlacesIt) {
  if (!HaveOsgconv()) GTEST_SKIP() << "osgconv (openscenegraph) is not installed";
  // A hinge at file (2, 0, 0) whose x axis is the file's y, turned 90
  // degrees about it (pitch), and moved 0.5 along its own x.
  FLTW_Model m;
  m.name = "hinge";
  FLTW_Node &dof = fltw_add_node(&m.nodes, FLTW_DOF, "hinge");
  dof.dof.origin[0] = 2;
  dof.dof.point_x[0] = 2;
  dof.dof.point_x[1] = 1;
  dof.dof.point_xy[0] = 1;
  dof.dof.point_xy[1] = 0;
  dof.dof.rotate[0][0] = -180;
  dof.dof.rotate[0][1] = 180;
  dof.dof.rotate[0][2] = 90;
  dof.dof.translate[0][2] = 0.5;
  fltw_sample_square(&fltw_add_node(&dof.children, FLTW_OBJECT, "leaf"), "leaf_f", 2, 0, 0);
  krv_test::ScratchDir dir;
  std::string error;
  ASSERT_EQ(fltw_write_file(&m, (dir.Path() + "/hinge.flt").c_str(), &error), 0) << error;
  ASSERT_TRUE(Osgconv(dir.Path(), "hinge.flt", "hinge.obj"));
  std::istringstream obj(Slurp(dir.Path() + "/hinge.obj"));
  std::string line;
  double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
  while (std::getline(obj, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag != "v") continue;
    double p[3];
    ls >> p[0] >> p[1] >> p[2];
    for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  }
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(dir.Path() + "/hinge.flt", &rc, "name=HINGE");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_obd_update(d);
  float box[6];
  int state = 0;
  RX_obd_inq_bound_computed(d, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  float u = mgl_unit_factor(0, 1);
  const double want[6] = {lo[0] * u, hi[0] * u, lo[2] * u, hi[2] * u, -hi[1] * u, -lo[1] * u};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], want[i], 1e-3) << "bound " << i;
}

}  // namespace
