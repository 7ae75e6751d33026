// The GL back end's entries the viewing modules call, in one place so that
// the drawing code names them in its own terms.

#include "glide_public.h"
#include "rx_draw_local.h"

int RXP_prl_inq_fbf_count(int *count) { return RXI_prl_inq_fbf_count(count); }

int RXP_prl_init_unit(int unit) { return RXI_prl_init_unit(unit); }

int RXP_prl_set_unit(int unit) { return RXI_prl_set_unit(unit); }

int RXP_prl_fbf_set_resolution(int unit, int width, int height) {
  return RXI_prl_fbf_set_resolution(unit, width, height);
}

int RXP_prl_fbf_inq_resolution(int unit, int *width, int *height) {
  return RXI_prl_fbf_inq_resolution(unit, width, height);
}

void RXP_prl_swap_buffers() { RXI_prl_swap_buffers(0, 0); }

int RXP_prl_set_passthru_mode(int on) { return RXI_prl_set_passthru_mode(on); }

int RXP_prl_set_main_window(void *window) { return RXI_prl_set_main_window(window); }

int RXP_prl_set_main_window_callback(void (*supplier)(void **window)) {
  return RXI_prl_set_main_window_callback(supplier);
}

void RXP_prl_call_list(GLuint list) { RXI_prl_call_list(list); }
