// The option screen: twenty rows of values (volumes, voices, detail, CD
// tracks, sound, force, the level's visibility and fog colour, the screen
// mode), browsed with the moves and edited after a select.

#include <cstdio>

#include "fe_2d.h"
#include "fe_menu_draw.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"

int OptionMenuResult;
int OptionMenuCursor;
int OptionMenuEditing;

namespace {

MenuScreenImage option_image = {"..\\junk\\options.bin", 0, 0, nullptr};
int option_mode_on_entry;

constexpr int ROW_BACK = 12;
constexpr int ROW_SCREEN_MODE = 19;

// The byte each row edits (its offset in the options block) and how many
// values it takes; -1 for rows without a value of their own.
struct OptionRow {
  int offset, count;
};
OptionRow option_row(int row) {
  static const OptionRow kRows[20] = {
      {OPT_MUSIC, 11}, {OPT_SOUND_VOLUME, 11}, {OPT_VOICES, 5}, {OPT_DETAIL, 5},
      {OPT_TRACK_SET, 5}, {-1, 99}, {-1, 99}, {-1, 99}, {-1, 99}, {-1, 99},
      {OPT_SOUND_ON, 2}, {OPT_FORCE, 7}, {-1, 0}, {-1, 20}, {OPT_RED, 20},
      {OPT_GREEN, 20}, {OPT_BLUE, 20}, {-1, 0}, {-1, 0}, {OPT_SCREEN_MODE, 5}};
  OptionRow r = kRows[row];
  if (row >= 5 && row <= 9) r.offset = OPT_TRACKS + (row - 5) + 15 * OptionBlock[OPT_TRACK_SET];
  if (row == 13 && CurrentLevel >= 0) r.offset = OPT_VISIBILITY + CurrentLevel;
  return r;
}

bool level_loaded() { return CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS; }

void apply_visibility() {
  FogSetting &fog = LevelTable[CurrentLevel].Fog[0];
  float v = OptionBlock[OPT_VISIBILITY + CurrentLevel];
  fog.Range = fog.BaseRange * (v + 0.1f) / 19.1f;
  if (MainChannel) RX_chn_set_far_clip(MainChannel, fog.Range);
  if ((PlayerState.Zone & 1) && HazeFog) RX_fog_set_end(HazeFog, fog.Range);
}

void apply_colour() {
  FogSetting &fog = LevelTable[CurrentLevel].Fog[0];
  for (int i = 0; i < 3; i++) fog.Color[i] = OptionBlock[OPT_RED + i] / 19.0f;
  if (HazeFog) RX_fog_set_color(HazeFog, fog.Color);
}

// One edit step on a row; keys are this frame's moves.
void option_edit(int row, int keys) {
  OptionRow r = option_row(row);
  if (row >= 13 && row <= 16 && !level_loaded()) {
    OptionMenuEditing = 0;
    return;
  }
  if (r.offset < 0) return;
  int8_t before = OptionBlock[r.offset];
  StepOption(&OptionBlock[r.offset], r.count, keys);
  int8_t now = OptionBlock[r.offset];
  switch (row) {
    case 0:
      // Music off leaves the drive idle, as a game started with the music
      // at 0 has it; music brought back uses the drive again, or the
      // level's track could not start until the next run.
      if (before == 0 && now > 0) {
        CdEnabled = 1;
        if (level_loaded()) PlayCdTrack(CdTrackForLevel(CurrentLevel));
      }
      if (now == 0) {
        StopCd();
        CdEnabled = 0;
      }
      ApplyOptions();
      break;
    case 11:
      if (SetForceStrength(GetForceLevel()) != 0) {
        SetForceLevel(0.0f);
        SetForceStrength(0.0f);
      }
      break;
    case 13: apply_visibility(); break;
    case 14: case 15: case 16: apply_colour(); break;
    default: ApplyOptions(); break;
  }
}

void option_marker(int row) {
  OptionRow r = option_row(row);
  if (r.count < 2) return;
  const MenuCell &it = MenuItems[row];
  int v = row == 13 && !level_loaded() ? 0 : (r.offset >= 0 ? OptionBlock[r.offset] : 0);
  float n1 = float(r.count - 1);
  if (row == 10 || row == ROW_SCREEN_MODE) {
    float y = it.y0 - 0.003f + v * (it.y1 - it.y0 - 0.013f) / n1;
    MenuFillRect(it.x0 - 0.003f, y, it.x1 - 0.003f, y + 0.013f, 0, 0, 0, 1);
  } else {
    float x = it.x0 - 0.003f + v * (it.x1 - it.x0 - 0.01f) / n1;
    MenuFillRect(x, it.y0 - 0.003f, x + 0.01f, it.y1 - 0.003f, 0, 0, 0, 1);
  }
}

void option_print(int row, int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", value);
  const MenuCell &it = MenuItems[row];
  QueueDisplay2DPrintText(int((it.x0 + 1.006f) * 320.0f), int((it.y0 + 1.042f) * 240.0f), text);
}

}  // namespace

int OptionMenuScreen(int what) {
  int loaded = MenuScreenLoad(&option_image, what);
  if (what != 0) {
    // The colour rows start from the level's fog colour.
    for (int i = 0; i < 3; i++)
      OptionBlock[OPT_RED + i] =
          level_loaded() ? int8_t(LevelTable[CurrentLevel].Fog[0].Color[i] * 19.0f) : 0;
    OptionsCheck();
  }
  return loaded;
}

int OptionMenuDraw() {
  int keys = MenuKeys(0);
  // The mouse picks a row while none is being edited; a click on the
  // edited row ends the edit.
  int pointed = -1;
  for (int r = 0; r < 20 && pointed < 0; r++) {
    const MenuCell &m = MenuItems[r];
    if (r != 17 && r != 18 && PointerInRect(m.x0, m.y0, m.x1, m.y1)) pointed = r;
  }
  if (!OptionMenuEditing) keys = MenuMouse(keys, pointed, &OptionMenuCursor);
  else if ((keys & MENU_CLICK) && pointed == OptionMenuCursor) keys |= MENU_SELECT;
  MenuScreenBlit(&option_image);
  int row = OptionMenuCursor;
  if (keys & MENU_BACK) {
    OptionMenuCursor = ROW_BACK;
    OptionMenuEditing = 0;
    MenuSound("MENU2");
    OptionMenuResult = 1;
  } else if (keys & MENU_SELECT) {
    if (row == ROW_BACK) {
      OptionMenuResult = 1;
    } else if (!OptionMenuEditing) {
      OptionMenuEditing = 1;
      MenuSound("MENU2");
      if (row == ROW_SCREEN_MODE) option_mode_on_entry = GetScreenMode();
    } else {
      OptionMenuEditing = 0;
      MenuSound("MENU3");
      if (row == ROW_SCREEN_MODE && GetScreenMode() == 0) LowResolution = 1;
      ApplyOptions();
    }
  } else if (keys & (MENU_UP | MENU_DOWN | MENU_LEFT | MENU_RIGHT)) {
    if (!OptionMenuEditing) {
      int move = keys & MENU_UP ? 0 : keys & MENU_DOWN ? 1 : keys & MENU_LEFT ? 2 : 3;
      OptionMenuCursor = MenuItems[row].next[move];
      MenuSound("TARGET00");
    } else {
      MenuSound("BEEP0");
      option_edit(row, keys);
    }
  }
  const MenuCell &c = MenuItems[OptionMenuCursor];
  if (OptionMenuEditing)
    MenuFillRect(c.x0 - 0.003f, c.y0 - 0.003f, c.x1 - 0.003f, c.y1 - 0.003f, 1.0f, 0.2f, 0.0f, 0.8f);
  else
    MenuFillRect(c.x0 - 0.003f, c.y0 - 0.003f, c.x1 - 0.003f, c.y1 - 0.003f, 1.0f, 0.6f, 0.0f, 0.6f);
  if (OptionMenuCursor == ROW_BACK) {
    // Two arrows pointing at the back item from either side.
    const MenuCell &b = MenuItems[ROW_BACK];
    float my = (b.y0 + b.y1) / 2.0f;
    const float left[6] = {b.x0 - 0.06f, my + 0.03f, b.x0 - 0.06f, my - 0.03f, b.x0 - 0.015f, my};
    const float right[6] = {b.x1 + 0.06f, my + 0.03f, b.x1 + 0.06f, my - 0.03f, b.x1 + 0.015f, my};
    MenuTriangle(left, 1.0f, 0.5f, 0.0f, 1.0f);
    MenuTriangle(right, 1.0f, 0.5f, 0.0f, 1.0f);
  }
  MenuFillRect(0.587f, -0.304f, 0.654f, -0.131f, OptionBlock[OPT_RED] / 20.0f,
               OptionBlock[OPT_GREEN] / 20.0f, OptionBlock[OPT_BLUE] / 20.0f, 1.0f);
  for (int r = 0; r < 20; r++) option_marker(r);
  QueueDisplay2DPrint(0, 0, 0);
  option_print(4, OptionBlock[OPT_TRACK_SET] + 1);
  for (int l = 0; l < 5; l++) option_print(5 + l, CdTrackForLevel(l));
  MenuDrawPointer();
  return 0;
}
