// Joysticks 0 and 1. With a display open they are SDL2's first two
// joysticks; headless they are the input script's, driven by its lines
//   FRAME joy 0|1 plug|unplug
//   FRAME joy 0|1 axis X|Y|Z|R|U|V VALUE     (0..65535)
//   FRAME joy 0|1 button N down|up           (1..10; button 1 is bit 0)
//   FRAME joy 0|1 hat ANGLE|centre           (hundredths of a degree, 0..35999)
// A scripted joystick has six axes, ten buttons and a hat; it starts
// unplugged, and unplugging puts it back at rest (axes 32767, no button,
// hat centred). A joystick that is not there answers JOYERR_UNPLUGGED.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "win32_input.h"
#include "winmm.h"
#include "winmm_testhooks.h"

#ifdef KRV_WINMM_HAVE_SDL
#include <SDL.h>
#endif

namespace {

constexpr int WMM_JOYS = 2;
constexpr int WMM_JOY_AXES = 6;
constexpr int WMM_JOY_BUTTONS = 10;
constexpr DWORD WMM_JOY_REST = 32767;

// What a joystick reads: the fields of a position record and its shape.
struct WMM_JoyState {
  bool present;
  DWORD axis[WMM_JOY_AXES];  // X Y Z R U V
  DWORD buttons;
  DWORD pov;
  int axes, button_count, hats;
  char name[32];
  WORD mid, pid;
};

// The script's line ops (arg[1]); an axis op carries its axis in arg[2]'s
// high half.
enum WMM_JoyOp { WMM_OP_PLUG, WMM_OP_UNPLUG, WMM_OP_AXIS, WMM_OP_DOWN, WMM_OP_UP, WMM_OP_HAT };

struct WMM_Joys {
  WMM_JoyState script[WMM_JOYS];
  WMM_JoySource source;
#ifdef KRV_WINMM_HAVE_SDL
  SDL_Joystick *sdl[WMM_JOYS];
  bool sdl_started;
#endif
};

WMM_Joys wmmj;

const char kAxisNames[WMM_JOY_AXES + 1] = "XYZRUV";

void wmm_joy_rest(WMM_JoyState *s, const char *name) {
  *s = WMM_JoyState{};
  for (DWORD &a : s->axis) a = WMM_JOY_REST;
  s->pov = JOY_POVCENTERED;
  s->axes = WMM_JOY_AXES;
  s->button_count = WMM_JOY_BUTTONS;
  s->hats = 1;
  snprintf(s->name, sizeof s->name, "%s", name);
}

void wmm_joy_script_rest() {
  wmm_joy_rest(&wmmj.script[0], "Krovane scripted joystick 1");
  wmm_joy_rest(&wmmj.script[1], "Krovane scripted joystick 2");
}

bool wmm_number(const char *t, long lo, long hi, long *out) {
  if (!t || !*t) return false;
  char *end = nullptr;
  long v = strtol(t, &end, 10);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int wmm_joy_parse(int argc, char **argv, int *arg, const char **reason) {
  long id = 0, v = 0;
  if (argc < 2 || !wmm_number(argv[0], 0, WMM_JOYS - 1, &id)) {
    *reason = "joy wants a joystick 0 or 1 and an event";
    return -1;
  }
  arg[0] = int(id);
  const char *what = argv[1];
  if (argc == 2 && strcasecmp(what, "plug") == 0) {
    arg[1] = WMM_OP_PLUG;
    return 0;
  }
  if (argc == 2 && strcasecmp(what, "unplug") == 0) {
    arg[1] = WMM_OP_UNPLUG;
    return 0;
  }
  if (argc == 4 && strcasecmp(what, "axis") == 0) {
    const char *at = strlen(argv[2]) == 1 ? strchr(kAxisNames, toupper(argv[2][0])) : nullptr;
    if (!at || !wmm_number(argv[3], 0, 65535, &v)) {
      *reason = "joy axis wants X, Y, Z, R, U or V and a value 0..65535";
      return -1;
    }
    arg[1] = WMM_OP_AXIS;
    arg[2] = int((at - kAxisNames) << 16 | v);
    return 0;
  }
  if (argc == 4 && strcasecmp(what, "button") == 0) {
    bool down = strcasecmp(argv[3], "down") == 0;
    if (!wmm_number(argv[2], 1, WMM_JOY_BUTTONS, &v) || (!down && strcasecmp(argv[3], "up") != 0)) {
      *reason = "joy button wants a button 1..10 and down or up";
      return -1;
    }
    arg[1] = down ? WMM_OP_DOWN : WMM_OP_UP;
    arg[2] = int(v);
    return 0;
  }
  if (argc == 3 && strcasecmp(what, "hat") == 0) {
    if (strcasecmp(argv[2], "centre") == 0) v = JOY_POVCENTERED;
    else if (!wmm_number(argv[2], 0, 35999, &v)) {
      *reason = "joy hat wants an angle 0..35999 or centre";
      return -1;
    }
    arg[1] = WMM_OP_HAT;
    arg[2] = int(v);
    return 0;
  }
  *reason = "joy wants plug, unplug, axis, button or hat";
  return -1;
}

void wmm_joy_post(HWND, const int *arg) {
  WMM_JoyState &s = wmmj.script[arg[0] & 1];
  switch (arg[1]) {
    case WMM_OP_PLUG:
      s.present = true;
      break;
    case WMM_OP_UNPLUG: {
      char name[sizeof s.name];
      memcpy(name, s.name, sizeof name);
      wmm_joy_rest(&s, name);
      break;
    }
    case WMM_OP_AXIS:
      s.axis[(arg[2] >> 16) % WMM_JOY_AXES] = DWORD(arg[2] & 0xFFFF);
      break;
    case WMM_OP_DOWN:
      s.buttons |= 1u << (arg[2] - 1);
      break;
    case WMM_OP_UP:
      s.buttons &= ~(1u << (arg[2] - 1));
      break;
    case WMM_OP_HAT:
      s.pov = DWORD(arg[2]);
      break;
    default:
      break;
  }
}

// The script must know the joystick's lines before it reads its file, so
// the kind is added when the program starts.
bool wmm_joy_kind_added = [] {
  wmm_joy_script_rest();
  return W32_input_script_add_kind("joy", wmm_joy_parse, wmm_joy_post) == 0;
}();

#ifdef KRV_WINMM_HAVE_SDL

bool wmm_use_sdl() {
  if (wmmj.source == WMM_JOY_SDL) return true;
  if (wmmj.source == WMM_JOY_SCRIPT) return false;
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// SDL's hat bits to an angle; opposite bits together read centred.
DWORD wmm_sdl_pov(Uint8 hat) {
  struct Dir {
    Uint8 bits;
    DWORD angle;
  };
  static const Dir kDirs[] = {
      {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},  {SDL_HAT_RIGHT, 9000},
      {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500},
      {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500},
  };
  for (const Dir &d : kDirs)
    if (d.bits == hat) return d.angle;
  return JOY_POVCENTERED;
}

// Reads SDL joystick `id` (device index) into `s`; false when there is none.
bool wmm_sdl_read(UINT id, WMM_JoyState *s) {
  if (!wmmj.sdl_started) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    wmmj.sdl_started = true;
  }
  SDL_JoystickUpdate();
  SDL_Joystick *&j = wmmj.sdl[id];
  if (int(id) >= SDL_NumJoysticks()) {
    if (j) SDL_JoystickClose(j);
    j = nullptr;
    return false;
  }
  // The device at this index may have changed since it was opened.
  if (j && (!SDL_JoystickGetAttached(j) ||
            SDL_JoystickInstanceID(j) != SDL_JoystickGetDeviceInstanceID(int(id)))) {
    SDL_JoystickClose(j);
    j = nullptr;
  }
  if (!j && !(j = SDL_JoystickOpen(int(id)))) return false;
  *s = WMM_JoyState{};
  s->present = true;
  s->axes = SDL_JoystickNumAxes(j);
  if (s->axes > WMM_JOY_AXES) s->axes = WMM_JOY_AXES;
  s->button_count = SDL_JoystickNumButtons(j);
  if (s->button_count > 32) s->button_count = 32;
  s->hats = SDL_JoystickNumHats(j) > 0 ? 1 : 0;
  for (int a = 0; a < WMM_JOY_AXES; a++)
    s->axis[a] = a < s->axes ? DWORD(SDL_JoystickGetAxis(j, a) + 32768) : WMM_JOY_REST;
  for (int b = 0; b < s->button_count; b++)
    if (SDL_JoystickGetButton(j, b)) s->buttons |= 1u << b;
  s->pov = s->hats ? wmm_sdl_pov(SDL_JoystickGetHat(j, 0)) : JOY_POVCENTERED;
  const char *name = SDL_JoystickName(j);
  snprintf(s->name, sizeof s->name, "%s", name ? name : "SDL joystick");
  s->mid = SDL_JoystickGetVendor(j);
  s->pid = SDL_JoystickGetProduct(j);
  return true;
}

#endif

// The joystick's state now; false when it is not there.
bool wmm_joy_read(UINT id, WMM_JoyState *s) {
  if (id >= UINT(WMM_JOYS)) return false;
#ifdef KRV_WINMM_HAVE_SDL
  if (wmm_use_sdl()) return wmm_sdl_read(id, s);
#endif
  *s = wmmj.script[id];
  return s->present;
}

}  // namespace

UINT joyGetNumDevs() { return WMM_JOYS; }

MMRESULT joyGetPosEx(UINT id, JOYINFOEX *info) {
  if (!info || info->dwSize != sizeof(JOYINFOEX)) return MMSYSERR_INVALPARAM;
  if (id >= UINT(WMM_JOYS)) return JOYERR_PARMS;
  WMM_JoyState s;
  if (!wmm_joy_read(id, &s)) return JOYERR_UNPLUGGED;
  DWORD *const fields[WMM_JOY_AXES] = {&info->dwXpos, &info->dwYpos, &info->dwZpos,
                                       &info->dwRpos, &info->dwUpos, &info->dwVpos};
  for (int a = 0; a < WMM_JOY_AXES; a++)
    if (info->dwFlags & (JOY_RETURNX << a)) *fields[a] = s.axis[a];
  if (info->dwFlags & JOY_RETURNBUTTONS) {
    info->dwButtons = s.buttons;
    info->dwButtonNumber = DWORD(__builtin_popcount(s.buttons));
  }
  if (info->dwFlags & JOY_RETURNPOV) info->dwPOV = s.pov;
  return JOYERR_NOERROR;
}

MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA *caps, UINT size) {
  if (!caps || size != sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
  if (id >= UINT(WMM_JOYS)) return JOYERR_PARMS;
  WMM_JoyState s;
  if (!wmm_joy_read(id, &s)) return JOYERR_UNPLUGGED;
  *caps = JOYCAPSA{};
  caps->wMid = s.mid;
  caps->wPid = s.pid;
  snprintf(caps->szPname, sizeof caps->szPname, "%s", s.name);
  caps->wXmax = caps->wYmax = caps->wZmax = 65535;
  caps->wRmax = caps->wUmax = caps->wVmax = 65535;
  caps->wNumButtons = UINT(s.button_count);
  caps->wMaxButtons = 32;
  caps->wPeriodMin = 10;
  caps->wPeriodMax = 1000;
  caps->wNumAxes = UINT(s.axes);
  caps->wMaxAxes = WMM_JOY_AXES;
  // Axes beyond X and Y, in order, each with its flag.
  static const UINT kAxisCaps[WMM_JOY_AXES] = {0, 0, JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU,
                                               JOYCAPS_HASV};
  for (int a = 0; a < s.axes; a++) caps->wCaps |= kAxisCaps[a];
  if (s.hats) caps->wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR | JOYCAPS_POVCTS;
  return JOYERR_NOERROR;
}

void WMM_test_joy_source(WMM_JoySource source) { wmmj.source = source; }

void WMM_test_joy_reset() {
  wmm_joy_script_rest();
#ifdef KRV_WINMM_HAVE_SDL
  for (SDL_Joystick *&j : wmmj.sdl) {
    if (j && wmmj.sdl_started) SDL_JoystickClose(j);
    j = nullptr;
  }
  if (wmmj.sdl_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  wmmj.sdl_started = false;
#endif
  (void)wmm_joy_kind_added;
}
