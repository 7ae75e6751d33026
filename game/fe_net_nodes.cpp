// The PC node set's network road: a lobby start goes through PCG_Nod_Legal
// into the network set-up, the level loads in PCG_Nod_Load and the game
// plays in PCG_Nod_Game_Network. The menus that also lead here are the
// menu module's.

#include <cstdio>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "netplay_public.h"
#include "svc_public.h"
#include "win32.h"

int NetLevelToLoad;

namespace {

int enter_node(const char *name, int a, int b) {
  ScreenNode *n = NodeFind(name);
  if (!n) return -1;
  if (n->Enter) n->Enter(a, b);
  CurrentNode = n;
  return 0;
}

void menu_switches() {
  ShowHud(0);
  LockHudSwitch(1);
  LockTexturingSwitch(1, 1);
}

void play_switches() {
  LockHudSwitch(0);
  ShowHud(1);
  SetHudLayout(3);
  LockPauseSwitch(0);
  SetPause(0);
}

// The load step: the level is loaded by PCG_Nod_Load.
void load_step() { enter_node("PCG_Nod_Load", 0, 0); }

int legal_enter(int, int) {
  if (!LobbyStart) return 0;
  menu_switches();
  SetPause(1);
  LockPauseSwitch(1);
  if (NetGameActive) NetCleanup();
  if (NetStart() != 0) {
    std::printf("Krovane: network set-up cancelled or failed\n");
    PostQuitMessage(0);
    return 0;
  }
  NetApplySettings();
  NetSyncPlayers(1);
  NetLevelToLoad = NetSettings.level;
  NetGameActive = 1;
  load_step();
  return 0;
}

int legal_frame() { return 0; }

int load_enter(int, int) { return 0; }

int load_frame() {
  int with_players = NetGameActive && !NetPlayersLoaded;
  SwitchLevel(NetLevelToLoad, with_players);
  if (NetGameActive) {
    SetMenuScene(0);
    play_switches();
    enter_node("PCG_Nod_Game_Network", CurrentLevel, 1);
  }
  return 0;
}

int game_network_enter(int, int flags) {
  SetPause(0);
  LockPauseSwitch(0);
  play_switches();
  StartNetGame(NetLevelToLoad, flags);
  return 0;
}

int game_network_frame() {
  if (GameFrameNet() != 0) {
    SetPause(0);
    LockPauseSwitch(1);
    std::printf("Krovane: network game over\n");
    std::fflush(stdout);
    enter_node("PCG_Nod_Network_Stat", 0, 0);
  }
  return 0;
}

int game_network_leave() { return 0; }

}  // namespace

int FE_add_network_nodes(int *capacity) {
  return NodeAdd(capacity, "PCG_Nod_Legal", legal_enter, legal_frame, nullptr) &&
         NodeAdd(capacity, "PCG_Nod_Load", load_enter, load_frame, nullptr) &&
         NodeAdd(capacity, "PCG_Nod_Game_Network", game_network_enter, game_network_frame,
                 game_network_leave) &&
         FE_add_network_stat_node(capacity);
}
