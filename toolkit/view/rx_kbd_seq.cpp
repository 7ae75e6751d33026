// Keys: what the system sequences use: the keyboard start-up, the per-frame
// poll of the keyboard device and the console, the key table with its Escape
// default, and the raw key hook. The window, mouse arena and key module is
// completed elsewhere.

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "rx_seq_local.h"
#include "rx_sys_local.h"

namespace {

constexpr int RXP_KEYS = 1024;
constexpr int RXP_KEY_ESCAPE = 27;
constexpr int RXP_KEY_CHARACTER = 513;

struct RXP_KbdState {
  int device_on;
  int console_on;
  int console_suppressed;
  int (*table[RXP_KEYS])();
};

RXP_KbdState rxp_kbd;

// A key is waiting on the console: only when standard input is a terminal,
// and without waiting.
bool rxp_console_key_waiting() {
  if (!isatty(STDIN_FILENO)) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

}  // namespace

int RXI_kbd_init() {
  rxp_kbd = RXP_KbdState{};
  const char *dev = getenv("RX_ENV_DEV_KEYBOARD");
  rxp_kbd.device_on = (dev && *dev) ? 1 : 0;
  rxp_kbd.console_on = 1;
  rxp_kbd.table[RXP_KEY_ESCAPE] = RXI_sys_request_exit;
  return 0;
}

int RXI_kbd_poll() {
  // The keyboard device of this platform reports no key codes, so the device
  // read ends at once.
  if (rxp_kbd.console_on && !rxp_kbd.console_suppressed && rxp_console_key_waiting()) {
    unsigned char c = 0;
    if (read(STDIN_FILENO, &c, 1) == 1) {
      RX_kbd_dispatch(c);
      RX_kbd_call_hook(RXP_KEY_CHARACTER, c);
    }
  }
  return 0;
}

int RXI_kbd_exit() { return 0; }

int RX_kbd_dispatch(int key) {
  if (key < 0 || key >= RXP_KEYS || !rxp_kbd.table[key]) return -1;
  rxp_kbd.table[key]();
  return 0;
}

int RX_kbd_call_hook(int code, int value) {
  RX_RawKeyFn hook = RXI_sys_record()->raw_key;
  return hook ? hook(code, value) : 0;
}
