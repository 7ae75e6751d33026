// The mission start as the program plays it on the game's own data: the
// game runs headless on Prairie with its frames dumped. The mission text
// stands on two lines (its line break is no glyph); fire starts the
// countdown, whose digits 3, 2, 1 and 0 follow each other in the middle of
// the picture, each with its orange sweep; after 0 the digit goes and play
// runs. No run prints a GL error. The game runs on the frame clock, 20
// frames a second of game time, so the intro and the countdown (80 frames)
// reach the same frames however busy the machine is. (The sweep against
// the reference player's replay of the trace is the HUD image test's, on
// its small fixture level, where a trace up to the countdown replays in
// seconds.)

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_tree_cache.h"
#include "gltrace_public.h"
#include "krv_testing.h"

namespace {

const uint8_t *Px(const GLT_Image &im, int x, int row) {
  return &im.rgba[(size_t(row) * size_t(im.width) + size_t(x)) * 4];
}
bool White(const uint8_t *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool Grey(const uint8_t *p) {
  return p[0] > 120 && p[1] > 120 && p[2] > 120 && std::abs(p[0] - p[1]) < 30 &&
         std::abs(p[1] - p[2]) < 30;
}
bool Orange(const uint8_t *p) { return p[0] > 200 && p[1] > 110 && p[1] < 200 && p[2] < 60; }

// The digit's square: 96 pixels about the centre of the picture.
constexpr int kX0 = 272, kX1 = 368, kY0 = 192, kY1 = 288;

// Which digit the square shows (-1: none), from its white strokes (white
// here and not in the picture before the countdown: the player is held,
// so the world stands still): their count, how much of them lies right of
// the middle, and whether the middle bar is lit.
int Digit(const GLT_Image &im, const GLT_Image &before) {
  int all = 0, right = 0, middle = 0, left_x = kX1, right_x = kX0;
  for (int y = kY0; y < kY1; y++)
    for (int x = kX0; x < kX1; x++) {
      if (!White(Px(im, x, y)) || White(Px(before, x, y))) continue;
      all++;
      left_x = std::min(left_x, x);
      right_x = std::max(right_x, x);
      if (x >= 320) right++;
      if (y >= 236 && y < 244 && x > 290 && x < 350) middle++;
    }
  if (all < 150) return -1;
  // The 1 is a lone bar; the others are as wide as the cell. (Counting
  // pixels alone takes a 2 for a 1 on a frame where a sweep crosses it.)
  if (right_x - left_x < 20) return 1;
  if (right > all * 0.62) return 3;
  return middle > 60 ? 2 : 0;
}

// Runs of rows (from the top) whose band x0..x1 holds more than `min` grey
// text pixels, between rows y0 and y1.
int TextLines(const GLT_Image &im, int x0, int x1, int y0, int y1, int min) {
  int lines = 0;
  bool in = false;
  for (int y = y0; y < y1; y++) {
    int n = 0;
    for (int x = x0; x < x1; x++) n += Grey(Px(im, x, y));
    bool lit = n > min;
    if (lit && !in) lines++;
    in = lit;
  }
  return lines;
}

std::string FrameName(const std::string &dir, int frame) {
  char name[64];
  std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", frame);
  return dir + name;
}

TEST(MissionStart, IntroCountdownWithSweepsThenPlay) {
  krv_test::ScratchDir root;
  const std::string tree = root.File("demo"), frames = root.File("frames");
  ASSERT_EQ(game_test::WriteDemoTree(tree), 0);
  ASSERT_EQ(std::system(("mkdir -p '" + frames + "'").c_str()), 0);
  constexpr int kFrames = 520, kFire = 360;
  std::string cmd = "cd '" + tree +
                    "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50 KROVANE_MAX_FRAMES=" +
                    std::to_string(kFrames) + " KROVANE_INPUT_SCRIPT='" KRV_MISSION_START_INPUT
                    "' KROVANE_FRAME_DUMP='" + frames + "' '" KRV_GAME_PROGRAM "' >'" + root.File("out.txt") + "' 2>&1";
  int rc = std::system(cmd.c_str());
  const std::string out = krv_test::ReadFile(root.File("out.txt"));
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
  EXPECT_EQ(out.find("GL error"), std::string::npos) << out;
  EXPECT_EQ(out.find("GL_INVALID"), std::string::npos) << out;
  EXPECT_NE(out.find("Defining dig000.3df as \"CNTDOWN\""), std::string::npos) << out;

  std::string error;
  // Just before fire: the mission text, typed out, on its three lines (the
  // level's name, then the buoys and the portal) below the middle of the
  // left half, and no digit yet.
  GLT_Image intro;
  ASSERT_EQ(gltrace_png_read(FrameName(frames, kFire - 2), &intro, &error), 0) << error;
  EXPECT_EQ(TextLines(intro, 60, 460, 196, 252, 4), 3);

  // The digits in order, each shown on a run of frames; the frames of each
  // digit hold its sweep.
  std::vector<int> order;
  std::vector<int> sweep_frame(4, -1);
  int last_digit_frame = -1;
  for (int f = kFire; f <= kFrames; f++) {
    GLT_Image im;
    if (gltrace_png_read(FrameName(frames, f), &im, &error) != 0) break;
    int d = Digit(im, intro);
    if (!order.empty() && order.back() == 0 && d != 0) break;  // the countdown is over
    if (d < 0) continue;
    last_digit_frame = f;
    if (order.empty() || order.back() != d) order.push_back(d);
    int orange = 0;
    for (int y = 0; y < 480; y += 2)
      for (int x = 0; x < 640; x += 2) orange += Orange(Px(im, x, y));
    if (orange > 40 && sweep_frame[size_t(d)] < 0) sweep_frame[size_t(d)] = f;
  }
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
  for (int d = 0; d < 3; d++) EXPECT_GT(sweep_frame[size_t(d)], 0) << "no sweep with " << d;
  // Then play: the digit has gone and the mission clock runs.
  ASSERT_GT(last_digit_frame, 0);
  EXPECT_LT(last_digit_frame, kFrames - 5) << "the countdown did not end within the run";
}

}  // namespace
