// The stand-in's display window on SDL.
#include "dd_display.h"

#include "plat_public.h"

#ifdef KRV_DDRAW_HAVE_SDL
#include <SDL.h>

namespace {

SDL_Window *dd_window;
int dd_display_state = -1;  // -1 undecided, 0 headless, 1 shown

bool display_wanted() {
  if (dd_display_state < 0) {
    dd_display_state = PLAT_display_wanted() ? 1 : 0;
    if (dd_display_state && !SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      dd_display_state = 0;
  }
  return dd_display_state == 1;
}

}  // namespace

void DD_display_show(const uint16_t *rgb565, int width, int height, int pitch_pixels) {
  if (!display_wanted()) return;
  int ww = 0, wh = 0;
  if (dd_window) SDL_GetWindowSize(dd_window, &ww, &wh);
  if (dd_window && (ww != width || wh != height)) SDL_SetWindowSize(dd_window, width, height);
  if (!dd_window)
    dd_window = SDL_CreateWindow("Krovane (Direct3D)", SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (!dd_window) return;
  SDL_Surface *dst = SDL_GetWindowSurface(dd_window);
  if (!dst) return;
  SDL_Surface *src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t *>(rgb565), width, height,
                                                        16, pitch_pixels * 2, SDL_PIXELFORMAT_RGB565);
  if (!src) return;
  SDL_BlitSurface(src, nullptr, dst, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(dd_window);
  SDL_PumpEvents();
}

void DD_display_close() {
  if (dd_window) SDL_DestroyWindow(dd_window);
  dd_window = nullptr;
}

#else

void DD_display_show(const uint16_t *, int, int, int) {}
void DD_display_close() {}

#endif
