// The display switches: pause (and the freeze that follows it), the HUD
// and its layout, texturing, the statistics overlay, the input kind, the
// quit request and cheat flag 3. Pause, HUD and texturing can be locked
// (kind 2) and unlocked (kind 3), so that a screen can hold a state the
// player's keys cannot change.
#pragma once

constexpr int SWITCH_LOCK = 2;
constexpr int SWITCH_UNLOCK = 3;
constexpr int SWITCH_TOGGLE = -1;

extern int HudShown;

int SetPause(int kind);
int LockPauseSwitch(int lock);
// 1 while a screen holds the pause switch (menus over a game, the results).
int PauseSwitchLocked();
int ToggleFreeze();
int ShowHud(int kind);
int LockHudSwitch(int lock);
int SetHudLayout(int layout);
int GetHudLayout();
int CycleHudLayout();
int SetTexturing(int value, int kind);
int LockTexturingSwitch(int value, int lock);
int ToggleStatsOverlay();
int SetInputKind(int kind);
int QuitRequest(int set, int value);
int CheatFlag3();  // the third typed code's flag (svc_keyhandler.cpp)

// What the switches' side effects reach, replaceable by tests: the shared
// counter's reset, the HUD's layout and the toolkit's texture system.
struct SwitchHooks {
  int (*shared_counter_reset)();
  int (*apply_hud_layout)();
  int (*set_texturing)(int on);
};
void SwitchSetHooks(const SwitchHooks *hooks);  // null: the game's own
void SwitchTestReset();
