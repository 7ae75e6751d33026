// The Glide back end's entries that the toolkit calls and the recording back
// end does not have, answered as by a GL library with one unit and no
// device: every call succeeds and is recorded, images in the board's own
// texture format never load.

#include <GL/gl.h>

#include "glide_public.h"
#include "image_public.h"
#include "prl_public.h"
#include "tk_test_seam.h"

namespace tk_seam {

BackEnd &Back() {
  static BackEnd back;
  return back;
}

void Reset() {
  App() = AppHooks{};
  Back() = BackEnd{};
}

void ClipSwitch(int on) {
  Back().clip_calls.push_back(on);
  RXI_prl_set_clip_state(on);
}

}  // namespace tk_seam

using tk_seam::Back;

int RXI_prl_shutdown() {
  Back().shutdowns++;
  return 0;
}

int RXI_prl_inq_fbf_count(int *count) {
  if (!count) return -1;
  *count = Back().unit_count;
  return 0;
}

int RXI_prl_set_unit(int unit) {
  Back().set_unit.push_back(unit);
  return 0;
}

int RXI_prl_init_unit(int unit) {
  Back().init_unit.push_back(unit);
  return 0;
}

int RXI_prl_fbf_set_resolution(int unit, int width, int height) {
  if (unit < 0) return -1;
  Back().width = width;
  Back().height = height;
  return 0;
}

int RXI_prl_fbf_inq_resolution(int unit, int *width, int *height) {
  if (unit < 0 || !width || !height) return -1;
  *width = Back().width;
  *height = Back().height;
  return 0;
}

void RXI_prl_swap_buffers(int, int) { Back().swaps++; }

int RXI_prl_set_passthru_mode(int on) {
  Back().passthru.push_back(on);
  return 0;
}

int RXI_prl_set_main_window(void *window) {
  Back().main_window.push_back(window);
  return 0;
}

int RXI_prl_set_main_window_callback(RXI_prl_window_supplier supplier) {
  Back().supplier = supplier;
  return 0;
}

// Without the Glide back end's own replay, a list is replayed by the core.
int RXI_prl_call_list(unsigned list) {
  glCallList(list);
  return 0;
}

int RXI_prl_txr_set_state_system(int on) {
  Back().state_system.push_back(on);
  return 0;
}

int RXI_prl_glide_3df_import(void *, void *result) {
  if (RX_Image *image = static_cast<RX_Image *>(result)) image->status = -1;
  return -1;
}

int RXI_prl_glide_3df_free_info(void *) {
  Back().free_info_calls++;
  return 0;
}
