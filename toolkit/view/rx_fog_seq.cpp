// Fog: what the system sequences use (the fog list, the fade pass, the fog
// system switch, freeing at shutdown). The light and fog module is
// completed elsewhere.

#include "rx_seq_local.h"

namespace {

struct RXP_FogState {
  int system_on;
  int count;
};

RXP_FogState rxp_fog = {1, 0};

}  // namespace

int RXI_fog_init() {
  rxp_fog.count = 0;
  rxp_fog.system_on = 1;
  return 0;
}

// No fog records exist until the fog module makes them, so nothing fades.
int RXI_fog_frame() { return 0; }

int RXI_fog_free_all() {
  rxp_fog.count = 0;
  return 0;
}

int RX_fog_set_state_system(int on) {
  rxp_fog.system_on = on ? 1 : 0;
  return 0;
}

int RX_fog_inq_state_system(int *on) {
  if (on) *on = rxp_fog.system_on;
  return 0;
}
