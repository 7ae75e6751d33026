// Input from outside the program posted to the game window as Windows would
// send it: keys with their scan codes and flags, the mouse with the buttons
// held, the close button. The script and the display both post through here.
// A SIGTERM is the close button too, so that whoever runs the game (a test
// that has seen what it waited for) can end it as a player would.

#include <csignal>

#include "plat_public.h"
#include "win32_async.h"
#include "win32_input.h"
#include "win32_local.h"

namespace {

// Mouse buttons: their messages and their bits in wParam (MK_*).
struct W32_Button {
  UINT down, up;
  WPARAM bit;
};

const W32_Button kButtons[3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, 0x0001},
                                {WM_MBUTTONDOWN, WM_MBUTTONUP, 0x0010},
                                {WM_RBUTTONDOWN, WM_RBUTTONUP, 0x0002}};

struct W32_InputState {
  bool key_down[256];
  int mouse_x, mouse_y;
  WPARAM buttons;
};

W32_InputState w32i;

// 0: no SIGTERM; 1: one came and waits for a window to close; 2: the close
// was posted.
volatile std::sig_atomic_t w32_terminate;
bool w32_terminate_handled;

// A second SIGTERM ends the process at once: the game may be stuck where
// it reads no queue.
extern "C" void w32_on_terminate(int) {
  if (w32_terminate != 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::raise(SIGTERM);
    return;
  }
  w32_terminate = 1;
}

LPARAM w32_mouse_lparam() {
  return LPARAM(uint32_t(uint16_t(w32i.mouse_x)) | (uint32_t(uint16_t(w32i.mouse_y)) << 16));
}

}  // namespace

HWND W32_input_target() {
  HWND w = static_cast<HWND>(PLAT_display_window());
  if (w && IsWindow(w)) return w;
  return GetForegroundWindow();
}

void W32_input_post_key(HWND window, UINT vk, bool down, bool extended) {
  vk &= 0xff;
  uint32_t l = 1u | (uint32_t(W32_key_scan_code(vk)) << 16);
  if (extended) l |= 1u << 24;
  if (down && w32i.key_down[vk]) l |= 1u << 30;
  if (!down) l |= (1u << 30) | (1u << 31);
  w32i.key_down[vk] = down;
  W32_key_state_set(int(vk), down);
  PostMessageA(window, down ? WM_KEYDOWN : WM_KEYUP, WPARAM(vk), LPARAM(l));
}

void W32_input_post_move(HWND window, int x, int y) {
  w32i.mouse_x = x;
  w32i.mouse_y = y;
  PostMessageA(window, WM_MOUSEMOVE, w32i.buttons, w32_mouse_lparam());
}

void W32_input_post_button(HWND window, int button, bool down) {
  if (button < 0 || button > 2) return;
  const W32_Button &b = kButtons[button];
  if (down) w32i.buttons |= b.bit;
  else w32i.buttons &= ~b.bit;
  PostMessageA(window, down ? b.down : b.up, w32i.buttons, w32_mouse_lparam());
}

void W32_input_post_close(HWND window) {
  // The close button: the window hears WM_CLOSE, then the thread is asked
  // to quit, which the queue hands out once the close is read.
  PostMessageA(window, WM_CLOSE, 0, 0);
  PostQuitMessage(0);
}

void W32P_input_reset() {
  w32i = W32_InputState{};
  w32_terminate = 0;
}

namespace {

void w32_pump() {
  if (!w32_terminate_handled) {
    w32_terminate_handled = true;
    std::signal(SIGTERM, w32_on_terminate);
  }
  if (w32_terminate == 1) {
    HWND target = W32_input_target();
    if (target) {
      w32_terminate = 2;
      W32_input_post_close(target);
    }
  }
  W32_input_script_poll();
  W32P_display_poll();
}

// Registered while this file is linked: frames shown read input too.
struct W32_PumpRegistration {
  W32_PumpRegistration() { PLAT_set_event_pump(w32_pump); }
} w32_pump_registration;

}  // namespace

void W32P_input_poll() {
  PLAT_set_event_pump(w32_pump);
  w32_pump();
}
