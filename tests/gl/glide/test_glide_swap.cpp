// Buffer swap and the pass-through switch under fake time: spacing of the
// switches, the re-assertions after a focus switch, the ignore and dual-head
// settings, every board switched on its own board, bounded waits, and the
// frame the device dumps after a swap.

#include <GL/gl.h>
#include <png.h>

#include <dirent.h>

#include <algorithm>

#include "glide_test_support.h"

namespace {

using glide_test::GlideBackendTest;

constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;

class GlideSwapTest : public GlideBackendTest {
 protected:
  void SetUp() override {
    GlideBackendTest::SetUp();
    // Each yield of a wait moves time on by a millisecond, as a running
    // clock would.
    PLAT_clock_set_auto_step(kMs);
  }
  void Advance(double seconds) { PLAT_clock_advance((uint64_t)(seconds * 1e9)); }
  double Now() { return PLAT_clock_seconds(); }
};

TEST_F(GlideSwapTest, FocusSwitchReassertsThreeDOutputTwiceOnLaterSwaps) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  // Opening shows the desktop first: the switch waits half a second.
  EXPECT_EQ(Calls("grSstControl"), std::vector<std::string>{"grSstControl(2)"});
  EXPECT_GE(Now(), 0.5);
  EXPECT_FALSE(KRV_glide_output_active(0));

  KRV_glide_log_clear();
  double t0 = Now();
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  EXPECT_EQ(Count("grSstControl"), 1);
  EXPECT_TRUE(KRV_glide_output_active(0));
  double switched = rxp_glide_units[0].passthru_time;
  EXPECT_GE(switched, t0);

  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 1);
  Advance(0.3);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 1);
  Advance(0.3);
  RXI_prl_swap_buffers(0, 0);  // more than 0.5 s after the switch
  EXPECT_EQ(Count("grSstControl"), 2);
  EXPECT_GT(rxp_glide_units[0].passthru_time - switched, 0.5);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 2);
  Advance(0.51);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 3);
  for (int i = 0; i < 5; i++) {
    Advance(1.0);
    RXI_prl_swap_buffers(0, 0);
  }
  auto calls = Calls("grSstControl");
  EXPECT_EQ(calls, std::vector<std::string>(3, "grSstControl(1)"));
  EXPECT_EQ(rxp_glide_units[0].passthru_countdown, 0);
  EXPECT_EQ(Count("grBufferSwap"), 10);
}

TEST_F(GlideSwapTest, SwitchesAreKeptHalfASecondApart) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  Advance(2.0);
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 0);
  double first = Now();
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  double second = Now();
  EXPECT_GE(second - first, 0.5);
  EXPECT_LT(second - first, 0.6);
  // A request for the desktop switches once and is not re-asserted.
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 0);
  KRV_glide_log_clear();
  Advance(1.0);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 0);
}

TEST_F(GlideSwapTest, IgnoreSettingActivatesOnceAndNeverSwitches) {
  PLAT_env_set("RX_ENV_PASSTHRU_IGNORE", "1");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(Calls("grSstControl"), std::vector<std::string>{"grSstControl(1)"});
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 1);
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  Advance(1.0);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 1);
  EXPECT_TRUE(KRV_glide_output_active(0));
}

TEST_F(GlideSwapTest, DualHeadSettings) {
  const struct {
    const char *rx, *sst, *sstv2;
    bool ignored;
  } cases[] = {
      {nullptr, "1", nullptr, true},
      {nullptr, nullptr, "1", true},
      {"0", "1", "1", false},  // the plain variables are not consulted
      {"1", nullptr, nullptr, true},
      {nullptr, "0", "1", false},
  };
  for (const auto &c : cases) {
    PLAT_env_set("RX_ENV_SST_DUALHEAD", c.rx);
    PLAT_env_set("SST_DUALHEAD", c.sst);
    PLAT_env_set("SSTV2_DUALHEAD", c.sstv2);
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    ASSERT_EQ(RXI_prl_set_unit(0), 0);
    EXPECT_EQ(rxp_glide_units[0].passthru_ignore, c.ignored ? 1 : 0);
    if (c.ignored) {
      EXPECT_STREQ(PLAT_env_get("SST_DUALHEAD"), "1");
      EXPECT_STREQ(PLAT_env_get("SSTV2_DUALHEAD"), "1");
      EXPECT_EQ(Calls("grSstControl"), std::vector<std::string>{"grSstControl(1)"});
    } else {
      EXPECT_EQ(Calls("grSstControl"), std::vector<std::string>{"grSstControl(2)"});
    }
    RXP_prl_library_shutdown();
    KRV_glide_reset();
    KRV_glide_log_enable(1);
  }
}

TEST_F(GlideSwapTest, WindowedBoardIsNeverSwitched) {
  ASSERT_EQ(Start1(KRV_glide_profile_rush(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 1);
  Advance(1.0);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grSstControl"), 0);
}

TEST_F(GlideSwapTest, EveryBoardIsSwitchedOnItsOwnBoard) {
  ASSERT_EQ(Start({KRV_glide_profile_voodoo2(4, 2), KRV_glide_profile_voodoo2(4, 2)}), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  ASSERT_EQ(RXI_prl_set_unit(1), 0);
  Advance(1.0);
  KRV_glide_log_clear();
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 0);
  std::vector<std::string> seen;
  for (const std::string &e : Log())
    if (e.rfind("grSstSelect", 0) == 0 || e.rfind("grSstControl", 0) == 0) seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"grSstSelect(0)", "grSstControl(2)", "grSstSelect(1)",
                                            "grSstControl(2)"}));
  EXPECT_FALSE(KRV_glide_output_active(0));
  EXPECT_FALSE(KRV_glide_output_active(1));
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  EXPECT_TRUE(KRV_glide_output_active(0));
  EXPECT_TRUE(KRV_glide_output_active(1));
  EXPECT_EQ(KRV_glide_selected_board(), 1);  // the selection is left as it was

  // From board 0 the selection comes back to board 0.
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(RXI_prl_set_passthru_mode(1), 0);
  EXPECT_EQ(KRV_glide_selected_board(), 0);
}

TEST_F(GlideSwapTest, ControlFailureAndInvalidStateAreReported) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  KRV_glide_fail("grSstControl", 1);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  RXP_prl_set_passthru_state(&rxp_glide_units[0], 5);
  cap.Stop();
  EXPECT_NE(cap.Err().find("RXP_prl_set_passthru_state: grSstControl failed in pass-through "
                           "switch\n"),
            std::string::npos);
  EXPECT_NE(cap.Err().find("RXP_prl_set_passthru_state: invalid parameter\n"), std::string::npos);
  EXPECT_EQ(rxp_glide_units[0].passthru_mode, 1);
  EXPECT_EQ(Calls("grSstControl").back(), "grSstControl(2)");
}

TEST_F(GlideSwapTest, SingleBufferingNeverSwapsButKeepsTheCountdown) {
  PLAT_env_set("RX_ENV_SINGLE_BUFFER", "1");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(RXI_prl_set_passthru_mode(0), 1);
  KRV_glide_log_clear();
  Advance(0.6);
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Count("grBufferSwap"), 0);
  EXPECT_GE(Count("grBufferNumPending"), 1);
  EXPECT_EQ(Count("grSstControl"), 1);
}

TEST_F(GlideSwapTest, SwapIntervalAndPendingWait) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  EXPECT_EQ(prlSwapIntervalSet(2), 0);
  KRV_glide_log_clear();
  RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(Calls("grBufferSwap"), std::vector<std::string>{"grBufferSwap(2)"});
  // The next swap waits on the clock until the board has shown the first:
  // two refresh periods at 60 Hz.
  double before = Now();
  uint64_t yields = PLAT_clock_yield_count();
  RXI_prl_swap_buffers(0, 0);
  EXPECT_GE(Now() - before, 2.0 / 60.0);
  EXPECT_LT(Now() - before, 0.1);
  EXPECT_GT(PLAT_clock_yield_count() - yields, 20u);
  prlSwapIntervalSet(1);
}

TEST_F(GlideSwapTest, PendingWaitEndsWhenTheClockStandsStill) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  KRV_glide_log_enable(0);
  PLAT_clock_set_auto_step(0);
  RXI_prl_swap_buffers(0, 0);
  uint64_t yields = PLAT_clock_yield_count();
  RXI_prl_swap_buffers(0, 0);  // pending forever on a stopped clock: bounded
  uint64_t waited = PLAT_clock_yield_count() - yields;
  EXPECT_GT(waited, 0u);
  EXPECT_LE(waited, 200000u);
}

// KROVANE_SWAP_INTERVAL sets the interval the library starts with: "0"
// swaps without waiting for the refresh; unset or unusable values keep 1.
TEST_F(GlideSwapTest, SwapIntervalSettingStartsTheInterval) {
  const struct {
    const char *value;
    const char *swap;
  } cases[] = {{nullptr, "grBufferSwap(1)"}, {"0", "grBufferSwap(0)"}, {"2", "grBufferSwap(2)"},
               {"", "grBufferSwap(1)"},      {"5", "grBufferSwap(1)"}, {"0x", "grBufferSwap(1)"},
               {"-1", "grBufferSwap(1)"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    PLAT_env_set("KROVANE_SWAP_INTERVAL", c.value);
    KRV_glide_log_enable(1);
    ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
    ASSERT_EQ(RXI_prl_set_unit(0), 0);
    KRV_glide_log_clear();
    RXI_prl_swap_buffers(0, 0);
    EXPECT_EQ(Calls("grBufferSwap"), std::vector<std::string>{c.swap});
    RXP_prl_library_shutdown();
    KRV_glide_reset();
  }
}

// Without pacing no swap stays pending: once what the board's set-up
// queued is shown, frame after frame goes out with no wait on the clock.
TEST_F(GlideSwapTest, IntervalZeroNeverWaits) {
  PLAT_env_set("KROVANE_SWAP_INTERVAL", "0");
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  RXI_prl_swap_buffers(0, 0);
  double before = Now();
  uint64_t waits = PLAT_clock_yield_count();
  for (int i = 0; i < 50; i++) RXI_prl_swap_buffers(0, 0);
  EXPECT_EQ(PLAT_clock_yield_count(), waits);
  EXPECT_EQ(Now(), before);
}

// The frame limiter sleeps on the clock: with a clock that yields do not
// move, the wait still ends when the board has shown the swap before,
// after a refresh period's worth of millisecond sleeps.
TEST_F(GlideSwapTest, PendingWaitSleepsOnTheClock) {
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  PLAT_clock_set_auto_step(0);
  RXI_prl_swap_buffers(0, 0);
  double before = Now();
  uint64_t sleeps = PLAT_clock_yield_count();
  RXI_prl_swap_buffers(0, 0);
  EXPECT_GE(Now() - before, 1.0 / 60.0);
  EXPECT_LT(Now() - before, 1.0 / 60.0 + 0.0015);
  EXPECT_LE(PLAT_clock_yield_count() - sleeps, 18u);
}

// --- the frame the device dumps ---------------------------------------------------

std::string NewestPng(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : dir + "/" + names.back();
}

TEST_F(GlideSwapTest, SwappedFrameIsDumpedAsPngOfTheClearColour) {
  krv_test::ScratchDir dir;
  PLAT_env_set("KROVANE_FRAME_DUMP", dir.Path().c_str());
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  RXI_prl_swap_buffers(0, 0);
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);

  std::string path = NewestPng(dir.Path());
  ASSERT_FALSE(path.empty());
  std::string bytes = krv_test::ReadFile(path);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  image.format = PNG_FORMAT_RGB;
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 600u);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  size_t wrong = 0;
  for (size_t p = 0; p < rgb.size(); p += 3)
    if (rgb[p] != 0 || rgb[p + 1] != 0 || rgb[p + 2] != 255) wrong++;
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
