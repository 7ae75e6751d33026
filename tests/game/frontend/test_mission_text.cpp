// The mission text: wrapping, typing out on the game clock, taking away.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_mission_text.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "glide_testhooks.h"

namespace {

class MissionText : public ::testing::Test {
 protected:
  void SetUp() override {
    KRV_glide_reset();
    game_test::StartToolkit();
    GameClock = 0.0f;
  }
  void TearDown() override {
    MissionTextOff();
    game_test::StopToolkit();
    KRV_glide_reset();
    GameClock = 0.0f;
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    char buf[FE_MISSION_TEXT_BYTES];
    for (int i = 0; i < MissionTextLineCount(); i++) {
      MissionTextVisible(i, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }
  // The width the proportional writer gives a text, from the advances.
  static float Width(float cell, const std::string &s) {
    float w = 0;
    for (unsigned char c : s) w += GlyphAdvance(c) * cell * 0.7f / 32.0f;
    return w;
  }
};

TEST_F(MissionText, SeventyCharactersAtRateFourteen) {
  std::string text;
  for (int i = 0; i < 14; i++) text += "ABCD ";  // 70 characters
  ASSERT_EQ(text.size(), 70u);
  GameClock = 10.0f;
  ASSERT_EQ(MissionTextShow(-0.9f, 0.5f, 0.5f, nullptr, text.c_str(), 3.0f, 0.05f, 0.07f, 0.08f,
                            14.0f),
            0);
  ASSERT_GT(MissionTextLineCount(), 1);
  auto shown = [] {
    int n = 0;
    for (const std::string &l : Lines()) n += int(l.size());
    return n;
  };
  GameClock = 40.0f;
  int all = shown();  // everything, the spaces at the line breaks passed over
  EXPECT_EQ(all, 70 - (MissionTextLineCount() - 1));
  GameClock = 10.5f;
  EXPECT_EQ(shown(), 7);  // int(0.5 x 14)
  GameClock = 14.9f;
  MissionTextDraw();
  EXPECT_LT(shown(), all);
  GameClock = 15.0f;  // 70 / 14 = 5 s: whole
  MissionTextDraw();
  GameClock = 40.0f;
  EXPECT_EQ(shown(), all);
  // Taken away once the display time has passed after completion.
  GameClock = 17.9f;
  MissionTextDraw();
  EXPECT_EQ(MissionTextOn(), 1);
  GameClock = 18.05f;
  MissionTextDraw();
  EXPECT_EQ(MissionTextOn(), 0);
}

TEST_F(MissionText, WrapsWordsBeforeTheRightLimit) {
  // Cell 0.05: A, B, C, D and W advance 0.0382813 each.
  struct Case {
    const char *name;
    float x, right;
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits", 0.0f, 1.0f, "AB CD", {"AB CD"}},
      {"breaks", 0.0f, 0.2f, "ABC DEF GHI", {"ABC", "DEF", "GHI"}},
      {"spaces passed over", 0.0f, 0.2f, "ABC    DEF", {"ABC", "DEF"}},
      {"x counts", 0.1f, 0.3f, "ABCD ABCD", {"ABCD", "ABCD"}},
      // A word too wide for any line takes a line alone.
      {"over-wide", 0.0f, 0.2f, "AB WWWWWWWWWW CD", {"AB", "WWWWWWWWWW", "CD"}},
      {"over-wide first", 0.0f, 0.1f, "WWWWWW", {"WWWWWW"}},
      {"empty", 0.0f, 0.2f, "", {}},
      // The language file's line break (CR LF) ends its line and is not
      // shown; a lone CR or LF too, and a break just before the limit does
      // not wrap again.
      {"CR LF", 0.0f, 1.0f, "PRAIRIE:\r\nCLEAR THE VALLEY", {"PRAIRIE:", "CLEAR THE VALLEY"}},
      {"LF CR", 0.0f, 1.0f, "AB\n\rCD", {"AB", "CD"}},
      {"lone LF", 0.0f, 1.0f, "AB\nCD", {"AB", "CD"}},
      {"two breaks", 0.0f, 1.0f, "AB\r\n\r\nCD", {"AB", "", "CD"}},
      {"break and wrap", 0.0f, 0.2f, "ABC\r\nDEF GHI", {"ABC", "DEF", "GHI"}},
  };
  for (const Case &c : cases) {
    GameClock = 0.0f;
    MissionTextShow(c.x, 0.0f, c.right, nullptr, c.text, 1.0f, 0.05f, 0.07f, 0.08f, 1000.0f);
    GameClock = 100.0f;
    EXPECT_EQ(Lines(), c.lines) << c.name;
    for (const std::string &l : Lines()) {
      if (l.find(' ') != std::string::npos) {
        EXPECT_LE(c.x + Width(0.05f, l), c.right + 1e-6f) << c.name << ": " << l;
      }
    }
  }
}

TEST_F(MissionText, KeepsTwoThousandFourHundredNinetyNineBytesAndFiftySixLines) {
  std::string many;
  for (int i = 0; i < 100; i++) many += "WWWW ";
  GameClock = 0.0f;
  MissionTextShow(0.0f, 0.0f, 0.1f, nullptr, many.c_str(), 1.0f, 0.05f, 0.07f, 0.08f, 1e6f);
  GameClock = 100.0f;
  EXPECT_EQ(MissionTextLineCount(), 56);
  std::string huge(5000, 'A');
  GameClock = 0.0f;
  MissionTextShow(0.0f, 0.0f, 0.1f, nullptr, huge.c_str(), 1.0f, 0.05f, 0.07f, 0.08f, 1e6f);
  GameClock = 100.0f;
  std::vector<std::string> l = Lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].size(), 2499u);
  MissionTextDraw();  // draws through the GL library without a fault
  EXPECT_EQ(MissionTextShow(0, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(MissionTextOn(), 0);
}

}  // namespace
