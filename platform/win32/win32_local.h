// Internals shared by the Windows stand-in's files.
#pragma once

#include "win32.h"

// The procedure of a live window's class; null for anything else.
WNDPROC W32P_window_proc(HWND hwnd);
