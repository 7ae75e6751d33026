// The 3D Studio fixtures of tests/fixtures/import against what lib3ds
// (3dsdump) and assimp read in them: models written by assimp and rewritten
// by lib3ds, so that both writers' chunk layouts are covered, and key-frame
// bytes built by the fixture script. The readings are committed beside the
// fixtures by make_fixtures.sh; one test reads the fixtures again with the
// tools when they are installed, so the readings cannot go stale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "imp_test_support.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_pat_local.h"

namespace {

float Unit() {
  float factor = 1;
  int code = 0;
  RX_sys_inq_units(&factor, &code);
  return factor * (code ? 1.0f / 12.0f : 0.025400050800101603f);
}

std::string Fixture(const std::string &name) { return krv_test::FixturePath("import/" + name); }

// ------------------------------------------------------------ 3dsdump

struct LibFace {
  int v[3];
  std::string material;
};
struct LibMesh {
  std::string name;
  std::vector<std::vector<float>> points;
  std::vector<LibFace> faces;
};
struct LibNode {
  std::string name;
  int depth;
};
struct LibReading {
  std::map<std::string, std::vector<float>> diffuse;
  std::vector<LibMesh> meshes;
  std::vector<LibNode> nodes;
};

// Parses the output of 3dsdump -m -t -n.
LibReading ReadLib3ds(const std::string &text) {
  LibReading r;
  std::istringstream in(text);
  std::string line, section, material;
  bool points = false;
  while (std::getline(in, line)) {
    if (line.rfind("Dumping ", 0) == 0) {
      section = line;
      continue;
    }
    if (section == "Dumping materials:") {
      char name[256];
      float c[3];
      if (sscanf(line.c_str(), "  name: %255s", name) == 1 && line.rfind("  name:", 0) == 0)
        material = name;
      else if (sscanf(line.c_str(), "  diffuse: (%f, %f, %f)", &c[0], &c[1], &c[2]) == 3)
        r.diffuse[material] = {c[0], c[1], c[2]};
    } else if (section == "Dumping meshes:") {
      if (line.find(" vertices=") != std::string::npos) {
        r.meshes.push_back({line.substr(2, line.find(' ', 2) - 2), {}, {}});
        points = false;
      } else if (line == "  point list:") {
        points = true;
      } else if (line == "  facelist:" || line == "  matrix:") {
        points = false;
      } else if (!r.meshes.empty()) {
        LibMesh &m = r.meshes.back();
        float x, y, z;
        LibFace f;
        size_t at = line.find("material:\"");
        if (at != std::string::npos && sscanf(line.c_str(), "%d %d %d", &f.v[0], &f.v[1], &f.v[2]) == 3) {
          at += 10;
          f.material = line.substr(at, line.find('"', at) - at);
          m.faces.push_back(f);
        } else if (points && sscanf(line.c_str(), "%f %f %f", &x, &y, &z) == 3) {
          m.points.push_back({x, y, z});
        }
      }
    } else if (section == "Dumping node hierarchy:") {
      size_t bracket = line.find(" [");
      size_t first = line.find_first_not_of(' ');
      if (bracket == std::string::npos || first == std::string::npos) continue;
      r.nodes.push_back({line.substr(first, bracket - first), int(first) / 2 - 1});
    }
  }
  return r;
}

// ------------------------------------------------------------ assimp

struct AssimpInfo {
  int faces = -1;
  float min[3] = {}, max[3] = {};
};

AssimpInfo ReadAssimpInfo(const std::string &text) {
  AssimpInfo a;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    sscanf(line.c_str(), "Faces: %d", &a.faces);
    sscanf(line.c_str(), "Minimum point (%f %f %f)", &a.min[0], &a.min[1], &a.min[2]);
    sscanf(line.c_str(), "Maximum point (%f %f %f)", &a.max[0], &a.max[1], &a.max[2]);
  }
  return a;
}

// Keys of one list of an assimp dump ("PositionKey", "ScalingKey",
// "RotationKey"), as time followed by the values.
std::vector<std::vector<float>> ReadAssimpKeys(const std::string &xml, const std::string &kind) {
  std::vector<std::vector<float>> keys;
  std::string open = "<" + kind + " time=\"";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    size_t body = xml.find('>', at) + 1;
    std::vector<float> k = {strtof(xml.c_str() + at + open.size(), nullptr)};
    std::istringstream values(xml.substr(body, xml.find('<', body) - body));
    for (float v; values >> v;) k.push_back(v);
    keys.push_back(k);
  }
  return keys;
}

// Opacity of each material of an assimp dump's material list, by name.
std::map<std::string, float> ReadAssimpOpacity(const std::string &xml) {
  std::map<std::string, float> out;
  for (size_t at = xml.find("<Material>"); at != std::string::npos; at = xml.find("<Material>", at + 1)) {
    std::string block = xml.substr(at, xml.find("</Material>", at) - at);
    size_t name = block.find("\"?mat.name\"");
    size_t opacity = block.find("\"$mat.opacity\"");
    if (name == std::string::npos || opacity == std::string::npos) continue;
    size_t q = block.find('"', block.find('>', name) + 1);
    std::string n = block.substr(q + 1, block.find('"', q + 1) - q - 1);
    out[n] = strtof(block.c_str() + block.find('>', opacity) + 1, nullptr);
  }
  return out;
}

// ------------------------------------------------------------ our model

class I3dsFixture : public ::testing::Test {
 protected:
  void SetUp() override { imp_test::Start(); }
  void TearDown() override { imp_test::Stop(); }
  RX_OBD *Import(const std::string &file, const std::string &options) {
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportFile(Fixture(file), &rc, "name=T " + options);
    cap.Stop();
    EXPECT_EQ(rc, 0) << file << "\n" << cap.Err();
    return rc == 0 ? d : nullptr;
  }
};

// The models whose nodes place nothing (no keys, or keys of 0): their faces
// stand where the file's points are.
const char *const kModels[] = {"cube.3ds", "cube_lib3ds.3ds", "scene.3ds", "scene_lib3ds.3ds"};

std::string Key(const float *p) {
  char b[128];
  auto z = [](float v) { return std::fabs(v) < 5e-4f ? 0.0f : v; };
  snprintf(b, sizeof b, "%.3f %.3f %.3f", z(p[0]), z(p[1]), z(p[2]));
  return b;
}

// Points, every face with its material and the triangle count, flattened
// into one definition: each face drawn at its points (after the axis change
// (x, y, z) -> (x, z, -y) and the model unit) with its material's diffuse
// colour, or the default colours where its material is unknown.
TEST_F(I3dsFixture, FacesAndMaterialsAsLib3dsReadsThem) {
  std::map<std::string, float> opacity = ReadAssimpOpacity(krv_test::ReadFile(Fixture("scene.3ds.assimp.xml")));
  ASSERT_EQ(opacity["glass_5"], 0.5f);
  for (const char *model : kModels) {
    SCOPED_TRACE(model);
    LibReading lib = ReadLib3ds(krv_test::ReadFile(Fixture(std::string(model) + ".lib3ds.txt")));
    ASSERT_FALSE(lib.meshes.empty());
    std::multimap<std::string, std::pair<std::vector<float>, std::string>> want;
    for (const LibMesh &m : lib.meshes) {
      for (const LibFace &f : m.faces) {
        std::string key;
        for (int k = 0; k < 3; k++) {
          ASSERT_LT(size_t(f.v[k]), m.points.size());
          const std::vector<float> &p = m.points[size_t(f.v[k])];
          float q[3] = {p[0], p[2], -p[1]};
          key += (k ? " " : "") + Key(q);
        }
        auto c = lib.diffuse.find(f.material);
        std::vector<float> colour = c != lib.diffuse.end() ? c->second
                                                           : std::vector<float>(3, 223.0f / 255.0f);
        want.insert({key, {colour, f.material}});
      }
    }
    // Textures off: the colours are the materials' own (brick.rgb and
    // checker.rgb are no images).
    RX_OBD *d = Import(model, "texture=off");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(imp_test::TotalCount(d, 5), int(want.size()));
    std::vector<imp_test::Tri> got = imp_test::Triangles(d);
    ASSERT_EQ(got.size(), want.size());
    for (const imp_test::Tri &t : got) {
      float p[9];
      for (int i = 0; i < 9; i++) p[i] = t.pos[i] / Unit();
      std::string key = Key(p) + " " + Key(p + 3) + " " + Key(p + 6);
      auto it = want.find(key);
      ASSERT_NE(it, want.end()) << "a face no reader drew: " << key;
      // Byte colours against the float form assimp writes: half a step.
      for (int i = 0; i < 3; i++)
        EXPECT_NEAR(t.colour[i], it->second.first[i], 0.5f / 255.0f + 1e-4f) << key;
      // The material's opacity as assimp reads it back from its own file
      // (3dsdump does not show it).
      if (std::string(model) == "scene.3ds") {
        auto a = opacity.find(it->second.second);
        ASSERT_NE(a, opacity.end()) << it->second.second;
        EXPECT_NEAR(t.colour[3], a->second, 1e-6f) << it->second.second;
      }
      want.erase(it);
    }
  }
}

// assimp's triangle count and bounding box (assimp turns the file into the
// same y-up frame).
TEST_F(I3dsFixture, CountsAndBoundsAsAssimpReadsThem) {
  for (const char *model : kModels) {
    SCOPED_TRACE(model);
    AssimpInfo a = ReadAssimpInfo(krv_test::ReadFile(Fixture(std::string(model) + ".assimp.txt")));
    ASSERT_GT(a.faces, 0);
    RX_OBD *d = Import(model, "");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(imp_test::TotalCount(d, 5), a.faces);
    RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
    ASSERT_NE(x, nullptr);
    float box[6];
    int state = -1;
    RX_obd_inq_bound(x, box, &state);
    ASSERT_EQ(state, RX_BOUND_VALID);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(box[2 * i] / Unit(), a.min[i], 1e-4f) << i;
      EXPECT_NEAR(box[2 * i + 1] / Unit(), a.max[i], 1e-4f) << i;
    }
  }
}

// Definition names as a tree with the children of each in name order.
std::string Sorted(RX_OBD *d) {
  char n[RX_NAME_SIZE];
  RX_obd_inq_name(d, n);
  std::vector<std::string> children;
  RX_OBD *c = nullptr;
  for (RX_obd_inq_child(d, &c); c; RX_obd_inq_sibling(c, &c)) children.push_back(Sorted(c));
  std::sort(children.begin(), children.end());
  std::string s = n;
  if (!children.empty()) {
    s += "(";
    for (size_t i = 0; i < children.size(); i++) s += (i ? " " : "") + children[i];
    s += ")";
  }
  return s;
}

// The same from 3dsdump's node tree; a node that names no object stands for
// the importer's "$$$DUMMY".
std::string Sorted(const LibReading &lib, size_t *at, int depth) {
  const LibNode &node = lib.nodes[*at];
  bool object = false;
  for (const LibMesh &m : lib.meshes) object |= m.name == node.name;
  std::string s = object ? node.name : "$$$DUMMY";
  std::vector<std::string> children;
  for (++*at; *at < lib.nodes.size() && lib.nodes[*at].depth > depth;)
    children.push_back(Sorted(lib, at, depth + 1));
  std::sort(children.begin(), children.end());
  if (!children.empty()) {
    s += "(";
    for (size_t i = 0; i < children.size(); i++) s += (i ? " " : "") + children[i];
    s += ")";
  }
  return s;
}

// With "structure" the definition tree is the node tree (static nodes are
// folded, so no articulation wrapper remains), and the translucent material
// of the scene marks the one definition that draws it.
TEST_F(I3dsFixture, StructureFollowsTheNodeTree) {
  for (const char *model : {"cube.3ds", "cube_lib3ds.3ds", "scene.3ds", "scene_lib3ds.3ds",
                            "keys.3ds", "keys_lib3ds.3ds"}) {
    SCOPED_TRACE(model);
    LibReading lib = ReadLib3ds(krv_test::ReadFile(Fixture(std::string(model) + ".lib3ds.txt")));
    ASSERT_FALSE(lib.nodes.empty());
    std::vector<std::string> roots;
    for (size_t at = 0; at < lib.nodes.size();) roots.push_back(Sorted(lib, &at, 0));
    std::sort(roots.begin(), roots.end());
    std::string want = "__3ds_xform_T(";
    for (size_t i = 0; i < roots.size(); i++) want += (i ? " " : "") + roots[i];
    want += ")";
    RX_OBD *d = Import(model, "structure=on");
    ASSERT_NE(d, nullptr);
    RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
    ASSERT_NE(x, nullptr);
    if (std::string(model).rfind("keys", 0) == 0) {
      // The animated node keeps its wrapper.
      EXPECT_NE(imp_test::Child(x, "__3ds_artic_MOVER"), nullptr);
      continue;
    }
    EXPECT_EQ(Sorted(x), want);
  }
  // glass ("d 0.5" in scene.mtl; assimp reads opacity 0.5 back from its
  // .3ds) is drawn by back_back_4 alone. lib3ds's rewrite keeps no
  // transparency (it stores 0 percent), so only assimp's file shows it.
  {
    RX_OBD *d = Import("scene.3ds", "structure=on");
    ASSERT_NE(d, nullptr);
    std::vector<RX_OBD *> todo = {d};
    int translucent = 0;
    while (!todo.empty()) {
      RX_OBD *o = todo.back();
      todo.pop_back();
      char n[RX_NAME_SIZE];
      RX_obd_inq_name(o, n);
      if (o->alpha_state == 1) {
        translucent++;
        EXPECT_STREQ(n, "back_back_4");
      }
      RX_OBD *c = nullptr;
      for (RX_obd_inq_child(o, &c); c; RX_obd_inq_sibling(c, &c)) todo.push_back(c);
    }
    EXPECT_EQ(translucent, 1);
  }
}

RX_PAT *PathOf(RX_OBD *d) {
  int size = 0;
  void *data = nullptr;
  if (!d || RX_obd_inq_user_data(d, &size, &data) != 0 || !RXI_cbd_is_list(data)) return nullptr;
  RX_CBN_REC *node = static_cast<RX_CBD_REC *>(data)->first;
  return node ? static_cast<RX_PAT *>(node->data) : nullptr;
}

std::vector<RX_PII *> Points(RX_PAT *p, int kind) {
  std::vector<RX_PII *> v;
  for (RX_PII *x = p->keys->lists[kind].first; x; x = x->next) v.push_back(x);
  return v;
}

// The key-frame bytes: assimp sees one animated node; its keys become the
// path's points (frame 20 = 1.0 s), positions turned into the y-up frame and
// the model unit, scales with y and z exchanged. The static node and the
// node of empty tracks are folded. lib3ds's rewrite keeps the same path.
TEST_F(I3dsFixture, KeyFramesAsAssimpReadsThem) {
  std::string xml = krv_test::ReadFile(Fixture("keys.3ds.assimp.xml"));
  ASSERT_NE(xml.find("<NodeAnimList num=\"1\">"), std::string::npos);
  ASSERT_NE(xml.find("<NodeAnim node=\"MOVER\">"), std::string::npos);
  std::vector<std::vector<float>> pos = ReadAssimpKeys(xml, "PositionKey");
  std::vector<std::vector<float>> rot = ReadAssimpKeys(xml, "RotationKey");
  std::vector<std::vector<float>> scl = ReadAssimpKeys(xml, "ScalingKey");
  ASSERT_EQ(pos.size(), 3u);
  ASSERT_EQ(rot.size(), 2u);
  ASSERT_EQ(scl.size(), 2u);
  for (const char *model : {"keys.3ds", "keys_lib3ds.3ds"}) {
    SCOPED_TRACE(model);
    int before = 0, after = 0;
    RXI_pat_inq_count(&before);
    RX_OBD *d = Import(model, "structure=on");
    ASSERT_NE(d, nullptr);
    RXI_pat_inq_count(&after);
    EXPECT_EQ(after, before + 1);
    RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(imp_test::Child(x, "__3ds_artic_STILL"), nullptr);
    RX_OBD *still = imp_test::Child(x, "STILL");
    ASSERT_NE(still, nullptr);
    EXPECT_NE(imp_test::Child(still, "EMPTY"), nullptr);
    RX_OBD *w = imp_test::Child(x, "__3ds_artic_MOVER");
    ASSERT_NE(w, nullptr);
    RX_PAT *path = PathOf(imp_test::Child(w, "MOVER"));
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path->name, "RXU_PATH_FROM_FILE");
    std::vector<RX_PII *> p = Points(path, 0), r = Points(path, 1), s = Points(path, 2);
    ASSERT_EQ(p.size(), pos.size());
    ASSERT_EQ(r.size(), rot.size());
    ASSERT_EQ(s.size(), scl.size());
    for (size_t i = 0; i < p.size(); i++) {
      EXPECT_FLOAT_EQ(p[i]->time, pos[i][0] * 0.05f);
      const float want[3] = {pos[i][1], pos[i][3], -pos[i][2]};
      for (int k = 0; k < 3; k++) EXPECT_NEAR(p[i]->value[k], want[k] * Unit(), 1e-5f) << i << " " << k;
    }
    EXPECT_FLOAT_EQ(p[1]->time, 1.0f);  // frame 20
    for (size_t i = 0; i < r.size(); i++) {
      EXPECT_FLOAT_EQ(r[i]->time, rot[i][0] * 0.05f);
      // assimp's quaternion (x, y, z, w) is in the file's frame and with
      // its own sense of rotation: the same turn has the same component
      // sizes once the axis is carried over (x, z, -y).
      const float want[4] = {rot[i][1], rot[i][3], rot[i][2], rot[i][4]};
      for (int k = 0; k < 4; k++)
        EXPECT_NEAR(std::fabs(r[i]->value[k]), std::fabs(want[k]), 1e-5f) << i << " " << k;
    }
    for (size_t i = 0; i < s.size(); i++) {
      EXPECT_FLOAT_EQ(s[i]->time, scl[i][0] * 0.05f);
      const float want[3] = {scl[i][1], scl[i][3], scl[i][2]};
      for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(s[i]->value[k], want[k]);
    }
    // Spline terms of the second position key, as make_keys.py wrote them
    // (assimp does not read them).
    EXPECT_FLOAT_EQ(p[1]->tension, 0.5f);
    EXPECT_FLOAT_EQ(p[1]->continuity, -0.25f);
    EXPECT_FLOAT_EQ(p[1]->bias, 0.75f);
    EXPECT_FLOAT_EQ(p[0]->tension, 0.0f);
  }
}

// The committed readings are what the tools read in the committed fixtures
// today (skipped where assimp or lib3ds is not installed).
TEST(I3dsFixtureTools, ReadingsMatchTheTools) {
  std::string script = krv_test::FixturePath("import/make_fixtures.sh");
  int rc = system(("sh '" + script + "' --check >/dev/null 2>&1").c_str());
  ASSERT_NE(rc, -1);
  if (WIFEXITED(rc) && WEXITSTATUS(rc) == 77) GTEST_SKIP() << "assimp or 3dsdump not installed";
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "run make_fixtures.sh --check";
}

}  // namespace
