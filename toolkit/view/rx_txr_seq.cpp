// Textures: what the system sequences use (start-up, defining every new or
// changed texture after the application's init, the texture system switch,
// freeing at shutdown). The texture module is completed elsewhere.

#include "rx_seq_local.h"

namespace {

struct RXP_TxrState {
  int system_on;
  int count;
};

RXP_TxrState rxp_txr = {1, 0};

}  // namespace

int RXI_txr_init() {
  rxp_txr.count = 0;
  rxp_txr.system_on = 1;
  return 0;
}

int RX_txr_define_all() { return 0; }

int RX_txr_free_all() {
  rxp_txr.count = 0;
  return 0;
}

int RX_txr_set_state_system(int on) {
  rxp_txr.system_on = on ? 1 : 0;
  return 0;
}

int RX_txr_inq_state_system(int *on) {
  if (on) *on = rxp_txr.system_on;
  return 0;
}
