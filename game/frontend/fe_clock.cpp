// The mission's start and its clock: the intro (the level's mission text and
// the sound "MISSION", waiting for fire), the countdown 3, 2, 1, 0 a second
// apart, then the clock: the time limit less the time since the start plus
// the time bonuses, with the "CLOCK" warning under 10 s. Network games
// start the clock at once.

#include <cstdio>

#include "fe_2d.h"
#include "fe_clock_local.h"
#include "fe_hud_public.h"
#include "fe_menu_public.h"
#include "fe_mission_text.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "net_public.h"
#include "plat_public.h"
#include "svc_public.h"

float MissionStartTime = -10000.0f;
float MissionTimeLeft = 1.0f;
int ClockWarningVoice = -1;
MissionClockState MissionClock = {-1.0f, 3, -10000.0f, 0.0f, {-1, -1}, 0, 0, 0};

namespace {

constexpr float CLOCK_RESET = -10000.0f;
constexpr float CLOCK_INTRO_AHEAD = 5000.0f;
constexpr float CLOCK_WARNING = 10.0f;
// The remaining time of a level without a limit: never 0.
constexpr float CLOCK_NO_LIMIT = 1.0f;
constexpr int CLOCK_MISSION_TEXTS = 5;
constexpr int CLOCK_FIRST_MISSION_TEXT = 42;
// The intro's two voices sound from either side of the world's centre.
constexpr float CLOCK_INTRO_POINTS[2][3] = {{-1000.0f, 0.0f, 0.0f}, {1000.0f, 0.0f, 0.0f}};
constexpr float CLOCK_INTRO_RANGE = 1000000.0f;

bool clock_fire() { return (ControlState.buttons & (CONTROL_FIRE_PRIMARY | CONTROL_FIRE_SECONDARY)) != 0; }

int clock_prompt() {
  DrawStringAligned(0.06f, 0.08f, TextByIndex(74), 0.0f, -0.95f, 1.0f, 0.1f, 0.0f, 1.0f);
  return 0;
}

void clock_stop_intro_voices() {
  for (int &v : MissionClock.intro_voice) {
    if (v >= 0) StopVoice(v);
    v = -1;
  }
}

// The game clock, in a network game on the host's time base.
float clock_now() {
  if (!NetGameActive) return GameClock;
  return GameClock - PauseOffset + NetSettings.game_clock;
}

void clock_warning(int on) {
  if (on && ClockWarningVoice == -1) {
    ClockWarningVoice = LoopSoundOn("CLOCK", nullptr, 5);
  } else if (!on && ClockWarningVoice != -1) {
    StopVoice(ClockWarningVoice);
    ClockWarningVoice = -1;
  }
}

// Intro and countdown over: the play's switches and the level's music.
void clock_play_switches() {
  LockTexturingSwitch(0, 0);
  SetTexturing(0, 1);  // on
  LockHudSwitch(0);
  ShowHud(1);
  SetHudLayout(3);
  LockPauseSwitch(0);
  SetPause(0);
  if (CurrentLevel >= 0 && GetMusicVolume() > 0) PlayCdTrack(CdTrackForLevel(CurrentLevel));
}

}  // namespace

int MissionIntro(int reset) {
  UpdateInput();
  MissionClockState &c = MissionClock;
  if (reset) {
    c.intro_voice[0] = c.intro_voice[1] = -1;
    c.intro_shown = 0;
    c.fire_latch = clock_fire() ? 1 : 0;
    LockTexturingSwitch(0, 0);
    SetTexturing(0, 1);  // on
    LockHudSwitch(0);
    ShowHud(0);
    LockHudSwitch(1);
    LockPauseSwitch(0);
    SetPause(0);
    return 0;
  }
  if (!c.intro_shown) {
    c.intro_shown = 1;
    for (int i = 0; i < 2; i++) {
      c.intro_voice[i] = PlaySoundAt("MISSION", CLOCK_INTRO_POINTS[i], 10);
      if (c.intro_voice[i] >= 0) {
        SetVoiceRange(c.intro_voice[i], CLOCK_INTRO_RANGE);
        SetVoiceFalloff(c.intro_voice[i], 0);
      }
    }
    if (CurrentLevel >= 0 && CurrentLevel < CLOCK_MISSION_TEXTS) {
      const char *text = TextByIndex(CLOCK_FIRST_MISSION_TEXT + CurrentLevel);
      if (text) MissionTextShow(-0.8f, 0.1f, 0.8f, nullptr, text, 1000000.0f, 0.05f, 0.05f, 0.076f, 14.0f);
    }
  }
  if (clock_fire() && !c.fire_latch) {
    clock_stop_intro_voices();
    MissionTextOff();
    return 1;
  }
  if (int(GameClock * 4.0f) & 1) QueueDisplay2D(clock_prompt);
  if (!clock_fire()) c.fire_latch = 0;
  return 0;
}

void SetMissionTimeLimit(float seconds) {
  LevelTimeLimit = seconds > 0.0f ? int(seconds) : 0;
  MissionTimeLeft = LevelTimeLimit > 0 ? float(LevelTimeLimit) : CLOCK_NO_LIMIT;
}

int MissionClockStart() {
  MissionStartTime = GameClock + CLOCK_INTRO_AHEAD;
  MissionTimeLeft = LevelTimeLimit > 0 ? float(LevelTimeLimit) : CLOCK_NO_LIMIT;
  MissionClock.bonus_total = 0.0f;
  MissionClock.over = 0;
  MissionIntro(1);
  return 0;
}

int MissionAddTime(float seconds) {
  MissionClock.bonus_total += seconds;
  return 0;
}

int MissionOver() { return MissionClock.over; }

void PrintVector(const char *label, const float *vector) {
  if (!vector) return;
  std::printf("%s   x=%f y=%f z=%f\n", label ? label : "", double(vector[0]), double(vector[1]),
              double(vector[2]));
}

int StartReticleSweep() {
  MissionClock.sweep_start = GameClock;
  return 0;
}

int UpdateMissionClock(int reset) {
  MissionClockState &c = MissionClock;
  if (reset) {
    CountDownShow(0);
    c.sweep_start = CLOCK_RESET;
    MissionStartTime = CLOCK_RESET;
    c.tick = -1.0f;
    c.digit = 3;
    ClockWarningVoice = -1;
  }
  if (!NetGameActive && PlayerState.Zone == 8) return 0;
  float now = clock_now();
  if (MissionStartTime > now) {
    if (NetGameActive) {
      MissionStartTime = now;
      c.tick = -1.0f;
      c.over = 1;
    } else {
      if (MissionIntro(0) != 1) return 0;
      c.tick = GameClock;
      CountDownShow(1);
      MissionStartTime = GameClock;
      CountDownFrame(3);
      c.digit = 2;
    }
    clock_play_switches();
  }
  if (c.tick == -1.0f) {
    // Without a time limit the time never runs out (the game ends a level
    // whose remaining time is 0): the remaining time keeps what the start
    // gave it.
    if (LevelTimeLimit <= 0) return 0;
    float left = float(LevelTimeLimit) - (now - MissionStartTime) + c.bonus_total;
    const bool was_running = MissionTimeLeft > 0.0f;
    MissionTimeLeft = left < 0.0f ? 0.0f : left;
    if (reset) return 0;
    // The play log notes the moment the time runs out, so that a whole-game
    // test can tell what a player reached on the clock.
    if (was_running && MissionTimeLeft == 0.0f) PLAT_play_log("clock", "out", LevelTimeLimit);
    clock_warning(MissionTimeLeft > 0.0f && MissionTimeLeft < CLOCK_WARNING && !PauseFlag);
    return 0;
  }
  if (GameClock - c.tick >= 1.0f) {
    if (c.digit < 0) {
      CountDownShow(0);
      PlaySoundOn("THUNDER", nullptr, 8);
      c.tick = -1.0f;
      MissionStartTime = GameClock;
      c.over = 1;
    } else {
      c.tick = GameClock;
      CountDownFrame(c.digit);
      c.digit--;
      StartReticleSweep();
    }
  }
  return 0;
}

void CLOCK_test_reset() {
  MissionStartTime = -10000.0f;
  MissionTimeLeft = 1.0f;
  ClockWarningVoice = -1;
  MissionClock = MissionClockState{-1.0f, 3, -10000.0f, 0.0f, {-1, -1}, 0, 0, 0};
}
