// The front end's menus: the saved options (options.dat) with their
// defaults and checks, the screen modes, the menu key bits, the menu
// screens, the two in-game dialogs and the screen node sets built on them.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Options (fe_options.cpp)
// ---------------------------------------------------------------------------

// options.dat: the options block, the five control profiles and the unlock
// mask, back to back with no header.
constexpr int OPT_BLOCK_BYTES = 184;
constexpr int OPT_PROFILE_BYTES = 172;
constexpr int OPT_PROFILES_BYTES = 5 * OPT_PROFILE_BYTES;  // 860
constexpr int OPT_FILE_BYTES = OPT_BLOCK_BYTES + OPT_PROFILES_BYTES + 4;  // 1048
constexpr const char *OPT_FILE_PATH = "..\\junk\\options.dat";

// Offsets in the options block.
enum {
  OPT_VISIBILITY = 1,  // 1..15: per level index + 1
  OPT_RED = 16,
  OPT_GREEN = 17,
  OPT_BLUE = 18,
  OPT_GAMMA = 19,
  OPT_MUSIC = 20,
  OPT_SOUND_VOLUME = 21,
  OPT_VOICES = 22,
  OPT_DETAIL = 23,
  OPT_TRACK_SET = 24,
  OPT_TRACKS = 25,  // 25 + level + 15 x set
  OPT_PROFILE = 175,
  OPT_DIFFICULTY = 176,
  OPT_FORCE = 177,
  OPT_SCREEN_MODE = 178,
  OPT_FIRST_RUN = 182,
  OPT_SOUND_ON = 183,
};

constexpr uint32_t OPT_DEFAULT_MASK = 0x212121;
constexpr uint32_t OPT_ALL_LEVELS_MASK = 0x3F3F3F;

extern int8_t OptionBlock[OPT_BLOCK_BYTES];
// The unlock mask kept in options.dat. While the first typed code has
// unlocked every level the mask in use is OPT_ALL_LEVELS_MASK and this one
// stays aside, so that it is the one saved.
extern uint32_t UnlockMask;
uint32_t UnlockMaskInUse();
extern int DetailLevel;           // 0..4, byte 23 applied
extern float GammaValue;          // the last SetGamma value the options gave

// The whole file image of the options in memory, and back. Decoding a short
// image leaves the unread bytes as they were; every byte read is then
// checked (OptionsCheck).
void OptionsEncode(uint8_t out[OPT_FILE_BYTES]);
void OptionsDecode(const uint8_t *data, size_t size);
// Puts every out-of-range byte and binding field back to its default;
// returns how many were mended.
int OptionsCheck();
// Every default, the five default profiles, profile 0 and mask 0x212121.
void OptionsDefaults();
int ApplyOptions();
// The unlock of all levels keeps the mask from before for saving.
int OptionsUnlockAll();
int GetScreenMode();
int GetSoundOn();
int SetForceLevel(float x);
int CdTrackForLevel(int level);
// Mode 0..4 to its size; other modes leave the outputs unset (returns 0).
int ScreenModeSize(int mode, int *width, int *height);
int SetScreenMode(int mode);
// The low-resolution flag (the screen mode 0 was read from the file).
extern int LowResolution;
// The binding labels of the controls screen: by kind, modes and pairs.
const char *BindingLabel(int kind);
const char *ModeLabel(int index);
const char *PairLabel(int index);
// Tests: the next options save fails; the applied screen mode forgotten.
void OPT_test_fail_save(int fail);
void OPT_test_reset();

// ---------------------------------------------------------------------------
// Menu keys and screens (fe_menu*.cpp)
// ---------------------------------------------------------------------------

enum {
  MENU_UP = 1,
  MENU_DOWN = 2,
  MENU_LEFT = 4,
  MENU_RIGHT = 8,
  MENU_SELECT = 0x10,
  MENU_BACK = 0x20,
  MENU_CLICK = 0x40,  // the left mouse button newly pressed
  MENU_POINT = 0x80,  // the mouse pointer moved
};
int MenuKeys(int reset);
// The mouse in the menus: with MENU_CLICK among the keys and the pointer on
// item `pointed` (-1: on none), the cursor moves there (TARGET00 when it
// changes) and MENU_SELECT is added. Returns the keys.
int MenuMouse(int keys, int pointed, int *cursor);
// The pointer over a menu screen, once the mouse has moved on one.
void MenuDrawPointer();
// One step of a value with n values by the key bits: up or right raise it,
// down or left lower it, always inside 0..n - 1.
int StepOption(int8_t *value, int n, int keys);

// A cell of the option and controls screens: its box and the cell each
// move bit goes to.
struct MenuCell {
  float x0, y0, x1, y1;
  int8_t next[4];  // for the move bits 1, 2, 4, 8
};
constexpr int MENU_ITEMS = 48;
extern const MenuCell MenuItems[MENU_ITEMS];

// Screen load functions: 0 frees, 1 loads, 2 toggles. 1 when the screen is
// loaded afterwards.
int MainMenuScreen(int what);
int OptionMenuScreen(int what);
int ControlMenuScreen(int what);
int DifficultyMenuScreen(int what);
int LevelMenuScreen(int what);
int CreditScreen(int what);
// The queued menu functions: each reads the keys, draws its screen and
// leaves its result (0 none yet) for the node's frame.
int MainMenuDraw();
int OptionMenuDraw();
int ControlMenuDraw();
int DifficultyMenuDraw();
int LevelMenuDraw();
int CreditDraw();
int MainMenuBackground();
extern int MainMenuResult, OptionMenuResult, ControlMenuResult, DifficultyMenuResult,
    LevelMenuResult, CreditResult;
extern int MainMenuCursor, OptionMenuCursor, ControlMenuCursor, LevelMenuCursor;
extern int OptionMenuEditing, ControlMenuEditing;
extern int CreditScrollLines;  // lines the credits file holds
// The direction names of axis codes 1..12 ("X+" .. "V-"); null outside.
const char *AxisDirectionName(int code);
void MENU_test_reset();

// ---------------------------------------------------------------------------
// Dialogs (fe_dialog*.cpp)
// ---------------------------------------------------------------------------

int OpenChoiceDialog(float x, float y, int buttons, const char *first, const char *second,
                     const char *third);
int RunChoiceDialog();
// One button of the choice dialog, box = x0, y0, x1, y1: grey with a
// bevel (its colours swapped while pressed) and, when highlighted, a black
// outline 0.0042 outside the box.
int DrawDialogButton(const float *box, int highlighted, int pressed);
int ChoiceDialogKeys(int key, int down);
int ChoiceDialogOpen();
int ChoiceDialogChoice();
constexpr int DIALOG_TEXT_BYTES = 128;
const char *ChoiceDialogText(int line);
void DIALOG_test_reset();

constexpr int FILE_DIALOG_MAX = 500;
constexpr int FILE_DIALOG_NAME = 128;
constexpr int FILE_DIALOG_ROWS = 21;
typedef int (*FileDialogDone)(const char *name);
int OpenTrackFileDialog(const char *title, const char *folder, const char *extension,
                        FileDialogDone done);
int DrawTrackFileDialog();
// Test hook: with a name, the dialog answers at once with it; null: it opens.
void FE_test_file_dialog_answer(const char *name);
int TrackFileDialogKeys(int click, int pointer);
int FileDialogCount();
const char *FileDialogEntry(int index);
int FileDialogFirst();
int FileDialogHighlight();
const char *FileDialogEditLine();

// ---------------------------------------------------------------------------
// Node sets (fe_nodes*.cpp)
// ---------------------------------------------------------------------------

extern int EscapeBlocked;
extern int CameFromGame;
extern int LevelToLoad;
extern int RunFlag, RunLives, RunTotal, RunLevelCounter;
extern uint8_t RunStats[5][84];
extern int EscapeState;     // the PC escape dialog: -1 closed, 0 open, 1 quit, 2 back
extern int ArcadeEscapeState;
// Moves to a node: its enter with the two arguments, then it is current.
// 0 when no node has that name.
int NodeGo(const char *name, int a, int b);
int NodeEnter(const char *name, int a, int b);
int NodeSetCurrent(const char *name);
// The load step of the menus: loads the level to load unless it is current.
int LoadStep(int already);
void NODES_test_reset();
// Tests: what the quit runs in place of the toolkit's shutdown (null: the
// toolkit's own).
void NODES_test_set_shutdown(int (*fn)());

// The credits file's lines: CR and LF become NULs up to the '*' that ends
// the text (or the end of the buffer); returns the number of lines.
int CreditParse(char *text, size_t size);
