// The menus' key bits (rising edges of the arrow, enter and escape keys and
// of the joystick's axes and fire button), value stepping, the item table
// of the option and controls screens, and the screens' full-screen images.

#include <cstdlib>
#include <cstring>

#include "fe_menu_local.h"
#include "fe_public.h"
#include "fe_menu_public.h"
#include "g_screen.h"
#include "game_start_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

// An axis counts as pushed only beyond this value either way; exactly 18000 is still at rest.
constexpr int MENU_AXIS_LIMIT = 18000;
constexpr int MENU_BACK_KEY = 7;  // escape in the game's key codes

// One reading of all the inputs; key presses are found by comparing two of these.
struct MenuKeyState {
  int arrows, fire, enter, back, axis1, axis2, mouse;
  float px, py;
};
// The reading of the last MenuKeys call, shared by the screens that call it.
MenuKeyState menu_previous;
bool menu_pointer_seen;  // the mouse has moved over a menu screen

MenuKeyState menu_now() {
  MenuKeyState s{};
  // The four low bits are used unchanged as MENU_UP, MENU_DOWN, MENU_LEFT and MENU_RIGHT (1, 2, 4,
  // 8).
  s.arrows = ArrowKeyBits & 15;
  s.fire = ControlState.buttons & 1;
  s.enter = SelectKeyBits & 1;
  s.back = IsKeyDown(MENU_BACK_KEY);
  s.axis1 = ControlState.axis1;
  s.axis2 = ControlState.axis2;
  s.mouse = MouseButtons & 1;
  // Must come before the two reads below, or they would give the pointer's previous place.
  UpdatePointer();
  s.px = PointerX;
  s.py = PointerY;
  return s;
}

}  // namespace

// Reports what changed since the previous call, so a screen calls it once a frame and passes the
// bits on: a second call straight after would find the presses already used up.
int MenuKeys(int reset) {
  const ControlProfileRecord &p = ControlProfiles[ControlProfileInUse];
  // The axes give moves only when entry 8 of the profile in use is bound to something other than a
  // key; the fire button below selects either way.
  bool joystick = p.kind[8] != BIND_KEY;
  if (joystick && ControlProfileInUse != 0) PollMenuJoysticks();
  MenuKeyState now = menu_now();
  MenuKeyState was = menu_previous;
  // Stored before the reset returns, so a key still held from the last screen is not taken as a
  // new press on the next one.
  menu_previous = now;
  if (reset) return 0;
  // Bits set now and clear before: from 1 to 5 only 4 is reported, the key still held is not.
  int keys = now.arrows & ~was.arrows;
  if (joystick) {
    // An axis gives one move per push: from 17000 to 19000 is a move up, staying at 19000 is
    // nothing, and it must come back to 18000 or less before it can count again.
    if (now.axis1 > MENU_AXIS_LIMIT && was.axis1 <= MENU_AXIS_LIMIT) keys |= MENU_UP;
    if (now.axis1 < -MENU_AXIS_LIMIT && was.axis1 >= -MENU_AXIS_LIMIT) keys |= MENU_DOWN;
    if (now.axis2 < -MENU_AXIS_LIMIT && was.axis2 >= -MENU_AXIS_LIMIT) keys |= MENU_RIGHT;
    if (now.axis2 > MENU_AXIS_LIMIT && was.axis2 <= MENU_AXIS_LIMIT) keys |= MENU_LEFT;
  }
  // Each source has its own edge, so enter still selects while the fire button is held down.
  if ((now.fire && !was.fire) || (now.enter && !was.enter)) keys |= MENU_SELECT;
  if (now.back && !was.back) keys |= MENU_BACK;
  if (now.mouse && !was.mouse) keys |= MENU_CLICK;
  // A reset returns before this, so a pointer that moved between screens does not count as seen;
  // once set, the flag lasts until the test reset.
  if (now.px != was.px || now.py != was.py) {
    keys |= MENU_POINT;
    menu_pointer_seen = true;
  }
  return keys;
}

int MenuMouse(int keys, int pointed, int *cursor) {
  // Only a click moves the cursor: a pointer merely passing over the items
  // (or resting where the last screen left it) does not take the cursor
  // from the keys.
  if (pointed < 0 || !(keys & MENU_CLICK)) return keys;
  // The sound marks a change of item only, while a click on the item already under the cursor
  // still selects it below.
  if (*cursor != pointed) {
    *cursor = pointed;
    MenuSound("TARGET00");
  }
  return keys | MENU_SELECT;
}

void MenuDrawPointer() {
  if (menu_pointer_seen) DrawPointer();
}

// Clamps at the ends instead of wrapping: with n 5, a step up from 4 stays at 4. Opposite keys
// together cancel out, and a value already out of range is pulled in even without a key.
int StepOption(int8_t *value, int n, int keys) {
  int v = *value;
  if (keys & (MENU_UP | MENU_RIGHT)) v++;
  if (keys & (MENU_DOWN | MENU_LEFT)) v--;
  if (v > n - 1) v = n - 1;
  // The lower limit is applied last, so an n of 0 gives 0 and not -1.
  if (v < 0) v = 0;
  *value = int8_t(v);
  return v;
}

// Rows 0..19 the option screen, 20..47 the controls screen (row 18 empty).
const MenuCell MenuItems[MENU_ITEMS] = {
    {-0.895f, 0.536f, -0.516f, 0.585f, {11, 4, 3, 1}},
    {-0.407f, 0.536f, -0.025f, 0.585f, {1, 10, 0, 2}},
    {0.093f, 0.542f, 0.432f, 0.591f, {19, 12, 1, 3}},
    {0.568f, 0.542f, 0.893f, 0.591f, {19, 12, 2, 0}},
    {-0.741f, 0.261f, -0.684f, 0.316f, {0, 5, 13, 12}},
    {-0.741f, 0.162f, -0.684f, 0.212f, {4, 6, 13, 12}},
    {-0.741f, 0.097f, -0.684f, 0.149f, {5, 7, 13, 12}},
    {-0.741f, 0.035f, -0.684f, 0.085f, {6, 8, 13, 13}},
    {-0.741f, -0.025f, -0.684f, 0.024f, {7, 9, 13, 13}},
    {-0.741f, -0.088f, -0.684f, -0.040f, {8, 11, 13, 14}},
    {0.030f, 0.368f, 0.069f, 0.441f, {1, 12, 4, 2}},
    {-0.901f, -0.488f, -0.368f, -0.440f, {9, 0, 19, 19}},
    {0.345f, 0.212f, 0.425f, 0.296f, {10, 13, 4, 4}},
    {0.142f, -0.007f, 0.670f, 0.045f, {12, 14, 7, 4}},
    {0.248f, -0.155f, 0.538f, -0.104f, {13, 15, 9, 4}},
    {0.248f, -0.240f, 0.538f, -0.190f, {14, 16, 9, 4}},
    {0.248f, -0.321f, 0.538f, -0.271f, {15, 19, 11, 4}},
    {0.802f, -0.335f, 0.837f, 0.403f, {3, 19, 12, 4}},
    {0.0f, 0.0f, 0.0f, 0.0f, {18, 18, 18, 18}},
    {0.139f, -0.738f, 0.177f, -0.485f, {16, 2, 11, 11}},
    {-0.895f, 0.475f, -0.554f, 0.527f, {30, 21, 47, 31}},
    {-0.895f, 0.308f, -0.554f, 0.361f, {20, 22, 47, 31}},
    {-0.895f, 0.242f, -0.554f, 0.290f, {21, 23, 47, 32}},
    {-0.895f, 0.171f, -0.554f, 0.220f, {22, 24, 47, 40}},
    {-0.895f, 0.099f, -0.554f, 0.149f, {23, 25, 47, 41}},
    {-0.895f, 0.029f, -0.554f, 0.079f, {24, 26, 47, 41}},
    {-0.895f, -0.043f, -0.554f, 0.007f, {25, 27, 42, 36}},
    {-0.895f, -0.185f, -0.554f, -0.135f, {26, 28, 42, 38}},
    {-0.895f, -0.256f, -0.554f, -0.207f, {27, 29, 43, 34}},
    {-0.895f, -0.324f, -0.554f, -0.277f, {28, 30, 43, 35}},
    {-0.895f, -0.398f, -0.554f, -0.347f, {29, 20, 44, 33}},
    {-0.296f, 0.311f, 0.041f, 0.361f, {45, 32, 21, 47}},
    {-0.296f, 0.238f, 0.041f, 0.291f, {31, 40, 22, 47}},
    {-0.296f, -0.400f, 0.041f, -0.348f, {35, 45, 30, 44}},
    {-0.296f, -0.260f, 0.041f, -0.206f, {38, 35, 28, 43}},
    {-0.296f, -0.326f, 0.041f, -0.277f, {34, 33, 29, 43}},
    {-0.296f, -0.045f, 0.041f, 0.007f, {41, 37, 26, 42}},
    {-0.296f, -0.117f, 0.041f, -0.065f, {36, 38, 27, 42}},
    {-0.296f, -0.187f, 0.041f, -0.136f, {37, 34, 27, 42}},
    {-0.296f, -0.471f, 0.041f, -0.419f, {33, 45, 30, 44}},
    {-0.296f, 0.168f, 0.041f, 0.219f, {32, 41, 23, 47}},
    {-0.296f, 0.095f, 0.041f, 0.147f, {40, 36, 24, 47}},
    {0.482f, -0.103f, 0.856f, -0.053f, {47, 43, 37, 27}},
    {0.482f, -0.271f, 0.856f, -0.223f, {42, 44, 34, 28}},
    {0.482f, -0.443f, 0.856f, -0.393f, {43, 46, 33, 30}},
    {-0.049f, -0.698f, 0.044f, -0.602f, {33, 31, 30, 46}},
    {0.297f, -0.698f, 0.390f, -0.602f, {44, 47, 45, 45}},
    {0.399f, 0.090f, 0.857f, 0.705f, {46, 42, 31, 20}},
};

// The image is loaded into the frame buffer and then copied out to memory, from where
// MenuScreenBlit can draw it each frame. The struct owns the copy until a call with 0 frees it.
int MenuScreenLoad(MenuScreenImage *s, int what) {
  if (what == 2) what = s->pixels ? 0 : 1;
  if (what == 0) {
    std::free(s->pixels);
    s->pixels = nullptr;
    return 0;
  }
  // Done even when the image is already in memory, since the mode may have changed in between.
  if (s->mode1) SetScreenMode(1);
  if (!s->pixels) {
    uint16_t *pixels = static_cast<uint16_t *>(std::malloc(SCREEN_IMAGE_BYTES));
    if (!pixels) return 0;
    // The two calls below take opposite flags for the same buffer: with back set the load gets 1
    // and the grab 0, so they must be changed together.
    int buffer = s->back ? 0 : 1;
    if (LoadScreenImage(s->path, s->back ? 1 : 0, 0) && GrabScreenImage(pixels, buffer)) {
      // Set only after both steps succeeded, so a non-null pointer always means a complete image.
      s->pixels = pixels;
    } else {
      std::free(pixels);  // the screen stays as it was
    }
  }
  // Takes the present key state as the starting point, so the press that opened this screen does
  // not also act on it.
  MenuKeys(1);
  return s->pixels != nullptr;
}

void MenuScreenBlit(const MenuScreenImage *s) {
  if (s->pixels) BlitScreenImage(s->pixels, 0);
}

int MenuSound(const char *name) { return PlaySoundOnce(name, nullptr, 10); }

// The voice has to be started first, as its number is what the frequency is set by. The main menu
// lowers the pitch with the cursor: 22000 for item 0, 16000 for item 6.
int MenuSoundAt(const char *name, float hertz) {
  int v = PlaySoundOnce(name, nullptr, 10);
  SetVoiceFrequency(v, hertz);
  return v;
}

bool MenuBlinkOn() { return int(GameClock * 4.0f) & 1; }

// Changes every 250 ms: 1100 ms gives 4, off, and 1300 ms gives 5, on.
bool MenuTickBlinkOn() { return int(double(GetTickCount()) * 0.004) & 1; }

// Unlike MenuKeys(1) this forgets the held keys, so one that is down at the next MenuKeys(0)
// counts as newly pressed.
void MENU_test_reset_keys() {
  menu_previous = MenuKeyState{};
  menu_pointer_seen = false;
}

