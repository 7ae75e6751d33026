// The editor panels' shapes drawn through the game's GL library on the
// software Glide board, against the reference player drawing the same
// shapes from their description: a widget's bevelled face, an open menu with
// its highlighted row and sub-menu mark, the timeline strip with its marks,
// and the screen pointer's arrow. (Their texts go to the frame-buffer print
// queue, not to GL.)
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "fe_2d.h"
#include "fe_public.h"
#include "g_lfb.h"
#include "g_widget.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"

namespace {

std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", double(v));
  return b;
}

// The trace of a filled quad and of a line, at the depth the panels use.
std::string Quad(const float r[4], const float c[4]) {
  std::string z = " -1e-06\n";
  return "glBegin GL_QUADS\nglColor4f " + Num(c[0]) + " " + Num(c[1]) + " " + Num(c[2]) + " " +
         Num(c[3]) + "\nglVertex3f " + Num(r[0]) + " " + Num(r[1]) + z + "glVertex3f " + Num(r[2]) +
         " " + Num(r[1]) + z + "glVertex3f " + Num(r[2]) + " " + Num(r[3]) + z + "glVertex3f " +
         Num(r[0]) + " " + Num(r[3]) + z + "glEnd\n";
}
std::string Line(float x0, float y0, float x1, float y1) {
  return "glVertex3f " + Num(x0) + " " + Num(y0) + " -1e-06\nglVertex3f " + Num(x1) + " " +
         Num(y1) + " -1e-06\n";
}
// A bevelled face: right and bottom edges in the colour, left and top in
// the colour + 1.
std::string Bevel(const float r[4], const float c[4]) {
  return Quad(r, c) + "glBegin GL_LINES\nglColor3f " + Num(c[0]) + " " + Num(c[1]) + " " +
         Num(c[2]) + "\n" + Line(r[2], r[1], r[2], r[3]) + Line(r[0], r[1], r[2], r[1]) +
         "glColor3f " + Num(c[0] + 1) + " " + Num(c[1] + 1) + " " + Num(c[2] + 1) + "\n" +
         Line(r[0], r[1], r[0], r[3]) + Line(r[0], r[3], r[2], r[3]) + "glEnd\n";
}

float Sx(float px) { return px / 639.0f * 2.0f - 1.0f; }
float Sy(float py) { return py / 479.0f * 2.0f - 1.0f; }

int NoAction(MenuItem *, int) { return 0; }

TEST(PanelsOnGlide, MatchTheReferencePlayer) {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  ASSERT_EQ(RXI_prl_init(), 0);
  ASSERT_EQ(RXI_prl_fbf_set_resolution(0, 640, 480), 0);
  ASSERT_EQ(RXI_prl_init_unit(0), 0);
  const std::string setup =
      "glViewport 0 0 640 480\n"
      "glClearColor 0.258064516 0.253968254 0.258064516 1\n"  // exact in 5-6-5
      "glClear GL_COLOR_BUFFER_BIT\n"
      "glDisable GL_DEPTH_TEST\n"
      "glDisable GL_TEXTURE_2D\n"
      "glDisable GL_BLEND\n"
      "glMatrixMode GL_PROJECTION\n"
      "glLoadIdentity\n"
      "glMatrixMode GL_MODELVIEW\n"
      "glLoadIdentity\n";
  std::string out, error;
  ASSERT_EQ(gltrace_run_text(setup, &out, &error), 0) << error;

  // A widget at pixels 100,300-220,340, grey.
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  WidgetList list{};
  int capacity = 0;
  const float px[4] = {100, 300, 220, 340};
  ASSERT_EQ(WidgetAdd(&list, &capacity, WIDGET_ACTIVE, "W", "W", px, grey, nullptr, nullptr,
                      nullptr, nullptr),
            1);
  // A menu of two rows, the second a sub-menu item, highlighted.
  MenuBar bar{};
  Menu *m = MenuAdd(&bar, "M");
  int mc = 0;
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  MenuItemAdd(m, &mc, 0, "ONE", "1", nullptr, blue, NoAction, nullptr, 0);
  MenuItemAdd(m, &mc, MENU_ITEM_SUBMENU, "TWO", "2", "S", blue, nullptr, nullptr, 0);
  MenuAdd(&bar, "S");
  // Edges off the pixel boundaries, where the two rasterisers may round apart.
  const float anchor[4] = {0.2f, 0.3f, 0.3017f, 0.5013f};
  ASSERT_EQ(MenuOpen(&bar, "M", anchor, 1, 0, 0), 1);
  m->Highlight = 1;
  // The editor's timeline: In 0.5 s, Out 2 s, cursor 1 s.
  Timeline t;
  const float strip[4] = {-0.63f, -0.98f, 0.987f, -0.91f};
  TimelineInit(&t, strip);
  t.In = 0.5f;
  t.Out = 2.0f;
  t.Cursor = 1.0f;

  WidgetListDraw(&list);
  MenuBarDraw(&bar);
  TimelineDraw(&t, 1);
  PointerX = -0.4013f;
  PointerY = -0.2017f;
  DrawPointer();
  glFinish();
  krv_test::ScratchDir dir;
  std::string ours = dir.File("glide.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  // The same shapes from their description.
  std::string trace = setup;
  const float w[4] = {Sx(100), Sy(300), Sx(220), Sy(340)};
  trace += Bevel(w, grey);
  const float row = 30.0f / 479.0f;
  const float mw = float(std::max(TextWidth("ONE"), TextWidth("TWO")) + TextWidth(" v") + 4) *
                   2.0f / 639.0f;
  const float box[4] = {0.3017f, 0.5013f - 2 * row, 0.3017f + mw, 0.5013f};
  const float face[4] = {0.9f, 0.9f, 0.9f, 0.85f};
  trace += Bevel(box, face);
  const float lit_row[4] = {0.3017f, 0.5013f - 2 * row, 0.3017f + mw, 0.5013f - row};
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.85f};
  trace += Quad(lit_row, black);
  // The sub-menu mark: a small triangle pointing right, with its shadow.
  float mx = lit_row[2] - 0.03f, my = (lit_row[1] + lit_row[3]) * 0.5f, s = 0.015f;
  auto tri = [&](float x, float y, float r, float g, float b, float a) {
    return "glBegin GL_TRIANGLES\nglColor4f " + Num(r) + " " + Num(g) + " " + Num(b) + " " +
           Num(a) + "\nglVertex3f " + Num(x) + " " + Num(y + s) + " -1e-06\nglVertex3f " + Num(x) +
           " " + Num(y - s) + " -1e-06\nglVertex3f " + Num(x + s) + " " + Num(y) +
           " -1e-06\nglEnd\n";
  };
  trace += tri(mx + 0.0032f, my - 0.0032f, 0, 0, 0, 0.3f);
  trace += tri(mx, my, 1, 1, 1, 1);  // the highlighted row's text colour
  const float strip_c[4] = {0.0f, 0.0f, 0.0f, 0.4f};
  trace += Quad(strip, strip_c);
  const float origin = (strip[0] + 0.015f) * 320.0f + 320.0f;
  auto mark = [&](float sec, const float *c) {
    float x = (sec * 30.0f + origin - 320.0f) / 320.0f;
    const float r[4] = {x - 0.002f, -0.97f, x + 0.002f, -0.92f};
    return Quad(r, c);
  };
  const float in_c[4] = {0.0f, 0.0f, 1.0f, 0.8f};
  const float band_c[4] = {0.0f, 0.0f, 1.0f, 0.4f};
  const float cur_c[4] = {1.0f, 0.0f, 0.0f, 0.8f};
  trace += mark(0.5f, in_c) + mark(2.0f, in_c);
  const float band[4] = {(0.5f * 30.0f + origin - 320.0f) / 320.0f, strip[1],
                         (2.0f * 30.0f + origin - 320.0f) / 320.0f, strip[3]};
  trace += Quad(band, band_c);
  trace += mark(1.0f, cur_c);
  // The pointer: a white arrow with its tip at the pointer, outlined in black.
  const float px0 = -0.4013f, py0 = -0.2017f;
  const float tip[3][2] = {{px0, py0}, {px0, py0 - 0.04f}, {px0 + 0.025f, py0 - 0.029f}};
  trace += "glBegin GL_TRIANGLES\nglColor4f 1 1 1 1\n";
  for (const auto &v : tip) trace += "glVertex3f " + Num(v[0]) + " " + Num(v[1]) + " -1e-06\n";
  trace += "glEnd\nglBegin GL_LINES\nglColor4f 0 0 0 1\n";
  for (int i = 0; i < 3; i++)
    trace += Line(tip[i][0], tip[i][1], tip[(i + 1) % 3][0], tip[(i + 1) % 3][1]);
  trace += "glEnd\n";

  WidgetListFree(&list);
  MenuBarFree(&bar);
  Display2DReset();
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
  // Edges may fall on the other side of a pixel centre in a few places.
  // Colours reach the board as value x 255 in floats (127.5 for the grey
  // 0.5), which the board's 5-bit red and blue take down to 15 where the
  // reference rounds 0.5 to 128 and so to 16: one 5-bit step, 9 levels.
  GLT_CompareOptions copt;
  copt.tolerance = 9;
  copt.max_share = 0.0005;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // And the shapes are there: the menu's light face and the red cursor.
  int light = 0, red = 0;
  for (int i = 0; i < a.width * a.height; i++) {
    const uint8_t *p = &a.rgba[size_t(i) * 4];
    if (p[0] > 200 && p[1] > 200) light++;
    if (p[0] > 200 && p[1] < 50 && p[2] < 50) red++;
  }
  EXPECT_GT(light, 200);
  EXPECT_GT(red, 4);
}

}  // namespace
