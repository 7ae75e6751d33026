// Shared parts of the Glide renderers: the Glide vertex array that runs
// beside the pipeline's work arrays, the w-range projection and the routing
// of the texture units' coordinates to the TMUs.
#pragma once

#include "glide_tex_local.h"
#include "prl_pipe.h"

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

// Opens a renderer call on the pipeline (prl_pipe_begin) and readies the
// Glide vertex array and the routing values. False when nothing can be
// drawn (no open board).
bool RXP_glide_render_begin(PrlPipe *p, const PrimitiveBlock *block, PrlTexMode mode);
// Its two halves (see prl_pipe_begin_geometry): the board test, the
// pipeline's geometry half and the Glide vertex array; then the fog check,
// the shading half, the w range and the routing values.
bool RXP_glide_render_begin_geometry(PrlPipe *p, const PrimitiveBlock *block);
void RXP_glide_render_begin_shading(PrlPipe *p, PrlTexMode mode);
// Projects work entry i into its Glide vertex: position, depth, colour and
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
