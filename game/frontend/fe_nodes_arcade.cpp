// The arcade cabinet's node set: the coin screen over the level's attract
// flight, press-start, the game, the win screen and the hall of fame. Each
// game costs four credits; every press of F8 adds one in every node.

#include <cstdio>

#include "fe_2d.h"
#include "fe_fame_public.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "net_format.h"
#include "svc_public.h"

// Runs the cabinet as a loop of named nodes, each with an enter and a per-frame function.
// BuildArcadeNodes fills the node table and returns the coin screen; from there the frames decide
// when NodeGo or leave_to hands over: enough credits lead to press-start, a start press to the
// game, and the game's result to the win screen, the hall of fame or back to the coins. Credits
// and the one ArcadeState carry coins, timers and the death wait between frames and nodes.
int Credits;
int CreditsPerGame = 4;

namespace {

constexpr int COIN_KEY = 153;  // F8
constexpr int START_BIT = 0x400;
constexpr float ARCADE_DEATH_WAIT = 5.0f;
constexpr float HOF_SHOWN = 10.0f, HOF_HIDDEN = 18.0f;

struct ArcadeState {
  int started;          // the level's vehicles started on the first frame
  int coin_key;         // F8 was down last frame
  int previous_control; // the control word of the last press-start frame
  float start;
  int hof_flag;         // press-start shows the table
  float hof_switch;     // when the flag last changed
  int death_waiting;
  float death_time;
};
ArcadeState as = {0, 0, 0, 0.0f, 1, 0.0f, 0, 0.0f};

// Changes every quarter second of the game clock: 10.0 gives 40, off; 10.25 gives 41, on.
bool blink() { return int(GameClock * 4.0f) & 1; }

// Counts the press, not the hold. coin_key is shared by the nodes, so F8 held across a change of
// node adds no second credit.
void coin_check() {
  const int down = IsKeyDown(COIN_KEY) != 0;
  if (down && !as.coin_key) Credits++;
  as.coin_key = down;
}

int text_71() {
  const char *t = TextByIndex(71);
  if (t) DrawStringAligned(0.135f, 0.135f, t, 0.0f, 0.05f, 1.0f, 0.5f, 0.0f, 1.0f);
  return 0;
}
int text_72() {
  const char *t = TextByIndex(72);
  if (t) DrawStringAligned(0.14f, 0.15f, t, 0.0f, -0.05f, 1.0f, 0.5f, 0.0f, 1.0f);
  return 0;
}
// Text 73 is a format with one integer, the credits still missing.
int text_73() {
  const char *f = TextByIndex(73);
  if (!f) return 0;
  char text[52];
  // One credit of four gives 3. coin_frame queues this text only below the price, so the number is
  // at least 1.
  const TextFormatArg arg = TextArgInt(CreditsPerGame - Credits);
  TextFormatBounded(text, sizeof text, f, &arg, 1);
  DrawStringAligned(0.06f, 0.08f, text, 0.0f, -0.95f, 1.0f, 0.1f, 0.0f, 1.0f);
  return 0;
}
int text_74() {
  const char *t = TextByIndex(74);
  if (t) DrawStringAligned(0.06f, 0.08f, t, 0.0f, -0.95f, 1.0f, 0.1f, 0.0f, 1.0f);
  return 0;
}

// Works per call, not by the clock: after 35 frames about half of the two values is left.
void decay() {
  PlayerState.Orientation[0] *= 0.98f;
  PlayerState.Orientation[2] *= 0.98f;
}

// The level's vehicles start on the first frame; without a current level
// the one to load is switched in first. Either failing ends the program.
void arcade_first_frame() {
  if (as.started) return;
  // Set before the work, so neither a failure nor a later return to the coin screen runs this
  // again.
  as.started = 1;
  if (CurrentLevel < 0) {
    const int level = StartLevel < 0 ? 0 : StartLevel;
    SwitchLevel(level, 0);
    if (CurrentLevel < 0) {
      FatalError("InitPlayLevel failed !!");
      return;
    }
  }
  if (!InitPlayLevel(CurrentLevel)) FatalError("InitPlayLevel failed !!");
}

int coin_enter(int, int) {
  arcade_first_frame();
  ShowHud(0);
  ScoreEventReset(CurrentLevel);
  return 0;
}

int coin_frame() {
  UpdateInput();
  SendPlayerMotion(0);
  coin_check();
  if (Credits >= CreditsPerGame) {
    NodeGo("Nod_PressStart", 0, 0);
    return 0;
  }
  PlayTransit(CurrentLevel);
  if (HudShown) QueueDisplay2D(HighScoreEntry);
  if (blink()) QueueDisplay2D(text_73);
  return 0;
}

int press_enter(int, int) {
  ShowHud(0);
  as.start = GameClock;
  as.hof_switch = GameClock;
  return 0;
}

int press_frame() {
  UpdateInput();
  coin_check();
  PlayTransit(CurrentLevel);
  SendPlayerMotion(0);
  if (as.hof_flag) {
    QueueDisplay2D(HighScoreEntry);
    if (GameClock - as.hof_switch > HOF_SHOWN) {
      as.hof_flag = 0;
      as.hof_switch = GameClock;
    }
  } else if (GameClock - as.hof_switch > HOF_HIDDEN) {
    as.hof_flag = 1;
    as.hof_switch = GameClock;
  }
  if (blink()) QueueDisplay2D(text_74);
  UpdateInput();
  const int control = ControlState.buttons;
  // Either low bit starts the game even if held from before; START_BIT must be newly down since
  // the last press-start frame.
  const bool start = (control & 3) || ((control & START_BIT) && !(as.previous_control & START_BIT));
  as.previous_control = control;
  if (!start) return 0;
  // Credits beyond the price stay: 5 leave 1 towards the next game.
  Credits -= CreditsPerGame;
  NodeGo("Nod_Game", CurrentLevel, 1);
  as.hof_flag = 1;
  return 0;
}

int game_enter(int level, int flags) {
  StartGame(level, flags);
  return 0;
}

// The chosen node is entered, the level put back, then the node current.
void leave_to(const char *name) {
  // Enter runs first, so fame_enter uses CurrentLevel and RunningScore before the level is put
  // back. The last step is NodeSetCurrent, not NodeGo, because a second Enter would insert the
  // score twice.
  NodeEnter(name, 0, 0);
  SwitchLevel(CurrentLevel, 0);
  if (!InitPlayLevel(CurrentLevel)) {
    FatalError("InitPlayLevel failed !!");
    return;
  }
  NodeSetCurrent(name);
}

int game_frame() {
  coin_check();
  UpdatePlayer();
  SendPlayerMotion(1);
  int result = GameFrame();
  // Once a death is waiting, later answers of GameFrame no longer count; only the five seconds
  // decide.
  if (as.death_waiting) result = -1;
  if (result == 0) return 0;
  // Enters the game again without taking credits, which only press_frame does.
  if (result == 2) {
    NodeGo("Nod_Game", CurrentLevel, 1);
    return 0;
  }
  if (result == 1) {
    leave_to("Nod_Gratification");
    return 0;
  }
  if (!as.death_waiting) {
    as.death_waiting = 1;
    as.death_time = GameClock;
  }
  if (GameClock - as.death_time <= ARCADE_DEATH_WAIT) {
    if (blink()) QueueDisplay2D(text_71);
    decay();
    return 0;
  }
  as.death_waiting = 0;
  leave_to(ScoreBelow(CurrentLevel, RunningScore) ? "Nod_HallOfFame" : "Nod_CoinDetection");
  return 0;
}

int game_leave() { return 0; }

int grat_enter(int, int) {
  ShowHud(0);
  as.start = GameClock;
  return 0;
}

int grat_frame() {
  UpdateInput();
  coin_check();
  PlayTransit(CurrentLevel);
  SendPlayerMotion(0);
  if (blink()) QueueDisplay2D(text_72);
  decay();
  // leave_to put the level back on the way in, so a plain NodeGo is enough here.
  if (GameClock - as.start > 5.0f)
    NodeGo(ScoreBelow(CurrentLevel, RunningScore) ? "Nod_HallOfFame" : "Nod_CoinDetection", 0, 0);
  return 0;
}

int fame_enter(int, int) {
  ShowHud(0);
  as.start = GameClock;
  HallOfFameInsert(CurrentLevel, RunningScore);
  return 0;
}

int fame_frame() {
  PlayTransit(CurrentLevel);
  SendPlayerMotion(0);
  UpdateInput();
  coin_check();
  const int done = NameEntry();
  QueueDisplay2D(HighScoreEntry);
  if (done) NodeGo("Nod_CoinDetection", 0, 0);
  return 0;
}

}  // namespace

ScreenNode *BuildArcadeNodes() {
  GAME_trace("BuildArcadeNodes");
  struct Row {
    const char *name;
    int (*enter)(int, int);
    int (*frame)();
    int (*leave)();
  };
  // The names must match those given to NodeGo and leave_to: NodeEnter answers 0 for an unknown
  // one, and the current node stays.
  static const Row kRows[] = {
      {"Nod_Escape", ArcadeEscapeEnter, ArcadeEscapeFrame, nullptr},
      {"Nod_CoinDetection", coin_enter, coin_frame, nullptr},
      {"Nod_PressStart", press_enter, press_frame, nullptr},
      {"Nod_Game", game_enter, game_frame, game_leave},
      {"Nod_Gratification", grat_enter, grat_frame, nullptr},
      {"Nod_HallOfFame", fame_enter, fame_frame, nullptr},
  };
  NodeTableReset();
  int capacity = 0;
  for (const Row &r : kRows)
    if (!NodeAdd(&capacity, r.name, r.enter, r.frame, r.leave)) return nullptr;
  if (!NodeShrink()) return nullptr;
  return NodeFind("Nod_CoinDetection");
}

// hof_flag returns to 1, its starting value, and started to 0, so the next coin_enter starts the
// vehicles again.
void ARCADE_test_reset() {
  as = ArcadeState{0, 0, 0, 0.0f, 1, 0.0f, 0, 0.0f};
  Credits = 0;
  CreditsPerGame = 4;
}
