// The key table: 256 callbacks by character code (Escape ends the run by
// default), the application's raw key hook called with toolkit key codes,
// the map from virtual keys to those codes, and the per-frame poll of the
// keyboard device and the console.

#include <poll.h>
#include <unistd.h>

#include "plat_public.h"
#include "rx_draw_local.h"
#include "rx_sys_local.h"
#include "win32.h"

namespace {

constexpr int RXP_KEYS = 256;
constexpr int RXP_KEY_ESCAPE = 27;

struct RXP_KbdState {
  int device_on;
  int initialised;
  int console_on;
  int console_suppressed;
  RX_KbdCallbackFn table[RXP_KEYS];
};

RXP_KbdState rxp_kbd;

int rxp_escape(int) { return RXI_sys_request_exit(); }

// Virtual keys with a toolkit key code (the IRIS device numbering).
struct RXP_KeyRow {
  uint16_t vk;
  int16_t code;
};

const RXP_KeyRow kKeyMap[] = {
    {VK_BACK, 61},       {VK_TAB, 9},          {VK_SHIFT, 6},        {VK_LSHIFT, 6},
    {VK_RSHIFT, 5},      {VK_CONTROL, 3},      {VK_LCONTROL, 3},     {VK_RCONTROL, 145},
    {VK_MENU, 143},      {VK_LMENU, 143},      {VK_RMENU, 144},      {VK_CAPITAL, 4},
    {VK_ESCAPE, 7},      {VK_SPACE, 83},       {VK_PRIOR, 163},      {VK_NEXT, 165},
    {VK_END, 164},       {VK_HOME, 162},       {VK_INSERT, 161},     {VK_DELETE, 62},
    {VK_LEFT, 73},       {VK_UP, 81},          {VK_RIGHT, 80},       {VK_DOWN, 74},
    {VK_NUMLOCK, 166},   {VK_SCROLL, 159},     {VK_MULTIPLY, 168},   {VK_ADD, 169},
    {VK_SUBTRACT, 76},   {VK_DECIMAL, 66},     {VK_OEM_1, 43},       {VK_OEM_PLUS, 54},
    {VK_OEM_COMMA, 45},  {VK_OEM_MINUS, 47},   {VK_OEM_PERIOD, 52},  {VK_OEM_2, 53},
    {VK_OEM_3, 55},      {VK_OEM_4, 49},       {VK_OEM_5, 57},       {VK_OEM_6, 56},
    {VK_OEM_7, 50},
};

const int16_t kDigits[10] = {46, 8, 14, 15, 22, 23, 30, 31, 38, 39};
const int16_t kKeypad[10] = {59, 58, 64, 65, 63, 69, 70, 67, 68, 75};
const int16_t kLetters[26] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44,
                              37, 41, 48, 10, 24, 12, 25, 33, 29, 16, 21, 32, 20};

bool rxp_console_key_waiting() {
  if (!isatty(STDIN_FILENO)) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

int RXI_kbd_map_key(unsigned vk, int extended) {
  if (vk == VK_RETURN) return extended ? 82 : 51;
  if (vk >= '0' && vk <= '9') return kDigits[vk - '0'];
  if (vk >= 'A' && vk <= 'Z') return kLetters[vk - 'A'];
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return kKeypad[vk - VK_NUMPAD0];
  if (vk >= VK_F1 && vk < VK_F1 + 12) return 146 + int(vk - VK_F1);
  for (const RXP_KeyRow &r : kKeyMap)
    if (r.vk == vk) return r.code;
  return -1;
}

int RX_kbd_reset() {
  for (RX_KbdCallbackFn &f : rxp_kbd.table) f = nullptr;
  rxp_kbd.table[RXP_KEY_ESCAPE] = rxp_escape;
  return 0;
}

int RXI_kbd_init() {
  rxp_kbd = RXP_KbdState{};
  const char *dev = PLAT_env_get("RX_ENV_DEV_KEYBOARD");
  rxp_kbd.device_on = (dev && *dev) ? 1 : 0;
  rxp_kbd.initialised = 1;
  rxp_kbd.console_on = 1;
  return RX_kbd_reset();
}

int RX_kbd_set_callback(int code, RX_KbdCallbackFn fn) {
  if (code < 0 || code >= RXP_KEYS) return -1;
  rxp_kbd.table[code] = fn;
  return 0;
}

int RX_kbd_inq_callback(int code, RX_KbdCallbackFn *fn) {
  if (code < 0 || code >= RXP_KEYS) {
    if (fn) *fn = nullptr;
    return -1;
  }
  if (fn) *fn = rxp_kbd.table[code];
  return 0;
}

int RX_kbd_dispatch(int code) {
  if (code < 0 || code >= RXP_KEYS || !rxp_kbd.table[code]) return -1;
  rxp_kbd.table[code](code);
  return 0;
}

int RX_kbd_call_hook(int key, int value) {
  RX_RawKeyFn hook = RXI_sys_record()->raw_key;
  return hook ? hook(key, value) : 0;
}

int RXI_kbd_poll() {
  // The keyboard device of this platform reports no key codes, so the device
  // read ends at once; the console gives one key a frame.
  if (rxp_kbd.console_on && !rxp_kbd.console_suppressed && rxp_console_key_waiting()) {
    unsigned char c = 0;
    if (read(STDIN_FILENO, &c, 1) == 1) {
      RX_kbd_dispatch(c);
      RX_kbd_call_hook(RX_KEY_CHARACTER, c);
    }
  }
  return 0;
}

int RXI_kbd_exit() { return 0; }
