// Points into the viewer's frame: the listener-relative position of sounds
// and the radar's positions use the viewer channel's matrix.
#include <cstring>

#include "fe_view_public.h"
#include "game_start_public.h"
#include "rx_draw_public.h"
#include "rx_math_public.h"

int ViewToWorld(const float *point, float *out) {
  float m[16];
  if (!MainChannel || RX_chn_inq_matrix(MainChannel, m) != 0) {
    std::memmove(out, point, 3 * sizeof(float));  // no viewer: the world frame
    return -1;
  }
  float p[3] = {point[0], point[1], point[2]};
  RX_vec_mul_mat34(p, m, out);
  return 0;
}
