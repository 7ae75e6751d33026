// The five control profiles: for each of the 21 control slots a binding
// (kind and value) and the axis response bytes (dead zone, power, gain).
// The options file keeps them; until it is built they hold the defaults.

#include <cstring>

#include "svc_public.h"

int ControlProfileInUse;
ControlProfileRecord ControlProfiles[CONTROL_PROFILES];

namespace {

struct ProfileDefault {
  uint8_t kind[CONTROL_SLOTS];
  int32_t value[CONTROL_SLOTS];
  uint8_t dead_zone[CONTROL_SLOTS];
};

const ProfileDefault kDefaults[CONTROL_PROFILES] = {
    // 0: keys only.
    {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0x35, 0x2c, 0x34, 0x2d, 0xa1, 0x3e, 0x46, 0x3f, 0x45, 0x44, 0x3b, 0x52, 0x1b, 0xa2, 0xa4,
      0x50, 0x49, 0x4a, 0x19, 0xa3, 0xa5},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // 1: joystick 0's axes for turning and thrust, its buttons for fire.
    {{1, 1, 1, 1, 1, 1, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0x51, 0x4a, 0x50, 0x49, 0xa3, 0xa5, 1, 2, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40,
      0x19, 0xa2, 0xa4},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // 2: joystick 0 throughout, its hat on slots 4 and 5.
    {{4, 4, 4, 4, 6, 6, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2},
     {6, 5, 8, 7, 0, 4, 1, 2, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40, 0x19, 2, 3},
     {8, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // 3: joystick 0's six axes.
    {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2},
     {6, 5, 9, 0xa, 0xc, 0xb, 7, 8, 3, 4, 0, 1, 0x1b, 0x44, 0x45, 0x46, 0x3f, 0x40, 0x19, 2, 3},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // 4: nothing bound.
    {},
};

int scan_result;

void profile_default(int p) {
  ControlProfileRecord &r = ControlProfiles[p];
  r = ControlProfileRecord{};
  const ProfileDefault &d = kDefaults[p];
  // Profile 4 is all zero; the others have every mode and sensitivity 1.
  bool bound = p != CONTROL_PROFILES - 1;
  for (int s = 0; s < CONTROL_SLOTS; s++) {
    r.kind[s] = d.kind[s];
    r.value[s] = d.value[s];
    r.dead_zone[s] = d.dead_zone[s];
    r.mode[s] = bound ? 1 : 0;
    r.sensitivity[s] = bound ? 1 : 0;
  }
}

bool profiles_ready = [] {
  ResetControlProfiles(1);
  return true;
}();

}  // namespace

void ResetControlProfiles(int all) {
  if (all) {
    for (int p = 0; p < CONTROL_PROFILES; p++) profile_default(p);
  } else {
    profile_default(ControlProfileInUse);
  }
  (void)profiles_ready;
}

int SelectControlProfile(int profile) {
  if (profile >= 0 && profile < CONTROL_PROFILES) ControlProfileInUse = profile;
  return ControlProfileInUse;
}

int ScanBindingDevices(int rescan) {
  if (!rescan) return scan_result;
  const ControlProfileRecord &r = ControlProfiles[ControlProfileInUse];
  int devices = 0;
  for (int s = 0; s < CONTROL_SLOTS - 1; s++) {  // the first 20 bindings
    int k = r.kind[s];
    if (k == BIND_BUTTON_JOY0 || k == BIND_AXIS_JOY0 || k == BIND_HAT_JOY0) devices |= 1;
    if (k == BIND_BUTTON_JOY0 + 1 || k == BIND_AXIS_JOY0 + 1 || k == BIND_HAT_JOY0 + 1) devices |= 2;
  }
  scan_result = devices;
  return devices;
}

int GetJoystickAxisSettings(int slot, ControlBinding *out) {
  if (slot < 0 || slot >= CONTROL_SLOTS) {
    *out = ControlBinding{};
    return -1;
  }
  const ControlProfileRecord &r = ControlProfiles[ControlProfileInUse];
  out->kind = r.kind[slot];
  out->value = r.value[slot];
  out->dead_zone = r.dead_zone[slot] * 1000;
  out->mode = r.mode[slot];
  out->gain = float(r.sensitivity[slot] + 3) / 3.0f;
  return 0;
}
