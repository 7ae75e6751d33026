// The PC set: the films, the main menu and its sub-menus, level loading and
// play. Each menu node queues its menu function while it has no result and
// acts on the result the function left.

#include <cstdio>
#include <cstring>

#include "fe_2d.h"
#include "fe_fame_public.h"
#include "fe_menu_local.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "g_track.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_file.h"
#include "g_movie.h"
#include "g_screen.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_async.h"

namespace {

int main_arg, option_arg, control_arg, difficulty_arg, level_arg, credit_arg;
int engine_voice = -1;

// --- the films and the routing after them -------------------------------

void wait_escape_released() {
  // One press skips one film: a held escape key does not skip the next.
  // The wait is bounded, so that a key stuck down cannot hold the game.
  double give_up = PLAT_clock_seconds() + 10.0;
  while ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) && PLAT_clock_seconds() < give_up)
    PLAT_clock_sleep_ms(1);
}

int logo_enter(int, int) {
  MenuSwitches();
  return 0;
}

int logo_frame() {
  static const char *const kFilms[3] = {"..\\movie\\quenlar.mpg", "..\\movie\\vetchel.mpg",
                                        "..\\movie\\inttest.mpg"};
  for (int i = 0; i < 3; i++) {
    if (i > 0) wait_escape_released();
    PlayMovie(kFilms[i], 0);
  }
  NodeSetCurrent("PCG_Nod_Legal");
  NodeEnter("PCG_Nod_Legal", 0, 0);
  return 0;
}

void unload_level() {
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return;
  LevelRecord &l = LevelTable[CurrentLevel];
  if (l.Reset) l.Reset();
  if (l.Unload) l.Unload();
  FreeLevelMetatracks(CurrentLevel);
  PurgeLevelTextures();
  PurgeLevelMaterials();
  CurrentLevel = -1;
}

// The network road: a started session gives the level; its players load
// with it.
int network_start() {
  if (NetStart() != 0) return 0;  // cancelled or failed
  NetApplySettings();
  NetSyncPlayers(1);
  LevelToLoad = NetSettings.level;
  bool same = CurrentLevel == LevelToLoad;
  if (!(NetGameActive || NetPlayersLoaded) || !same) {
    UnloadNetPlayers();
    NetPlayersLoaded = 0;
  } else {
    NetPlayersLoaded = 1;
  }
  NetGameActive = 1;
  return 1;
}

int legal_enter(int, int) {
  if (LobbyStart) {
    MenuSwitches();
    PauseLocked();
    if (NetGameActive) NetCleanup();
    if (!network_start()) {
      RX_sys_shutdown();
      GAME_exit(0);
      return 0;
    }
    LoadStep(CurrentLevel == LevelToLoad && NetPlayersLoaded);
    EscapeBlocked = 0;
    PcEscapeForget();
    EscapeState = -1;
    return 0;
  }
  NodeEnter("PCG_Nod_Main_Menu", 0, 0);
  PlayMenuMusic();
  NodeSetCurrent("PCG_Nod_Main_Menu");
  return 0;
}

int no_frame() { return 0; }

// --- menus ----------------------------------------------------------------

// The common end of a sub-menu: the main menu again.
void back_to_main(int arg, int (*leave)()) {
  NodeEnter("PCG_Nod_Main_Menu", arg, 0);
  leave();
  NodeSetCurrent("PCG_Nod_Main_Menu");
}

int main_leave() {
  main_arg = 0;
  MainMenuResult = 0;
  MainMenuScreen(0);
  return 0;
}

int main_enter(int came_from_game, int cursor) {
  SetMenuScene(1);
  main_arg = came_from_game;
  CameFromGame = came_from_game;
  MainMenuScreen(1);
  MainMenuBackground();
  QueueDisplay2D(MainMenuDraw);
  if (!came_from_game) {
    PauseLocked();
    MenuSwitches();
  }
  if (cursor) MainMenuCursor = 5;
  return 0;
}

void switch_to(const char *name, int arg) {
  NodeEnter(name, arg, 0);
  main_leave();
  NodeSetCurrent(name);
}

int main_frame() {
  UpdateInput();
  int result = MainMenuResult;
  if (!result) {
    QueueDisplay2D(MainMenuDraw);
    return 0;
  }
  MainMenuResult = 0;
  switch (result) {
    case 1:
      if (NetGameActive || NetPlayersLoaded) {
        if (NetGameActive) NetCleanup();
        UnloadNetPlayers();
        NetPlayersLoaded = 0;
        unload_level();
        EscapeBlocked = 1;
        EscapeState = -1;
        main_arg = 0;
      }
      NetGameActive = 0;
      switch_to("PCG_Nod_Difficulty_Menu", main_arg);
      break;
    case 2:
      if (NetGameActive && LobbyStart) break;
      if (NetGameActive) NetCleanup();
      else unload_level();
      // Cancelled by the player, or failed with a message box that said
      // why: the menu stays, and nothing more is said.
      if (!network_start()) {
        EscapeBlocked = 1;
        EscapeState = -1;
        main_arg = 0;
        break;
      }
      main_leave();
      RunFlag = 0;
      EscapeBlocked = 0;
      PcEscapeForget();
      EscapeState = -1;
      LoadStep(CurrentLevel == LevelToLoad && NetPlayersLoaded);
      break;
    case 3: switch_to("PCG_Nod_Control_Menu", main_arg); break;
    case 4: switch_to("PCG_Nod_Option_Menu", main_arg); break;
    case 5: switch_to("PCG_Nod_Credit", main_arg); break;
    case 6:
      // Resume only goes back into a game the escape key left.
      if (main_arg != 1) break;
      main_leave();
      if (CurrentLevel >= 0 && GetMusicVolume() > 0) PlayCdTrack(CdTrackForLevel(CurrentLevel));
      PcEscapeEnter(1, 0);
      break;
    case 7:
      QueueDisplay2D(MainMenuBackground);
      PcEscapeEnter(2, 0);
      break;
    default: break;
  }
  if (NodeFind("PCG_Nod_Main_Menu") == CurrentNode && !MainMenuResult && result != 7)
    QueueDisplay2D(MainMenuDraw);
  return 0;
}

// The option, controls and credits nodes share their shape.
struct SubMenu {
  int *arg;
  int *result;
  int (*screen)(int);
  Display2DFn draw;
};
const SubMenu kOption = {&option_arg, &OptionMenuResult, OptionMenuScreen, OptionMenuDraw};
const SubMenu kControl = {&control_arg, &ControlMenuResult, ControlMenuScreen, ControlMenuDraw};
const SubMenu kCredit = {&credit_arg, &CreditResult, CreditScreen, CreditDraw};

void sub_enter(const SubMenu &m, int arg) {
  *m.arg = arg;
  *m.result = 0;
  m.screen(1);
  QueueDisplay2D(m.draw);
}
int sub_leave(const SubMenu &m) {
  *m.arg = 0;
  *m.result = 0;
  m.screen(0);
  return 0;
}
int option_leave() { return sub_leave(kOption); }
int control_leave() { return sub_leave(kControl); }
int credit_leave() { return sub_leave(kCredit); }

int sub_frame(const SubMenu &m, int (*leave)()) {
  UpdateInput();
  if (!*m.result) {
    QueueDisplay2D(m.draw);
    return 0;
  }
  back_to_main(*m.arg, leave);
  return 0;
}

int option_enter(int arg, int) {
  sub_enter(kOption, arg);
  return 0;
}
int option_frame() { return sub_frame(kOption, option_leave); }
int control_enter(int arg, int) {
  sub_enter(kControl, arg);
  return 0;
}
int control_frame() { return sub_frame(kControl, control_leave); }
int credit_enter(int arg, int) {
  sub_enter(kCredit, arg);
  return 0;
}
int credit_frame() { return sub_frame(kCredit, credit_leave); }

int difficulty_leave() {
  difficulty_arg = 0;
  DifficultyMenuResult = 0;
  DifficultyMenuScreen(0);
  return 0;
}
int difficulty_enter(int arg, int) {
  difficulty_arg = arg;
  DifficultyMenuResult = 0;
  DifficultyMenuScreen(1);
  QueueDisplay2D(DifficultyMenuDraw);
  return 0;
}
int difficulty_frame() {
  UpdateInput();
  int result = DifficultyMenuResult;
  if (!result) {
    QueueDisplay2D(DifficultyMenuDraw);
    return 0;
  }
  int arg = difficulty_arg;
  const char *next = result == 1 ? "PCG_Nod_Level_Menu" : "PCG_Nod_Main_Menu";
  NodeEnter(next, arg, 0);
  difficulty_leave();
  NodeSetCurrent(next);
  return 0;
}

int level_leave() {
  level_arg = 0;
  LevelMenuResult = 0;
  LevelMenuScreen(0);
  return 0;
}
int level_enter(int arg, int) {
  level_arg = arg;
  LevelMenuResult = 0;
  LevelMenuScreen(1);
  QueueDisplay2D(LevelMenuDraw);
  return 0;
}
int level_frame() {
  UpdateInput();
  int result = LevelMenuResult;
  if (!result) {
    QueueDisplay2D(LevelMenuDraw);
    return 0;
  }
  if (result == 7) {
    int arg = level_arg;
    NodeEnter("PCG_Nod_Difficulty_Menu", arg, 0);
    level_leave();
    NodeSetCurrent("PCG_Nod_Difficulty_Menu");
    return 0;
  }
  level_leave();
  if (result == 6) {
    RunFlag = 1;
    RunLives = 3;
    RunTotal = 0;
    RunLevelCounter = 0;
    std::memset(RunStats, 0, sizeof RunStats);
    LevelToLoad = 0;
  } else {
    RunFlag = 0;
    LevelToLoad = result - 1;
  }
  EscapeBlocked = 0;
  PcEscapeForget();
  EscapeState = -1;
  LoadStep(CurrentLevel == LevelToLoad);
  return 0;
}

// --- loading and play -----------------------------------------------------

int load_draw() {
  ClearFrameBuffer(0);
  const char *text = TextByIndex(75);
  if (text) DrawStringAligned(0.08f, 0.08f, text, 0.0f, -0.05f, 1.0f, 0.5f, 0.0f, 1.0f);
  return 0;
}

int load_enter(int, int) {
  char engine[] = "ENGINE01";
  engine[7] = char('1' + RandomInt(3));
  engine_voice = LoopSoundOn(engine, nullptr, 10);
  SetVoicePersistent(engine_voice, 1);  // it plays on over the level change
  QueueDisplay2D(load_draw);
  return 0;
}

void load_done() {
  StopVoice(engine_voice);
  engine_voice = -1;
  PlaySoundOnce("TRANSIT", nullptr, 10);
}

int load_frame() {
  // The players' models load with the level; their loader notes that they
  // are loaded, so a refused switch does not pass for one that loaded them.
  int with_network = NetGameActive && !NetPlayersLoaded;
  // A level without its script is refused and the current level stays;
  // one whose tracks cannot be read yet is current all the same.
  SwitchLevel(LevelToLoad, with_network);
  int switched = CurrentLevel == LevelToLoad;
  if (NetGameActive) {
    SetMenuScene(0);
    PlaySwitches();
    SetScreenMode(GetScreenMode());
    NodeGo("PCG_Nod_Game_Network", CurrentLevel, 1);
    load_done();
    return 0;
  }
  if (!switched) {
    // A level that cannot be played yet: back to the choice of levels.
    std::printf("Krovane: level %d cannot be played in this build\n", LevelToLoad);
    StopVoice(engine_voice);
    engine_voice = -1;
    EscapeBlocked = 1;  // there is no game to escape from
    NodeGo("PCG_Nod_Level_Menu", CameFromGame, 0);
    return 0;
  }
  if (!InitPlayLevel(CurrentLevel)) {
    FatalError("InitPlayLevel failed !!");
    return 0;
  }
  PlayTransit(CurrentLevel);
  NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
  load_done();
  return 0;
}

int game_enter(int level, int restart) {
  LockPauseSwitch(0);
  SetPause(0);
  ShowHud(1);
  PlaySwitches();
  SetMenuScene(0);
  StartGame(level, restart);
  if (RunFlag) RunningScore = RunTotal;
  return 0;
}

// The chosen node is entered, the level put back for the next game, then
// the node becomes current.
void game_leave_to(const char *name, int a, int b) {
  NodeEnter(name, a, b);
  SwitchLevel(CurrentLevel, 0);
  if (!InitPlayLevel(CurrentLevel)) {
    FatalError("InitPlayLevel failed !!");
    return;
  }
  NodeSetCurrent(name);
}

int death_text() {
  const char *t = TextByIndex(71);
  if (t) DrawStringAligned(0.135f, 0.135f, t, 0.0f, 0.05f, 1.0f, 0.5f, 0.0f, 1.0f);
  return 0;
}

int death_waiting;
float death_time;

// After the player's death: 5.6 s of the dying picture, then the hall of
// fame, the continue prompt of a run or the wait-to-start screen.
void game_death() {
  if (!death_waiting) {
    death_waiting = 1;
    death_time = GameClock;
    char die[8];
    std::snprintf(die, sizeof die, "DIE%02d", RandomInt(14));
    PlaySoundOnce(die, nullptr, 10);
    GameSilence = 1;
  }
  if (GameClock - death_time < 5.6f) {
    if (MenuBlinkOn()) QueueDisplay2D(death_text);
    PlayerState.Orientation[0] *= 0.98f;
    PlayerState.Orientation[2] *= 0.98f;
    return;
  }
  death_waiting = 0;
  GameSilence = 0;
  if (RunFlag) {
    RunningScore -= RunTotal;
    if (RunLives <= 0) RunFlag = 0;
  }
  if (ScoreBelow(CurrentLevel, RunningScore)) game_leave_to("PCG_Nod_HallOfFame", 0, 1);
  else game_leave_to(RunFlag ? "PCG_Nod_Continue" : "PCG_Nod_Wait_To_Start", 0, 0);
}

int game_frame() {
  UpdatePlayer();
  SendPlayerMotion(1);
  int result = GameFrame();
  if (death_waiting) result = -1;
  if (result == 0) return 0;
  StopCd();
  if (result == 2) {
    NodeGo("PCG_Nod_Game", CurrentLevel, 1);
    return 0;
  }
  LockPauseSwitch(0);
  SetPause(0);
  LockPauseSwitch(1);
  if (result == -1) {
    game_death();
    return 0;
  }
  int unlocked = 0;
  if (CurrentLevel >= 0 && CurrentLevel <= 3) {
    // A screen mode 0 chosen in this run is not what the file holds: the
    // file's options come back before the unlock is saved with them.
    if (OptionBlock[OPT_SCREEN_MODE] == 0 && !LowResolution) {
      BuildBindingLabels();
      LoadOptions();
    }
    // A won level opens the next one at this difficulty and every easier
    // one, and the options keep it.
    int d = OptionBlock[OPT_DIFFICULTY];
    uint32_t bit = 1u << (CurrentLevel + 8 * d + 1);
    unlocked = (UnlockMask & bit) == 0;
    for (int k = d; k >= 0; k--) {
      uint32_t b = 1u << (CurrentLevel + 8 * k + 1);
      UnlockMask |= b;
    }
    OptionsFile();
  }
  game_leave_to("PCG_Nod_Gratification", unlocked, 0);
  return 0;
}

}  // namespace

void PcGameReset() {
  death_waiting = 0;
  GameSilence = 0;
}

ScreenNode *BuildPcNodes() {
  GAME_trace("BuildPcNodes");
  struct Row {
    const char *name;
    int (*enter)(int, int);
    int (*frame)();
    int (*leave)();
  };
  static const Row kRows[] = {
      {"PCG_Nod_Escape", PcEscapeEnter, PcEscapeFrame, nullptr},
      {"PCG_Nod_Logo", logo_enter, logo_frame, nullptr},
      {"PCG_Nod_Legal", legal_enter, no_frame, nullptr},
      {"PCG_Nod_Main_Menu", main_enter, main_frame, main_leave},
      {"PCG_Nod_Option_Menu", option_enter, option_frame, option_leave},
      {"PCG_Nod_Control_Menu", control_enter, control_frame, control_leave},
      {"PCG_Nod_Difficulty_Menu", difficulty_enter, difficulty_frame, difficulty_leave},
      {"PCG_Nod_Level_Menu", level_enter, level_frame, level_leave},
      {"PCG_Nod_Credit", credit_enter, credit_frame, credit_leave},
      {"PCG_Nod_Load", load_enter, load_frame, nullptr},
      {"PCG_Nod_Game", game_enter, game_frame, NodeLeaveNothing},
      {"PCG_Nod_Game_Network", GameNetworkEnter, GameNetworkFrame, NodeLeaveNothing},
      {"PCG_Nod_Network_Stat", NetworkStatEnter, NetworkStatFrame, nullptr},
      {"PCG_Nod_Gratification", GratificationEnter, GratificationFrame, nullptr},
      {"PCG_Nod_HallOfFame", HallOfFameEnter, HallOfFameFrame, nullptr},
      {"PCG_Nod_Wait_To_Start", WaitToStartEnter, WaitToStartFrame, nullptr},
      {"PCG_Nod_Continue", ContinueEnter, ContinueFrame, nullptr},
  };
  NodeTableReset();
  int capacity = 0;
  for (const Row &r : kRows)
    if (!NodeAdd(&capacity, r.name, r.enter, r.frame, r.leave)) return nullptr;
  if (!NodeShrink()) return nullptr;
  // The level to load starts as the one the command line chose.
  LevelToLoad = StartLevel < 0 ? 0 : StartLevel;
  return NodeFind("PCG_Nod_Logo");
}
