// Message windows on an injected game clock: typing, sliding, fading, the
// colour rule, full windows, cut texts and the window's trigger.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_trigger.h"
#include "game_start_public.h"

namespace {

struct Shown {
  std::string text;
  float y, alpha;
  int kind;
};

// One frame: the window's draw, then what it queued.
std::vector<Shown> Frame(FeMessageWindow *w, float now) {
  GameClock = now;
  Display2DReset();
  MessageWindowDraw(w);
  std::vector<Shown> out;
  for (int i = 0; i < Display2DStringCount(); i++) {
    int kind = 0;
    float box[4], colour[4];
    Display2DStringItem(i, &kind, box, colour);
    out.push_back({Display2DStringText(i), box[1], colour[3], kind});
  }
  return out;
}

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameClock = 0.0f;
    Display2DReset();
  }
  void TearDown() override {
    MessageWindowFree(w);
    Display2DReset();
    GameClock = 0.0f;
  }
  // Cell height 0.1: a line step of 0.11. Rate 10, display 1 s, slide 0.5 s.
  void Make(int capacity = 5, int line_length = 50, int upward = 0) {
    w = MessageWindowCreate("TestWindow", 0.05f, 0.1f, 0.0f, 0.5f, 2, colours, 1, upward, 10.0f,
                            1.0f, 0.5f, line_length, capacity, "");
    ASSERT_NE(w, nullptr);
  }
  const float colours[8] = {0, 1, 0, 0.8f, 1, 0, 0, 0.6f};
  FeMessageWindow *w = nullptr;
};

TEST_F(MessageWindowTest, ThreePostsTypeSlideAndFade) {
  Make();
  GameClock = 10.0f;
  MessageWindowPost(w, "ONE", 0);
  MessageWindowPost(w, "TWO", 1);
  MessageWindowPost(w, "THREE", 0);
  EXPECT_EQ(MessageWindowLineCount(w), 3);
  struct Step {
    float now;
    std::vector<Shown> want;
  } steps[] = {
      {10.0f, {{"", 0.5f, 0.8f, 2}}},      // the first frame types nothing yet
      {10.15f, {{"O", 0.5f, 0.8f, 2}}},    // int(0.15 x 10) = 1
      {10.5f, {{"ONE", 0.5f, 0.8f, 2}}},   // whole, held for the display time
      {11.3f, {{"ONE", 0.5f, 0.8f, 2}}},   // 1 + 3 / 10 + 0.01 not reached
      {11.32f, {{"ONE", 0.5f, 0.8f, 2}}},  // reached: the slide starts
      // Halfway through the slide: half a line step down.
      {11.57f, {{"ONE", 0.5f - 0.055f, 0.8f, 2}}},
      // The slide is over: "ONE" fades one step down, "TWO" types.
      {11.82f, {{"ONE", 0.39f, 0.8f, 2}, {"", 0.5f, 0.6f, 2}}},
      {12.12f, {{"ONE", 0.39f, 0.8f, 2}, {"TWO", 0.5f, 0.6f, 2}}},
      // Past half the display time the alpha falls: at 0.75 s, half of it.
      {12.57f, {{"ONE", 0.39f, 0.4f, 2}, {"TWO", 0.5f, 0.6f, 2}}},
      // Faded: gone, two lines held.
      {12.82f, {{"TWO", 0.5f, 0.6f, 2}}},
  };
  for (const Step &s : steps) {
    std::vector<Shown> got = Frame(w, s.now);
    ASSERT_EQ(got.size(), s.want.size()) << s.now;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].text, s.want[i].text) << s.now;
      EXPECT_NEAR(got[i].y, s.want[i].y, 1e-4f) << s.now;
      EXPECT_NEAR(got[i].alpha, s.want[i].alpha, 1e-4f) << s.now;
      EXPECT_EQ(got[i].kind, s.want[i].kind) << s.now;
    }
  }
  EXPECT_EQ(MessageWindowLineCount(w), 2);
  // "TWO" ends typing at 11.82 + 1.31; it slides and "THREE" follows.
  Frame(w, 13.14f);
  Frame(w, 13.70f);
  std::vector<Shown> got = Frame(w, 14.5f);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "TWO");
  EXPECT_EQ(got[1].text, "THREE");
}

TEST_F(MessageWindowTest, ColourFullWindowAndCutText) {
  Make(2, 4, 1);
  GameClock = 5.0f;
  EXPECT_EQ(MessageWindowPost(w, "ABCDEFGH", 7), 0);  // colour 7 of 2: colour 0
  EXPECT_EQ(MessageWindowPost(w, "XY", -1), 0);
  EXPECT_EQ(MessageWindowPost(w, "DROPPED", 1), -1);
  EXPECT_EQ(MessageWindowLineCount(w), 2);
  std::vector<Shown> got = Frame(w, 9.0f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "ABCD");
  EXPECT_FLOAT_EQ(got[0].alpha, 0.8f);
  // Upward: the slide moves up.
  Frame(w, 9.0f);
  got = Frame(w, 9.25f);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_GT(got[0].y, 0.5f);
  MessageWindowClear(w);
  EXPECT_EQ(MessageWindowLineCount(w), 0);
  EXPECT_TRUE(Frame(w, 20.0f).empty());
}

TEST_F(MessageWindowTest, FreeTakesTheTriggerAway) {
  auto live = [] {
    int n = 0;
    for (int i = 0; i < TriggerCount; i++)
      n += Triggers[i].Callback && std::strcmp(Triggers[i].Name, "TestWindow") == 0;
    return n;
  };
  int before = live();
  Make();
  GameClock = 1.0f;
  MessageWindowPost(w, "A", 0);
  MessageWindowPost(w, "B", 0);
  EXPECT_EQ(live(), before + 1);  // one trigger for the window
  MessageWindowFree(w);
  w = nullptr;
  EXPECT_EQ(live(), before);
  // A new window of the same name gets its own trigger, which draws it.
  Make();
  MessageWindowPost(w, "C", 0);
  EXPECT_EQ(live(), before + 1);
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback && std::strcmp(Triggers[i].Name, "TestWindow") == 0) {
      EXPECT_EQ(Triggers[i].Data, w);
      EXPECT_EQ(Triggers[i].Type, 2u);
      EXPECT_FLOAT_EQ(Triggers[i].End, 10000.0f);
    }
  EXPECT_EQ(MessageWindowCreate("X", 0, 0, 0, 0, 0, nullptr, 0, 0, 1, 1, 1, 10, 2, ""), nullptr);
}

}  // namespace
