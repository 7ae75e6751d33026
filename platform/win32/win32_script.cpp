// The input script: a file of input events, each at a frame number, posted
// to the game window when their frame has been shown, so that a run can be
// repeated without a person at the keyboard.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "plat_public.h"
#include "win32_input.h"
#include "win32_local.h"

namespace {

// Script text is parsed once into events sorted by frame, and a cursor then moves through them as
// frames are shown. The second word of a line picks a row in a table of kinds: the row's parser
// checks the remaining words and fills the arguments at load time, and its poster acts on them
// when the event is due. W32_input_script_poll drives this, loading the script on its first call
// if none was given. Everything shares one global state, and a kind has to be added before a
// script that uses it is loaded.
constexpr int W32_SCRIPT_KINDS_MAX = 16;
// Counts the frame number and the event word too, so a parser gets six words at most.
constexpr int W32_SCRIPT_WORDS_MAX = 8;

// Events refer to a row by its index, so rows are only ever appended, not moved or removed.
struct W32_ScriptKind {
  char word[16];
  W32_ScriptParseFn parse;
  W32_ScriptPostFn post;
};

struct W32_Script {
  std::vector<W32_ScriptEvent> events;
  // Index of the first event not yet posted; it never passes events.size().
  size_t next;
  bool loaded;  // KROVANE_INPUT_SCRIPT read (or a script given)
  W32_ScriptKind kinds[W32_SCRIPT_KINDS_MAX];
  int kind_count;
  bool builtins;
};

W32_Script w32s;

// A whole number within int (decimal, or 0x hexadecimal when hex is set).
bool w32_integer(const char *t, bool hex, long lo, long hi, int *out) {
  if (!t || !*t) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  char *end = nullptr;
  long v = strtol(t, &end, hex ? 0 : 10);
  // Text after the digits, as in "12px", is refused. The ERANGE test matters where long is 32
  // bits: an overflowing value is clamped to LONG_MAX and would pass a limit of INT_MAX. A refused
  // number leaves *out untouched.
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  if (!hex && t[0] == '0' && t[1] != '\0') {
    // Leading zeros read as decimal, as written.
  }
  *out = int(v);
  return true;
}

struct W32_KeyName {
  const char *name;
  UINT vk;
  bool extended;  // the key is an extended one on its own
};

const W32_KeyName kKeyNames[] = {
    {"Escape", VK_ESCAPE, false},   {"Return", VK_RETURN, false}, {"Space", VK_SPACE, false},
    {"Tab", VK_TAB, false},         {"Backspace", VK_BACK, false}, {"Shift", VK_SHIFT, false},
    {"Control", VK_CONTROL, false}, {"Alt", VK_MENU, false},      {"CapsLock", VK_CAPITAL, false},
    {"Left", VK_LEFT, true},        {"Right", VK_RIGHT, true},    {"Up", VK_UP, true},
    {"Down", VK_DOWN, true},        {"Insert", VK_INSERT, true},  {"Delete", VK_DELETE, true},
    {"Home", VK_HOME, true},        {"End", VK_END, true},        {"PageUp", VK_PRIOR, true},
    {"PageDown", VK_NEXT, true},
};

// A key's virtual key; -1 when the text names none.
int w32_key(const char *t) {
  size_t n = strlen(t);
  // A single digit is the key of that digit, not a key number: "5" gives '5' (0x35), while "0x5"
  // reaches the number case below and gives 5.
  if (n == 1 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= '0' && t[0] <= '9'))) return t[0];
  if (n == 1 && t[0] >= 'a' && t[0] <= 'z') return t[0] - 'a' + 'A';
  // A lone F was taken as the letter above. "F12" gives VK_F1 + 11; "F13" is outside 1 to 12 and
  // names no key.
  if ((t[0] == 'F' || t[0] == 'f') && n >= 2 && n <= 3 && t[1] >= '1' && t[1] <= '9') {
    int f = 0;
    if (w32_integer(t + 1, false, 1, 12, &f)) return int(VK_F1) + f - 1;
    return -1;
  }
  for (const W32_KeyName &k : kKeyNames)
    if (strcasecmp(k.name, t) == 0) return int(k.vk);
  int v = 0;
  if (t[0] >= '0' && t[0] <= '9' && w32_integer(t, true, 1, 255, &v)) return v;
  return -1;
}

// Fills arg with down (1 or 0), the virtual key and the extended flag, the order w32_post_key
// reads them in.
int w32_parse_key(int argc, char **argv, int *arg, const char **reason) {
  if (argc < 2 || argc > 3) {
    *reason = "key wants down|up, a key and an optional ext";
    return -1;
  }
  if (strcmp(argv[0], "down") == 0) arg[0] = 1;
  else if (strcmp(argv[0], "up") == 0) arg[0] = 0;
  else {
    *reason = "key wants down or up";
    return -1;
  }
  arg[1] = w32_key(argv[1]);
  if (arg[1] < 0) {
    *reason = "unknown key";
    return -1;
  }
  arg[2] = 0;
  if (argc == 3) {
    if (strcmp(argv[2], "ext") != 0) {
      *reason = "only ext may follow the key";
      return -1;
    }
    arg[2] = 1;
  }
  return 0;
}

void w32_post_key(HWND w, const int *arg) {
  W32_input_post_key(w, UINT(arg[1]), arg[0] != 0, arg[2] != 0);
}

int w32_parse_char(int argc, char **argv, int *arg, const char **reason) {
  if (argc != 1 || !w32_integer(argv[0], true, 0, 255, &arg[0])) {
    *reason = "char wants one code 0..255";
    return -1;
  }
  return 0;
}

// Goes to the queue directly, so the key state does not change and no WM_KEYDOWN is seen; the
// lParam of 1 is a repeat count of one.
void w32_post_char(HWND w, const int *arg) { PostMessageA(w, WM_CHAR, WPARAM(arg[0]), 1); }

int w32_parse_move(int argc, char **argv, int *arg, const char **reason) {
  // The limits are those of a signed 16-bit number because the mouse lParam packs each coordinate
  // into 16 bits: -1 travels as 0xFFFF.
  if (argc != 2 || !w32_integer(argv[0], false, -32768, 32767, &arg[0]) ||
      !w32_integer(argv[1], false, -32768, 32767, &arg[1])) {
    *reason = "move wants two client pixel numbers";
    return -1;
  }
  return 0;
}

void w32_post_move(HWND w, const int *arg) { W32_input_post_move(w, arg[0], arg[1]); }

int w32_parse_button(int argc, char **argv, int *arg, const char **reason) {
  static const char *const kNames[3] = {"left", "middle", "right"};
  arg[0] = -1;
  if (argc == 2)
    for (int i = 0; i < 3; i++)
      if (strcmp(argv[0], kNames[i]) == 0) arg[0] = i;
  // With a wrong word count arg[0] is still -1, so the test stops there and argv[1] is not read.
  // The index 0 to 2 is the button number W32_input_post_button takes.
  if (arg[0] < 0 || (strcmp(argv[1], "down") != 0 && strcmp(argv[1], "up") != 0)) {
    *reason = "button wants left|middle|right and down|up";
    return -1;
  }
  arg[1] = strcmp(argv[1], "down") == 0;
  return 0;
}

void w32_post_button(HWND w, const int *arg) { W32_input_post_button(w, arg[0], arg[1] != 0); }

int w32_parse_focus(int argc, char **argv, int *arg, const char **reason) {
  if (argc != 1 || (strcmp(argv[0], "in") != 0 && strcmp(argv[0], "out") != 0)) {
    *reason = "focus wants in or out";
    return -1;
  }
  arg[0] = strcmp(argv[0], "in") == 0;
  return 0;
}

void w32_post_focus(HWND w, const int *arg) { W32_test_set_focus(arg[0] ? w : nullptr); }

int w32_parse_close(int argc, char **, int *, const char **reason) {
  if (argc != 0) {
    *reason = "close takes nothing more";
    return -1;
  }
  return 0;
}

void w32_post_close(HWND w, const int *) { W32_input_post_close(w); }

int w32_add_kind(const char *word, W32_ScriptParseFn parse, W32_ScriptPostFn post) {
  // A word may have 15 characters at most, which leaves room for the terminator strcpy writes
  // below.
  if (!word || !*word || strlen(word) >= sizeof w32s.kinds[0].word || !parse || !post) return -1;
  if (w32s.kind_count >= W32_SCRIPT_KINDS_MAX) return -1;
  // A word already taken is refused, so an added kind cannot replace a built-in one.
  for (int k = 0; k < w32s.kind_count; k++)
    if (strcmp(w32s.kinds[k].word, word) == 0) return -1;
  W32_ScriptKind &k = w32s.kinds[w32s.kind_count++];
  strcpy(k.word, word);
  k.parse = parse;
  k.post = post;
  return 0;
}

// The kinds every script knows, entered before any other.
void w32_builtin_kinds() {
  // Both the loader and W32_input_script_add_kind come through here, so the built-in words are
  // taken first whichever is called first.
  if (w32s.builtins) return;
  w32s.builtins = true;
  w32_add_kind("key", w32_parse_key, w32_post_key);
  w32_add_kind("char", w32_parse_char, w32_post_char);
  w32_add_kind("move", w32_parse_move, w32_post_move);
  w32_add_kind("button", w32_parse_button, w32_post_button);
  w32_add_kind("focus", w32_parse_focus, w32_post_focus);
  w32_add_kind("close", w32_parse_close, w32_post_close);
}

void w32_report(const char *name, int line, const char *reason) {
  fprintf(stderr, "KROVANE_INPUT_SCRIPT: %s:%d: %s; line skipped\n", name, line, reason);
}

// One line (without its end). Returns false when it was reported.
bool w32_parse_line(char *text, const char *name, int line) {
  // The line is cut in place, and strtok_r below writes into it too, so the caller must pass a
  // buffer of its own.
  if (char *hash = strchr(text, '#')) *hash = '\0';
  char *words[W32_SCRIPT_WORDS_MAX + 1];
  int n = 0;
  for (char *save = nullptr, *w = strtok_r(text, " \t\r\v\f", &save); w;
       w = strtok_r(nullptr, " \t\r\v\f", &save)) {
    // A ninth word is still stored, in the spare slot, so that n can exceed the limit and the line
    // be reported; a tenth ends the loop.
    if (n > W32_SCRIPT_WORDS_MAX) break;
    words[n++] = w;
  }
  if (n == 0) return true;
  if (n > W32_SCRIPT_WORDS_MAX) {
    w32_report(name, line, "too many words");
    return false;
  }
  // Arguments a parser leaves alone, as that of close does, stay zero.
  W32_ScriptEvent e{};
  if (!w32_integer(words[0], false, 0, INT_MAX, &e.frame)) {
    w32_report(name, line, "the line does not start with a frame number");
    return false;
  }
  if (n < 2) {
    w32_report(name, line, "no event after the frame number");
    return false;
  }
  e.kind = -1;
  for (int k = 0; k < w32s.kind_count; k++)
    if (strcmp(w32s.kinds[k].word, words[1]) == 0) e.kind = k;
  if (e.kind < 0) {
    w32_report(name, line, "unknown event");
    return false;
  }
  // Stands in the report when a parser fails without giving a reason.
  const char *reason = "bad arguments";
  // For "10 key down A" n is 4, and the parser gets two words, "down" and "A".
  if (w32s.kinds[e.kind].parse(n - 2, words + 2, e.arg, &reason) != 0) {
    w32_report(name, line, reason);
    return false;
  }
  if (int(w32s.events.size()) >= W32_SCRIPT_EVENTS_MAX) {
    w32_report(name, line, "more than 100000 events");
    return false;
  }
  w32s.events.push_back(e);
  return true;
}

}  // namespace

int W32_input_script_add_kind(const char *word, W32_ScriptParseFn parse, W32_ScriptPostFn post) {
  w32_builtin_kinds();
  return w32_add_kind(word, parse, post);
}

int W32_input_script_load_text(const char *text, size_t size, const char *name) {
  w32_builtin_kinds();
  w32s.events.clear();
  w32s.next = 0;
  // Keeps the next poll from loading the script named in the environment over this one.
  w32s.loaded = true;
  if (!name) name = "(script)";
  int bad = 0, line = 0;
  char buf[W32_SCRIPT_LINE_MAX + 2];
  size_t i = 0;
  while (i < size) {
    line++;
    size_t start = i;
    while (i < size && text[i] != '\n') i++;
    size_t len = i - start;
    // Stepping past the line end here lets the checks below skip a bad line with a plain continue.
    if (i < size) i++;  // the line end
    // The carriage return goes before the length is checked, so 256 characters followed by CR LF
    // still fit.
    if (len > 0 && text[start + len - 1] == '\r') len--;
    if (len > size_t(W32_SCRIPT_LINE_MAX)) {
      w32_report(name, line, "line longer than 256 characters");
      bad++;
      continue;
    }
    // A NUL would end the string early and silently drop the rest of the line.
    if (memchr(text + start, '\0', len)) {
      w32_report(name, line, "NUL byte in the line");
      bad++;
      continue;
    }
    memcpy(buf, text + start, len);
    buf[len] = '\0';
    if (!w32_parse_line(buf, name, line)) bad++;
  }
  // File order within a frame; frames in rising order.
  std::stable_sort(w32s.events.begin(), w32s.events.end(),
                   [](const W32_ScriptEvent &a, const W32_ScriptEvent &b) { return a.frame < b.frame; });
  return bad;
}

int W32_input_script_load(const char *path) {
  // Set even if the file cannot be opened, so that polling does not try and report it again on
  // each call.
  w32s.loaded = true;
  FILE *f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    fprintf(stderr, "KROVANE_INPUT_SCRIPT: cannot read %s\n", path ? path : "(null)");
    w32s.events.clear();
    w32s.next = 0;
    return -1;
  }
  std::vector<char> data;
  char chunk[4096];
  size_t n;
  // A script of 100,000 events of 256 characters is the most worth reading.
  const size_t cap = size_t(W32_SCRIPT_EVENTS_MAX) * (W32_SCRIPT_LINE_MAX + 2) * 2;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() < cap)
    data.insert(data.end(), chunk, chunk + n);
  fclose(f);
  W32_input_script_load_text(data.data(), data.size(), path);
  // Bad lines have been reported by now and do not count as failure; only an unreadable file gives
  // -1.
  return 0;
}

void W32_input_script_poll() {
  if (!w32s.loaded) {
    w32s.loaded = true;
    const char *path = PLAT_env_get("KROVANE_INPUT_SCRIPT");
    if (path && *path) W32_input_script_load(path);
  }
  int shown = PLAT_frame_count();
  // Events wait for a window to take them: a queue read during start-up,
  // before the game window exists, would lose them.
  HWND target = W32_input_target();
  // The cursor has not moved, so overdue events are kept: if the window first exists at frame 7,
  // those of frames 0 to 7 are all posted then, in order.
  if (!target) return;
  // The events are sorted by frame, so the first one not yet due ends the search. All events of
  // one call go to the same target, even after a focus event among them.
  while (w32s.next < w32s.events.size() && w32s.events[w32s.next].frame <= shown) {
    const W32_ScriptEvent &e = w32s.events[w32s.next++];
    w32s.kinds[e.kind].post(target, e.arg);
  }
}

int W32_input_script_count() { return int(w32s.events.size()); }
int W32_input_script_pending() { return int(w32s.events.size() - w32s.next); }

// The index follows the sorted order, not the file's; the pointer holds only until the next load
// or reset.
const W32_ScriptEvent *W32_input_script_event(int index) {
  if (index < 0 || size_t(index) >= w32s.events.size()) return nullptr;
  return &w32s.events[size_t(index)];
}

// The table of kinds is kept, so added words still work in the next script.
void W32_input_script_reset() {
  w32s.events.clear();
  w32s.next = 0;
  w32s.loaded = false;
}
