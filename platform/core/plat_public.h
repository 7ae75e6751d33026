// Platform services every layer shares: the clock, the random generator,
// environment access and the path layer. Everything that measures or waits
// for time goes through the clock here, so that tests can replace it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------
// Clock
//
// One monotonic tick counter at PLAT_CLOCK_FREQUENCY ticks per second. The
// Windows-era timers (performance counter, tick count, multimedia time) are
// views of it. In fake mode the counter moves only when a test advances it,
// or by the auto-step a test sets for every yield, so busy-waits end.
// ---------------------------------------------------------------------------

constexpr uint64_t PLAT_CLOCK_FREQUENCY = 1000000000ull;  // nanoseconds

uint64_t PLAT_clock_ticks();
double PLAT_clock_seconds();
uint32_t PLAT_clock_ms32();  // milliseconds, wrapping at 2^32 like GetTickCount

// Give up the processor inside a wait loop. Real clock: sched_yield. Fake
// clock: advances time by the auto-step and calls the yield hook.
void PLAT_clock_yield();
// Sleep for ms milliseconds. Real clock: sleeps. Fake clock: advances time.
void PLAT_clock_sleep_ms(uint32_t ms);
// A frame was shown: the frame clock (KROVANE_FRAME_CLOCK) moves on a step.
void PLAT_clock_frame_shown();

// The time of day, for what shows the hour to the player. On the real clock
// the machine's local time; on a fake clock (a test's, or the frame clock)
// midnight plus the clock's seconds, so that a run on it shows the same time
// at the same frame whenever and wherever it runs.
void PLAT_clock_time_of_day(int *hour, int *minute);

// Test hooks.
void PLAT_clock_use_fake(uint64_t start_ticks);
void PLAT_clock_use_real();
bool PLAT_clock_is_fake();
void PLAT_clock_set(uint64_t ticks);
void PLAT_clock_advance(uint64_t ticks);
void PLAT_clock_set_auto_step(uint64_t ticks_per_yield);
typedef void (*PLAT_clock_hook_fn)(void *user);
void PLAT_clock_set_yield_hook(PLAT_clock_hook_fn fn, void *user);
uint64_t PLAT_clock_yield_count();  // yields and sleeps since the last use_fake
// Reads KROVANE_FRAME_CLOCK again (the clock reads it at its first use):
// set, the clock becomes the frame clock; unset or invalid, it stays.
void PLAT_clock_read_environment();

// ---------------------------------------------------------------------------
// Random numbers: a seedable linear congruential generator whose values run
// 0..32767, the range the game's formulas were written for.
// ---------------------------------------------------------------------------

constexpr int PLAT_RAND_MAX = 32767;

void PLAT_srand(uint32_t seed);
int PLAT_rand();

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

const char *PLAT_env_get(const char *name);           // null when unset
int PLAT_env_set(const char *name, const char *value);  // value null: unset; 0 ok
bool PLAT_env_flag(const char *name, bool dflt);      // "0" false, other text true
// Whether windows, input devices and sound output may go to the machine's
// own devices: not when KROVANE_DISPLAY is "0". PLAT_display_wanted also
// needs an X or Wayland display to show windows on.
bool PLAT_devices_wanted();
bool PLAT_display_wanted();

// ---------------------------------------------------------------------------
// Paths
//
// The game names its files with Windows paths relative to the working
// directory ("..\junk\net.dat"). PLAT_path_resolve turns such a path into a
// POSIX path and matches each component against the directory without regard
// to case. Components that do not exist are kept as written (lower case is
// not forced), so a path for a new file resolves to its would-be name.
// ---------------------------------------------------------------------------

// Returns 0 on success, -1 when out is too small. out always ends in NUL.
int PLAT_path_resolve(const char *path, char *out, size_t out_size);
FILE *PLAT_fopen(const char *path, const char *mode);
// Writes size bytes to path through a temporary file and a rename, so a
// crash never leaves a half-written file. 0 on success, -1 on failure.
int PLAT_file_write_atomic(const char *path, const void *data, size_t size);

// ---------------------------------------------------------------------------
// Frames shown and the game window
//
// One count of the frames shown in the game window, whatever shows them
// (every buffer swap; movie frames and dialog repaints as well): the input
// script's frame numbers and the frame dump's file names both use it. The
// window layer registers an event pump that every shown frame runs, so that
// a window stays responsive in loops that read no messages.
// ---------------------------------------------------------------------------

int PLAT_frame_count();      // frames shown so far
int PLAT_frame_shown();      // one more frame shown: its number (from 1); runs the event pump
void PLAT_frame_reset();     // test hook: back to 0
typedef void (*PLAT_event_pump_fn)();
void PLAT_set_event_pump(PLAT_event_pump_fn fn);
void PLAT_pump_events();
// The sound output registers a pump that every shown frame runs too, so that
// the stream is mixed in time for a sound device even on screens that make
// no sound calls; null removes it.
typedef void (*PLAT_audio_pump_fn)();
void PLAT_set_audio_pump(PLAT_audio_pump_fn fn);
// The draw log (KROVANE_DRAW_LOG, a test hook): the scene draw notes the
// definitions it draws, and each frame shown writes them as one line.
bool PLAT_draw_log_on();
void PLAT_draw_log_note(const char *name);
void PLAT_draw_log_frame(int frame);
void PLAT_draw_log_reset();  // test hook: closes the log and reads the variable again
// The play log (KROVANE_PLAY_LOG, a test hook): one line an event of play,
// "frame N: EVENT WHAT VALUE" (WHAT "-" when empty).
bool PLAT_play_log_on();
void PLAT_play_log(const char *event, const char *what, int value);
void PLAT_play_log_reset();  // test hook: closes the log and reads the variable again
// The window (a Win32 stand-in handle) the game's frames are shown for:
// the window board 0 was opened on. Null when none.
void PLAT_display_set_window(void *window);
void *PLAT_display_window();

// ---------------------------------------------------------------------------
// The program's window on a display
//
// One SDL window for the whole run: the Glide board's frames, the dialogs
// and the films are all shown in it. It opens at the size of the first
// picture asked for and keeps its size and place while the board is closed
// and opened again at another resolution; every picture is scaled into it
// keeping its aspect ratio (bars at the sides or above and below), and the
// player may resize it by hand. Mouse positions arrive in the picture's
// pixels. Headless, or without SDL, there is no window and nothing shows.
// ---------------------------------------------------------------------------

enum PLAT_PixelFormat {
  PLAT_PIXELS_RGB565,   // 16-bit words
  PLAT_PIXELS_XRGB8888, // 32-bit words, the top byte unused
  PLAT_PIXELS_RGB24,    // three bytes a pixel, red first
};
// Opens the window (titled `title`, `width` x `height`) unless it is open;
// true when a window is there. SDL's video must be started by the caller.
bool PLAT_window_open(const char *title, int width, int height);
bool PLAT_window_is_open();
// Shows a picture scaled into the window; `pitch` in bytes.
void PLAT_window_show(const void *pixels, PLAT_PixelFormat format, int width, int height, int pitch);
// The size of the last picture shown (the window's size before the first):
// the screen a dialog is laid out on. False when no window is open.
bool PLAT_window_picture_size(int *width, int *height);
// The window's own size, false when none.
bool PLAT_window_size(int *width, int *height);
void *PLAT_window_sdl();  // the SDL_Window, or null
void PLAT_window_close(); // test hook and end of the program
