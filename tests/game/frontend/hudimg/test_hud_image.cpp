// The HUD in play, as the program shows it: the game with a fixture level
// (flat ground and three cubes) runs headless on an input script with its
// frames dumped and its GL calls traced (KROVANE_GL_TRACE). A frame in HUD
// layout 1 (the cross-hair, the lock cursor and target boxes) and one in
// layout 3 (score, weapon panel, radar markers, the mission text with its
// accented capitals, the mission clock with a time bonus under it, and the
// radar's disc) each match the reference player's replay of the trace
// up to that frame; the frame-buffer print, which the GL does not draw,
// lands at row 479 - y in its colour. The game runs on the frame clock at
// the board's 60 Hz, so those frames are the same however busy the machine.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_tree_cache.h"
#include "gltrace_public.h"
#include "krv_oracle.h"
#include "krv_testing.h"

namespace {

// The fixture's print: yellow, from column 24 at y = 300.
constexpr int kPrintX = 24, kPrintY = 300;

int FixtureFrame(const std::string &out, const std::string &what) {
  size_t at = out.find("fixture: " + what + " ");
  if (at == std::string::npos) return -1;
  return std::atoi(out.c_str() + at + what.size() + 10);
}

const uint8_t *Pixel(const GLT_Image &im, int x, int row) {
  return &im.rgba[(size_t(row) * size_t(im.width) + size_t(x)) * 4];
}

bool Yellow(const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }

// Rows (from the top) of the yellow pixels in the print's columns, or -1.
void YellowRows(const GLT_Image &im, int *first, int *last) {
  *first = *last = -1;
  for (int row = 479 - kPrintY - 12; row < 479 - kPrintY + 24 && row < im.height; row++)
    for (int x = kPrintX; x < kPrintX + 80 && x < im.width; x++)
      if (Yellow(Pixel(im, x, row))) {
        if (*first < 0) *first = row;
        *last = row;
      }
}

int CountNear(const GLT_Image &im, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t *)) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += test(Pixel(im, x, y));
  return n;
}

TEST(HudImage, FixtureLevelFramesMatchTheReferencePlayersReplay) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  krv_test::ScratchDir root;
  const std::string tree = root.File("demo"), frames = root.File("frames");
  ASSERT_EQ(game_test::WriteDemoTree(tree), 0);
  ASSERT_EQ(std::system(("mkdir -p '" + frames + "'").c_str()), 0);
  const std::string trace_path = frames + "/trace.txt";
  std::string cmd = "cd '" + tree + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=16.667 KROVANE_MAX_FRAMES=340"
                    " KROVANE_INPUT_SCRIPT='" KRV_HUD_IMAGE_INPUT "' KROVANE_FRAME_DUMP='" +
                    frames + "' KROVANE_GL_TRACE='" + trace_path + "' '" KRV_HUD_IMAGE_GAME "' >'" +
                    root.File("out.txt") + "' 2>'" + root.File("err.txt") + "'";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << krv_test::ReadFile(root.File("err.txt"));
  const std::string out = krv_test::ReadFile(root.File("out.txt"));
  const int layout1 = FixtureFrame(out, "layout1"), layout3 = FixtureFrame(out, "layout3");
  ASSERT_GT(layout1, 0) << out;
  ASSERT_GT(layout3, layout1) << out;
  const std::string trace = krv_test::ReadFile(trace_path);
  ASSERT_FALSE(trace.empty());

  struct Shot {
    int frame;
    const char *what;
  } shots[] = {{layout1, "layout 1"}, {layout3, "layout 3"}};
  for (const Shot &shot : shots) {
    SCOPED_TRACE(shot.what);
    char name[64];
    std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", shot.frame);
    GLT_Image ours, mesa;
    std::string error;
    ASSERT_EQ(gltrace_png_read(frames + name, &ours, &error), 0) << error;
    ASSERT_EQ(ours.width, 640);
    ASSERT_EQ(ours.height, 480);
    // The trace up to the end of that frame, replayed by Mesa.
    const std::string mark = "# frame " + std::to_string(shot.frame) + "\n";
    size_t end = trace.find(mark);
    ASSERT_NE(end, std::string::npos) << mark;
    GLT_RefOptions opt;
    opt.width = 640;
    opt.height = 480;
    opt.depth16 = true;
    opt.png_path = root.File("mesa.png");
    std::string ref_out;
    ASSERT_EQ(gltrace_run_reference(trace.substr(0, end + mark.size()), opt, &ref_out, &error), 0)
        << error;
    ASSERT_EQ(gltrace_png_read(opt.png_path, &mesa, &error), 0) << error;

    // The print is ours alone: yellow rows around row 479 - y, none in
    // Mesa's picture; then the print's box is left out of the comparison.
    int first = -1, last = -1;
    YellowRows(ours, &first, &last);
    ASSERT_GE(first, 0) << "no print";
    EXPECT_GE(first, 479 - kPrintY);
    EXPECT_LE(first, 479 - kPrintY + 2) << first << " to " << last;
    EXPECT_LE(last - first, 10) << first << " to " << last;
    int mesa_first = -1, mesa_last = -1;
    YellowRows(mesa, &mesa_first, &mesa_last);
    EXPECT_EQ(mesa_first, -1);
    auto leave_out = [&](int x0, int y0, int x1, int y1) {
      for (int row = y0; row <= y1; row++)
        for (int x = x0; x <= x1; x++)
          std::copy_n(Pixel(mesa, x, row), 4, &ours.rgba[(size_t(row) * 640 + size_t(x)) * 4]);
    };
    leave_out(kPrintX, first, kPrintX + 79, last);
    // The gauges on the side panels are recoloured by writing into their
    // display lists' colour records (the HUD's colour slots), which no GL
    // call carries: the replay draws them in the colours the lists were
    // compiled with. Their boxes (x -580..-460 and 460..580, z -30..190
    // in the HUD's half pixels) are left out.
    leave_out(28, 147, 92, 257);
    leave_out(548, 147, 612, 257);
    // The countdown runs on the game clock, not by frames: on a busy
    // machine its sweeps and its digit still show in these frames. The
    // digit is a 3DF image, which the reference cannot replay (it draws a
    // plain white quad), and the sweeps are checked on their own below, so
    // the rows a sweep crosses and the digit's square are left out here.
    auto sweep_orange = [](const uint8_t *p) {
      return p[0] > 200 && p[1] > 110 && p[1] < 200 && p[2] < 60;
    };
    for (int row = 0; row < 480; row++) {
      int orange = 0;
      for (int x = 0; x < 640; x++)
        orange += sweep_orange(Pixel(mesa, x, row)) || sweep_orange(Pixel(ours, x, row));
      if (orange > 64) leave_out(0, row, 639, row);
    }
    auto white = [](const uint8_t *p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    if (CountNear(mesa, 240, 120, 400, 360, white) > 2000) leave_out(240, 120, 400, 360);

    // Within three 5-bit steps a channel, but for a small share of edge
    // pixels (rasterisation rules and texture filtering differ there).
    GLT_CompareOptions copt;
    copt.tolerance = 24;
    copt.max_share = 0.02;
    copt.ignore_alpha = true;
    copt.quantize_565 = true;
    GLT_CompareResult result;
    EXPECT_TRUE(gltrace_image_compare(&ours, &mesa, &copt, &result)) << result.report;
    std::printf("%s: %s\n", shot.what, result.report.c_str());
    if (HasFailure() || std::getenv("KROVANE_KEEP_HUD_IMAGES")) {
      std::string keep = std::string(::testing::TempDir()) + "hud_image_" + std::to_string(shot.frame);
      gltrace_png_write(keep + "_ours.png", &ours, &error);
      gltrace_png_write(keep + "_mesa.png", &mesa, &error);
    }
  }
  // What the frames show: the cross-hair and lock cursor at the centre in
  // layout 1; in layout 3 the white mission text under the top left.
  GLT_Image one, three;
  std::string error;
  char name[64];
  std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", layout1);
  ASSERT_EQ(gltrace_png_read(frames + name, &one, &error), 0);
  std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", layout3);
  ASSERT_EQ(gltrace_png_read(frames + name, &three, &error), 0);
  EXPECT_GT(CountNear(one, 290, 210, 350, 270,
                      [](const uint8_t *p) { return p[1] > 150 && p[2] < 100 && p[0] < 250; }),
            20);
  // (The font's filtered strokes come out light grey rather than full white.)
  EXPECT_GT(CountNear(three, 0, 60, 400, 140,
                      [](const uint8_t *p) { return p[0] > 120 && p[1] > 120 && p[2] > 120; }),
            300);
  // The message window's line types out in faint green at the top right,
  // and the radar shows the yellow marker of the third cube.
  EXPECT_GT(CountNear(three, 400, 0, 640, 40,
                      [](const uint8_t *p) { return p[1] > 90 && p[0] < p[1] && p[2] < 60; }),
            10);
  EXPECT_GT(CountNear(three, 420, 220, 600, 420, Yellow), 2);
  // Layout 3 puts the mission clock at (-0.7059, -0.485) and the time bonus
  // under it at y -0.567, where layout 1 showed neither, and the radar's
  // disc round (0.54, -0.403): the two frames differ there (the player
  // stands still, so elsewhere they differ only by the sweeps' lines).
  auto differ = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const uint8_t *p = Pixel(three, x, y), *q = Pixel(one, x, y);
        n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
      }
    return n;
  };
  EXPECT_GT(differ(94, 339, 240, 356), 60) << "no mission clock";
  EXPECT_GT(differ(94, 358, 240, 376), 60) << "no time bonus";
  EXPECT_GT(differ(416, 300, 436, 370), 60) << "no radar disc at its left";

  // The countdown's sweep: on the frame where it is widest, the orange the
  // reference player draws from the trace up to that frame is orange in
  // ours too, and the digit's white strokes stand in the middle.
  auto orange = [](const uint8_t *p) { return p[0] > 200 && p[1] > 110 && p[1] < 200 && p[2] < 60; };
  int sweep = -1, widest = 0;
  for (int f = 100; f < 340; f++) {
    std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", f);
    GLT_Image im;
    if (gltrace_png_read(frames + name, &im, &error) != 0) continue;
    int n = CountNear(im, 0, 0, 640, 480, orange);
    if (n > widest) widest = n, sweep = f;
  }
  ASSERT_GT(sweep, 0) << "no sweep in the run";
  std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", sweep);
  GLT_Image ours, mesa;
  ASSERT_EQ(gltrace_png_read(frames + name, &ours, &error), 0) << error;
  const std::string mark = "# frame " + std::to_string(sweep) + "\n";
  size_t end = trace.find(mark);
  ASSERT_NE(end, std::string::npos) << mark;
  GLT_RefOptions opt;
  opt.width = 640;
  opt.height = 480;
  opt.depth16 = true;
  opt.png_path = root.File("mesa_sweep.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(trace.substr(0, end + mark.size()), opt, &ref_out, &error), 0)
      << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &mesa, &error), 0) << error;
  int theirs = 0, shared = 0;
  for (int y = 1; y < 479; y++)
    for (int x = 1; x < 639; x++) {
      if (!orange(Pixel(mesa, x, y))) continue;
      theirs++;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; dy++)
        for (int dx = -1; dx <= 1 && !near; dx++) near = orange(Pixel(ours, x + dx, y + dy));
      shared += near;
    }
  EXPECT_GT(theirs, 200) << "the replay draws no sweep at frame " << sweep;
  EXPECT_GE(shared, theirs * 9 / 10) << shared << " of " << theirs << " at frame " << sweep;
  EXPECT_GT(CountNear(ours, 272, 192, 368, 288,
                      [](const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }),
            150)
      << "no digit at frame " << sweep;
}

}  // namespace
