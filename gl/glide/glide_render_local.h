// Shared parts of the Glide renderers: the Glide vertex array that runs
// beside the pipeline's work arrays, the w-range projection and the routing
// of the texture units' coordinates to the TMUs.
#pragma once

#include "glide_tex_local.h"
#include "prl_pipe.h"
#include "rx_math_public.h"

// The context work slot holding the Glide vertices (one per work entry).
constexpr int RXP_GLIDE_WORK_GV = 2;
// Snap bias: window coordinates plus 2^19 land on 1/16 pixel.
constexpr float RXP_GLIDE_SNAP = 524288.0f;

// Per-call values of the Glide projection and routing.
struct GlideRender {
  GrVertex *gv;
  float wscale, woffset;
  int mode;        // texture routing mode 0..7
  int routed;      // texturing is on for some unit
  float S[2], T[2];  // s and t ranges of each unit's texture
  float D[2];        // detail scales
};

extern GlideRender rxp_glide_render;

// The clip transform of the Glide renderers, through the toolkit's vector
// products: x, y and w under a perspective projection, all four otherwise.
inline void RXP_glide_transform(PrlPipe *p, int i) {
  prl_pipe_transform_by<RX_vec_mul_mat4_xyw, RX_vec_mul_mat4_homog>(p, i);
}

// Opens a renderer call on the pipeline (prl_pipe_begin) and readies the
// Glide vertex array and the routing values. False when nothing can be
// drawn (no open board).
bool RXP_glide_render_begin(PrlPipe *p, const PrimitiveBlock *block, PrlTexMode mode);
// Its two halves (see prl_pipe_begin_geometry): the board test, the
// pipeline's geometry half and the Glide vertex array; then the fog check,
// the shading half, the w range and the routing values.
bool RXP_glide_render_begin_geometry(PrlPipe *p, const PrimitiveBlock *block);
void RXP_glide_render_begin_shading(PrlPipe *p, PrlTexMode mode);
// Colour of work entry i into its Glide vertex: each component clamped to
// [0, 1] and scaled to 0..255, kept as a float.
void RXP_glide_color(PrlPipe *p, int i, float facing);
// Projects work entry i into its Glide vertex: position, depth and
// (for faces) the routed texture outputs kept in the transformed vertex.
void RXP_glide_project(PrlPipe *p, int i);
// Writes the routed texture outputs of entry i, times m, into the Glide
// vertex's TMU fields.
void RXP_glide_set_tmu(PrlPipe *p, int i, float m);
// Line endpoints: the TMU fields straight from the coordinates and the
// vertex's own depth.
void RXP_glide_set_tmu_line(PrlPipe *p, int i);

// Renderers of the polygon modes other than fill.
void RXP_prl_dl_faces_as_lines(const PrimitiveBlock *block);
void RXP_prl_dl_faces_as_points(const PrimitiveBlock *block);
