// The GL back end's entries the viewing modules call. The Glide back end
// defines them; a program that links another GL library (the recording back
// end of the tests, a tool) does not, and then the references stay null and
// each wrapper answers as a single-unit back end with nothing to open.

#include "rx_draw_local.h"

int RXI_prl_inq_fbf_count(int *count);
int RXI_prl_set_unit(int unit);
int RXI_prl_init_unit(int unit) __attribute__((weak));
int RXI_prl_fbf_set_resolution(int unit, int width, int height) __attribute__((weak));
int RXI_prl_fbf_inq_resolution(int unit, int *width, int *height) __attribute__((weak));
void RXI_prl_swap_buffers(int a, int b) __attribute__((weak));
int RXI_prl_set_passthru_mode(int on) __attribute__((weak));
int RXI_prl_set_main_window(void *window) __attribute__((weak));
int RXI_prl_set_main_window_callback(void (*supplier)(void **window)) __attribute__((weak));
int RXI_prl_call_list(unsigned list) __attribute__((weak));

namespace {
// Resolution kept per unit while no back end answers, so that the frame
// buffers still have a size to compute aspects and rectangles with.
int rxp_res[RXP_FBF_UNITS_MAX][2];
}  // namespace

int RXP_prl_inq_fbf_count(int *count) { return RXI_prl_inq_fbf_count(count); }

int RXP_prl_init_unit(int unit) { return RXI_prl_init_unit ? RXI_prl_init_unit(unit) : 0; }

int RXP_prl_set_unit(int unit) { return RXI_prl_set_unit(unit); }

int RXP_prl_fbf_set_resolution(int unit, int width, int height) {
  if (RXI_prl_fbf_set_resolution) return RXI_prl_fbf_set_resolution(unit, width, height);
  if (unit < 0 || unit >= RXP_FBF_UNITS_MAX) return -1;
  rxp_res[unit][0] = width;
  rxp_res[unit][1] = height;
  return 0;
}

int RXP_prl_fbf_inq_resolution(int unit, int *width, int *height) {
  if (RXI_prl_fbf_inq_resolution) return RXI_prl_fbf_inq_resolution(unit, width, height);
  if (unit < 0 || unit >= RXP_FBF_UNITS_MAX) return -1;
  *width = rxp_res[unit][0] > 0 ? rxp_res[unit][0] : 640;
  *height = rxp_res[unit][1] > 0 ? rxp_res[unit][1] : 480;
  return 0;
}

void RXP_prl_swap_buffers() {
  if (RXI_prl_swap_buffers) RXI_prl_swap_buffers(0, 0);
}

int RXP_prl_set_passthru_mode(int on) {
  return RXI_prl_set_passthru_mode ? RXI_prl_set_passthru_mode(on) : 0;
}

int RXP_prl_set_main_window(void *window) {
  return RXI_prl_set_main_window ? RXI_prl_set_main_window(window) : 0;
}

int RXP_prl_set_main_window_callback(void (*supplier)(void **window)) {
  return RXI_prl_set_main_window_callback ? RXI_prl_set_main_window_callback(supplier) : 0;
}

void RXP_prl_call_list(GLuint list) {
  if (RXI_prl_call_list) RXI_prl_call_list(list);
  else glCallList(list);
}
