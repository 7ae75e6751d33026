// The escape nodes: the PC set's escape (from play to the main menu, the
// resume back into play, and the quit question) and the escape of the VCR
// and arcade sets (a quit question over the game).

#include <cstring>

#include "fe_2d.h"
#include "fe_fame_public.h"
#include "fe_menu_public.h"
#include "fe_nodes_local.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "rx_public.h"
#include "svc_public.h"

int EscapeState = -1;
int ArcadeEscapeState = -1;

namespace {

ScreenNode *pc_saved;         // the play node the escape key left
ScreenNode *pc_quit_pending;  // the node the quit question returns to
int pc_hud_was;
int pc_quit_frames;

ScreenNode *arcade_return;
int arcade_hud_was;

// The toolkit's shutdown, which tests replace.
int (*nodes_shutdown)() = RX_sys_shutdown;

int pc_dialog_draw() {
  EscapeState = RunChoiceDialog();
  DrawPointer();
  return 0;
}

int arcade_dialog_draw() {
  ArcadeEscapeState = RunChoiceDialog();
  DrawPointer();
  return 0;
}

void escape_open_dialog(float y) {
  OpenChoiceDialog(0.0f, y, 2, TextByIndex(58), TextByIndex(59), nullptr);
}

}  // namespace

int OnEscapeKeyPc(int) {
  PcEscapeEnter(0, 0);
  return 0;
}

int PcEscapeEnter(int kind, int) {
  switch (kind) {
    case 0:
      if (EscapeBlocked || pc_saved) return 0;
      // A name left half-typed is finished first, so the table never keeps
      // an empty name when the game goes elsewhere from the menu.
      if (CurrentNode && std::strcmp(CurrentNode->Name, "PCG_Nod_HallOfFame") == 0) NameEntryEscape();
      PauseLocked();
      pc_saved = CurrentNode;
      pc_hud_was = HudShown;
      ShowHud(0);
      LockHudSwitch(1);
      SetTexturing(0, 1);
      LockTexturingSwitch(0, 1);
      if (NetGameActive) {
        NodeGo("PCG_Nod_Network_Stat", 1, 1);
      } else {
        PlayMenuMusic();
        NodeGo("PCG_Nod_Main_Menu", 1, 1);
      }
      return 0;
    case 1:
      LockPauseSwitch(0);
      SetPause(0);
      LockHudSwitch(0);
      if (pc_hud_was) {
        ShowHud(1);
        SetHudLayout(3);
      }
      LockTexturingSwitch(0, 0);
      SetTexturing(0, 1);
      if (pc_saved) CurrentNode = pc_saved;
      pc_saved = nullptr;
      SetMenuScene(0);
      if (NetGameActive) NetSetPlayerState(2);
      SetScreenMode(GetScreenMode());
      return 0;
    case 2:
      if (!pc_quit_pending) {
        pc_quit_pending = CurrentNode;
        pc_quit_frames = 0;
        NodeSetCurrent("PCG_Nod_Escape");
      }
      return 0;
    default: return 0;
  }
}

int PcEscapeFrame() {
  UpdatePointer();
  QueueDisplay2D(MainMenuBackground);
  switch (EscapeState) {
    case -1:
      escape_open_dialog(0.0f);
      EscapeState = 0;
      break;
    case 0: QueueDisplay2D(pc_dialog_draw); break;
    case 1:
      pc_quit_frames++;
      if (pc_quit_frames == 1) {
        ShowPointer(0);
      } else if (pc_quit_frames == 2) {
        MainMenuScreen(0);
        nodes_shutdown();
        GAME_exit(0);
      }
      break;
    default:
      EscapeState = -1;
      if (pc_quit_pending) CurrentNode = pc_quit_pending;
      pc_quit_pending = nullptr;
      // The menu's keys start afresh: the escape it saw before the question
      // is not taken for a new press.
      MenuKeys(1);
      break;
  }
  return 0;
}

int OnEscapeKey(int) {
  SetPause(SWITCH_LOCK);
  NodeGo("Nod_Escape", 0, 0);
  return 0;
}

int ArcadeEscapeEnter(int, int) {
  if (arcade_return) return 0;  // a second escape keeps the first return node
  arcade_return = CurrentNode;
  arcade_hud_was = HudShown;
  ShowHud(0);
  return 0;
}

int ArcadeEscapeFrame() {
  UpdatePointer();
  switch (ArcadeEscapeState) {
    case -1:
      escape_open_dialog(-0.8f);
      ArcadeEscapeState = 0;
      break;
    case 0: QueueDisplay2D(arcade_dialog_draw); break;
    case 1:
      nodes_shutdown();
      GAME_exit(0);
      break;
    default:
      ArcadeEscapeState = -1;
      // The pause the escape key locked is unlocked before it is lifted.
      SetPause(SWITCH_UNLOCK);
      SetPause(0);
      if (arcade_hud_was) ShowHud(1);
      if (arcade_return) CurrentNode = arcade_return;
      arcade_return = nullptr;
      break;
  }
  return 0;
}

void NODES_test_set_shutdown(int (*fn)()) { nodes_shutdown = fn ? fn : RX_sys_shutdown; }

void NodesEndProgram(int status) {
  nodes_shutdown();
  GAME_exit(status);
}

void PcEscapeForget() {
  pc_saved = nullptr;
  pc_hud_was = 0;
}

void NodesEscapeReset() {
  pc_saved = pc_quit_pending = arcade_return = nullptr;
  pc_hud_was = arcade_hud_was = pc_quit_frames = 0;
}
