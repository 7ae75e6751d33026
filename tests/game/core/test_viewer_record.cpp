// Viewer recordings: sampling every fourth frame up to the cap, playback in
// quarter steps with its restart, the slot files and their lift, files that
// lie; and the frame limiter on the injected clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "g_record.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "gd_track.h"
#include "gd_write.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "rx_draw_public.h"
#include "rx_public.h"

namespace {

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    ASSERT_EQ(RX_cam_create(&ViewerCamera), 0);
    ViewerReset();
    PlayerState = PlayerStateRecord{};
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    ViewerReset();
    RX_cam_free(ViewerCamera);
    ViewerCamera = nullptr;
    game_test::StopToolkit();
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

TEST_F(Viewer, RecordsEveryFourthFrameUpToTheCap) {
  StartViewerRecord();
  EXPECT_EQ(ViewerRecording(), 1);
  for (int f = 0; f < 9; f++) {
    float p[3] = {float(f), 0, 0}, a[3] = {0, 0.1f * float(f), 0};
    RX_cam_set_item(ViewerCamera, 0, p, a);
    ViewerTrackFrame();
  }
  EXPECT_EQ(ViewerFramesRecorded(), 9);
  float p[3], a[3];
  for (int i = 0; i < 3; i++) {
    ViewerSample(0, i, p, a);
    EXPECT_FLOAT_EQ(p[0], 4.0f * float(i)) << i;
    EXPECT_FLOAT_EQ(a[1], 0.4f * float(i)) << i;
  }
  StopViewerRecord();
  EXPECT_EQ(ViewerSampleCount(0), 2);  // 9 / 4
  EXPECT_EQ(ViewerRecording(), 0);
  EXPECT_EQ(ViewerPlaying(), 1);
  // 1024 samples take 4096 frames; later frames are neither stored nor counted.
  StartViewerRecord();
  for (int f = 0; f < 4200; f++) ViewerRecordFrame(0);
  EXPECT_EQ(ViewerFramesRecorded(), 4096);
  StopViewerRecord();
  EXPECT_EQ(ViewerSampleCount(0), 1024);
}

TEST_F(Viewer, PlaysQuarterStepsThenRestarts) {
  const float s[3][6] = {{0, 0, 0, 0, 3.0f, 0}, {40, 8, 0, 0, -3.0f, 0}, {80, 0, 4, 1, -3.0f, 0}};
  ViewerSetSlot(1, s, 3);
  PlayerState.PlayerRange = 25000;
  struct Step {
    float x, y, yaw;
  };
  // 4 x 3 - 4 = 8 frames; the yaw goes the short way across +-pi.
  const float wrap = 6.2831855f - 6.0f;
  const Step steps[8] = {{0, 0, 3.0f},  {10, 2, 3.0f + wrap / 4}, {20, 4, 3.0f + wrap / 2},
                         {30, 6, 3.0f + 3 * wrap / 4}, {40, 8, -3.0f}, {50, 6, -3.0f},
                         {60, 4, -3.0f},  {70, 2, -3.0f}};
  for (int f = 0; f < 8; f++) {
    ASSERT_EQ(ViewerPlayFrame(1, nullptr), 1);
    EXPECT_FLOAT_EQ(PlayerState.Position[0], steps[f].x) << f;
    EXPECT_FLOAT_EQ(PlayerState.Position[1], steps[f].y) << f;
    EXPECT_NEAR(PlayerState.Orientation[1], steps[f].yaw, 1e-5f) << f;
    float cp[3], ca[3];
    RX_cam_inq_item(ViewerCamera, 0, cp, ca);
    EXPECT_FLOAT_EQ(cp[0], steps[f].x);
  }
  EXPECT_FLOAT_EQ(ViewerPlayPosition(1), 8.0f);
  EXPECT_FLOAT_EQ(PlayerState.PlayerRange, 25000.0f);
  // The ninth frame has run out: the level restarts and sample 0 plays.
  krv_test::CaptureStreams quiet;
  ViewerPlayFrame(1, nullptr);
  quiet.Stop();
  EXPECT_FLOAT_EQ(PlayerState.PlayerRange, 40000.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 0.0f);
  EXPECT_FLOAT_EQ(ViewerPlayPosition(1), 1.0f);
}

// The per-frame entry plays the current level's slot: levels 0, 1 and 2
// play slots 0, 2 and 1; other levels play nothing.
TEST_F(Viewer, EachLevelPlaysItsOwnSlot) {
  for (int slot = 0; slot < VIEWER_SLOTS; slot++) {
    const float s[2][6] = {{float(10 * (slot + 1)), 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    ViewerSetSlot(slot, s, 2);
  }
  struct Case {
    int level;
    float x;
  };
  const Case cases[] = {{0, 10}, {1, 30}, {2, 20}, {3, -1}, {-1, -1}};
  for (const Case &c : cases) {
    CurrentLevel = c.level;
    PlayerState.Position[0] = -1;
    ViewerTrackFrame();
    EXPECT_FLOAT_EQ(PlayerState.Position[0], c.x) << c.level;
  }
  CurrentLevel = -1;
}

TEST_F(Viewer, FewerThanTwoSamplesPlayNothing) {
  const float s[1][6] = {{5, 5, 5, 0, 0, 0}};
  for (int n : {0, 1}) {
    ViewerSetSlot(0, s, n);
    PlayerState.Position[0] = -1;
    PlayerState.PlayerRange = 25000;
    EXPECT_EQ(ViewerPlayFrame(0, nullptr), 0);
    EXPECT_FLOAT_EQ(PlayerState.Position[0], -1.0f);
    EXPECT_FLOAT_EQ(PlayerState.PlayerRange, 25000.0f);  // no restart
    EXPECT_FLOAT_EQ(ViewerPlayPosition(0), 0.0f);
  }
}

TEST_F(Viewer, FilesRoundTripAndSlotZeroIsLifted) {
  const float s[2][6] = {{1, 2, 3, 0.1f, 0.2f, 0.3f}, {4, 5, 6, 0.4f, 0.5f, 0.6f}};
  for (int slot : {0, 1}) {
    ViewerSetSlot(slot, s, 2);
    ASSERT_EQ(SaveViewerTrack(slot), 0);  // fclose's success
  }
  // The file is the tools' image byte for byte.
  const GD_ViewerSample gs[2] = {{{1, 2, 3}, {0.1f, 0.2f, 0.3f}}, {{4, 5, 6}, {0.4f, 0.5f, 0.6f}}};
  std::vector<uint8_t> want;
  ASSERT_EQ(GD_write_viewer_trk(gs, 2, 0.0f, &want), 0);
  ASSERT_EQ(want.size(), size_t(VIEWER_FILE_BYTES));
  EXPECT_EQ(want[0], 2);
  std::string got = krv_test::ReadFile(dir_.File("run/0.trk"));
  EXPECT_TRUE(got == std::string(want.begin(), want.end()));

  ViewerReset();
  EXPECT_EQ(LoadViewerTracks(2), 2);
  float p[3];
  struct Case {
    int slot, index;
    float y;
  };
  const Case cases[] = {{0, 0, 72}, {0, 1, 75}, {0, 1023, 70},  // past the count too
                        {1, 0, 2},  {1, 1023, 0}};
  for (const Case &c : cases) {
    ViewerSample(c.slot, c.index, p, nullptr);
    EXPECT_FLOAT_EQ(p[1], c.y) << c.slot << " " << c.index;
  }
  EXPECT_EQ(ViewerSampleCount(1), 2);
}

TEST_F(Viewer, ShortOrLyingFilesLeaveTheSlot) {
  const float s[2][6] = {{1, 2, 3, 0, 0, 0}, {4, 5, 6, 0, 0, 0}};
  std::vector<uint8_t> good;
  GD_write_viewer_trk(nullptr, 0, 0.0f, &good);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> over = good, under = good, shorter(good.begin(), good.end() - 1);
  over[0] = 0x01;
  over[1] = 0x04;  // 1025
  under[3] = 0xff;  // negative
  const Case cases[] = {{"short", shorter}, {"1025 samples", over}, {"negative", under}};
  for (const Case &c : cases) {
    ViewerSetSlot(2, s, 2);
    ASSERT_EQ(GD_save(dir_.File("run/2.trk").c_str(), c.bytes), 0);
    EXPECT_EQ(LoadViewerTrack(2), 0) << c.what;
    EXPECT_EQ(ViewerSampleCount(2), 2) << c.what;
  }
  unlink(dir_.File("run/2.trk").c_str());
  EXPECT_EQ(LoadViewerTrack(2), 0);
  EXPECT_EQ(ViewerSampleCount(2), 2);
}

TEST(FrameLimiter, LongFramesReturnAtOnceShortOnesWait) {
  krv_test::FakeClock clock(0);
  PLAT_clock_set_auto_step(PLAT_CLOCK_FREQUENCY / 1000);  // 1 ms a yield
  FrameLimitReset();
  double t0 = 0;
  RX_sys_inq_time(&t0);
  // A long frame: the game clock is already past 1/30 s.
  GameClock = float(t0) + 0.1f;
  uint64_t yields = PLAT_clock_yield_count();
  EXPECT_EQ(FrameLimit(30.0f), 0);
  EXPECT_EQ(PLAT_clock_yield_count(), yields);
  // A short frame: waits until more than 1/30 s after that.
  double t1 = 0;
  RX_sys_inq_time(&t1);
  EXPECT_EQ(FrameLimit(30.0f), 1);
  double t2 = 0;
  RX_sys_inq_time(&t2);
  EXPECT_GT(t2 - (t0 + 0.1), 1.0 / 30.0);
  EXPECT_LT(t2 - (t0 + 0.1), 1.0 / 30.0 + 0.0015);
  // It slept through the period in a few long sleeps, not a spin of 1 ms
  // steps: with yields that move the clock no more it still ends.
  PLAT_clock_set_auto_step(0);
  uint64_t waits = PLAT_clock_yield_count();
  EXPECT_EQ(FrameLimit(30.0f), 1);
  EXPECT_LE(PLAT_clock_yield_count() - waits, 3u);
  PLAT_clock_set_auto_step(0);
  FrameLimitReset();
  GameClock = 0;
}

}  // namespace
