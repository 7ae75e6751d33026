// Line and point renderers on Glide: LINES and POINTS blocks, and FACES
// blocks in the GL_LINE and GL_POINT polygon modes. Segments are clipped,
// points are dropped whole; both are lit one-sided and projected as faces
// are. Large or smooth points become small squares.

#include "glide_render_local.h"
#include "prl_local.h"

namespace {

// Draws line and point blocks, and triangle faces as edges or corners, through the shared pipe and
// the vertex array of rxp_glide_render. Each entry first calls RXP_glide_render_begin and draws
// nothing if that fails. Segments then go through transform, outcode tests, shading, projection
// and, where an end lies outside, clipping; points are transformed, tested whole, coloured and
// projected. Stamps compared with the pipe's pass number keep shared vertices from being worked on
// twice.
void shade_end(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  if (x->st_color == p->pass) return;
  RXP_glide_color(p, i, 1.0f);
  prl_pipe_texcoords(p, i, PRL_TEXMODE_PLAIN);
  // Only an end inside the volume is projected here. An outside end still needs its colour and
  // texture coordinates, because the clipper works from them.
  if (x->outcode == 0) {
    RXP_glide_project(p, i);
    RXP_glide_set_tmu_line(p, i);
  }
  x->st_color = p->pass;
}

void draw_segment(PrlPipe *p, int a, int b, bool smooth) {
  RXP_glide_transform(p, a);
  RXP_glide_transform(p, b);
  uint16_t oa = p->xv[a].outcode, ob = p->xv[b].outcode;
  // A bit common to both outcodes means both ends lie beyond the same plane, so no part of the
  // segment can show.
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
    // Ends below first_spare were already projected by shade_end; indices from there up are clip
    // results and still need it.
    for (int k = 0; k < 2; k++)
      if (out[k] >= p->first_spare) {
        RXP_glide_project(p, out[k]);
        RXP_glide_set_tmu_line(p, out[k]);
      }
  }
  const GrVertex *gv = rxp_glide_render.gv;
  if (smooth)
    grAADrawLine(&gv[out[0]], &gv[out[1]]);
  else
    grDrawLine(&gv[out[0]], &gv[out[1]]);
}

// Whole-point rejection by the view volume, widened by the point size.
bool point_rejected(const PrlPipe *p, const PrlXVertex *x) {
  if (x->outcode & PRL_OC_BAD) return true;
  GlContext *gc = p->gc;
  float size = gc->a.point_size, w = x->w;
  float lx = w, ly = w;
  // The view volume spans 2w, so size * w * inv_width is half the point's size in clip units. With
  // inv_width 1/640 and size 8 the limit grows from w to 1.0125w, so a point centred up to 4
  // pixels outside is kept.
  if (size > 1.0f) {
    lx = w + size * w * gc->a.viewport.inv_width;
    ly = w + size * w * gc->a.viewport.inv_height;
  }
  // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison, is
  // rejected too.
  if (!(x->x >= -lx && x->x <= lx && x->y >= -ly && x->y <= ly)) return true;
  if (p->perspective) return x->w < p->znear || x->w > p->zfar;
  return x->z < p->zlow || x->z > p->zhigh;
}

void draw_point(PrlPipe *p, int i) {
  PrlXVertex *x = &p->xv[i];
  if (point_rejected(p, x)) return;
  RXP_glide_color(p, i, 1.0f);
  RXP_glide_project(p, i);
  GrVertex *g = &rxp_glide_render.gv[i];
  // Points carry no texture coordinates; the TMU fields still hold defined
  // values (no texture offset, the point's own depth).
  for (GrTmuVertex &t : g->tmuvtx) {
    t.sow = t.tow = 0.0f;
    t.oow = g->oow;
  }
  GlContext *gc = p->gc;
  float size = gc->a.point_size;
  bool smooth = gc->a.en.enable & PRL_EN_POINT_SMOOTH;
  if (size <= 1.0f && !smooth) {
    grDrawPoint(g);
    return;
  }
  const PrlViewport *vp = &gc->a.viewport;
  float half = size * 0.5f;
  // The square is cut to the viewport here, since its corners are made after projection and never
  // meet the clipper. With x 0 and width 640 the limits are SNAP and SNAP + 639; a size 4 point at
  // SNAP + 1 would start at SNAP - 1 and is cut to SNAP.
  float xmin = float(vp->x) + RXP_GLIDE_SNAP, xmax = float(vp->x + vp->width) + RXP_GLIDE_SNAP - 1.0f;
  float ymin = float(vp->y) + RXP_GLIDE_SNAP, ymax = float(vp->y + vp->height) + RXP_GLIDE_SNAP - 1.0f;
  float x0 = g->x - half, x1 = g->x + half, y0 = g->y - half, y1 = g->y + half;
  x0 = x0 < xmin ? xmin : x0;
  x1 = x1 > xmax ? xmax : x1;
  y0 = y0 < ymin ? ymin : y0;
  y1 = y1 > ymax ? ymax : y1;
  // All four corners copy the centre vertex, so colour and depth are constant over the square and
  // only x and y differ.
  GrVertex q[4] = {*g, *g, *g, *g};
  q[0].x = x0, q[0].y = y0;
  q[1].x = x1, q[1].y = y0;
  q[2].x = x1, q[2].y = y1;
  q[3].x = x0, q[3].y = y1;
  if (smooth)
    grAADrawPolygonVertexList(4, q);
  else
    grDrawPlanarPolygonVertexList(4, q);
}

}  // namespace

// Fills both TMU coordinate sets of a projected vertex. It reads oow from the output vertex, so
// RXP_glide_project must run first.
void RXP_glide_set_tmu_line(PrlPipe *p, int i) {
  const GlideRender *r = &rxp_glide_render;
  if (!r->routed) return;
  const PrlXVertex *x = &p->xv[i];
  GrVertex *g = &r->gv[i];
  float oow = g->oow;
  // Modes 5 and up take their coordinates from set 1, lower ones from set 0. The second TMU
  // repeats the first unless the mode is 2 or 6, which scale by D, or 4, which reads set 1.
  int u = r->mode >= 5 ? 1 : 0;
  float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
  if (r->mode != 0) {
    s0 = r->S[u] * x->s[u] * oow;
    t0 = r->T[u] * x->t[u] * oow;
    s1 = s0;
    t1 = t0;
    if (r->mode == 2 || r->mode == 6) {
      s1 = r->D[u] * s0;
      t1 = r->D[u] * t0;
    } else if (r->mode == 4) {
      s1 = r->S[1] * x->s[1] * oow;
      t1 = r->T[1] * x->t[1] * oow;
    }
  }
  g->tmuvtx[0] = {s0, t0, oow};
  g->tmuvtx[1] = {s1, t1, oow};
}

void RXP_prl_dl_lines(const PrimitiveBlock *block, int mode) {
  GlContext *gc = prlGc;
  if (!gc || !block) return;
  PrlPipe *p = &prl_pipe;
  if (!RXP_glide_render_begin(p, block, PRL_TEXMODE_PLAIN)) return;
  bool smooth = gc->a.en.enable & PRL_EN_LINE_SMOOTH;
  int n = block->vertex_count;
  if (mode == GL_LINES) {
    // An unpaired last vertex is ignored: five vertices give segments 0-1 and 2-3.
    for (int i = 0; i + 1 < n; i += 2) draw_segment(p, i, i + 1, smooth);
    return;
  }
  for (int i = 0; i + 1 < n; i++) draw_segment(p, i, i + 1, smooth);
  // The closing segment comes last. A loop of two vertices draws its segment twice, once in each
  // direction.
  if (mode == GL_LINE_LOOP && n > 1) draw_segment(p, n - 1, 0, smooth);
}

void RXP_prl_dl_faces_as_lines(const PrimitiveBlock *block) {
  GlContext *gc = prlGc;
  PrlPipe *p = &prl_pipe;
  if (!RXP_glide_render_begin(p, block, PRL_TEXMODE_PLAIN)) return;
  bool smooth = gc->a.en.enable & PRL_EN_LINE_SMOOTH;
  // A negative count becomes 0 before the unsigned conversion; otherwise it would turn into a huge
  // limit and let every index through.
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  for (int f = 0; f < block->face_count; f++) {
    const uint32_t *idx = block->faces[f].idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    // The edges run 0-1, 1-2 and 2-0. An edge shared by two faces is drawn for each of them.
    for (int k = 0; k < 3; k++) draw_segment(p, int(idx[k]), int(idx[(k + 1) % 3]), smooth);
  }
}

void RXP_prl_dl_points(const PrimitiveBlock *block) {
  if (!prlGc || !block) return;
  PrlPipe *p = &prl_pipe;
  if (!RXP_glide_render_begin(p, block, PRL_TEXMODE_NONE)) return;
  for (int i = 0; i < block->vertex_count; i++) {
    RXP_glide_transform(p, i);
    draw_point(p, i);
  }
}

void RXP_prl_dl_faces_as_points(const PrimitiveBlock *block) {
  PrlPipe *p = &prl_pipe;
  if (!RXP_glide_render_begin(p, block, PRL_TEXMODE_NONE)) return;
  uint32_t nv = uint32_t(block->vertex_count > 0 ? block->vertex_count : 0);
  for (int f = 0; f < block->face_count; f++) {
    const uint32_t *idx = block->faces[f].idx;
    if (idx[0] >= nv || idx[1] >= nv || idx[2] >= nv) continue;
    for (int k = 0; k < 3; k++) {
      int i = int(idx[k]);
      // This test must precede the transform: a vertex stamped with the current pass was handled
      // for an earlier face, so a shared corner is drawn once.
      if (p->xv[i].st_xform == p->pass) continue;
      RXP_glide_transform(p, i);
      draw_point(p, i);
    }
  }
}
