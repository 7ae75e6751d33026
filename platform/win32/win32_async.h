// The asynchronous key state and the active window of the stand-in. The
// window's input code records key changes with W32_key_state_set;
// GetAsyncKeyState reads them.
#pragma once

#include "win32.h"

// High bit (0x8000) set while the key is down; bit 0 set when it went down
// since the previous call for that key.
short GetAsyncKeyState(int virtual_key);
// Makes the window the active one; returns the window active before (null
// for a window that does not exist).
HWND SetActiveWindow(HWND hwnd);

// Records a key going down or up (virtual key 0-255).
void W32_key_state_set(int virtual_key, bool down);

// Test hooks: every key up and no key scripted; a key that goes down when
// GetAsyncKeyState has been called `after_calls` more times (0: at the next
// call); the number of GetAsyncKeyState calls; the window SetActiveWindow
// last made active.
void W32_test_keys_reset();
void W32_test_script_key_down(int virtual_key, int after_calls);
int W32_test_async_key_calls();
HWND W32_test_active_window();
