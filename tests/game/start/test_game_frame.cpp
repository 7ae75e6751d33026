/*
 * Runs the game's frame and tick functions and checks the globals they leave behind: clock, frame
 * count, 2D queue and player state. The fixture resets that state before each test; a test then
 * writes its inputs straight into the globals, runs AppFrame for a whole frame or GameFrame for
 * one tick, and reads the result. GameFrame returns 0 to go on, 1 at the end of the level, 2 on
 * quit and -1 when time is up and the player has slowed down.
 */
#include <gtest/gtest.h>

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

class GameFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GAME_reset_frame_state();
    FE_reset();
    PlayerState = PlayerStateRecord{};
    PlayerState.Active = 1;
    PlayerState.SpeedCap = 500.0f;
    FirstFrame = 0;  // the start-up frame needs the main window
  }
  void TearDown() override { FE_reset(); }
  // The clock counts nanoseconds, so 11.5 becomes 11500000000.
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
  // Six frames, 11.5 to 14.0, pass on the platform clock while the game clock must not move. The
  // next frame at 14.5 may add only the 0.5 s since the last paused one.
  for (double t = 11.5; t <= 14.0; t += 0.5) {
    At(t);
    AppFrame();
    EXPECT_FLOAT_EQ(GameClock, before) << t;
  }
  PauseFlag = 0;
  At(14.5);
  AppFrame();
  EXPECT_NEAR(GameClock - before, 0.5f, 1e-3f);
  // Paused frames count too: 2 before, 6 during and 1 after the pause.
  EXPECT_EQ(FrameCount, 9);
}

TEST_F(GameFrameTest, FrameQueuesHudAndStatsOverlay) {
  AppFrame();
  EXPECT_EQ(Display2DQueueCount(), 2);
  // Empties the queue, so that the next count is that of one frame.
  Display2DFlush();
  StatsOverlayOn = 1;
  AppFrame();
  EXPECT_EQ(Display2DQueueCount(), 3);
  Display2DFlush();
  ASSERT_GE(Display2DTextCount(), 6);
  EXPECT_STREQ(Display2DText(1), "75,427:fps");
  EXPECT_STREQ(Display2DText(2), "110,427:polygons drawn:");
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
    // Called by hand for each row, because a tick changes the state: a timed-out row leaves Active
    // at 0.
    SetUp();
    HudOption(0, c.quit);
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
  // Fast enough that the time-out does not end the tick with -1, which leaves a tick in which time
  // can be given back.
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
  // The tick has already taken the end-of-level flag, so asking again gives 0.
  EXPECT_EQ(TakeEndOfLevel(), 0);
  CurrentLevel = -1;
}

TEST_F(GameFrameTest, TickCopiesThePoseAndTheVcrTickDoesNot) {
  PlayerState.Position[0] = 5.0f;
  PlayerState.Orientation[2] = 0.5f;
  // This tick must come first: after GameFrame the previous pose would hold 5 whatever the VCR
  // tick did.
  GameFrameVcr(1);
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[0], 0.0f);
  GameFrame();
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[0], 5.0f);
  // The pose is three position values followed by three of orientation, so Orientation[2] lands at
  // index 5.
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[5], 0.5f);
}

}  // namespace
