// The stand-in's display window on SDL.
#include "dd_display.h"

#include <cstring>

#include "ddraw_testhooks.h"
#include "plat_public.h"

#ifdef KRV_DDRAW_HAVE_SDL
#include <SDL.h>

namespace {

// Null until DD_display_show opens it, and again after DD_display_close.
SDL_Window *dd_window;
int dd_display_state = -1;  // -1 undecided, 0 headless, 1 shown
bool dd_video_started;      // SDL's video was started here

// Decides once and keeps the answer until DD_test_display_reset. If SDL's video cannot be started,
// the run counts as headless.
bool display_wanted() {
  if (dd_display_state < 0) {
    dd_display_state = PLAT_display_wanted() ? 1 : 0;
    if (dd_display_state && !SDL_WasInit(SDL_INIT_VIDEO)) {
      dd_video_started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (!dd_video_started) dd_display_state = 0;
    }
  }
  return dd_display_state == 1;
}

}  // namespace

bool DD_display_wanted() { return display_wanted(); }

void DD_display_show(const uint16_t *rgb565, int width, int height, int pitch_pixels) {
  if (!display_wanted()) return;
  int ww = 0, wh = 0;
  if (dd_window) SDL_GetWindowSize(dd_window, &ww, &wh);
  // The window follows the frame's size, so the blit below needs no scaling.
  if (dd_window && (ww != width || wh != height)) SDL_SetWindowSize(dd_window, width, height);
  if (!dd_window)
    dd_window = SDL_CreateWindow("Krovane (Direct3D)", SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (!dd_window) return;
  // Fetched anew for each frame, after any resize, because SDL invalidates the old window surface
  // when the size changes.
  SDL_Surface *dst = SDL_GetWindowSurface(dd_window);
  if (!dst) return;
  // Wraps the caller's pixels without copying them; freeing src leaves them alone. SDL wants the
  // pitch in bytes: 640 pixels are 1280.
  SDL_Surface *src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint16_t *>(rgb565), width, height,
                                                        16, pitch_pixels * 2, SDL_PIXELFORMAT_RGB565);
  if (!src) return;
  SDL_BlitSurface(src, nullptr, dst, nullptr);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(dd_window);
  SDL_PumpEvents();
}

// The display decision and SDL's video stay, so a later frame can open a new window.
void DD_display_close() {
  if (dd_window) SDL_DestroyWindow(dd_window);
  dd_window = nullptr;
}

void DD_test_display_reset() {
  DD_display_close();
  // Video is stopped only if it was started here, and after the window is gone.
  if (dd_video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  dd_video_started = false;
  dd_display_state = -1;
}

// Gives a window pixel as 0xRRGGBB, so pure red is 0xFF0000, or -1 without a window or outside it.
long DD_test_display_rgb(int x, int y) {
  SDL_Surface *s = dd_window ? SDL_GetWindowSurface(dd_window) : nullptr;
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return -1;
  const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + size_t(y) * size_t(s->pitch) +
                     size_t(x) * s->format->BytesPerPixel;
  uint32_t v = 0;
  memcpy(&v, p, s->format->BytesPerPixel);
  uint8_t r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return long(r) << 16 | long(g) << 8 | long(b);
}

#else

bool DD_display_wanted() { return false; }
void DD_display_show(const uint16_t *, int, int, int) {}
void DD_display_close() {}
void DD_test_display_reset() {}
long DD_test_display_rgb(int, int) { return -1; }

#endif
