// Pieces the node sets call that other parts of the game provide and that
// are not built yet. Each does the part that exists, says once what the
// player misses, and never reports a success it did not have.

#include <cstdio>

#include "fe_nodes_local.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "svc_public.h"

// The play and after-play screens still to come: each passes on to the
// next node at once, the way its key press would.
int NodeLeaveNothing() { return 0; }
int NetworkStatEnter(int, int) {
  GAME_not_built("network results screen: not built yet");
  return 0;
}
int NetworkStatFrame() {
  NodeGo("PCG_Nod_Main_Menu", 0, 0);
  return 0;
}
