// The face renderer on Direct3D: runs the pipeline's stages over a FACES
// block and hands the device screen-space, lit, fogged vertices. Unclipped
// faces go to one indexed draw over the shared work array; clipped faces are
// fanned into a small batch of triangles drawn as it fills.

#include "prl_d3d.h"

PrlD3dTarget prl_d3d_target;

namespace {

// The index list and the batch of clipped triangles of one renderer.
struct PrlD3dFaceOut {
  uint16_t index[PRL_D3D_INDEX_MAX];
  int index_count;
  int base;  // first vertex the 16-bit indices count from
  D3DTLVERTEX *batch;
  int batch_count;
};

D3DTLVERTEX prl_d3d_faces_batch[PRL_D3D_BATCH_MAX];
D3DTLVERTEX prl_d3d_faces_test_batch[PRL_D3D_TEST_BATCH_MAX];
PrlD3dFaceOut prl_d3d_faces_out = {{}, 0, 0, prl_d3d_faces_batch, 0};
PrlD3dFaceOut prl_d3d_faces_test_out = {{}, 0, 0, prl_d3d_faces_test_batch, 0};

constexpr int PRL_D3D_INDEX_SPAN = 65536;

void project_face_vertex(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  D3DTLVERTEX *d = &p->dv[i];
  float H = float(prl_d3d_target.height);
  if (p->perspective) {
    float r = 1.0f / x->w;
    d->rhw = p->znear * r;
    d->sx = p->hw * x->x * r + p->cx;
    d->sy = H - (p->hh * x->y * r + p->cy);
    d->sz = p->depth_a - p->depth_b * r;
  } else {
    d->rhw = d->sz = 0.5f + 0.48f * x->z;
    d->sx = p->hw * x->x + p->cx;
    d->sy = H - (p->hh * x->y + p->cy);
  }
  d->specular[0] = d->specular[1] = d->specular[2] = 0;
  d->specular[3] = prl_pipe_fog_byte(p, x->w);
  // The device has one texture stage: it takes unit 0's coordinates, or
  // unit 1's when only that unit textures.
  int u = p->tex[0].enabled ? 0 : 1;
  if (p->tex[u].enabled) {
    d->tu = x->s[u];
    d->tv = x->t[u];
  }
  x->st_proj = p->pass;
}

void flush_batch(PrlD3dFaceOut *o) {
  if (o->batch_count == 0) return;
  prl_d3d_draw(D3DPT_TRIANGLELIST, o->batch, uint32_t(o->batch_count),
               prl_d3d_target.draw_flags);
  o->batch_count = 0;
}

void flush_indices(PrlPipe *p, PrlD3dFaceOut *o) {
  if (o->index_count == 0) return;
  int nv = p->block->vertex_count - o->base;
  if (nv > PRL_D3D_INDEX_SPAN) nv = PRL_D3D_INDEX_SPAN;
  const PrlD3dDrawOps *ops = prl_d3d_target.ops;
  if (ops && !prl_d3d_target.noop_selected) {
    long r = ops->DrawIndexedPrimitive(prl_d3d_target.device, D3DPT_TRIANGLELIST, D3DVT_TLVERTEX,
                                       p->dv + o->base, uint32_t(nv), o->index,
                                       uint32_t(o->index_count), prl_d3d_target.draw_flags);
    if (r != 0) {
      prl_d3d_target.last_failure = r;
      prl_d3d_target.failures++;
      prlDebugStringEx(__FILE__, __LINE__, PRL_D3D_REPORT_DATE, int32_t(r));
    }
  }
  o->index_count = 0;
}

// Appends an unclipped face (reversed, as the device winds them). The list
// is drawn when full, and when the face's vertices lie beyond the 16-bit
// reach of the current base, so blocks of any size can be drawn.
void emit_indexed(PrlPipe *p, PrlD3dFaceOut *o, const uint32_t *idx) {
  uint32_t lo = idx[0], hi = idx[0];
  for (int k = 1; k < 3; k++) {
    lo = idx[k] < lo ? idx[k] : lo;
    hi = idx[k] > hi ? idx[k] : hi;
  }
  bool in_reach = lo >= uint32_t(o->base) && hi - uint32_t(o->base) < PRL_D3D_INDEX_SPAN;
  if (o->index_count + 3 > PRL_D3D_INDEX_MAX || !in_reach) flush_indices(p, o);
  if (!in_reach) o->base = int(lo);
  o->index[o->index_count++] = uint16_t(idx[2] - uint32_t(o->base));
  o->index[o->index_count++] = uint16_t(idx[1] - uint32_t(o->base));
  o->index[o->index_count++] = uint16_t(idx[0] - uint32_t(o->base));
}

void emit_clipped(PrlPipe *p, PrlD3dFaceOut *o, const uint32_t *idx) {
  int in[3] = {int(idx[0]), int(idx[1]), int(idx[2])};
  int lists[2][PRL_CLIP_LIST];
  int m;
  const int *v = prl_clip_polygon(3, in, &m, lists);
  if (m < 3) return;
  for (int k = 0; k < m; k++)
    if (v[k] >= p->first_spare || p->xv[v[k]].st_proj != p->pass) project_face_vertex(p, v[k]);
  for (int k = 2; k < m; k++) {
    o->batch[o->batch_count++] = p->dv[v[k]];
    o->batch[o->batch_count++] = p->dv[v[k - 1]];
    o->batch[o->batch_count++] = p->dv[v[0]];
    if (o->batch_count > PRL_D3D_BATCH_FLUSH) flush_batch(o);
  }
}

void draw_faces_fill(const PrimitiveBlock *block, PrlTexMode mode, PrlD3dFaceOut *o) {
  PrlPipe *p = &prl_pipe;
  prl_pipe_begin(p, block, mode, prl_d3d_target.vertex_fog);
  prl_d3d_texture_for(p->tex_any);
  o->index_count = 0;
  o->base = 0;
  o->batch_count = 0;
  GlContext *gc = p->gc;
  bool cull = gc->a.en.enable & PRL_EN_CULL_FACE;
  float cull_sign = gc->a.polygon.cull_sign;
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  for (int f = 0; f < block->face_count; f++) {
    const PrlFace *face = &block->faces[f];
    const uint32_t *idx = face->idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    float facing = prl_pipe_facing(p, face->plane);
    if (cull && !(cull_sign * facing > 0.0f)) continue;
    for (int k = 0; k < 3; k++) prl_d3d_transform(p, int(idx[k]));
    uint16_t o0 = p->xv[idx[0]].outcode, o1 = p->xv[idx[1]].outcode, o2 = p->xv[idx[2]].outcode;
    if (o0 & o1 & o2) continue;
    uint32_t un = o0 | o1 | o2;
    if (un & PRL_OC_BAD) continue;
    for (int k = 0; k < 3; k++) {
      int i = int(idx[k]);
      PrlXVertex *x = &p->xv[i];
      if (x->st_color == p->pass) continue;
      prl_pipe_texcoords(p, i, mode);
      prl_pipe_color(p, i, facing);
      if (x->outcode == 0) project_face_vertex(p, i);
      x->st_color = p->pass;
    }
    if (un == 0) {
      emit_indexed(p, o, idx);
    } else {
      p->clip_union = un;
      emit_clipped(p, o, idx);
    }
  }
  flush_batch(o);
  flush_indices(p, o);
}

}  // namespace

void prl_d3d_draw(uint32_t prim, D3DTLVERTEX *v, uint32_t count, uint32_t flags) {
  const PrlD3dDrawOps *ops = prl_d3d_target.ops;
  if (!ops || prl_d3d_target.noop_selected) return;
  long r = ops->DrawPrimitive(prl_d3d_target.device, prim, D3DVT_TLVERTEX, v, count, flags);
  if (r != 0) {
    prl_d3d_target.last_failure = r;
    prl_d3d_target.failures++;
    prlDebugStringEx(__FILE__, __LINE__, PRL_D3D_REPORT_DATE, int32_t(r));
  }
}

void RXP_prl_dl_faces(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!gc || !block) return;
  GLenum pm = gc->a.polygon.mode_front;
  if (pm == GL_POINT) return RXP_prl_dl_faces_as_points(block);
  if (pm != GL_FILL) return RXP_prl_dl_faces_as_lines(block);
  const uint32_t *en = gc->a.en.tex_enable;
  if (gc->perspective && (en[0] & PRL_TEN_2D) && !(en[1] & PRL_TEN_2D))
    return RXP_prl_dl_faces_test(block);
  draw_faces_fill(block, PRL_TEXMODE_FULL, &prl_d3d_faces_out);
}

// The common case of the game's scenes - perspective, one texture - without
// generation or texture matrix.
void RXP_prl_dl_faces_test(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  GLenum pm = gc->a.polygon.mode_front;
  if (pm == GL_POINT) return RXP_prl_dl_faces_as_points(block);
  if (pm != GL_FILL) return RXP_prl_dl_faces_as_lines(block);
  draw_faces_fill(block, PRL_TEXMODE_UNIT0, &prl_d3d_faces_test_out);
}
