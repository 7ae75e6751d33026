/*
 * Checks the toolkit's clock, frame statistics, load factor and message pump with time under the
 * test's control. A FakeClock holds the time, PLAT_clock_advance and PLAT_clock_set move it, and
 * the W32_test_fail hooks make the performance counter or timeBeginPeriod fail so that the coarser
 * millisecond timer is used. The clock and hooks must be set before the first time inquiry or
 * RXI_frame_stats_init, because the source is chosen and the zero point taken there.
 */
#include <gtest/gtest.h>

#include "krv_testing.h"
#include "plat_public.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "tk_support.h"
#include "win32.h"

namespace {

// Clock ticks in one millisecond; the fake clock counts in ticks.
constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;

class FrameTime : public ::testing::Test {
 protected:
  void SetUp() override { tk_test::ResetToolkit(); }
  void TearDown() override {
    // The failure switches are global, so they are turned off even when a test stopped early.
    W32_test_fail_performance_counter(false);
    W32_test_fail_time_begin_period(false);
    tk_test::ResetToolkit();
  }
  double Now() {
    double s = -1;
    EXPECT_EQ(RXI_time_inq_seconds(&s), 0);
    return s;
  }
};

TEST_F(FrameTime, ThirtyTwoBitTimerWrapKeepsTimeIncreasing) {
  // Starts at 2^32 - 10 ms, so the 20 ms step below carries the 32-bit count from 0xFFFFFFF6 over
  // to 10. Taken modulo 2^32 the difference is still 20 ms, and one wrap is counted.
  krv_test::FakeClock fake((0xFFFFFFFFull - 9) * kMs);
  W32_test_fail_performance_counter(true);
  krv_test::CaptureStreams cap;
  EXPECT_DOUBLE_EQ(Now(), 0.0);
  cap.Stop();
  EXPECT_NE(cap.Err().find("QueryPerformanceFrequency failed"), std::string::npos);
  PLAT_clock_advance(20 * kMs);
  EXPECT_NEAR(Now(), 0.020, 1e-9);
  int wraps = 0;
  RXI_time_inq_wraps(&wraps);
  EXPECT_EQ(wraps, 1);
  double ps = 0;
  EXPECT_EQ(RXI_time_inq_resolution(&ps), 0);
  // In picoseconds: 1e9 ps is 1 ms.
  EXPECT_DOUBLE_EQ(ps, 1e9);
}

TEST_F(FrameTime, ASmallStepBackPassesNoTimeInsteadOfAWrap) {
  // Runs once on the performance counter and once on the timer, as both must tell a step back from
  // a wrap.
  for (bool timer : {false, true}) {
    tk_test::ResetToolkit();
    krv_test::FakeClock fake(1000 * kMs);
    W32_test_fail_performance_counter(timer);
    krv_test::CaptureStreams cap;
    EXPECT_DOUBLE_EQ(Now(), 0.0);
    PLAT_clock_advance(500 * kMs);
    EXPECT_NEAR(Now(), 0.5, 1e-9);
    PLAT_clock_set(1499 * kMs);  // one tick of the coarser counter back
    EXPECT_NEAR(Now(), 0.5, 1e-9) << (timer ? "timer" : "counter");
    // The clock began at 1000 ms, so 1510 ms is 0.510 s: the step back held time still but left no
    // lasting offset.
    PLAT_clock_set(1510 * kMs);
    EXPECT_NEAR(Now(), 0.510, 1e-9);
    int wraps = -1;
    RXI_time_inq_wraps(&wraps);
    EXPECT_EQ(wraps, 0);
  }
}

TEST_F(FrameTime, TimerPeriodFailureGivesTheCoarseResolution) {
  krv_test::FakeClock fake;
  W32_test_fail_performance_counter(true);
  W32_test_fail_time_begin_period(true);
  krv_test::CaptureStreams cap;
  double ps = 0;
  EXPECT_EQ(RXI_time_inq_resolution(&ps), 0);
  cap.Stop();
  // 1e10 ps is 10 ms, ten times coarser than with the period granted.
  EXPECT_DOUBLE_EQ(ps, 1e10);
  EXPECT_NE(cap.Err().find("timer: time_init_clock_regular: timeBeginPeriod failed"),
            std::string::npos);
}

TEST_F(FrameTime, SameClockReadingRecordsOneEntryAndTheFirstAverageIsZero) {
  krv_test::FakeClock fake(3 * PLAT_CLOCK_FREQUENCY);
  RXI_frame_stats_init();
  RXI_frame_stats_update();
  double avg = -1;
  EXPECT_EQ(RXI_frame_stats_average(&avg), 0);
  EXPECT_DOUBLE_EQ(avg, 0.0);
  RXI_sys_load_factor();
  float rate = -1, factor = -1;
  int state = 0;
  RX_sys_inq_load(&state, &factor, &rate);
  // No time has passed, so the average is 0 and the rate must be 0 too, not the result of a
  // division by zero.
  EXPECT_EQ(rate, 0.0f);
  EXPECT_EQ(factor, 0.0f);
  RXI_frame_stats_update();
  int entries = 0, frame = 0;
  RXI_frame_stats_inq_entries(&entries);
  RXI_frame_inq_number(&frame);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(frame, 1);
}

TEST_F(FrameTime, AveragingOffGivesTheFixedFrameTime) {
  krv_test::FakeClock fake;
  RXI_frame_stats_init();
  RXI_frame_stats_set_averaging(0);
  RXI_frame_stats_update();
  float t = 0;
  RXI_frame_inq_time(&t);
  // The clock stands still here, so the 1/30 s can only be the fixed value.
  EXPECT_FLOAT_EQ(t, 1.0f / 30.0f);
}

TEST_F(FrameTime, FineClockAveragesTheLastFrame) {
  krv_test::FakeClock fake;
  RXI_frame_stats_init();
  for (int i = 0; i < 10; i++) {
    RXI_frame_stats_update();
    // No step after the last update: ten updates enclose nine steps of 20 ms, and the clock still
    // shows the time of the newest entry.
    PLAT_clock_advance(i < 9 ? 20 * kMs : 0);
  }
  float t = 0;
  RXI_frame_inq_time(&t);
  EXPECT_NEAR(t, 0.020, 1e-6);
}

TEST_F(FrameTime, CoarseClockAveragesOverAtLeastFortyMilliseconds) {
  struct Case {
    uint64_t step_ms;
    double expect;
  };
  // The steps are even, so the average must equal the step however many frames it spans; 10 ms and
  // 16 ms frames need several to reach forty.
  for (Case c : {Case{100, 0.100}, Case{10, 0.010}, Case{16, 0.016}}) {
    tk_test::ResetToolkit();
    krv_test::FakeClock fake(PLAT_CLOCK_FREQUENCY);
    W32_test_fail_performance_counter(true);
    krv_test::CaptureStreams cap;
    RXI_frame_stats_init();
    for (int i = 0; i < 30; i++) {
      RXI_frame_stats_update();
      PLAT_clock_advance(c.step_ms * kMs);
    }
    double avg = 0;
    EXPECT_EQ(RXI_frame_stats_average(&avg), 0);
    EXPECT_NEAR(avg, c.expect, 1e-6) << c.step_ms;
  }
}

TEST_F(FrameTime, LoadFactorFollowsTheThresholdTable) {
  struct Case {
    uint64_t frame_us;
    int management;
    float factor;
  };
  const Case cases[] = {
      {100000, 1, (10.0f - 15.0f) / 15.0f},  // 10 fps: below mid
      {60000, 1, 0.0f},                      // 16.7 fps: between mid and high
      {50000, 1, 0.0f},                      // 20 fps: high itself
      {25000, 1, 0.5f},                      // 40 fps: (40 - 20) / 40
      {8000, 1, 1.0f},                       // 125 fps: above top
      {25000, 0, 0.0f},                      // load management off
  };
  for (const Case &c : cases) {
    tk_test::ResetToolkit();
    krv_test::FakeClock fake;
    RX_sys_set_load_management(c.management);
    RXI_frame_stats_init();
    for (int i = 0; i < 5; i++) {
      RXI_frame_stats_update();
      // Microseconds times 1000 are ticks only while the clock runs at 1e9 ticks per second,
      // unlike the uses of kMs. Four steps between five updates leave the clock at the last one.
      if (i < 4) PLAT_clock_advance(c.frame_us * 1000);
    }
    RXI_sys_load_factor();
    float factor = 9, rate = 0;
    RX_sys_inq_load(nullptr, &factor, &rate);
    EXPECT_NEAR(rate, 1e6f / float(c.frame_us), 1e-3f);
    EXPECT_NEAR(factor, c.factor, 1e-5f) << c.frame_us << " " << c.management;
  }
}

TEST_F(FrameTime, PumpStopsAtAQuitInTheMiddleOfTheQueue) {
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  // The first pump dispatches message 1, takes WM_QUIT off the queue without dispatching it, and
  // leaves message 2 waiting.
  PostMessageA(nullptr, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_QUIT, 0, 0);
  PostMessageA(nullptr, WM_USER, 2, 0);
  RXI_sys_pump_messages();
  int state = 0;
  RX_sys_inq_run_state(&state);
  EXPECT_EQ(state, RX_RUN_EXIT);
  EXPECT_EQ(W32_test_dispatch_count(), 1);
  EXPECT_EQ(W32_test_translate_count(), 1);
  EXPECT_EQ(W32_test_queue_count(), 1);
  // The next frame's pump takes the rest.
  RXI_sys_pump_messages();
  // The count runs on from the first pump, so 2 means one more message.
  EXPECT_EQ(W32_test_dispatch_count(), 2);
  EXPECT_EQ(W32_test_queue_count(), 0);
}

}  // namespace
