// Per-call set-up and the per-vertex stages shared by every renderer:
// transform into clip space with outcodes, face orientation, texture
// coordinates (from the vertex, the current state or generation, through the
// texture matrix), colour and the fog factor. Each stage runs at most once
// per vertex per call, decided by the pass stamps of the work arrays.

#include <cmath>

#include "prl_pipe.h"

namespace {

// Word of a unit's s and t in a block vertex, or -1 when the block does not
// carry that unit's coordinates. A second set stands after the first when
// both are present, else at the texture offset itself.
int tex_word(const PrimitiveBlock *b, int unit) {
  if (b->off_tex <= 0) return -1;
  if (unit == 0) return (b->flags & PRL_BF_TEX0) ? b->off_tex : -1;
  if (!(b->flags & PRL_BF_TEX1)) return -1;
  if (!(b->flags & PRL_BF_TEX0)) return b->off_tex;
  return b->off_tex + ((b->flags & PRL_BF_TEX4) ? 4 : 2);
}

void tex_setup(PrlPipe *p, int unit, PrlTexMode mode) {
  GlContext *gc = p->gc;
  PrlTexSetup *ts = &p->tex[unit];
  memset(ts, 0, sizeof *ts);
  ts->word = -1;
  if (mode == PRL_TEXMODE_NONE || (mode == PRL_TEXMODE_UNIT0 && unit != 0)) return;
  uint32_t en = gc->a.en.tex_enable[unit];
  if (!(en & PRL_TEN_2D)) return;
  ts->enabled = 1;
  ts->word = tex_word(p->block, unit);
  if (mode != PRL_TEXMODE_FULL) return;
  PrlTexUnit *tu = &gc->a.texture.units[unit];
  for (int c = 0; c < 4; c++)
    if (en & (PRL_TEN_GEN_S << c)) {
      ts->gen[c] = &tu->gen[c];
      ts->any_gen = 1;
    }
  ts->sphere_pair = ts->gen[0] && ts->gen[1] && ts->gen[0]->mode == GL_SPHERE_MAP &&
                    ts->gen[1]->mode == GL_SPHERE_MAP;
  int top = gc->texmat_top[unit];
  if (!gc->texmat_identity[unit][top]) ts->matrix = gc->texmat[unit][top];
}

int pos_offset(int16_t off) { return off > 0 ? off : 0; }

}  // namespace

void prl_pipe_begin(PrlPipe *p, const PrimitiveBlock *b, PrlTexMode tex, int vertex_fog) {
  prl_pipe_begin_geometry(p, b);
  prl_pipe_begin_shading(p, tex, vertex_fog);
}

void prl_pipe_begin_geometry(PrlPipe *p, const PrimitiveBlock *b) {
  GlContext *gc = prlGc;
  p->gc = gc;
  p->block = b;
  int nv = b->vertex_count > 0 ? b->vertex_count : 0;
  // The work arrays nearly always hold the block already: the call that
  // grows them is made only when they do not.
  if (gc->be_work_cap[PRL_WORK_XV] - PRL_CLIP_SPARE < nv)
    RXP_prl_enlarge_vertex_count(nv);
  p->xv = (PrlXVertex *)gc->be_work[PRL_WORK_XV];
  p->dv = (PrlDevVertex *)gc->be_work[PRL_WORK_DV];
  p->capacity = gc->be_work_cap[PRL_WORK_XV] - PRL_CLIP_SPARE;
  p->first_spare = p->next_spare = p->capacity;
  p->clip_extra = nullptr;
  p->pass = prl_pipe_next_pass();
  p->verts = b->vertices;
  p->stride = b->stride;
  p->off_normal = pos_offset(b->off_normal);
  p->off_color = pos_offset(b->off_color);
  p->off_diffuse = pos_offset(b->off_diffuse);
  p->off_ambient = b->off_ambient < 0 ? p->off_diffuse : pos_offset(b->off_ambient);
  p->off_specular = pos_offset(b->off_specular);
  p->off_emission = pos_offset(b->off_emission);
  p->off_shininess = pos_offset(b->off_shininess);
  p->clip_off = gc->clip_state != 0;
  p->clip_union = 0;
  p->perspective = gc->perspective;
  p->znear = gc->persp_near;
  p->zfar = gc->persp_far;
  p->zlow = gc->ortho_min;
  p->zhigh = gc->ortho_max;
  memcpy(p->viewer, gc->viewer, sizeof p->viewer);
}

void prl_pipe_begin_shading(PrlPipe *p, PrlTexMode tex, int vertex_fog) {
  GlContext *gc = p->gc;
  p->tex_any = 0;
  for (int u = 0; u < PRL_TEX_UNITS; u++) {
    tex_setup(p, u, tex);
    p->tex_any |= p->tex[u].enabled;
  }
  const PrlFogState *f = &gc->a.fog;
  p->vertex_fog = vertex_fog && (gc->a.en.enable & PRL_EN_FOG) && f->mode == GL_LINEAR;
  p->fog_start = f->start;
  p->fog_end = f->end;
  p->fog_scale = f->end > f->start ? 254.0f / (f->end - f->start) : 0.0f;
  float n = p->znear, fa = p->zfar;
  p->depth_a = fa != n ? fa / (fa - n) : 1.0f;
  p->depth_b = p->depth_a * n;
  const PrlViewport *vp = &gc->a.viewport;
  p->hw = vp->x_scale;
  p->hh = vp->y_scale;
  p->cx = vp->x_offset;
  p->cy = vp->y_offset;
  if (gc->a.en.enable & PRL_EN_LIGHTING) prl_shade_begin(gc);
}

void prl_pipe_texcoords(PrlPipe *p, int i, PrlTexMode mode) {
  GlContext *gc = p->gc;
  const float *v = prl_pipe_vertex(p, i);
  PrlXVertex *x = &p->xv[i];
  for (int u = 0; u < PRL_TEX_UNITS; u++) {
    const PrlTexSetup *ts = &p->tex[u];
    if (!ts->enabled) continue;
    const float *src = ts->word >= 0 ? v + ts->word : gc->a.current.texcoord[u];
    float s = src[0], t = src[1], r = 0.0f, q = 1.0f;
    if (mode == PRL_TEXMODE_FULL && ts->any_gen) {
      float eye[4];
      int eye_valid = 0;
      const float *normal = p->off_normal ? v + p->off_normal : gc->a.current.normal;
      if (ts->sphere_pair) {
        RXP_prl_texgen_compute_vertex(ts->gen[0], v, normal, eye, &eye_valid, &s, &t, u);
      } else {
        if (ts->gen[0]) RXP_prl_texgen_compute_vertex(ts->gen[0], v, normal, eye, &eye_valid, &s, nullptr, u);
        if (ts->gen[1]) RXP_prl_texgen_compute_vertex(ts->gen[1], v, normal, eye, &eye_valid, &t, nullptr, u);
      }
      if (ts->gen[2] && ts->matrix)
        RXP_prl_texgen_compute_vertex(ts->gen[2], v, normal, eye, &eye_valid, &r, nullptr, u);
      if (ts->gen[3]) RXP_prl_texgen_compute_vertex(ts->gen[3], v, normal, eye, &eye_valid, &q, nullptr, u);
    }
    if (mode == PRL_TEXMODE_FULL && ts->matrix) {
      const float *m = ts->matrix;
      float s2 = m[0] * s + m[4] * t + m[8] * r + m[12] * q;
      float t2 = m[1] * s + m[5] * t + m[9] * r + m[13] * q;
      float q2 = m[3] * s + m[7] * t + m[11] * r + m[15] * q;
      if (q2 == 1.0f || q2 == 0.0f) {
        s = s2;
        t = t2;
        q = 1.0f;
      } else {
        s = s2 / q2;
        t = t2 / q2;
        q = q2;
      }
    } else if (q != 1.0f) {
      // A q of 0 has no finite quotient: the coordinates stay as they are.
      if (q != 0.0f) {
        float iq = 1.0f / q;
        s *= iq;
        t *= iq;
        q = iq;
      } else {
        q = 1.0f;
      }
    }
    // Quotients of huge values may still overflow; keep the device finite.
    if (s - s != 0.0f) s = 0.0f;
    if (t - t != 0.0f) t = 0.0f;
    if (q - q != 0.0f) q = 1.0f;
    x->s[u] = s;
    x->t[u] = 1.0f - t;
    x->q[u] = q;
  }
}

void prl_pipe_color_rgba(PrlPipe *p, int i, float facing, float *rgba) {
  RXP_prl_light_vertex_rgba(0, p->off_normal, p->off_color, p->off_ambient, p->off_emission,
                            p->off_diffuse, p->off_specular, p->off_shininess, facing,
                            prl_pipe_vertex(p, i), rgba);
}

void prl_pipe_color(PrlPipe *p, int i, float facing) {
  RXP_prl_light_vertex(0, p->off_normal, p->off_color, p->off_ambient, p->off_emission,
                       p->off_diffuse, p->off_specular, p->off_shininess, facing,
                       prl_pipe_vertex(p, i), p->dv[i].color);
}

uint8_t prl_pipe_fog_byte(const PrlPipe *p, float w) {
  if (!p->vertex_fog || w < p->fog_start) return 255;
  if (w > p->fog_end) return 0;
  float f = 255.0f - (w - p->fog_start) * p->fog_scale;
  if (!(f >= 0.0f)) return 0;
  return f >= 255.0f ? 255 : uint8_t(int(f));
}
