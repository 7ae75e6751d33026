// The rasteriser's per-primitive set-up and per-pixel pipeline.
#pragma once

#include "glide_local.h"

// Interpolated values of a fragment, in this order.
enum {
  GLD_A_R, GLD_A_G, GLD_A_B, GLD_A_A, GLD_A_OOZ, GLD_A_OOW,
  GLD_A_S0, GLD_A_T0, GLD_A_Q0, GLD_A_S1, GLD_A_T1, GLD_A_Q1,
  GLD_A_COUNT
};

struct GLD_tmu_setup {
  int active;       // output needed downstream
  int sample;       // the local texel is used
  int need_lod;     // per-pixel level of detail needed
  const GLD_tmu *tmu;
  const GLD_source *src;
  const KRV_glide_tmu_state *st;
  int rgb_fn, rgb_factor, alpha_fn, alpha_factor, rgb_invert, alpha_invert;
  float lod_bias;
  int ncc;
  // Screen gradients of s/w, t/w and 1/w for this TMU (zero for lines and points).
  float dsdx, dtdx, dqdx, dsdy, dtdy, dqdy;
};

struct GLD_setup {
  GLD_board *b;
  uint16_t *cbuf;
  uint16_t *dbuf;
  int pitch;
  int clip_x0, clip_x1, clip_r0, clip_r1;  // memory rows, half open
  int depth_mode, depth_func, depth_write, depth_bias, need_wdepth;
  int color_write;
  int need_texture;
  GLD_tmu_setup tmu[GLIDE_NUM_TMU];
  int cc_fn, cc_factor, cc_local, cc_other, cc_invert;
  int ac_fn, ac_factor, ac_local, ac_other, ac_invert;
  GLD_rgba constant;
  int chroma;
  GLD_rgba chroma_key;
  int alpha_func, alpha_ref;
  int fog;  // 0 none, 1 iterated alpha, 2 table
  const uint8_t *fog_lut;
  GLD_rgba fog_color;
  int blend, sf, df;
  uint64_t written;
};

// Fills the set-up from the board's state; false when nothing can be drawn.
bool GLD_setup_begin(GLD_board *b, GLD_setup *s);
// Per-vertex values, honouring the STW hint.
void GLD_vertex_attrs(const GLD_board *b, const GrVertex *v, float out[GLD_A_COUNT]);
// Shades one fragment at the given buffer pixels; true when anything was written.
bool GLD_shade(GLD_setup *s, uint16_t *cpix, uint16_t *dpix, const float *v);
// Frame-buffer writes through the pipeline: the set-up is made once per
// unlock (GLD_setup_begin with the lock's buffer as cbuf, fog off).
void GLD_pipeline_lfb_pixel(GLD_setup *s, bool has_color, int x, int row, int r, int g, int bl,
                            int a, int depth);
