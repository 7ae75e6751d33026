// Internals shared by the Windows stand-in's files.
#pragma once

#include "win32.h"

// The procedure of a live window's class; null for anything else.
WNDPROC W32P_window_proc(HWND hwnd);

// The key state follows key messages as PeekMessageA removes them.
void W32P_key_message_taken(const MSG &m);
// The WM_CHAR that TranslateMessage makes of a WM_KEYDOWN; FALSE for none.
BOOL W32P_translate_key(const MSG *msg, MSG *out);
void W32P_key_state_reset();
// Reads outside input (the input script, the display's events) into the
// queue; every queue read and every shown frame calls it.
void W32P_input_poll();
// The display's events (win32_display.cpp) turned into messages.
void W32P_display_poll();
// Forgets the keys and buttons held (test reset).
void W32P_input_reset();
// The client rectangle of an open dialog (GetClientRect of a dialog's
// handle); FALSE for any other handle.
BOOL W32P_dialog_client_rect(HWND hwnd, RECT *rect);
