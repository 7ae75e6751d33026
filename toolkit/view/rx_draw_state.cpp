// The drawing modules' shared state, and the one entry of theirs the GL
// settings start-up calls: kept apart so that a program which only reads
// settings does not take in the whole draw pass.

#include "rx_draw_local.h"

RXP_DrawGlobals rxp_draw;

// The GL settings read at start-up need a current unit: the current frame
// buffer's while one is drawn, else unit 0.
int RXI_fbf_make_current() {
  RX_FBF *f = rxp_draw.fbf_current;
  int unit = (f && RXP_fbf_ok(f)) ? f->unit : 0;
  return RXP_prl_set_unit(unit) == 0 ? 0 : -1;
}
