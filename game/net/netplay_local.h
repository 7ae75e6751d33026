// Network play's internals shared by its files.
#pragma once

#include "netplay_public.h"
#include "win32.h"

extern char NetTeamNames[NET_MAX_PLAYER][30];

// The set-up dialogs: 1 when they ended with success (connected, or Play
// pressed), else 0.
int NetConnectionDialog(void *instance);
// Makes the DirectPlay object (gpDirectPlay3A) that the connection dialog
// works with, keeping one that exists: DP_OK, or the failure, which the
// caller shows.
HRESULT CreateDirectPlay();
int NetMultiplayerDialog(void *instance);
// Gives the dialogs' templates (their layout) and bitmaps to the platform;
// once is enough.
void NetDialogLayoutRegister();
void NetBitmapsRegister();
// Paints bitmap 106 or 107 over a rectangle of a device context (at its
// size, else stretched): 1, or 0 when it cannot.
int NetPaintBitmap(HDC dc, int id, const RECT &r);
// The main window behind the set-up: resized to the desktop and painting
// bitmap 106 (its procedure subclassed); its size given back at the end of
// the set-up, its procedure at the network clean-up.
void NetBackdropShow(void *window);
void NetBackdropRestoreSize();
void NetBackdropEnd();

// The game's answers that the set-up and the error boxes give NetHooks.
void NetDialogRefreshHook();
void NetDialogDropPlayerHook(DPID id);
void NetDialogTakeHostHook();
void NetDialogChatHook(DPID from, const char *text);
// A DirectPlay error for the player, over the active window (nothing for
// success or a cancel); a resource failure (1 network, 2 memory,
// 3 dialogs) over the main window.
void NetErrorBox(HRESULT code);
void NetResourceBox(int id);

// Prints what this process saw of the session (slots, names, teams, poses)
// and the records it sent, by type.
void NetReportView();
// Network play ends: the other players' vehicles and the lock watcher go
// (the local vehicle stays the player state's).
void NetRemoveModels();

// The memory warning before the connection dialog (machines of 48 MB or
// less, after two level loads): how often it showed, and forgetting that
// the player ticked it off.
extern int NetMemoryWarningsShown;
void NetMemoryWarningReset();

// The player was moved (a respawn, a scripted move): the local slot shows
// the new pose at once and the motion starts from it, with no jump; in a
// network game its position record goes out with this frame's message.
void NetSettleLocalPose();

// Forgets the pickup claims waiting for their claimers' poses and the
// remote shots in flight (a new network game).
void NetForgetClaims();
