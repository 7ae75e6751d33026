// Fonts and trails: what the system sequences use from each (start-up,
// per-frame passes, freeing at shutdown). Those modules are completed
// elsewhere; until they make records, their lists stay empty and their
// passes visit nothing.

#include "rx_seq_local.h"

namespace {

struct RXP_ViewLists {
  int fonts;
  int default_font;
  int trails;
};

RXP_ViewLists rxp_view;

}  // namespace

int RXI_fnt_init() {
  rxp_view.fonts = 0;
  rxp_view.default_font = 1;
  return 0;
}

int RXI_fnt_ensure_default() {
  rxp_view.default_font = 1;
  return 0;
}

int RXI_fnt_free_all() {
  rxp_view.fonts = 0;
  rxp_view.default_font = 0;
  return 0;
}

int RXI_trl_frame() { return 0; }
