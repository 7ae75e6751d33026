// The HUD: the colour slots found in the demo hud.flt against the table the
// builder wrote it from, the layouts, the gauges' arithmetic and colours,
// the panels, the lock-on pass and the font set-up.

#include <gtest/gtest.h>

#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_2d.h"
#include "fe_hud_groups.h"
#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_common.h"
#include "g_items.h"
#include "plat_public.h"
#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_oracle.h"
#include "r_public.h"
#include "image_public.h"
#include "g_t97.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_fnt_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"

namespace {

// The demo tree once per program: writing it takes a while. The folder is
// removed when the program ends (ctest runs each test as a program of its
// own, so a folder left behind would be one more copy of the tree per test).
const std::string &DemoJunk() {
  static krv_test::ScratchDir root;
  static std::string junk;
  if (junk.empty()) {
    std::string dir = root.File("data");
    krv_test::CaptureStreams quiet;
    if (game_test::WriteDemoTree(dir) == 0) junk = dir + "/junk";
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

namespace {

// The panels' texts as the writers receive them.
struct Written {
  bool fixed;
  std::string text;
  float x, y, r, g, b, a;
  float w = 0, h = 0;  // the cell
};
std::vector<Written> written;

int WriteProportional(float w, float h, const char *text, float x, float y, float r, float g,
                      float b, float a) {
  written.push_back({false, text, x, y, r, g, b, a, w, h});
  return 0;
}
int WriteFixed(float w, float h, const char *text, float x, float y, float r, float g, float b,
               float a) {
  written.push_back({true, text, x, y, r, g, b, a, w, h});
  return 0;
}

class HudPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    SwitchTestReset();
    HudPanelsReset();
    HudSetTextWriters(WriteProportional, WriteFixed);
    static const SwitchHooks quiet = {[] { return 0; }, [] { return 0; }, [](int) { return 0; }};
    SwitchSetHooks(&quiet);
    ShowHud(1);
    SetHudLayout(2);
    RunningScore = 0;
    MissionStartTime = 5.0f;  // the mission clock runs
    MissionTimeLeft = 100.0f;
    NetGameActive = 0;
    PlayerState = {};
  }
  void TearDown() override {
    HudSetTextWriters(nullptr, nullptr);
    HudPanelsReset();
    SwitchTestReset();
    RunningScore = 0;
    MissionStartTime = 0;
    MissionTimeLeft = 1.0f;
    GameClock = 0;
  }
  // The texts of one frame at that clock (valid until the next frame).
  static const std::vector<Written> &Frame(float now) {
    GameClock = now;
    written.clear();
    HudDrawPanels();
    return written;
  }
  static const Written *Find(const std::vector<Written> &w, const std::string &text) {
    for (const Written &x : w)
      if (x.text == text) return &x;
    return nullptr;
  }
};

// A gain of -250 shows in red, blinking, for one second from the frame
// that takes it up.
TEST_F(HudPanels, ANegativeGainShowsInRedBlinkingForOneSecond) {
  AddScore(1000);
  Frame(9.0f);
  Frame(9.6f);  // expired
  AddScore(-250);
  EXPECT_EQ(RunningScore, 750);
  struct Step {
    float now;
    bool shown;
  } steps[] = {{10.05f, false}, {10.3f, true}, {10.55f, false}, {10.8f, true}, {11.3f, false}};
  float nine = 0;
  MeasureText(0.05f, "9", &nine);
  for (const Step &s : steps) {
    std::vector<Written> w = Frame(s.now);
    const Written *gain = Find(w, "-250");
    EXPECT_EQ(gain != nullptr, s.shown) << s.now;
    if (!gain) continue;
    EXPECT_TRUE(gain->fixed);
    EXPECT_FLOAT_EQ(gain->x, -0.978f + 3 * nine);  // right-aligned in seven digits
    EXPECT_FLOAT_EQ(gain->y, 0.813f);
    EXPECT_FLOAT_EQ(gain->r, 1.0f);
    EXPECT_FLOAT_EQ(gain->g, 0.0f);
  }
  const Written *score = Find(Frame(12.0f), "0000750");
  ASSERT_NE(score, nullptr);
  EXPECT_FLOAT_EQ(score->y, 0.898f);
  EXPECT_FLOAT_EQ(score->a, 0.5f);
}

TEST_F(HudPanels, APositiveGainIsGreenWithItsSign) {
  AddScore(75);
  const Written *gain = Find(Frame(10.3f), "+75");
  ASSERT_NE(gain, nullptr);
  EXPECT_FLOAT_EQ(gain->r, 0.5f);
  EXPECT_FLOAT_EQ(gain->g, 1.0f);
}

// While the mission clock is reset neither gain nor bonus shows; they wait
// for the first frame of a running clock.
TEST_F(HudPanels, GainsWaitWhileTheMissionClockIsReset) {
  MissionStartTime = -10000.0f;
  AddScore(40);
  HudTimeBonus(30);
  EXPECT_EQ(Find(Frame(10.3f), "+40"), nullptr);
  EXPECT_EQ(Find(Frame(10.3f), "+0:30:00"), nullptr);
  MissionStartTime = 10.4f;
  std::vector<Written> w = Frame(10.8f);
  EXPECT_NE(Find(w, "+40"), nullptr);
  EXPECT_NE(Find(w, "+0:30:00"), nullptr);
}

TEST_F(HudPanels, TimeBonusAndLossWithTheirDisplayTimes) {
  SetHudLayout(1);
  // 30 s for 1.5 s (15 tenths).
  HudTimeBonus(30 | (15 << 16));
  const Written *bonus = Find(Frame(10.3f), "+0:30:00");
  ASSERT_NE(bonus, nullptr);
  EXPECT_FLOAT_EQ(bonus->x, -0.978f);
  EXPECT_FLOAT_EQ(bonus->y, 0.813f);
  EXPECT_FLOAT_EQ(bonus->g, 1.0f);
  EXPECT_NE(Find(Frame(11.3f), "+0:30:00"), nullptr);
  EXPECT_EQ(Find(Frame(11.85f), "+0:30:00"), nullptr);  // a blinking-on frame, past 1.5 s
  // A loss of 75 s, red, two seconds by default, lower down in layout 2.
  SetHudLayout(2);
  HudTimeBonus(75 | 0x8000);
  const Written *loss = Find(Frame(20.3f), "-1:15:00");
  ASSERT_NE(loss, nullptr);
  EXPECT_FLOAT_EQ(loss->r, 1.0f);
  EXPECT_FLOAT_EQ(loss->x, -0.7059f);
  EXPECT_FLOAT_EQ(loss->y, -0.567f);
  EXPECT_NE(Find(Frame(21.8f), "-1:15:00"), nullptr);
  EXPECT_EQ(Find(Frame(22.8f), "-1:15:00"), nullptr);  // a blinking-on frame, past 2 s
}

TEST_F(HudPanels, MissionClockOnlyWithATimeLimit) {
  SetHudLayout(0);
  MissionTimeLeft = 75.25f;
  for (float now : {10.05f, 10.3f}) EXPECT_TRUE(Frame(now).empty()) << now;
  LevelTimeLimit = 120;
  struct Case {
    int layout;
    float left, now;
    const char *text;
    float x, y, r;
  } cases[] = {
      {0, 75.25f, 10.05f, "01:15:25", -0.978f, 0.898f, 0.5f},  // steady
      {2, 75.25f, 10.05f, "01:15:25", -0.7059f, -0.485f, 0.5f},
      {1, 9.5f, 10.3f, "00:09:50", -0.978f, 0.898f, 1.0f},    // red under 10 s
      {1, 9.5f, 10.05f, nullptr, 0, 0, 0},                      // and blinking
      {1, 3605.0f, 10.05f, "60:05:00", -0.978f, 0.898f, 0.5f},
  };
  for (const Case &c : cases) {
    SetHudLayout(c.layout);
    MissionTimeLeft = c.left;
    std::vector<Written> w = Frame(c.now);
    const Written *clock = nullptr;
    for (const Written &x : w)
      if (x.text.size() == 8 && x.text[2] == ':') clock = &x;
    if (!c.text) {
      EXPECT_EQ(clock, nullptr) << c.left;
      continue;
    }
    ASSERT_NE(clock, nullptr) << c.left;
    EXPECT_EQ(clock->text, c.text);
    EXPECT_FLOAT_EQ(clock->x, c.x) << c.text;
    EXPECT_FLOAT_EQ(clock->y, c.y) << c.text;
    EXPECT_FLOAT_EQ(clock->r, c.r) << c.text;
  }
}

TEST_F(HudPanels, NothingWhileTheHudIsHiddenAndNoScoreBelowLayoutTwo) {
  RunningScore = 1234567;
  EXPECT_NE(Find(Frame(1.0f), "1234567"), nullptr);
  SetHudLayout(1);
  EXPECT_EQ(Find(Frame(1.0f), "1234567"), nullptr);
  SetHudLayout(3);
  ShowHud(0);
  EXPECT_TRUE(Frame(1.0f).empty());
  written.clear();
  DrawNetCounterText();
  EXPECT_TRUE(written.empty());
}

}  // namespace

namespace {

// The weapon panel with the demo's texts: names right-aligned to -0.061,
// counts in a network game only, and the network's stock lines.
TEST_F(HudPanels, WeaponPanelNamesAndCounts) {
  ASSERT_EQ(LoadLanguage((DemoJunk() + "/kv_eng.lgn").c_str()), 1);
  PlayerState.SelectedItems = ITEM_LASER | ITEM_NUKE;
  PlayerState.OwnedItems = ITEM_LASER | ITEM_NUKE | ITEM_GUN;
  PlayerState.Ammo[PLAYER_AMMO_NUKES] = 2;
  PlayerState.AmmoLimit[PLAYER_AMMO_NUKES] = 3;
  const std::vector<Written> single = Frame(1.0f);
  const Written *laser = Find(single, "LASER");
  const Written *nuke = Find(single, "NUKE");
  ASSERT_NE(laser, nullptr);
  ASSERT_NE(nuke, nullptr);
  float width = 0;
  MeasureText(0.03f, "LASER", &width);
  EXPECT_FALSE(laser->fixed);
  EXPECT_NEAR(laser->x + width, -0.061f, 1e-6f);
  EXPECT_FLOAT_EQ(laser->y, 0.123f);
  EXPECT_FLOAT_EQ(nuke->y, -0.147f);
  EXPECT_FLOAT_EQ(nuke->a, 0.45f);
  EXPECT_EQ(Find(single, "2"), nullptr);  // no counts outside network play
  NetGameActive = 1;
  const std::vector<Written> net = Frame(1.0f);
  const Written *count = Find(net, "2");
  ASSERT_NE(count, nullptr);
  EXPECT_FLOAT_EQ(count->x, 0.061f);
  EXPECT_FLOAT_EQ(count->y, -0.147f);
  const Written *stock = Find(net, "NUKE 002 - 003");
  ASSERT_NE(stock, nullptr);
  EXPECT_FLOAT_EQ(stock->y, -0.971f);
  EXPECT_FLOAT_EQ(stock->a, 0.5f);
  const Written *missiles = Find(net, "MISS 000 - 000");
  ASSERT_NE(missiles, nullptr);
  EXPECT_FLOAT_EQ(missiles->a, 0.25f);  // not held
  EXPECT_EQ(Find(net, "BUOY"), nullptr);
  written.clear();
  DrawNetCounterText();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].text, "KILLS");
  EXPECT_FLOAT_EQ(written[0].r, 1.0f);
  FreeLanguage();
}

// Where the panels' texts land: the box of their glyphs' ink as the
// writers lay the quads out (normalised screen coordinates). The font's
// cells keep their ink off the cell's top and bottom sixteenth and its
// left and right three sixteenths, so neighbouring quads may touch.
struct Box {
  float x0, y0, x1, y1;
};
Box TextBox(const Written &t) {
  FeQuad q[64];
  int n = LayoutText(t.fixed ? 1 : 0, t.w, t.h, t.text.c_str(), t.x, t.y, q, 64);
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (int i = 0; i < n && i < 64; i++) {
    if (q[i].x1 <= q[i].x0) continue;
    const float w = q[i].x1 - q[i].x0, lo = std::min(q[i].y0, q[i].y1), hi = std::max(q[i].y0, q[i].y1);
    const float h = hi - lo;
    b.x0 = std::min(b.x0, q[i].x0 + w * 3 / 16), b.x1 = std::max(b.x1, q[i].x1 - w * 3 / 16);
    b.y0 = std::min(b.y0, lo + h / 16), b.y1 = std::max(b.y1, hi - h / 16);
  }
  return b;
}
bool Overlap(const Box &a, const Box &b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Every panel the HUD shows at once, in the single-player layouts and in a
// network game: no two texts overlap and each lies inside the screen; in
// the layout that shows the HUD model's side gauges (3) none reaches into
// them (their panels, x 0.7125 to 0.9125 from the middle either way and y
// -0.07 to 0.385, and the needles' dials beside them), nor into the radar's
// disc; the gauges and the radar lie inside the screen and apart.
TEST_F(HudPanels, ClockBonusAndWeaponPanelsStayApartInsideTheScreen) {
  ASSERT_EQ(LoadLanguage((DemoJunk() + "/kv_eng.lgn").c_str()), 1);
  PlayerState.SelectedItems = ITEM_GUN | ITEM_MISSILE;
  PlayerState.OwnedItems = ITEM_GUN | ITEM_MISSILE | ITEM_BUOY | ITEM_NUKE | ITEM_PLASMA;
  // A needle's dial: every angle of the needle within its reach of the
  // pivot, in the HUD's half pixels (the panels' z -30..190 lie on rows
  // 149 to 254 of the 480, their x -580..-460 on columns 30 to 89).
  auto dial = [](const HudDial &d) {
    const float px = 320.0f + d.x * 0.503f, row = 240.0f - d.z * 0.48f, r = d.reach * 0.503f;
    return Box{(px - r) / 320.0f - 1.0f, 1.0f - (row + r) / 240.0f, (px + r) / 320.0f - 1.0f,
               1.0f - (row - r) / 240.0f};
  };
  const Box gauges[4] = {{-0.9125f, -0.07f, -0.7125f, 0.385f}, {0.7125f, -0.07f, 0.9125f, 0.385f},
                         dial(HUD_SPEED_DIAL), dial(HUD_THROTTLE_DIAL)};
  // The radar's disc: the rim's 0.31 across times 0.78 and up, about its
  // centre.
  const Box radar = {0.54f - 0.31f * 0.78f, -0.403f - 0.31f, 0.54f + 0.31f * 0.78f, -0.403f + 0.31f};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_GE(gauges[i].x0, -1.0f);
    EXPECT_LE(gauges[i].x1, 1.0f);
    EXPECT_GE(gauges[i].y0, -1.0f);
    EXPECT_LE(gauges[i].y1, 1.0f);
    EXPECT_FALSE(Overlap(gauges[i], radar));
  }
  struct Case {
    const char *name;
    int net, layout;
  } cases[] = {{"single, layout 1", 0, 1}, {"single, layout 3", 0, 3}, {"network, layout 2", 1, 2},
               {"network, layout 3", 1, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NetGameActive = c.net;
    SetHudLayout(c.layout);
    LevelTimeLimit = 240;
    MissionTimeLeft = 8.0f;  // under 10 s: the clock blinks with the bonus
    AddScore(500);
    HudTimeBonus(30 | (40 << 16));  // +30 s shown for 4 s
    Frame(9.0f);  // takes the gain and the bonus up
    // A frame on which everything blinking is on (the integer part of four
    // times the clock is odd).
    std::vector<Written> all = Frame(9.3f);
    if (c.net) {
      DrawNetCounterText();
      all = written;
      ASSERT_NE(Find(all, "GUN 000 - 000"), nullptr) << "no network panel";
      ASSERT_NE(Find(all, "KILLS"), nullptr) << "no kill counter";
    }
    ASSERT_NE(Find(all, "+0:30:00"), nullptr) << "no time bonus";
    ASSERT_NE(Find(all, "00:08:00"), nullptr) << "no mission clock";
    for (size_t i = 0; i < all.size(); i++) {
      Box a = TextBox(all[i]);
      EXPECT_GE(a.x0, -1.0f) << all[i].text;
      EXPECT_LE(a.x1, 1.0f) << all[i].text;
      EXPECT_GE(a.y0, -1.0f) << all[i].text;
      EXPECT_LE(a.y1, 1.0f) << all[i].text;
      for (size_t j = i + 1; j < all.size(); j++)
        EXPECT_FALSE(Overlap(a, TextBox(all[j]))) << all[i].text << " and " << all[j].text;
      if (c.layout >= 2) {
        EXPECT_FALSE(Overlap(a, radar)) << all[i].text << " on the radar";
      }
      if (c.layout == 3) {
        for (const Box &g : gauges) EXPECT_FALSE(Overlap(a, g)) << all[i].text << " on a gauge";
      }
    }
    HudPanelsReset();
  }
  NetGameActive = 0;
  FreeLanguage();
}

// The pulse runs red to blue over half a second, holds the end, flips.
TEST(HudPulse, BlendsBetweenRedAndBlue) {
  HudSlotsClear();
  int direction = 1;
  float start = 10.0f, c[4];
  struct Step {
    float now;
    float r, b;
    int direction;
  } steps[] = {{10.25f, 0.5f, 0.5f, 1}, {10.5f, 0.0f, 1.0f, 1}, {10.6f, 0.0f, 1.0f, 0},
               {10.85f, 0.5f, 0.5f, 0}, {11.2f, 1.0f, 0.0f, 1}};
  for (const Step &s : steps) {
    HudPulseStep(&direction, &start, s.now);
    HudPulseColour(c);
    EXPECT_NEAR(c[0], s.r, 1e-5f) << s.now;
    EXPECT_NEAR(c[2], s.b, 1e-5f) << s.now;
    EXPECT_FLOAT_EQ(c[3], 0.75f);
    EXPECT_EQ(direction, s.direction) << s.now;
  }
}

}  // namespace

namespace {

// The bank's ALPHABET as a texture: a glyph in every cell the text
// writer's table names (capitals, digits, signs, the two letters and the
// accent marks, the marks in the lower half of their cells), nothing in
// the other cells, and the top row of the picture at t = 1.
TEST_F(Hud, AlphabetHasAGlyphInEveryCellTheWriterUses) {
  // Textures keep their pixels only when the toolkit starts so told.
  game_test::StopToolkit();
  PLAT_env_set("RX_ENV_TEXTURE_RETAIN", "1");
  game_test::StartToolkit();
  ASSERT_EQ(LoadTextureBank("junk.t97"), 1);
  PLAT_env_set("RX_ENV_TEXTURE_RETAIN", nullptr);
  RX_Txr *t = nullptr;
  ASSERT_EQ(RX_txr_inq_by_name("ALPHABET", &t), 0);
  ASSERT_NE(t, nullptr);
  RX_Image im{};
  im.size = int32_t(sizeof im);
  ASSERT_EQ(RX_txr_inq_image(t, &im), 0);
  ASSERT_EQ(im.width, 128);
  ASSERT_EQ(im.height, 128);
  ASSERT_EQ(im.format, 4);
  ASSERT_NE(im.pixels, nullptr);
  std::vector<uint8_t> copy(static_cast<const uint8_t *>(im.pixels),
                            static_cast<const uint8_t *>(im.pixels) + 128 * 128 * 4);
  R_free(im.pixels);
  const uint8_t *px = copy.data();
  // The alpha at a texture coordinate, as GL samples it (row 0 at t = 0).
  auto alpha = [&](float s, float tc) {
    int x = int(s * 128), y = int(tc * 128);
    return px[(size_t(y) * 128 + size_t(x)) * 4 + 3];
  };
  // Opaque texels in a cell's part: rows from t0 to t1 of the cell.
  auto ink = [&](int column, int row, float from, float to) {
    int n = 0;
    float top = 1.0f - row * 0.125f;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        float tc = top - (y + 0.5f) / 128.0f, s = column * 0.125f + (x + 0.5f) / 128.0f;
        float part = (top - tc) / 0.125f;  // 0 at the cell's top
        if (part >= from && part < to) n += alpha(s, tc) > 128;
      }
    return n;
  };
  bool used[8][8] = {};
  auto mark = [&](int c, int r) { used[r][c] = true; };
  for (int i = 0; i < 26; i++) mark(i % 8, i / 8);        // A..Z
  for (int i = 0; i < 10; i++) mark((i + 2) % 8, 3 + (i + 2) / 8);  // 0..9 from (2, 3)
  for (auto c : {std::pair{4, 4}, {5, 4}, {6, 4}, {7, 4}, {0, 5}, {1, 5}, {6, 6}, {5, 6}, {1, 6}})
    mark(c.first, c.second);
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) {
      bool accent = (r == 6 && (c == 2 || c == 3)) || (r == 5 && (c == 6 || c == 7));
      if (accent) {
        EXPECT_EQ(ink(c, r, 0.0f, 0.5f), 0) << c << "," << r << ": a mark sits low";
        EXPECT_GT(ink(c, r, 0.5f, 1.0f), 0) << c << "," << r;
      } else {
        EXPECT_EQ(ink(c, r, 0.0f, 1.0f) > 0, used[r][c]) << c << "," << r;
      }
    }
  // The top row of A (" ### ") is at the top of its cell: set in the
  // middle, clear at the left edge of the glyph.
  EXPECT_EQ(alpha(6.5f / 128, 1.0f - 1.5f / 128), 255);
  EXPECT_EQ(alpha(3.5f / 128, 1.0f - 1.5f / 128), 0);
  // Its bottom row ("#   #") is set at the left edge.
  EXPECT_EQ(alpha(3.5f / 128, 1.0f - 14.5f / 128), 255);
}

}  // namespace

namespace {

// Pixels of a that are lit but have no pixel of their colour (within tol)
// in b at the same place or one step away.
int Unmatched(const GLT_Image &a, const GLT_Image &b, int tol) {
  int n = 0;
  auto at = [](const GLT_Image &im, int x, int y) { return &im.rgba[size_t(y * im.width + x) * 4]; };
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      const uint8_t *p = at(a, x, y);
      if (p[0] < 24 && p[1] < 24 && p[2] < 24) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++) {
          int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= b.width || v >= b.height) continue;
          const uint8_t *q = at(b, u, v);
          found = std::abs(p[0] - q[0]) <= tol && std::abs(p[1] - q[1]) <= tol &&
                  std::abs(p[2] - q[2]) <= tol;
        }
      n += !found;
    }
  return n;
}

// The toolkit started again on a fresh Voodoo2 board with its unit open;
// textures keep their pixels when asked (the caller clears the setting).
void RestartOnTheBoard(bool retain_textures) {
  game_test::StopToolkit();
  RXI_prl_shutdown();
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  if (retain_textures) PLAT_env_set("RX_ENV_TEXTURE_RETAIN", "1");
  game_test::StartToolkit();
  ASSERT_EQ(RXI_prl_set_unit(0), 0);
}

GLT_Image BoardImage() {
  GLT_Image im;
  int w = 0, h = 0, pitch = 0;
  const uint16_t *p = KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, &pitch);
  if (!p) return im;
  im.width = w;
  im.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint16_t v = p[y * pitch + x];
      im.rgba.insert(im.rgba.end(), {uint8_t(((v >> 11) & 31) * 255 / 31),
                                     uint8_t(((v >> 5) & 63) * 255 / 63),
                                     uint8_t((v & 31) * 255 / 31), 255});
    }
  return im;
}

// The bounds, in board pixels, of what is lit (x1 < 0 when nothing is).
struct PixelBox {
  int x0, y0, x1, y1;
};

// The channel's flat screen view the HUD is drawn in (x -1..1 across, the
// area's -0.78..0.78 up).
constexpr float kHudAreaTop = 0.78f;

// A part of the HUD and its children drawn alone on the cleared board in
// that view, each instance through its world matrix (so as its turns put
// it); the image and the box of what it lit.
PixelBox DrawPartOnBoard(RX_OBI *part, GLT_Image *image) {
  int w = 0, h = 0;
  KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, nullptr);
  const float view4[16] = {1, 0, 0, 0, 0, 1 / kHudAreaTop, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0, 0, 0, 0);
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  std::vector<RX_OBI *> walk = {part};
  while (!walk.empty()) {
    RX_OBI *o = walk.back();
    walk.pop_back();
    uint32_t list = 0;
    float world[16];
    if (RXK_obi_inq_list_prl(o, &list) == 0 && list && RX_obi_inq_matrix_world(o, world) == 0) {
      glLoadMatrixf(view4);
      glMultMatrixf(world);
      glCallList(list);
    }
    RX_OBI *child = nullptr;
    for (RX_obi_inq_child(o, &child); child; RX_obi_inq_sibling(child, &child))
      walk.push_back(child);
  }
  glFinish();
  *image = BoardImage();
  PixelBox b = {image->width, image->height, -1, -1};
  for (int y = 0; y < image->height; y++)
    for (int x = 0; x < image->width; x++) {
      const uint8_t *p = &image->rgba[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
      if (p[0] + p[1] + p[2] < 60) continue;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  return b;
}

// Where a point of the HUD's layout (half pixels of the 640 x 480 screen
// from its centre, as hud.flt is written) lands on a board of w x h.
void LayoutToBoard(float x, float z, int w, int h, float *px, float *py) {
  *px = (x / 640.0f + 1.0f) * 0.5f * float(w);
  *py = (1.0f - z / 640.0f / kHudAreaTop) * 0.5f * float(h);
}

// Accented capitals, digits and signs drawn with the bank's ALPHABET by our
// GL library on the Glide board and by Mesa from the same texture bytes
// and quads, with the filters and blending our library reports it used.
TEST_F(Hud, AccentedTextOnTheBoardMatchesMesa) {
  KRV_REQUIRE_ORACLE(gltrace_reference_missing());
  ASSERT_NO_FATAL_FAILURE(RestartOnTheBoard(true));
  ASSERT_EQ(RXI_prl_txr_set_state_system(1), 0);
  ASSERT_EQ(LoadTextureBank("junk.t97"), 1);
  PLAT_env_set("RX_ENV_TEXTURE_RETAIN", nullptr);
  RX_Txr *font = nullptr;
  RX_txr_inq_by_name("ALPHABET", &font);
  ASSERT_NE(font, nullptr);
  RX_Image im{};
  im.size = int32_t(sizeof im);
  ASSERT_EQ(RX_txr_inq_image(font, &im), 0);
  ASSERT_NE(im.pixels, nullptr);
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < 128 * 128 * 4; i++) {
    uint8_t v = static_cast<const uint8_t *>(im.pixels)[i];
    hex += digits[v >> 4];
    hex += digits[v & 15];
  }
  R_free(im.pixels);

  int w = 0, h = 0;
  ASSERT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, nullptr), nullptr);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  struct Line {
    int mode;
    float width, height;
    const char *text;
    float x, y, rgba[4];
  } lines[] = {
      {0, 0.1f, 0.14f, "\xC0\xC9\xCD\xD1\xD6\xDC\xC7\xDF \xBF?", -0.9f, 0.5f, {1, 1, 1, 1}},
      {1, 0.08f, 0.11f, "01:23:45 +67", -0.9f, 0.1f, {0.5f, 1, 0, 0.8f}},
      {0, 0.06f, 0.09f, "MISSILE LOCK, 'HUD'.", -0.9f, -0.3f, {1, 0.5f, 0, 1}},
  };
  for (const Line &l : lines)
    (l.mode ? DrawStringFixed : DrawString)(l.width, l.height, l.text, l.x, l.y, l.rgba[0],
                                            l.rgba[1], l.rgba[2], l.rgba[3]);
  glFinish();
  GLT_Image ours = BoardImage();
  // What our library drew with: the font bound again to read its state.
  RX_txr_set_current(font);
  GLint min_filter = 0, mag_filter = 0, env = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
  RX_txr_set_current(nullptr);

  std::ostringstream t;
  t << "glViewport 0 0 " << w << ' ' << h << "\n"
    << "glDisable GL_DEPTH_TEST\nglDisable GL_LIGHTING\nglDisable GL_CULL_FACE\n"
    << "glEnable GL_BLEND\nglBlendFunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n"
    << "glClearColor 0 0 0 0\nglClear GL_COLOR_BUFFER_BIT\n"
    << "glBindTexture GL_TEXTURE_2D 1\n";
  if (min_filter == GL_NEAREST || min_filter == GL_LINEAR)
    t << "teximage GL_TEXTURE_2D 0 GL_RGBA 128 128 0 GL_RGBA GL_UNSIGNED_BYTE hex " << hex << "\n";
  else
    t << "gluBuild2DMipmaps GL_TEXTURE_2D 4 128 128 GL_RGBA GL_UNSIGNED_BYTE hex " << hex << "\n";
  t << "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MIN_FILTER " << min_filter << "\n"
    << "glTexParameteri GL_TEXTURE_2D GL_TEXTURE_MAG_FILTER " << mag_filter << "\n"
    << "glTexEnvi GL_TEXTURE_ENV GL_TEXTURE_ENV_MODE " << env << "\n"
    << "glEnable GL_TEXTURE_2D\n";
  for (const Line &l : lines) {
    std::vector<FeQuad> q(64);
    int n = LayoutText(l.mode, l.width, l.height, l.text, l.x, l.y, q.data(), int(q.size()));
    t << "glColor4f " << l.rgba[0] << ' ' << l.rgba[1] << ' ' << l.rgba[2] << ' ' << l.rgba[3]
      << "\nglBegin GL_QUADS\n";
    for (int i = 0; i < n; i++) {
      const FeQuad &g = q[size_t(i)];
      t << "glTexCoord2f " << g.s0 << ' ' << g.t0 << "\nglVertex3f " << g.x0 << ' ' << g.y0 << " 0\n"
        << "glTexCoord2f " << g.s1 << ' ' << g.t0 << "\nglVertex3f " << g.x1 << ' ' << g.y0 << " 0\n"
        << "glTexCoord2f " << g.s1 << ' ' << g.t1 << "\nglVertex3f " << g.x1 << ' ' << g.y1 << ' '
        << g.top_z << "\n"
        << "glTexCoord2f " << g.s0 << ' ' << g.t1 << "\nglVertex3f " << g.x0 << ' ' << g.y1 << ' '
        << g.top_z << "\n";
    }
    t << "glEnd\n";
  }
  t << "glFinish\n";
  krv_test::ScratchDir dir;
  GLT_RefOptions options;
  options.width = w;
  options.height = h;
  options.png_path = dir.File("mesa.png");
  std::string out, error;
  ASSERT_EQ(gltrace_run_reference(t.str(), options, &out, &error), 0) << error;
  GLT_Image mesa;
  ASSERT_EQ(gltrace_png_read(options.png_path, &mesa, &error), 0) << error;
  long lit = 0;
  for (size_t i = 0; i < ours.rgba.size(); i += 4) lit += ours.rgba[i] > 100;
  EXPECT_GT(lit, 1000);  // the text is there at all
  int a = Unmatched(ours, mesa, 40), b = Unmatched(mesa, ours, 40);
  EXPECT_LE(a, int(lit / 50)) << "of " << lit;
  EXPECT_LE(b, int(lit / 50)) << "of " << lit;
  if (HasFailure()) {
    std::string keep = std::string(::testing::TempDir()) + "hud_text_";
    gltrace_png_write(keep + "ours.png", &ours, &error);
    gltrace_png_write(keep + "mesa.png", &mesa, &error);
  }
  RXI_prl_shutdown();
  KRV_glide_reset();
}

// The HUD's parts as the game draws them: in the channel's flat screen
// view of the area -1..1 by -0.78..0.78, on the Glide board. Each
// cross-hair is a small cross at the screen's centre, not a bar, and shows
// over a depth buffer that holds the nearest depth there is; every part of
// the model lies on the screen.
TEST_F(Hud, CrossHairsAreSmallCentredCrossesOverEverything) {
  ASSERT_NO_FATAL_FAILURE(RestartOnTheBoard(false));
  {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(ImportHudModel(), 1);
  }
  RX_OBI *hud = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("NEW_HUD3D", &hud), 0);
  ASSERT_NE(hud, nullptr);
  float box[6];
  int state = -1;
  ASSERT_EQ(RX_obi_inq_bound(hud, box, &state), 0);
  EXPECT_GE(box[0], -1.0f);
  EXPECT_LE(box[1], 1.0f);
  EXPECT_GE(box[2], -kHudAreaTop);
  EXPECT_LE(box[3], kHudAreaTop);

  int w = 0, h = 0;
  ASSERT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, nullptr), nullptr);
  for (const char *path : {".../cross", ".../cross2"}) {
    SCOPED_TRACE(path);
    RX_OBI *part = nullptr;
    ASSERT_EQ(RX_obi_find_child(hud, path, &part), 0);
    GLT_Image im;
    PixelBox b = DrawPartOnBoard(part, &im);
    ASSERT_EQ(im.width, w);
    int x0 = b.x0, x1 = b.x1, y0 = b.y0, y1 = b.y1;
    ASSERT_GE(x1, 0) << "nothing drawn";
    int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
    EXPECT_NEAR((x0 + x1) / 2.0, (w - 1) / 2.0, 2.0);
    EXPECT_NEAR((y0 + y1) / 2.0, (h - 1) / 2.0, 2.0);
    EXPECT_GE(cw, 24);
    EXPECT_LE(cw, 80);
    EXPECT_NEAR(cw, ch, 4) << cw << " x " << ch;
    const uint8_t *mid = &im.rgba[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
    EXPECT_LT(mid[0] + mid[1] + mid[2], 60);  // open in the middle
  }
  glDisable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  RX_obi_free(hud);
  RXI_prl_shutdown();
  KRV_glide_reset();
}

}  // namespace

namespace {

int overlay_callbacks;
int CountCallback() {
  overlay_callbacks++;
  return 0;
}

// With the HUD hidden the queued items still draw and no panel does; shown,
// the panels follow the queue.
TEST_F(HudPanels, TheOverlayDrainsTheQueueWhetherOrNotTheHudIsShown) {
  RunningScore = 42;
  overlay_callbacks = 0;
  ShowHud(0);
  QueueDisplay2D(CountCallback);
  written.clear();
  DrawHudOverlay(nullptr, nullptr);
  EXPECT_EQ(overlay_callbacks, 1);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(Display2DQueueCount(), 0);
  ShowHud(1);
  QueueDisplay2D(CountCallback);
  DrawHudOverlay(nullptr, nullptr);
  EXPECT_EQ(overlay_callbacks, 2);
  EXPECT_NE(Find(written, "0000042"), nullptr);
}

// The overlay's quads and lines show in their own colours over everything:
// whatever the draw pass left on (the scene's lights and fog, culling, the
// depth test) is off while the queue drains and on again afterwards.
GLboolean overlay_state[4];
int RecordOverlayState() {
  const GLenum caps[4] = {GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_DEPTH_TEST};
  for (int i = 0; i < 4; i++) overlay_state[i] = glIsEnabled(caps[i]);
  return 0;
}

TEST_F(Hud, TheOverlayDrawsUnlitUnfoggedUnculledOverTheScene) {
  ASSERT_NO_FATAL_FAILURE(RestartOnTheBoard(false));
  const GLenum caps[4] = {GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_DEPTH_TEST};
  for (GLenum cap : caps) glEnable(cap);
  ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
  QueueDisplay2D(RecordOverlayState);
  DrawHudOverlay(nullptr, nullptr);
  for (int i = 0; i < 4; i++) {
    EXPECT_FALSE(overlay_state[i]) << i;
    EXPECT_TRUE(glIsEnabled(caps[i])) << i;
    glDisable(caps[i]);
  }
  RXI_prl_shutdown();
  KRV_glide_reset();
}

// The overlay's text and radar are translucent however a model's display
// list drawn before it left blending and the alpha test (lists switch
// them behind the walk's back): off, or a threshold above the HUD's alpha
// of 0.5, gave solid bold text, or none. The state found is put back.
struct OverlayBlend {
  GLboolean blend, test;
  GLint src, dst, func;
  GLfloat ref;
};
OverlayBlend overlay_blend;
OverlayBlend ReadBlend() {
  OverlayBlend b{glIsEnabled(GL_BLEND), glIsEnabled(GL_ALPHA_TEST), 0, 0, 0, 0.0f};
  glGetIntegerv(GL_BLEND_SRC, &b.src);
  glGetIntegerv(GL_BLEND_DST, &b.dst);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &b.func);
  glGetFloatv(GL_ALPHA_TEST_REF, &b.ref);
  return b;
}
int RecordOverlayBlend() {
  overlay_blend = ReadBlend();
  return 0;
}

TEST_F(Hud, TheOverlayBlendsWhateverTheListsBeforeItLeft) {
  ASSERT_NO_FATAL_FAILURE(RestartOnTheBoard(false));
  struct Left {
    bool blend, test;
    GLenum src, dst, func;
    float ref;
  };
  const Left cases[] = {
      {false, false, GL_ONE, GL_ZERO, GL_ALWAYS, 0.0f},           // a list switched both off
      {false, true, GL_ONE, GL_ZERO, GL_GREATER, 0.5f},           // an alpha-tested model's threshold
      {true, true, GL_SRC_ALPHA, GL_ONE, GL_GEQUAL, 1.0f},        // additive glow, opaque-only test
  };
  for (const Left &c : cases) {
    c.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    c.test ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    glBlendFunc(c.src, c.dst);
    glAlphaFunc(c.func, c.ref);
    overlay_blend = {};
    QueueDisplay2D(RecordOverlayBlend);
    DrawHudOverlay(nullptr, nullptr);
    EXPECT_TRUE(overlay_blend.blend);
    EXPECT_EQ(overlay_blend.src, GLint(GL_SRC_ALPHA));
    EXPECT_EQ(overlay_blend.dst, GLint(GL_ONE_MINUS_SRC_ALPHA));
    // Any coverage at all passes: the HUD's faint text has alpha 0.45.
    if (overlay_blend.test) {
      EXPECT_EQ(overlay_blend.func, GLint(GL_NOTEQUAL));
      EXPECT_EQ(overlay_blend.ref, 0.0f);
    }
    const OverlayBlend after = ReadBlend();
    EXPECT_EQ(after.blend, GLboolean(c.blend));
    EXPECT_EQ(after.test, GLboolean(c.test));
    EXPECT_EQ(after.src, GLint(c.src));
    EXPECT_EQ(after.dst, GLint(c.dst));
    EXPECT_EQ(after.func, GLint(c.func));
    EXPECT_EQ(after.ref, c.ref);
  }
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  RXI_prl_shutdown();
  KRV_glide_reset();
}

}  // namespace

namespace {

// The pulse writes the HUD's slot 0 while the model lives, and only its own
// colour once the model is gone (the slots pointed into its lists).
// The needles and the compass turn about pivots of their own: whatever the
// gauges set from the player's speed, throttle and heading, each stays on
// its dial (within its reach about its pivot), and each compass letter
// goes round with the ring and stays upright.
TEST_F(Hud, TurnedPartsStayOnTheirDials) {
  ASSERT_NO_FATAL_FAILURE(RestartOnTheBoard(false));
  {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(ImportHudModel(), 1);
    InitHud3D();
  }
  HudState *s = HudStateRecord();
  ASSERT_NE(s, nullptr);
  SetHudLayout(3);
  ShowHud(1);
  int w = 0, h = 0;
  ASSERT_NE(KRV_glide_buffer(0, GR_BUFFER_BACKBUFFER, &w, &h, nullptr), nullptr);
  // Inside the dial's box, give or take a pixel of rasterising.
  auto on_dial = [&](const PixelBox &b, const HudDial &d) {
    float cx, cy;
    LayoutToBoard(d.x, d.z, w, h, &cx, &cy);
    const float rx = d.reach / 640.0f * 0.5f * float(w) + 1.5f;
    const float ry = d.reach / 640.0f / kHudAreaTop * 0.5f * float(h) + 1.5f;
    EXPECT_GE(b.x1, 0) << "nothing drawn";
    EXPECT_GE(float(b.x0), cx - rx);
    EXPECT_LE(float(b.x1), cx + rx);
    EXPECT_GE(float(b.y0), cy - ry);
    EXPECT_LE(float(b.y1), cy + ry);
  };
  GLT_Image im;
  const struct {
    float speed, throttle, heading;
  } states[] = {{0, 0, 0}, {60, 20000, 0.75f}, {1000, 40000, 1.5707964f},
                {-500, -32767, 2.5f}, {110, -10000, -2.0f}};
  for (const auto &st : states) {
    SCOPED_TRACE(::testing::Message() << "speed " << st.speed << " throttle " << st.throttle
                                      << " heading " << st.heading);
    PlayerState = {};
    PlayerState.ForwardSpeed = st.speed;
    PlayerState.BoostOffset = -st.throttle;  // the gauge reads minus the throttle
    PlayerState.Orientation[1] = st.heading;
    UpdateHud3D(nullptr, nullptr);
    float a = 0;
    RX_obi_inq_rotation_z(s->speed_needle, &a);
    EXPECT_FLOAT_EQ(a, HudSpeedAngle(st.speed));
    const struct {
      RX_OBI *part;
      const HudDial &dial;
    } dials[] = {{s->speed_needle, HUD_SPEED_DIAL},
                 {s->throttle_needle, HUD_THROTTLE_DIAL},
                 {s->compass_ring, HUD_COMPASS_DIAL}};
    for (const auto &d : dials) {
      SCOPED_TRACE(d.dial.part);
      on_dial(DrawPartOnBoard(d.part, &im), d.dial);
    }
    // Each letter where the ring, turned by minus the heading, carries it:
    // its cell's centre, taller than wide.
    RX_OBI *letters[4] = {s->letter_n, s->letter_e, s->letter_s, s->letter_w};
    for (int i = 0; i < 4; i++) {
      const HudCompassLetter &l = HUD_COMPASS_LETTER[i];
      SCOPED_TRACE(l.part);
      PixelBox b = DrawPartOnBoard(letters[i], &im);
      ASSERT_GE(b.x1, 0) << "nothing drawn";
      const float c = std::cos(-st.heading), sn = std::sin(-st.heading);
      const float dx = l.dx * c - l.dz * sn, dz = l.dx * sn + l.dz * c;
      float px, py;
      LayoutToBoard(HUD_COMPASS_DIAL.x + dx * HUD_COMPASS_LETTERS,
                    HUD_COMPASS_DIAL.z + dz * HUD_COMPASS_LETTERS, w, h, &px, &py);
      EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0, px, 1.5);
      EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, py, 1.5);
      EXPECT_GT(b.y1 - b.y0, b.x1 - b.x0 + 1) << "on its side";
    }
  }
  PlayerState = {};
  glDisable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  RXI_prl_shutdown();
  KRV_glide_reset();
}

TEST_F(Hud, PulseWritesSlotZeroOnlyWhileTheModelLives) {
  InitHud3D();
  int direction = 1;
  float start = 0.0f, c[4];
  HudPulseStep(&direction, &start, 0.25f);
  EXPECT_NEAR(HudSlot(0)[0], 0.5f, 1e-5f);
  EXPECT_NEAR(HudSlot(0)[2], 0.5f, 1e-5f);
  ReleaseHud3D();
  HudPulseStep(&direction, &start, 0.5f);
  HudPulseColour(c);
  EXPECT_NEAR(c[2], 1.0f, 1e-5f);
  EXPECT_EQ(StartColourPulse(8), -1);
}

}  // namespace
