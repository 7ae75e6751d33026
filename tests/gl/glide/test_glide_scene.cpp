// The Glide back end end to end: a whole scene traced as GL calls runs
// through the core, the back end and the software board, and the picture is
// compared with the reference player's rendering of the very same calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "glide_test_support.h"
#include "gltrace_public.h"
#include "krv_oracle.h"

namespace {

using glide_test::GlideBackendTest;

class GlideSceneTest : public GlideBackendTest {
 protected:
  // A 640x480 board with the texture state system on, as the game runs it.
  void Open640() {
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);
    ASSERT_EQ(RXI_prl_txr_set_state_system(1), 0);
    GLT_Glu glu;
    glu.build_2d_mipmaps = gluBuild2DMipmaps;
    glu.scale_image = gluScaleImage;
    glu.error_string = gluErrorString;
    gltrace_set_glu(&glu);
  }
  void TearDown() override {
    gltrace_set_glu(nullptr);
    GlideBackendTest::TearDown();
  }
  // The reference player's picture of a trace beside our board's picture
  // (written to ours), read into *a and *b.
  void ReplayBeside(const std::string &trace, const std::string &ours, std::string *ref_out,
                    GLT_Image *a, GLT_Image *b) {
    GLT_RefOptions opt;
    opt.width = 640;
    opt.height = 480;
    opt.depth16 = true;
    opt.png_path = dir_.File("reference.png");
    std::string error;
    ASSERT_EQ(gltrace_run_reference(trace, opt, ref_out, &error), 0) << error;
    ASSERT_TRUE(ReadPng(ours, a));
    ASSERT_TRUE(ReadPng(opt.png_path, b));
  }
  // Within three 5-bit steps per channel; rasterisation rules, the fog
  // table and texture filtering may move a small share of edge pixels more.
  static GLT_CompareOptions SceneTolerance() {
    GLT_CompareOptions copt;
    copt.tolerance = 24;
    copt.max_share = 0.02;
    copt.ignore_alpha = true;
    copt.quantize_565 = true;
    return copt;
  }
  static bool ReadPng(const std::string &path, GLT_Image *image) {
    std::string error;
    EXPECT_EQ(gltrace_png_read(path, image, &error), 0) << error;
    return !error.size();
  }
  krv_test::ScratchDir dir_;
};

TEST_F(GlideSceneTest, SceneMatchesTheReferencePlayer) {
  Open640();
  std::string trace = krv_test::ReadFile(krv_test::FixturePath("gl/glide_scene.txt"));
  ASSERT_FALSE(trace.empty());
  std::string out, error;
  ASSERT_EQ(gltrace_run_text(trace, &out, &error), 0) << error;
  EXPECT_EQ(out, "gluBuild2DMipmaps 0\nerror GL_NO_ERROR\n");
  std::string ours = dir_.File("glide.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);
  KRV_glide_counters counters = KRV_glide_get_counters(0);
  EXPECT_GT(counters.triangles, 300u);
  EXPECT_GT(counters.lines, 0u);
  EXPECT_GT(counters.points, 0u);

  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  std::string ref_out;
  GLT_Image a, b;
  ASSERT_NO_FATAL_FAILURE(ReplayBeside(trace, ours, &ref_out, &a, &b));
  EXPECT_EQ(ref_out, out);
  GLT_CompareOptions copt = SceneTolerance();
  GLT_CompareResult result;
  bool same = gltrace_image_compare(&a, &b, &copt, &result);
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    std::string d = keep;
    gltrace_png_write(d + "/glide.png", &a, &error);
    gltrace_png_write(d + "/reference.png", &b, &error);
  }
  EXPECT_TRUE(same) << result.report;
  // Most pixels agree far more closely than the tolerance.
  GLT_CompareOptions tight = copt;
  tight.tolerance = 8;
  tight.max_share = 0.10;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &tight, &result)) << result.report;
  printf("%s\n", result.report.c_str());
}

// The library's own call trace: the scene played on our GL with a trace
// sink set comes out as the calls our entries received, in the trace
// language; the reference player's picture of that recorded trace is the
// picture our board drew.
void KeepLine(const char *line, void *data) {
  *static_cast<std::string *>(data) += std::string(line) + "\n";
}

TEST_F(GlideSceneTest, TheLibrarysOwnTraceReplaysToTheSamePicture) {
  Open640();
  std::string trace = krv_test::ReadFile(krv_test::FixturePath("gl/glide_scene.txt"));
  ASSERT_FALSE(trace.empty());
  std::string recorded, out, error;
  PRL_trace_set_sink(KeepLine, &recorded);
  ASSERT_EQ(gltrace_run_text(trace, &out, &error), 0) << error;
  PRL_trace_set_sink(nullptr, nullptr);
  std::string ours = dir_.File("glide.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);
  // Every call is one the language carries: no comment lines, and typed
  // variants come out as their master entries.
  GLT_Trace parsed;
  ASSERT_EQ(gltrace_parse(recorded, &parsed, &error), 0) << error;
  EXPECT_EQ(recorded.find("\n#"), std::string::npos);
  EXPECT_NE(recorded.find("glColor4fv "), std::string::npos);
  EXPECT_NE(recorded.find("glTexImage2D "), std::string::npos);
  EXPECT_EQ(recorded.find("glColor3f "), std::string::npos);
  // Nothing is traced once the sink is gone.
  size_t before = recorded.size();
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(recorded.size(), before);

  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  std::string ref_out;
  GLT_Image a, b;
  ASSERT_NO_FATAL_FAILURE(ReplayBeside(recorded, ours, &ref_out, &a, &b));
  const GLT_CompareOptions copt = SceneTolerance();
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
}

// Small scenes, one feature each, filling most of the screen so that a
// fault in the feature moves far more pixels than the tolerance allows:
// drawn on our board and by the reference player from the same calls. The
// board uses no mipmap level below 8x8, so the scenes stay above it.
struct FeatureScene {
  const char *name;
  const char *body;
};

const char *const kFlatHead =
    "glViewport 0 0 640 480\nglClearColor 0 0 0 1\nglClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
    "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglOrtho 0 640 0 480 -1 1\n"
    "glMatrixMode GL_MODELVIEW\nglLoadIdentity\n";
// A floor from 0.6 to 90 units away under a frustum whose near plane is at
// 0.5 (the board's w then scales eye distance by about 655).
const char *const kFloorHead =
    "glViewport 0 0 640 480\nglClearColor 0 0 0 1\nglClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
    "glMatrixMode GL_PROJECTION\nglLoadIdentity\nglFrustum -0.5 0.5 -0.375 0.375 0.5 100\n"
    "glMatrixMode GL_MODELVIEW\nglLoadIdentity\nglFogfv GL_FOG_COLOR 0.2 0.4 1 1\n";
const char *const kFloor =
    "glColor4f 1 0.9 0.6 1\nglBegin GL_QUADS\nglVertex3f -60 -1 -0.6\nglVertex3f 60 -1 -0.6\n"
    "glVertex3f 60 -1 -90\nglVertex3f -60 -1 -90\nglEnd\n";
const char *const kScreenQuad =
    "glBegin GL_QUADS\nglTexCoord2f 0 0\nglVertex2f 0 0\nglTexCoord2f 1 0\nglVertex2f 640 0\n"
    "glTexCoord2f 1 1\nglVertex2f 640 480\nglTexCoord2f 0 1\nglVertex2f 0 480\nglEnd\n";
// A 4x4 texture of alternating texels stretched over the screen: at the
// right and top edges the bilinear filter blends the last texel with the
// first. (Clamped, the board blends the edge texel with itself where GL
// blends it with the border colour: no picture to compare.)
const char *const kBilinearTexture =
    "glBindTexture GL_TEXTURE_2D 1\n"
    "teximage GL_TEXTURE_2D 0 GL_RGB 4 4 0 GL_RGB GL_UNSIGNED_BYTE checker 1 f02010 10c0f0\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_LINEAR\n"
    "glEnable GL_TEXTURE_2D\nglColor4f 1 1 1 1\n";
// Seven levels of one colour each, drawn nearest-mipmapped over the screen
// with 3.36 texels a pixel across (level of detail 1.75: level 2 is the
// nearest) and 1.19 up (0.25).
const char *const kMipTexture =
    "glBindTexture GL_TEXTURE_2D 2\n"
    "teximage GL_TEXTURE_2D 0 GL_RGB 64 64 0 GL_RGB GL_UNSIGNED_BYTE solid ff0000\n"
    "teximage GL_TEXTURE_2D 1 GL_RGB 32 32 0 GL_RGB GL_UNSIGNED_BYTE solid 00ff00\n"
    "teximage GL_TEXTURE_2D 2 GL_RGB 16 16 0 GL_RGB GL_UNSIGNED_BYTE solid 0000ff\n"
    "teximage GL_TEXTURE_2D 3 GL_RGB 8 8 0 GL_RGB GL_UNSIGNED_BYTE solid ffff00\n"
    "teximage GL_TEXTURE_2D 4 GL_RGB 4 4 0 GL_RGB GL_UNSIGNED_BYTE solid ff00ff\n"
    "teximage GL_TEXTURE_2D 5 GL_RGB 2 2 0 GL_RGB GL_UNSIGNED_BYTE solid 00ffff\n"
    "teximage GL_TEXTURE_2D 6 GL_RGB 1 1 0 GL_RGB GL_UNSIGNED_BYTE solid ffffff\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_NEAREST_MIPMAP_NEAREST\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_NEAREST\n"
    "glEnable GL_TEXTURE_2D\nglColor4f 1 1 1 1\n"
    "glBegin GL_QUADS\nglTexCoord2f 0 0\nglVertex2f 0 0\nglTexCoord2f 33.64 0\nglVertex2f 640 0\n"
    "glTexCoord2f 33.64 8.92\nglVertex2f 640 480\nglTexCoord2f 0 8.92\nglVertex2f 0 480\nglEnd\n";
// An 8x8 colour checker over a green vertex colour.
const char *const kEnvTexture =
    "glBindTexture GL_TEXTURE_2D 3\n"
    "teximage GL_TEXTURE_2D 0 GL_RGB 8 8 0 GL_RGB GL_UNSIGNED_BYTE checker 2 ff8040 4080ff\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_NEAREST\n"
    "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_NEAREST\n"
    "glEnable GL_TEXTURE_2D\nglColor4f 0.3 0.9 0.2 1\n";

std::string Scene(std::initializer_list<const char *> parts) {
  std::string s;
  for (const char *p : parts) s += p;
  return s;
}

TEST_F(GlideSceneTest, FeatureScenesMatchTheReferencePlayer) {
  const std::string scenes[][2] = {
      {"decal", Scene({kFlatHead, kEnvTexture, "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_DECAL\n", kScreenQuad})},
      {"modulate",
       Scene({kFlatHead, kEnvTexture, "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE GL_MODULATE\n", kScreenQuad})},
      {"bilinear repeat", Scene({kFlatHead, kBilinearTexture, kScreenQuad})},
      // Blending with the destination colour takes the board's general span.
      {"bilinear repeat, general span",
       Scene({kFlatHead, "glClearColor 1 1 1 1\nglClear GL_COLOR_BUFFER_BIT\n",
              "glEnable GL_BLEND\nglBlendFunc GL_DST_COLOR GL_ZERO\n", kBilinearTexture, kScreenQuad})},
      {"nearest mipmap level", Scene({kFlatHead, kMipTexture})},
      // A plane leaning away over the whole screen: the level of detail
      // grows up the screen and crosses several half levels inside each
      // triangle.
      {"nearest mipmap levels on a leaning plane",
       Scene({kFloorHead, kMipTexture, "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n",
              "glBegin GL_QUADS\nglTexCoord2f 0 0\nglVertex3f -1 -0.75 -1\nglTexCoord2f 16.2 0\nglVertex3f 1 -0.75 -1\n"
              "glTexCoord2f 16.2 6\nglVertex3f 8 6 -8\nglTexCoord2f 0 6\nglVertex3f -8 6 -8\nglEnd\n"})},
      {"fog linear", Scene({kFloorHead, "glFogi GL_FOG_MODE GL_LINEAR\nglFogf GL_FOG_START 2\n"
                                        "glFogf GL_FOG_END 40\nglEnable GL_FOG\n", kFloor})},
      {"fog exp", Scene({kFloorHead, "glFogi GL_FOG_MODE GL_EXP\nglFogf GL_FOG_DENSITY 0.08\nglEnable GL_FOG\n",
                         kFloor})},
      {"fog exp2", Scene({kFloorHead, "glFogi GL_FOG_MODE GL_EXP2\nglFogf GL_FOG_DENSITY 0.06\nglEnable GL_FOG\n",
                          kFloor})},
  };
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  for (const auto &scene : scenes) {
    SCOPED_TRACE(scene[0]);
    Open640();
    std::string out, error;
    ASSERT_EQ(gltrace_run_text(scene[1], &out, &error), 0) << error;
    std::string ours = dir_.File("feature.png");
    ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);
    GLT_RefOptions opt;
    opt.width = 640;
    opt.height = 480;
    opt.depth16 = true;
    opt.png_path = dir_.File("feature_reference.png");
    std::string ref_out;
    ASSERT_EQ(gltrace_run_reference(scene[1], opt, &ref_out, &error), 0) << error;
    EXPECT_EQ(ref_out, out);
    GLT_Image a, b;
    ASSERT_TRUE(ReadPng(ours, &a));
    ASSERT_TRUE(ReadPng(opt.png_path, &b));
    GLT_CompareOptions copt;
    copt.tolerance = 24;
    copt.max_share = 0.02;
    copt.ignore_alpha = true;
    copt.quantize_565 = true;
    GLT_CompareResult result;
    EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
    if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
      std::string d = std::string(keep) + "/" + scene[0];
      for (char &ch : d)
        if (ch == ' ' || ch == ',') ch = '_';
      gltrace_png_write(d + "_glide.png", &a, &error);
      gltrace_png_write(d + "_reference.png", &b, &error);
      printf("%s: %s\n", scene[0].c_str(), result.report.c_str());
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
