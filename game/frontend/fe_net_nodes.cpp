// The PC node set's network play row, PCG_Nod_Game_Network: the game start
// of a network game and its frame, which goes to the results when the
// network game is over. The road to it (the lobby start, the menu's network item
// and the load step) is the node set's own.

#include <cstdio>

#include "fe_2d.h"
#include "fe_hud_public.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_player.h"
#include "game_start_public.h"
#include "netplay_public.h"
#include "svc_public.h"
#include "win32.h"

int GameNetworkEnter(int level, int restart) {
  LockPauseSwitch(0);
  SetPause(0);
  PlaySwitches();
  // The session's level, also when its switch was refused and no level is
  // current.
  StartNetGame(level >= 0 ? level : LevelToLoad, restart);
  return 0;
}

int GameNetworkFrame() {
  // The heading over the network weapon counters of the HUD.
  QueueDisplay2D(DrawNetCounterText);
  UpdatePlayer();
  SendPlayerMotion(1);
  if (GameFrameNet() != 0) {
    PauseOffLocked();
    std::printf("Krovane: network game over\n");
    std::fflush(stdout);
    NodeGo("PCG_Nod_Network_Stat", 0, 0);
  }
  return 0;
}
