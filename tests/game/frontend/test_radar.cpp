// The radar's placement and markers, the lists' capacities, the kind-128
// report, and the lock cursor's glide.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fe_radar.h"
#include "fe_switch_public.h"
#include "game_test_support.h"
#include "glide_testhooks.h"
#include "rx_db_public.h"
#include "win32.h"

namespace {

TEST(Radar, PlacementInsideOnTheRimAndBeyond) {
  // Level extent 1000: scale 0.001. Range 322.58: inner radius 0.1.
  ASSERT_EQ(SetRadarScale(0, 1000.0f), 0);
  ASSERT_EQ(SetRadarScale(1, 100.0f / 0.31f), 0);
  EXPECT_EQ(SetRadarScale(0, 0.0f), -1);
  struct Case {
    const char *name;
    float view[3];
    int kind;
    int result;
    float x, y;
    int out_kind;
  } cases[] = {
      // 0.05 ahead (-z): inside, times 0.29 / 0.1.
      {"inside", {0, 0, -50}, 1, 0, 0.54f, -0.403f + 0.05f * 2.9f, 1},
      {"inside x", {40, 0, 0}, 4, 0, 0.54f + 0.04f * 0.78f * 2.9f, -0.403f, 4},
      // 0.2 of the scale away, beyond the inner 0.1: on the rim in black.
      {"rim", {0, 0, 200}, 1, 0, 0.54f, -0.403f - 0.31f, 8},
      {"rim keeps 32", {200, 0, 0}, 32, 0, 0.54f + 0.2f * 0.78f * 0.31f / 0.2f, -0.403f, 32},
      {"rim keeps 64", {0, 0, -200}, 64, 0, 0.54f, -0.403f + 0.31f, 64},
      {"beyond", {0, 0, 320}, 1, -1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    float at[2] = {0, 0};
    int kind = 0;
    ASSERT_EQ(RadarPlace(c.view, c.kind, at, &kind), c.result) << c.name;
    if (c.result) continue;
    EXPECT_NEAR(at[0], c.x, 1e-5f) << c.name;
    EXPECT_NEAR(at[1], c.y, 1e-5f) << c.name;
    EXPECT_EQ(kind, c.out_kind) << c.name;
  }
}

TEST(Radar, MarkersBySizeAndShape) {
  float corners[8], colour[4];
  ASSERT_EQ(RadarMarker(8, 0.5f, -0.4f, corners, colour), 0);
  const float square[8] = {0.494f, -0.406f, 0.506f, -0.406f, 0.506f, -0.394f, 0.494f, -0.394f};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(corners[i], square[i], 1e-6f) << i;
  EXPECT_FLOAT_EQ(colour[0] + colour[1] + colour[2], 0.0f);  // black
  EXPECT_FLOAT_EQ(colour[3], 0.75f);
  ASSERT_EQ(RadarMarker(2, 0.0f, 0.0f, corners, colour), 0);
  const float diamond[8] = {0, -0.01f, 0.01f, 0, 0, 0.01f, -0.01f, 0};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(corners[i], diamond[i], 1e-6f) << i;
  EXPECT_EQ(RadarMarker(3, 0, 0, corners, colour), -1);
  EXPECT_EQ(RadarMarker(0, 0, 0, corners, colour), -1);
}

// The radar is shown with the HUD in layout 2 or 3; the display switches
// reach the HUD model only through their hook, left out here.
void ShowRadar(int shown, int layout) {
  static const SwitchHooks quiet = {[] { return 0; }, [] { return 0; }, [](int) { return 0; }};
  SwitchSetHooks(&quiet);
  SetHudLayout(layout);
  ShowHud(shown);
  SwitchSetHooks(nullptr);
}

TEST(Radar, ListsHoldTheirCapacitiesAndDrawHudEmptiesThem) {
  ClearTargetLists();
  ShowRadar(1, 2);
  RX_OBI *fake = reinterpret_cast<RX_OBI *>(uintptr_t(0x1000));
  for (int i = 0; i < 60; i++) MarkTargetable(fake);
  EXPECT_EQ(TargetableCount(), 50);
  for (int i = 0; i < 160; i++) ASSERT_NE(RadarAddObject(fake, 1), nullptr);
  EXPECT_EQ(RadarAddObject(fake, 1), nullptr);
  EXPECT_EQ(RadarCount(), 160);
  ClearTargetLists();
  EXPECT_EQ(TargetableCount(), 0);
  EXPECT_EQ(RadarCount(), 0);
}

// Nothing is added while the radar is not shown: HUD hidden, or a layout
// without the radar.
TEST(Radar, EntriesOnlyWhileTheRadarIsShown) {
  RX_OBI *fake = reinterpret_cast<RX_OBI *>(uintptr_t(0x1000));
  const struct {
    int shown, layout, added;
  } cases[] = {{0, 2, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 1}, {1, 3, 1}};
  for (const auto &c : cases) {
    ClearTargetLists();
    ShowRadar(c.shown, c.layout);
    EXPECT_EQ(RadarAddObject(fake, 1) != nullptr, c.added != 0) << c.shown << " " << c.layout;
    EXPECT_EQ(RadarCount(), c.added);
  }
  ClearTargetLists();
  SwitchTestReset();
}

TEST(Radar, NetPlayerEntryWithoutAPlayerIsReportedAndSkipped) {
  KRV_glide_reset();
  game_test::StartToolkit();
  RX_OBD *obd = nullptr;
  ASSERT_EQ(RX_obd_open("RADAR_PROBE", &obd), 0);
  RX_obd_close(obd);
  RX_OBI *obi = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("RADAR_PROBE", &obi), 0);
  SetRadarScale(0, 1000.0f);
  SetRadarScale(1, 1000.0f);
  W32_test_reset_debug_output();
  ClearTargetLists();
  ShowRadar(1, 3);
  RadarAddObject(obi, 128);
  RadarAddObject(obi, 1);
  EXPECT_EQ(DrawRadar(), 0);
  EXPECT_EQ(std::string(W32_test_debug_output()),
            "*********** Got a wrong net player ( radar )\n");
  ClearTargetLists();
  game_test::StopToolkit();
  KRV_glide_reset();
}

TEST(LockCursor, GlidesThreeHundredPixelsAtThirtyFramesASecond) {
  float cx = 20, cy = 100, dt = 1.0f / 30.0f;
  // 16 pixels a frame while farther than 16: 18 frames leave 12.
  for (int f = 0; f < 18; f++) {
    EXPECT_EQ(LockCursorStep(&cx, &cy, 320, 100, dt, 0), 0) << f;
    EXPECT_NEAR(cx, 20 + 16.0f * (f + 1), 1e-3f) << f;
  }
  // Then 3 a frame: 9, 6, 3 left; no lock yet.
  for (float left : {9.0f, 6.0f, 3.0f}) {
    EXPECT_EQ(LockCursorStep(&cx, &cy, 320, 100, dt, 0), 0);
    EXPECT_NEAR(320 - cx, left, 1e-3f);
  }
  // The frame that starts within 4 pixels arrives and reports the lock.
  EXPECT_EQ(LockCursorStep(&cx, &cy, 320, 100, dt, 0), 1);
  EXPECT_NEAR(cx, 320, 1e-4f);
  // Locked on the same target: the cursor jumps.
  EXPECT_EQ(LockCursorStep(&cx, &cy, 400, 50, dt, 1), 1);
  EXPECT_FLOAT_EQ(cx, 400);
  EXPECT_FLOAT_EQ(cy, 50);
}

}  // namespace
