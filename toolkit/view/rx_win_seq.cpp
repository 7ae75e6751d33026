// The toolkit window: what the system sequences use (start-up settings, the
// mouse-arena window's open and close marks). The window, mouse arena and
// key module is completed elsewhere.

#include <cstdlib>

#include "rx_seq_local.h"

namespace {

struct RXP_WinState {
  int region_update;
  int cursor_state;
  int lid_open;
};

RXP_WinState rxp_win;

int rxp_env_int(const char *name, int dflt) {
  const char *v = getenv(name);
  if (!v) return dflt;
  if (!*v) return 1;
  char *end = nullptr;
  long n = strtol(v, &end, 0);
  return (end && *end == '\0') ? int(n) : dflt;
}

}  // namespace

int RXI_win_init() {
  rxp_win = RXP_WinState{};
  rxp_win.region_update = rxp_env_int("RX_ENV_REGION_UPDATE", 0);
  rxp_win.cursor_state = rxp_env_int("RX_ENV_CURSOR_STATE", 1);
  return 0;
}

int RXL_chn_lid_open() {
  rxp_win.lid_open = 1;
  return 0;
}

int RXP_chn_lid_win_close() {
  rxp_win.lid_open = 0;
  return 0;
}
