// The Glide back end end to end: a whole scene traced as GL calls runs
// through the core, the back end and the software board, and the picture is
// compared with the reference player's rendering of the very same calls.
#include <gtest/gtest.h>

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
  GLT_RefOptions opt;
  opt.width = 640;
  opt.height = 480;
  opt.depth16 = true;
  opt.png_path = dir_.File("reference.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(trace, opt, &ref_out, &error), 0) << error;
  EXPECT_EQ(ref_out, out);

  GLT_Image a, b;
  ASSERT_TRUE(ReadPng(ours, &a));
  ASSERT_TRUE(ReadPng(opt.png_path, &b));
  // Within three 5-bit steps per channel; rasterisation rules, the fog
  // table and texture filtering may move a small share of edge pixels more.
  GLT_CompareOptions copt;
  copt.tolerance = 24;
  copt.max_share = 0.02;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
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

}  // namespace
