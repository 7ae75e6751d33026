// Key state for GetAsyncKeyState and the window SetActiveWindow names.

#include "win32_async.h"
#include "win32_local.h"

namespace {

constexpr int W32_KEYS = 256;

bool w32_down[W32_KEYS];
bool w32_pressed[W32_KEYS];  // went down since the last query of the key
int w32_calls;
int w32_script_key = -1;
int w32_script_at;
HWND w32_active;

}  // namespace

void W32_key_state_set(int vk, bool down) {
  if (vk < 0 || vk >= W32_KEYS) return;
  if (down && !w32_down[vk]) w32_pressed[vk] = true;
  w32_down[vk] = down;
}

short GetAsyncKeyState(int vk) {
  w32_calls++;
  // The state is the keyboard's as it is now: the window's events that no
  // frame has read yet are read here, so a loop that waits without showing
  // frames (a film playing) sees the keys go down and up. They also go on
  // to the queue as messages. Headless there is nothing to read.
  W32P_display_poll();
  if (w32_script_key >= 0 && w32_calls > w32_script_at) {
    W32_key_state_set(w32_script_key, true);
    w32_script_key = -1;
  }
  if (vk < 0 || vk >= W32_KEYS) return 0;
  short state = w32_down[vk] ? short(0x8000) : short(0);
  if (w32_pressed[vk]) state = short(state | 1);
  w32_pressed[vk] = false;
  return state;
}

HWND SetActiveWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND before = w32_active;
  w32_active = hwnd;
  return before;
}

void W32_test_keys_reset() {
  for (int i = 0; i < W32_KEYS; i++) w32_down[i] = w32_pressed[i] = false;
  w32_script_key = -1;
  w32_calls = 0;
  w32_active = nullptr;
}

void W32_test_script_key_down(int vk, int after_calls) {
  w32_script_key = vk;
  w32_script_at = w32_calls + (after_calls > 0 ? after_calls : 0);
}

int W32_test_async_key_calls() { return w32_calls; }
HWND W32_test_active_window() { return w32_active; }
