#include <gtest/gtest.h>

#include <string>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_player.h"
#include "game_public.h"
#include "glide_testhooks.h"
#include "lvl_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "svc_public.h"

namespace {

class GameFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GAME_reset_frame_state();
    FE_reset();
    PlayerState = PlayerStateRecord{};
    PlayerState.Active = 1;
    PlayerState.SpeedCap = 500.0f;
    PlayerState.MaxEnergy = PlayerState.Energy = 2500;
    FirstFrame = 0;  // the start-up frame needs the main window
  }
  void TearDown() override {
    FE_reset();
    QuitRequest(1, 0);
    PlayerTestReset();
  }
  void At(double seconds) { PLAT_clock_set(uint64_t(seconds * 1e9)); }
  krv_test::FakeClock fake_;
};

TEST_F(GameFrameTest, ClockStandsStillWhilePausedAndResumesWithoutAJump) {
  At(10.0);
  AppFrame();
  float start = GameClock;
  At(11.0);
  AppFrame();
  EXPECT_NEAR(GameClock - start, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(PreviousGameClock, start);
  float before = GameClock;
  PauseFlag = 1;
  for (double t = 11.5; t <= 14.0; t += 0.5) {
    At(t);
    AppFrame();
    EXPECT_FLOAT_EQ(GameClock, before) << t;
  }
  PauseFlag = 0;
  At(14.5);
  AppFrame();
  EXPECT_NEAR(GameClock - before, 0.5f, 1e-3f);
  EXPECT_EQ(FrameCount, 9);
}

TEST_F(GameFrameTest, FrameQueuesHudAndStatsOverlay) {
  AppFrame();
  EXPECT_EQ(Display2DQueueCount(), 2);
  Display2DFlush();
  StatsOverlayOn = 1;
  AppFrame();
  EXPECT_EQ(Display2DQueueCount(), 3);
  Display2DFlush();
  ASSERT_GE(Display2DTextCount(), 6);
  EXPECT_STREQ(Display2DText(1), "75,427:fps");
  EXPECT_STREQ(Display2DText(2), "110,427:polygons drawn:");
}

// The overlay's rate is measured over 50 frames from the frame it came on:
// frames of 40 ms read 25.0, however long the clock ran before and however
// long the overlay was off.
TEST_F(GameFrameTest, StatsOverlayShowsTheRateOfTheFramesItWasOn) {
  uint64_t t = 500000000000ull;  // later than the earlier tests, before the next
  const auto rate_after = [&](int frames) {
    std::string shown;
    for (int i = 0; i < frames; i++) {
      t += 40000000ull;
      PLAT_clock_set(t);
      Display2DReset();
      AppFrame();
      Display2DFlush();
      if (Display2DTextCount() > 0) shown = Display2DText(0);
    }
    return shown;
  };
  StatsOverlayOn = 1;
  EXPECT_EQ(rate_after(51), "50,427:25.0");
  EXPECT_EQ(rate_after(50), "50,427:25.0");
  StatsOverlayOn = 0;
  rate_after(30);
  StatsOverlayOn = 1;
  EXPECT_EQ(rate_after(51), "50,427:25.0");
  StatsOverlayOn = 0;
}

TEST_F(GameFrameTest, TickResults) {
  struct Case {
    int quit, end;
    float time_left;
    float speed;
    int expect;
    int active;
  };
  const Case cases[] = {
      {0, 0, 1.0f, 0.0f, 0, 1},
      {1, 1, 1.0f, 0.0f, 2, 1},   // the quit test comes before the end of level
      {0, 1, 1.0f, 0.0f, 1, 1},
      {0, 0, 0.0f, 12.0f, 0, 0},  // still moving after the time-out
      {0, 0, 0.0f, 9.0f, -1, 0},
  };
  for (const Case &c : cases) {
    SetUp();
    QuitRequest(1, c.quit);
    EndOfLevelReached = c.end;
    MissionTimeLeft = c.time_left;
    PlayerState.Velocity[1] = c.speed;
    EXPECT_EQ(GameFrame(), c.expect) << c.quit << c.end << c.time_left << c.speed;
    EXPECT_EQ(PlayerState.Active, c.active);
    if (c.expect == -1) {
      EXPECT_EQ(PlayerState.WeaponsEnabled, 1);
      EXPECT_FLOAT_EQ(PlayerState.SpeedCap, -1.0f);
      EXPECT_EQ(PlayerTimeState, 0);
    }
  }
  // Time given back: the player acts again.
  SetUp();
  MissionTimeLeft = 0.0f;
  PlayerState.Velocity[0] = 50.0f;
  GameFrame();
  EXPECT_EQ(PlayerTimeState, -1);
  MissionTimeLeft = 5.0f;
  GameFrame();
  EXPECT_EQ(PlayerTimeState, 1);
  EXPECT_EQ(PlayerState.Active, 1);
}

TEST_F(GameFrameTest, EndOfLevelScoresAndRecordsTheTime) {
  CurrentLevel = 2;
  RunningScore = 0;
  GameClock = 40.0f;
  MissionStartTime = 10.0f;
  EndOfLevelReached = 1;
  EXPECT_EQ(GameFrame(), 1);
  EXPECT_EQ(RunningScore, 75000);
  EXPECT_FLOAT_EQ(LevelStats[2][GAME_STATS_COMPLETION].f, 30.0f);
  EXPECT_EQ(TakeEndOfLevel(), 0);
  CurrentLevel = -1;
}

// The player update moves the field of view a step toward the zoom; the
// game tick, with or without its movement step, leaves it.
TEST_F(GameFrameTest, PlayerUpdateGlidesTheFieldOfView) {
  ZoomFactor = 2.0f;
  PlayerState.ViewFactor = 1.0f;
  FieldOfViewFactor = 1.0f;
  InputKind = 2;  // no device: the control word stays as the test sets it
  UpdatePlayer();
  EXPECT_FLOAT_EQ(FieldOfViewFactor, 1.1f);
  GameFrame();
  GameFrameVcr(0);
  GameFrameVcr(1);
  EXPECT_FLOAT_EQ(FieldOfViewFactor, 1.1f);
  UpdatePlayer();
  EXPECT_FLOAT_EQ(FieldOfViewFactor, 1.2f);
  ControlState.buttons = CONTROL_HALF_FOV;  // held: the target is 1.0
  UpdatePlayer();
  EXPECT_FLOAT_EQ(FieldOfViewFactor, 1.15f);
  ControlState.buttons = 0;
  ControlWord = 0;
  InputKind = 0;
  ZoomFactor = 1.0f;
  FieldOfViewFactor = 0.9f;
}

TEST_F(GameFrameTest, TickCopiesThePoseAndTheVcrTickDoesNot) {
  PlayerState.Position[0] = 5.0f;
  PlayerState.Orientation[2] = 0.5f;
  GameFrameVcr(1);
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[0], 0.0f);
  GameFrame();
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[0], 5.0f);
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[5], 0.5f);
}

// A gamma value waits for the next frame and reaches the board once.
TEST_F(GameFrameTest, GammaReachesTheBoardOnceAtTheNextFrame) {
  KRV_glide_log_clear();
  KRV_glide_log_enable(1);
  At(100.0);
  SetGamma(1.7f);
  EXPECT_STREQ(KRV_glide_log_find("grGammaCorrectionValue"), "");
  At(100.1);
  AppFrame();
  EXPECT_STREQ(KRV_glide_log_find("grGammaCorrectionValue"), "grGammaCorrectionValue(1.7)");
  EXPECT_EQ(PendingGamma, -1.0f);
  At(100.2);
  AppFrame();
  At(100.3);
  AppFrame();
  EXPECT_STREQ(KRV_glide_log_find("grGammaCorrectionValue"), "grGammaCorrectionValue(1.7)");
  // The last value set before a frame is the one that counts.
  SetGamma(0.5f);
  SetGamma(2.2f);
  At(100.4);
  AppFrame();
  EXPECT_STREQ(KRV_glide_log_find("grGammaCorrectionValue"),
               "grGammaCorrectionValue(1.7)\ngrGammaCorrectionValue(2.2)");
  KRV_glide_log_enable(0);
  KRV_glide_log_clear();
}

// GlideActivate switches the board's 3D output, except on a windowed board
// (it shares the desktop) and where no board answers.
TEST(GameGlideScreen, ActivateByBoardKind) {
  struct Case {
    const char *what;
    int boards;
    KRV_glide_board_profile profile;
    bool fail_query;
    const char *on_log, *off_log;  // grSstControl calls of GlideActivate 1, then 0
  } cases[] = {
      {"Voodoo2", 1, KRV_glide_profile_voodoo2(4, 2), false, "grSstControl(1)", "grSstControl(2)"},
      {"Voodoo", 1, KRV_glide_profile_voodoo(2, 2), false, "grSstControl(1)", "grSstControl(2)"},
      {"Voodoo Rush (windowed)", 1, KRV_glide_profile_rush(2, 2), false, "", ""},
      {"no board", 0, KRV_glide_profile_voodoo2(4, 2), false, "", ""},
      {"query fails", 1, KRV_glide_profile_voodoo2(4, 2), true, "", ""},
  };
  for (const Case &c : cases) {
    KRV_glide_reset();
    ASSERT_EQ(KRV_glide_set_profile(c.boards, &c.profile), 0) << c.what;
    KRV_glide_log_enable(1);
    if (c.fail_query) KRV_glide_fail("grSstQueryHardware", -1);
    int on = GlideActivate(1);
    EXPECT_STREQ(KRV_glide_log_find("grSstControl"), c.on_log) << c.what;
    EXPECT_EQ(on, c.on_log[0] ? 1 : 0) << c.what;
    if (c.on_log[0]) {
      EXPECT_EQ(KRV_glide_output_active(0), 1) << c.what;
    }
    KRV_glide_log_clear();
    GlideActivate(0);
    EXPECT_STREQ(KRV_glide_log_find("grSstControl"), c.off_log) << c.what;
    if (c.off_log[0]) {
      EXPECT_EQ(KRV_glide_output_active(0), 0) << c.what;
    }
    KRV_glide_log_enable(0);
    KRV_glide_log_clear();
  }
  KRV_glide_reset();
}

// The running average starts from a ring full of its initial value, so the
// mean moves from that value one sample at a time.
TEST(GameFrameAverage, RingSeededWithTheInitialValue) {
  struct Case {
    const char *what;
    int samples;
    float initial;
    float sample;
    int fed;
    float mean;
    bool exact;  // else within a few units in the last place
  } cases[] = {
      {"one sample of 1/60 after 1/30", 15, 1.0f / 30.0f, 1.0f / 60.0f, 1,
       float((14.0 * double(1.0f / 30.0f) + double(1.0f / 60.0f)) / 15.0), false},
      {"fifteen samples of 1/60", 15, 1.0f / 30.0f, 1.0f / 60.0f, 15, 1.0f / 60.0f, true},
      {"thirty samples of 1/60", 15, 1.0f / 30.0f, 1.0f / 60.0f, 30, 1.0f / 60.0f, true},
      {"no sample yet", 15, 1.0f / 30.0f, 0.0f, 0, 1.0f / 30.0f, true},
      {"one slot", 1, 0.5f, 0.25f, 1, 0.25f, true},
  };
  for (const Case &c : cases) {
    FrameAverage *a = FrameAverageCreate(c.samples, c.initial);
    ASSERT_NE(a, nullptr);
    float mean = c.fed ? 0.0f : c.initial;
    for (int i = 0; i < c.fed; i++) {
      PreviousGameClock = 0.0f;  // the frame lasted exactly c.sample
      GameClock = c.sample;
      mean = FrameAverageSample(a);
    }
    if (c.exact) {
      EXPECT_EQ(mean, c.mean) << c.what;
    } else {
      EXPECT_FLOAT_EQ(mean, c.mean) << c.what;
    }
    FrameAverageFree(a);
  }
  EXPECT_NEAR(cases[0].mean, 0.032222f, 1e-6f);
  EXPECT_EQ(FrameAverageCreate(0, 1.0f), nullptr);
  FrameAverageFree(nullptr);
  GameClock = PreviousGameClock = 0.0f;
}

// Samples taken from the game clock that AppFrame keeps, on the injected
// clock: frames of 1/64 s (exact in float) bring the mean to 1/64.
TEST_F(GameFrameTest, FrameAverageFollowsTheGameClock) {
  FrameAverage *a = FrameAverageCreate(15, 1.0f / 30.0f);
  ASSERT_NE(a, nullptr);
  uint64_t t = 1000000000000ull;  // later than any earlier test: the clock only moves on
  PLAT_clock_set(t);
  AppFrame();
  float mean = 0.0f;
  for (int i = 0; i < 15; i++) {
    t += 15625000ull;
    PLAT_clock_set(t);
    AppFrame();
    mean = FrameAverageSample(a);
    if (i == 0) {
      EXPECT_NEAR(mean, (14.0f / 30.0f + 1.0f / 64.0f) / 15.0f, 1e-7f);
    }
  }
  EXPECT_EQ(mean, 1.0f / 64.0f);
  FrameAverageFree(a);
}

}  // namespace
