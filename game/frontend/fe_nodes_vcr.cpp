// The VCR playback set (the program started with "record"): the track
// editor's playback node and the escape node with its quit question.

#include <cstdio>

#include "fe_2d.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_public.h"
#include "game_start_public.h"

namespace {

int vcr_enter(int, int) {
  SwitchLevel(LevelToLoad, 0);
  if (!InitVcrP()) FatalError("InitVcrP failed !!");
  return 0;
}

int vcr_frame() {
  TrackEditorFrame();
  QueueDisplay2D(TrackEditorDraw);
  return 0;
}

}  // namespace

ScreenNode *BuildVcrNodes() {
  GAME_trace("BuildVcrNodes");
  NodeTableReset();
  int capacity = 0;
  if (!NodeAdd(&capacity, "Nod_Escape", ArcadeEscapeEnter, ArcadeEscapeFrame, nullptr)) return nullptr;
  if (!NodeAdd(&capacity, "Nod_VcrP", vcr_enter, vcr_frame, nullptr)) return nullptr;
  if (!NodeShrink()) return nullptr;
  LevelToLoad = StartLevel < 0 ? 0 : StartLevel;
  return NodeFind("Nod_VcrP");
}
