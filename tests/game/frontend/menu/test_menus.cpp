// The menu screens and the PC node machine driven by keys: the cursors'
// rules, value steps, bindings, the credits' scroll, the screen modes, and
// the way from the films through the menus into play, escape and quit.

#include <gtest/gtest.h>

#include <unistd.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "svc_public.h"
#include "plat_public.h"
#include "prl_public.h"
#include "win32.h"
#include "win32_input.h"
#include "winmm_testhooks.h"

namespace {

constexpr int KEY_UP = 81, KEY_DOWN = 74, KEY_LEFT = 73, KEY_RIGHT = 80, KEY_RETURN = 51,
              KEY_ESCAPE = 7;

std::vector<int> exits;

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("junk/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    KeyHandlerTestReset();
    KeyTestReset();
    SwitchTestReset();
    SetKeyHandler(GameKeyHandler);
    OPT_test_reset();
    MENU_test_reset();
    DIALOG_test_reset();
    NODES_test_reset();
    Display2DReset();
    ControlState = ControlStateRecord{};
    GameClock = 0.0f;
    exits.clear();
    GAME_set_exit([](int status) { exits.push_back(status); });
  }
  void TearDown() override {
    GAME_set_exit(nullptr);
    MENU_test_reset();
    DIALOG_test_reset();
    NODES_test_reset();
    NodeTableReset();
    Display2DReset();
    KeyHandlerTestReset();
    KeyTestReset();
    ASSERT_EQ(chdir(saved_), 0);
  }
  // A key goes down for one run of the menu function and up for the next,
  // the way the key hook and the key handler see it.
  static void Key(int code, int down) {
    SetKeyDown(code, down);
    KeyHandlerFn h = GetKeyHandler();
    if (h) h(code, down);
  }
  static void Press(int code, int (*menu)()) {
    Key(code, 1);
    menu();
    Key(code, 0);
    menu();
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

TEST_F(Menus, StepOptionStaysInRange) {
  struct Case {
    int value, n, keys, expect;
  } cases[] = {
      {0, 11, MENU_UP, 1},     {10, 11, MENU_RIGHT, 10}, {0, 11, MENU_DOWN, 0},
      {5, 11, MENU_LEFT, 4},   {1, 2, MENU_UP, 1},       {4, 5, MENU_RIGHT | MENU_UP, 4},
      {3, 5, 0, 3},            {0, 1, MENU_UP, 0},
  };
  for (const Case &c : cases) {
    int8_t v = int8_t(c.value);
    StepOption(&v, c.n, c.keys);
    EXPECT_EQ(v, c.expect) << c.value << " of " << c.n << " keys " << c.keys;
  }
}

TEST_F(Menus, MainMenuWrapsSelectsAndBacks) {
  MenuKeys(1);
  Press(KEY_UP, MainMenuDraw);  // from 0 up wraps to the last item
  EXPECT_EQ(MainMenuCursor, 6);
  Press(KEY_DOWN, MainMenuDraw);
  EXPECT_EQ(MainMenuCursor, 0);
  Press(KEY_RIGHT, MainMenuDraw);
  Press(KEY_RIGHT, MainMenuDraw);
  EXPECT_EQ(MainMenuCursor, 2);
  EXPECT_EQ(MainMenuResult, 0);
  Press(KEY_RETURN, MainMenuDraw);
  EXPECT_EQ(MainMenuResult, 3);
  MainMenuResult = 0;
  Press(KEY_ESCAPE, MainMenuDraw);
  EXPECT_EQ(MainMenuResult, 7);
  EXPECT_EQ(MainMenuCursor, 6);
}

// A held key counts once: the menus see rising edges only.
TEST_F(Menus, HeldKeyMovesOnce) {
  MenuKeys(1);
  Key(KEY_DOWN, 1);
  for (int i = 0; i < 5; i++) MainMenuDraw();
  EXPECT_EQ(MainMenuCursor, 1);
  Key(KEY_DOWN, 0);
}

// Each menu key held over several frames gives its bit in the first frame
// only, and again after it is let go and pressed anew.
TEST_F(Menus, HeldKeysGiveTheirBitOnce) {
  const struct {
    int code, bit;
  } keys[] = {{KEY_ESCAPE, MENU_BACK}, {KEY_RETURN, MENU_SELECT}, {KEY_DOWN, MENU_DOWN}};
  for (const auto &k : keys) {
    SCOPED_TRACE(testing::Message() << "key " << k.code);
    MenuKeys(1);
    for (int press = 0; press < 2; press++) {
      Key(k.code, 1);
      int frames_with_bit = 0;
      for (int frame = 0; frame < 5; frame++) frames_with_bit += (MenuKeys(0) & k.bit) != 0;
      EXPECT_EQ(frames_with_bit, 1);
      Key(k.code, 0);
      EXPECT_EQ(MenuKeys(0) & k.bit, 0);
    }
  }
}

TEST_F(Menus, LevelMenuNeverEntersALockedCellOrLeavesTheGrid) {
  // Difficulty 1: cells 0 (Prairie) and 1 (the run) open, and Canyon.
  OptionBlock[OPT_DIFFICULTY] = 1;
  UnlockMask = 0x212121 | (1u << (3 - 1 + 8));
  MenuKeys(1);
  Press(KEY_LEFT, LevelMenuDraw);  // off the grid
  EXPECT_EQ(LevelMenuCursor, 0);
  Press(KEY_UP, LevelMenuDraw);
  EXPECT_EQ(LevelMenuCursor, 0);
  Press(KEY_DOWN, LevelMenuDraw);  // cell 3 (Tunnel) is locked
  EXPECT_EQ(LevelMenuCursor, 0);
  Press(KEY_RIGHT, LevelMenuDraw);  // cell 1, the run
  EXPECT_EQ(LevelMenuCursor, 1);
  Press(KEY_RIGHT, LevelMenuDraw);  // cell 2 (Water) locked
  EXPECT_EQ(LevelMenuCursor, 1);
  Press(KEY_DOWN, LevelMenuDraw);  // cell 4, Canyon, open at difficulty 1
  EXPECT_EQ(LevelMenuCursor, 4);
  Press(KEY_DOWN, LevelMenuDraw);  // below the grid
  EXPECT_EQ(LevelMenuCursor, 4);
  Press(KEY_RETURN, LevelMenuDraw);
  EXPECT_EQ(LevelMenuResult, 3);
  EXPECT_EQ(LevelMenuCursor, 0);  // back to the first cell after a result
  LevelMenuResult = 0;
  Press(KEY_ESCAPE, LevelMenuDraw);
  EXPECT_EQ(LevelMenuResult, 7);
  // The first typed code opens every cell for this run only.
  LevelMenuResult = 0;
  UnlockAllLevels();
  Press(KEY_RIGHT, LevelMenuDraw);
  Press(KEY_RIGHT, LevelMenuDraw);
  EXPECT_EQ(LevelMenuCursor, 2);
  EXPECT_EQ(UnlockMask, 0x212121u | (1u << (3 - 1 + 8)));
}

TEST_F(Menus, DifficultySetsTheFactor) {
  struct Case {
    int moves_down;
    int byte;
    float factor;
  } cases[] = {{0, 1, 1.5f}, {1, 2, 1.0f}, {2, 0, 2.0f}};
  for (const Case &c : cases) {
    OptionBlock[OPT_DIFFICULTY] = 1;
    DifficultyMenuResult = 0;
    MenuKeys(1);
    for (int i = 0; i < c.moves_down; i++) Press(KEY_DOWN, DifficultyMenuDraw);
    Press(KEY_RETURN, DifficultyMenuDraw);
    EXPECT_EQ(DifficultyMenuResult, 1);
    EXPECT_EQ(OptionBlock[OPT_DIFFICULTY], c.byte);
    EXPECT_FLOAT_EQ(OptionDifficulty, c.factor);
  }
  DifficultyMenuResult = 0;
  Press(KEY_ESCAPE, DifficultyMenuDraw);
  EXPECT_EQ(DifficultyMenuResult, 2);
}

TEST_F(Menus, OptionRowsEditInRange) {
  BuildBindingLabels();
  MenuKeys(1);
  // Row 0 (music) to row 1 (sound) by the right move, edit it up twice.
  Press(KEY_RIGHT, OptionMenuDraw);
  EXPECT_EQ(OptionMenuCursor, 1);
  Press(KEY_RETURN, OptionMenuDraw);
  EXPECT_EQ(OptionMenuEditing, 1);
  for (int i = 0; i < 8; i++) Press(KEY_RIGHT, OptionMenuDraw);
  EXPECT_EQ(OptionBlock[OPT_SOUND_VOLUME], 10);  // 11 values: stops at 10
  Press(KEY_RETURN, OptionMenuDraw);
  EXPECT_EQ(OptionMenuEditing, 0);
  // Visibility without a level: the edit ends at once.
  OptionMenuCursor = 13;
  Press(KEY_RETURN, OptionMenuDraw);
  Press(KEY_RIGHT, OptionMenuDraw);
  EXPECT_EQ(OptionMenuEditing, 0);
  // Back ends the screen on the back row.
  Press(KEY_ESCAPE, OptionMenuDraw);
  EXPECT_EQ(OptionMenuResult, 1);
  EXPECT_EQ(OptionMenuCursor, 12);
}

// The music row, and no other, starts the level's CD track when the music
// comes up from 0 (in a game started with the music off too, whose drive
// was left idle) and stops the CD when it goes down to 0, the CD's mixer
// line following; the edits of every other row leave the CD alone.
TEST_F(Menus, OnlyTheMusicRowStartsAndStopsTheLevelsTrack) {
  BuildBindingLabels();
  WMM_test_reset();
  WMM_test_mixer_profile(WMM_MIXER_DEFAULT);
  const int saved_level = CurrentLevel;
  CurrentLevel = 0;  // level 0's track in the first set: 2
  auto sent = [](const std::string &command) {
    int n = 0;
    for (const std::string &line : WMM_test_mci_log()) n += line.rfind(command, 0) == 0;
    return n;
  };
  auto cd_line = [] { return WMM_test_control_value(0, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC); };
  const int rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 19};
  for (int row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    OPT_test_reset();
    OptionBlock[OPT_MUSIC] = 0;
    ApplyOptions();
    CdEnabled = 0;  // what the game's start leaves with the music at 0
    WMM_test_clear_mci_log();
    OptionMenuCursor = row;
    OptionMenuEditing = 0;
    MenuKeys(1);
    Press(KEY_RETURN, OptionMenuDraw);  // edit the row
    Press(KEY_UP, OptionMenuDraw);      // one up
    const bool music = row == 0;
    EXPECT_EQ(sent("play cdaudio from 2 to 3"), music ? 1 : 0);
    EXPECT_EQ(cd_line(), music ? 6553 : 0);
    Press(KEY_DOWN, OptionMenuDraw);  // and down again
    EXPECT_EQ(sent("stop cdaudio"), music ? 1 : 0);
    EXPECT_EQ(cd_line(), 0);
    Press(KEY_RETURN, OptionMenuDraw);
    EXPECT_EQ(OptionMenuEditing, 0);
  }
  // Off again: the drive is idle until the music comes back.
  EXPECT_EQ(CdEnabled, 0);
  EXPECT_EQ(PlayCdTrack(2), -1);
  CdEnabled = 0;
  CurrentLevel = saved_level;
  OPT_test_reset();
  WMM_test_reset();
}

TEST_F(Menus, ControlBindingsTakeKeysButNotReservedOnes) {
  BuildBindingLabels();
  ControlMenuScreen(1);
  ControlMenuCursor = 21;  // slot 0
  Press(KEY_RETURN, ControlMenuDraw);
  EXPECT_EQ(ControlMenuEditing, 1);
  EXPECT_EQ(ControlProfiles[0].kind[0], 0);  // cleared while it waits
  Press(48, ControlMenuDraw);                // "p": reserved
  EXPECT_EQ(ControlMenuEditing, 1);
  EXPECT_EQ(ControlProfiles[0].kind[0], 0);
  Press(16, ControlMenuDraw);  // "w"
  EXPECT_EQ(ControlMenuEditing, 0);
  EXPECT_EQ(ControlProfiles[0].kind[0], BIND_KEY);
  EXPECT_EQ(ControlProfiles[0].value[0], 16);
  // Back ends the screen on the back row.
  Press(KEY_ESCAPE, ControlMenuDraw);
  EXPECT_EQ(ControlMenuResult, 1);
  EXPECT_EQ(ControlMenuCursor, 46);
}

TEST_F(Menus, DirectionNames) {
  const char *names[12] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-", "R+", "R-", "U+", "U-", "V+", "V-"};
  for (int c = 1; c <= 12; c++) EXPECT_STREQ(AxisDirectionName(c), names[c - 1]);
  EXPECT_EQ(AxisDirectionName(0), nullptr);
  EXPECT_EQ(AxisDirectionName(13), nullptr);
}

// The credits are opened from the main menu, which pauses the game's clock:
// they scroll on the tick count, t seconds after the screen opened, while
// the game's clock stands.
TEST_F(Menus, CreditsScrollAndEnd) {
  krv_test::FakeClock clock{0};
  auto at = [](int ms) { PLAT_clock_set(uint64_t(ms) * (PLAT_CLOCK_FREQUENCY / 1000)); };
  dir_.Write("junk/cre.cre", "KROVANE\r\nA GAME\r\n\r\nTHE END\r\n*garbage\r\n");
  GameClock = 7.0f;
  at(3000);
  ASSERT_EQ(CreditScreen(1), 1);
  EXPECT_EQ(CreditScrollLines, 4);
  at(4000);
  CreditDraw();
  EXPECT_EQ(CreditResult, 0);
  // The last line (k = 3) leaves the top once 0.35 t - 0.6 >= 1.2.
  at(8000);
  CreditDraw();
  EXPECT_EQ(CreditResult, 0);
  at(8200);
  CreditDraw();
  EXPECT_EQ(CreditResult, 1);
  CreditScreen(0);
}

TEST_F(Menus, CreditsWithoutFileOrEndMarkEnd) {
  EXPECT_EQ(CreditScreen(1), 0);
  CreditDraw();
  EXPECT_EQ(CreditResult, 1);  // no file: at once
  CreditResult = 0;
  dir_.Write("junk/cre.cre", "NO END MARK\r\nSECOND");
  ASSERT_EQ(CreditScreen(1), 1);
  EXPECT_EQ(CreditScrollLines, 2);
  Press(KEY_RETURN, CreditDraw);
  EXPECT_EQ(CreditResult, 1);
  CreditScreen(0);
}

TEST_F(Menus, ScreenModeSetsViewportAndNudgesTheFog) {
  // The game's channel and haze fog, as its init makes them.
  RX_chn_create(&MainChannel);
  RX_fog_create(&HazeFog);
  struct Free {
    ~Free() {
      RX_chn_free(MainChannel);
      RX_fog_free(HazeFog);
      MainChannel = nullptr;
      HazeFog = nullptr;
    }
  } free_them;
  float colour[4] = {0.5f, 0.2f, 0.1f, 1.0f};
  RX_fog_set_color(HazeFog, colour);
  RX_fog_set_end(HazeFog, 1000.0f);
  // Mode 0 read from the file: the centre quarter of the screen.
  LowResolution = 1;
  ASSERT_EQ(SetScreenMode(0), 1);
  float vp[4];
  RX_chn_inq_viewport(MainChannel, vp);
  EXPECT_FLOAT_EQ(vp[0], -0.5f);
  EXPECT_FLOAT_EQ(vp[1], 0.5f);
  float end = 0, rgba[4];
  RX_fog_inq_end(HazeFog, &end);
  RX_fog_inq_color(HazeFog, rgba);
  EXPECT_FLOAT_EQ(end, 999.0f);
  EXPECT_NEAR(rgba[0], 0.49f, 1e-6);
  EXPECT_EQ(SetScreenMode(0), 0);  // already applied: nothing
  ASSERT_EQ(SetScreenMode(1), 1);
  RX_chn_inq_viewport(MainChannel, vp);
  EXPECT_FLOAT_EQ(vp[0], -1.0f);
  EXPECT_FLOAT_EQ(vp[3], 1.0f);
  RX_fog_inq_end(HazeFog, &end);
  RX_fog_inq_color(HazeFog, rgba);
  EXPECT_FLOAT_EQ(end, 1000.0f);  // the nudge alternates
  EXPECT_NEAR(rgba[0], 0.5f, 1e-6);
  // Mode 0 chosen in this run (not read from the file): the file's options
  // are read back, and the whole screen stays.
  OPT_test_reset();
  ASSERT_EQ(LowResolution, 0);
  SetScreenMode(0);
  RX_chn_inq_viewport(MainChannel, vp);
  EXPECT_FLOAT_EQ(vp[0], -1.0f);
  EXPECT_EQ(GetScreenMode(), 1);
}

TEST_F(Menus, LeavingScreenModeZeroSetsTheLowResolutionFlag) {
  BuildBindingLabels();
  MenuKeys(1);
  OptionMenuCursor = 19;
  Press(KEY_RETURN, OptionMenuDraw);
  Press(KEY_DOWN, OptionMenuDraw);  // 1 to 0
  EXPECT_EQ(GetScreenMode(), 0);
  EXPECT_EQ(LowResolution, 0);
  Press(KEY_RETURN, OptionMenuDraw);
  EXPECT_EQ(LowResolution, 1);
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Axis directions from a scripted joystick: a binding of one slot of a
// pair gives its partner the opposite direction.
TEST_F(Menus, AxisBindingsArePaired) {
  PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
  W32_test_reset();
  W32_test_reset_windows();
  PLAT_frame_reset();
  WMM_test_joy_reset();
  WMM_test_joy_source(WMM_JOY_SCRIPT);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "menu joystick";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "menu joystick", "m", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  auto joystick = [](const std::string &lines) {
    std::string text = "0 joy 0 plug\n";
    for (const char *a : {"X", "Y", "Z", "R", "U", "V"}) text += std::string("0 joy 0 axis ") + a + " 32765\n";
    text += lines;
    ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "menu"), 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  };
  BuildBindingLabels();
  ControlMenuScreen(1);
  struct Case {
    int row;          // the slot's row
    const char *axis;  // pushed to one end
    int slot, code, partner, partner_code;
  } cases[] = {
      {21, "X 65535", 0, 1, 1, 2},  // first of a pair: the next slot gets the other way
      {22, "Y 0", 1, 4, 0, 3},      // second of a pair: the slot before
      {29, "Z 65535", 8, 5, 9, 6},
  };
  for (const Case &c : cases) {
    joystick("");
    ControlMenuCursor = c.row;
    Press(KEY_RETURN, ControlMenuDraw);
    ASSERT_EQ(ControlMenuEditing, 1);
    joystick(std::string("0 joy 0 axis ") + c.axis + "\n");
    ControlMenuDraw();
    EXPECT_EQ(ControlMenuEditing, 0);
    const ControlProfileRecord &p = ControlProfiles[0];
    EXPECT_EQ(p.kind[c.slot], BIND_AXIS_JOY0) << c.row;
    EXPECT_EQ(p.value[c.slot], c.code) << c.row;
    EXPECT_EQ(p.kind[c.partner], BIND_AXIS_JOY0) << c.row;
    EXPECT_EQ(p.value[c.partner], c.partner_code) << c.row;
  }
  WMM_test_joy_reset();
  WMM_test_joy_source(WMM_JOY_AUTO);
  W32_test_reset();
  W32_test_reset_windows();
}


// What the GL library is asked to draw while a test looks.
std::vector<std::string> gl_calls;
void KeepCall(const char *line, void *) { gl_calls.push_back(line); }
template <typename Draw>
std::vector<std::string> TraceOf(Draw draw) {
  gl_calls.clear();
  PRL_trace_set_sink(KeepCall, nullptr);
  draw();
  PRL_trace_set_sink(nullptr, nullptr);
  return gl_calls;
}
bool Contains(const std::vector<std::string> &all, const std::vector<std::string> &part) {
  return !part.empty() && std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}
size_t Count(const std::vector<std::string> &all, const std::string &prefix) {
  return size_t(std::count_if(all.begin(), all.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; }));
}

// The choice dialog draws each button with DrawDialogButton: the current
// choice highlighted, and pressed while the select key holds it.
TEST_F(Menus, TheChoiceDialogDrawsItsButtonsWithDrawDialogButton) {
  ASSERT_EQ(OpenChoiceDialog(0.1f, -0.2f, 2, "QUIT", nullptr, nullptr), 1);
  ASSERT_EQ(ChoiceDialogChoice(), 2);
  const float first[4] = {0.1f - 0.2536f, -0.2f - 0.125f, 0.1f - 0.04f, -0.2f - 0.065f};
  const float second[4] = {0.1f + 0.0339f, -0.2f - 0.125f, 0.1f + 0.26f, -0.2f - 0.065f};
  const auto dialog = TraceOf([] { RunChoiceDialog(); });
  EXPECT_TRUE(Contains(dialog, TraceOf([&] { DrawDialogButton(first, 0, 0); })));
  EXPECT_TRUE(Contains(dialog, TraceOf([&] { DrawDialogButton(second, 1, 0); })));
  Key(KEY_RETURN, 1);  // held on the second button: pressed
  const auto held = TraceOf([] { RunChoiceDialog(); });
  EXPECT_TRUE(Contains(held, TraceOf([&] { DrawDialogButton(second, 1, 1); })));
  EXPECT_FALSE(Contains(held, TraceOf([&] { DrawDialogButton(second, 1, 0); })));
  Key(KEY_RETURN, 0);
  DIALOG_test_reset();
}

// A button is a bevelled box whose bevel colours swap when pressed; only a
// highlighted one gets the outline 0.0042 outside it.
TEST_F(Menus, DialogButtonsOutlineAndBevel) {
  const float box[4] = {-0.2f, -0.1f, 0.2f, 0.05f};
  struct Case {
    int highlighted, pressed;
    size_t outlines;
    const char *first_colour;  // the bevel's top and left
  } cases[] = {{0, 0, 0, "glColor4fv 0.899999976"}, {1, 0, 1, "glColor4fv 0.899999976"},
               {0, 1, 0, "glColor4fv 0.300000012"}, {1, 1, 1, "glColor4fv 0.300000012"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "highlighted " << c.highlighted << " pressed " << c.pressed);
    const auto calls = TraceOf([&] { DrawDialogButton(box, c.highlighted, c.pressed); });
    const std::string line_loop = "glBegin " + std::to_string(GL_LINE_LOOP);
    EXPECT_EQ(Count(calls, line_loop), c.outlines);
    std::vector<std::string> colours;
    for (const std::string &line : calls)
      if (line.rfind("glColor4", 0) == 0) colours.push_back(line);
    ASSERT_EQ(colours.size(), 3u + c.outlines);
    EXPECT_EQ(colours[c.outlines].rfind(c.first_colour, 0), 0u) << colours[c.outlines];
    if (c.outlines) {
      // The outline's corners, 0.0042 outside the box.
      const auto at = std::find(calls.begin(), calls.end(), line_loop);
      ASSERT_LT(at + 4, calls.end());
      const float want[4][2] = {{box[0] - 0.0042f, box[1] - 0.0042f}, {box[2] + 0.0042f, box[1] - 0.0042f},
                                {box[2] + 0.0042f, box[3] + 0.0042f}, {box[0] - 0.0042f, box[3] + 0.0042f}};
      for (int i = 0; i < 4; i++) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(at[1 + i].c_str(), "glVertex3f %f %f %f", &x, &y, &z), 3) << at[1 + i];
        EXPECT_NEAR(x, want[i][0], 1e-6f) << i;
        EXPECT_NEAR(y, want[i][1], 1e-6f) << i;
      }
    }
  }
  EXPECT_EQ(DrawDialogButton(nullptr, 1, 1), -1);
}

}  // namespace
