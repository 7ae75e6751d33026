// The renderers' work arrays and the polygon and segment clipper. Faces
// that straddle the clip volume are cut one plane at a time
// (Sutherland-Hodgman) over lists of work-array indices; new vertices go to
// the spare slots kept after the arrays' capacity, with position, outcode,
// texture coordinates and the already lit colour bytes interpolated.

#include "prl_pipe.h"

// Cuts polygons and segments against the clip planes and manages the arrays that hold their
// vertices. The two entry points walk the planes and give each to a per-plane clipper, which makes
// a new vertex wherever an edge crosses. All of them work through prl_pipe, so its vertex arrays,
// outcodes, clip_union and first_spare must be set before a clip call. Results are indices into
// those arrays, and cut vertices last only until the next clip call reuses the spare slots.
PrlPipe prl_pipe;
uint16_t prl_pass_counter;

namespace {

// Planes in the order they are applied.
const int prl_clip_order[] = {PRL_OC_NEAR, PRL_OC_FAR, PRL_OC_RIGHT,
                              PRL_OC_LEFT, PRL_OC_TOP, PRL_OC_BOTTOM};

void clear_stamps(GlContext *gc) {
  PrlXVertex *xv = (PrlXVertex *)gc->be_work[PRL_WORK_XV];
  for (int i = 0; xv && i < gc->be_work_cap[PRL_WORK_XV]; i++)
    xv[i].st_xform = xv[i].st_color = xv[i].st_proj = 0;
}

// Parameter along a -> b where the edge meets `plane`; false for an edge
// parallel to it.
bool clip_param(const PrlPipe *p, int plane, const PrlXVertex *a, const PrlXVertex *b, float *t) {
  float num, den;
  switch (plane) {
    case PRL_OC_LEFT: num = a->w + a->x; den = num - (b->w + b->x); break;
    case PRL_OC_RIGHT: num = a->x - a->w; den = num - (b->x - b->w); break;
    case PRL_OC_BOTTOM: num = a->y + a->w; den = num - (b->y + b->w); break;
    case PRL_OC_TOP: num = a->y - a->w; den = num - (b->y - b->w); break;
    case PRL_OC_NEAR:
      if (p->perspective) {
        num = p->znear - a->w;
        den = b->w - a->w;
      } else {
        num = p->zlow - a->z;
        den = b->z - a->z;
      }
      break;
    default:
      if (p->perspective) {
        num = p->zfar - a->w;
        den = b->w - a->w;
      } else {
        num = p->zhigh - a->z;
        den = b->z - a->z;
      }
      break;
  }
  if (den == 0.0f) return false;
  float v = num / den;
  // Written as a negated test so that a NaN also becomes 0. On the left plane, w + x of -1 at a
  // and 3 at b gives -1 / -4 = 0.25.
  if (!(v >= 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  *t = v;
  return true;
}

uint8_t lerp_byte(uint8_t a, uint8_t b, float t) {
  // The difference is taken in int because it may be negative: 200 to 100 at t 0.25 gives 175.
  // Fractions are cut off, not rounded.
  return uint8_t(int(float(a) + t * float(int(b) - int(a))));
}

}  // namespace

// Grows both arrays together so that n vertices fit below the spare slots. The arrays may move, so
// pointers taken earlier must be fetched again. The new tail is zeroed, which leaves its stamps at
// 0, a value no pass uses.
void RXP_prl_enlarge_vertex_count(int n) {
  GlContext *gc = prlGc;
  int total = gc->be_work_cap[PRL_WORK_XV];
  int capacity = total > 0 ? total - PRL_CLIP_SPARE : 0;
  if (capacity >= n) return;
  int new_total = ((n + PRL_CLIP_SPARE) / PRL_WORK_STEP + 1) * PRL_WORK_STEP;
  gc->be_work[PRL_WORK_XV] =
      R_realloc(gc->be_work[PRL_WORK_XV], sizeof(PrlXVertex) * size_t(new_total));
  gc->be_work[PRL_WORK_DV] =
      R_realloc(gc->be_work[PRL_WORK_DV], sizeof(PrlDevVertex) * size_t(new_total));
  memset((PrlXVertex *)gc->be_work[PRL_WORK_XV] + total, 0,
         sizeof(PrlXVertex) * size_t(new_total - total));
  memset((PrlDevVertex *)gc->be_work[PRL_WORK_DV] + total, 0,
         sizeof(PrlDevVertex) * size_t(new_total - total));
  gc->be_work_cap[PRL_WORK_XV] = gc->be_work_cap[PRL_WORK_DV] = new_total;
}

// The counter is shared by all contexts, so when it wraps from 65535 to 0 every context's stamps
// are cleared; otherwise old stamps could match a reused number.
uint16_t prl_pipe_next_pass() {
  if (++prl_pass_counter == 0) {
    for (GlContext *c = prl_first_context; c; c = c->next) clear_stamps(c);
    prl_pass_counter = 1;
  }
  return prl_pass_counter;
}

int RXP_prl_create_new_clip_node(int plane, int ia, int ib, int *count, int *out) {
  PrlPipe *p = &prl_pipe;
  const PrlXVertex *a = &p->xv[ia], *b = &p->xv[ib];
  float t;
  if (!clip_param(p, plane, a, b, &t)) return 1;
  // Returns 1 with nothing appended when the spare slots run out, as for a parallel edge; callers
  // must cope without the vertex.
  if (p->next_spare >= p->first_spare + PRL_CLIP_SPARE) return 1;
  int k = p->next_spare++;
  PrlXVertex *n = &p->xv[k];
  n->x = a->x + t * (b->x - a->x);
  n->y = a->y + t * (b->y - a->y);
  n->w = a->w + t * (b->w - a->w);
  if (!p->perspective) n->z = a->z + t * (b->z - a->z);
  n->outcode = prl_pipe_outcode(p, n);
  // Later planes are skipped unless their bit is in clip_union, so bits of the new vertex must be
  // added.
  p->clip_union |= n->outcode;
  const PrlDevVertex *da = &p->dv[ia], *db = &p->dv[ib];
  PrlDevVertex *dn = &p->dv[k];
  for (int c = 0; c < 4; c++) dn->color[c] = lerp_byte(da->color[c], db->color[c], t);
  dn->specular[3] = p->vertex_fog ? lerp_byte(da->specular[3], db->specular[3], t) : 255;
  for (int u = 0; u < PRL_TEX_UNITS; u++) {
    if (!p->tex[u].enabled) continue;
    n->s[u] = a->s[u] + t * (b->s[u] - a->s[u]);
    n->t[u] = a->t[u] + t * (b->t[u] - a->t[u]);
    n->q[u] = p->perspective ? a->q[u] + t * (b->q[u] - a->q[u]) : a->q[u];
  }
  if (p->clip_extra) p->clip_extra(ia, ib, k, t);
  // The slot may have served an earlier polygon in this pass, and its old stamp would still look
  // current.
  n->st_proj = 0;
  out[(*count)++] = k;
  return 0;
}

int RXP_prl_clipper(int plane, int n, const int *in, int *count, int *out) {
  const PrlXVertex *xv = prl_pipe.xv;
  *count = 0;
  // Starting from the last vertex covers the closing edge. With only B of triangle A, B, C
  // outside, the output is A, the cut on AB, the cut on BC, then C.
  int prev = in[n - 1];
  for (int i = 0; i < n; i++) {
    int cur = in[i];
    bool cur_out = xv[cur].outcode & plane, prev_out = xv[prev].outcode & plane;
    if (cur_out) {
      // The outside vertex is passed first here and on entry, so an edge gives the same cut
      // whichever way it is walked. If no cut can be made, the outside vertex itself is kept.
      if (!prev_out && RXP_prl_create_new_clip_node(plane, cur, prev, count, out) == 1)
        out[(*count)++] = cur;
    } else {
      if (prev_out) RXP_prl_create_new_clip_node(plane, prev, cur, count, out);
      out[(*count)++] = cur;
    }
    prev = cur;
  }
  return in[n - 1];
}

int RXP_prl_line_clipper(int plane, const int *in, int *out) {
  const PrlXVertex *xv = prl_pipe.xv;
  bool o0 = xv[in[0]].outcode & plane, o1 = xv[in[1]].outcode & plane;
  if (o0 && o1) return 0;
  out[0] = in[0];
  out[1] = in[1];
  int count = 0, made[1];
  if (o0) {
    // If no cut vertex can be made, the original end stays in place.
    if (RXP_prl_create_new_clip_node(plane, in[0], in[1], &count, made) == 0) out[0] = made[0];
  } else if (o1) {
    if (RXP_prl_create_new_clip_node(plane, in[1], in[0], &count, made) == 0) out[1] = made[0];
  }
  return 1;
}

const int *prl_clip_polygon(int n, const int *in, int *count, int lists[2][PRL_CLIP_LIST]) {
  PrlPipe *p = &prl_pipe;
  p->next_spare = p->first_spare;
  const int *cur = in;
  int cur_n = n, which = 0;
  for (int plane : prl_clip_order) {
    if (!(p->clip_union & plane)) continue;
    int *dst = lists[which];
    // The count goes in by value before the clipper resets cur_n through the pointer. The two
    // lists alternate so that input is never overwritten while being read.
    RXP_prl_clipper(plane, cur_n, cur, &cur_n, dst);
    cur = dst;
    which ^= 1;
    if (cur_n < 3) break;
  }
  *count = cur_n;
  // This is the caller's own list if no plane applied, and the count may be below 3, which leaves
  // nothing to draw.
  return cur;
}

int prl_clip_segment(const int *in, int *out) {
  PrlPipe *p = &prl_pipe;
  p->next_spare = p->first_spare;
  int a[2] = {in[0], in[1]};
  for (int plane : prl_clip_order) {
    if (!(p->clip_union & plane)) continue;
    int b[2];
    // Both ends lie outside one plane, so the segment is dropped and out stays unwritten.
    if (!RXP_prl_line_clipper(plane, a, b)) return 0;
    a[0] = b[0];
    a[1] = b[1];
  }
  out[0] = a[0];
  out[1] = a[1];
  return 1;
}
