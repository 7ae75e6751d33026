// The effects' drawing on the software Glide board against the reference
// player: the same set-up runs on both; our side then calls the effects'
// own draw functions (the screen flash's quad, a halo ring, a trail behind
// a moving cube) while the reference player draws the primitives those
// effects are described as, and the two frames must agree.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fe_fx_screen.h"
#include "fe_fx_trail.h"
#include "fe_fx_zone.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"

namespace {

std::string Line(const char *format, double a, double b, double c, double d = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  return line;
}

// The ring as described: quads between the inner radius (in the colour)
// and the outer one (alpha 0), culling off while drawn.
std::string RingTrace(const float colour[4], float inner, float outer, int segments) {
  std::string t = "glDisable GL_CULL_FACE\nglBegin GL_QUADS\n";
  const double pi2 = 6.283185307179586;
  for (int i = 0; i < segments; i++) {
    const double a0 = pi2 * i / segments, a1 = pi2 * (i + 1) / segments;
    const double corners[4][3] = {{inner, a0, colour[3]}, {outer, a0, 0}, {outer, a1, 0},
                                  {inner, a1, colour[3]}};
    for (const auto &c : corners) {
      t += Line("glColor4f %.9g %.9g %.9g %.9g\n", colour[0], colour[1], colour[2], c[2]);
      t += Line("glVertex3f %.9g %.9g %.9g\n", c[0] * std::cos(c[1]), c[0] * std::sin(c[1]), 0);
    }
  }
  return t + "glEnd\nglEnable GL_CULL_FACE\n";
}

TEST(FxImages, FlashHaloRingAndTrailMatchTheReferencePlayer) {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  ASSERT_EQ(RXI_prl_init(), 0);
  ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
  ASSERT_EQ(RXI_prl_init_unit(0), 0);

  const std::string setup =
      "glViewport 0 0 640 480\n"
      "glClearColor 0.1 0.2 0.3 1\n"
      "glClear GL_COLOR_BUFFER_BIT\n"
      "glEnable GL_BLEND\n"
      "glBlendFunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n"
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n";
  const std::string world =
      "glMatrixMode GL_PROJECTION\n"
      "glOrtho -1000 1000 -750 750 -1000 1000\n"
      "glMatrixMode GL_MODELVIEW\n";
  std::string out, error;
  ASSERT_EQ(gltrace_run_text(setup, &out, &error), 0) << error;

  // A red screen flash at half its peak.
  EffectsReset();
  const float red[4] = {1, 0, 0, 1};
  ScreenFlashStart(red, 0.5f, 0.0f, 1.0f, 1.0f);
  ScreenFlashStep();
  DrawScreenFlashQuad();
  std::string trace = setup;
  trace += Line("glColor4f %.9g %.9g %.9g %.9g\n", 1, 0, 0, ScreenFlash.colour[3]);
  trace += "glBegin GL_QUADS\nglVertex3f -1 -1 0\nglVertex3f 1 -1 0\nglVertex3f 1 1 0\n"
           "glVertex3f -1 1 0\nglEnd\n";

  // A halo ring 0.6 s after its hit: the first ring and the small disk.
  ASSERT_EQ(gltrace_run_text(world, &out, &error), 0) << error;
  trace += world;
  HaloRingShape rings[2];
  ASSERT_EQ(HaloRingShapes(0.6f, rings), 1);
  const float cyan[4] = {0.2f, 0.9f, 1.0f, rings[0].alpha};
  DrawHaloRing(cyan, rings[0].inner, rings[0].outer, 16);
  DrawHaloRing(cyan, 0.0f, 30.0f, 16);
  trace += RingTrace(cyan, rings[0].inner, rings[0].outer, 16);
  trace += RingTrace(cyan, 0.0f, 30.0f, 16);

  // A yellow trail behind a cube that moved across and up the screen.
  TrailState t;
  TrailStateInit(&t);
  t.half_width = 20.0f;
  t.colour[1] = 0.9f;
  t.colour[2] = 0.1f;
  const float turn[3] = {0, 0, 0};
  for (int step = 0; step < 20; step++) {
    const float at[3] = {-900.0f + 50.0f * float(step), -600.0f + 30.0f * float(step), 0};
    TrailAdvance(&t, 0.04f * float(step + 1), 0, at, turn);
  }
  TrailDrawQuads(&t);
  TrailVertex v[TRAIL_QUADS * 4];
  TrailQuadVertices(&t, v);
  trace += "glDisable GL_CULL_FACE\nglBegin GL_QUADS\n";
  for (const TrailVertex &p : v) {
    trace += Line("glColor4f %.9g %.9g %.9g %.9g\n", p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3]);
    trace += Line("glVertex3f %.9g %.9g %.9g\n", p.xyz[0], p.xyz[1], p.xyz[2]);
  }
  trace += "glEnd\nglEnable GL_CULL_FACE\n";
  glFinish();

  krv_test::ScratchDir dir;
  const std::string ours = dir.File("glide.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);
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
  // Blending on a 16-bit board: colours agree to a few steps, edges may
  // fall on the other side of a pixel.
  GLT_CompareOptions copt;
  copt.tolerance = 12;
  copt.max_share = 0.01;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // And the effects are there: the flash reddens the background, the
  // trail's yellow shows.
  const uint8_t *centre = &a.rgba[size_t(((240 * 640) + 320) * 4)];
  EXPECT_GT(int(centre[0]), 80);
  int yellow = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) yellow += a.rgba[i] > 200 && a.rgba[i + 1] > 150;
  EXPECT_GT(yellow, 500);
}

}  // namespace
