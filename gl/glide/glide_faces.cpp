// The face renderer on Glide: the pipeline's stages (transform, facing and
// culling, clipping, texture coordinates, lighting) over a FACES block, then
// Glide vertices with w-buffer depth and per-TMU texture coordinates, one
// triangle call per triangle, straight from the vertex array.

#include "glide_render_local.h"
#include "prl_local.h"

// Draws a block's filled triangles through Glide, passing point and line polygon modes to other
// renderers. Faces are culled and transformed first; shading, projection and clipping are spent
// only on those that may be visible. The shared pipe holds the transformed vertices and this
// object the matching Glide vertices, both under the same index. Geometry set-up must come before
// shading set-up, and both before a vertex is coloured or projected. Pass stamps on the vertices
// let neighbouring faces reuse finished work, while texture coordinates are rescaled for each
// triangle just before it is drawn.
GlideRender rxp_glide_render;

namespace {

// Routed outputs kept in the transformed vertex's free floats.
enum { R_OOW0 = 0, R_OOW1 = 1, R_S0 = 2, R_S1 = 3, R_T0 = 4, R_T1 = 5 };

// Keeps the Glide vertex array as large as the transformed one, so that an index valid in one is
// valid in the other. The block may move when it grows, so pointers into it must be fetched again
// afterwards.
void grow_glide_vertices(GlContext *gc) {
  int want = gc->be_work_cap[PRL_WORK_XV];
  int have = gc->be_work_cap[RXP_GLIDE_WORK_GV];
  if (have >= want) return;
  gc->be_work[RXP_GLIDE_WORK_GV] =
      R_realloc(gc->be_work[RXP_GLIDE_WORK_GV], sizeof(GrVertex) * size_t(want));
  memset((GrVertex *)gc->be_work[RXP_GLIDE_WORK_GV] + have, 0,
         sizeof(GrVertex) * size_t(want - have));
  gc->be_work_cap[RXP_GLIDE_WORK_GV] = want;
}

// Without a bound 2D texture, or before it has device data, both scales fall back to 256, the full
// span of a Glide texture coordinate.
void ranges_of(const GlContext *gc, int unit, float *S, float *T) {
  const TextureObject *obj = gc->a.texture.units[unit].bound_obj[PRL_BIND_2D];
  const GlideTexture *t = obj ? (const GlideTexture *)obj->device_data : nullptr;
  *S = t ? t->s_scale : 256.0f;
  *T = t ? t->t_scale : 256.0f;
}

inline float min3(float a, float b, float c) {
  float m = a < b ? a : b;
  return m < c ? m : c;
}

// Splits a convex polygon into triangles around v[0]: five corners give 0-1-2, 0-2-3 and 0-3-4.
// Fewer than three corners draw nothing.
void draw_fan(const GrVertex *gv, const int *v, int n, bool smooth) {
  if (!smooth) {
    for (int k = 2; k < n; k++) grDrawTriangle(&gv[v[0]], &gv[v[k - 1]], &gv[v[k]]);
    return;
  }
  if (n == 3) {
    grAADrawTriangle(&gv[v[0]], &gv[v[1]], &gv[v[2]], FXTRUE, FXTRUE, FXTRUE);
    return;
  }
  // Only the polygon's own edges are smoothed, not the fan's diagonals.
  for (int k = 2; k < n; k++)
    grAADrawTriangle(&gv[v[0]], &gv[v[k - 1]], &gv[v[k]], k == 2, FXTRUE, k == n - 1);
}

// A clip-made vertex's Glide colour, at the edge parameter of its clip
// coordinates.
void glide_clip_extra(int a, int b, int made, float t) {
  // Only the colour is blended here, with t = 0 giving a and t = 1 giving b. Position, depth and
  // texture coordinates are filled in after clipping by the projection and TMU steps.
  GrVertex *gv = rxp_glide_render.gv;
  const GrVertex *ga = &gv[a], *gb = &gv[b];
  GrVertex *gn = &gv[made];
  gn->r = ga->r + t * (gb->r - ga->r);
  gn->g = ga->g + t * (gb->g - ga->g);
  gn->b = ga->b + t * (gb->b - ga->b);
  gn->a = ga->a + t * (gb->a - ga->a);
}

}  // namespace

void RXP_glide_color(PrlPipe *p, int i, float facing) {
  float c[4];
  prl_pipe_color_rgba(p, i, facing, c);
  GrVertex *g = &rxp_glide_render.gv[i];
  g->r = prl_color_clamp(c[0]) * 255.0f;
  g->g = prl_color_clamp(c[1]) * 255.0f;
  g->b = prl_color_clamp(c[2]) * 255.0f;
  g->a = prl_color_clamp(c[3]) * 255.0f;
}

bool RXP_glide_render_begin(PrlPipe *p, const PrimitiveBlock *block, PrlTexMode mode) {
  if (!RXP_glide_render_begin_geometry(p, block)) return false;
  RXP_glide_render_begin_shading(p, mode);
  return true;
}

// Returns false, with nothing set up, when no unit can be opened. The vertex pointer is taken
// after the array has grown, since growing may move it.
bool RXP_glide_render_begin_geometry(PrlPipe *p, const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!RXP_glide_open_unit()) return false;
  prl_pipe_begin_geometry(p, block);
  grow_glide_vertices(gc);
  rxp_glide_render.gv = (GrVertex *)gc->be_work[RXP_GLIDE_WORK_GV];
  p->clip_extra = glide_clip_extra;
  return true;
}

void RXP_glide_render_begin_shading(PrlPipe *p, PrlTexMode mode) {
  GlContext *gc = p->gc;
  RXP_glide_fog_check(gc);
  prl_pipe_begin_shading(p, mode, 0);
  GlideRender *r = &rxp_glide_render;
  RXP_glide_wrange(gc, &r->wscale, &r->woffset);
  // The mode and tex_any are read after the pipe's shading set-up; projection relies on both to
  // route texture coordinates to the TMUs.
  r->mode = RXP_prl_glide_context_state(gc)->texture_mode;
  r->routed = p->tex_any;
  for (int u = 0; u < PRL_TEX_UNITS; u++) {
    ranges_of(gc, u, &r->S[u], &r->T[u]);
    r->D[u] = gc->a.texture.units[u].detail_factor;
  }
}

// Needs a vertex inside the view or made by the clipper, since it divides by w. With a half width
// and centre of 320, x/w = 0.5 lands at 480 plus the snap offset. Texture values go to the
// vertex's spare floats, not yet to the Glide vertex, because their final scale depends on the
// triangle.
void RXP_glide_project(PrlPipe *p, int i) {
  const GlideRender *r = &rxp_glide_render;
  PrlXVertex *x = &p->xv[i];
  GrVertex *g = &r->gv[i];
  float k = p->perspective ? 1.0f / x->w : 1.0f;
  float W = p->perspective ? x->w : x->z;
  g->oow = 1.0f / (r->wscale * W + r->woffset);
  g->x = p->hw * x->x * k + p->cx + RXP_GLIDE_SNAP;
  g->y = p->hh * x->y * k + p->cy + RXP_GLIDE_SNAP;
  if (r->routed) {
    float *o = x->extra;
    // From mode 5 on, the first set of outputs is fed from texture unit 1 instead of unit 0.
    int u = r->mode >= 5 ? 1 : 0;
    float ou = x->q[u] * k;
    o[R_OOW0] = ou;
    o[R_S0] = r->S[u] * ou * x->s[u];
    o[R_T0] = r->T[u] * ou * x->t[u];
    switch (r->mode) {
      case 0:
        o[R_OOW0] = o[R_OOW1] = k;
        o[R_S0] = o[R_S1] = o[R_T0] = o[R_T1] = 0.0f;
        break;
      case 2:
      case 6:
        o[R_OOW1] = ou;
        // The second set repeats the first at the detail factor: a coordinate of 64 with a factor
        // of 4 becomes 256, so the detail texture repeats more often.
        o[R_S1] = r->D[u] * o[R_S0];
        o[R_T1] = r->D[u] * o[R_T0];
        break;
      case 4: {
        // Here the two sets are independent: unit 0 fills the first and unit 1 the second, each
        // with its own q and scale.
        float o1 = x->q[1] * k;
        o[R_OOW1] = o1;
        o[R_S1] = r->S[1] * o1 * x->s[1];
        o[R_T1] = r->T[1] * o1 * x->t[1];
        break;
      }
      default:
        o[R_OOW1] = ou;
        o[R_S1] = o[R_S0];
        o[R_T1] = o[R_T0];
        break;
    }
  }
  x->st_proj = p->pass;
}

// Scales one vertex's texture values by m, the smallest w of its triangle. The factor cancels when
// Glide divides by oow, so the mapping is unchanged: with q = 1, w of 2, 4 and 8 give oow of 1,
// 0.5 and 0.25. A shared vertex is overwritten by the next triangle, so call this just before
// drawing.
void RXP_glide_set_tmu(PrlPipe *p, int i, float m) {
  const float *o = p->xv[i].extra;
  GrVertex *g = &rxp_glide_render.gv[i];
  g->tmuvtx[0].sow = o[R_S0] * m;
  g->tmuvtx[0].tow = o[R_T0] * m;
  g->tmuvtx[0].oow = o[R_OOW0] * m;
  g->tmuvtx[1].sow = o[R_S1] * m;
  g->tmuvtx[1].tow = o[R_T1] * m;
  g->tmuvtx[1].oow = o[R_OOW1] * m;
}

void RXP_prl_dl_faces(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  if (!gc || !block) return;
  GLenum pm = gc->a.polygon.mode_front;
  if (pm == GL_POINT) return RXP_prl_dl_faces_as_points(block);
  if (pm != GL_FILL) return RXP_prl_dl_faces_as_lines(block);
  bool cull = gc->a.en.enable & PRL_EN_CULL_FACE;
  bool smooth = gc->a.en.enable & PRL_EN_POLYGON_SMOOTH;
  float cull_sign = gc->a.polygon.cull_sign;
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  // A block whose faces all turn away needs no set-up at all (a quad's two
  // triangles share their plane): the faces up to the first one the facing
  // test keeps are passed over before it.
  int first = 0;
  if (cull) {
    for (; first < block->face_count; first++) {
      const PrlFace *face = &block->faces[first];
      const uint32_t *idx = face->idx;
      if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
      if (cull_sign * prl_facing(gc->viewer, gc->perspective, face->plane) > 0.0f) break;
    }
    if (first >= block->face_count) return;
  }
  PrlPipe *p = &prl_pipe;
  if (!RXP_glide_render_begin_geometry(p, block)) return;
  // The shading set-up waits for the first face that is not culled or
  // wholly outside the view.
  bool shading = false;
  const GlideRender *r = &rxp_glide_render;
  const GrVertex *gv = r->gv;
  for (int f = first; f < block->face_count; f++) {
    const PrlFace *face = &block->faces[f];
    const uint32_t *idx = face->idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    float facing = prl_pipe_facing(p, face->plane);
    // Written as a negated test so that an edge-on face, or one whose facing is not a number, is
    // culled too.
    if (cull && !(cull_sign * facing > 0.0f)) continue;
    for (int k = 0; k < 3; k++) RXP_glide_transform(p, int(idx[k]));
    PrlXVertex *x0 = &p->xv[idx[0]], *x1 = &p->xv[idx[1]], *x2 = &p->xv[idx[2]];
    uint16_t o0 = x0->outcode, o1 = x1->outcode, o2 = x2->outcode;
    // A bit common to all three corners means the whole triangle lies outside one clip plane.
    if (o0 & o1 & o2) continue;
    uint32_t un = o0 | o1 | o2;
    if (un & PRL_OC_BAD) continue;
    if (!shading) {
      RXP_glide_render_begin_shading(p, PRL_TEXMODE_FULL);
      shading = true;
    }
    for (int k = 0; k < 3; k++) {
      int i = int(idx[k]);
      PrlXVertex *x = &p->xv[i];
      // A shared vertex is shaded once per pass, so it keeps the colour computed with the facing
      // of the first face that reached it.
      if (x->st_color == p->pass) continue;
      prl_pipe_texcoords(p, i, PRL_TEXMODE_FULL);
      RXP_glide_color(p, i, facing);
      // Corners outside the view are not projected, as their w may be zero or negative; clipping
      // replaces them.
      if (x->outcode == 0) RXP_glide_project(p, i);
      x->st_color = p->pass;
    }
    if (un == 0) {
      if (r->routed) {
        float m = min3(x0->w, x1->w, x2->w);
        for (int k = 0; k < 3; k++) RXP_glide_set_tmu(p, int(idx[k]), m);
      }
      const GrVertex *a = &gv[idx[0]], *b = &gv[idx[1]], *c = &gv[idx[2]];
      if (smooth)
        grAADrawTriangle(a, b, c, FXTRUE, FXTRUE, FXTRUE);
      else
        grDrawTriangle(a, b, c);
      continue;
    }
    p->clip_union = un;
    int in[3] = {int(idx[0]), int(idx[1]), int(idx[2])};
    int lists[2][PRL_CLIP_LIST];
    int n;
    const int *v = prl_clip_polygon(3, in, &n, lists);
    if (n < 3) continue;
    float m = p->xv[v[0]].w;
    for (int k = 0; k < n; k++) {
      PrlXVertex *x = &p->xv[v[k]];
      // Clip-made vertices are projected whatever their stamp says, since a spare slot may hold an
      // earlier triangle's vertex from the same pass.
      if (v[k] >= p->first_spare || x->st_proj != p->pass) RXP_glide_project(p, v[k]);
      if (x->w < m) m = x->w;
    }
    // This waits for the loop above to finish, because all corners must be scaled by the same
    // smallest w.
    if (r->routed)
      for (int k = 0; k < n; k++) RXP_glide_set_tmu(p, v[k], m);
    draw_fan(gv, v, n, smooth);
  }
}
