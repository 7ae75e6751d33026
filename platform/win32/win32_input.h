// Outside input into the thread's message queue: the input script named by
// KROVANE_INPUT_SCRIPT, and (win32_display.cpp) the events of the game
// window on a display. Both post to the game window: the window board 0 was
// opened on, else the foreground window.
//
// The script is a text file, one event per line; "#" starts a comment and
// blank lines are skipped:
//   FRAME key down|up KEY [ext]
//   FRAME char CODE
//   FRAME move X Y
//   FRAME button left|middle|right down|up
//   FRAME focus in|out
//   FRAME close
// FRAME is the number of frames shown (PLAT_frame_count); the events of
// frame N are posted at the first queue read after frame N was shown (frame
// 0: at the first read), in file order. KEY is A-Z, 0-9, F1-F12, a key name
// (Escape Return Space Tab Backspace Shift Control Alt CapsLock Left Right
// Up Down Insert Delete Home End PageUp PageDown) or a virtual-key number
// (decimal or 0x); "ext" marks an extended key. A bad line, a line over
// 256 characters or an event past the 100,000th is reported on standard
// error with the file and line and skipped.
//
// A SIGTERM posts the close button's messages to the game window at the
// next queue read or frame shown (once there is a window), as "close" does;
// a second SIGTERM ends the process at once.
#pragma once

#include <cstddef>

#include "win32.h"

constexpr int W32_SCRIPT_LINE_MAX = 256;
constexpr int W32_SCRIPT_EVENTS_MAX = 100000;

// One parsed event. The kind's row decides what the arguments mean.
struct W32_ScriptEvent {
  int frame;
  int kind;  // index of the kind's row
  int arg[3];
};

// A kind of line: the word after FRAME, its parser (the words that follow;
// 0 and the event's arguments filled, or -1 with a reason) and its poster.
typedef int (*W32_ScriptParseFn)(int argc, char **argv, int *arg, const char **reason);
typedef void (*W32_ScriptPostFn)(HWND window, const int *arg);

// Adds a kind of line (for example the joystick's). -1 when the table is
// full or the word is taken.
int W32_input_script_add_kind(const char *word, W32_ScriptParseFn parse, W32_ScriptPostFn post);

// Reads a script from memory (name is used in the reports) in place of any
// loaded before; returns the number of lines reported as bad.
int W32_input_script_load_text(const char *text, size_t size, const char *name);
// Reads the file; -1 when it cannot be read (reported).
int W32_input_script_load(const char *path);
// Posts every event that is due (frame <= PLAT_frame_count()) once there is
// a window to take them. Loads the file KROVANE_INPUT_SCRIPT names on its
// first call. PeekMessageA and every frame shown call it.
void W32_input_script_poll();
// Events loaded and events still waiting.
int W32_input_script_count();
int W32_input_script_pending();
const W32_ScriptEvent *W32_input_script_event(int index);
// Forgets the script, and reads KROVANE_INPUT_SCRIPT again at the next poll.
void W32_input_script_reset();

// The window outside input goes to.
HWND W32_input_target();
// The mouse and key posts a display and a script share: WM_KEYDOWN/UP with
// repeat count 1, the scan code, bit 24 for extended keys, bit 30 when the
// key was down already and bit 31 on release; mouse messages carry the
// buttons held in wParam and the client position in lParam.
void W32_input_post_key(HWND window, UINT vk, bool down, bool extended);
void W32_input_post_move(HWND window, int x, int y);
void W32_input_post_button(HWND window, int button, bool down);  // 0 left, 1 middle, 2 right
void W32_input_post_close(HWND window);
