// Lights: what the system sequences use: the light table sized by the GL
// implementation's number of lights, and its release at shutdown. The light
// and fog module is completed elsewhere.

#include <GL/gl.h>

#include "r_public.h"
#include "rx_seq_local.h"

namespace {

struct RXP_LsrState {
  int count;
  int gl_lights;
  unsigned char *gl_table;  // three bytes per GL light
  int current_slot;
  int ready;
};

RXP_LsrState rxp_lsr = {0, 0, nullptr, -1, 0};

}  // namespace

int RXI_lsr_init() {
  rxp_lsr.count = 0;
  GLint n = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &n);
  if (n < 0) n = 0;
  R_free(rxp_lsr.gl_table);
  rxp_lsr.gl_lights = n;
  rxp_lsr.gl_table = static_cast<unsigned char *>(R_calloc(size_t(n) * 3 + 1, 1));
  rxp_lsr.current_slot = -1;
  rxp_lsr.ready = 1;
  return 0;
}

int RXI_lsr_exit() {
  R_free(rxp_lsr.gl_table);
  rxp_lsr.gl_table = nullptr;
  rxp_lsr.current_slot = -1;
  rxp_lsr.count = 0;
  rxp_lsr.gl_lights = 0;
  rxp_lsr.ready = 0;
  return 0;
}
