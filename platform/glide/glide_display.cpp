// Showing swapped frames in the program's window when a display exists.
// Headless runs (no display, or KROVANE_DISPLAY=0, as in every test) skip
// all of it. The window outlives the board's screen: a screen closed and
// opened again at another resolution is shown, scaled, in the same window.
#include <cstdio>

#include "glide_local.h"
#include "plat_public.h"

#ifdef KRV_GLIDE_HAVE_SDL
#include <SDL.h>

int GLD_display_wanted() { return PLAT_display_wanted() ? 1 : 0; }

void GLD_display_open(GLD_board *b, int board_index) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  char title[64];
  snprintf(title, sizeof title, "Krovane (board %d)", board_index);
  // The window opens at 640 x 480, the screen the game's menus, dialogs
  // and films are made for, whatever resolution the board opens at first
  // (the options may ask for a larger one at start-up); from then on it
  // keeps the size it has, and every screen is scaled into it.
  b->window = PLAT_window_open(title, 640, 480) ? PLAT_window_sdl() : nullptr;
}

void GLD_display_present(GLD_board *b) {
  PLAT_window_show(b->color[b->front], PLAT_PIXELS_RGB565, b->width, b->height, b->pitch * 2);
}

// The board lets go of the window; the window itself stays open.
void GLD_display_close(GLD_board *b) { b->window = nullptr; }

void GLD_display_end() { PLAT_window_close(); }

#else

int GLD_display_wanted() { return 0; }
void GLD_display_open(GLD_board *, int) {}
void GLD_display_present(GLD_board *) {}
void GLD_display_close(GLD_board *b) { b->window = nullptr; }
void GLD_display_end() {}

#endif
