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
int GratificationEnter(int, int) {
  GAME_not_built("results screen: not built yet, no score code is shown");
  return 0;
}
int GratificationFrame() {
  NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
  return 0;
}
int HallOfFameEnter(int, int) {
  GAME_not_built("hall of fame entry: not built yet");
  return 0;
}
int HallOfFameFrame() {
  NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
  return 0;
}
int WaitToStartEnter(int, int) {
  GAME_not_built("wait-to-start screen: not built yet, play starts at once");
  return 0;
}
int WaitToStartFrame() {
  NodeGo("PCG_Nod_Game", CurrentLevel, 1);
  return 0;
}
int ContinueEnter(int, int) {
  GAME_not_built("continue prompt: not built yet");
  return 0;
}
int ContinueFrame() {
  NodeGo("PCG_Nod_Wait_To_Start", 0, 0);
  return 0;
}
