// The keyboard as the US layout has it: scan codes of virtual keys, the
// characters TranslateMessage makes of them with Shift and Caps Lock, and
// the thread's key state, which follows the key messages as they are taken
// from the queue.

#include "win32.h"
#include "win32_local.h"

namespace {

// Two constant tables, searched from the front, give a virtual key's character and scan code,
// while one global state remembers which keys are down and whether Caps Lock is on.
// W32P_key_message_taken writes that state when PeekMessageA removes a key message, so a key still
// waiting in the queue does not count as down. W32P_translate_key reads the state to make a
// WM_CHAR from a WM_KEYDOWN. Messages therefore have to be removed in order before they are
// translated, or Shift and Caps Lock would lag behind the letter.
struct W32_KeyChar {
  UINT vk;
  char plain, shifted;
};

// Keys whose character depends on Shift alone (letters also follow Caps
// Lock and are handled apart).
const W32_KeyChar kChars[] = {
    {'0', '0', ')'},          {'1', '1', '!'},          {'2', '2', '@'},
    {'3', '3', '#'},          {'4', '4', '$'},          {'5', '5', '%'},
    {'6', '6', '^'},          {'7', '7', '&'},          {'8', '8', '*'},
    {'9', '9', '('},          {VK_SPACE, ' ', ' '},     {VK_RETURN, '\r', '\r'},
    {VK_BACK, '\b', '\b'},    {VK_TAB, '\t', '\t'},     {VK_ESCAPE, 27, 27},
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},    {VK_MULTIPLY, '*', '*'},
    {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},
};

// Scan codes (set 1) of the keys a script or the display can send.
struct W32_KeyScan {
  UINT vk;
  uint8_t scan;
};

// Keys may share a code: Home and keypad 7 are both 0x47, and only the extended bit of a message
// can tell them apart. F11 and F12 (0x57, 0x58) do not follow F10 (0x44), so the codes are listed,
// not computed.
const W32_KeyScan kScans[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06},
    {'6', 0x07}, {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C},
    {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11},
    {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18},
    {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B}, {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D},
    {VK_LCONTROL, 0x1D}, {VK_RCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
    {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26},
    {VK_OEM_1, 0x27}, {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A},
    {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30},
    {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38}, {VK_LMENU, 0x38},
    {VK_RMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F1 + 1, 0x3C},
    {VK_F1 + 2, 0x3D}, {VK_F1 + 3, 0x3E}, {VK_F1 + 4, 0x3F}, {VK_F1 + 5, 0x40},
    {VK_F1 + 6, 0x41}, {VK_F1 + 7, 0x42}, {VK_F1 + 8, 0x43}, {VK_F1 + 9, 0x44},
    {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49},
    {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D}, {VK_ADD, 0x4E}, {VK_END, 0x4F},
    {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    {VK_DECIMAL, 0x53}, {VK_F1 + 10, 0x57}, {VK_F1 + 11, 0x58}, {VK_DIVIDE, 0x35},
    {VK_NUMPAD0 + 7, 0x47}, {VK_NUMPAD0 + 8, 0x48}, {VK_NUMPAD0 + 9, 0x49},
    {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C}, {VK_NUMPAD0 + 6, 0x4D},
    {VK_NUMPAD0 + 1, 0x4F}, {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51},
    {VK_NUMPAD0, 0x52},
};

struct W32_KeyState {
  uint8_t down[256];
  bool caps;  // Caps Lock toggled on
};

W32_KeyState w32k;

bool w32_down(UINT vk) { return vk < 256 && w32k.down[vk]; }

}  // namespace

// A key without a row gives 0, which W32_input_post_key then places in the scan code bits as it
// is.
int W32_key_scan_code(UINT vk) {
  for (const W32_KeyScan &k : kScans)
    if (k.vk == vk) return k.scan;
  return 0;
}

// Returns -1 when the key makes no character. Control changes letters only; with any other key it
// is ignored.
int W32_key_char(UINT vk, bool shift, bool caps, bool control) {
  if (vk >= 'A' && vk <= 'Z') {
    // Control with C gives 'C' - 'A' + 1 = 3, whatever Shift and Caps Lock say.
    if (control) return int(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: with both on, A gives 'a'.
    return (shift != caps) ? int(vk) : int(vk - 'A' + 'a');
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return int('0' + (vk - VK_NUMPAD0));
  for (const W32_KeyChar &k : kChars)
    if (k.vk == vk) return (uint8_t)(shift ? k.shifted : k.plain);
  return -1;
}

void W32P_key_message_taken(const MSG &m) {
  if (m.message != WM_KEYDOWN && m.message != WM_KEYUP) return;
  // The mask keeps the index inside the 256 entries of the key table.
  UINT vk = UINT(m.wParam) & 0xff;
  bool down = m.message == WM_KEYDOWN;
  // This has to come before the new state is stored: a repeated WM_KEYDOWN finds the key already
  // down and does not toggle Caps Lock again.
  if (down && vk == VK_CAPITAL && !w32k.down[vk]) w32k.caps = !w32k.caps;
  w32k.down[vk] = down ? 1 : 0;
  // The generic Shift, Control and Alt keys are down while either side is.
  struct Side {
    UINT generic, left, right;
  };
  static const Side kSides[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                {VK_MENU, VK_LMENU, VK_RMENU}};
  // Releasing left Shift while right Shift is held leaves VK_SHIFT down. A message that names the
  // generic key itself sets only that entry and leaves both sides alone.
  for (const Side &s : kSides) {
    if (vk == s.left || vk == s.right) w32k.down[s.generic] = w32k.down[s.left] || w32k.down[s.right];
  }
}

// Bit 15 means down, which makes the result negative; bit 0 is the toggle, kept for Caps Lock
// alone. Caps Lock held and on gives 0x8001.
int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  int16_t v = w32_down(UINT(vk)) ? int16_t(0x8000) : 0;
  if (vk == int(VK_CAPITAL) && w32k.caps) v |= 1;
  return v;
}

// Fills out only when it returns TRUE; the window, time and lParam of the key message carry over
// to the WM_CHAR.
BOOL W32P_translate_key(const MSG *msg, MSG *out) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = UINT(msg->wParam);
  bool alt = w32_down(VK_MENU);
  if (alt) return FALSE;  // Alt combinations are system keys, not characters
  int ch = W32_key_char(vk, w32_down(VK_SHIFT), w32k.caps, w32_down(VK_CONTROL));
  if (ch < 0) return FALSE;
  *out = *msg;
  out->message = WM_CHAR;
  out->wParam = WPARAM(ch);
  return TRUE;
}

// Turns Caps Lock off as well as releasing the keys.
void W32P_key_state_reset() { w32k = W32_KeyState{}; }
