// Screen nodes. The full front end builds menu, arcade and VCR node sets
// with their own modules; the set built here is the one the PC program
// needs to play: a single play node that starts the level chosen on the
// command line and runs the game tick each frame.

#include <cstdio>
#include <cstring>

#include "fe_public.h"
#include "game_start_public.h"
#include "svc_public.h"
#include "win32.h"

ScreenNode *CurrentNode;

namespace {

constexpr int FE_NODES_MAX = 8;
ScreenNode fe_nodes[FE_NODES_MAX];
int fe_node_count;

ScreenNode *fe_add_node(const char *name, int (*enter)(int, int), int (*frame)(), int (*leave)()) {
  if (fe_node_count >= FE_NODES_MAX) return nullptr;
  ScreenNode *n = &fe_nodes[fe_node_count++];
  std::snprintf(n->Name, sizeof n->Name, "%s", name);
  n->Enter = enter;
  n->Frame = frame;
  n->Leave = leave;
  return n;
}

// The end of play leaves the program through the toolkit's run state: the
// quit message that the message pump turns into run state 2.
void fe_end_play(const char *why) {
  std::printf("Krovane: %s\n", why);
  PostQuitMessage(0);
}

int fe_play_enter(int, int) {
  HudOption(1, 0);
  if (SwitchLevel(StartLevel, 0) != 1)
    std::fprintf(stderr, "Krovane: level %d could not be started completely\n", StartLevel);
  MissionClockStart();
  return 0;
}

int fe_play_frame() {
  int r = GameFrame();
  if (r == 2) fe_end_play("quit requested");
  else if (r == 1) fe_end_play("level finished");
  else if (r == -1) fe_end_play("mission time over");
  return 0;
}

int fe_play_leave() { return 0; }

}  // namespace

ScreenNode *BuildPcNodes() {
  GAME_trace("BuildPcNodes");
  NodeTableReset();
  return fe_add_node("PC_PLAY", fe_play_enter, fe_play_frame, fe_play_leave);
}

// The arcade cabinet's and the VCR's node sets (coin and press-start
// screens, the track editor) are not part of this program.
ScreenNode *BuildArcadeNodes() {
  GAME_trace("BuildArcadeNodes");
  std::fprintf(stderr, "Krovane: the arcade screens are not available in this build\n");
  return nullptr;
}

ScreenNode *BuildVcrNodes() {
  GAME_trace("BuildVcrNodes");
  std::fprintf(stderr, "Krovane: the VCR playback screens are not available in this build\n");
  return nullptr;
}

ScreenNode *FindNode(const char *name) {
  for (int i = 0; i < fe_node_count; i++)
    if (name && std::strcmp(fe_nodes[i].Name, name) == 0) return &fe_nodes[i];
  return nullptr;
}

int NodeTableReset() {
  std::memset(fe_nodes, 0, sizeof fe_nodes);
  fe_node_count = 0;
  CurrentNode = nullptr;
  return 0;
}

int OnEscapeKey(int) {
  HudOption(0, 1);
  return 0;
}

int OnEscapeKeyPc(int) {
  HudOption(0, 1);
  return 0;
}
