// The PC node machine driven frame by frame with keys: from the films
// through the menus into play, the escape to the menu and the resume, the
// quit question answered both ways; the VCR escape; the choice dialog.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fe_2d.h"
#include "gd_track.h"
#include "gd_write.h"
#include "fe_clock_local.h"
#include "fe_fame_public.h"
#include "fe_hud_public.h"
#include "fe_nodes_local.h"
#include "fe_nodes_play.h"
#include "g_player.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "net_public.h"
#include "rx_draw_public.h"
#include "svc_public.h"
#include "netplay_public.h"
#include "plat_public.h"
#include "prl_public.h"
#include "rx_time_local.h"
#include "svc_sound_local.h"
#include "win32_async.h"
#include "win32_dialog.h"
#include "win32_thread.h"
#include "winmm_testhooks.h"

namespace {

constexpr int KEY_DOWN = 74, KEY_LEFT = 73, KEY_RIGHT = 80, KEY_RETURN = 51, KEY_ESCAPE = 7;

std::vector<int> exits;
int shutdowns;
int fixture_loads;

int FixtureLoad() {
  fixture_loads++;
  return 0;
}
int FixtureNothing() { return 0; }

class NodeFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("junk/.keep", "");
    dir_.Write("track/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    GAME_reset_level_state();
    std::copy(std::begin(LevelScripts), std::end(LevelScripts), saved_scripts_);
    LevelScripts[0] = {FixtureLoad, FixtureNothing, FixtureNothing, FixtureNothing, nullptr};
    InitLevelTable();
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
    shutdowns = fixture_loads = 0;
    GAME_set_exit([](int status) { exits.push_back(status); });
    NODES_test_set_shutdown([] {
      shutdowns++;
      return 0;
    });
  }
  void TearDown() override {
    if (real_clock_) {
      PLAT_clock_use_real();
      RXI_time_reset();
      GAME_reset_frame_state();
    }
    W32_test_keys_reset();
    // A test that put a disc in the drive takes it out again.
    StopCd();
    CdEnabled = 0;
    WMM_test_reset();
    PLAT_env_set("KROVANE_CD", nullptr);
    for (int l = 0; l < GAME_LEVELS; l++) FreeLevelMetatracks(l);  // a test's tours
    GAME_set_exit(nullptr);
    NODES_test_set_shutdown(nullptr);
    MENU_test_reset();
    DIALOG_test_reset();
    NODES_test_reset();
    NodeTableReset();
    Display2DReset();
    KeyHandlerTestReset();
    KeyTestReset();
    SwitchTestReset();
    std::copy(std::begin(saved_scripts_), std::end(saved_scripts_), LevelScripts);
    UnlockMask = 0;
    FreeLanguage();
    GAME_reset_level_state();
    InitLevelTable();
    ASSERT_EQ(chdir(saved_), 0);
  }
  // One frame of the machine: the current node's frame, then the queued 2D
  // callbacks (where the menus read their keys), as the HUD2D draw runs
  // them. The node names after each frame make the trace.
  void Frame() {
    if (real_clock_) {
      // The toolkit's time moves a thirtieth of a second and the game's own
      // frame keeps the game clock from it, as in the running program.
      clock_ticks_ += PLAT_CLOCK_FREQUENCY / 30;
      PLAT_clock_set(clock_ticks_);
      AppFrame();
      queued_.clear();
      for (int i = 0; i < Display2DStringCount(); i++) queued_.push_back(Display2DStringText(i));
    } else if (CurrentNode && CurrentNode->Frame) {
      CurrentNode->Frame();
    }
    Display2DFlush();
    Display2DReset();
    if (!real_clock_) GameClock += 1.0f / 30.0f;
    const char *name = CurrentNode ? CurrentNode->Name : "";
    if (trace_.empty() || trace_.back() != name) trace_.push_back(name);
  }
  // From here on the frames run through the game's frame callback on the
  // toolkit's clock (a fake one the test moves), with no hand on GameClock.
  void UseRealClock() {
    clock_ticks_ = 10 * PLAT_CLOCK_FREQUENCY;
    PLAT_clock_use_fake(clock_ticks_);
    RXI_time_reset();
    GAME_reset_frame_state();
    FirstFrame = 0;  // the start-up frame wants the program's main window
    real_clock_ = true;
  }
  // The key as the window's input gives it: to the key table and its
  // handler, and for the return key to the asynchronous state that the
  // network screens poll.
  void Key(int code, int down) {
    SetKeyDown(code, down);
    if (code == KEY_RETURN) W32_key_state_set(VK_RETURN, down != 0);
    KeyHandlerFn h = GetKeyHandler();
    if (h) h(code, down);
  }
  void Press(int code) {
    Key(code, 1);
    Frame();
    Key(code, 0);
    Frame();
  }
  void Start() {
    CurrentNode = BuildPcNodes();
    ASSERT_NE(CurrentNode, nullptr);
    CurrentNode->Enter(0, 0);
    trace_.push_back(CurrentNode->Name);
  }
  const char *Current() const { return CurrentNode ? CurrentNode->Name : ""; }
  // Main menu to play: single game, the difficulty shown, the first cell.
  void PlayFromMainMenu() {
    Press(KEY_RETURN);
    Frame();
    Press(KEY_RETURN);
    Frame();
    Press(KEY_RETURN);
    for (int i = 0; i < 3; i++) Frame();
    // The wait-to-start screen (when the level loaded) waits for a press.
    if (std::string(Current()) == "PCG_Nod_Wait_To_Start") Press(KEY_RETURN);
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
  LevelScript saved_scripts_[LEVEL_SCRIPT_ROWS];
  std::vector<std::string> trace_;
  bool real_clock_ = false;
  uint64_t clock_ticks_ = 0;
  std::vector<std::string> queued_;  // the 2D strings of the last real-clock frame
};

TEST_F(NodeFlow, FilmsMenusAndPlay) {
  Start();
  Frame();  // the films, then the main menu
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(PauseFlag, 1);  // the menus hold the game paused
  PlayFromMainMenu();
  EXPECT_STREQ(Current(), "PCG_Nod_Game");
  EXPECT_EQ(CurrentLevel, 0);
  EXPECT_EQ(fixture_loads, 1);
  EXPECT_EQ(PauseFlag, 0);
  const std::vector<std::string> expected = {
      "PCG_Nod_Logo",       "PCG_Nod_Main_Menu",    "PCG_Nod_Difficulty_Menu",
      "PCG_Nod_Level_Menu", "PCG_Nod_Load",         "PCG_Nod_Wait_To_Start",
      "PCG_Nod_Game"};
  EXPECT_EQ(trace_, expected);
}

TEST_F(NodeFlow, EscapeIsBlockedInTheMenusAndResumesPlay) {
  Start();
  Frame();
  OnEscapeKeyPc(27);  // blocked before any game
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  PlayFromMainMenu();
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  ScreenNode *play = CurrentNode;
  OnEscapeKeyPc(27);
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(PauseFlag, 1);
  EXPECT_EQ(MainMenuCursor, 5);  // on resume
  OnEscapeKeyPc(27);  // a second escape keeps the saved node
  Press(KEY_RETURN);
  EXPECT_EQ(CurrentNode, play);
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(fixture_loads, 1);  // the level stayed
}

namespace {
// The level menu's covers over the cells that cannot be chosen: black
// quads at alpha 0.9.
int level_covers;
void CountCovers(const char *line, void *) {
  float c[4];
  if ((std::sscanf(line, "glColor4f %f %f %f %f", &c[0], &c[1], &c[2], &c[3]) == 4 ||
       std::sscanf(line, "glColor4fv %f %f %f %f", &c[0], &c[1], &c[2], &c[3]) == 4) &&
      c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 0.9f)
    level_covers++;
}
}  // namespace

// "m" and then MARBLEHOUSES typed in the main menu answer in the level menu:
// the covers over the closed levels are gone and the cursor reaches them.
// The letters move nothing in the main menu meanwhile.
TEST_F(NodeFlow, TheLevelCodeTypedInTheMainMenuOpensTheLevelMenu) {
  Start();
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  const int cursor = MainMenuCursor;
  // M, then M A R B L E H O U S E S by their key codes.
  for (int code : {44, 44, 11, 24, 36, 42, 17, 27, 41, 33, 12, 17, 12}) Press(code);
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(MainMenuCursor, cursor);
  EXPECT_EQ(AllLevelsUnlocked, 1);
  EXPECT_EQ(UnlockMask, 0x212121u);  // the saved progress is not touched
  Press(KEY_RETURN);
  Frame();
  Press(KEY_RETURN);
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Level_Menu");
  level_covers = 0;
  PRL_trace_set_sink(CountCovers, nullptr);
  Frame();
  PRL_trace_set_sink(nullptr, nullptr);
  EXPECT_EQ(level_covers, 0);
  Press(KEY_RIGHT);
  Press(KEY_RIGHT);
  EXPECT_EQ(LevelMenuCursor, 2);  // Water, closed without the code
  // Without the code the same screen covers the four closed cells.
  AllLevelsUnlocked = 0;
  level_covers = 0;
  PRL_trace_set_sink(CountCovers, nullptr);
  Frame();
  PRL_trace_set_sink(nullptr, nullptr);
  EXPECT_EQ(level_covers, 4);
}

TEST_F(NodeFlow, ResumeDoesNothingUnlessOpenedFromPlay) {
  Start();
  Frame();
  for (int i = 0; i < 5; i++) Press(KEY_DOWN);
  ASSERT_EQ(MainMenuCursor, 5);
  Press(KEY_RETURN);
  Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
}

TEST_F(NodeFlow, QuitQuestionCancelThenQuit) {
  Start();
  Frame();
  Press(KEY_ESCAPE);  // back in the main menu: the quit question
  Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Escape");
  EXPECT_EQ(ChoiceDialogOpen(), 1);
  EXPECT_EQ(ChoiceDialogChoice(), 2);  // it opens on the second button
  Press(KEY_RETURN);                   // select: the current choice, cancel
  Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_TRUE(exits.empty());
  Press(KEY_ESCAPE);
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Escape");
  Press(KEY_LEFT);
  EXPECT_EQ(ChoiceDialogChoice(), 1);
  Press(KEY_RETURN);
  for (int i = 0; i < 3; i++) Frame();
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(NodeFlow, SubMenusReturnToTheMainMenu) {
  dir_.Write("junk/cre.cre", "KROVANE\r\nTHE END\r\n*");
  Start();
  Frame();
  struct Case {
    int downs;
    const char *node;
  } cases[] = {{2, "PCG_Nod_Control_Menu"}, {1, "PCG_Nod_Option_Menu"}, {1, "PCG_Nod_Credit"}};
  for (const Case &c : cases) {
    for (int i = 0; i < c.downs; i++) Press(KEY_DOWN);
    Press(KEY_RETURN);
    Frame();
    EXPECT_STREQ(Current(), c.node);
    Press(KEY_ESCAPE);
    Frame();
    EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu") << c.node;
  }
}

TEST_F(NodeFlow, UnplayableLevelGoesBackToTheLevelMenu) {
  LevelScripts[0] = LevelScript{};
  InitLevelTable();
  Start();
  Frame();
  PlayFromMainMenu();
  EXPECT_STREQ(Current(), "PCG_Nod_Level_Menu");
  EXPECT_EQ(EscapeBlocked, 1);
}

TEST_F(NodeFlow, VcrEscapeAsksAndGoesBack) {
  ScreenNode *start = BuildVcrNodes();
  ASSERT_NE(start, nullptr);
  CurrentNode = start;  // playback itself is not entered here
  ShowHud(1);
  OnEscapeKey(27);
  EXPECT_STREQ(Current(), "Nod_Escape");
  EXPECT_EQ(HudShown, 0);
  OnEscapeKey(27);  // a second escape keeps the first return node
  Frame();          // the question opens
  EXPECT_EQ(ChoiceDialogOpen(), 1);
  Press(KEY_ESCAPE);  // escape released in the dialog: go back
  Frame();
  EXPECT_EQ(CurrentNode, start);
  EXPECT_EQ(HudShown, 1);
  EXPECT_EQ(PauseFlag, 0);
  SetPause(1);  // the pause is unlocked again
  EXPECT_EQ(PauseFlag, 1);
}

TEST_F(NodeFlow, ChoiceDialogAnswersAndTexts) {
  EXPECT_EQ(RunChoiceDialog(), 2);  // no dialog
  std::string long_text(300, 'W');
  OpenChoiceDialog(0, 0, 2, "TITLE", long_text.c_str(), nullptr);
  EXPECT_EQ(std::string(ChoiceDialogText(1)).size(), size_t(DIALOG_TEXT_BYTES - 1));
  EXPECT_EQ(ChoiceDialogText(2), nullptr);
  EXPECT_EQ(RunChoiceDialog(), 0);
  Key(KEY_RIGHT, 1);
  EXPECT_EQ(RunChoiceDialog(), 0);
  EXPECT_EQ(ChoiceDialogChoice(), 1);
  EXPECT_EQ(RunChoiceDialog(), 0);  // held: one step only
  EXPECT_EQ(ChoiceDialogChoice(), 1);
  Key(KEY_RIGHT, 0);
  Key(KEY_RETURN, 1);
  EXPECT_EQ(RunChoiceDialog(), 0);  // answers on release
  Key(KEY_RETURN, 0);
  EXPECT_EQ(RunChoiceDialog(), 1);
  EXPECT_EQ(ChoiceDialogOpen(), 0);
  EXPECT_EQ(GetKeyHandler(), GameKeyHandler);  // the game's handler is back
  // Escape held and released answers the second button.
  OpenChoiceDialog(0, 0, 2, "TITLE", "TEXT", nullptr);
  RunChoiceDialog();
  Key(KEY_ESCAPE, 1);
  EXPECT_EQ(RunChoiceDialog(), 0);
  Key(KEY_ESCAPE, 0);
  EXPECT_EQ(RunChoiceDialog(), 2);
  // One button: choice 1, and the moves change nothing.
  OpenChoiceDialog(0, 0, 1, "TITLE", nullptr, nullptr);
  EXPECT_EQ(ChoiceDialogChoice(), 1);
  Key(KEY_LEFT, 1);
  RunChoiceDialog();
  Key(KEY_LEFT, 0);
  EXPECT_EQ(ChoiceDialogChoice(), 1);
}

// The mouse released over a button answers it; the screen pointer is
// another module's, and the test waits for it.
TEST_F(NodeFlow, ChoiceDialogAnswersByMouseRelease) {
  PointerX = PointerY = 0.0f;
  if (!PointerInRect(-1.0f, -1.0f, 1.0f, 1.0f)) GTEST_SKIP() << "the screen pointer is not built";
  for (int button : {1, 2}) {
    OpenChoiceDialog(0, 0, 2, "TITLE", "TEXT", nullptr);
    PointerX = button == 1 ? -0.1f : 0.1f;
    PointerY = -0.1f;
    MouseButtons = 1;
    EXPECT_EQ(RunChoiceDialog(), 0);
    MouseButtons = 0;
    EXPECT_EQ(RunChoiceDialog(), button);
  }
}

TEST_F(NodeFlow, TheLoadedLevelSkipsTheLoadScreen) {
  Start();
  Frame();
  PlayFromMainMenu();
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  OnEscapeKeyPc(27);
  Frame();
  // Up to the single game, then the same level again.
  for (int i = 0; i < 5; i++) Press(KEY_DOWN);
  ASSERT_EQ(MainMenuCursor, 3);
  for (int i = 0; i < 3; i++) Press(KEY_LEFT);
  ASSERT_EQ(MainMenuCursor, 0);
  trace_.clear();
  PlayFromMainMenu();
  EXPECT_STREQ(Current(), "PCG_Nod_Game");
  const std::vector<std::string> expected = {"PCG_Nod_Main_Menu", "PCG_Nod_Difficulty_Menu",
                                             "PCG_Nod_Level_Menu", "PCG_Nod_Wait_To_Start",
                                             "PCG_Nod_Game"};
  EXPECT_EQ(trace_, expected);
  EXPECT_EQ(fixture_loads, 1);
}

TEST_F(NodeFlow, NetworkChoiceDuringALobbyGameLeavesTheMenu) {
  Start();
  Frame();
  NetGameActive = 1;
  LobbyStart = 1;
  Press(KEY_DOWN);
  Press(KEY_RETURN);
  Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  NetGameActive = 0;
  LobbyStart = 0;
}

// The network results opened by the escape key during network play go
// to the main menu, whose resume returns into the game; once the game has
// ended there, a press leads to the main menu with nothing to resume, and
// the escape key works again in the next game.
TEST_F(NodeFlow, NetworkResultsGoBackToTheMainMenuAndTheNextGameEscapesAgain) {
  Start();
  Frame();
  PlayFromMainMenu();
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  ScreenNode *play = CurrentNode;
  NetGameActive = 1;
  NetIsHost = 0;
  NetSettings = NetSettingsRec{};
  NetSession.local_state = 2;
  OnEscapeKeyPc(27);
  ASSERT_STREQ(Current(), "PCG_Nod_Network_Stat");
  EXPECT_EQ(NetSession.local_state, 3);
  Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Network_Stat");  // no press yet
  Press(KEY_RETURN);
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(NetSession.local_state, 4);
  EXPECT_EQ(MainMenuCursor, 5);  // on resume
  Press(KEY_RETURN);
  EXPECT_EQ(CurrentNode, play);
  EXPECT_EQ(NetSession.local_state, 2);

  // The host's end arrives while the results show.
  OnEscapeKeyPc(27);
  ASSERT_STREQ(Current(), "PCG_Nod_Network_Stat");
  NetSettings.game_state = 2;
  Frame();
  EXPECT_EQ(NetGameActive, 0);
  EXPECT_EQ(NetStatExchangeState(), 3);
  EXPECT_STREQ(Current(), "PCG_Nod_Network_Stat");
  Press(KEY_RETURN);
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(EscapeBlocked, 1);
  OnEscapeKeyPc(27);
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  MainMenuCursor = 5;
  Press(KEY_RETURN);  // no game to resume
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_TRUE(exits.empty());

  MainMenuCursor = 0;
  PlayFromMainMenu();
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  OnEscapeKeyPc(27);
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
}

// The ordinary end: the network play node opens the results with (0, 0);
// they wait for the host's end, then a press leads to the main menu.
TEST_F(NodeFlow, TheEndOfANetworkGameShowsTheResultsThenTheMainMenu) {
  Start();
  Frame();
  NetGameActive = 1;
  NetIsHost = 0;
  NetSettings = NetSettingsRec{};
  NodeGo("PCG_Nod_Network_Stat", 0, 0);
  Press(KEY_RETURN);  // the game still runs: the press does nothing
  EXPECT_STREQ(Current(), "PCG_Nod_Network_Stat");
  EXPECT_EQ(NetStatExchangeState(), 0);
  NetSettings.game_state = 2;
  Frame();
  EXPECT_EQ(NetStatExchangeState(), 3);
  EXPECT_EQ(NetGameActive, 0);
  Press(KEY_RETURN);
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(EscapeBlocked, 1);
  // The results let the pause go and hold its switch; the game is over, and
  // the menu after them keeps the switch as the results left it.
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(PauseSwitchLocked(), 1);
  EXPECT_TRUE(exits.empty());
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
}

TEST_F(NodeFlow, GoingBackLeavesAHiddenHudHidden) {
  ScreenNode *start = BuildVcrNodes();
  ASSERT_NE(start, nullptr);
  CurrentNode = start;
  ShowHud(0);
  OnEscapeKey(27);
  Frame();
  Press(KEY_ESCAPE);
  Frame();
  EXPECT_EQ(CurrentNode, start);
  EXPECT_EQ(HudShown, 0);
}

// The score code against a script written from the rule alone.
TEST(ScoreCodeRule, AgreesWithTheIndependentScript) {
  const int values[] = {0, 1, 31, 32, 500000, 1200000, 1234567, 0x7FFFFFFF, -1, -500000,
                        int(0x80000000u), 0x00ABCDEF, 33554431, 1048576 * 31 + 12345};
  std::string input;
  for (int level : {0, 1, 2, 3, 4})
    for (int v : values) input += std::to_string(level) + " " + std::to_string(v) + "\n";
  const std::string in_path = testing::TempDir() + "score_code_in.txt";
  FILE *f = std::fopen(in_path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(input.c_str(), f);
  std::fclose(f);
  FILE *p = popen(("python3 " KRV_SCORE_CODE_PY " < " + in_path).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[64];
  const int saved = CurrentLevel;
  for (int level : {0, 1, 2, 3, 4})
    for (int v : values) {
      ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
      line[std::strcspn(line, "\n")] = 0;
      CurrentLevel = level;
      char code[11] = {0};
      const int made = ScoreCode(v, code);
      EXPECT_STREQ(made ? code : "-", line) << level << " " << v;
    }
  CurrentLevel = saved;
  EXPECT_EQ(pclose(p), 0);
}

TEST(ScoreCodeRule, ThresholdsAreUnsigned) {
  EXPECT_FALSE(ScoreCodeDue(0, 499999));
  EXPECT_TRUE(ScoreCodeDue(0, 500000));
  EXPECT_TRUE(ScoreCodeDue(0, -1));  // as an unsigned word, far above
  EXPECT_FALSE(ScoreCodeDue(2, 1199999));
  EXPECT_TRUE(ScoreCodeDue(2, 1200000));
  for (int level : {1, 3, 4, -1, 5}) EXPECT_FALSE(ScoreCodeDue(level, 2000000000)) << level;
}

// Into play on the fixture level, from the wait-to-start screen.
class PlayFlow : public NodeFlow {
 protected:
  void IntoPlay() {
    Start();
    Frame();
    PlayFromMainMenu();
    ASSERT_STREQ(Current(), "PCG_Nod_Game");
  }
  void FrameFor(float seconds) {
    const float end = GameClock + seconds;
    while (GameClock < end) Frame();
  }
  void Fire() {
    ControlState.buttons = 1;
    Frame();
    ControlState.buttons = 0;
    Frame();
  }
};

TEST_F(PlayFlow, AWinCountsTheBonusTypesANameAndWaits) {
  HOF_test_reset();
  IntoPlay();
  LevelTimeLimit = 60;
  MissionTimeLeft = 30.0f;  // 30 s left at the win
  OptionBlock[OPT_DIFFICULTY] = 2;  // factor 1
  RunningScore = 480000;
  EndOfLevelReached = 1;
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Gratification");
  const float start = GameClock - 1.0f / 30.0f;
  // The final score: 480000 + 75000 for the level's end + 30 x 1000, over
  // 500000 on level 0: a code.
  char want[11] = {0};
  CurrentLevel = 0;
  ScoreCode(585000, want);
  EXPECT_STREQ(ResultsScoreCode(), want);
  // Counted over 3 s.
  while (GameClock < start + 1.5f) Frame();
  EXPECT_GT(RunningScore, 555000);
  EXPECT_LT(RunningScore, 585000);
  while (GameClock < start + 3.2f) Frame();
  EXPECT_EQ(RunningScore, 585000);
  EXPECT_EQ(LevelStats[0][GAME_STATS_LEVEL_SCORE].i, 585000);
  // A press before 5 s is ignored.
  Fire();
  EXPECT_STREQ(Current(), "PCG_Nod_Gratification");
  while (GameClock < start + 5.1f) Frame();
  Fire();
  ASSERT_STREQ(Current(), "PCG_Nod_HallOfFame");
  EXPECT_EQ(HofScores[0][0], 585000);
  EXPECT_EQ(HofState.state, 1);
  // A name, then the table closes and the wait-to-start screen comes.
  const int keys[] = {11, 36};  // A, B
  for (int k : keys) {
    LastKeyDown = k;
    Frame();
    LastKeyDown = 0;
    Frame();
  }
  LastKeyDown = 51;  // return ends the name
  Frame();
  LastKeyDown = 0;
  Frame();
  EXPECT_STREQ(HofNames[0][0], "AB");
  LastKeyDown = 11;  // any key closes the table (the screen reads the stick itself)
  Frame();
  LastKeyDown = 0;
  EXPECT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  LevelTimeLimit = 0;
  OptionBlock[OPT_DIFFICULTY] = 1;
}

namespace {
// Whether a frame's 2D drawing showed the name entry's current letter: the
// "-" glyph (cell column 0, row 5) drawn in white. The table's unclaimed
// names are dashes too, but in the names' orange.
std::string entry_colour;
bool entry_quad_open, entry_letter_drawn;
void SeeEntryLetter(const char *line, void *) {
  const std::string l = line;
  if (l.rfind("glColor4fv ", 0) == 0) entry_colour = l;
  if (l == "glBegin 7") entry_quad_open = true;
  if (entry_quad_open && l.rfind("glTexCoord2fv ", 0) == 0) {
    if (l == "glTexCoord2fv 0 0.25" && entry_colour == "glColor4fv 1 1 1 1") entry_letter_drawn = true;
    entry_quad_open = false;
  }
}
}  // namespace

// The results screen is left with Return; the key still held on the hall of
// fame's first frames does not end the name: the entry stays open, its
// letter drawn, until a new Return.
TEST_F(PlayFlow, AReturnLeavingTheResultsOpensTheNameEntry) {
  HOF_test_reset();
  IntoPlay();
  LevelTimeLimit = 60;
  MissionTimeLeft = 30.0f;
  RunningScore = 480000;
  EndOfLevelReached = 1;
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Gratification");
  FrameFor(5.2f);
  Key(KEY_RETURN, 1);
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_HallOfFame");
  FrameFor(1.0f);  // held: the rows appear one by one meanwhile
  EXPECT_EQ(HofState.state, 1);
  entry_letter_drawn = entry_quad_open = false;
  PRL_trace_set_sink(SeeEntryLetter, nullptr);
  Frame();
  PRL_trace_set_sink(nullptr, nullptr);
  EXPECT_TRUE(entry_letter_drawn);
  Key(KEY_RETURN, 0);
  Frame();
  Press(11);  // A
  EXPECT_STREQ(HofNames[0][0], "A");
  Press(KEY_RETURN);
  EXPECT_EQ(HofState.state, 2);
  EXPECT_STREQ(HofNames[0][0], "A");
  entry_letter_drawn = entry_quad_open = false;
  PRL_trace_set_sink(SeeEntryLetter, nullptr);
  Frame();
  PRL_trace_set_sink(nullptr, nullptr);
  EXPECT_FALSE(entry_letter_drawn);
  LevelTimeLimit = 0;
}

// Escape during the name entry opens the main menu as from play; the name
// typed so far is finished and saved, and one never typed becomes the
// unclaimed entries' dashes rather than an empty name. Resume shows the
// table, which a key closes.
TEST_F(PlayFlow, EscapeFinishesTheNameBeforeTheMenu) {
  struct Case {
    std::vector<int> keys;
    const char *name;
  } cases[] = {{{}, "-------"}, {{11, 36}, "AB"}};
  IntoPlay();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HOF_test_reset();
    RunningScore = 1000;
    ASSERT_TRUE(ScoreBelow(0, RunningScore));
    NodeGo("PCG_Nod_HallOfFame", 0, 1);
    Frame();
    for (int k : c.keys) Press(k);
    ASSERT_EQ(HofState.state, 1);
    OnEscapeKeyPc(27);
    ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
    EXPECT_EQ(HofState.state, 2);
    EXPECT_STREQ(HofNames[0][0], c.name);
    // Saved: the file holds the name.
    HofNames[0][0][0] = 'Q';
    HallOfFameLoad();
    EXPECT_STREQ(HofNames[0][0], c.name);
    Frame();
    Press(KEY_RETURN);  // resume
    ASSERT_STREQ(Current(), "PCG_Nod_HallOfFame");
    Frame();
    Press(11);  // closes the table
    EXPECT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
    EXPECT_STREQ(HofNames[0][0], c.name);
    EXPECT_EQ(NameEntryEscape(), 0);  // no entry open: nothing to finish
  }
}

TEST_F(PlayFlow, ADeathWaitsThenTheContinuePromptOfARunCosts500000) {
  HOF_test_reset();
  for (int &s : HofScores[0]) s = 2000000000;  // nothing enters
  IntoPlay();
  RunFlag = 1;
  RunLives = 2;
  RunTotal = 700000;
  MissionTimeLeft = 0.0f;  // the time is up and the vehicle stands: dead
  Frame();
  const float dead = GameClock;
  while (GameClock < dead + 5.5f) Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Game");
  while (GameClock < dead + 5.7f) Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Continue");
  MissionTimeLeft = 1.0f;
  Fire();
  EXPECT_STREQ(Current(), "PCG_Nod_Game");
  EXPECT_EQ(RunLives, 1);
  EXPECT_EQ(RunTotal, 200000);
  // Again: the total stops at 0.
  RunTotal = 300000;
  NodeGo("PCG_Nod_Continue", 0, 0);
  Fire();
  EXPECT_EQ(RunTotal, 0);
  // Unanswered for 11 s: the run ends.
  NodeGo("PCG_Nod_Continue", 0, 0);
  while (std::string(Current()) == "PCG_Nod_Continue" && GameClock < dead + 40.0f) Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(RunFlag, 0);
}

// The results' hit row (y 188) is the weapons' hits over the shots of the
// five weapons, not the kills.
TEST_F(PlayFlow, TheHitRowReadsTheHitCounter) {
  struct Case {
    int shots[5];
    int kills, hits;
    const char *row;
  } cases[] = {
      {{10, 0, 0, 0, 0}, 3, 5, "50 %"},
      {{4, 4, 0, 0, 2}, 9, 10, "100 %"},
      {{3, 0, 0, 0, 0}, 2, 1, "33 %"},
      {{0, 0, 0, 0, 0}, 4, 0, "0"},
  };
  CurrentLevel = 0;
  RunFlag = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    for (auto &row : LevelStats)
      for (auto &w : row) w.i = 0;
    for (int i = 0; i < 5; i++) LevelStats[0][i].i = c.shots[i];
    LevelStats[0][GAME_STATS_KILLS].i = c.kills;
    LevelStats[0][GAME_STATS_HITS].i = c.hits;
    GratificationEnter(0, 0);
    Display2DReset();
    GratificationFrame();
    int rows = 0;
    for (int i = 0; i < Display2DTextCount(); i++) {
      const std::string item = Display2DText(i);
      const size_t colon = item.find(':');
      if (item.substr(item.find(',') + 1, colon - item.find(',') - 1) != "188") continue;
      EXPECT_EQ(item.substr(colon + 1), c.row);
      rows++;
    }
    EXPECT_EQ(rows, 2);  // the level's column and the totals
    Display2DReset();
  }
  PLAY_test_reset();
}

// A won level with screen mode 0 that the options file did not give takes
// the file's options back before the unlock is saved; a mode read from the
// file, or another mode, keeps the options as they are.
TEST_F(PlayFlow, AWinTakesTheFilesOptionsBackUnderAnUnreadModeZero) {
  IntoPlay();
  OptionBlock[OPT_SCREEN_MODE] = 1;
  OptionBlock[OPT_SOUND_VOLUME] = 3;
  ASSERT_EQ(OptionsFile(), 0);
  struct Case {
    int mode, low_resolution, volume_after;
  } cases[] = {{0, 0, 3}, {0, 1, 7}, {1, 0, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.low_resolution);
    NodeGo("PCG_Nod_Game", CurrentLevel, 1);
    OptionBlock[OPT_SCREEN_MODE] = int8_t(c.mode);
    OptionBlock[OPT_SOUND_VOLUME] = 7;
    LowResolution = c.low_resolution;
    EndOfLevelReached = 1;
    Frame();
    ASSERT_STREQ(Current(), "PCG_Nod_Gratification");
    EXPECT_EQ(OptionBlock[OPT_SOUND_VOLUME], c.volume_after);
    EXPECT_NE(UnlockMask & (1u << (CurrentLevel + 8 * OptionBlock[OPT_DIFFICULTY] + 1)), 0u);
  }
  LowResolution = 0;
  PLAY_test_reset();
}

// The results are seen from where the player stands: the viewer camera
// takes the player's pose.
TEST_F(PlayFlow, ResultsMoveTheViewerCameraToThePlayer) {
  ASSERT_EQ(RX_cam_create(&ViewerCamera), 0);
  const float zero[3] = {0, 0, 0};
  RX_cam_set_item(ViewerCamera, 0, zero, zero);
  const float at[3] = {100, 200, 300}, turn[3] = {0.1f, 0.2f, 0.3f};
  std::memcpy(PlayerState.Position, at, sizeof at);
  std::memcpy(PlayerState.Orientation, turn, sizeof turn);
  CurrentLevel = 0;
  GratificationEnter(0, 0);
  float xyz[3] = {9, 9, 9}, angles[3] = {9, 9, 9};
  ASSERT_EQ(RX_cam_inq_item(ViewerCamera, 0, xyz, angles), 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(xyz[k], at[k]);
    EXPECT_NEAR(angles[k], turn[k], 2e-4f);
  }
  RX_cam_free(ViewerCamera);
  ViewerCamera = nullptr;
  PLAY_test_reset();
}

// The game is silent while the death is shown, and no longer once the
// wait is over.
TEST_F(PlayFlow, TheDeathWaitIsSilent) {
  HOF_test_reset();
  for (int &s : HofScores[0]) s = 2000000000;  // nothing enters
  IntoPlay();
  EXPECT_EQ(GameSilence, 0);
  MissionTimeLeft = 0.0f;  // the time is up and the vehicle stands: dead
  Frame();
  const float dead = GameClock;
  EXPECT_EQ(GameSilence, 1);
  while (GameClock < dead + 5.5f) Frame();
  EXPECT_EQ(GameSilence, 1);
  while (GameClock < dead + 5.7f) Frame();
  EXPECT_STRNE(Current(), "PCG_Nod_Game");
  EXPECT_EQ(GameSilence, 0);
}

// The continue prompt lets the motion platform settle: its held axes decay
// each frame as on the other waiting screens.
TEST_F(PlayFlow, TheContinuePromptLetsThePlatformSettle) {
  IntoPlay();
  RunFlag = 1;
  RunLives = 2;
  NodeGo("PCG_Nod_Continue", 0, 0);
  ArcadeMode = 1;
  for (float &h : MotionHeld) h = 1.0f;
  CurrentNode->Frame();
  ArcadeMode = 0;
  for (float h : MotionHeld) EXPECT_FLOAT_EQ(h, 0.98f);
  for (float &h : MotionHeld) h = 0.0f;
  RunFlag = 0;
}

// A network game's start tells the others of this player (local state 2)
// last, once its vehicle stands ready with the network game's weapons.
struct JoinSeen {
  std::vector<std::string> steps;
  int weapons_enabled = -1, bullets = -1, state_before = -1;
} join_seen;

TEST_F(PlayFlow, ANetworkStartJoinsOnceTheVehicleStandsReady) {
  IntoPlay();
  NetGameActive = 1;
  NetSession = NetSessionBlock{};
  NetSettings = NetSettingsRec{};
  PlayerState.WeaponsEnabled = 0;
  PlayerState.Ammo[0] = 0;
  join_seen = JoinSeen{};
  W32_dialog_reset();
  W32_test_fail_create_thread(1);  // no pump thread: the level loads on this one
  GAME_set_trace([](const char *step) {
    join_seen.steps.push_back(step);
    if (std::string(step) != "NetGameJoin") return;
    join_seen.weapons_enabled = PlayerState.WeaponsEnabled;
    join_seen.bullets = PlayerState.Ammo[0];
    join_seen.state_before = NetSession.local_state;
  });
  {
    krv_test::CaptureStreams quiet;  // the network models are not in this tree
    StartNetGame(CurrentLevel, 0);
  }
  GAME_set_trace(nullptr);
  W32_test_fail_create_thread(0);
  // The pump thread that could not start is reported by NetResourceBox.
  ASSERT_EQ(W32_message_box_count(), 1);
  EXPECT_NE(std::string(W32_message_box_log(0)).find("|Can't initialize the network layer."), std::string::npos)
      << W32_message_box_log(0);
  W32_dialog_reset();
  ASSERT_FALSE(join_seen.steps.empty());
  EXPECT_EQ(join_seen.steps.back(), "NetGameJoin");
  EXPECT_EQ(join_seen.weapons_enabled, 1);
  EXPECT_EQ(join_seen.bullets, 50);
  EXPECT_NE(join_seen.state_before, 2);
  EXPECT_EQ(NetSession.local_state, 2);
  NetGameActive = 0;
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
}

// The arcade cabinet: coins, press-start, a game and back to the coins.
class ArcadeFlow : public PlayFlow {
 protected:
  void StartArcade() {
    HOF_test_reset();
    SetInputKind(2);  // no device: the buttons are the test's
    CurrentNode = BuildArcadeNodes();
    ASSERT_NE(CurrentNode, nullptr);
    ASSERT_STREQ(Current(), "Nod_CoinDetection");
    CurrentNode->Enter(0, 0);
    trace_.push_back(CurrentNode->Name);
  }
  void Coin() {
    Key(153, 1);
    Frame();
    Key(153, 0);
    Frame();
  }
};

TEST_F(ArcadeFlow, FourCreditsLeaveTheCoinScreenAtOnce) {
  StartArcade();
  EXPECT_EQ(CurrentLevel, 0);  // no level was current: the first one is switched in
  for (int i = 0; i < 3; i++) Coin();
  EXPECT_EQ(Credits, 3);
  EXPECT_STREQ(Current(), "Nod_CoinDetection");
  Key(153, 1);
  Frame();  // the fourth: press-start in the same frame
  Key(153, 0);
  EXPECT_STREQ(Current(), "Nod_PressStart");
  // Already four: at once.
  NodeGo("Nod_CoinDetection", 0, 0);
  Frame();
  EXPECT_STREQ(Current(), "Nod_PressStart");
}

TEST_F(ArcadeFlow, StartOnARisingStartBitOrHeldFireAndCoinsSurviveTheGame) {
  StartArcade();
  Credits = 4;
  Frame();
  ASSERT_STREQ(Current(), "Nod_PressStart");
  Coin();  // a coin in press-start
  EXPECT_EQ(Credits, 5);
  ControlState.buttons = 0x400;  // the start bit, clear in the last press-start frame...
  Frame();
  ASSERT_STREQ(Current(), "Nod_Game");  // ...has risen
  EXPECT_EQ(Credits, 1);
  // Back at press-start with the start bit still held: no start.
  Credits = 4;
  NodeGo("Nod_PressStart", 0, 0);
  Frame();
  EXPECT_STREQ(Current(), "Nod_PressStart");
  ControlState.buttons = 0;
  Frame();
  ControlState.buttons = 1;  // held fire starts at once
  Frame();
  EXPECT_STREQ(Current(), "Nod_Game");
  EXPECT_EQ(Credits, 0);
  ControlState.buttons = 0;
}

TEST_F(ArcadeFlow, ADeathWaitsFiveSecondsBeforeTheNextScreen) {
  StartArcade();
  for (int &sc : HofScores[0]) sc = 2000000000;  // nothing enters
  Credits = 4;
  Frame();
  ControlState.buttons = 1;
  Frame();
  ControlState.buttons = 0;
  ASSERT_STREQ(Current(), "Nod_Game");
  MissionTimeLeft = 0.0f;
  Frame();
  const float dead = GameClock;
  while (GameClock < dead + 4.9f) Frame();
  EXPECT_STREQ(Current(), "Nod_Game");
  EXPECT_EQ(CurrentLevel, 0);
  while (GameClock < dead + 5.2f) Frame();
  EXPECT_STREQ(Current(), "Nod_CoinDetection");
  MissionTimeLeft = 1.0f;
}

}  // namespace

// NETWORK GAME whose set-up the player leaves (the dialogs cancelled, or no
// network at all): the main menu stays, and nothing is printed on the
// terminal, where a player would take it for an error.
TEST_F(NodeFlow, NetworkGameLeftAtItsSetUpKeepsTheMenuAndPrintsNothing) {
  Start();
  Frame();
  Press(KEY_DOWN);
  ::testing::internal::CaptureStdout();
  Press(KEY_RETURN);
  Frame();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(NetGameActive, 0);
  EXPECT_EQ(printed, "");
}

namespace {

// A language file of 150 texts "T0" .. "T149", scrambled as the game's are
// (the complement of the byte with bits 3 and 7 exchanged), ending in '*'.
std::string ScrambledTexts() {
  std::string plain;
  for (int i = 0; i < 150; i++) {
    plain += 'T';
    plain += std::to_string(i);
    plain += "\r\n";
  }
  plain += "*";
  std::string out;
  for (unsigned char c : plain) {
    const unsigned v = (c & 0x77u) | ((c >> 7) & 1u) << 3 | ((c >> 3) & 1u) << 7;
    out += char(uint8_t(~v));
  }
  return out;
}

}  // namespace

// From the main menu into Canyon's wait-to-start screen with the game's
// own frame keeping the clock. The menus hold the pause on and locked; the
// screen lets it go, so the game clock runs: "press fire" (text 74) blinks
// every quarter second and the hall of fame shows for 5 s and hides for
// 8 s. (Canyon's row here loads nothing; like every level's but Prairie's
// its set-up leaves the pause alone.)
// A disc of silent 8-bit mono tracks, each of the given seconds, as the CD
// drive's stand-in reads them from KROVANE_CD.
std::string SilentWave(int seconds) {
  const uint32_t rate = 4000, data = rate * uint32_t(seconds);
  std::string w;
  auto u32 = [&w](uint32_t v) {
    for (int i = 0; i < 4; i++) w.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&w](uint16_t v) {
    w.push_back(char(v));
    w.push_back(char(v >> 8));
  };
  w += "RIFF";
  u32(36 + data);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  w += "data";
  u32(data);
  w.append(data, char(0x80));
  return w;
}

// A disc of silent tracks whose menu track (7) lasts 2 s, in the drive
// the front end reads, with the music on.
void InsertDiscWithShortMenuTrack(krv_test::ScratchDir &dir) {
  dir.Write("cd/track02.wav", SilentWave(1));
  dir.Write("cd/track07.wav", SilentWave(2));
  dir.Write("cd/track08.wav", SilentWave(1));
  PLAT_env_set("KROVANE_CD", dir.File("cd").c_str());
  WMM_test_reset();
  CdEnabled = 1;
}

// How many times the front end asked the drive to play the track.
int CdPlays(int track) {
  const std::string want =
      "play cdaudio from " + std::to_string(track) + " to " + std::to_string(track + 1) + "=0";
  return int(std::count(WMM_test_mci_log().begin(), WMM_test_mci_log().end(), want));
}

// The menu music, track 7, is started once when the menus open; its replay
// is timed on the game clock, which the menus hold: however long they show,
// the track is not started again (the drive stops at the track's end). The
// first screen that runs the clock again, here the wait-to-start screen of a
// level without a tour, replays the track on the frame on which the clock
// has run the track's length (2 s read as "00:02:00", plus half a second).
TEST_F(NodeFlow, TheMenuTrackIsReplayedOnTheGameClockWhichTheMenusHold) {
  InsertDiscWithShortMenuTrack(dir_);
  HOF_test_reset();
  UseRealClock();

  Start();
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(CdPlays(7), 1);
  EXPECT_EQ(WMM_test_cd_track(), 7);
  const float music_start = GameClock;
  for (int f = 0; f < 30 * 10; f++) {  // 10 s of the main menu
    Frame();
    ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
    ASSERT_EQ(GameClock, music_start) << f;
  }
  EXPECT_EQ(CdPlays(7), 1);
  EXPECT_EQ(WMM_test_cd_track(), 0) << "the drive stopped at the track's end";

  Press(KEY_RETURN);  // single game
  Frame();
  Press(KEY_RETURN);  // the difficulty shown
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Level_Menu");
  EXPECT_EQ(GameClock, music_start);
  Press(KEY_RETURN);  // Prairie's cell: a level without a tour
  for (int i = 0; i < 3 && std::string(Current()) != "PCG_Nod_Wait_To_Start"; i++) Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(PauseFlag, 0);
  bool replayed = false;
  for (int f = 0; f < 30 * 4 && !replayed; f++) {
    Frame();
    replayed = GameClock - music_start >= 2.5f;
    ASSERT_EQ(CdPlays(7), replayed ? 2 : 1) << GameClock - music_start;
  }
  EXPECT_TRUE(replayed);
  EXPECT_EQ(WMM_test_cd_track(), 7);
}

// The wait-to-start screen plays the level's tour, and every pass of it
// starts as a restart of the level for a recorded game: that stops the CD
// and takes its replay away, so the menu music does not come back while the
// screen waits, however long the clock runs.
TEST_F(NodeFlow, EveryPassOfTheWaitToStartTourStopsTheMusic) {
  constexpr int kSamples = 10;
  std::vector<GD_TrackSample> s(kSamples, GD_TrackSample{{0, 0, 0}, {0, 0, 0}, 0});
  for (int i = 0; i < kSamples; i++) s[size_t(i)].position[2] = -100.0f * float(i);
  // The camera's track alone: no actor to build for it.
  const GD_Track tour[1] = {{0, "camera.trk", s.data(), kSamples}};
  std::vector<uint8_t> bytes;
  GD_write_metatrack(0, "PRATRK00.mtk", tour, 1, &bytes);
  ASSERT_EQ(GD_save(dir_.File("track/PRATRK00.mtk").c_str(), bytes), 0);
  InsertDiscWithShortMenuTrack(dir_);
  HOF_test_reset();
  UseRealClock();

  Start();
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(CdPlays(7), 1);
  const float music_start = GameClock;
  Press(KEY_RETURN);  // single game
  Frame();
  Press(KEY_RETURN);  // the difficulty shown
  Frame();
  Press(KEY_RETURN);  // Prairie
  for (int i = 0; i < 3 && std::string(Current()) != "PCG_Nod_Wait_To_Start"; i++) Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  ASSERT_EQ(LevelTable[0].MetatrackCount, 1);
  auto stops = [] {
    return int(std::count(WMM_test_mci_log().begin(), WMM_test_mci_log().end(),
                          std::string("stop cdaudio=0")));
  };
  const int stops_at_arrival = stops();
  EXPECT_GE(stops_at_arrival, 1) << "the tour's first pass stops the music";
  EXPECT_EQ(WMM_test_cd_track(), 0);
  EXPECT_EQ(CdReplayFlag, 0);
  // Ten passes: a pass plays its samples, one frame a sample, and the frame
  // after the last finds it finished and starts the next one.
  for (int f = 0; f < 10 * (kSamples + 1); f++) {
    Frame();
    ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  }
  EXPECT_GT(GameClock - music_start, 2.5f);
  EXPECT_EQ(stops() - stops_at_arrival, 10);
  EXPECT_EQ(CdPlays(7), 1) << "the menu track is not replayed";
  EXPECT_EQ(WMM_test_cd_track(), 0);
}

TEST_F(NodeFlow, CanyonsWaitToStartRunsOnTheGameClock) {
  LevelScripts[2] = {FixtureLoad, FixtureNothing, FixtureNothing, FixtureNothing, nullptr};
  InitLevelTable();
  dir_.Write("run/texts.lgn", ScrambledTexts());
  ASSERT_EQ(LoadLanguage("texts.lgn"), 1);
  ASSERT_STREQ(TextByIndex(74), "T74");
  HOF_test_reset();
  UnlockMask = 0xFFFFFFFFu;
  UseRealClock();

  Start();
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Main_Menu");
  EXPECT_EQ(PauseFlag, 1);
  EXPECT_EQ(PauseSwitchLocked(), 1);
  Press(KEY_RETURN);  // single game
  Frame();
  Press(KEY_RETURN);  // the difficulty shown
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Level_Menu");
  Press(KEY_DOWN);
  Press(KEY_RIGHT);  // Canyon's cell
  Press(KEY_RETURN);
  for (int i = 0; i < 3 && std::string(Current()) != "PCG_Nod_Wait_To_Start"; i++) Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(CurrentLevel, 2);
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(PauseSwitchLocked(), 1);
  EXPECT_EQ(SetPause(SWITCH_TOGGLE), 0);  // the player's pause key is refused
  EXPECT_EQ(PauseFlag, 0);

  // 30 s of frames: the clock follows the toolkit's time, the prompt's
  // runs last a quarter second, the table's a 5 s show and an 8 s pause.
  const float start = GameClock;
  std::vector<float> prompt_changes;
  std::vector<std::pair<float, int>> table_changes;  // when, and shown after it
  int prompt_was = -1, table_was = HofState.shown;
  for (int f = 1; f <= 900; f++) {
    Frame();
    ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
    ASSERT_NEAR(GameClock - start, f / 30.0f, 1e-3f) << f;
    int prompt = 0;
    for (const std::string &t : queued_) prompt |= t == "T74";
    if (prompt_was >= 0 && prompt != prompt_was) prompt_changes.push_back(GameClock);
    prompt_was = prompt;
    if (HofState.shown != table_was) table_changes.push_back({GameClock, HofState.shown});
    table_was = HofState.shown;
  }
  ASSERT_GE(prompt_changes.size(), 110u);
  for (size_t i = 1; i < prompt_changes.size(); i++)
    EXPECT_NEAR(prompt_changes[i] - prompt_changes[i - 1], 0.25f, 0.034f) << i;
  // The first change may come from the table's state before the screen;
  // after it the table alternates 8 s hidden and 5 s shown.
  ASSERT_GE(table_changes.size(), 3u);
  for (size_t i = 1; i < table_changes.size(); i++) {
    const float held = table_changes[i].first - table_changes[i - 1].first;
    // Shown again after 8 s hidden; hidden again after 5 s shown.
    EXPECT_NEAR(held, table_changes[i].second ? 8.0f : 5.0f, 0.05f) << i;
  }
}

// The after-play screens leave the pause off and its switch locked
// whatever the screen before left: on and locked (the menus, the escape
// key), on and free, off and free, off and locked.
TEST_F(NodeFlow, AfterPlayScreensRunWithThePauseOffAndLocked) {
  Start();
  Frame();
  struct Before {
    int pause, locked;
  } befores[] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
  struct Screen {
    const char *node;
    int a, b;
  } screens[] = {{"PCG_Nod_Wait_To_Start", 0, 0}, {"PCG_Nod_Continue", 0, 0}, {"PCG_Nod_Network_Stat", 1, 1}};
  for (const Screen &s : screens)
    for (const Before &b : befores) {
      SCOPED_TRACE(std::string(s.node) + " after pause " + std::to_string(b.pause) + " lock " +
                   std::to_string(b.locked));
      LockPauseSwitch(0);
      SetPause(b.pause);
      LockPauseSwitch(b.locked);
      ASSERT_EQ(NodeEnter(s.node, s.a, s.b), 1);
      EXPECT_EQ(PauseFlag, 0);
      EXPECT_EQ(BehaviourFreeze, 0);
      EXPECT_EQ(PauseSwitchLocked(), 1);
    }
  NetSession = NetSessionBlock{};
}

// The escape key in a network game locks the pause on and opens the
// results; they run with it off (and still locked), so the game clock
// moves on for the wait and the blinking text.
TEST_F(NodeFlow, NetworkResultsOpenedWithEscapeLetThePauseGo) {
  Start();
  Frame();
  PlayFromMainMenu();
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  NetGameActive = 1;
  NetIsHost = 0;
  NetSettings = NetSettingsRec{};
  NetSession.local_state = 2;
  OnEscapeKeyPc(27);
  ASSERT_STREQ(Current(), "PCG_Nod_Network_Stat");
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(PauseSwitchLocked(), 1);
  NetGameActive = 0;
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
}

namespace {

int texturing_calls, texturing_last = -1;
int CountTexturing(int on) {
  texturing_calls++;
  texturing_last = on;
  return 0;
}
int NoSideEffect() { return 0; }

}  // namespace

// Entering the network results turns texturing on before locking it: a
// game left with texturing off shows the results textured, and the
// player's key cannot turn it off there.
TEST_F(NodeFlow, NetworkResultsTurnTexturingOnThenLockIt) {
  Start();
  Frame();
  const SwitchHooks hooks = {NoSideEffect, NoSideEffect, CountTexturing};
  SwitchSetHooks(&hooks);
  LockTexturingSwitch(0, 0);
  SetTexturing(0, 0);
  ASSERT_EQ(texturing_last, 0);
  texturing_calls = 0;
  NetSettings = NetSettingsRec{};
  ASSERT_EQ(NodeEnter("PCG_Nod_Network_Stat", 0, 0), 1);
  EXPECT_EQ(texturing_calls, 1);
  EXPECT_EQ(texturing_last, 1);
  SetTexturing(0, 0);  // refused while the results hold the switch
  EXPECT_EQ(texturing_calls, 1);
  EXPECT_EQ(texturing_last, 1);
  SwitchSetHooks(nullptr);
  NetSession = NetSessionBlock{};
}

// A game started by a lobby ends with the program once its results have
// been seen: the toolkit shut down, then exit status 0, once only.
TEST_F(NodeFlow, ALobbyGameEndsTheProgramAfterItsResults) {
  Start();
  Frame();
  NetGameActive = 1;
  LobbyStart = 1;
  NetIsHost = 0;
  NetSettings = NetSettingsRec{};
  NodeGo("PCG_Nod_Network_Stat", 0, 0);
  NetSettings.game_state = 2;
  Frame();
  ASSERT_EQ(NetStatExchangeState(), 3);
  EXPECT_EQ(shutdowns, 0);
  EXPECT_TRUE(exits.empty());
  Press(KEY_RETURN);
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(exits, std::vector<int>{0});
  Press(KEY_RETURN);  // nothing more once the end is under way
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(exits.size(), 1u);
  LobbyStart = 0;
  NetGameActive = 0;
  NetSettings = NetSettingsRec{};
  NetSession = NetSessionBlock{};
}

// The first frame of a death stops the engine sound the load screen
// started, should it still play; the death's own voice line follows.
TEST_F(PlayFlow, ADeathStopsTheEngineVoiceOnItsFirstFrame) {
  HOF_test_reset();
  for (int &s : HofScores[0]) s = 2000000000;  // nothing enters
  IntoPlay();
  const int saved = SoundEnabled;
  SoundEnabled = 1;
  int engine = -1;
  ASSERT_EQ(AllocateVoice(&engine), 0);
  EngineVoice = engine;
  int state = -1;
  GetVoiceInfo(engine, &state, nullptr);
  ASSERT_EQ(state, VOICE_AUDIBLE);
  MissionTimeLeft = 0.0f;  // the time is up and the vehicle stands: dead
  Frame();
  ASSERT_EQ(GameSilence, 1);  // the death has begun
  GetVoiceInfo(engine, &state, nullptr);
  EXPECT_EQ(state, VOICE_FREE);
  EXPECT_EQ(EngineVoice, -1);
  SoundEnabled = saved;
  MissionTimeLeft = 1.0f;
}

// Two games in a row: each starts from a score of 0, whatever the game
// before it ended with, and a run's game from the run's total. A game over
// whose score makes the table enters it once; one that scored nothing
// enters nothing and goes straight back to the wait-to-start screen.
TEST_F(PlayFlow, EachGameStartsFromNothingAndOnlyAScoreThatMakesTheTableEntersIt) {
  HOF_test_reset();
  IntoPlay();
  EXPECT_EQ(RunningScore, 0);
  AddScore(30000);
  MissionTimeLeft = 0.0f;  // the time is up and the vehicle stands: game over
  FrameFor(5.8f);
  ASSERT_STREQ(Current(), "PCG_Nod_HallOfFame");
  Press(11);          // A
  Press(KEY_RETURN);  // the name is done
  Press(11);          // the table closes
  ASSERT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(HofScores[0][0], 30000);

  Press(KEY_RETURN);  // the next game
  ASSERT_STREQ(Current(), "PCG_Nod_Game");
  EXPECT_EQ(RunningScore, 0);
  MissionTimeLeft = 0.0f;
  FrameFor(5.8f);
  EXPECT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(HofScores[0][0], 30000);
  EXPECT_EQ(HofScores[0][1], 0);
  EXPECT_STREQ(HofNames[0][1], "-------");

  // A restart for a recorded game (the camera tour between screens) keeps
  // the score for the screen that reads it; a run's game starts from its
  // total.
  RunningScore = 4000;
  StartGame(CurrentLevel, 9);
  EXPECT_EQ(RunningScore, 4000);
  RunFlag = 1;
  RunTotal = 700000;
  MissionTimeLeft = 1.0f;
  NodeGo("PCG_Nod_Game", CurrentLevel, 1);
  EXPECT_EQ(RunningScore, 700000);
  RunFlag = 0;
  RunTotal = 0;
}

// "m", the reverse key, held as the clock runs out types nothing into the
// name, however long it stays down: not when the entry opens, nor by its
// auto-repeat after another key has come up (the last key pressed then
// reads as none, so the next repeat would read as a new press). Let go and
// pressed again it types one letter, and its repeats no more.
TEST_F(PlayFlow, AKeyHeldIntoTheNameEntryTypesNothingUntilPressedAgain) {
  constexpr int KEY_M = 44, KEY_THRUST = 53;  // "m" and "/"
  HOF_test_reset();
  IntoPlay();
  RunningScore = 1000;  // enters the empty table
  Key(KEY_THRUST, 1);
  Key(KEY_M, 1);
  // Held, "m" sends its down event again every third frame and never an up.
  int frame = 0;
  auto hold_m = [&](int frames) {
    for (int i = 0; i < frames; i++, frame++) {
      if (frame % 3 == 0) Key(KEY_M, 1);
      Frame();
    }
  };
  // Thrust goes down or up just after a repeat of "m": the two frames before
  // the next repeat see its event alone, and a release as no key at all.
  auto thrust_after_repeat = [&](int down) {
    while (frame % 3 != 1) hold_m(1);
    Key(KEY_THRUST, down);
    hold_m(12);
  };
  MissionTimeLeft = 0.0f;
  for (int f = 0; f < 400 && std::string(Current()) != "PCG_Nod_HallOfFame"; f++) hold_m(1);
  ASSERT_STREQ(Current(), "PCG_Nod_HallOfFame");
  ASSERT_EQ(HofState.state, 1);
  const char *name = HofNames[0][HofState.entry];
  // Thrust let go as the entry opens: its first frames read no key, and the
  // repeats of "m" follow.
  Key(KEY_THRUST, 0);
  frame = 1;  // two frames before the next repeat
  hold_m(30);
  EXPECT_STREQ(name, "");
  for (int i = 0; i < 4; i++) thrust_after_repeat(i % 2 == 0);  // tapped, let go, twice
  EXPECT_STREQ(name, "");
  EXPECT_EQ(HofState.state, 1);

  Key(KEY_M, 0);
  Frame();
  Key(KEY_M, 1);
  Frame();
  EXPECT_STREQ(name, "M");
  frame = 1;  // held on: its repeats follow
  hold_m(30);
  for (int i = 0; i < 4; i++) thrust_after_repeat(i % 2 == 0);
  EXPECT_STREQ(name, "M");
  EXPECT_EQ(HofState.state, 1);
  Key(KEY_M, 0);
  Press(11);  // another key types at once
  EXPECT_STREQ(name, "MA");
}

// The level code is read by the game's key handler behind every screen:
// typed on the level grid it opens the closed cells there and then, and
// none of its letters chooses a cell. Space, like Return, then chooses the
// cell under the cursor.
TEST_F(NodeFlow, TheLevelCodeTypedOnTheLevelGridOpensItsCellsAndChoosesNothing) {
  constexpr int KEY_SPACE = 83;
  Start();
  Frame();
  Press(KEY_RETURN);  // single game
  Frame();
  Press(KEY_RETURN);  // the difficulty shown
  Frame();
  ASSERT_STREQ(Current(), "PCG_Nod_Level_Menu");
  // M, then M A R B L E H O U S E S by their key codes.
  for (int code : {44, 44, 11, 24, 36, 42, 17, 27, 41, 33, 12, 17, 12}) {
    Press(code);
    ASSERT_STREQ(Current(), "PCG_Nod_Level_Menu") << code;
    ASSERT_EQ(LevelMenuResult, 0) << code;
    ASSERT_EQ(LevelMenuCursor, 0) << code;
  }
  EXPECT_EQ(AllLevelsUnlocked, 1);
  EXPECT_EQ(UnlockMask, 0x212121u);  // the saved progress is not touched
  Press(KEY_RIGHT);
  Press(KEY_RIGHT);
  EXPECT_EQ(LevelMenuCursor, 2);  // Water, closed without the code
  Press(KEY_LEFT);
  Press(KEY_LEFT);
  Press(KEY_SPACE);
  for (int i = 0; i < 3 && std::string(Current()) != "PCG_Nod_Wait_To_Start"; i++) Frame();
  EXPECT_STREQ(Current(), "PCG_Nod_Wait_To_Start");
  EXPECT_EQ(CurrentLevel, 0);
}
