// Network play's internals shared by its files.
#pragma once

#include "netplay_public.h"

extern char NetTeamNames[NET_MAX_PLAYER][30];

// The set-up dialogs: 1 when they ended with success (connected, or Play
// pressed), else 0.
int NetConnectionDialog(void *instance);
int NetMultiplayerDialog(void *instance);
// Gives the dialogs' templates (their layout) to the platform; once is
// enough.
void NetDialogLayoutRegister();

// The game's answers that the set-up and the error boxes give NetHooks.
void NetDialogRefreshHook();
void NetDialogDropPlayerHook(DPID id);
void NetDialogTakeHostHook();
void NetDialogChatHook(DPID from, const char *text);
void NetErrorBoxHook(HRESULT code);
void NetResourceBoxHook(int id);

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
