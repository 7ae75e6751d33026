// The HUD's text panels, drawn by the HUD2D overlay after the 2D queue:
// the score and its last gain, the time bonus, the mission clock and the
// weapon panel. Numbers use the fixed-advance writer so they do not jitter.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_hud_local.h"
#include "fe_hud_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_items.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"

// Draws the HUD's text each frame from the game's globals and a small record of score gains and
// time bonuses. AddScore and HudTimeBonus only mark an event as pending; HudDrawPanels takes it on
// the next frame it draws and times it from there by GameClock. Layout, network play and this time
// limit then decide which panels appear. All of them write through hud_text, whose two writers can
// be replaced.
int LevelTimeLimit;

namespace {

constexpr float HUD_CELL_W = 0.05f, HUD_CELL_H = 0.073f;
constexpr float HUD_LEFT = -0.978f;
constexpr float HUD_GREEN[3] = {0.5f, 1.0f, 0.0f};
constexpr float HUD_RED[3] = {1.0f, 0.0f, 0.0f};
constexpr float HUD_SHOW_GAIN = 1.0f;       // seconds a score gain is shown
constexpr float HUD_CLOCK_READY = 1.5f;     // the mission clock's reference time is set

struct HudPanels {
  // Holds one gain only: adding 100 and then 50 before a frame shows +50, while RunningScore grows
  // by 150.
  int gain_pending, has_gain;  // the last AddScore, not yet shown
  int gain;                    // shown from gain_start on
  float gain_start;
  int shown_gain;
  int bonus_word, has_bonus;   // the pending bonus word
  int bonus;                   // shown seconds with sign
  float bonus_start, bonus_time;
  int shown_bonus;
};
HudPanels hud;

// Index 0 is the proportional writer and 1 the fixed one, as hud_text picks them.
HudTextFn hud_writer[2] = {DrawString, DrawStringFixed};

void hud_text(bool fixed, float w, float h, const char *text, float x, float y, const float rgb[3],
              float a) {
  hud_writer[fixed ? 1 : 0](w, h, text, x, y, rgb[0], rgb[1], rgb[2], a);
}

// In this case the score is not drawn, so the clock and the bonus move up into the score's and the
// gain's places.
bool hud_single_low_layout() { return !NetGameActive && GetHudLayout() <= 1; }

void hud_take_pending(float now, bool clock_reset) {
  // While the clock is not ready, shown items are hidden but pending ones stay pending, and start
  // once it is.
  if (clock_reset) {
    hud.shown_gain = hud.shown_bonus = 0;
    return;
  }
  if (hud.has_gain) {
    hud.gain = hud.gain_pending;
    hud.gain_start = now;
    hud.shown_gain = 1;
    hud.has_gain = 0;
  }
  if (hud.has_bonus) {
    // Word 0x0032801E, for example, gives 30 seconds, made -30 by bit 15, and 50 tenths, so it
    // shows for 5 seconds.
    int seconds = hud.bonus_word & 0x7FFF;
    hud.bonus = (hud.bonus_word & 0x8000) ? -seconds : seconds;
    // The unsigned cast keeps the shift from spreading the sign bit: 0xFFFF in the top half gives
    // 65535, not -1.
    int tenths = int(uint32_t(hud.bonus_word) >> 16);
    hud.bonus_time = tenths ? float(tenths) / 10.0f : 2.0f;
    hud.bonus_start = now;
    hud.shown_bonus = 1;
    hud.has_bonus = 0;
  }
  // Expiry comes after the take, so an event begun in this frame has an age of zero and is drawn
  // at least once if the blink allows.
  if (hud.shown_gain && now - hud.gain_start >= HUD_SHOW_GAIN) hud.shown_gain = 0;
  if (hud.shown_bonus && now - hud.bonus_start >= hud.bonus_time) hud.shown_bonus = 0;
}

void hud_score(float now) {
  char text[16];
  // The remainder keeps seven digits, so 12345678 shows as 2345678. Taking it before abs also
  // keeps the most negative int from overflowing. A negative score shows no sign.
  std::snprintf(text, sizeof text, "%07d", std::abs(RunningScore % 10000000));
  hud_text(true, HUD_CELL_W, HUD_CELL_H, text, HUD_LEFT, 0.898f, HUD_GREEN, 0.5f);
  if (!hud.shown_gain || !HudBlinkOn(now)) return;
  // A negative number brings its own minus, so only gains need the plus.
  std::snprintf(text, sizeof text, hud.gain > 0 ? "+%d" : "%d", hud.gain);
  float nine = 0.0f;
  MeasureText(HUD_CELL_W, "9", &nine);
  // Lines the gain up with the right end of the seven-digit score: "+50" has three characters and
  // starts four digit widths in.
  float x = HUD_LEFT + float(7 - int(std::strlen(text))) * nine;
  hud_text(true, HUD_CELL_W, HUD_CELL_H, text, x, 0.813f, hud.gain > 0 ? HUD_GREEN : HUD_RED, 0.5f);
}

void hud_time_bonus(float now) {
  if (!hud.shown_bonus || !HudBlinkOn(now)) return;
  int s = std::abs(hud.bonus);
  char text[32];
  // 95 seconds gives "+1:35:00". The minutes keep one digit and the last pair is fixed text.
  std::snprintf(text, sizeof text, "%c%d:%02d:00", hud.bonus < 0 ? '-' : '+', (s / 60) % 10,
                s % 60);
  bool low = hud_single_low_layout();
  hud_text(true, HUD_CELL_W, HUD_CELL_H, text, low ? HUD_LEFT : -0.7059f, low ? 0.813f : -0.567f,
           hud.bonus < 0 ? HUD_RED : HUD_GREEN, 0.5f);
}

void hud_mission_clock(float now) {
  // An overrun clock stays at zero instead of giving negative digits.
  float r = MissionTimeLeft < 0.0f ? 0.0f : MissionTimeLeft;
  bool urgent = r < 10.0f;
  // Blinks in the last ten seconds and while a time bonus is shown; otherwise steady.
  if ((urgent || hud.shown_bonus) && !HudBlinkOn(now)) return;
  // All digits come from one whole number, so they agree: 75.5 seconds is 7550, which gives
  // 01:15:50.
  int hundredths = int(r * 100.0f);
  int minutes = hundredths / 6000, seconds = (hundredths / 100) % 60, part = hundredths % 100;
  char text[32];
  std::snprintf(text, sizeof text, "%d%d:%d%d:%d%d", (minutes / 10) % 10, minutes % 10,
                seconds / 10, seconds % 10, part / 10, part % 10);
  bool low = hud_single_low_layout();
  hud_text(true, HUD_CELL_W, HUD_CELL_H, text, low ? HUD_LEFT : -0.7059f, low ? 0.898f : -0.485f,
           urgent ? HUD_RED : HUD_GREEN, 0.5f);
}

struct HudWeapon {
  int item;
  int text;
  int ammo;  // PLAYER_AMMO_*, -1: no count
};
const HudWeapon hud_weapons[] = {
    {ITEM_GUN, 60, PLAYER_AMMO_BULLETS}, {ITEM_LASER, 61, -1},
    {ITEM_BOOST, 62, -1},                {ITEM_BUOY, 63, -1},
};
const HudWeapon hud_specials[] = {
    {ITEM_MISSILE, 64, PLAYER_AMMO_MISSILES},
    {ITEM_NUKE, 66, PLAYER_AMMO_NUKES},
    {ITEM_PLASMA, 65, PLAYER_AMMO_PLASMA},
};

// Draws the first selected item in list order and stops, so the order of the table is the
// priority. The name ends at -0.061 and the count starts at 0.061, leaving an even gap around the
// centre.
void hud_weapon_line(const HudWeapon *list, int count, float y) {
  constexpr float w = 0.03f, h = 0.045f;
  for (int i = 0; i < count; i++) {
    if (!(PlayerState.SelectedItems & list[i].item)) continue;
    const char *name = TextByIndex(list[i].text);
    // A missing name ends the line; later entries are not tried.
    if (!name) return;
    float width = 0.0f;
    MeasureText(w, name, &width);
    hud_text(false, w, h, name, -0.061f - width, y, HUD_GREEN, 0.45f);
    if (NetGameActive && list[i].ammo >= 0) {
      char count_text[16];
      std::snprintf(count_text, sizeof count_text, "%d", PlayerState.Ammo[list[i].ammo]);
      hud_text(false, w, h, count_text, 0.061f, y, HUD_GREEN, 0.45f);
    }
    return;
  }
}

void hud_net_stock() {
  constexpr float w = 0.03f, h = 0.045f;
  int owned = PlayerState.OwnedItems;
  if ((owned & ITEM_BUOY) && TextByIndex(63))
    hud_text(true, w, h, TextByIndex(63), HUD_LEFT, -0.755f, HUD_GREEN, 0.5f);
  static const HudWeapon rows[] = {
      {ITEM_GUN, 60, PLAYER_AMMO_BULLETS},
      {ITEM_MISSILE, 64, PLAYER_AMMO_MISSILES},
      {ITEM_PLASMA, 65, PLAYER_AMMO_PLASMA},
      {ITEM_NUKE, 66, PLAYER_AMMO_NUKES},
  };
  float y = -0.809f;
  for (const HudWeapon &r : rows) {
    const char *name = TextByIndex(r.text);
    char line[48];
    // The name is cut to four characters and the numbers padded to three digits, so 5 of 50 reads
    // "005 - 050" and the rows line up.
    std::snprintf(line, sizeof line, "%.4s %03d - %03d", name ? name : "",
                  PlayerState.Ammo[r.ammo], PlayerState.AmmoLimit[r.ammo]);
    // Rows of items not owned are still drawn, at half the alpha.
    hud_text(true, w, h, line, HUD_LEFT, y, HUD_GREEN, (owned & r.item) ? 0.5f : 0.25f);
    y -= 0.054f;
  }
}

void hud_weapon_panel() {
  // The counts here must match the lengths of the two tables.
  hud_weapon_line(hud_weapons, 4, 0.123f);
  hud_weapon_line(hud_specials, 3, -0.147f);
  if (NetGameActive) hud_net_stock();
}

}  // namespace

int AddScore(int points) {
  RunningScore += points;
  // The total changes at once; only the display of the gain waits for a frame.
  hud.gain_pending = points;
  hud.has_gain = 1;
  return RunningScore;
}

int HudTimeBonus(int word) {
  hud.bonus_word = word;
  hud.has_bonus = 1;
  return 0;
}

int HudDrawPanels() {
  // A hidden HUD takes nothing, so a pending event keeps its full display time until the HUD is
  // shown.
  if (!HudShown) return 0;
  float now = GameClock;
  // Must run before the panels, which read the shown flags it sets and clears.
  hud_take_pending(now, MissionStartTime < HUD_CLOCK_READY);
  int layout = GetHudLayout();
  if (!NetGameActive && layout >= 2) hud_score(now);
  hud_time_bonus(now);
  if (LevelTimeLimit > 0) hud_mission_clock(now);
  if (layout >= 2) hud_weapon_panel();
  return 0;
}

int DrawNetCounterText() {
  if (!HudShown) return 0;
  const char *text = TextByIndex(67);
  if (text) hud_text(true, 0.03f, 0.045f, text, HUD_LEFT, -0.701f, HUD_RED, 0.5f);
  return 0;
}

// The player's own pause (the pause key; screens that lock the switch
// say what they are themselves) is told on the screen, whether the HUD is
// shown or not, so a still picture is not taken for a hung game.
int HudDrawPauseNote() {
  if (PauseFlag != 1 || PauseSwitchLocked()) return 0;
  DrawStringAligned(0.08f, 0.11f, "PAUSED", 0.0f, 0.25f, 1.0f, 1.0f, 1.0f, 1.0f);
  DrawStringAligned(0.035f, 0.05f, "PRESS P TO PLAY ON", 0.0f, 0.12f, 1.0f, 1.0f, 1.0f, 1.0f);
  return 0;
}

void HudSetTextWriters(HudTextFn proportional, HudTextFn fixed) {
  // Null puts the default writer back.
  hud_writer[0] = proportional ? proportional : DrawString;
  hud_writer[1] = fixed ? fixed : DrawStringFixed;
}

void HudPanelsReset() {
  // Also drops events not yet shown; the text writers are kept.
  hud = HudPanels{};
  LevelTimeLimit = 0;
}
