// The game's key state and key names: one bit per key code (0..169), the
// code of the last key pressed, and a name of at most 8 characters per code
// for the control menus.

#include <cstring>

#include "game_start_public.h"
#include "svc_public.h"

// Keeps the polled key state apart from the event stream: SetKeyDown writes the bits and IsKeyDown
// reads them, both by code. While a message is typed, events go to KeyHoldEvent instead, which
// notes only pending releases, and KeyReleaseHeld later applies them to the bits. The names are a
// separate table that InitKeyNames fills through SetKeyName, so until it has run GetKeyName hands
// out empty strings.
int LastKeyDown;

namespace {

// The word count rounds up: 170 codes need (170 + 31) / 32 = 6 words.
uint32_t svc_key_bits[(KEY_CODES + 31) / 32];
// Keys released while a message was typed: they read up once it ends.
uint32_t svc_key_released[(KEY_CODES + 31) / 32];
// Room for an 8-character name and its end.
char svc_key_names[KEY_CODES][KEY_NAME_MAX + 1];

struct SVC_KeyName {
  int code;
  const char *name;
};

const SVC_KeyName kKeyNames[] = {
    {3, "ctrl"},
    {4, "capslock"},
    {6, "shift"},
    {8, "1"},
    {9, "tab"},
    {10, "q"},
    {11, "a"},
    {12, "s"},
    {14, "2"},
    {15, "3"},
    {16, "w"},
    {17, "e"},
    {18, "d"},
    {19, "f"},
    {20, "z"},
    {21, "x"},
    {22, "4"},
    {23, "5"},
    {24, "r"},
    {25, "t"},
    {26, "g"},
    {27, "h"},
    {28, "c"},
    {29, "v"},
    {30, "6"},
    {31, "7"},
    {32, "y"},
    {33, "u"},
    {34, "j"},
    {35, "k"},
    {36, "b"},
    {37, "n"},
    {38, "8"},
    {39, "9"},
    {40, "i"},
    {41, "o"},
    {42, "l"},
    {43, ";"},
    {44, "m"},
    {45, "comma"},
    {46, "0"},
    {47, "-"},
    {48, "p"},
    {49, "["},
    {50, "quote"},
    {51, "return"},
    {52, "."},
    {53, "/"},
    {54, "="},
    {56, "]"},
    {57, "bkslash"},
    {58, "1 num"},
    {59, "0 num"},
    {61, "bkspace"},
    {62, "del"},
    {63, "4 num"},
    {64, "2 num"},
    {65, "3 num"},
    {66, ". num"},
    {67, "7 num"},
    {68, "8 num"},
    {69, "5 num"},
    {70, "6 num"},
    {73, "left"},
    {74, "down"},
    {75, "9 num"},
    {76, "- num"},
    {80, "right"},
    {81, "up"},
    {82, "ret num"},
    {83, "space"},
    {146, "F1"},
    {147, "F2"},
    {148, "F3"},
    {149, "F4"},
    {150, "F5"},
    {151, "F6"},
    {152, "F7"},
    {153, "F8"},
    {154, "F9"},
    {156, "F11"},
    {157, "F12"},
    {159, "scrlock"},
    {161, "insert"},
    {162, "home"},
    {163, "pg up"},
    {164, "end"},
    {165, "pg down"},
    {166, "numlock"},
    {168, "* num"},
    {169, "+ num"},
};

}  // namespace

// Code 83 lands in word 83 >> 5 = 2 at bit 83 & 31 = 19. A release of any key zeroes LastKeyDown,
// even while another key is still held.
int SetKeyDown(int code, int down) {
  if (code < 0 || code >= KEY_CODES) return 0;
  uint32_t bit = 1u << (code & 31);
  if (down) {
    svc_key_bits[code >> 5] |= bit;
    LastKeyDown = code;
  } else {
    svc_key_bits[code >> 5] &= ~bit;
    LastKeyDown = 0;
  }
  return 0;
}

int IsKeyDown(int code) {
  if (code < 0 || code >= KEY_CODES) return 0;
  return (svc_key_bits[code >> 5] >> (code & 31)) & 1;
}

// Code 0 is refused here though it has a key bit. A code without a name still returns 1, with an
// empty string; the pointer leads into the table, so a later SetKeyName changes the text behind
// it.
int GetKeyName(int code, const char **out) {
  if (code <= 0 || code >= KEY_CODES || !out) return 0;
  *out = svc_key_names[code];
  return 1;
}

int SetKeyName(const char *name, int code) {
  if (code <= 0 || code >= KEY_CODES || !name) return 0;
  // A longer name is cut: the entry holds 8 characters.
  size_t n = strnlen(name, KEY_NAME_MAX);
  memcpy(svc_key_names[code], name, n);
  svc_key_names[code][n] = '\0';
  // The count includes the terminator: "ctrl" gives 5, and 0 is left to mean a refused call.
  return int(n) + 1;
}

int InitKeyNames() {
  GAME_trace("InitKeyNames");
  memset(svc_key_names, 0, sizeof svc_key_names);
  for (const SVC_KeyName &k : kKeyNames) SetKeyName(k.name, k.code);
  return 0;
}

void KeyHoldEvent(int code, int down) {
  if (code < 0 || code >= KEY_CODES) return;
  uint32_t bit = 1u << (code & 31);
  // A new press cancels the pending release, so a key let go and pressed again during the message
  // still reads down afterwards.
  if (down) svc_key_released[code >> 5] &= ~bit;
  else svc_key_released[code >> 5] |= bit;
}

void KeyReleaseHeld() {
  for (int code = 0; code < KEY_CODES; code++)
    if ((svc_key_released[code >> 5] >> (code & 31)) & 1) SetKeyDown(code, 0);
  // Without this, the same releases would be applied again after the next message.
  memset(svc_key_released, 0, sizeof svc_key_released);
}

void KeyTestReset() {
  memset(svc_key_bits, 0, sizeof svc_key_bits);
  memset(svc_key_released, 0, sizeof svc_key_released);
  memset(svc_key_names, 0, sizeof svc_key_names);
  LastKeyDown = 0;
  // Drops tap releases still waiting in the key hook, which a later KeyFrameStart would otherwise
  // deliver into the cleared state.
  KeyTapsTestReset();
}
