// RX_fnt_string on the Glide board against the reference player: the same
// set-up calls run on both, then our default font draws a string through its
// glyph lists while the reference player draws the glyphs that pcf2bdf's BDF
// form of the face gives, one glBitmap each.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../bdf_face.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_fnt_public.h"

namespace {

std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string s;
  char b[3];
  for (uint8_t v : bytes) {
    snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

TEST(FontOnGlide, StringMatchesTheReferencePlayer) {
  bdf_face::Face face = bdf_face::Read();
  ASSERT_GT(face.glyphs.size(), 1000u) << "pcf2bdf gave no glyphs";
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  ASSERT_EQ(RXI_prl_init(), 0);
  ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
  ASSERT_EQ(RXI_prl_init_unit(0), 0);

  // Letters with descenders, Latin-1 and code page 1252's own characters.
  const std::string text = "Krovane: g\xE9" "ant \x80 \x93" "quip\x94 \xC6\xDF\xF8 {j|y} 0123456789";
  const std::string setup =
      "glViewport 0 0 640 480\n"
      "glClearColor 0 0 0 1\n"
      "glClear GL_COLOR_BUFFER_BIT\n"
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "glOrtho 0 640 0 480 -1 1\n"
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n"
      "glColor3f 1 1 0\n"
      "glRasterPos2i 40 200\n";
  std::string out, error;
  ASSERT_EQ(gltrace_run_text(setup, &out, &error), 0) << error;
  RXI_fnt_init();
  RX_Fnt *f = nullptr;
  ASSERT_EQ(RX_fnt_inq_default(&f), 0);
  ASSERT_EQ(RX_fnt_string(f, text.c_str()), 0);
  glFinish();
  krv_test::ScratchDir dir;
  std::string ours = dir.File("glide.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  std::string trace = setup;
  for (unsigned char c : text) {
    bdf_face::Bitmap b = bdf_face::ToBitmap(bdf_face::ForByte(face, c));
    char line[96];
    snprintf(line, sizeof line, "glBitmap %d %d %d %d %d 0 ", b.w, b.h, b.xorig, b.yorig, b.xmove);
    trace += line + (b.bits.empty() ? std::string("null") : Hex(b.bits)) + "\n";
  }
  RXI_fnt_free_all();
  RXP_prl_library_shutdown();
  KRV_glide_reset();

  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  GLT_RefOptions opt;
  opt.width = 640;
  opt.height = 480;
  opt.png_path = dir.File("reference.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(trace, opt, &ref_out, &error), 0) << error;
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  // Bitmaps set whole pixels: the two pictures agree but for 16-bit colour.
  GLT_CompareOptions copt;
  copt.tolerance = 8;
  copt.max_share = 0.0;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // And the string is there: yellow pixels in the text's band.
  int lit = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++)
      if (a.rgba[size_t((y * a.width + x) * 4)] > 200) lit++;
  EXPECT_GT(lit, 300);
}

}  // namespace
