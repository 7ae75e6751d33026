// Text entry (chat messages and codes typed in play) and the mouse buttons
// the raw key hook keeps.

#include <cstring>

#include "svc_public.h"

// Turns key codes into typed text kept in the single record te. BeginTextEntry empties it and sets
// its limit, TextEntryKey then edits it one key at a time, and EndTextEntry clears the active flag
// and lets the held-back key releases through. TextEntryKey does not test that flag, so the caller
// decides when keys count as text.
int MouseButtons;
int CodeEntryActive;

namespace {

struct TextEntry {
  // At the limit of 253, a newline, the cursor mark and the terminator bring the total to exactly
  // 256.
  char buffer[256];
  int count;
  int maximum;
  int cursor;
  int active;
};

TextEntry te;

// The key code that types each character 32..90 (0: none).
const unsigned char kCharMap[59] = {
    // ' ' ! " # $ % & ' ( ) * + , - . /
    83, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 47, 0, 0,
    // 0..9
    46, 8, 14, 15, 22, 23, 30, 31, 38, 39,
    // : ; < = > ? @
    0, 0, 0, 0, 0, 0, 0,
    // A..Z
    11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44, 37, 41, 48, 10, 24, 12, 25, 33, 29, 16,
    21, 32, 20};

struct PadDigit {
  int code;
  char digit;
};
const PadDigit kPadDigits[] = {{59, '0'}, {58, '1'}, {64, '2'}, {65, '3'}, {63, '4'},
                               {69, '5'}, {70, '6'}, {67, '7'}, {68, '8'}, {75, '9'}};

void te_append(char c) {
  te.buffer[te.count++] = c;
  te.buffer[te.count] = '\0';
}

}  // namespace

int BeginTextEntry(int cursor, int max_length) {
  te.count = 0;
  te.buffer[0] = '\0';
  te.cursor = cursor;
  te.maximum = max_length < TEXT_ENTRY_MAX ? (max_length < 0 ? 0 : max_length) : TEXT_ENTRY_MAX;
  te.active = 1;
  return 0;
}

int EndTextEntry() {
  te.active = 0;
  KeyReleaseHeld();
  return 0;
}

int TextEntryActive() { return te.active; }
const char *GetTextEntry() { return te.buffer; }
int GetTextEntryLength() { return te.count; }

int TextEntryKey(int code) {
  // Code 0 would otherwise match the table's empty entries and type '!', the first of them.
  if (code != 0) {
    for (int c = 32; c <= 90; c++) {
      if (kCharMap[c - 32] == code) {
        if (te.count < te.maximum) te_append(char(c));
        break;
      }
    }
  }
  if (code == 61 && te.count > 0) te.count--;
  // This also wipes a cursor mark left by the previous key, as the count leaves it out.
  te.buffer[te.count] = '\0';
  if (code == 51 || code == 82) {
    // One newline fits even in a full buffer.
    if (te.count <= te.maximum) te_append('\n');
  } else if (te.count < te.maximum) {
    for (const PadDigit &d : kPadDigits)
      if (d.code == code) te_append(d.digit);
  }
  if (te.cursor) {
    te.buffer[te.count] = '-';
    te.buffer[te.count + 1] = '\0';
  }
  return 0;
}

void TextEntryTestReset() {
  te = TextEntry{};
  MouseButtons = 0;
  CodeEntryActive = 0;
}
