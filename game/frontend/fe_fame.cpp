// The hall of fame's tables at play: a new score's place, the typing of its
// name, and the browsing of the tables on the waiting screen.

#include <cstring>

#include "fe_2d.h"
#include "fe_fame_public.h"
#include "g_file.h"
#include "g_math.h"
#include "game_start_public.h"
#include "svc_public.h"

HofDisplay HofState;

namespace {

constexpr int HOF_DEAD_ZONE = 12999;
constexpr int HOF_AXIS_STEP = 13000;
constexpr int HOF_KEY_BACK = 61;
constexpr int HOF_KEY_DONE_A = 51;
constexpr int HOF_KEY_DONE_B = 82;
constexpr int HOF_NAME_MAX = 6;

// The toolkit key codes that type the alphabet's characters, in its order.
const int kHofKeys[39] = {11, 36, 28, 18, 17, 19, 26, 27, 40, 34, 35, 42, 44, 37, 41, 48, 10, 24, 12, 25,
                          33, 29, 16, 21, 32, 20, 46, 8,  14, 15, 22, 23, 30, 31, 38, 39, 47, 54, 83};
const char *const kClicks[3] = {"CLICK1", "CLICK2", "CLICK4"};
const char *const kMenuSounds[3] = {"MENU1", "MENU2", "MENU3"};

constexpr int HOF_KEY_WORDS = (KEY_CODES + 31) / 32;

struct HofInput {
  int taken;  // the previous words hold a frame's values
  int control;
  int key;
  int arrows;
  int axis2;
  // Keys down since before the name entry opened, or since they last typed:
  // they type nothing until they have been seen up. A game key held as the
  // clock ran out, or the auto-repeat of a key held down, is no letter.
  uint32_t held[HOF_KEY_WORDS];
};
HofInput hof_entry_input;
HofInput hof_browse_input;

int hof_dead_zone(int v) { return v >= -HOF_DEAD_ZONE && v <= HOF_DEAD_ZONE ? 0 : v; }

void hof_sound3(const char *name) {
  for (int i = 0; i < 3; i++) PlaySoundOnce(name, nullptr, 10);
}

bool hof_table_ok(int table) { return table >= 0 && table < HOF_TABLES; }

bool hof_held(const HofInput &in, int code) {
  return code >= 0 && code < KEY_CODES && ((in.held[code >> 5] >> (code & 31)) & 1);
}

void hof_hold(HofInput &in, int code) {
  if (code >= 0 && code < KEY_CODES) in.held[code >> 5] |= 1u << (code & 31);
}

// Every key down now is held; with `keep`, only those already held stay so.
void hof_take_held(HofInput &in, bool keep) {
  for (int code = 0; code < KEY_CODES; code++) {
    const uint32_t bit = 1u << (code & 31);
    if (!IsKeyDown(code)) in.held[code >> 5] &= ~bit;
    else if (!keep) in.held[code >> 5] |= bit;
  }
}

char hof_char_of_key(int code) {
  for (int i = 0; i < 39; i++)
    if (kHofKeys[i] == code) return HOF_ALPHABET[i];
  return 0;
}

// One typing frame; the key code read is returned for the next frame's edge.
int hof_typing(int key, int fire_press) {
  HofDisplay &s = HofState;
  s.letter = 3600;
  if (s.letter < 0) s.letter = 0;
  if (s.letter > 3899) s.letter = 3800;
  char *name = HofNames[s.table][s.entry];
  const bool key_press = key != 0 && hof_entry_input.key == 0;
  if (key_press) {
    // Typed once: the key must come up before it types again.
    hof_hold(hof_entry_input, key);
    char c = hof_char_of_key(key);
    if (c && s.cursor <= HOF_NAME_MAX - 1) {
      name[s.cursor] = c;
      name[s.cursor + 1] = 0;
      s.cursor++;
      hof_sound3(kClicks[RandomInt(3)]);
    }
    if (key == HOF_KEY_BACK) {
      if (s.cursor > 0) s.cursor--;
      name[s.cursor] = 0;
      PlaySoundOnce("BUOY", nullptr, 10);
    }
  }
  // Return ends the name only when newly pressed: one held from the screen
  // before (the results are left with it) would end an entry not yet seen.
  const bool done_key = key_press && (key == HOF_KEY_DONE_A || key == HOF_KEY_DONE_B);
  if (s.cursor > HOF_NAME_MAX - 1 || done_key || fire_press) {
    s.state = 2;
    s.start = GameClock;
    HallOfFameSave();
    hof_sound3("SELECT");
  }
  return key;
}

}  // namespace

int ScoreBelow(int table, int score) {
  if (!hof_table_ok(table)) return 0;
  return HofScores[table][HOF_ENTRIES - 1] < score;
}

int HallOfFameInsert(int table, int score) {
  if (!ScoreBelow(table, score)) return -1;
  int32_t *scores = HofScores[table];
  int p = 0;
  while (p < HOF_ENTRIES && scores[p] >= score) p++;
  const int moved = HOF_ENTRIES - 1 - p;
  std::memmove(scores + p + 1, scores + p, sizeof(int32_t) * size_t(moved));
  std::memmove(HofNames[table][p + 1], HofNames[table][p], size_t(HOF_NAME_BYTES) * size_t(moved));
  scores[p] = score;
  HofNames[table][p][0] = 0;
  HofDisplay &s = HofState;
  s.table = table;
  s.entry = p;
  s.cursor = 0;
  s.start = GameClock;
  s.scroll = p > 3 ? float(p - 3) * 0.2f : 0.0f;
  s.letter = 1950;
  s.state = 1;
  // A new entry opens: its first frame takes the keys and buttons as they
  // are, whatever the last entry left (one left by the escape key never
  // finished).
  hof_entry_input.taken = 0;
  HallOfFameSave();
  return p;
}

int ScoreEventReset(int table) {
  if (!hof_table_ok(table)) return -1;
  HofState.table = table;
  HofState.entry = 0;
  HofState.scroll = 0.0f;
  HofState.start = GameClock;
  return 0;
}

int NameEntry() {
  HofInput &in = hof_entry_input;
  hof_take_held(in, in.taken != 0);
  // A held key reads as none, so a fresh press beside it still counts.
  const int key = hof_held(in, LastKeyDown) ? 0 : LastKeyDown;
  if (!in.taken) {
    in.taken = 1;
    in.control = ControlState.buttons;
    in.key = key;
  }
  const int axis = hof_dead_zone(ControlState.axis1);
  const bool fire_press = (ControlState.buttons & 3) && !(in.control & 3);
  int result = 0, key_seen = 0;
  HofDisplay &s = HofState;
  if (s.state == 1) {
    key_seen = hof_typing(key, fire_press);
  } else if (s.state == 2) {
    s.scroll -= float(axis) / 100000.0f;
    if (s.scroll < 0.0f) s.scroll = 0.0f;
    if (fire_press || key != 0) {
      s.state = 0;
      result = 1;
    }
  }
  if (result) {
    in.taken = 0;
  } else {
    in.control = ControlState.buttons;
    in.key = key_seen;
  }
  return result;
}

int NameEntryEscape() {
  HofDisplay &s = HofState;
  if (s.state != 1 || !hof_table_ok(s.table) || s.entry < 0 || s.entry >= HOF_ENTRIES) return 0;
  char *name = HofNames[s.table][s.entry];
  if (name[0] == 0) {
    // The name nobody typed reads as the table's unclaimed entries do.
    std::memset(name, '-', HOF_NAME_BYTES - 1);
    name[HOF_NAME_BYTES - 1] = 0;
  }
  s.state = 2;
  s.start = GameClock;
  HallOfFameSave();
  return 1;
}

int HallOfFameBrowse() {
  HofInput &in = hof_browse_input;
  if (!in.taken) {
    in.taken = 1;
    in.control = ControlState.buttons;
    in.arrows = ArrowKeyBits;
    in.axis2 = hof_dead_zone(ControlState.axis2);
  }
  HofDisplay &s = HofState;
  const int axis1 = hof_dead_zone(ControlState.axis1);
  const int axis2 = hof_dead_zone(ControlState.axis2);
  const int arrows = ArrowKeyBits;
  const int fresh = arrows & ~in.arrows;
  float speed = float(int(AxisResponse(axis1, 1, 3, 1.0f) * 3.0f)) / -100000.0f;
  if (arrows & 1) speed = -0.05f;
  if (arrows & 2) speed = 0.05f;
  int step = 0;
  if ((axis2 < -HOF_AXIS_STEP && in.axis2 >= -HOF_AXIS_STEP) || (fresh & 8)) step = -1;
  if ((axis2 > HOF_AXIS_STEP && in.axis2 <= HOF_AXIS_STEP) || (fresh & 4)) step = 1;
  if (s.shown) {
    if (step) {
      hof_sound3(kMenuSounds[RandomInt(3)]);
      s.table += step;
      if (s.table < 0) s.table = HOF_TABLES - 1;
      if (s.table >= HOF_TABLES) s.table = 0;
    }
    if (speed != 0.0f) {
      s.scroll += speed;
      if (s.scroll < 0.0f) s.scroll = 0.0f;
      if (s.scroll > 198.5f) s.scroll = 198.5f;
    }
  }
  int result = 0;
  if (((ControlState.buttons & 3) && !(in.control & 3)) || LastKeyDown != 0) {
    s.state = 0;
    result = 1;
  }
  const float now = GameClock;
  if (step || speed != 0.0f) {
    s.shown = 1;
    s.shown_time = now;
  }
  if (!s.shown && now - s.hidden_time > 8.0f) {
    s.shown = 1;
    s.shown_time = now;
    s.scroll = 0.0f;
  } else if (s.shown && now - s.shown_time > 5.0f) {
    s.shown = 0;
    s.hidden_time = now;
  }
  if (s.shown) QueueDisplay2D(HighScoreEntry);
  in.control = ControlState.buttons;
  in.arrows = arrows;
  in.axis2 = axis2;
  return result;
}

void HOF_test_reset() {
  HallOfFameDefaults();
  HofState = HofDisplay{};
  HofState.shown = 1;
  hof_entry_input = HofInput{};
  hof_browse_input = HofInput{};
  HOF_test_fail_save(0);
}
