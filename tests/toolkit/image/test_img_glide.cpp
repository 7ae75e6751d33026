// The image fixtures as textures on the Glide board against the reference
// player: each fixture is read, fitted, scaled and mipmapped by the texture
// module and drawn over the whole screen; the reference player draws the
// independent decoder's pixels, scaled and mipmapped by Mesa's GLU, with
// the same calls.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "img_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prismel_ext.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_imp_local.h"
#include "rx_txr_public.h"

namespace {

// Run on both sides, so that the pictures differ only by texture handling. With identity matrices
// the corners at -1 and 1 meet the edges of the viewport, and white leaves the texel colours
// unchanged under GL's default modulation.
const char *const kSetup =
    "glViewport 0 0 640 480\n"
    "glClearColor 0 0 0 1\n"
    "glClear GL_COLOR_BUFFER_BIT\n"
    "glMatrixMode GL_PROJECTION\n"
    "glLoadIdentity\n"
    "glMatrixMode GL_MODELVIEW\n"
    "glLoadIdentity\n"
    "glDisable GL_DEPTH_TEST\n"
    "glColor3f 1 1 1\n";

// Texture coordinates 0 to 1 span the quad once, with the first texture row at the bottom of the
// screen.
const char *const kDraw =
    "glBegin GL_QUADS\n"
    "glTexCoord2f 0 0\nglVertex2f -1 -1\n"
    "glTexCoord2f 1 0\nglVertex2f 1 -1\n"
    "glTexCoord2f 1 1\nglVertex2f 1 1\n"
    "glTexCoord2f 0 1\nglVertex2f -1 1\n"
    "glEnd\n";

// Two digits for each byte, zero-padded, so 10 becomes 0a; the third char of b is for snprintf's
// terminator.
std::string Hex(const uint8_t *p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// Packed rows (no padding) from rows padded to 4 bytes.
std::vector<uint8_t> Unpad(const std::vector<uint8_t> &padded, int w, int h, int comps) {
  std::vector<uint8_t> out;
  // Distance between rows in the padded input: 7 pixels of 3 components lie 24 bytes apart, of
  // which the first 21 are copied.
  size_t row = size_t((w * comps + 3) & ~3);
  for (int y = 0; y < h; y++)
    out.insert(out.end(), padded.begin() + long(y * row), padded.begin() + long(y * row + w * comps));
  return out;
}

// comps must be 3 or 4 and match what the importer delivers with no flags, because it also picks
// GL_RGB or GL_RGBA for the reference.
struct Case {
  const char *file;
  int comps;
  bool gif_gamma;
};

class TextureOnGlide : public ::testing::TestWithParam<Case> {
 protected:
  // The board profile is set before the library is initialised, and the importers and the texture
  // module come last, once unit 0 is up.
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    R_msg_set_verbosity(R_MSG_SEV_ERROR);
    KRV_glide_reset();
    const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
    ASSERT_EQ(RXI_prl_init(), 0);
    ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
    ASSERT_EQ(RXI_prl_init_unit(0), 0);
    ASSERT_EQ(RXI_prl_txr_set_state_system(1), 0);
    GLT_Glu glu;
    glu.build_2d_mipmaps = gluBuild2DMipmaps;
    glu.scale_image = gluScaleImage;
    glu.error_string = gluErrorString;
    gltrace_set_glu(&glu);
    RXI_imp_init();
    RXI_txr_init();
  }
  // Undoes SetUp from the top down: textures go first, while the library they were defined on is
  // still running. This also releases the test's texture, which the test itself doesn't free.
  void TearDown() override {
    RX_txr_free_all();
    RXI_imp_exit();
    gltrace_set_glu(nullptr);
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
  krv_test::ScratchDir dir_;
};

TEST_P(TextureOnGlide, MatchesTheReferencePlayer) {
  const Case &c = GetParam();
  std::string path = krv_test::FixturePath("image/" + std::string(c.file));
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_create(&t), 0);
  ASSERT_EQ(RX_txr_set_file(t, path.c_str()), 0);
  ASSERT_EQ(RX_txr_define(t), 0);
  RX_Image held{};
  held.size = int32_t(sizeof held);
  // Asked only for the size the texture was fitted to, which the reference must share. The
  // returned pixels are the caller's to release, hence the R_free.
  RX_txr_inq_image(t, &held);
  R_free(held.pixels);
  const int fw = held.width, fh = held.height;

  std::string out, error;
  ASSERT_EQ(gltrace_run_text(kSetup, &out, &error), 0) << error;
  // The texture is current just for the draw.
  ASSERT_EQ(RX_txr_set_current(t), 0);
  ASSERT_EQ(gltrace_run_text(kDraw, &out, &error), 0) << error;
  RX_txr_set_current(nullptr);
  std::string ours = dir_.File("glide.png");
  // Neither trace text swaps buffers, so the finished picture is still in the back buffer.
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  // The skip comes after our own side has run, so reading, defining and drawing are still checked
  // where the reference player is missing.
  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  img_test::RefImage ref;
  std::string base = path + ".ref.pam";
  if (krv_test::ReadFile(base).empty()) base = path + ".ref.pnm";
  ASSERT_TRUE(img_test::LoadRef(base, &ref));
  std::vector<uint8_t> pixels = Unpad(img_test::Expected(ref, c.comps, img_test::GREY_PLAIN, c.gif_gamma),
                                      ref.width, ref.height, c.comps);
  const char *format = c.comps == 4 ? "GL_RGBA" : "GL_RGB";
  GLT_RefOptions opt;
  opt.width = 640;
  opt.height = 480;
  opt.depth16 = true;
  // Left to itself, gluBuild2DMipmaps would choose its own base size for a picture such as 7x5.
  // Scaling to the fitted size first makes both sides start from the same top level.
  if (fw != ref.width || fh != ref.height) {
    // Mesa's GLU scales to the texture's fitted size.
    std::ostringstream scale;
    // Alignment 1 on both sides, because Unpad's rows carry no padding and the size check below
    // expects none in the result.
    scale << "glPixelStorei GL_UNPACK_ALIGNMENT 1\nglPixelStorei GL_PACK_ALIGNMENT 1\n"
          << "gluScaleImage " << format << " " << ref.width << " " << ref.height
          << " GL_UNSIGNED_BYTE " << fw << " " << fh << " GL_UNSIGNED_BYTE hex "
          << Hex(pixels.data(), pixels.size()) << "\n";
    std::string scaled_out;
    ASSERT_EQ(gltrace_run_reference(scale.str(), opt, &scaled_out, &error), 0) << error;
    std::vector<uint8_t> scaled;
    std::istringstream lines(scaled_out);
    std::string word, hex;
    int y = 0;
    // Other words in the player's output are passed over. y is read only to get past the row
    // number; rows are appended in the order printed.
    while (lines >> word) {
      if (word != "row") continue;
      lines >> y >> hex;  // "x" then the row's bytes in hex
      // Starts at 1 to step over the x, then takes two digits at a time: x0aff gives 10 and 255.
      for (size_t i = 1; i + 1 < hex.size(); i += 2)
        scaled.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    ASSERT_EQ(scaled.size(), size_t(fw * fh * c.comps)) << scaled_out;
    pixels = scaled;
  }
  std::ostringstream trace;
  // The reference run repeats the setup, since it shares no state with the board's player. The
  // filters are spelled out because GL's default for minification is GL_NEAREST_MIPMAP_LINEAR.
  trace << kSetup << "glPixelStorei GL_UNPACK_ALIGNMENT 1\n"
        << "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER GL_LINEAR_MIPMAP_LINEAR\n"
        << "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER GL_LINEAR\n"
        << "gluBuild2DMipmaps GL_TEXTURE_2D " << c.comps << " " << fw << " " << fh << " " << format
        << " GL_UNSIGNED_BYTE hex " << Hex(pixels.data(), pixels.size()) << "\n"
        << "glEnable GL_TEXTURE_2D\n"
        << kDraw;
  // Set only now, so the scaling run above was not asked for a picture.
  opt.png_path = dir_.File("reference.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(trace.str(), opt, &ref_out, &error), 0) << error;
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  // Within three 5-bit steps (filtering and dithering differ slightly).
  GLT_CompareOptions copt;
  // One 5-bit step is 8 levels of an 8-bit channel, so three steps are 24. A share of 0.001 of 640
  // by 480 pixels comes to about 307.
  copt.tolerance = 24;
  copt.max_share = 0.001;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // Printed on success too, so that the size of the remaining difference can be seen.
  printf("%s\n", result.report.c_str());
}

const Case kCases[] = {
    {"bmp24_16x9.bmp", 3, false},    {"jpeg_rgb_16x9.jpg", 3, false},
    {"tga_rgb_rle_16x9.tga", 3, false}, {"sgi_rgb_rle_16x9.rgb", 3, false},
    {"gif_7x5.gif", 3, true},         {"tga32_7x5.tga", 4, false},
    {"im_rgba_7x5.rgba", 4, false},
};

// The name comes from the file alone, so a file can stand in the table only once; a second row for
// it would give a duplicate test name.
INSTANTIATE_TEST_SUITE_P(Fixtures, TextureOnGlide, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           std::string n = info.param.file;
                           for (char &ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
