// The HUD: the colour slots found in the demo hud.flt against the table the
// builder wrote it from, the layouts, the gauges' arithmetic and colours,
// the panels, the lock-on pass and the font set-up.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_hud_groups.h"
#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_common.h"
#include "g_t97.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_fnt_public.h"
#include "rx_txr_public.h"

namespace {

// The demo tree once per program: writing it takes a while.
const std::string &DemoJunk() {
  static krv_test::ScratchDir *root = new krv_test::ScratchDir();
  static std::string junk;
  if (junk.empty()) {
    std::string dir = root->File("data");
    krv_test::CaptureStreams quiet;
    if (DD_write_tree(dir.c_str()) == 0) junk = dir + "/junk";
  }
  return junk;
}

class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_FALSE(DemoJunk().empty());
    game_test::StartToolkit();
    SwitchTestReset();
    HudPanelsReset();
    HudLockReset();
    ASSERT_EQ(chdir(DemoJunk().c_str()), 0);
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(ImportHudModel(), 1);
  }
  void TearDown() override {
    ReleaseHud3D();
    SwitchTestReset();
    if (MessageWindow) MessageWindowFree(MessageWindow);
    MessageWindow = nullptr;
    EXPECT_EQ(chdir(cwd_), 0);
    game_test::StopToolkit();
  }
  // The draw state of a part of the HUD model.
  static int Drawn(RX_OBI *part) {
    int state = -1;
    RX_obi_inq_draw_state(part, &state);
    return state;
  }
  char cwd_[4096];
};

// Every slot found in the file is the one the builder's table says: the
// panels' steel colour, the bar faces' vertex colours whose blue is their
// slot number, and the colour record that ends each bar object.
TEST_F(Hud, ColourSlotsFoundInTheModelEqualTheBuildersTable) {
  RX_OBI *hud = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("NEW_HUD3D", &hud), 0);
  HudSlotsClear();
  RX_OBI *left = nullptr, *right = nullptr;
  RX_obi_find_child(hud, ".../left", &left);
  RX_obi_find_child(hud, ".../right", &right);
  int found_left = HudSlotsFill(left);
  int found_right = HudSlotsFill(right);
  EXPECT_EQ(found_left, HudFaceSlot(15));
  EXPECT_EQ(found_left + found_right, HUD_PANEL_SLOTS);
  ASSERT_EQ(HudSlotCount(), HUD_PANEL_SLOTS);
  for (int i = 0; i < HUD_PANEL_FACE_COUNT; i++) {
    int first = HudFaceSlot(i);
    if (HUD_PANEL_FACES[i].role == HUD_FACE_PANEL) {
      const float *s = HudSlot(first);
      EXPECT_NEAR(s[0], 110 / 255.0f, 1e-6f) << i;
      EXPECT_NEAR(s[2], 125 / 255.0f, 1e-6f) << i;
      continue;
    }
    for (int k = 0; k < 4; k++) {
      const float *s = HudSlot(first + k);
      EXPECT_NEAR(s[0], 128 / 255.0f, 1e-6f) << i << " " << k;
      EXPECT_NEAR(s[1], 1.0f, 1e-6f) << i << " " << k;
      EXPECT_NEAR(s[2], float(first + k) / 255.0f, 1e-6f) << i << " " << k;
    }
  }
  // The table holds 200 slots: a second and third walk fill it and stop.
  HudSlotsFill(left);
  HudSlotsFill(right);
  HudSlotsFill(left);
  EXPECT_EQ(HudSlotCount(), HUD_SLOTS_MAX);
  // The debug cursor wraps both ways.
  HudSlotsClear();
  HudSlotsFill(left);
  EXPECT_EQ(HudSlotCursorPrevious(), found_left - 1);
  EXPECT_EQ(HudSlotCursorNext(), 0);
  EXPECT_EQ(HudSlotCursorNext(), 1);
  RX_obi_free(hud);
}

// A group writes only its slots, and a slot number outside the table is
// skipped rather than written.
TEST_F(Hud, GroupOperationsWriteTheirSlotsOnly) {
  InitHud3D();
  ASSERT_EQ(HudSlotCount(), HUD_PANEL_SLOTS);
  const HudGroup group = {1, 2, -1, 9999};
  float before5[4];
  for (int c = 0; c < 4; c++) before5[c] = HudSlot(5)[c];
  HudGroupRgba(group, 0.1f, 0.2f, 0.3f, 0.4f);
  HudGroupAlpha(group, 0.9f);
  HudGroupRgb(group, 0.7f, 0.6f, 0.5f);
  for (int s : {1, 2}) {
    EXPECT_FLOAT_EQ(HudSlot(s)[0], 0.7f);
    EXPECT_FLOAT_EQ(HudSlot(s)[2], 0.5f);
    EXPECT_FLOAT_EQ(HudSlot(s)[3], 0.9f);
  }
  for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(HudSlot(5)[c], before5[c]);
}

// Init builds the instance with its parts and the overlay, and colours the
// gauges: segments green, the red mark red, frames at their alphas.
TEST_F(Hud, InitBuildsTheModelItsPartsAndColours) {
  InitHud3D();
  HudState *s = HudStateRecord();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(IsGameStateRecord(s));
  for (RX_OBI *p : {s->compass_ring, s->letter_n, s->letter_w, s->letter_s, s->letter_e,
                    s->throttle_needle, s->speed_needle, s->misc, s->left, s->right, s->cross,
                    s->cross2})
    EXPECT_NE(p, nullptr);
  EXPECT_EQ(s->compass, s->compass_ring);
  EXPECT_EQ(s->throt, s->throttle_needle);
  EXPECT_NE(Hud2DInstance(), nullptr);
  RX_OBI *hud = nullptr;
  RX_obi_inq_by_name("NEW_HUD3D", &hud);
  ASSERT_NE(hud, nullptr);
  int tag = 0, sort = 0, rank = 0;
  RX_obi_inq_user_tag(hud, &tag);
  RX_obi_inq_sort_class(hud, &sort);
  RX_obi_inq_sort_rank(hud, &rank);
  EXPECT_EQ(tag, 0x90000);
  EXPECT_EQ(sort, 100000);
  EXPECT_EQ(rank, 4);
  const float *seg = HudSlot(HudFaceSlot(HUD_ENERGY_FIRST_SEGMENT));
  EXPECT_FLOAT_EQ(seg[0], 0.5f);
  EXPECT_FLOAT_EQ(seg[2], 0.0f);
  EXPECT_FLOAT_EQ(seg[3], 1.05f);
  const float *red = HudSlot(HudFaceSlot(HUD_THROTTLE_RED) + 3);
  EXPECT_FLOAT_EQ(red[0], 1.0f);
  EXPECT_FLOAT_EQ(red[1], 0.0f);
  EXPECT_FLOAT_EQ(red[3], 1.2f);
  EXPECT_FLOAT_EQ(HudSlot(HudFaceSlot(HUD_THROTTLE_FRAMES[0]))[3], 0.45f);
  // A second init keeps the one model; the release removes it.
  InitHud3D();
  EXPECT_EQ(HudStateRecord(), s);
  ReleaseHud3D();
  EXPECT_EQ(HudStateRecord(), nullptr);
  EXPECT_EQ(HudSlotCount(), 0);
  RX_OBD *def = nullptr;
  RX_obd_inq_by_name("NEW_HUD3D", &def);
  EXPECT_EQ(def, nullptr);
}

// Cycling 0, 1, 2, 3, 0: nothing; cross; cross, compass, cross2; all;
// nothing.
TEST_F(Hud, LayoutsSwitchTheirParts) {
  InitHud3D();
  HudState *s = HudStateRecord();
  ASSERT_NE(s, nullptr);
  RX_OBI *parts[8] = {s->cross, s->compass, s->cross2, s->left, s->right, s->misc, s->throt,
                      s->speed};
  const int want[5][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                          {1, 0, 0, 0, 0, 0, 0, 0},
                          {1, 1, 1, 0, 0, 0, 0, 0},
                          {1, 1, 1, 1, 1, 1, 1, 1},
                          {0, 0, 0, 0, 0, 0, 0, 0}};
  for (int step = 0; step < 5; step++) {
    if (step > 0) CycleHudLayout();
    EXPECT_EQ(GetHudLayout(), step % 4);
    for (int p = 0; p < 8; p++) EXPECT_EQ(Drawn(parts[p]), want[step][p]) << step << " " << p;
  }
}

TEST(HudGauges, NeedlesAtTheirStops) {
  struct Case {
    const char *name;
    float (*fn)(float);
    float in, angle;
  } cases[] = {
      {"throttle rest", HudThrottleAngle, 0, 0.4118977f},
      {"throttle full", HudThrottleAngle, 32767, 0.4118977f + 0.44331363f},
      {"throttle past full", HudThrottleAngle, 40000, 1.0334187f},
      {"throttle full reverse", HudThrottleAngle, -32767, 0.0f},
      {"speed rest", HudSpeedAngle, 0, 0.4118977f},
      {"speed 110", HudSpeedAngle, 110, 0.8552113f},
      {"speed 115 held at 110", HudSpeedAngle, 115, 0.8552113f},
      {"speed 222.5", HudSpeedAngle, 222.5f, 0.8552113f + 0.5f * 0.17820734f},
      {"speed top", HudSpeedAngle, 1000, 1.0334187f},
      {"speed reverse", HudSpeedAngle, -500, 0.0f},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.fn(c.in), c.angle, 1e-6f) << c.name;
}

TEST(HudGauges, ThrottleSegmentsByNeedleTravel) {
  const float play = 0.08726647f, arc = 0.17453294f;
  struct Case {
    float d;
    int count, changed;
    float alpha[3];
  } cases[] = {
      {play, 3, 0, {}},                                   // 5 degrees: unchanged
      {play + 0.5f * arc, 3, 1, {0.525f, 0.525f, 0.525f}},  // none whole, half way
      {play + 1.0f * arc, 3, 1, {0.65f, 0.65f, 0.65f}},
      {play + 2.5f * arc, 3, 1, {0.65f, 0.9f, 1.025f}},
      {play + 9.0f * arc, 3, 1, {0.65f, 0.9f, 0.9f + 0.99f * 0.25f}},  // capped at 2.99
      {play + 9.0f * arc, 2, 1, {0.65f, 0.9f, 0}},         // the reverse set has two
  };
  for (const Case &c : cases) {
    float a[3] = {0, 0, 0};
    ASSERT_EQ(HudThrottleSegments(c.d, c.count, a), c.changed) << c.d;
    if (!c.changed) continue;
    for (int i = 0; i < c.count; i++) EXPECT_NEAR(a[i], c.alpha[i], 1e-4f) << c.d << " " << i;
  }
}

// 30 % of the energy (3.6 segments) blinks; 50 % (6 segments) is steady.
TEST(HudGauges, EnergyBarBlinksWhenLow) {
  float rgb[3], alpha[12];
  struct Case {
    float energy, clock;
    int lit;
  } cases[] = {{30, 0.30f, 1}, {30, 0.55f, 0}, {30, 0.80f, 1}, {50, 0.30f, 1}, {50, 0.55f, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(HudEnergyBar(c.energy, 100, c.clock, rgb, alpha), c.lit) << c.energy << " " << c.clock;
  ASSERT_EQ(HudEnergyBar(30, 100, 0.30f, rgb, alpha), 1);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(alpha[i], 1.05f) << i;
  EXPECT_NEAR(alpha[3], 0.1f + 0.6f * 0.95f, 1e-5f);
  EXPECT_FLOAT_EQ(alpha[4], 0.1f);
  // The colour runs from red to green with the energy.
  EXPECT_NEAR(rgb[0], 1.0f - 0.3f * 0.5f, 1e-6f);
  EXPECT_NEAR(rgb[1], 0.3f, 1e-6f);
  HudEnergyBar(30, 100, 0.55f, rgb, alpha);
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(alpha[i], 0.1f) << i;
  HudEnergyBar(0, 0, 0.30f, rgb, alpha);  // no maximum: empty, not a division by zero
  EXPECT_FLOAT_EQ(alpha[0], 0.1f);
}

// The gauges write the model's slots every frame in layout 3 only.
TEST_F(Hud, UpdateWritesTheEnergyBarInLayoutThree) {
  InitHud3D();
  PlayerState.MaxEnergy = 100;
  PlayerState.Energy = 50;
  GameClock = 0.55f;
  const float *seg6 = HudSlot(HudFaceSlot(HUD_ENERGY_FIRST_SEGMENT + 6));
  SetHudLayout(2);
  ShowHud(1);
  UpdateHud3D(nullptr, nullptr);
  EXPECT_FLOAT_EQ(seg6[3], 1.05f);  // untouched outside layout 3
  SetHudLayout(3);
  UpdateHud3D(nullptr, nullptr);
  EXPECT_FLOAT_EQ(seg6[3], 0.1f);
  EXPECT_FLOAT_EQ(HudSlot(HudFaceSlot(HUD_ENERGY_FIRST_SEGMENT + 5))[3], 1.05f);
  PlayerState = {};
  GameClock = 0;
}

TEST_F(Hud, CompassTurnsAgainstTheHeadingAndTheLettersStayUpright) {
  InitHud3D();
  HudState *s = HudStateRecord();
  ASSERT_NE(s, nullptr);
  PlayerState.Orientation[1] = 0.75f;
  SetHudLayout(2);
  ShowHud(1);
  UpdateHud3D(nullptr, nullptr);
  float r = 0;
  RX_obi_inq_rotation_z(s->compass_ring, &r);
  EXPECT_FLOAT_EQ(r, -0.75f);
  RX_obi_inq_rotation_z(s->letter_e, &r);
  EXPECT_FLOAT_EQ(r, 0.75f);
  PlayerState = {};
}

// The font: the bank's ALPHABET and a toolkit font; the release frees both.
TEST_F(Hud, FontGlyphsComeFromTheBankAndGoWithTheRelease) {
  krv_test::CaptureStreams quiet;
  EXPECT_EQ(InitFontGlyphs(), 0);  // no bank loaded: said, and no font
  quiet.Stop();
  EXPECT_NE(quiet.Err().find("ALPHABET is missing"), std::string::npos);
  EXPECT_EQ(GameFont, nullptr);
  ASSERT_EQ(LoadTextureBank("junk.t97"), 1);
  ASSERT_EQ(InitFontGlyphs(), 1);
  EXPECT_NE(GameFont, nullptr);
  RX_Txr *t = nullptr;
  RX_txr_inq_by_name("ALPHABET", &t);
  EXPECT_NE(t, nullptr);
  FreeFontGlyphs();
  EXPECT_EQ(GameFont, nullptr);
  RX_txr_inq_by_name("ALPHABET", &t);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(FreeFontGlyphs(), 0);  // twice is harmless
}

}  // namespace
