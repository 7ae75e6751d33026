// The game window on a display: SDL's events for the window the Glide
// stand-in shows frames in become the messages Windows sends the game
// window, and the dialogs' pictures are shown in it. Headless, or without
// SDL, there is nothing to read and nowhere to show.

#include "win32_dialog_local.h"
#include "win32_input.h"
#include "win32_local.h"
#include "plat_public.h"

#ifdef KRV_WIN32_HAVE_SDL
#include <SDL.h>

namespace {

// Carries input from SDL to the game window and pictures from the program to the display. Polling
// drains SDL's queue and hands each event to one dispatcher, which translates key and button codes
// into Windows numbering and posts them to the current input target. Without SDL the same three
// entry points still exist, but do nothing or report that there is no display.
struct W32_SdlKey {
  SDL_Keycode key;
  UINT vk;
  // Tells apart keys that share one virtual key: both Enter keys give VK_RETURN, and only the
  // keypad's is marked extended.
  bool extended;
};

// Keys other than letters, digits and F keys.
const W32_SdlKey kSdlKeys[] = {
    {SDLK_ESCAPE, VK_ESCAPE, false},     {SDLK_RETURN, VK_RETURN, false},
    {SDLK_KP_ENTER, VK_RETURN, true},    {SDLK_SPACE, VK_SPACE, false},
    {SDLK_TAB, VK_TAB, false},           {SDLK_BACKSPACE, VK_BACK, false},
    {SDLK_LSHIFT, VK_SHIFT, false},      {SDLK_RSHIFT, VK_SHIFT, false},
    {SDLK_LCTRL, VK_CONTROL, false},     {SDLK_RCTRL, VK_CONTROL, true},
    {SDLK_LALT, VK_MENU, false},         {SDLK_RALT, VK_MENU, true},
    {SDLK_CAPSLOCK, VK_CAPITAL, false},  {SDLK_LEFT, VK_LEFT, true},
    {SDLK_RIGHT, VK_RIGHT, true},        {SDLK_UP, VK_UP, true},
    {SDLK_DOWN, VK_DOWN, true},          {SDLK_INSERT, VK_INSERT, true},
    {SDLK_DELETE, VK_DELETE, true},      {SDLK_HOME, VK_HOME, true},
    {SDLK_END, VK_END, true},            {SDLK_PAGEUP, VK_PRIOR, true},
    {SDLK_PAGEDOWN, VK_NEXT, true},      {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, true},
    {SDLK_SCROLLLOCK, VK_SCROLL, false}, {SDLK_SEMICOLON, VK_OEM_1, false},
    {SDLK_EQUALS, VK_OEM_PLUS, false},   {SDLK_COMMA, VK_OEM_COMMA, false},
    {SDLK_MINUS, VK_OEM_MINUS, false},   {SDLK_PERIOD, VK_OEM_PERIOD, false},
    {SDLK_SLASH, VK_OEM_2, false},       {SDLK_BACKQUOTE, VK_OEM_3, false},
    {SDLK_LEFTBRACKET, VK_OEM_4, false}, {SDLK_BACKSLASH, VK_OEM_5, false},
    {SDLK_RIGHTBRACKET, VK_OEM_6, false}, {SDLK_QUOTE, VK_OEM_7, false},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, false}, {SDLK_KP_PLUS, VK_ADD, false},
    {SDLK_KP_MINUS, VK_SUBTRACT, false}, {SDLK_KP_PERIOD, VK_DECIMAL, false},
    {SDLK_KP_DIVIDE, VK_DIVIDE, true},
};

// Tries the consecutive ranges first and the table last; a false result leaves *vk unset, so the
// caller must check it.
bool w32_sdl_vk(SDL_Keycode k, UINT *vk, bool *ext) {
  *ext = false;
  // Windows numbers letters by their capitals, so SDLK_c becomes 'A' + 2, which is 'C'. SDL puts
  // keypad 0 after keypad 9, which is why it has a case of its own below the 1 to 9 range.
  if (k >= SDLK_a && k <= SDLK_z) *vk = UINT('A' + (k - SDLK_a));
  else if (k >= SDLK_0 && k <= SDLK_9) *vk = UINT('0' + (k - SDLK_0));
  else if (k >= SDLK_F1 && k <= SDLK_F12) *vk = VK_F1 + UINT(k - SDLK_F1);
  else if (k >= SDLK_KP_1 && k <= SDLK_KP_9) *vk = VK_NUMPAD0 + 1 + UINT(k - SDLK_KP_1);
  else if (k == SDLK_KP_0) *vk = VK_NUMPAD0;
  else {
    for (const W32_SdlKey &s : kSdlKeys) {
      if (s.key == k) {
        *vk = s.vk;
        *ext = s.extended;
        return true;
      }
    }
    return false;
  }
  return true;
}

// Numbers the buttons 0 left, 1 middle, 2 right; side buttons give -1, which the caller drops.
int w32_sdl_button(uint8_t b) {
  if (b == SDL_BUTTON_LEFT) return 0;
  if (b == SDL_BUTTON_MIDDLE) return 1;
  if (b == SDL_BUTTON_RIGHT) return 2;
  return -1;
}

void w32_sdl_event(const SDL_Event &e) {
  // The target is asked for again at each event, so a change of target takes effect within one
  // poll.
  HWND w = W32_input_target();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      UINT vk = 0;
      bool ext = false;
      // A key without a virtual key posts nothing. Held keys repeat as further SDL_KEYDOWN events,
      // and each is posted as another press.
      if (w32_sdl_vk(e.key.keysym.sym, &vk, &ext))
        W32_input_post_key(w, vk, e.type == SDL_KEYDOWN, ext);
      break;
    }
    case SDL_MOUSEMOTION:
      W32_input_post_move(w, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = w32_sdl_button(e.button.button);
      if (b < 0) break;
      // The button call takes no position, so the move has to go first to bring the pointer to
      // where the click happened.
      W32_input_post_move(w, e.button.x, e.button.y);
      W32_input_post_button(w, b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_WINDOWEVENT:
      // Losing the focus is passed on as a null focus window.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) W32_test_set_focus(w);
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) W32_test_set_focus(nullptr);
      else if (e.window.event == SDL_WINDOWEVENT_CLOSE) W32_input_post_close(w);
      break;
    case SDL_QUIT:
      // A quit request only posts a close to the window; nothing here ends the program.
      W32_input_post_close(w);
      break;
    default:
      break;
  }
}

}  // namespace

void W32P_display_poll() {
  // A headless run may never start SDL's video part, and then there are no window events to fetch.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) w32_sdl_event(e);
}

// The dialogs are laid out on the picture the window shows (the board's
// screen), which the window scales to its own size.
bool W32P_display_size(int *width, int *height) {
  // A picture with a zero side counts as no display, so a true result promises two positive sizes.
  if (!PLAT_window_picture_size(width, height)) return false;
  return *width > 0 && *height > 0;
}

void W32P_display_show(const uint32_t *pixels, int width, int height) {
  // The last argument is the row length in bytes: rows are packed at 4 bytes a pixel, so 640
  // pixels take 2560 bytes.
  PLAT_window_show(pixels, PLAT_PIXELS_XRGB8888, width, height, width * 4);
}

#else

void W32P_display_poll() {}
bool W32P_display_size(int *, int *) { return false; }
void W32P_display_show(const uint32_t *, int, int) {}

#endif
