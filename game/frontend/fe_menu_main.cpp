// The main menu, the difficulty menu and the level menu: a cursor moved by
// the menu keys over fixed items, drawn over the screens' images.

#include <cstdio>

#include "fe_2d.h"
#include "fe_menu_draw.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_start_public.h"

int MainMenuResult, DifficultyMenuResult, LevelMenuResult;
int MainMenuCursor, LevelMenuCursor;

void MENU_test_reset_keys();

namespace {

MenuScreenImage main_image = {"..\\junk\\main.bin", 0, 1, nullptr};
MenuScreenImage difficulty_image = {"..\\junk\\solo.bin", 0, 0, nullptr};
MenuScreenImage level_image = {"..\\junk\\level.bin", 1, 1, nullptr};

constexpr int MAIN_ITEMS = 7;
const float kMainRows[MAIN_ITEMS][2] = {{0.476f, 0.561f},   {0.297f, 0.384f},  {0.116f, 0.203f},
                                        {-0.062f, 0.025f},  {-0.241f, -0.154f}, {-0.421f, -0.334f},
                                        {-0.595f, -0.514f}};

// The items' boxes on the main screen, the rows of their markers.
constexpr float MAIN_BOX_X0 = -0.32f, MAIN_BOX_X1 = 0.41f;

// The main menu item from `first` on (of `count`) under the pointer, -1 if none.
int main_pointed(int first, int count) {
  for (int i = 0; i < count; i++)
    if (PointerInRect(MAIN_BOX_X0, kMainRows[first + i][0], MAIN_BOX_X1, kMainRows[first + i][1]))
      return i;
  return -1;
}

void main_marker(int item) {
  MenuFillRect(-0.302f, kMainRows[item][0], -0.195f, kMainRows[item][1], 1.0f, 0.5f, 0.0f, 0.95f);
}

// Up or left go one item back, down or right one on, wrapping.
int cursor_move(int cursor, int count, int keys) {
  int next = cursor;
  if (keys & (MENU_UP | MENU_LEFT)) next = next == 0 ? count - 1 : next - 1;
  else if (keys & (MENU_DOWN | MENU_RIGHT)) next = next == count - 1 ? 0 : next + 1;
  return next;
}

// Level menu cells: values by cell, and whether a cell is open at the
// difficulty in use.
const int kCellValues[6] = {1, 6, 5, 2, 3, 4};

bool cell_open(int cell) {
  int d = OptionBlock[OPT_DIFFICULTY];
  return (UnlockMaskInUse() >> (kCellValues[cell] - 1 + 8 * d)) & 1;
}

void cell_box(int cell, float *box) {
  int column = cell % 3, row = cell / 3;
  box[0] = 0.666f * column - 0.997f;
  box[1] = 0.05f - 0.67f * row;
  box[2] = 0.666f * column - 0.333f;
  box[3] = 0.72f - 0.67f * row;
}

}  // namespace

int MainMenuScreen(int what) { return MenuScreenLoad(&main_image, what); }
int DifficultyMenuScreen(int what) { return MenuScreenLoad(&difficulty_image, what); }
int LevelMenuScreen(int what) { return MenuScreenLoad(&level_image, what); }

int MainMenuBackground() {
  MenuScreenBlit(&main_image);
  return 0;
}

int MainMenuDraw() {
  int keys = MenuKeys(0);  // first: it reads the pointer the items are tested against
  keys = MenuMouse(keys, main_pointed(0, MAIN_ITEMS), &MainMenuCursor);
  MainMenuBackground();
  if (keys & MENU_SELECT) {
    MenuSound("MENU1");
    MainMenuResult = MainMenuCursor + 1;
  } else if (keys & MENU_BACK) {
    MainMenuCursor = MAIN_ITEMS - 1;
    MenuSound("MENU2");
    MainMenuResult = 7;
  } else if (keys & (MENU_UP | MENU_DOWN | MENU_LEFT | MENU_RIGHT)) {
    MainMenuCursor = cursor_move(MainMenuCursor, MAIN_ITEMS, keys);
    MenuSoundAt("TARGET00", 22000.0f - 1000.0f * MainMenuCursor);
  }
  main_marker(MainMenuCursor);
  MenuDrawPointer();
  return 0;
}

int DifficultyMenuDraw() {
  int8_t &d = OptionBlock[OPT_DIFFICULTY];
  int cursor = d;
  int keys = MenuKeys(0);
  keys = MenuMouse(keys, main_pointed(1, 3), &cursor);
  d = int8_t(cursor);
  MenuScreenBlit(&difficulty_image);
  if (keys & MENU_SELECT) {
    static const float kFactor[3] = {2.0f, 1.5f, 1.0f};
    OptionDifficulty = kFactor[d];
    MenuSound("MENU2");
    DifficultyMenuResult = 1;
  } else if (keys & MENU_BACK) {
    MenuSound("MENU3");
    DifficultyMenuResult = 2;
  } else if (keys & (MENU_UP | MENU_DOWN | MENU_LEFT | MENU_RIGHT)) {
    d = int8_t(cursor_move(d, 3, keys));
    MenuSound("TARGET00");
  }
  main_marker(d + 1);
  MenuDrawPointer();
  return 0;
}

int LevelMenuDraw() {
  int keys = MenuKeys(0);
  int pointed = -1;
  float cell[4];
  for (int c = 0; c < 6; c++) {
    cell_box(c, cell);
    if (cell_open(c) && PointerInRect(cell[0], cell[1], cell[2], cell[3])) pointed = c;
  }
  keys = MenuMouse(keys, pointed, &LevelMenuCursor);
  MenuScreenBlit(&level_image);
  if (!cell_open(LevelMenuCursor)) LevelMenuCursor = 0;
  if (keys & MENU_SELECT) {
    MenuSound("MENU2");
    LevelMenuResult = kCellValues[LevelMenuCursor];
    LevelMenuCursor = 0;
  } else if (keys & MENU_BACK) {
    MenuSound("MENU3");
    LevelMenuResult = 7;
    LevelMenuCursor = 0;
  } else {
    int step = keys & MENU_UP ? -3 : keys & MENU_DOWN ? 3 : keys & MENU_LEFT ? -1
             : keys & MENU_RIGHT ? 1 : 0;
    int next = LevelMenuCursor + step;
    // Only within the six cells, and never onto a locked one.
    if (step && next >= 0 && next <= 5 && cell_open(next)) {
      LevelMenuCursor = next;
      MenuSound("TARGET00");
    }
  }
  float box[4];
  for (int c = 0; c < 6; c++) {
    if (cell_open(c)) continue;
    cell_box(c, box);
    MenuFillRect(box[0], box[1], box[2], box[3], 0.0f, 0.0f, 0.0f, 0.9f);
  }
  cell_box(LevelMenuCursor, box);
  MenuOutline(box[0], box[1], box[2], box[3], 1.0f, 0.0f, 0.0f, 1.0f);
  // The main menu pauses the game's clock: the title blinks on the tick count.
  if (MenuTickBlinkOn()) {
    const char *text = TextByIndex(kCellValues[LevelMenuCursor] == 6 ? 103 : 102);
    if (text) DrawStringAligned(0.045f, 0.045f, text, 0.0f, 0.9f, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  MenuDrawPointer();
  return 0;
}

void MENU_test_reset() {
  MainMenuScreen(0);
  DifficultyMenuScreen(0);
  LevelMenuScreen(0);
  OptionMenuScreen(0);
  ControlMenuScreen(0);
  CreditScreen(0);
  MainMenuResult = DifficultyMenuResult = LevelMenuResult = 0;
  OptionMenuResult = ControlMenuResult = CreditResult = 0;
  MainMenuCursor = LevelMenuCursor = OptionMenuCursor = 0;
  ControlMenuCursor = 20;
  OptionMenuEditing = ControlMenuEditing = 0;
  MENU_test_reset_keys();
}
