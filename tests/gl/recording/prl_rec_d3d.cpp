// Recording device behind the Direct3D emission.

#include "prl_rec_d3d.h"

namespace {

// Stands in for the device: the draw table put into prl_d3d_target leads to functions that copy
// each call into rec_draws and answer with the pending result code, while failure reports collect
// in rec_reports. Install must run before drawing, and it also empties these shared lists.
std::vector<PrlRecDraw> rec_draws;
std::vector<PrlRecReport> rec_reports;
long rec_fail_next;

// Reading the code resets it to 0, so an armed failure hits one draw of either kind.
long take_result() {
  long r = rec_fail_next;
  rec_fail_next = 0;
  return r;
}

long rec_draw(void *, uint32_t prim, uint32_t vt, D3DTLVERTEX *v, uint32_t n, uint32_t flags) {
  PrlRecDraw d;
  d.prim = prim;
  d.vertex_type = vt;
  d.flags = flags;
  d.vertices.assign(v, v + n);
  rec_draws.push_back(std::move(d));
  // The draw is already kept by now, so one that fails still shows up in the list.
  return take_result();
}

long rec_draw_indexed(void *, uint32_t prim, uint32_t vt, D3DTLVERTEX *v, uint32_t nv,
                      uint16_t *idx, uint32_t ni, uint32_t flags) {
  PrlRecDraw d;
  d.indexed = true;
  d.prim = prim;
  d.vertex_type = vt;
  d.flags = flags;
  d.vertices.assign(v, v + nv);
  d.indices.assign(idx, idx + ni);
  rec_draws.push_back(std::move(d));
  return take_result();
}

const PrlD3dDrawOps rec_ops = {rec_draw, rec_draw_indexed};

}  // namespace

void PRL_rec_d3d_install(int height) {
  // Resets every other target field, so it must precede the assignments.
  prl_d3d_target = PrlD3dTarget{};
  prl_d3d_target.ops = &rec_ops;
  prl_d3d_target.height = height;
  prl_d3d_target.draw_flags = 0;
  PRL_rec_d3d_clear();
}

// The device layer's failure report, kept instead of printed.
void prlDebugStringEx(const char *file, int line, const char *, int32_t code) {
  rec_reports.push_back(PrlRecReport{file ? file : "", line, code});
}

const std::vector<PrlRecReport> &PRL_rec_d3d_reports() { return rec_reports; }

void PRL_rec_d3d_clear() {
  rec_draws.clear();
  rec_reports.clear();
  rec_fail_next = 0;
}

const std::vector<PrlRecDraw> &PRL_rec_d3d_draws() { return rec_draws; }

std::vector<D3DTLVERTEX> PRL_rec_d3d_corners(uint32_t prim) {
  std::vector<D3DTLVERTEX> out;
  for (const PrlRecDraw &d : rec_draws) {
    if (d.prim != prim) continue;
    if (d.indexed) {
      // Indices 0,1,2,0,2,3 over four vertices give six corners; an index past the end throws.
      for (uint16_t i : d.indices) out.push_back(d.vertices.at(i));
    } else {
      out.insert(out.end(), d.vertices.begin(), d.vertices.end());
    }
  }
  return out;
}

void PRL_rec_d3d_fail_next(long code) { rec_fail_next = code; }
