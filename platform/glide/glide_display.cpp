// Showing swapped frames in a window when a display exists. Headless runs
// (no display, or KROVANE_DISPLAY=0, as in every test) skip all of it.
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
  b->window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, b->width,
                               b->height, 0);
}

void GLD_display_present(GLD_board *b) {
  SDL_Window *w = (SDL_Window *)b->window;
  SDL_Surface *dst = SDL_GetWindowSurface(w);
  if (!dst) return;
  SDL_Surface *src = SDL_CreateRGBSurfaceWithFormatFrom(b->color[b->front], b->width, b->height, 16,
                                                        b->pitch * 2, SDL_PIXELFORMAT_RGB565);
  if (!src) return;
  SDL_BlitSurface(src, nullptr, dst, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(w);
}

void GLD_display_close(GLD_board *b) {
  if (b->window) SDL_DestroyWindow((SDL_Window *)b->window);
  b->window = nullptr;
}

#else

int GLD_display_wanted() { return 0; }
void GLD_display_open(GLD_board *, int) {}
void GLD_display_present(GLD_board *) {}
void GLD_display_close(GLD_board *b) { b->window = nullptr; }

#endif
