// What the node sets share: moving between nodes by name, the menu and
// play switches, the state the PC nodes share and the load step.

#include <cstdio>
#include <cstring>

#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_nodes_play.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"

int EscapeBlocked = 1;
int CameFromGame;
int LevelToLoad = -1;
int RunFlag;
int RunLives = 3;
int RunTotal;
int RunLevelCounter;
uint8_t RunStats[5][84];

int NodeEnter(const char *name, int a, int b) {
  ScreenNode *n = NodeFind(name);
  if (!n) return 0;
  if (n->Enter) n->Enter(a, b);
  return 1;
}

int NodeSetCurrent(const char *name) {
  ScreenNode *n = NodeFind(name);
  if (!n) return 0;
  CurrentNode = n;
  return 1;
}

int NodeGo(const char *name, int a, int b) {
  if (!NodeEnter(name, a, b)) return 0;
  return NodeSetCurrent(name);
}

// The leave callback of the play rows, which hand over through their own
// frames.
int NodeLeaveNothing() { return 0; }

void MenuSwitches() {
  ShowHud(0);
  LockHudSwitch(1);
  SetTexturing(0, 1);
  LockTexturingSwitch(0, 1);
}

void PlaySwitches() {
  LockHudSwitch(0);
  ShowHud(1);
  SetHudLayout(3);
  LockTexturingSwitch(0, 0);
  SetTexturing(0, 1);
  LockPauseSwitch(0);
  SetPause(0);
}

void PauseLocked() {
  SetPause(1);
  LockPauseSwitch(1);
}

// The lock is let go first: a pause switch a menu left locked refuses the
// change otherwise, and the screen would run with the clock held.
void PauseOffLocked() {
  LockPauseSwitch(0);
  SetPause(0);
  LockPauseSwitch(1);
}

int LoadStep(int already) {
  if (already) {
    // The level is in place: the load node's frame picks the next node.
    ScreenNode *load = NodeFind("PCG_Nod_Load");
    if (load && load->Frame) load->Frame();
    return 1;
  }
  return NodeGo("PCG_Nod_Load", 0, 0);
}

void NODES_test_reset() {
  EscapeBlocked = 1;
  CameFromGame = 0;
  LevelToLoad = -1;
  RunFlag = RunTotal = RunLevelCounter = 0;
  RunLives = 3;
  std::memset(RunStats, 0, sizeof RunStats);
  EscapeState = ArcadeEscapeState = -1;
  NodesEscapeReset();
  PcGameReset();
  ARCADE_test_reset();
  PLAY_test_reset();
}
