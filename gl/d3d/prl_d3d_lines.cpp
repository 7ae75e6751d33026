// Line and point renderers on Direct3D: LINES and POINTS blocks, and FACES
// blocks in the polygon modes GL_LINE and GL_POINT. Lines are clipped
// segment by segment, points are rejected whole; both are lit one-sided and
// sent one primitive per device call, as copies whose y is turned to the
// device's top-down rows.

#include "prl_d3d.h"

namespace {

// Depth and reciprocal w shared with the face renderer, so that a line or a
// point lying on a face is not hidden by it.
void depth_of(const PrlPipe *p, const PrlXVertex *x, D3DTLVERTEX *d) {
  if (p->perspective) {
    float r = 1.0f / x->w;
    d->rhw = r;
    d->sz = p->depth_a - p->depth_b * r;
  } else {
    d->rhw = d->sz = 0.5f + 0.48f * x->z;
  }
}

// One line or point a call. Its result is not looked at: a failed draw
// loses one primitive of one frame, and a lost surface behind it is dealt
// with by the frame's swap; a report per line or point would flood the
// error stream with one line per primitive of a wireframe scene.
void send(uint32_t prim, const int *idx, int n, uint32_t flags) {
  const PrlD3dDrawOps *ops = prl_d3d_target.ops;
  if (!ops || prl_d3d_target.noop_selected) return;
  D3DTLVERTEX v[2];
  float H = float(prl_d3d_target.height);
  for (int k = 0; k < n; k++) {
    v[k] = prl_pipe.dv[idx[k]];
    v[k].sy = H - v[k].sy;
  }
  (void)ops->DrawPrimitive(prl_d3d_target.device, prim, D3DVT_TLVERTEX, v, uint32_t(n), flags);
}

void shade_end(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  if (x->st_color == p->pass) return;
  prl_pipe_color(p, i, 1.0f);
  prl_pipe_texcoords(p, i, PRL_TEXMODE_PLAIN);
  if (x->outcode == 0) prl_d3d_project_line(p, i);
  x->st_color = p->pass;
}

void draw_segment(PrlPipe *p, int a, int b) {
  prl_d3d_transform(p, a);
  prl_d3d_transform(p, b);
  uint16_t oa = p->xv[a].outcode, ob = p->xv[b].outcode;
  if (oa & ob) return;
  uint32_t un = oa | ob;
  if (un & PRL_OC_BAD) return;
  shade_end(p, a);
  shade_end(p, b);
  int out[2] = {a, b};
  if (un != 0) {
    p->clip_union = un;
    int in[2] = {a, b};
    if (!prl_clip_segment(in, out)) return;
    for (int k = 0; k < 2; k++)
      if (out[k] >= p->first_spare) prl_d3d_project_line(p, out[k]);
  }
  send(D3DPT_LINELIST, out, 2, D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
}

// Whole-point rejection: the view volume, widened by the point size.
bool point_rejected(const PrlPipe *p, const PrlXVertex *x) {
  if (x->outcode & PRL_OC_BAD) return true;
  GlContext *gc = p->gc;
  float size = gc->a.point_size, w = x->w;
  float lx = w, ly = w;
  if (size > 1.0f) {
    lx = w + size * w * gc->a.viewport.inv_width;
    ly = w + size * w * gc->a.viewport.inv_height;
  }
  if (!(x->x >= -lx && x->x <= lx && x->y >= -ly && x->y <= ly)) return true;
  if (p->perspective) return x->w < p->znear || x->w > p->zfar;
  return x->z < p->zlow || x->z > p->zhigh;
}

void draw_point(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  if (point_rejected(p, x)) return;
  prl_pipe_color(p, i, 1.0f);
  prl_d3d_project_line(p, i);
  D3DTLVERTEX *d = &p->dv[i];
  d->tu = d->tv = 0.0f;
  int one = i;
  send(D3DPT_POINTLIST, &one, 1, 0);
}

}  // namespace

void prl_d3d_project_line(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  D3DTLVERTEX *d = &p->dv[i];
  if (p->perspective) {
    float r = 1.0f / x->w;
    d->sx = p->hw * x->x * r + p->cx;
    d->sy = p->hh * x->y * r + p->cy;
  } else {
    d->sx = p->hw * x->x + p->cx;
    d->sy = p->hh * x->y + p->cy;
  }
  depth_of(p, x, d);
  d->specular[0] = d->specular[1] = d->specular[2] = 0;
  d->specular[3] = prl_pipe_fog_byte(p, x->w);
  int u = p->tex[0].enabled ? 0 : 1;
  if (p->tex[u].enabled) {
    d->tu = x->s[u];
    d->tv = x->t[u];
  }
  x->st_proj = p->pass;
}

void RXP_prl_dl_lines(const PrimitiveBlock *block, int mode) {
  if (!prlGc || !block) return;
  PrlPipe *p = &prl_pipe;
  prl_pipe_begin(p, block, PRL_TEXMODE_PLAIN, prl_d3d_target.vertex_fog);
  prl_d3d_texture_for(p->tex_any);
  int n = block->vertex_count;
  if (mode == GL_LINES) {
    for (int i = 0; i + 1 < n; i += 2) draw_segment(p, i, i + 1);
    return;
  }
  for (int i = 0; i + 1 < n; i++) draw_segment(p, i, i + 1);
  if (mode == GL_LINE_LOOP && n > 1) draw_segment(p, n - 1, 0);
}

void RXP_prl_dl_faces_as_lines(const PrimitiveBlock *block) {
  PrlPipe *p = &prl_pipe;
  prl_pipe_begin(p, block, PRL_TEXMODE_PLAIN, prl_d3d_target.vertex_fog);
  prl_d3d_texture_for(p->tex_any);
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  for (int f = 0; f < block->face_count; f++) {
    const uint32_t *idx = block->faces[f].idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    for (int k = 0; k < 3; k++) draw_segment(p, int(idx[k]), int(idx[(k + 1) % 3]));
  }
}

void RXP_prl_dl_points(const PrimitiveBlock *block) {
  if (!prlGc || !block) return;
  PrlPipe *p = &prl_pipe;
  prl_pipe_begin(p, block, PRL_TEXMODE_NONE, prl_d3d_target.vertex_fog);
  prl_d3d_texture_for(0);
  for (int i = 0; i < block->vertex_count; i++) {
    prl_d3d_transform(p, i);
    draw_point(p, i);
  }
}

void RXP_prl_dl_faces_as_points(const PrimitiveBlock *block) {
  PrlPipe *p = &prl_pipe;
  prl_pipe_begin(p, block, PRL_TEXMODE_NONE, prl_d3d_target.vertex_fog);
  prl_d3d_texture_for(0);
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  for (int f = 0; f < block->face_count; f++) {
    const uint32_t *idx = block->faces[f].idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    for (int k = 0; k < 3; k++) {
      int i = int(idx[k]);
      if (p->xv[i].st_xform == p->pass) continue;
      prl_d3d_transform(p, i);
      draw_point(p, i);
    }
  }
}
