// Frame buffers: what the system sequences and the environment start-up use
// (the unit count, the current unit, freeing at shutdown). The frame-buffer
// and channel module is completed elsewhere; it keeps its records here.

#include "rx_seq_local.h"

namespace {

constexpr int RXP_FBF_UNITS_MAX = 8;

struct RXP_FbfState {
  int units;         // board units the GL back end drives, at most 8
  int current_unit;  // unit of the current frame buffer
  int has_current;
};

RXP_FbfState rxp_fbf;

}  // namespace

int RXI_fbf_init() {
  rxp_fbf = RXP_FbfState{};
  int n = 0;
  if (RXI_prl_inq_fbf_count(&n) != 0) n = 0;
  rxp_fbf.units = n > RXP_FBF_UNITS_MAX ? RXP_FBF_UNITS_MAX : n;
  return 0;
}

int RXI_fbf_free_all() {
  rxp_fbf.has_current = 0;
  rxp_fbf.current_unit = 0;
  return 0;
}

// Makes the current frame buffer's unit current; unit 0 while no frame
// buffer exists.
int RXI_fbf_make_current() {
  return RXI_prl_set_unit(rxp_fbf.has_current ? rxp_fbf.current_unit : 0) == 0 ? 0 : -1;
}
