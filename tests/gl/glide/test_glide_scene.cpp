// The Glide back end end to end: a whole scene traced as GL calls runs
// through the core, the back end and the software board, and the picture is
// compared with the reference player's rendering of the very same calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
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
  // The reference player's picture of the trace matches our board's
  // (written to ours) under the options; with KROVANE_KEEP_SCENE set, both
  // pictures are kept there as NAME_glide.png and NAME_reference.png.
  void ExpectSamePicture(const std::string &trace, const std::string &ours,
                         const GLT_CompareOptions &copt, const char *name) {
    std::string ref_out;
    GLT_Image a, b;
    ASSERT_NO_FATAL_FAILURE(ReplayBeside(trace, ours, &ref_out, &a, &b));
    GLT_CompareResult result;
    EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
    const char *keep = getenv("KROVANE_KEEP_SCENE");
    if (keep && name) {
      std::string error;
      gltrace_png_write(std::string(keep) + "/" + name + "_glide.png", &a, &error);
      gltrace_png_write(std::string(keep) + "/" + name + "_reference.png", &b, &error);
    }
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
  ExpectSamePicture(recorded, ours, SceneTolerance(), nullptr);
}

// Bitmaps of awkward sizes under each unpack setting, drawn through our
// entries with a trace sink set. The library reads rows of (width + 7) / 8
// bytes padded to the unpack alignment and no other unpack setting; the
// reference player reads the traced line under every traced setting.
struct TracedBitmap {
  int width, height;
  int alignment, row_length, skip_rows, skip_pixels, lsb_first;
};

const TracedBitmap kTracedBitmaps[] = {
    {9, 7, 4, 0, 0, 0, 0},    {13, 5, 1, 0, 0, 0, 0},  {17, 6, 2, 0, 0, 0, 0},
    {8, 8, 8, 0, 0, 0, 0},    {33, 9, 4, 0, 0, 0, 0},  {1, 3, 1, 0, 0, 0, 0},
    {20, 6, 4, 40, 0, 0, 0},  {11, 5, 1, 0, 3, 0, 0}, {12, 5, 2, 0, 0, 5, 0},
    {10, 4, 1, 0, 0, 0, 1},   {19, 7, 8, 24, 2, 7, 1},
};

// The bytes the library reads for one bitmap, no more, so that reading past
// them is caught; every bit set at random, padding included.
std::vector<uint8_t> BitmapBytes(const TracedBitmap &b, uint32_t *seed) {
  size_t row = size_t(b.width + 7) / 8;
  size_t stride = (row + size_t(b.alignment) - 1) / size_t(b.alignment) * size_t(b.alignment);
  std::vector<uint8_t> bytes(stride * size_t(b.height - 1) + row);
  for (uint8_t &v : bytes) {
    *seed = *seed * 1103515245u + 12345u;
    v = uint8_t(*seed >> 16);
  }
  return bytes;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t v : bytes) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

TEST_F(GlideSceneTest, TracedBitmapsKeepTheirBytesAndReplayToTheSamePicture) {
  Open640();
  std::string recorded;
  PRL_trace_set_sink(KeepLine, &recorded);
  glViewport(0, 0, 640, 480);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor4f(1, 1, 0, 1);
  uint32_t seed = 7;
  std::vector<std::string> plain_hex;
  int n = 0;
  for (const TracedBitmap &b : kTracedBitmaps) {
    std::vector<uint8_t> bytes = BitmapBytes(b, &seed);
    bool plain = !b.row_length && !b.skip_rows && !b.skip_pixels && !b.lsb_first;
    plain_hex.push_back(plain ? Hex(bytes) : "");
    glPixelStorei(GL_UNPACK_ALIGNMENT, b.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, b.row_length);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, b.skip_rows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, b.skip_pixels);
    glPixelStorei(GL_UNPACK_LSB_FIRST, b.lsb_first);
    // Half-pixel positions: every GL puts the corner on the same pixel.
    glRasterPos2f(20.5f + 50.0f * float(n % 6), 100.5f + 60.0f * float(n / 6));
    glBitmap(b.width, b.height, 0, 0, 0, 0, bytes.data());
    n++;
  }
  PRL_trace_set_sink(nullptr, nullptr);
  std::string ours = dir_.File("bitmaps.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  // Under the plain settings the traced line holds the caller's bytes, every
  // one of them.
  std::istringstream lines(recorded);
  std::string line;
  size_t at = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("glBitmap ", 0) != 0) continue;
    ASSERT_LT(at, plain_hex.size());
    if (!plain_hex[at].empty()) {
      EXPECT_EQ(line.substr(line.rfind(' ') + 1), plain_hex[at]) << line;
    }
    at++;
  }
  EXPECT_EQ(at, plain_hex.size());

  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  GLT_CompareOptions exact;
  exact.ignore_alpha = true;
  exact.quantize_565 = true;
  ExpectSamePicture(recorded, ours, exact, "bitmaps");
}

// Texture images given under a row length and skips, which the library
// does not apply and another GL does: the traced lines carry the pixels the
// library used, laid out where that GL looks for them, and never more of
// the caller's buffer than the library read.
TEST_F(GlideSceneTest, TracedImagesUnderRowLengthAndSkipsReplayToTheSamePicture) {
  Open640();
  std::string recorded;
  PRL_trace_set_sink(KeepLine, &recorded);
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 640, 0, 480, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  uint32_t seed = 11;
  auto texels = [&seed](size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v) {
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 16);
    }
    return v;
  };
  struct Store {
    int alignment, row_length, skip_rows, skip_pixels;
  };
  auto set_store = [](const Store &st) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, st.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, st.row_length);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, st.skip_rows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, st.skip_pixels);
  };
  // An 8x8 RGB image read as rows of 24 bytes (alignment 1), and a 4x4 RGBA
  // one read as rows of 16 (alignment 8); each drawn over half the screen.
  std::vector<uint8_t> rgb = texels(8 * 24), rgba = texels(4 * 16);
  const struct {
    GLenum format;
    int side;
    const uint8_t *pixels;
    Store store;
  } textures[] = {{GL_RGB, 8, rgb.data(), {1, 11, 2, 3}}, {GL_RGBA, 4, rgba.data(), {8, 5, 1, 2}}};
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  for (int i = 0; i < 2; i++) {
    glBindTexture(GL_TEXTURE_2D, GLuint(i + 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    set_store(textures[i].store);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(textures[i].format), textures[i].side, textures[i].side, 0,
                 textures[i].format, GL_UNSIGNED_BYTE, textures[i].pixels);
    float x0 = 320.0f * float(i), x1 = x0 + 320.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, 480);
    glTexCoord2f(0, 1);
    glVertex2f(x0, 480);
    glEnd();
  }
  PRL_trace_set_sink(nullptr, nullptr);
  std::string ours = dir_.File("images.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);
  EXPECT_EQ(recorded.find("\n#"), std::string::npos);

  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  ExpectSamePicture(recorded, ours, SceneTolerance(), "images");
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
