// The program's one window on a display. The Glide board, the dialogs and
// the film player each hand it whole pictures; it keeps one SDL window, a
// renderer on it and a streaming texture of the last picture's size, and
// scales each picture into the window with the renderer's logical size, so
// the aspect ratio holds whatever size the window has. Closing and opening
// the board at another resolution changes only the texture: the window
// stays where it is, at the size it has.
//
// The renderer is SDL's software one: it needs no GL driver (the program
// has its own GL names, which a system GL library loaded beside them would
// clash with), and it scales a 640x480 picture in well under a millisecond.
#include "plat_public.h"

#ifdef KRV_PLATFORM_HAVE_SDL
#include <SDL.h>

namespace {

struct PlatWindow {
  SDL_Window *window;
  SDL_Renderer *renderer;
  SDL_Texture *texture;
  Uint32 texture_format;
  int texture_width, texture_height;
  int picture_width, picture_height;  // the logical size: the last picture's
};

PlatWindow plat_window;

Uint32 sdl_format(PLAT_PixelFormat format) {
  switch (format) {
    case PLAT_PIXELS_RGB565:
      return SDL_PIXELFORMAT_RGB565;
    case PLAT_PIXELS_XRGB8888:
      return SDL_PIXELFORMAT_RGB888;
    case PLAT_PIXELS_RGB24:
      return SDL_PIXELFORMAT_RGB24;
  }
  return SDL_PIXELFORMAT_UNKNOWN;
}

}  // namespace

bool PLAT_window_open(const char *title, int width, int height) {
  PlatWindow &w = plat_window;
  if (w.window) return true;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || width <= 0 || height <= 0) return false;
  w.window = SDL_CreateWindow(title ? title : "Krovane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              width, height, SDL_WINDOW_RESIZABLE);
  if (!w.window) return false;
  // Smooth scaling where the picture is not shown at its own size.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) {
    SDL_DestroyWindow(w.window);
    w = PlatWindow{};
    return false;
  }
  w.picture_width = width;
  w.picture_height = height;
  SDL_RenderSetLogicalSize(w.renderer, width, height);
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  return true;
}

bool PLAT_window_is_open() { return plat_window.window != nullptr; }

void PLAT_window_show(const void *pixels, PLAT_PixelFormat format, int width, int height, int pitch) {
  PlatWindow &w = plat_window;
  if (!w.renderer || !pixels || width <= 0 || height <= 0) return;
  const Uint32 f = sdl_format(format);
  if (!w.texture || w.texture_format != f || w.texture_width != width || w.texture_height != height) {
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, f, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!w.texture) return;
    w.texture_format = f;
    w.texture_width = width;
    w.texture_height = height;
  }
  if (w.picture_width != width || w.picture_height != height) {
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.picture_width = width;
    w.picture_height = height;
  }
  if (SDL_UpdateTexture(w.texture, nullptr, pixels, pitch) != 0) return;
  // The bars the aspect ratio leaves are cleared each time: a resized
  // window shows nothing of an older picture.
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
  SDL_RenderPresent(w.renderer);
}

bool PLAT_window_picture_size(int *width, int *height) {
  if (!plat_window.window) return false;
  *width = plat_window.picture_width;
  *height = plat_window.picture_height;
  return true;
}

bool PLAT_window_size(int *width, int *height) {
  if (!plat_window.window) return false;
  SDL_GetWindowSize(plat_window.window, width, height);
  return true;
}

void *PLAT_window_sdl() { return plat_window.window; }

void PLAT_window_close() {
  PlatWindow &w = plat_window;
  if (w.texture) SDL_DestroyTexture(w.texture);
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w = PlatWindow{};
}

#else

bool PLAT_window_open(const char *, int, int) { return false; }
bool PLAT_window_is_open() { return false; }
void PLAT_window_show(const void *, PLAT_PixelFormat, int, int, int) {}
bool PLAT_window_picture_size(int *, int *) { return false; }
bool PLAT_window_size(int *, int *) { return false; }
void *PLAT_window_sdl() { return nullptr; }
void PLAT_window_close() {}

#endif
