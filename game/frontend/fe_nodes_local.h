// Inside the node sets: the switch groups the nodes set together, the
// escape nodes, the play and after-play rows and the services of other
// modules the nodes call.
#pragma once

// HUD hidden and locked, texturing on and locked.
void MenuSwitches();
// HUD shown in layout 3, texturing and pause unlocked, pause off.
void PlaySwitches();
// Pause on and its switch locked (the menus over a game).
void PauseLocked();
// Pause off and its switch locked, whatever held it before: the after-play
// screens run the game clock while the player's keys cannot pause it.
void PauseOffLocked();

int PcEscapeEnter(int kind, int unused);
int PcEscapeFrame();
int ArcadeEscapeEnter(int a, int b);
int ArcadeEscapeFrame();
void NodesEscapeReset();
// The program ends here: the toolkit shut down (tests replace it,
// NODES_test_set_shutdown), then the process exits with the status.
void NodesEndProgram(int status);
// Forgets the play node the escape key left: a new game begins, or the
// one left is over, so the next escape key opens the menu again.
void PcEscapeForget();

// The play and after-play nodes of the PC set (the network game, its
// statistics, the results, the hall of fame, the wait and the continue
// prompt) and the row's leave callback that does nothing.
int GameNetworkEnter(int level, int restart);
int GameNetworkFrame();
int NetworkStatEnter(int from_escape, int from_menu);
int NetworkStatFrame();
int GratificationEnter(int unlocked, int unused);
int GratificationFrame();
int HallOfFameEnter(int run_table, int data);
int HallOfFameFrame();
int WaitToStartEnter(int kind, int unused);
int WaitToStartFrame();
int ContinueEnter(int a, int b);
int ContinueFrame();
int NodeLeaveNothing();
// The load screen's looping engine sound (-1 none): the load's end stops
// it, and so does the first frame of a death.
extern int EngineVoice;
// The play node's death wait forgotten.
void PcGameReset();
// The arcade set's credits (F8 adds one; a game costs CreditsPerGame).
extern int Credits;
extern int CreditsPerGame;
void ARCADE_test_reset();

// Game-core services the nodes call: the player's start and update, the
// recorded tracks and the transit, the network start, the pointer.
#include "fe_public.h"
#include "g_editor.h"
#include "g_player.h"
#include "netplay_public.h"
