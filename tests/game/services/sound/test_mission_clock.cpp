// The mission's start on an injected clock: the intro waits for a fresh
// fire press, the countdown shows 3, 2, 1, 0 a second apart and the clock
// starts four seconds after fire; the "CLOCK" warning under 10 s, a time
// bonus, pause, no limit, a network game; the countdown's sweep.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fe_2d.h"
#include "fe_clock_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "gd_sound.h"
#include "sound_fixture.h"

namespace {

class MissionClockTest : public snd_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(SoundInit(), 0);
    std::vector<std::vector<uint8_t>> waves;
    const char *names[] = {"CLOCK.WAV", "THUNDER.WAV", "MISSION.WAV", "TARGET00.WAV"};
    for (const char *n : names) {
      std::vector<int16_t> pcm;
      GD_synth(GD_Synth{GD_SYNTH_SINE, 22050, 0.5, GD_pitch_for_name(n), 0, 0.5, 0, 1}, &pcm);
      waves.emplace_back();
      GD_samples_to_wave(pcm, 22050, 16, &waves.back());
    }
    std::vector<GD_S97Sound> list;
    for (size_t i = 0; i < waves.size(); i++) list.push_back({names[i], waves[i].data(), waves[i].size()});
    std::vector<uint8_t> bank;
    ASSERT_EQ(GD_write_s97(list.data(), int(list.size()), &bank), 0);
    ASSERT_EQ(LoadSoundBank(Write("clock.s97", bank).c_str(), 1, 1), 1);
    SwitchTestReset();
    SetInputKind(2);  // no device: the buttons are the test's
    ControlState = ControlStateRecord{};
    CLOCK_test_reset();
    Display2DReset();
    PlayerState.Zone = 1;
    NetGameActive = 0;
    PauseFlag = 0;
    saved_level_ = CurrentLevel;
    CurrentLevel = -1;
    LevelTimeLimit = 60;
    GameClock = 100.0f;
  }
  void TearDown() override {
    CLOCK_test_reset();
    Display2DReset();
    SwitchTestReset();
    LevelTimeLimit = 0;
    CurrentLevel = saved_level_;
    ControlState = ControlStateRecord{};
    SoundTest::TearDown();
  }
  // One game tick at the given time.
  void Tick(float t, int fire) {
    GameClock = t;
    ControlState.buttons = fire;
    UpdateMissionClock(0);
  }
  bool Playing(const char *name) {
    for (int v = 0; v < 64; v++) {
      int state = 0;
      char n[32] = {0};
      if (GetVoiceInfo(v, &state, n) >= 0 && state != VOICE_FREE && std::strcmp(n, name) == 0) return true;
    }
    return false;
  }
  // Through the intro and the countdown: fire at t, the clock runs at t + 4.
  void StartAt(float t) {
    UpdateMissionClock(1);
    MissionClockStart();
    Tick(t, 1);
    Tick(t + 0.01f, 0);
    for (float s = t + 1.0f; s <= t + 4.0f + 0.001f; s += 1.0f) Tick(s, 0);
    ASSERT_EQ(MissionClock.tick, -1.0f);
  }
  int saved_level_ = -1;
};

TEST_F(MissionClockTest, FireHeldFromBeforeWaitsForARelease) {
  ControlState.buttons = 1;  // held from the screen before
  UpdateMissionClock(1);
  MissionClockStart();
  EXPECT_EQ(HudShown, 0);
  for (float t = 100.0f; t < 102.0f; t += 0.1f) Tick(t, 1);
  EXPECT_GT(MissionStartTime, GameClock);  // still the intro
  EXPECT_TRUE(Playing("MISSION"));
  Tick(102.0f, 0);
  EXPECT_GT(MissionStartTime, GameClock);
  Tick(102.5f, 1);  // a fresh press starts the countdown
  EXPECT_FLOAT_EQ(MissionStartTime, 102.5f);
  EXPECT_FALSE(Playing("MISSION"));
  EXPECT_EQ(HudShown, 1);
  EXPECT_EQ(GetHudLayout(), 3);
}

TEST_F(MissionClockTest, DigitsASecondApartAndTheClockFourSecondsAfterFire) {
  UpdateMissionClock(1);
  MissionClockStart();
  Tick(100.0f, 0);
  Tick(100.5f, 1);  // fire: digit 3 shows, the next is 2
  EXPECT_EQ(MissionClock.digit, 2);
  EXPECT_FLOAT_EQ(MissionClock.tick, 100.5f);
  struct Step {
    float t;
    int next_digit;
    float sweep;
  } steps[] = {{101.4f, 2, -10000.0f}, {101.5f, 1, 101.5f}, {102.2f, 1, 101.5f},
               {102.5f, 0, 102.5f},    {103.5f, -1, 103.5f}};
  for (const Step &s : steps) {
    Tick(s.t, 0);
    EXPECT_EQ(MissionClock.digit, s.next_digit) << s.t;
    EXPECT_FLOAT_EQ(MissionClock.sweep_start, s.sweep) << s.t;
    EXPECT_NE(MissionClock.tick, -1.0f) << s.t;
    EXPECT_EQ(MissionOver(), 0);
  }
  Tick(104.4f, 0);
  EXPECT_NE(MissionClock.tick, -1.0f);
  Tick(104.5f, 0);  // four seconds after fire: "THUNDER" and the clock
  EXPECT_EQ(MissionClock.tick, -1.0f);
  EXPECT_FLOAT_EQ(MissionStartTime, 104.5f);
  EXPECT_EQ(MissionOver(), 1);
  EXPECT_TRUE(Playing("THUNDER"));
  Tick(114.5f, 0);
  EXPECT_NEAR(MissionTimeLeft, 50.0f, 1e-3);
}

TEST_F(MissionClockTest, WarningBonusPauseAndTheEnd) {
  StartAt(100.0f);  // the clock runs from 104
  Tick(150.0f, 0);  // 14 s left
  EXPECT_EQ(ClockWarningVoice, -1);
  Tick(159.0f, 0);  // 5 s left
  EXPECT_NEAR(MissionTimeLeft, 5.0f, 1e-3);
  EXPECT_NE(ClockWarningVoice, -1);
  EXPECT_TRUE(Playing("CLOCK"));
  MissionAddTime(30.0f);
  Tick(159.0f, 0);
  EXPECT_NEAR(MissionTimeLeft, 35.0f, 1e-3);
  EXPECT_EQ(ClockWarningVoice, -1);
  EXPECT_FALSE(Playing("CLOCK"));
  Tick(190.0f, 0);  // 4 s left: again, then paused
  EXPECT_NE(ClockWarningVoice, -1);
  PauseFlag = 1;
  Tick(190.0f, 0);
  EXPECT_EQ(ClockWarningVoice, -1);
  PauseFlag = 0;
  Tick(200.0f, 0);  // past the end: 0, never below
  EXPECT_EQ(MissionTimeLeft, 0.0f);
  EXPECT_EQ(ClockWarningVoice, -1);
}

// The play log notes each time the clock runs out ("clock out LIMIT"), once,
// and again after a time bonus has given time back and that too has run out.
TEST_F(MissionClockTest, TheRunOutGoesToThePlayLog) {
  const std::string path = dir.File("play.log");
  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  StartAt(100.0f);  // the clock runs from 104, 60 s
  Tick(163.0f, 0);
  const std::string before = krv_test::ReadFile(path);
  Tick(164.5f, 0);  // out
  Tick(165.0f, 0);
  Tick(166.0f, 0);
  const std::string once = krv_test::ReadFile(path);
  MissionAddTime(10.0f);
  Tick(170.0f, 0);  // running again
  Tick(180.0f, 0);  // out again
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  const std::string twice = krv_test::ReadFile(path);
  EXPECT_EQ(before, "");
  EXPECT_EQ(std::count(once.begin(), once.end(), '\n'), 1) << once;
  EXPECT_NE(once.find(": clock out 60\n"), std::string::npos) << once;
  EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 2) << twice;
}

TEST_F(MissionClockTest, NoLimitNoClockAndNoTimeOut) {
  LevelTimeLimit = 0;
  StartAt(100.0f);
  for (float t = 105.0f; t < 200.0f; t += 5.0f) {
    Tick(t, 0);
    EXPECT_GT(MissionTimeLeft, 0.0f) << t;  // the game ends a level at 0
    EXPECT_EQ(ClockWarningVoice, -1);
  }
}

TEST_F(MissionClockTest, ANetworkGameSkipsIntroAndCountdown) {
  NetGameActive = 1;
  UpdateMissionClock(1);
  MissionClockStart();
  Tick(100.0f, 0);
  EXPECT_EQ(MissionClock.tick, -1.0f);
  EXPECT_EQ(MissionOver(), 1);
  EXPECT_FALSE(Playing("MISSION"));
  EXPECT_EQ(HudShown, 1);
  NetGameActive = 0;
}

TEST_F(MissionClockTest, OutOfTheWorldNothingMoves) {
  UpdateMissionClock(1);
  MissionClockStart();
  PlayerState.Zone = 8;  // the menu's scene
  Tick(100.0f, 1);
  Tick(100.1f, 0);
  Tick(100.2f, 1);
  EXPECT_GT(MissionStartTime, GameClock);
}

struct Line {
  float x1, y1, x2, y2, c, s;
};
std::vector<Line> lines, turned;

TEST_F(MissionClockTest, TheSweepsRaysAndFrames) {
  RETICLE_test_set_writers(
      [](float a, float b, float c, float d) {
        lines.push_back({a, b, c, d, 0, 0});
        return 0;
      },
      [](float a, float b, float c, float d, float e, float f) {
        turned.push_back({a, b, c, d, e, f});
        return 0;
      });
  StartReticleSweep();  // at 100
  const double pi = 3.14159265358979;
  struct Case {
    float t;
    size_t rays;
    bool target;
  } cases[] = {{0.3f, 0, false}, {0.45f, 0, true}, {0.75f, 4, false}, {1.0f, 4, false},
               {1.4f, 4, false}, {1.5f, 0, false}, {4.5f, 0, false}};
  for (const Case &k : cases) {
    lines.clear();
    turned.clear();
    StopLevelVoices();
    GameClock = 100.0f + k.t;
    DrawTargetReticle();
    ASSERT_EQ(lines.size(), k.rays) << k.t;
    EXPECT_EQ(Playing("TARGET00"), k.target) << k.t;
    if (!k.rays) continue;
    const double p = std::min(1.0, (double(k.t) - 0.5) * 2.0), a = p * pi / 2;
    const double want[4][2] = {{320 - 400 * std::sin(a), 240 + 400 * std::cos(a)},
                               {320 + 400 * std::sin(a), 240 - 400 * std::cos(a)},
                               {320 - 400 * std::cos(a), 240 - 400 * std::sin(a)},
                               {320 + 400 * std::cos(a), 240 + 400 * std::sin(a)}};
    for (int i = 0; i < 4; i++) {
      EXPECT_FLOAT_EQ(lines[i].x1, 320.0f);
      EXPECT_FLOAT_EQ(lines[i].y1, 240.0f);
      EXPECT_NEAR(lines[i].x2, want[i][0], 1e-3) << k.t << " ray " << i;
      EXPECT_NEAR(lines[i].y2, want[i][1], 1e-3) << k.t << " ray " << i;
    }
    ASSERT_EQ(turned.size(), 8u);
    const double sizes[2] = {325 * p, 325 * std::max(0.0, p - 0.4)};
    for (int f = 0; f < 2; f++) {
      const Line &top = turned[4 * f];
      EXPECT_NEAR(top.y1, sizes[f], 1e-3);
      EXPECT_NEAR(top.x1, -0.6 * sizes[f], 1e-3);
      EXPECT_NEAR(top.x2, 0.6 * sizes[f], 1e-3);
      EXPECT_NEAR(top.c, std::cos(a), 1e-5);
      EXPECT_NEAR(top.s, std::sin(a), 1e-5);
      const Line &right = turned[4 * f + 3];
      EXPECT_NEAR(right.x1, sizes[f], 1e-3);
      EXPECT_NEAR(right.y1, -0.6 * sizes[f], 1e-3);
    }
  }
  // Paused: nothing.
  lines.clear();
  PauseFlag = 1;
  GameClock = 101.0f;
  DrawTargetReticle();
  EXPECT_TRUE(lines.empty());
  PauseFlag = 0;
  RETICLE_test_set_writers(nullptr, nullptr);
}

}  // namespace
