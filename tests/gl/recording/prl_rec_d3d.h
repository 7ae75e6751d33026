// A recording Direct3D device for the pipeline's emission: every draw call
// is kept with a copy of its vertices and indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prl_d3d.h"

struct PrlRecDraw {
  bool indexed = false;
  uint32_t prim = 0;
  uint32_t vertex_type = 0;
  uint32_t flags = 0;
  std::vector<D3DTLVERTEX> vertices;  // every vertex handed over
  std::vector<uint16_t> indices;      // indexed draws only
};

// A failure the renderers reported: where, and the device's code.
struct PrlRecReport {
  std::string file;
  int line = 0;
  int32_t code = 0;
};

// Points the emission's device at the recorder, with a render surface of
// `height` rows. Clears the kept draws.
void PRL_rec_d3d_install(int height);
void PRL_rec_d3d_clear();
const std::vector<PrlRecDraw> &PRL_rec_d3d_draws();
// The triangles, lines or points of all draws, one vertex per corner, in
// the order the device received them.
std::vector<D3DTLVERTEX> PRL_rec_d3d_corners(uint32_t prim);
// The next draw returns `code` (a failure), once.
void PRL_rec_d3d_fail_next(long code);
// The failures reported since the last clear.
const std::vector<PrlRecReport> &PRL_rec_d3d_reports();
