// Options, the mission clock and score, effects and the
// other front-end state the game core reads. The HUD's drawing, the menus
// and the effects' pictures belong to the front end's own modules; here is
// the state and the bookkeeping the game core's calls rely on.

#include <cstdio>
#include <cstring>

#include "fe_fx_screen.h"
#include "fe_mission_text.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "game_start_public.h"

int PauseFlag;
int BehaviourFreeze;
int StatsOverlayOn;
int MenuSceneShown;
int RunningScore;
void *MessageWindow;

namespace {

constexpr int FE_HUD_OPTIONS = 8;

int fe_hud_options[FE_HUD_OPTIONS];
int fe_fail_effects;

}  // namespace

int HudOption(int index, int value) {
  if (index < 0 || index >= FE_HUD_OPTIONS) return -1;
  fe_hud_options[index] = value;
  return 0;
}

int HudOptionValue(int index) {
  return index >= 0 && index < FE_HUD_OPTIONS ? fe_hud_options[index] : 0;
}

// The start-up of effects: every effect stopped, every material flash slot
// free; the game's init goes on (a 0 here would end it).
int EffectsInit() {
  GAME_trace("EffectsInit");
  EffectsReset();
  return fe_fail_effects ? 0 : 1;
}

void FE_test_fail_effects(int fail) { fe_fail_effects = fail; }

void FE_reset() {
  OptionScreenMode = 1;
  OptionScreenModeZeroRead = 0;
  OptionSound = 1;
  PauseFlag = 0;
  StatsOverlayOn = 0;
  MusicVolume = 0;
  MenuSceneShown = 0;
  CLOCK_test_reset();
  RunningScore = 0;
  Display2DReset();
  std::memset(fe_hud_options, 0, sizeof fe_hud_options);
  fe_fail_effects = 0;
  NodeTableReset();
}
