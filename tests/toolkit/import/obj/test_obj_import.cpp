// Imports of Wavefront models and material libraries: the hand-written cube
// (the source of the 3D Studio fixture, so both importers meet the same
// model), literal text for the face, group and material rules, and broken
// input.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../i3ds/imp_test_support.h"
#include "obj_local.h"
#include "krv_testing.h"
#include "prl_rec.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"

namespace {

class Obj : public ::testing::Test {
 protected:
  void SetUp() override { imp_test::Start(); }
  void TearDown() override { imp_test::Stop(); }
  RX_OBD *Import(const std::string &text, int *rc, const std::string &options = "name=T") {
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportBytes(text, ".obj", rc, options);
    cap.Stop();
    out = cap.Out();
    err = cap.Err();
    return d;
  }
  std::string out, err;
};

std::string Fixture(const char *name) { return krv_test::FixturePath(std::string("import/") + name); }

const char *kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n";

TEST_F(Obj, CubeCountsBoundsAndMaterials) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(Fixture("cube.obj"), &rc, "name=CUBE");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  // Six quads: twelve triangles, eight positions (as assimp counts them).
  EXPECT_EQ(imp_test::TotalCount(d, 5), 12);
  EXPECT_EQ(imp_test::TotalCount(d, 9), 8);
  float box[6];
  int state = -1;
  RX_obd_inq_bound(d, box, &state);
  const float want[6] = {0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], want[i]) << i;
  // The library next to the model was read; faces made the materials.
  RX_Mtl *red = nullptr;
  RX_mtl_inq_by_name("red", &red);
  ASSERT_NE(red, nullptr);
  float c[4];
  RX_mtl_inq_diffuse(red, c);
  EXPECT_FLOAT_EQ(c[0], 0.8f);
  float s = 0;
  RX_mtl_inq_shininess(red, &s);
  EXPECT_FLOAT_EQ(s, 32.0f);
  RX_Txr *t = nullptr;
  RX_txr_inq_by_name("brick", &t);
  EXPECT_NE(t, nullptr);
}

TEST_F(Obj, SecondImportOfTheSameLibraryWarns) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  imp_test::ImportFile(Fixture("cube.obj"), &rc, "name=A");
  imp_test::ImportFile(Fixture("cube.obj"), &rc, "name=B");
  cap.Stop();
  EXPECT_EQ(rc, 0);
  EXPECT_NE(cap.Out().find("Wavefront material library cube.mtl already loaded"), std::string::npos);
}

TEST_F(Obj, FaceIndexForms) {
  struct Case {
    const char *face;
    int triangles;
  };
  const Case cases[] = {
      {"f 1 2 3\n", 1},
      {"f 1/1/1 2/2/1 3/3/1\n", 1},
      {"f 1//1 2//1 3//1\n", 1},
      {"f -3 -2 -1\n", 1},
      {"f 1 2 3 4\n", 2},
      {"f 1 2\n", 0},         // too few vertices: skipped
      {"f 1 2 9\n", 0},       // beyond the positions
      {"f 0 1 2\n", 0},       // 0 names nothing
      {"f 1/7 2/1 3/1\n", 0}, // texture index beyond
      {"f -9 1 2\n", 0},
      {"f -4 -3 -2\n", 1},  // the first position, counted from the end
      {"f -5 1 2\n", 0},    // one before the first
      // The most negative long has no positive: it names nothing.
      {"f -9223372036854775808 1 2\n", 0},
      {"f 1/-9223372036854775808 2/1 3/1\n", 0},
      {"f 1//-9223372036854775808 2//1 3//1\n", 0},
  };
  for (const Case &c : cases) {
    int rc = -1;
    std::string text = std::string(kTri) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n" + c.face;
    RX_OBD *d = Import(text, &rc);
    ASSERT_EQ(rc, 0) << c.face;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(imp_test::TotalCount(d, 5), c.triangles) << c.face;
    RX_obd_free(d);
  }
}

TEST_F(Obj, GroupsBecomeDefinitionsOnlyWithStructure) {
  std::string text = std::string(kTri) + "g a\nf 1 2 3\ng b\nf 1 2 4\n";
  int rc = -1;
  RX_OBD *flat = Import(text, &rc, "name=F structure=off");
  ASSERT_EQ(rc, 0);
  RX_OBD *c = nullptr;
  RX_obd_inq_child(flat, &c);
  EXPECT_EQ(c, nullptr);
  RX_OBD *d = Import(text, &rc, "name=S structure=on");
  ASSERT_EQ(rc, 0);
  RX_OBD *a = imp_test::Child(d, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(imp_test::Child(a, "a_1"), nullptr);
  EXPECT_NE(imp_test::Child(d, "b"), nullptr);
  EXPECT_EQ(imp_test::TotalCount(d, 5), 2);
}

TEST_F(Obj, UnknownMaterialWarnsAndUsesDefault) {
  int rc = -1;
  Import(std::string(kTri) + "usemtl nothere\nf 1 2 3\n", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("Warning: could not find material nothere"), std::string::npos) << out;
}

TEST_F(Obj, MaterialLibraryRules) {
  krv_test::ScratchDir dir;
  dir.Write("lib.mtl",
            "Kd 1 1 1\n"  // before any newmtl: ignored
            "newmtl a\nKd 0.5 0.25 0.125\nNs 500\nmap_Kd -s 1 2 3 brick.rgb\n"
            "newmtl b\nmap_Kd wall.rgb\n"
            "newmtl c\nmap_Kd wall.jpg\n");
  dir.Write("m.obj", std::string(kTri) + "mtllib lib.mtl\nusemtl a\nf 1 2 3\nusemtl c\nf 1 2 4\n");
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(dir.File("m.obj"), &rc, "name=M");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  RX_Mtl *a = nullptr;
  RX_mtl_inq_by_name("a", &a);
  ASSERT_NE(a, nullptr);
  float s = 0, c[4];
  RX_mtl_inq_shininess(a, &s);
  EXPECT_FLOAT_EQ(s, 128.0f);
  RX_mtl_inq_diffuse(a, c);
  EXPECT_FLOAT_EQ(c[1], 0.25f);
  RX_Txr *brick = nullptr, *wall = nullptr;
  RX_txr_inq_by_name("brick", &brick);
  RX_txr_inq_by_name("wall", &wall);
  ASSERT_NE(brick, nullptr);
  ASSERT_NE(wall, nullptr);
  char file[RX_TXR_PATH_MAX];
  RX_txr_inq_file(wall, file);
  EXPECT_NE(std::string(file).find("wall.rgb"), std::string::npos) << file;  // first file wins
}

// The definition tree below d with each definition's importer word, as
// "name:word(child ...)".
std::string Words(RX_OBD *d) {
  char n[RX_NAME_SIZE];
  RX_obd_inq_name(d, n);
  int word = -1;
  obdInqImportFlag(d, &word);
  std::string s = std::string(n) + ":" + std::to_string(word);
  RX_OBD *c = nullptr;
  RX_obd_inq_child(d, &c);
  if (c) {
    s += "(";
    for (bool first = true; c; RX_obd_inq_sibling(c, &c), first = false) {
      if (!first) s += ' ';
      s += Words(c);
    }
    s += ")";
  }
  return s;
}

TEST_F(Obj, EveryDefinitionHoldsTheFacesDrawnDirectlyInIt) {
  std::string text = std::string(kTri) +
                     "f 1 2 3\n"
                     "o obj\ng a\nf 1 2 3\nf 1 2 4\n"
                     "g a\nf 1 2 3 4\n"
                     "lod 1\nf 1 2 3\nf 2 3 4\nf 1 3 4\n"
                     "g b\nf 1 2 3\n";
  int rc = -1;
  RX_OBD *d = Import(text, &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  // A repeated "g a" and then a face each step the group counter.
  EXPECT_EQ(Words(d), "T:0(T_1:1 obj:0(a:0(a_1:2 a_3:1 a_4:3) b:0(b_1:1)))");
  RX_OBD *flat = Import(text, &rc, "name=F structure=off");
  ASSERT_EQ(rc, 0) << err;
  // Without structure only "lod" opens a definition; a quad is one face.
  EXPECT_EQ(Words(flat), "F:4(F_1:4)");
  // The word is the importer's own: settable and kept until changed.
  EXPECT_EQ(obdSetImportFlag(flat, 42), 0);
  int word = 0;
  EXPECT_EQ(obdInqImportFlag(flat, &word), 0);
  EXPECT_EQ(word, 42);
  RX_obd_free(flat);
  EXPECT_NE(obdInqImportFlag(flat, &word), 0);  // a freed definition
  EXPECT_EQ(word, 0);
}

TEST_F(Obj, RefusedMaterialFillsNoSlot) {
  // 600 materials: the default slot and m0..m510 fit; the lines of the
  // refused ones must leave m510 as declared.
  std::string lib;
  for (int i = 0; i < 600; i++) lib += "newmtl m" + std::to_string(i) + "\nKd " + std::to_string(i / 1000.0) + " 0 0\n";
  krv_test::ScratchDir dir;
  dir.Write("many.mtl", lib);
  dir.Write("m.obj", std::string(kTri) + "mtllib many.mtl\nusemtl m510\nf 1 2 3\nusemtl m511\nf 1 2 4\n");
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(dir.File("m.obj"), &rc, "name=M");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  std::string all = cap.Out() + cap.Err();
  EXPECT_NE(all.find("Error: Too many Wavefront materials declared"), std::string::npos);
  EXPECT_NE(all.find("could not find material m511"), std::string::npos);
  RX_Mtl *m = nullptr;
  RX_mtl_inq_by_name("m510", &m);
  ASSERT_NE(m, nullptr);
  float c[4];
  RX_mtl_inq_diffuse(m, c);
  EXPECT_NEAR(c[0], 0.510f, 1e-6f);
}

// Material properties as assimp dump reads them: material name -> key ->
// the words of its value.
std::map<std::string, std::map<std::string, std::vector<std::string>>> AssimpMaterials(const std::string &xml) {
  std::map<std::string, std::map<std::string, std::vector<std::string>>> out;
  for (size_t at = xml.find("<Material>"); at != std::string::npos; at = xml.find("<Material>", at + 1)) {
    std::string block = xml.substr(at, xml.find("</Material>", at) - at);
    std::map<std::string, std::vector<std::string>> props;
    const std::string open = "<MatProperty key=\"";
    for (size_t k = block.find(open); k != std::string::npos; k = block.find(open, k + 1)) {
      std::string key = block.substr(k + open.size(), block.find('"', k + open.size()) - k - open.size());
      size_t body = block.find('>', k) + 1;
      std::istringstream words(block.substr(body, block.find("</MatProperty>", body) - body));
      for (std::string w; words >> w;) props[key].push_back(w);
    }
    std::string name = props["?mat.name"].empty() ? "" : props["?mat.name"][0];
    if (name.size() >= 2) name = name.substr(1, name.size() - 2);  // quoted
    out[name] = props;
  }
  return out;
}

std::vector<float> Floats(const std::vector<std::string> &words) {
  std::vector<float> v;
  for (const std::string &w : words) v.push_back(strtof(w.c_str(), nullptr));
  return v;
}

// The hand-written models against assimp: triangles (counter kind 5) and
// bounds as assimp info reads them; colours, shininess and the diffuse map
// of the .mtl as assimp dump reads them.
TEST_F(Obj, ModelsAndMaterialsAsAssimpReadsThem) {
  for (const char *model : {"cube.obj", "scene.obj"}) {
    SCOPED_TRACE(model);
    std::string info = krv_test::ReadFile(Fixture((std::string(model) + ".assimp.txt").c_str()));
    int faces = -1;
    float lo[3] = {}, hi[3] = {};
    std::istringstream lines(info);
    for (std::string l; std::getline(lines, l);) {
      sscanf(l.c_str(), "Faces: %d", &faces);
      sscanf(l.c_str(), "Minimum point (%f %f %f)", &lo[0], &lo[1], &lo[2]);
      sscanf(l.c_str(), "Maximum point (%f %f %f)", &hi[0], &hi[1], &hi[2]);
    }
    ASSERT_GT(faces, 0);
    imp_test::Stop();
    imp_test::Start();
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportFile(Fixture(model), &rc, "name=M");
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    EXPECT_EQ(imp_test::TotalCount(d, 5), faces);
    float box[6];
    int state = -1;
    RX_obd_inq_bound(d, box, &state);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(box[2 * i], lo[i]) << i;
      EXPECT_FLOAT_EQ(box[2 * i + 1], hi[i]) << i;
    }
    auto materials = AssimpMaterials(krv_test::ReadFile(Fixture((std::string(model) + ".assimp.xml").c_str())));
    int seen = 0;
    for (auto &[name, props] : materials) {
      if (name == "DefaultMaterial") continue;  // assimp's own
      SCOPED_TRACE(name);
      RX_Mtl *m = nullptr;
      RX_mtl_inq_by_name(name.c_str(), &m);
      ASSERT_NE(m, nullptr);
      seen++;
      float c[4];
      RX_mtl_inq_diffuse(m, c);
      std::vector<float> want = Floats(props["$clr.diffuse"]);
      ASSERT_EQ(want.size(), 3u);
      for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(c[i], want[i]);
      if (name == "red") {  // the one material that gives every colour
        RX_mtl_inq_ambient(m, c);
        want = Floats(props["$clr.ambient"]);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(c[i], want[i]);
        RX_mtl_inq_specular(m, c);
        want = Floats(props["$clr.specular"]);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(c[i], want[i]);
        float shininess = 0;
        RX_mtl_inq_shininess(m, &shininess);
        EXPECT_FLOAT_EQ(shininess, Floats(props["$mat.shininess"]).at(0));
      }
      if (!props["$tex.file"].empty()) {
        std::string file = props["$tex.file"][0];
        file = file.substr(1, file.size() - 2);
        RX_Txr *t = nullptr;
        RX_txr_inq_by_name(file.substr(0, file.rfind('.')).c_str(), &t);
        ASSERT_NE(t, nullptr) << file;
        char path[RX_TXR_PATH_MAX];
        RX_txr_inq_file(t, path);
        EXPECT_EQ(std::string(path), file);
      }
    }
    EXPECT_EQ(seen, std::string(model) == "cube.obj" ? 2 : 5);
  }
}

// Importer words of the scene with "structure": each definition holds the
// faces drawn directly in it (faces as written, a quad is one).
TEST_F(Obj, SceneWordsWithStructure) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(Fixture("scene.obj"), &rc, "name=S structure=on");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  EXPECT_EQ(Words(d), "S:0(pyramid:0(base:0(base_1:1) sides:0(sides_1:4)) panel:0(front:0(front_1:1) back:0(back_1:1)))");
}

TEST_F(Obj, BrokenInputNeverCrashes) {
  std::string longline(30000, 'x');
  const std::string cases[] = {
      "",
      "f\n",
      "f 1/2/3\n",
      "v 1 2\nv\nf 1 1 1\n",
      longline + "\nv 0 0 0\n",
      "v 0 0 0\\\n 1 1\n",
      "g\ng\no\nlod\nf 1 2 3\n",
      "mtllib /nonexistent.mtl\nusemtl\n",
  };
  for (const std::string &text : cases) {
    int rc = -1;
    RX_OBD *d = Import(text, &rc, "name=B structure=on geometry=on");
    EXPECT_EQ(rc, 0);
    if (d) RX_obd_free(d);
  }
}

// Indices into a file that has read no vertices at all name nothing: the
// face is refused with the warning, whatever their value.
TEST_F(Obj, IndicesIntoNoVerticesAreRefused) {
  const char *faces[] = {
      "f -9223372036854775808 -9223372036854775808 -9223372036854775808\n",
      "f -1 -2 -3\n",
      "f 1 2 3\n",
  };
  for (const char *face : faces) {
    int rc = -1;
    RX_OBD *d = Import(face, &rc, "name=N geometry=on");
    EXPECT_EQ(rc, 0) << face;
    if (d) {
      EXPECT_EQ(imp_test::TotalCount(d, 5), 0) << face;
      RX_obd_free(d);
    }
    EXPECT_NE(out.find("face skipped: an index names no element read so far"), std::string::npos)
        << face << out;
  }
}

TEST_F(Obj, MissingFileFails) {
  int rc = 0;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile("/nonexistent/none.obj", &rc, "name=X");
  cap.Stop();
  EXPECT_NE(rc, 0);
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(cap.Err().find("    no matching file was found"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("expanded file name was"), std::string::npos) << cap.Err();
  // (The importer is called as the registry calls it, with the
  // file name as given.)
  setenv("KRV_OBJ_NOWHERE", "/nonexistent-obj-dir", 1);
  RX_ImportRequest request{};
  request.size = int32_t(sizeof request);
  char spec[] = "$KRV_OBJ_NOWHERE/none.obj", name[] = "X";
  request.file = spec;
  request.name = name;
  RX_ImportStatus status{};
  status.size = int32_t(sizeof status);
  krv_test::CaptureStreams cap2(true, true);
  EXPECT_EQ(RXI_imp_import_obj(&request, &status), -1);
  cap2.Stop();
  unsetenv("KRV_OBJ_NOWHERE");
  EXPECT_EQ(status.result, -1);
  EXPECT_NE(cap2.Err().find("   expanded file name was: /nonexistent-obj-dir/none.obj\n"),
            std::string::npos)
      << cap2.Err();
}

// The face's texture pairs are copied with impCopyVec2, which refuses a
// null end with its message and copies nothing.
TEST_F(Obj, CopyVec2RefusesNullEnds) {
  float dst[2] = {7, 7};
  const float src[2] = {1, 2};
  krv_test::CaptureStreams cap(true, true);
  impCopyVec2(nullptr, src);
  impCopyVec2(dst, nullptr);
  cap.Stop();
  EXPECT_NE(cap.Err().find("impCopyVec2 - Bad [dst] in CopyVec2"), std::string::npos) << cap.Err();
  EXPECT_NE(cap.Err().find("impCopyVec2 - Bad [v] in CopyVec2"), std::string::npos);
  EXPECT_FLOAT_EQ(dst[0], 7.0f);
  impCopyVec2(dst, src);
  EXPECT_FLOAT_EQ(dst[0], 1.0f);
  EXPECT_FLOAT_EQ(dst[1], 2.0f);
}

}  // namespace
