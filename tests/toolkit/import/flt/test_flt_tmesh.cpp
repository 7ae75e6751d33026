// The mesh builder on writer models: the triangles drawn with it are the
// triangles drawn without it (a multiset of triangles, each with its
// orientation and its corners' attributes).

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flt_local.h"
#include "flt_test_support.h"
#include "fltw_public.h"
#include "krv_testing.h"
#include "prl_rec.h"

namespace {

class FltTmesh : public ::testing::Test {
 protected:
  void SetUp() override { flt_test::Start(); }
  void TearDown() override { flt_test::Stop(); }
};

// A corner: its position, and the attributes the block holds per vertex
// (each path may keep some of them as state instead: those are compared
// where both hold them).
struct Corner {
  std::vector<float> pos;
  std::vector<float> attr[3];  // normal, colour, diffuse; empty when absent
  bool operator<(const Corner &o) const { return pos < o.pos; }
};
using Triangle = std::vector<Corner>;  // rotated to start at its least corner

float Round(float v) { return std::round(v * 4096.0f) / 4096.0f; }

Corner CornerOf(const PrlRecBlock &b, uint32_t index) {
  const float *v = &b.vertices[size_t(index) * size_t(b.header.stride)];
  Corner c;
  for (int i = 0; i < 3; i++) c.pos.push_back(Round(v[b.header.off_pos + i]));
  // Offset 0 marks an absent attribute: only the position stands there.
  const int offs[3] = {b.header.off_normal, b.header.off_color, b.header.off_diffuse};
  const int sizes[3] = {3, 4, 4};
  for (int a = 0; a < 3; a++)
    if (offs[a] > 0)
      for (int i = 0; i < sizes[a]; i++) c.attr[a].push_back(Round(v[offs[a] + i]));
  return c;
}

bool SamePositions(const Triangle &a, const Triangle &b) {
  for (int k = 0; k < 3; k++)
    if (a[size_t(k)].pos != b[size_t(k)].pos) return false;
  return true;
}

// Positions in order, and every attribute both corners hold.
bool Alike(const Triangle &a, const Triangle &b, int *compared) {
  if (!SamePositions(a, b)) return false;
  for (int k = 0; k < 3; k++)
    for (int x = 0; x < 3; x++) {
      const std::vector<float> &p = a[size_t(k)].attr[x], &q = b[size_t(k)].attr[x];
      if (p.empty() || q.empty()) continue;
      ++*compared;
      if (p != q) return false;
    }
  return true;
}

// Draws every list of a definition tree and returns the triangles drawn.
std::vector<Triangle> Drawn(RX_OBD *d) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1000, 1000, -1000, 1000, -1000, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_CULL_FACE);
  flt_test::CallTreeLists(d);
  std::vector<Triangle> out;
  for (const PrlRecBlock &b : PRL_rec_blocks()) {
    if (b.header.type != PRL_BLOCK_FACES) continue;
    for (const PrlFace &f : b.faces) {
      Triangle t{CornerOf(b, f.idx[0]), CornerOf(b, f.idx[1]), CornerOf(b, f.idx[2])};
      std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
      out.push_back(t);
    }
  }
  std::sort(out.begin(), out.end(), [](const Triangle &a, const Triangle &b) {
    for (int k = 0; k < 3; k++) {
      if (a[size_t(k)].pos != b[size_t(k)].pos) return a[size_t(k)].pos < b[size_t(k)].pos;
    }
    return false;
  });
  return out;
}

std::vector<Triangle> ImportAndDraw(const std::string &path, const std::string &options) {
  int rc = -1;
  krv_test::CaptureStreams cap(true, true);
  RX_OBD *d = flt_test::ImportFile(path, &rc, options);
  cap.Stop();
  EXPECT_EQ(rc, 0) << cap.Err();
  if (!d) return {};
  return Drawn(d);
}

FLTW_Model Fans() {
  // Convex polygons of 5 to 9 corners (cut into triangles), shaded from
  // corner to corner, some lit.
  FLTW_Model m;
  m.name = "fans";
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  for (int n = 5; n <= 9; n++) {
    FLTW_Face &f = fltw_add_face(&o, "fan");
    fltw_face_color(&f, 30 * n, 255 - 20 * n, 100);
    f.light_mode = n % 2 ? FLTW_LIGHT_LIT_GOURAUD : FLTW_LIGHT_GOURAUD;
    for (int k = 0; k < n; k++) {
      double a = 2 * M_PI * k / n;
      FLTW_Vertex &v = fltw_face_vertex(&f, 10 * n + 3 * std::cos(a), 3 * std::sin(a), 0);
      v.color.kind = FLTW_COLOR_PACKED;
      v.color.rgb[0] = uint8_t(20 * k);
      v.color.rgb[1] = uint8_t(200 - 10 * k);
    }
  }
  return m;
}

TEST_F(FltTmesh, GridsAndFansDrawAlikeWithAndWithoutTheMeshBuilder) {
  krv_test::ScratchDir dir;
  struct Case {
    const char *file;
    FLTW_Model model;
    size_t triangles;
  };
  const Case cases[] = {
      {"grid.flt", fltw_sample_grid(8), 128},
      {"fans.flt", Fans(), 3 + 4 + 5 + 6 + 7},
  };
  for (const Case &c : cases) {
    std::string path = dir.Path() + "/" + c.file, error;
    ASSERT_EQ(fltw_write_file(&c.model, path.c_str(), &error), 0) << error;
    std::vector<Triangle> plain = ImportAndDraw(path, "name=PLAIN tmesh=off");
    std::vector<Triangle> meshed = ImportAndDraw(path, "name=MESHED tmesh=on");
    EXPECT_EQ(plain.size(), c.triangles) << c.file;
    ASSERT_EQ(plain.size(), meshed.size()) << c.file;
    int compared = 0;
    for (size_t i = 0; i < plain.size(); i++)
      ASSERT_TRUE(Alike(plain[i], meshed[i], &compared)) << c.file << ": triangle " << i;
    EXPECT_GT(compared, 0) << c.file;  // some attributes were there to compare
  }
}

// A lit face's vertex colours are colour entries made with the face's
// material: their diffuse is the colour times the material's, with and
// without the mesh builder.
TEST_F(FltTmesh, LitVertexColoursTakeTheFacesMaterial) {
  krv_test::ScratchDir dir;
  FLTW_Model m;
  m.name = "vc";
  FLTW_Material half;
  half.name = "half";
  half.diffuse[0] = half.diffuse[1] = half.diffuse[2] = 0.5f;
  int mat = fltw_add_material(&m, half);
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "o");
  FLTW_Face &f = fltw_add_face(&o, "f");
  fltw_face_color(&f, 255, 255, 255);
  f.material = mat;
  f.light_mode = FLTW_LIGHT_LIT_GOURAUD;
  const uint8_t rgb[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int k = 0; k < 3; k++) {
    FLTW_Vertex &v = fltw_face_vertex(&f, k == 1 ? 1 : 0, k == 2 ? 1 : 0, 0);
    v.color.kind = FLTW_COLOR_PACKED;
    for (int i = 0; i < 3; i++) v.color.rgb[i] = rgb[k][i];
  }
  std::string path = dir.Path() + "/vc.flt", error;
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  for (const char *options : {"name=VC1 tmesh=off", "name=VC2 tmesh=on"}) {
    SCOPED_TRACE(options);
    std::vector<Triangle> t = ImportAndDraw(path, options);
    ASSERT_EQ(t.size(), 1u);
    int found = 0;
    for (const Corner &c : t[0]) {
      ASSERT_EQ(c.attr[2].size(), 4u);  // a diffuse colour per corner
      for (int k = 0; k < 3; k++) {
        bool is_k = true;
        for (int i = 0; i < 3; i++)
          is_k = is_k && c.attr[2][size_t(i)] == Round(rgb[k][i] ? 0.5f : 0.0f);
        found += is_k;
      }
    }
    EXPECT_EQ(found, 3);
  }
}

}  // namespace
