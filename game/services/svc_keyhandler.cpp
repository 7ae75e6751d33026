// The game's own keys, behind the raw key hook: typed codes, the menus'
// direction and select bits, pause and the statistics overlay, control
// profiles and input kinds, the chat keys of a network game, and the
// debug keys that only a game started with the debug option answers.

#include <cstring>

#include "fe_switch_public.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "svc_public.h"

int ArrowKeyBits;
int SelectKeyBits;
int ChatRecipient = -1;
float ChatRecipientTime;
int CodeFlagHidden;
int AllLevelsUnlocked;

namespace {

constexpr int CODE_SLOTS = 10;
constexpr int CODE_LENGTH = 20;
constexpr float CHAT_PICK_SECONDS = 5.0f;
constexpr int KEY_MOUSE_CODE = 513;  // passed to the text entry as a release
constexpr int KEY_KILL_ALL = 156;      // "F11"
constexpr int KEY_PORTAL_DEBUG = 157;  // "F12"

// Empty slots end the table.
const char kCodes[CODE_SLOTS][CODE_LENGTH + 1] = {"MARBLEHOUSES", "KEEPTHEFOG", "QZV"};

KeyChatHooks chat_hooks;

struct ArrowKey {
  int code, bit;
};
const ArrowKey kArrows[] = {{81, 1}, {74, 2}, {73, 4}, {80, 8}};

enum CodeScan { CODE_NONE, CODE_PREFIX, CODE_MATCH };

// The typed text against the code table: the first slot it matches (its
// first len(slot) characters), else whether it begins some slot.
CodeScan scan_codes(const char *text, int *slot) {
  bool prefix = false;
  size_t typed = strlen(text);
  for (int s = 0; s < CODE_SLOTS && kCodes[s][0]; s++) {
    size_t len = strlen(kCodes[s]);
    if (typed >= len && strncmp(text, kCodes[s], len) == 0) {
      *slot = s;
      return CODE_MATCH;
    }
    if (typed < len && strncmp(text, kCodes[s], typed) == 0) prefix = true;
  }
  return prefix ? CODE_PREFIX : CODE_NONE;
}

void chat_key(int value) {
  if (!NetGameActive) return;
  if (ChatRecipient < 0) {
    ChatRecipient = value;
    ChatRecipientTime = GameClock;
  } else {
    if (chat_hooks.send_preset) chat_hooks.send_preset(value, ChatRecipient);
    ChatRecipient = -1;
  }
}

void select_profile(int kind, int profile) {
  SetInputKind(kind);
  SelectControlProfile(profile);
}

}  // namespace

int UnlockAllLevels() {
  AllLevelsUnlocked = 1;
  return 0;
}

int CheatFlag3() { return CodeFlagHidden; }

void KeySetChatHooks(const KeyChatHooks *hooks) { chat_hooks = hooks ? *hooks : KeyChatHooks{}; }

int GameKeyHandler(int code, int down) {
  if (TextEntryActive()) {
    int entry_code = !down || code == KEY_MOUSE_CODE ? 0 : code;
    int before = GetTextEntryLength();
    TextEntryKey(entry_code);
    if (!CodeEntryActive || entry_code == 0) return 0;
    if (GetTextEntryLength() != before) {
      int slot = -1;
      CodeScan scan = scan_codes(GetTextEntry(), &slot);
      if (scan == CODE_PREFIX) return 0;
      if (scan == CODE_MATCH) {
        if (slot == 0) UnlockAllLevels();
        if (slot == 2) CodeFlagHidden = 1;
        EndTextEntry();
        CodeEntryActive = 0;
        return 0;
      }
    }
    // A key that adds nothing, or text that fits no code: the entry ends
    // and the key does what it does outside one.
    EndTextEntry();
  }
  CodeEntryActive = 0;
  if (NetGameActive && ChatRecipient >= 0 && GameClock - ChatRecipientTime > CHAT_PICK_SECONDS)
    ChatRecipient = -1;
  if (!down) {
    if (code == 51 || code == 83) SelectKeyBits &= ~1;
    for (const ArrowKey &a : kArrows)
      if (a.code == code) ArrowKeyBits &= ~a.bit;
    return 0;
  }
  static const int kChatKeys[8] = {8, 14, 15, 22, 23, 30, 31, 38};  // "1".."8"
  for (int v = 0; v < 8; v++)
    if (code == kChatKeys[v]) chat_key(v);
  for (const ArrowKey &a : kArrows)
    if (a.code == code) ArrowKeyBits |= a.bit;
  switch (code) {
    case 39:  // "9": preset message 8 to the picked player
      if (NetGameActive && ChatRecipient >= 0) {
        if (chat_hooks.send_preset) chat_hooks.send_preset(8, ChatRecipient);
        ChatRecipient = -1;
      }
      break;
    case 46:  // "0": everyone
      if (NetGameActive && ChatRecipient < 0) {
        ChatRecipient = 8;
        ChatRecipientTime = GameClock;
      }
      break;
    case 9:  // "tab"
      ToggleStatsOverlay();
      break;
    case 44:  // "m": a code
      if (!TextEntryActive()) {
        BeginTextEntry(0, 19);
        CodeEntryActive = 1;
      }
      break;
    case 48:  // "p"
      if (!NetGameActive) SetPause(SWITCH_TOGGLE);
      break;
    case 51:
    case 83:
      SelectKeyBits |= 1;
      break;
    case 146:  // "F1": a free chat line to the picked player
      if (NetGameActive && ChatRecipient >= 0) {
        if (chat_hooks.chat_prompt) chat_hooks.chat_prompt(ChatRecipient);
        ChatRecipient = -1;
      }
      break;
    case 152:  // "F7": mouse and keyboard
      select_profile(3, 4);
      break;
    case KEY_KILL_ALL:  // with the debug option: every unit and shot explodes itself
      if (DebugPrints) ExplodeAllShots = 1;
      break;
    case KEY_PORTAL_DEBUG:  // with the debug option: the next drawn buoy opens the portals
      if (DebugPrints) PortalDebugFlag = 1;
      break;
    default:
      if (code >= 147 && code <= 151) select_profile(0, code - 147);  // "F2".."F6"
      break;
  }
  return 0;
}

void KeyHandlerTestReset() {
  ArrowKeyBits = SelectKeyBits = 0;
  ChatRecipient = -1;
  ChatRecipientTime = 0;
  CodeFlagHidden = ControlProfileInUse = AllLevelsUnlocked = 0;
  chat_hooks = KeyChatHooks{};
}
