// Joystick reads that need no control profile: the control-configuration
// screens' "press what you want to bind" poll, menu navigation from both
// joysticks, and the input update's arcade stick and dead zones.

#include "game_start_public.h"
#include "svc_public.h"
#include "winmm.h"

ControlStateRecord ControlState;

namespace {

constexpr long JOY_CENTRE = 32765;
constexpr long MENU_CENTRE = 32000;  // the menus' own centre
constexpr long BIND_THRESHOLD = 16000;

// Axis k (X Y Z R U V) of a record, and the capability it needs (0: none).
struct BindAxis {
  DWORD JOYINFOEX::*field;
  UINT caps;
};
const BindAxis kBindAxes[6] = {
    {&JOYINFOEX::dwXpos, 0},
    {&JOYINFOEX::dwYpos, 0},
    {&JOYINFOEX::dwZpos, JOYCAPS_HASZ},
    {&JOYINFOEX::dwRpos, JOYCAPS_HASR},
    {&JOYINFOEX::dwUpos, JOYCAPS_HASU},
    {&JOYINFOEX::dwVpos, JOYCAPS_HASV},
};

bool read_joystick(int joystick, JOYINFOEX *j) {
  *j = JOYINFOEX{};
  j->dwSize = sizeof *j;
  j->dwFlags = JOY_RETURNALL;
  return joyGetPosEx(UINT(joystick), j) == JOYERR_NOERROR;
}

}  // namespace

int PollJoystickBinding(int joystick, int buttons_only, int *out_kind, int *out_code) {
  *out_kind = 0;
  *out_code = 0;
  JOYINFOEX j;
  if (!read_joystick(joystick, &j)) return 0;
  DWORD buttons = j.dwButtons & 0x3FF;
  JOYCAPSA caps{};
  if (joyGetDevCapsA(UINT(joystick), &caps, sizeof caps) != JOYERR_NOERROR) caps.wCaps = 0;
  int code = 0;
  if (!buttons_only) {
    // A later axis overrides an earlier one.
    for (int k = 0; k < 6; k++) {
      if (kBindAxes[k].caps && !(caps.wCaps & kBindAxes[k].caps)) continue;
      long deviation = long(j.*kBindAxes[k].field) - JOY_CENTRE;
      if (deviation > BIND_THRESHOLD) code = 2 * k + 1;
      else if (deviation < -BIND_THRESHOLD) code = 2 * k + 2;
    }
  }
  if (code) {
    *out_kind = joystick + BIND_AXIS_JOY0;
    *out_code = code;
  } else if (buttons) {
    *out_kind = joystick + BIND_BUTTON_JOY0;
    *out_code = __builtin_ctz(buttons);
  } else if ((caps.wCaps & (JOYCAPS_HASPOV | JOYCAPS_POV4DIR)) && j.dwPOV != JOY_POVCENTERED) {
    *out_kind = joystick + BIND_HAT_JOY0;
    static const DWORD kAngles[4] = {0, 9000, 18000, 27000};
    for (int d = 0; d < 4; d++)
      if (j.dwPOV == kAngles[d]) *out_code = 2 * d;
  }
  return 0;
}

int PollMenuJoysticks() {
  JOYINFOEX j;
  if (read_joystick(0, &j)) {
    ControlState.axis1 = int32_t(MENU_CENTRE - long(j.dwYpos));
    ControlState.axis2 = int32_t(MENU_CENTRE - long(j.dwXpos));
    ControlState.buttons = int32_t(j.dwButtons & 0x3FF);
  } else {
    ControlState.axis1 = ControlState.axis2 = ControlState.buttons = 0;
  }
  if (read_joystick(1, &j)) {
    ControlState.axis1 += int32_t(MENU_CENTRE - long(j.dwYpos));
    ControlState.axis2 += int32_t(MENU_CENTRE - long(j.dwXpos));
    ControlState.buttons |= int32_t(j.dwButtons);
  }
  return 0;
}

float ArcadeStickGain = 40.0f;

namespace {

int previous_buttons;

// The arcade stick on the second joystick: its six axes around the centre
// and its raw button word. A stick that does not answer reads centred with
// no button down.
void read_arcade_stick() {
  JOYINFOEX j;
  if (!read_joystick(1, &j)) {
    j.dwXpos = j.dwYpos = j.dwZpos = j.dwRpos = j.dwUpos = j.dwVpos = DWORD(JOY_CENTRE);
    j.dwButtons = 0;
  }
  ControlStateRecord &c = ControlState;
  c.axis4 = int32_t(long(j.dwUpos) - JOY_CENTRE);
  c.axis5 = int32_t(long(j.dwVpos) - JOY_CENTRE);
  c.axis6 = int32_t(JOY_CENTRE - long(j.dwZpos));
  c.axis1 = int32_t(long(j.dwYpos) - JOY_CENTRE);
  c.axis2 = int32_t(long(j.dwRpos) - JOY_CENTRE);
  c.axis3 = int32_t(JOY_CENTRE - long(j.dwXpos));
  c.buttons = int32_t(j.dwButtons);
  if (StickFlip) {
    c.axis4 = -c.axis4;
    c.axis6 = -c.axis6;
    c.axis1 = -c.axis1;
    c.axis3 = -c.axis3;
  }
  if (c.buttons != previous_buttons) {
    if (c.buttons & 0x8) ArcadeStickGain *= 2;
    if (c.buttons & 0x10) ArcadeStickGain *= 0.5f;
  }
}

int32_t dead_zone(int32_t v, int32_t zone) { return v >= -zone && v <= zone ? 0 : v; }

}  // namespace

int UpdateInput() {
  if (InputKind == 0 || InputKind == 3) return ReadJoystick();
  ControlState.viewRequest = 0;
  if (InputKind == 1) read_arcade_stick();
  previous_buttons = ControlState.buttons;
  ControlStateRecord &c = ControlState;
  c.axis1 = dead_zone(c.axis1, 1299);
  c.axis2 = dead_zone(c.axis2, 1299);
  c.axis4 = dead_zone(c.axis4, 1299);
  c.axis5 = dead_zone(c.axis5, 1299);
  c.axis6 = dead_zone(c.axis6, 1299);
  c.axis3 = dead_zone(c.axis3, 1349);
  return InputKind;
}

// The control profiles' slots are not built yet: the state stays as it is.
int ReadJoystick() {
  GAME_not_built("control profiles: not built yet, joysticks and keys do not steer");
  return 0;
}

void InputTestReset() {
  ControlState = ControlStateRecord{};
  ArcadeStickGain = 40.0f;
  previous_buttons = 0;
}
