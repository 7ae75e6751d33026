// Direct3D emission of the geometry pipeline: the transformed-and-lit
// vertex the device draws, and the renderers that hand faces, lines and
// points to it. The device itself is reached through the draw operations of
// `prl_d3d_target`, which the Direct3D device layer (or a test's recording
// device) fills in.
#pragma once

#include "prl_pipe.h"

// The Direct3D transformed-and-lit vertex: screen x, y, depth, reciprocal
// w, colour (blue, green, red, alpha bytes), specular (fog factor in its
// fourth byte), texture u, v. The pipeline's work arrays hold exactly this.
typedef PrlDevVertex D3DTLVERTEX;
static_assert(offsetof(PrlDevVertex, color) == 16 && offsetof(PrlDevVertex, specular) == 20 &&
                  offsetof(PrlDevVertex, tu) == 24,
              "D3DTLVERTEX layout");

enum : uint32_t { D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_TRIANGLELIST = 4 };
enum : uint32_t { D3DVT_TLVERTEX = 3 };
enum : uint32_t { D3DDP_DONOTCLIP = 0x4, D3DDP_DONOTUPDATEEXTENTS = 0x8 };

// The two drawing calls of the device interface the renderers use.
struct PrlD3dDrawOps {
  long (*DrawPrimitive)(void *device, uint32_t prim, uint32_t vertex_type, D3DTLVERTEX *vertices,
                        uint32_t count, uint32_t flags);
  long (*DrawIndexedPrimitive)(void *device, uint32_t prim, uint32_t vertex_type,
                               D3DTLVERTEX *vertices, uint32_t vertex_count, uint16_t *indices,
                               uint32_t index_count, uint32_t flags);
};

// What the renderers need of the device record.
struct PrlD3dTarget {
  const PrlD3dDrawOps *ops;  // null: nothing is drawn
  void *device;
  int height;                // render surface height in pixels
  int vertex_fog;            // the device takes fog per vertex
  uint32_t draw_flags;       // flags of the triangle draws
  int noop_selected;         // stages run, nothing is drawn
  long last_failure;         // result of the last failed draw, 0 when none
  unsigned failures;
  // Tells the device whether the primitives that follow are textured (null:
  // nothing to tell). Texturing is a draw-time matter: binding and enabling
  // may happen in either order.
  void (*texture)(int on);
};

extern PrlD3dTarget prl_d3d_target;

// Index list and batch sizes (the single-texture perspective path has a
// batch of its own, of 51).
constexpr int PRL_D3D_INDEX_MAX = 9000;
constexpr int PRL_D3D_BATCH_MAX = 45;
constexpr int PRL_D3D_TEST_BATCH_MAX = 51;
constexpr int PRL_D3D_BATCH_FLUSH = 39;  // drawn when it holds more

// Reports a failed device call with its code and where it was made: the
// device layer's report (a recording device supplies its own).
void prlDebugStringEx(const char *file, int line, const char *date, int32_t code);
constexpr const char *PRL_D3D_REPORT_DATE = "Aug 16 1998";

// The clip transform of the Direct3D renderers: (x, y, z, 1) times the
// composite matrix into the vertex's x, y, z, w, through the support
// library's products (z left out under a perspective projection).
inline void prl_d3d_transform(PrlPipe *p, int i) {
  prl_pipe_transform_by<RI_mat_mult_by_vector4_wo_z, R_mat_mult_by_vector4>(p, i);
}

// Renderers for the polygon modes other than fill.
void RXP_prl_dl_faces_test(const PrimitiveBlock *block);
void RXP_prl_dl_faces_as_lines(const PrimitiveBlock *block);
void RXP_prl_dl_faces_as_points(const PrimitiveBlock *block);

// Projection used by the line and point renderers (sy left unflipped).
void prl_d3d_project_line(PrlPipe *p, int i);
// Makes the device texture the primitives of a renderer call or not.
inline void prl_d3d_texture_for(int on) {
  if (prl_d3d_target.texture) prl_d3d_target.texture(on);
}
// Sends one batch of faces through the target, noting and reporting a
// failed result (the line and point renderers send theirs unexamined).
void prl_d3d_draw(uint32_t prim, D3DTLVERTEX *v, uint32_t count, uint32_t flags);
