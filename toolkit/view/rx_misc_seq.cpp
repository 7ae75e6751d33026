// Fonts, cameras, channels and trails: what the system sequences
// use from each (start-up, per-frame passes, freeing at shutdown). Those
// modules are completed elsewhere; until they make records, their lists stay
// empty and their passes visit nothing.

#include "rx_seq_local.h"

namespace {

struct RXP_ViewLists {
  int fonts;
  int default_font;
  int cameras;
  int channels;
  int trails;
};

RXP_ViewLists rxp_view;

}  // namespace

int RXI_cam_init() {
  rxp_view.cameras = 0;
  return 0;
}

int RXI_cam_frame() { return 0; }

int RXI_cam_free_all() {
  rxp_view.cameras = 0;
  return 0;
}

int RXI_chn_frame_callbacks() { return 0; }

// The draw pass: every frame buffer and its channels. With no frame buffers
// made there is nothing to draw or swap.
int RXI_chn_frame() { return 0; }

int RXI_chn_free_all() {
  rxp_view.channels = 0;
  return 0;
}

