// Imports of 3D Studio files: a model written by assimp compared with what
// assimp and lib3ds read in it, literal-byte files for key-frame tracks
// (which assimp does not write), a scrambled twin, and broken files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imp_test_support.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_mtl_public.h"
#include "rx_pat_local.h"
#include "rx_txr_public.h"

namespace {

using imp_test::Chunk;

// The model unit: the toolkit's units factor, in feet (code nonzero) or
// inches.
float Unit() {
  float factor = 1;
  int code = 0;
  RX_sys_inq_units(&factor, &code);
  return factor * (code ? 1.0f / 12.0f : 0.025400050800101603f);
}

class I3ds : public ::testing::Test {
 protected:
  void SetUp() override { imp_test::Start(); }
  void TearDown() override { imp_test::Stop(); }
  RX_OBD *Import(const std::string &bytes, int *rc, const std::string &options = "name=T") {
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportBytes(bytes, ".3ds", rc, options);
    cap.Stop();
    err = cap.Err();
    out = cap.Out();
    return d;
  }
  std::string err, out;
};

// The path attached to a definition (the data of its first callback node).
RX_PAT *PathOf(RX_OBD *d) {
  int size = 0;
  void *data = nullptr;
  if (!d || RX_obd_inq_user_data(d, &size, &data) != 0 || !RXI_cbd_is_list(data)) return nullptr;
  RX_CBN_REC *node = static_cast<RX_CBD_REC *>(data)->first;
  return node ? static_cast<RX_PAT *>(node->data) : nullptr;
}

RX_OBD *AnimatedNode(RX_OBD *top, const char *name) {
  RX_OBD *x = imp_test::Child(top, (std::string("__3ds_xform_") + "T").c_str());
  RX_OBD *w = x ? imp_test::Child(x, (std::string("__3ds_artic_") + name).c_str()) : nullptr;
  return w ? imp_test::Child(w, name) : nullptr;
}

std::string Fixture(const char *name) { return krv_test::FixturePath(std::string("import/") + name); }

// One triangle mesh "TRI": (0,0,0), (10,0,0), (0,10,0) in the file's frame.
std::string Mesh(const std::string &name = "TRI") {
  Chunk v(0x4110);
  v.u16(3).f32(0).f32(0).f32(0).f32(10).f32(0).f32(0).f32(0).f32(10).f32(0);
  Chunk f(0x4120);
  f.u16(1).u16(0).u16(1).u16(2).u16(0);
  Chunk mesh(0x4100);
  mesh.add(v.Done()).add(f.Done());
  return Chunk(0x4000).str(name).add(mesh.Done()).Done();
}

std::string Node(const std::string &object, int parent, const std::string &tracks) {
  Chunk h(0xB010);
  h.str(object).u16(0).u16(0).u16(parent);
  return Chunk(0xB002).add(h.Done()).add(tracks).Done();
}

// A track of n keys, each value given by fn(i) (rotation: angle then axis).
std::string Track(uint16_t id, int n, int frames_step, int values) {
  Chunk t(id);
  t.u16(0).u32(0).u32(0).u32(uint32_t(n));
  for (int i = 0; i < n; i++) {
    t.u32(uint32_t(i * frames_step)).u16(0);
    for (int k = 0; k < values; k++) t.f32(k == 0 && values == 4 ? 0.0f : 1.0f + float(i));
  }
  return t.Done();
}

std::string File(const std::string &editor, const std::string &keys = "") {
  Chunk m(0x4D4D);
  m.add(Chunk(0x3D3D).add(editor).Done());
  if (!keys.empty()) m.add(Chunk(0xB000).add(keys).Done());
  return m.Done();
}

TEST_F(I3ds, AssimpCubeMatchesItsSource) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(Fixture("cube.3ds"), &rc, "name=CUBE mtl_retain=on");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_CUBE");
  ASSERT_NE(x, nullptr);
  // assimp info: 12 faces in two meshes.
  EXPECT_EQ(imp_test::TotalCount(d, 5), 12);
  // assimp's box (0 0 -1)..(1 1 0) is in the same y-up frame we turn the
  // file into; we scale by the model unit.
  float box[6];
  int state = -1;
  RX_obd_inq_bound(x, box, &state);
  ASSERT_EQ(state, RX_BOUND_VALID);
  const float want[6] = {0, 1, 0, 1, -1, 0};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], want[i] * Unit(), 1e-6f) << i << " " << box[i];
  // lib3ds: materials red_1 (diffuse 0.8 0 0) and blue_2 (0 0 0.6).
  RX_Mtl *red = nullptr, *blue = nullptr;
  RX_mtl_inq_by_name("red_1", &red);
  RX_mtl_inq_by_name("blue_2", &blue);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  float c[4];
  RX_mtl_inq_diffuse(red, c);
  EXPECT_NEAR(c[0], 0.8f, 0.003f);
  EXPECT_NEAR(c[2], 0.0f, 0.003f);
  RX_mtl_inq_diffuse(blue, c);
  EXPECT_NEAR(c[2], 0.6f, 0.003f);
}

// Every face of the assimp cube draws with its own material: the material
// groups sit inside the face lists, where assimp writes them.
TEST_F(I3ds, AssimpCubeFacesKeepTheirMaterials) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(Fixture("cube.3ds"), &rc, "name=CUBE");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  std::vector<std::string> faces = imp_test::FaceColours(d);
  ASSERT_EQ(faces.size(), 12u);
  int red = 0, blue = 0;
  for (const std::string &f : faces) {
    red += f == "0.800 0.000 0.000 1.000";
    blue += f == "0.000 0.000 0.600 1.000";
  }
  EXPECT_EQ(red, 6);
  EXPECT_EQ(blue, 6);
}

// A material group and a smoothing group nested in the face list: the face
// takes the material, and the shared edge of two faces in one smoothing
// group gets one averaged normal.
TEST_F(I3ds, GroupsNestedInTheFaceListAreRead) {
  Chunk colour(0xA020);
  colour.add(Chunk(0x0011).u8(255).u8(0).u8(0).Done());
  std::string material = Chunk(0xAFFF).add(Chunk(0xA000).str("M").Done()).add(colour.Done()).Done();
  Chunk v(0x4110);
  v.u16(4).f32(0).f32(0).f32(0).f32(10).f32(0).f32(0).f32(0).f32(10).f32(0).f32(0).f32(0).f32(10);
  for (int smooth = 0; smooth < 2; smooth++) {
    Chunk f(0x4120);
    f.u16(2).u16(0).u16(1).u16(2).u16(0).u16(0).u16(3).u16(1).u16(0);
    f.add(Chunk(0x4130).str("M").u16(2).u16(0).u16(1).Done());
    f.add(Chunk(0x4150).u32(uint32_t(smooth)).u32(uint32_t(smooth)).Done());
    std::string mesh = Chunk(0x4000).str("TWO").add(Chunk(0x4100).add(v.Done()).add(f.Done()).Done()).Done();
    int rc = -1;
    RX_OBD *d = Import(File(material + mesh), &rc);
    ASSERT_EQ(rc, 0) << err;
    std::vector<std::string> faces = imp_test::FaceColours(d);
    ASSERT_EQ(faces.size(), 2u);
    for (const std::string &c : faces) EXPECT_EQ(c, "1.000 0.000 0.000 1.000");
    // Face normals are axis-aligned; only smoothing tilts a shared vertex's.
    std::vector<float> n = imp_test::VertexNormals(d);
    ASSERT_GE(n.size(), 12u);  // the block may share equal vertices
    int tilted = 0;
    for (size_t i = 0; i < n.size(); i += 3) {
      int nonzero = (std::fabs(n[i]) > 1e-4f) + (std::fabs(n[i + 1]) > 1e-4f) + (std::fabs(n[i + 2]) > 1e-4f);
      tilted += nonzero > 1;
    }
    if (smooth)
      EXPECT_GE(tilted, 2) << "the shared edge's two vertices";
    else
      EXPECT_EQ(tilted, 0);
    RX_obd_free(d);
  }
}

std::string Material(const std::string &name, int r, int g, int b) {
  Chunk colour(0xA020);
  colour.add(Chunk(0x0011).u8(r).u8(g).u8(b).Done());
  return Chunk(0xAFFF).add(Chunk(0xA000).str(name).Done()).add(colour.Done()).Done();
}

// One mesh of n faces on three vertices, all in one material group.
std::string GroupedMesh(int n, const std::string &material) {
  Chunk v(0x4110);
  v.u16(3).f32(0).f32(0).f32(0).f32(10).f32(0).f32(0).f32(0).f32(10).f32(0);
  Chunk f(0x4120);
  f.u16(n);
  for (int i = 0; i < n; i++) f.u16(0).u16(1).u16(2).u16(0);
  Chunk g(0x4130);
  g.str(material).u16(n);
  for (int i = 0; i < n; i++) g.u16(i);
  f.add(g.Done());
  return Chunk(0x4000).str("G").add(Chunk(0x4100).add(v.Done()).add(f.Done()).Done()).Done();
}

TEST_F(I3ds, MaterialGroupLookups) {
  struct Case {
    const char *what;
    std::string editor;
    const char *colour;
  };
  const Case cases[] = {
      {"a group naming no material draws with the default colours",
       Material("M", 255, 0, 0) + GroupedMesh(1, "NOPE"), "0.875 0.875 0.875 1.000"},
      {"of two materials of one name the one declared last is used",
       Material("M", 255, 0, 0) + Material("M", 0, 0, 255) + GroupedMesh(1, "M"), "0.000 0.000 1.000 1.000"},
  };
  for (const Case &c : cases) {
    int rc = -1;
    RX_OBD *d = Import(File(c.editor), &rc);
    ASSERT_EQ(rc, 0) << c.what << "\n" << err;
    EXPECT_EQ(imp_test::FaceColours(d), std::vector<std::string>{c.colour}) << c.what;
    RX_obd_free(d);
  }
}

// Without "structure" the primitive is restarted, and the material given
// again, at face 2049 (count 2048).
TEST_F(I3ds, FaceBlockRestartsAt2049) {
  int rc = -1;
  RX_OBD *d = Import(File(Material("M", 0, 255, 0) + GroupedMesh(2049, "M")), &rc);
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  std::vector<std::string> ops = imp_test::ListOps(x);
  // The material, 2048 faces, the material again and the last face.
  const std::vector<std::string> want = {"M 0.000 1.000 0.000 1.000", "F 2048", "M 0.000 1.000 0.000 1.000",
                                         "F 1"};
  EXPECT_EQ(ops, want);
  EXPECT_EQ(imp_test::TotalCount(d, 5), 2049);
}

// An unhandled chunk of length 0: its header alone is read and reading goes
// on with the bytes after it.
TEST_F(I3ds, ChunkOfLengthZeroIsOnlyItsHeader) {
  std::string empty("\x34\x12\x00\x00\x00\x00", 6);
  int rc = -1;
  RX_OBD *d = Import(File(empty + Mesh()), &rc);
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(imp_test::TotalCount(d, 5), 1);
}

// Containers that hold nothing past their own fields: a named object with
// only its name, a face list without groups, an empty material and an
// empty key-frame section.
TEST_F(I3ds, ContainersWithNoChildrenAreRead) {
  std::string editor = Chunk(0x4000).str("NOTHING").Done() + Chunk(0xAFFF).Done() + Mesh();
  std::string file = Chunk(0x4D4D).add(Chunk(0x3D3D).add(editor).Done()).add(Chunk(0xB000).Done()).Done();
  int rc = -1;
  RX_OBD *d = Import(file, &rc);
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(imp_test::TotalCount(d, 5), 1);
}

TEST_F(I3ds, TextureNamedByItsBaseNameAndDroppedWhenItCannotLoad) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = imp_test::ImportFile(Fixture("cube.3ds"), &rc, "name=CUBE texture=on");
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  ASSERT_NE(d, nullptr);
  RX_Txr *t = nullptr;
  RX_txr_inq_by_name("brick", &t);
  EXPECT_NE(t, nullptr);  // made for brick.rgb; no image, so faces draw untextured
  EXPECT_EQ(imp_test::TotalCount(d, 5), 12);
}

// The texture made for brick.rgb could not be loaded: a later import that
// finds it by name draws those faces untextured as well, in their colours.
TEST_F(I3ds, TextureThatFailedStaysUnusedInLaterImports) {
  std::vector<std::string> first, second;
  for (std::vector<std::string> *faces : {&first, &second}) {
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportFile(Fixture("cube.3ds"), &rc, "name=CUBE texture=on");
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    *faces = imp_test::FaceColours(d);
  }
  EXPECT_EQ(std::count(first.begin(), first.end(), "0.000 0.000 0.600 1.000"), 6);
  EXPECT_EQ(second, first);
}

// Every import that retains materials makes its own "defmat".
TEST_F(I3ds, EachRetainingImportMakesItsOwnDefaultMaterial) {
  auto count = [] {
    int n = 0;
    RX_Mtl *m = nullptr;
    for (RX_mtl_inq_first(&m); m; RX_mtl_inq_next(m, &m)) {
      char name[256] = "";
      if (RX_mtl_inq_name(m, name) == 0 && std::string(name) == "defmat") n++;
    }
    return n;
  };
  const int want[] = {1, 2, 2, 3};
  const char *options[] = {"name=A mtl_retain=on", "name=B mtl_retain=on", "name=C",
                           "name=D mtl_retain=on"};
  for (int i = 0; i < 4; i++) {
    int rc = -1;
    RX_OBD *d = Import(File(Mesh()), &rc, options[i]);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_EQ(count(), want[i]) << options[i];
    if (d) RX_obd_free(d);
  }
}

TEST_F(I3ds, ModelWithoutKeysGetsOneNodePerObjectUnderStructure) {
  int rc = -1;
  RX_OBD *d = Import(File(Mesh("A") + Mesh("B")), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  // Static nodes fold into the xform: their wrappers are gone.
  EXPECT_NE(imp_test::Child(x, "A"), nullptr);
  EXPECT_NE(imp_test::Child(x, "B"), nullptr);
  EXPECT_EQ(imp_test::Child(x, "__3ds_artic_A"), nullptr);
  EXPECT_EQ(imp_test::TotalCount(d, 5), 2);
}

TEST_F(I3ds, ScaleTrackOfThreeKeysBecomesAPath) {
  int rc = -1;
  int before = 0;
  RXI_pat_inq_count(&before);
  RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, Track(0xB022, 3, 20, 3))), &rc,
                     "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  RX_OBD *w = imp_test::Child(x, "__3ds_artic_TRI");
  ASSERT_NE(w, nullptr);  // an animated node keeps its wrapper
  RX_OBD *n = imp_test::Child(w, "TRI");
  ASSERT_NE(n, nullptr);
  int after = 0;
  RXI_pat_inq_count(&after);
  EXPECT_EQ(after, before + 1);
  // First scale key (1, 1, 1) with y and z exchanged, on the definition.
  float sc[3];
  RX_obd_inq_scale(n, sc);
  EXPECT_FLOAT_EQ(sc[0], 1.0f);
}

TEST_F(I3ds, PathPointsCarryFrameTimesAndTheFinalName) {
  int rc = -1;
  RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, Track(0xB022, 3, 20, 3))), &rc,
                     "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  ASSERT_NE(d, nullptr);
  float start = -1, end = -1;
  RX_PAT *found = PathOf(AnimatedNode(d, "TRI"));
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "RXU_PATH_FROM_FILE");
  (void)start;
  (void)end;
  RX_PII *p = found->keys->lists[2].first;
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->next, nullptr);
  EXPECT_FLOAT_EQ(p->next->time, 1.0f);  // frame 20
}

TEST_F(I3ds, SingleKeysFoldTheNodeIntoItsParent) {
  int rc = -1;
  std::string tracks = Track(0xB020, 1, 0, 3) + Track(0xB021, 1, 0, 4);
  RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, tracks)), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(imp_test::Child(x, "__3ds_artic_TRI"), nullptr);
  RX_OBD *n = imp_test::Child(x, "TRI");
  ASSERT_NE(n, nullptr);
  // Position key (1, 1, 1) -> (1, 1, -1) units, less the pivot (0).
  float p[3];
  RX_obd_inq_position(n, p);
  EXPECT_NEAR(p[0], Unit(), 1e-6f) << p[0] << " " << p[1] << " " << p[2];
  EXPECT_NEAR(p[1], Unit(), 1e-6f);
  EXPECT_NEAR(p[2], -Unit(), 1e-6f);
}

// lib3ds gives every node a position, rotation and scale track, empty when
// nothing moves: such a node is static and folded, and an empty track adds
// no points to the path of a node that other tracks animate.
TEST_F(I3ds, EmptyTracksCountAsAbsent) {
  int before = 0, after = 0;
  RXI_pat_inq_count(&before);
  std::string empty = Track(0xB020, 0, 0, 3) + Track(0xB021, 0, 0, 4) + Track(0xB022, 0, 0, 3);
  int rc = -1;
  RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, empty)), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(imp_test::Child(x, "__3ds_artic_TRI"), nullptr);
  EXPECT_NE(imp_test::Child(x, "TRI"), nullptr);
  RXI_pat_inq_count(&after);
  EXPECT_EQ(after, before);

  std::string mixed = Track(0xB020, 0, 0, 3) + Track(0xB021, 0, 0, 4) + Track(0xB022, 3, 20, 3);
  d = Import(File(Mesh(), Node("TRI", 0xFFFF, mixed)), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_PAT *path = PathOf(AnimatedNode(d, "TRI"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->keys->lists[0].first, nullptr);
  EXPECT_EQ(path->keys->lists[1].first, nullptr);
  int n = 0;
  for (RX_PII *p = path->keys->lists[2].first; p; p = p->next) n++;
  EXPECT_EQ(n, 3);
}

// lib3ds gives each node an id chunk before its header, and the parent
// fields name those ids, not places in the file (nodes still come depth
// first).
TEST_F(I3ds, ParentsNamedByNodeIds) {
  auto node = [](const std::string &object, int id, int parent) {
    Chunk h(0xB010);
    h.str(object).u16(0).u16(0).u16(parent);
    return Chunk(0xB002).add(Chunk(0xB030).u16(id).Done()).add(h.Done()).Done();
  };
  std::string keys = node("P", 5, 0xFFFF) + node("Q", 9, 5) + node("S", 3, 9) + node("R", 7, 5);
  int rc = -1;
  RX_OBD *d = Import(File(Mesh("P") + Mesh("Q") + Mesh("R") + Mesh("S"), keys), &rc,
                     "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(imp_test::Tree(d), "T(__3ds_xform_T(P(Q(S) R)))");
}

// A track whose key count runs past its chunk, or whose last key the chunk
// cuts short, ends with the keys read whole; the import goes on with the
// chunks after it (here a scale track of two keys).
TEST_F(I3ds, TracksCutShortEndTheTrackNotTheImport) {
  struct Case {
    const char *what;
    uint32_t declared;
    int written;
    int cut_bytes;  // taken off the end of the last key
    int kept;
  };
  const Case cases[] = {
      {"whole", 3, 3, 0, 3},
      {"count one beyond", 4, 3, 0, 3},
      {"count far beyond", 0x7fffffff, 3, 0, 3},
      {"count 2^32 - 1", 0xffffffffu, 2, 0, 2},
      {"last value cut", 3, 3, 4, 2},
      {"last key cut after its frame", 3, 3, 12, 2},
      {"frame cut", 3, 3, 16, 2},
  };
  for (const Case &c : cases) {
    Chunk t(0xB020);
    t.u16(0).u32(0).u32(0).u32(c.declared);
    for (int i = 0; i < c.written; i++) t.u32(uint32_t(i * 20)).u16(0).f32(1).f32(2).f32(3);
    std::string track = t.Done();
    track.resize(track.size() - size_t(c.cut_bytes));
    uint32_t length = uint32_t(track.size());
    memcpy(&track[2], &length, 4);  // the chunk ends where its bytes do
    int rc = -1;
    RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, track + Track(0xB022, 2, 10, 3))), &rc,
                       "name=T structure=on");
    ASSERT_EQ(rc, 0) << c.what << "\n" << err;
    RX_PAT *path = PathOf(AnimatedNode(d, "TRI"));
    ASSERT_NE(path, nullptr) << c.what;
    int n = 0, scale = 0;
    for (RX_PII *p = path->keys->lists[0].first; p; p = p->next) n++;
    for (RX_PII *p = path->keys->lists[2].first; p; p = p->next) scale++;
    EXPECT_EQ(n, c.kept) << c.what;
    EXPECT_EQ(scale, 2) << c.what;
    RX_obd_free(d);
  }
}

TEST_F(I3ds, SecondPositionTrackWarnsOnceAndWins) {
  int rc = -1;
  std::string tracks = Track(0xB020, 2, 10, 3) + Track(0xB020, 3, 10, 3);
  RX_OBD *d = Import(File(Mesh(), Node("TRI", 0xFFFF, tracks)), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  ASSERT_NE(d, nullptr);
  size_t at = out.find("Warning - Multiple position tracks for instance 'TRI'!");
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("Multiple position", at + 20), std::string::npos);
  RX_PAT *path = PathOf(AnimatedNode(d, "TRI"));
  ASSERT_NE(path, nullptr);
  int n = 0;
  for (RX_PII *p = path->keys->lists[0].first; p; p = p->next) n++;
  EXPECT_EQ(n, 3);
}

TEST_F(I3ds, UnknownNodeObjectStandsInAsDummyAndUnknownChunksAreSkipped) {
  int rc = -1;
  std::string editor = Chunk(0x1234).u32(7).Done() + Chunk(0x5555).Done() + Mesh();
  RX_OBD *d = Import(File(editor, Node("NOPE", 0xFFFF, "")), &rc, "name=T structure=on");
  ASSERT_EQ(rc, 0) << err;
  RX_OBD *x = imp_test::Child(d, "__3ds_xform_T");
  ASSERT_NE(x, nullptr);
  EXPECT_NE(imp_test::Child(x, "$$$DUMMY"), nullptr);
}

TEST_F(I3ds, HandledChunkWithTrailingBytesIsReadToItsEnd) {
  // A light with a sub-chunk after its position, then a mesh.
  Chunk light(0x4600);
  light.f32(1).f32(2).f32(3).add(Chunk(0x4610).f32(0).f32(0).f32(0).f32(0).f32(0).Done());
  std::string editor = Chunk(0x4000).str("L").add(light.Done()).Done() + Mesh();
  int rc = -1;
  RX_OBD *d = Import(File(editor), &rc);
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(imp_test::TotalCount(d, 5), 1);
}

TEST_F(I3ds, MaterialAndMeshBlocksOutOfPlaceAreSkipped) {
  // A shininess block and a mesh block straight under the editor data,
  // before any material or named object exists.
  std::string editor = Chunk(0xA040).add(Chunk(0x0030).u16(50).Done()).Done() +
                       Chunk(0x4100).add(Chunk(0x4110).u16(0).Done()).Done() + Mesh();
  int rc = -1;
  RX_OBD *d = Import(File(editor), &rc);
  ASSERT_EQ(rc, 0) << err;
  EXPECT_EQ(imp_test::TotalCount(d, 5), 1);
}

TEST_F(I3ds, ScrambledTwinReadsLikeThePlainFile) {
  std::string plain = krv_test::ReadFile(Fixture("cube.3ds"));
  ASSERT_FALSE(plain.empty());
  std::string header("-=*+--k\n++\nX\0\0\0\0", 16);
  std::string body = plain;
  R_descramble(RXI_text_hash("--k", 0), 16, body.data(), body.size());
  int rc1 = -1, rc2 = -1;
  RX_OBD *a = Import(plain, &rc1, "name=P");
  RX_OBD *b = Import(header + body, &rc2, "name=S");
  ASSERT_EQ(rc1, 0);
  ASSERT_EQ(rc2, 0) << err;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(imp_test::TotalCount(a, 5), imp_test::TotalCount(b, 5));
  float ba[6], bb[6];
  int sa, sb;
  RX_obd_inq_bound(imp_test::Child(a, "__3ds_xform_P"), ba, &sa);
  RX_obd_inq_bound(imp_test::Child(b, "__3ds_xform_S"), bb, &sb);
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(ba[i], bb[i]);
}

TEST_F(I3ds, BrokenFilesFailCleanly) {
  std::string good = File(Mesh());
  Chunk bigv(0x4110);
  bigv.u16(60000).f32(0);
  Chunk badface(0x4120);
  badface.u16(1).u16(0).u16(1).u16(9).u16(0);
  Chunk v3(0x4110);
  v3.u16(3);
  for (int i = 0; i < 9; i++) v3.f32(0);
  Chunk uv(0x4140);
  uv.u16(4);
  for (int i = 0; i < 8; i++) uv.f32(0);
  Chunk grp(0x4130);
  grp.str("M").u16(1).u16(5);
  std::string deep = Mesh();
  for (int i = 0; i < 200; i++) deep = Chunk(0x4000).str("x").add(Chunk(0x4100).add(deep).Done()).Done();
  std::string cut = good.substr(0, good.size() - 5);
  std::string shortlen = good;
  shortlen[2] = 3;  // main chunk length 3
  struct Case {
    const char *what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"three bytes", "MM\x01"},
      {"cut short", cut},
      {"length below the header", shortlen},
      {"vertex count beyond the chunk", File(Chunk(0x4000).str("A").add(Chunk(0x4100).add(bigv.Done()).Done()).Done())},
      {"face index beyond the vertices",
       File(Chunk(0x4000).str("A").add(Chunk(0x4100).add(v3.Done()).add(badface.Done()).Done()).Done())},
      {"more texture coordinates than vertices",
       File(Chunk(0x4000).str("A").add(Chunk(0x4100).add(v3.Done()).add(uv.Done()).Done()).Done())},
      {"material group before faces",
       File(Chunk(0x4000).str("A").add(Chunk(0x4100).add(grp.Done()).Done()).Done())},
      {"nesting too deep", File(deep)},
  };
  for (const Case &c : cases) {
    int rc = 0;
    RX_OBD *d = Import(c.bytes, &rc);
    EXPECT_NE(rc, 0) << c.what;
    EXPECT_EQ(d, nullptr) << c.what;
    EXPECT_NE(err.find("unable to process 3ds file"), std::string::npos) << c.what << "\n" << err;
  }
}

TEST_F(I3ds, MissingFileIsReported) {
  int rc = 0;
  krv_test::CaptureStreams cap(true, true);
  imp_test::ImportFile("/nonexistent/x.3ds", &rc, "name=T");
  cap.Stop();
  EXPECT_NE(rc, 0);
}

}  // namespace

