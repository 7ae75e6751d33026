// Pieces the node sets call that other parts of the game provide and that
// are not built yet. Each does the part that exists, says once what the
// player misses, and never reports a success it did not have.

#include <cstdio>

#include "fe_nodes_local.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "game_start_public.h"
#include "svc_public.h"

// The player's start in a level: the level switch and the mission clock
// exist; weapons, energy and the placing of the vehicle do not yet.
int StartGame(int level, int flags) {
  GAME_trace("StartGame");
  StopLevelVoices();
  int switched = SwitchLevel(level, 0);
  MissionClockStart();
  (void)flags;
  GAME_not_built("player start: not built yet, weapons and energy are not reset");
  return switched == 1 ? 0 : -1;
}
int StartNetGame(int, int) {
  GAME_not_built("network game start: not built yet, no network game is played");
  return -1;
}
int UpdatePlayer() {
  GAME_not_built("player update: not built yet, the vehicle is not driven");
  return 0;
}
// A level without recorded tracks has nothing to start; the recorded
// vehicles of one with tracks cannot be started yet.
int InitPlayLevel(int level) {
  if (level < 0 || level >= GAME_LEVELS) return 0;
  if (LevelTable[level].MetatrackCount == 0) return 1;
  GAME_not_built("recorded vehicles: not built yet, the level's tracks cannot be played");
  return 0;
}
int PlayTransit(int) {
  GAME_not_built("attract flight: not built yet, the camera stays");
  return 0;
}
int NetStart() {
  GAME_not_built("network start: not built yet, no session can be opened");
  return 0;
}
int InitVcrP() {
  GAME_not_built("VCR playback: not built yet");
  return 0;
}
int TrackEditorFrame(void *) { return 0; }
int TrackEditorDraw() { return 0; }

// The play and after-play screens still to come: each passes on to the
// next node at once, the way its key press would.
int NodeLeaveNothing() { return 0; }
int GameNetworkEnter(int, int) {
  GAME_not_built("network play screen: not built yet");
  return 0;
}
int GameNetworkFrame() {
  NodeGo("PCG_Nod_Main_Menu", 0, 0);
  return 0;
}
int NetworkStatEnter(int, int) {
  GAME_not_built("network results screen: not built yet");
  return 0;
}
int NetworkStatFrame() {
  NodeGo("PCG_Nod_Main_Menu", 0, 0);
  return 0;
}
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
