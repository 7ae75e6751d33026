// Joystick reads that need no control profile: the control-configuration
// screens' "press what you want to bind" poll, menu navigation from both
// joysticks, and the input update's arcade stick and dead zones.

#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_math.h"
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

namespace {

// The two joysticks' records, kept between frames.
JOYINFOEX joy_records[2];
int hud_slot_was_active;

constexpr int32_t FULL = 32765;
constexpr int32_t FULL_TURN = 21843;  // 32765 / 1.5 for the key-held slots 6 to 9

bool button_down(int joystick, int index) {
  if (index < 0 || index > 31) return false;
  return (joy_records[joystick].dwButtons >> index) & 1;
}

// A key held, a button pressed or (exact) a hat at code × 4500.
bool slot_active(const ControlBinding &b) {
  switch (b.kind) {
    case BIND_KEY: return IsKeyDown(b.value) != 0;
    case BIND_BUTTON_JOY0:
    case BIND_BUTTON_JOY0 + 1: return button_down(b.kind - BIND_BUTTON_JOY0, b.value);
    case BIND_HAT_JOY0:
    case BIND_HAT_JOY0 + 1:
      return joy_records[b.kind - BIND_HAT_JOY0].dwPOV == DWORD(b.value * 4500);
    default: return false;
  }
}

// Joystick 0's hat also takes the neighbouring diagonals for up and down.
bool hat0_active(int code, DWORD pov) {
  if (pov == DWORD(code * 4500)) return true;
  if (code == 0) return pov == 4500 || pov == 31500;
  if (code == 4) return pov == 13500 || pov == 22500;
  return false;
}

// One slot of an axis pair applied with its full value (sign included).
void apply_axis_slot(int slot, int32_t full, int32_t *axis) {
  ControlBinding b;
  GetJoystickAxisSettings(slot, &b);
  bool turn_slot = slot >= 6 && slot <= 9;
  switch (b.kind) {
    case BIND_KEY:
      if (IsKeyDown(b.value)) *axis = turn_slot ? (full > 0 ? FULL_TURN : -FULL_TURN) : full;
      break;
    case BIND_BUTTON_JOY0:
    case BIND_BUTTON_JOY0 + 1:
      if (button_down(b.kind - BIND_BUTTON_JOY0, b.value)) *axis = full;
      break;
    case BIND_AXIS_JOY0:
    case BIND_AXIS_JOY0 + 1: {
      if (b.value < 1 || b.value > 12) break;
      long raw = long(joy_records[b.kind - BIND_AXIS_JOY0].*kBindAxes[(b.value - 1) / 2].field);
      long deviation = b.value % 2 ? raw - JOY_CENTRE : JOY_CENTRE - raw;
      // The axis always takes the response, also when it is 0.
      *axis = int32_t(AxisResponse(int(deviation), b.dead_zone, b.mode, b.gain));
      break;
    }
    case BIND_HAT_JOY0:
      if (hat0_active(b.value, joy_records[0].dwPOV)) *axis = full;
      break;
    case BIND_HAT_JOY0 + 1:
      if (joy_records[1].dwPOV == DWORD(b.value * 4500)) *axis = full;
      break;
    default:
      break;
  }
}

void apply_pair(int negative, int positive, int32_t *axis) {
  apply_axis_slot(negative, -FULL, axis);
  apply_axis_slot(positive, FULL, axis);  // an active positive slot wins
}

// A button slot sets or clears its bit; unbound and axis slots leave it.
void apply_button_slot(int slot, int bit) {
  ControlBinding b;
  GetJoystickAxisSettings(slot, &b);
  if (b.kind == BIND_NONE || b.kind == BIND_AXIS_JOY0 || b.kind == BIND_AXIS_JOY0 + 1) return;
  if (slot_active(b)) ControlState.buttons |= bit;
  else ControlState.buttons &= ~bit;
}

bool view_slot_active(int slot) {
  ControlBinding b;
  GetJoystickAxisSettings(slot, &b);
  return slot_active(b);
}

// Mouse and keyboard: the pointer's offset from the screen centre turns and
// pitches, the left and right buttons fire; the profile's keys add the rest.
int32_t mouse_axis(float v) {
  int32_t a = int32_t(v);  // toward zero
  if (a > -1000 && a < 1000) return 0;
  return a < -FULL ? -FULL : a > FULL ? FULL : a;
}

void read_mouse() {
  ControlStateRecord &c = ControlState;
  c.axis3 = c.axis4 = c.axis5 = c.axis6 = 0;
  c.buttons = 0;
  UpdatePointer();
  c.axis2 = mouse_axis(PointerX * -20000.0f * MouseSensitivityX);
  c.axis1 = mouse_axis(PointerY * 20000.0f * MouseYFactor * MouseSensitivityY);
  if (MouseButtons & 1) c.buttons |= 0x1;
  if (MouseButtons & 4) c.buttons |= 0x2;
}

}  // namespace

int ReadJoystick() {
  ControlStateRecord &c = ControlState;
  if (InputKind == 3) {
    read_mouse();
  } else {
    int devices = ScanBindingDevices(1);
    for (int j = 0; j < 2; j++) {
      if (!(devices & (1 << j))) continue;
      JOYINFOEX &r = joy_records[j];
      r.dwSize = sizeof r;
      r.dwFlags = JOY_RETURNALL;
      if (joyGetPosEx(UINT(j), &r) != JOYERR_NOERROR)
        r.dwXpos = r.dwYpos = r.dwZpos = r.dwRpos = r.dwUpos = r.dwVpos = DWORD(JOY_CENTRE);
    }
    c.axis1 = c.axis2 = c.axis3 = c.axis4 = c.axis5 = c.axis6 = 0;
    apply_pair(8, 9, &c.axis1);
    apply_pair(6, 7, &c.axis2);
    apply_button_slot(10, 0x1);
    apply_button_slot(11, 0x2);
  }
  apply_pair(0, 1, &c.axis6);
  apply_pair(2, 3, &c.axis4);
  apply_pair(4, 5, &c.axis5);
  apply_button_slot(13, 0x4);
  apply_button_slot(14, 0x8);
  apply_button_slot(19, 0x40);
  apply_button_slot(20, 0x80);
  c.viewRequest = 0;
  if (view_slot_active(15)) c.viewRequest = 2;
  if (view_slot_active(16)) c.viewRequest = 6;
  if (view_slot_active(17)) c.viewRequest = 4;
  // The HUD layout steps on the frame its input becomes active.
  int hud = view_slot_active(12);
  if (hud && !hud_slot_was_active) CycleHudLayout();
  hud_slot_was_active = hud;
  return 0;
}

void InputTestReset() {
  ControlState = ControlStateRecord{};
  ArcadeStickGain = 40.0f;
  previous_buttons = 0;
  hud_slot_was_active = 0;
  for (JOYINFOEX &r : joy_records) r = JOYINFOEX{};
}
