// The Direct3D device's rasteriser, one mode at a time: each scene fills
// most of the frame, runs on our library and in the reference player from
// the same GL calls, and the two pictures must agree within a tolerance for
// rasterisation rules and 16-bit colour. So a mode the device drops, or
// draws otherwise than GL, moves far more pixels than the tolerance allows.
#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "d3d_test_util.h"
#include "gltrace_public.h"
#include "krv_oracle.h"
#include "krv_testing.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

const char *const kFlatHead =
    "glViewport 0 0 128 96\nglClearColor 0 0 0 1\nglClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
    "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglOrtho 0 128 0 96 -1 1\n"
    "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n";
const char *const kScreenQuad =
    "glBegin GL_QUADS\nglTexCoord2f 0 0\nglVertex2f 0 0\nglTexCoord2f 1 0\nglVertex2f 128 0\n"
    "glTexCoord2f 1 1\nglVertex2f 128 96\nglTexCoord2f 0 1\nglVertex2f 0 96\nglEnd\n";
// The quad with texture coordinates from -1 to 2: three copies across when
// repeating, the edge texels stretched when clamped.
const char *const kWideQuad =
    "glBegin GL_QUADS\nglTexCoord2f -1 -1\nglVertex2f 0 0\nglTexCoord2f 2 -1\nglVertex2f 128 0\n"
    "glTexCoord2f 2 2\nglVertex2f 128 96\nglTexCoord2f -1 2\nglVertex2f 0 96\nglEnd\n";
// Magnification on the device is always bilinear, so the scenes use
// GL_LINEAR throughout. A 4x4 texture of alternating texels:
const char *const kChecker =
    "glBindTexture GL_TEXTURE_2D 1\n"
    "teximage GL_TEXTURE_2D 0 GL_RGB 4 4 0 GL_RGB GL_UNSIGNED_BYTE checker 1 f02010 10c0f0\n";
// A 4x4 texture with a red frame around a blue middle, its border colour
// the frame's red: clamped, GL blends the edge texels with the border and
// the device with themselves, which gives the same red.
const char *const kFramed =
    "glBindTexture GL_TEXTURE_2D 1\n"
    "teximage GL_TEXTURE_2D 0 GL_RGB 4 4 0 GL_RGB GL_UNSIGNED_BYTE hex "
    "f02010f02010f02010f02010 f0201010c0f010c0f0f02010 f0201010c0f010c0f0f02010 f02010f02010f02010f02010\n"
    "glTexParameterfv GL_TEXTURE_2D GL_TEXTURE_BORDER_COLOR 0.941176 0.12549 0.0627451 1\n";
const char *const kLinear =
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_LINEAR\n";
// Bound again once it has its image.
const char *const kRebind = "glBindTexture GL_TEXTURE_2D 1\nglEnable GL_TEXTURE_2D\nglColor4f 1 1 1 1\n";

std::string Scene(std::initializer_list<const char *> parts) {
  std::string s;
  for (const char *p : parts) s += p;
  return s;
}

// A mesh of 4-pixel cells cut on their diagonals, reaching beyond the frame
// on all sides, drawn adding a quarter grey: a pixel centre on a shared
// edge belongs to one triangle only, so the frame comes out even. The
// vertices lie on pixel corners or, with `offset` 0.5, on pixel centres:
// one of the two puts centres on the edges whichever half-pixel convention
// the device keeps. The depth test passes everything, so that only the
// fill rule decides.
std::string FillRuleMesh(float offset) {
  std::string s = "glEnable GL_DEPTH_TEST\nglDepthFunc GL_ALWAYS\n"
                  "glEnable GL_BLEND\nglBlendFunc GL_ONE GL_ONE\nglColor4f 0.25 0.25 0.25 1\nglBegin GL_TRIANGLES\n";
  auto v = [](float x, float y) { return "glVertex2f " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
  for (float y = offset - 4; y < 96; y += 4)
    for (float x = offset - 4; x < 128; x += 4)
      s += v(x, y) + v(x + 4, y) + v(x + 4, y + 4) + v(x, y) + v(x + 4, y + 4) + v(x, y + 4);
  return s + "glEnd\n";
}

// A floor from 1.2 to 60 units away in thin strips: the device may
// interpolate vertex fog across the screen, so no strip spans much depth.
std::string FogFloor() {
  std::string s = "glBegin GL_QUADS\n";
  auto v = [](float x, float z) { return "glVertex3f " + std::to_string(x) + " -1 " + std::to_string(z) + "\n"; };
  for (int i = 0; i < 40; i++) {
    float z0 = -1.2f * std::pow(50.0f, float(i) / 40), z1 = -1.2f * std::pow(50.0f, float(i + 1) / 40);
    s += v(-40, z0) + v(40, z0) + v(40, z1) + v(-40, z1);
  }
  return s + "glEnd\n";
}

struct SceneRow {
  std::string name, trace;
};

const SceneRow kScenes[] = {
    // The near red quad first, the far green one after: the depth test
    // keeps red where they overlap.
    {"depth test",
     Scene({kFlatHead,
            "glEnable GL_DEPTH_TEST\nglDepthFunc GL_LESS\n"
            "glColor4f 1 0 0 1\nglBegin GL_QUADS\nglVertex3f 0 0 0.5\nglVertex3f 100 0 0.5\n"
            "glVertex3f 100 96 0.5\nglVertex3f 0 96 0.5\nglEnd\n"
            "glColor4f 0 1 0 1\nglBegin GL_QUADS\nglVertex3f 28 0 -0.5\nglVertex3f 128 0 -0.5\n"
            "glVertex3f 128 96 -0.5\nglVertex3f 28 96 -0.5\nglEnd\n"})},
    // Alpha rising from 0 on the left to 1 on the right; only the right
    // half passes.
    {"alpha test",
     Scene({kFlatHead,
            "glEnable GL_ALPHA_TEST\nglAlphaFunc GL_GREATER 0.5\nglBegin GL_QUADS\n"
            "glColor4f 1 1 0 0\nglVertex2f 0 0\nglColor4f 1 1 0 1\nglVertex2f 128 0\n"
            "glColor4f 1 1 0 1\nglVertex2f 128 96\nglColor4f 1 1 0 0\nglVertex2f 0 96\nglEnd\n"})},
    {"blending",
     Scene({"glClearColor 0 0 1 1\n", kFlatHead, "glClearColor 0 0 1 1\nglClear GL_COLOR_BUFFER_BIT\n",
            "glEnable GL_BLEND\nglBlendFunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n"
            "glColor4f 1 0.5 0 0.6\n",
            kScreenQuad})},
    {"fog",
     Scene({"glViewport 0 0 128 96\nglClearColor 0 0 0 1\nglClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
            "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglFrustum -1 1 -0.75 0.75 1 100\n"
            "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n"
            "glFogi GL_FOG_MODE GL_LINEAR\nglFogf GL_FOG_START 2\nglFogf GL_FOG_END 30\n"
            "glFogfv GL_FOG_COLOR 0.2 0.4 1 1\nglEnable GL_FOG\n"
            "glColor4f 1 0.9 0.6 1\n",
            FogFloor().c_str()})},
    {"top-left fill rule on corners", Scene({kFlatHead, FillRuleMesh(0.0f).c_str()})},
    {"top-left fill rule on centres", Scene({kFlatHead, FillRuleMesh(0.5f).c_str()})},
    {"repeat", Scene({kFlatHead, kFramed, kLinear, kRebind, kWideQuad})},
    {"clamp", Scene({kFlatHead, kFramed, kLinear,
                     "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_WRAP_S GL_CLAMP\n"
                     "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_WRAP_T GL_CLAMP\n",
                     kRebind, kWideQuad})},
    {"bilinear", Scene({kFlatHead, kChecker, kLinear, kRebind, kScreenQuad})},
    {"modulate with vertex colours",
     Scene({kFlatHead, kChecker, kLinear, kRebind,
            "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_MODULATE\nglShadeModel GL_SMOOTH\n"
            "glBegin GL_QUADS\nglColor4f 1 0.2 0.2 1\nglTexCoord2f 0 0\nglVertex2f 0 0\n"
            "glColor4f 0.2 1 0.2 1\nglTexCoord2f 1 0\nglVertex2f 128 0\n"
            "glColor4f 0.2 0.2 1 1\nglTexCoord2f 1 1\nglVertex2f 128 96\n"
            "glColor4f 1 1 0.2 1\nglTexCoord2f 0 1\nglVertex2f 0 96\nglEnd\n"})},
};

void PrintTo(const SceneRow &row, std::ostream *os) { *os << row.name; }

class D3dSceneTest : public D3dTest, public ::testing::WithParamInterface<SceneRow> {};

TEST_P(D3dSceneTest, MatchesTheReferencePlayer) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  krv_test::ScratchDir dir;
  const SceneRow &scene = GetParam();
  MakeCurrent(kWidth, kHeight);
  std::string out, error;
  ASSERT_EQ(gltrace_run_text(scene.trace, &out, &error), 0) << error;
  std::string ours = dir.File("d3d.png");
  ASSERT_EQ(DD_test_write_png(d3dContext->back, ours.c_str()), 0);
  GLT_RefOptions opt;
  opt.width = kWidth;
  opt.height = kHeight;
  opt.depth16 = true;
  opt.png_path = dir.File("reference.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(scene.trace, opt, &ref_out, &error), 0) << error;
  EXPECT_EQ(ref_out, out);
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  GLT_CompareOptions copt;
  copt.tolerance = 24;
  copt.max_share = 0.02;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    std::string d = std::string(keep) + "/d3d_" + scene.name;
    for (char &ch : d)
      if (ch == ' ') ch = '_';
    gltrace_png_write(d + "_ours.png", &a, &error);
    gltrace_png_write(d + "_reference.png", &b, &error);
    printf("%s: %s\n", scene.name.c_str(), result.report.c_str());
  }
}

// A fogged, depth-tested perspective scene: a receding floor with a
// mip-mapped texture (trilinear, modulated and decal), untextured boxes
// in front of it, under less-equal and less depth tests, and a quad behind
// them under a greater test and the nearest strip again under an equal one.
std::string FastModesScene() {
  std::string s =
      "glViewport 0 0 128 96\nglClearColor 0 0 0 1\nglClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
      "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglFrustum -1 1 -0.75 0.75 1 100\n"
      "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n"
      "glFogi GL_FOG_MODE GL_LINEAR\nglFogf GL_FOG_START 2\nglFogf GL_FOG_END 40\n"
      "glFogfv GL_FOG_COLOR 0.2 0.4 1 1\nglEnable GL_FOG\n"
      "glEnable GL_DEPTH_TEST\nglDepthFunc GL_LEQUAL\nglShadeModel GL_SMOOTH\n"
      "glBindTexture GL_TEXTURE_2D 1\n"
      "teximage GL_TEXTURE_2D 0 GL_RGB 16 16 0 GL_RGB GL_UNSIGNED_BYTE checker 2 f02010 10c0f0\n"
      "teximage GL_TEXTURE_2D 1 GL_RGB 8 8 0 GL_RGB GL_UNSIGNED_BYTE checker 1 20f020 f0f010\n"
      "teximage GL_TEXTURE_2D 2 GL_RGB 4 4 0 GL_RGB GL_UNSIGNED_BYTE checker 1 ffffff 101010\n"
      "teximage GL_TEXTURE_2D 3 GL_RGB 2 2 0 GL_RGB GL_UNSIGNED_BYTE checker 1 ff00ff 00ffff\n"
      "teximage GL_TEXTURE_2D 4 GL_RGB 1 1 0 GL_RGB GL_UNSIGNED_BYTE solid 808080\n"
      "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR_MIPMAP_LINEAR\n"
      "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_LINEAR\n"
      "glEnable GL_TEXTURE_2D\nglTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_MODULATE\n"
      "glBegin GL_QUADS\n";
  auto v = [](float x, float y, float z, float u, float t) {
    return "glTexCoord2f " + std::to_string(u) + " " + std::to_string(t) + "\nglVertex3f " +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
  };
  for (int i = 0; i < 12; i++) {
    float z0 = -1.2f * std::pow(40.0f, float(i) / 12), z1 = -1.2f * std::pow(40.0f, float(i + 1) / 12);
    s += "glColor4f 1 " + std::to_string(0.5 + 0.04 * i) + " 0.8 1\n";
    s += v(-30, -1, z0, -7.5f, z0 / 4) + v(30, -1, z0, 7.5f, z0 / 4) + v(30, -1, z1, 7.5f, z1 / 4) +
         v(-30, -1, z1, -7.5f, z1 / 4);
  }
  s += "glEnd\nglTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_DECAL\nglBegin GL_TRIANGLES\n" +
       v(-3, -1, -4, 0, 0) + v(-1, 2, -9, 3, 0) + v(-4, 1.5, -20, 0, 5) + "glEnd\n";
  s += "glDisable GL_TEXTURE_2D\nglDepthFunc GL_LESS\nglBegin GL_QUADS\n";
  for (int i = 0; i < 4; i++) {
    float x = -3.0f + 2.0f * float(i), z = -3.0f - 4.0f * float(i);
    s += "glColor4f 0.9 0.3 " + std::to_string(0.2 * i) + " 1\n";
    s += v(x, -1, z, 0, 0) + v(x + 1, -1, z - 1, 0, 0) + v(x + 1, 0.5f, z - 1.5f, 0, 0) +
         v(x, 0.8f, z, 0, 0);
  }
  // Behind everything under a greater test: drawn only over what is nearer.
  s += "glEnd\nglDepthFunc GL_GREATER\nglColor4f 0.1 0.9 0.1 1\nglBegin GL_QUADS\n" +
       v(-2, -1.5f, -60, 0, 0) + v(2, -1.5f, -60, 0, 0) + v(2, 0.5f, -60, 0, 0) +
       v(-2, 0.5f, -60, 0, 0);
  // The nearest floor strip again under an equal test, textured anew.
  float z1 = -1.2f * std::pow(40.0f, 1.0f / 12);
  s += "glEnd\nglDepthFunc GL_EQUAL\nglEnable GL_TEXTURE_2D\n"
       "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_MODULATE\nglColor4f 0.3 1 1 1\n"
       "glBegin GL_QUADS\n" +
       v(-30, -1, -1.2f, -7.5f, -1.2f / 4) + v(30, -1, -1.2f, 7.5f, -1.2f / 4) +
       v(30, -1, z1, 7.5f, z1 / 4) + v(-30, -1, z1, -7.5f, z1 / 4);
  return s + "glEnd\n";
}

// The fast spans of the common modes and the general spans give the same
// pixels, on each machine (vertex fog, the fog table, the emulation
// device), and the fast spans draw the scene's triangles.
TEST_F(D3dTest, FastSpansGiveTheGeneralSpansPixels) {
  const std::string scene = FastModesScene();
  for (const char *profile : {"default", "fogtable", "emulation"}) {
    SCOPED_TRACE(profile);
    SetUp();
    DD_test_set_drivers({DD_test_profile_driver(profile)});
    MakeCurrent(kWidth, kHeight);
    std::string out, error;
    std::vector<uint16_t> frames[2];
    uint64_t fast[2];
    for (int reference = 1; reference >= 0; reference--) {
      DD_test_set_reference_spans(reference != 0);
      uint64_t before = DD_test_fast_triangles();
      ASSERT_EQ(gltrace_run_text(scene, &out, &error), 0) << error;
      fast[reference] = DD_test_fast_triangles() - before;
      for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++)
          frames[reference].push_back(DD_test_pixel(d3dContext->back, x, y));
    }
    DD_test_set_reference_spans(false);
    EXPECT_EQ(fast[1], 0u);
    EXPECT_GE(fast[0], 57u);  // the greater and equal tests' 6 triangles among them
    int differ = 0, lit = 0;
    for (size_t i = 0; i < frames[0].size(); i++) {
      differ += frames[0][i] != frames[1][i];
      lit += frames[0][i] != 0;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, kWidth * kHeight / 3);
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, D3dSceneTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneRow> &info) {
                           std::string n;
                           for (char c : info.param.name) n += std::isalnum((unsigned char)c) ? c : '_';
                           return n;
                         });

}  // namespace
