// The display switches. Pause, freeze and the statistics overlay are the
// words the frame and the behaviours already read (fe_hud.cpp); the input
// kind is the one the command line sets.

#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_scene.h"
#include "game_start_public.h"
#include "rx_public.h"

int HudShown;

namespace {

struct SwitchState {
  int pause_locked;
  int hud_locked;
  int texturing_locked;
  int hud_layout;
  int quit;
};

SwitchState sw;

// Pausing starts the shared unit count afresh.
int sw_reset_counter() { return SharedCounter(-1); }
int sw_texturing(int on) { return RX_sys_set_system_state(1, on ? 1 : 0); }

const SwitchHooks kGameHooks = {sw_reset_counter, ApplyHudLayout, sw_texturing};
SwitchHooks sw_hooks = kGameHooks;

}  // namespace

int SetPause(int kind) {
  if (kind == SWITCH_LOCK || kind == SWITCH_UNLOCK) {
    sw.pause_locked = kind == SWITCH_LOCK;
    return 0;
  }
  if (sw.pause_locked) return 0;
  if (kind == SWITCH_TOGGLE) {
    if (PauseFlag > 1) return 0;  // a caller's own value is left alone
    PauseFlag = !PauseFlag;
  } else {
    PauseFlag = kind;
  }
  BehaviourFreeze = PauseFlag;
  return PauseFlag ? sw_hooks.shared_counter_reset() : 0;
}

int LockPauseSwitch(int lock) { return SetPause(lock ? SWITCH_LOCK : SWITCH_UNLOCK); }

int PauseSwitchLocked() { return sw.pause_locked; }

int ToggleFreeze() {
  BehaviourFreeze = !BehaviourFreeze;
  return BehaviourFreeze;
}

int ShowHud(int kind) {
  if (kind == SWITCH_LOCK || kind == SWITCH_UNLOCK) {
    sw.hud_locked = kind == SWITCH_LOCK;
    return 0;
  }
  if (sw.hud_locked) return 0;
  HudShown = kind;
  return sw_hooks.apply_hud_layout();
}

int LockHudSwitch(int lock) { return ShowHud(lock ? SWITCH_LOCK : SWITCH_UNLOCK); }

int SetHudLayout(int layout) {
  sw.hud_layout = layout;
  return sw_hooks.apply_hud_layout();
}

int GetHudLayout() { return sw.hud_layout; }

int CycleHudLayout() {
  if (sw.hud_locked) return 0;
  // A layout set out of range still steps into 0..3.
  sw.hud_layout = ((sw.hud_layout + 1) % 4 + 4) % 4;
  return ShowHud(sw.hud_layout != 0);
}

int SetTexturing(int value, int kind) {
  if (kind == SWITCH_LOCK || kind == SWITCH_UNLOCK) {
    sw.texturing_locked = kind == SWITCH_LOCK;
    return value;
  }
  if (!sw.texturing_locked) sw_hooks.set_texturing(kind != 0);
  return value;
}

int LockTexturingSwitch(int value, int lock) {
  return SetTexturing(value, lock ? SWITCH_LOCK : SWITCH_UNLOCK);
}

int ToggleStatsOverlay() {
  StatsOverlayOn = !StatsOverlayOn;
  return StatsOverlayOn;
}

int SetInputKind(int kind) {
  InputKind = kind;
  return kind;
}

int QuitRequest(int set, int value) {
  if (set) sw.quit = value;
  return sw.quit;
}

void SwitchSetHooks(const SwitchHooks *hooks) { sw_hooks = hooks ? *hooks : kGameHooks; }

void SwitchTestReset() {
  sw = SwitchState{};
  sw_hooks = kGameHooks;
  HudShown = 0;
  PauseFlag = BehaviourFreeze = StatsOverlayOn = 0;
}
