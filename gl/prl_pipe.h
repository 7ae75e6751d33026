// The geometry pipeline's device-neutral stages: work arrays, the pass
// counter, transform and outcodes, facing, texture coordinates, lighting,
// fog and clipping. A renderer (the Direct3D emission in gl/d3d, the Glide
// one in gl/glide) opens a call with prl_pipe_begin, runs the stages per
// vertex and per face, and projects and emits in its own device's terms.
//
// The renderers share one library-wide call record and pass counter: they
// are not re-entrant and serve one context at a time.
#pragma once

#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "prl_local.h"

// The device vertex every stage writes: the Direct3D transformed-and-lit
// layout. Colour bytes are blue, green, red, alpha in memory; the fourth
// specular byte carries the fog factor (255 = no fog).
struct PrlDevVertex {
  float sx, sy, sz, rhw;
  uint8_t color[4];
  uint8_t specular[4];
  float tu, tv;
};
static_assert(sizeof(PrlDevVertex) == 32, "device vertex is 32 bytes");

// A vertex in clip space with its texture coordinates and per-pass stamps.
struct PrlXVertex {
  float x, y, z, w;
  float s[2], t[2], q[2];
  float extra[6];  // free for a back end's own per-vertex outputs
  uint16_t outcode;
  uint16_t st_xform, st_color, st_proj;
};
static_assert(sizeof(PrlXVertex) == 72, "transformed vertex is 72 bytes");

// Outcode bits. PRL_OC_BAD marks a vertex whose clip coordinates are not
// finite: a face or segment touching one is dropped, so no NaN or infinity
// ever reaches a device.
enum : uint16_t {
  PRL_OC_LEFT = 0x01,
  PRL_OC_RIGHT = 0x02,
  PRL_OC_BOTTOM = 0x04,
  PRL_OC_TOP = 0x08,
  PRL_OC_NEAR = 0x10,
  PRL_OC_FAR = 0x20,
  PRL_OC_BAD = 0x40
};

constexpr int PRL_CLIP_SPARE = 12;       // clip-made vertices per face
constexpr int PRL_WORK_STEP = 2048;      // growth step of the work arrays
constexpr int PRL_CLIP_LIST = 12;        // entries of a clipper index list
// The context's back-end work slots the pipeline owns.
enum { PRL_WORK_XV = 0, PRL_WORK_DV = 1 };

// How a renderer wants texture coordinates.
enum PrlTexMode {
  PRL_TEXMODE_NONE,   // points: none
  PRL_TEXMODE_PLAIN,  // lines: from the vertex or the current ones
  PRL_TEXMODE_UNIT0,  // the single-texture perspective path: unit 0 plain
  PRL_TEXMODE_FULL    // faces: generation and texture matrix as well
};

struct PrlTexSetup {
  int enabled;
  int word;                 // absolute word of s in a vertex; -1: current
  const PrlTexGen *gen[4];  // S, T, R, Q; null when not generated
  int any_gen;
  int sphere_pair;
  const float *matrix;      // null when identity
};

// Lighting values of one call in the object space of the block.
struct PrlShadeLight {
  int index;
  int directional;
  float dir[3];    // unit direction toward a directional light
  float half[3];   // its half vector for a non-local viewer
  float pos[3];    // position of a positional light
  float spot_dir[3];
  int spot;        // cutoff below 180
};

struct PrlPipe {
  GlContext *gc;
  const PrimitiveBlock *block;
  const float *verts;
  int stride;
  PrlXVertex *xv;
  PrlDevVertex *dv;
  int capacity, first_spare, next_spare;
  uint16_t pass;
  uint32_t clip_union;  // outcodes of the face or segment being clipped
  int clip_off;
  int perspective;
  float znear, zfar, zlow, zhigh;
  float viewer[3];
  PrlTexSetup tex[PRL_TEX_UNITS];
  int tex_any;
  int vertex_fog;
  float fog_start, fog_end, fog_scale;
  float depth_a, depth_b;
  float hw, hh, cx, cy;
  // Block attribute offsets (0 absent), ambient already resolved.
  int off_normal, off_color, off_ambient, off_diffuse, off_specular, off_emission,
      off_shininess;
  // A back end's own per-vertex values of a vertex the clipper makes at t
  // between a and b (null: none).
  void (*clip_extra)(int a, int b, int made, float t);
};

extern PrlPipe prl_pipe;
extern uint16_t prl_pass_counter;

// Work arrays (prl_clip.cpp): grows the current context's arrays to hold n
// block vertices plus the spare slots.
void RXP_prl_enlarge_vertex_count(int n);
// Advances the library-wide pass counter. When it wraps, every stamp of every
// context is cleared first, so a slot untouched for 65,536 passes is never
// taken as done; 0 is never a live pass.
uint16_t prl_pipe_next_pass();

// Opens a renderer call: work arrays, pass counter, block layout, texture
// set-up, fog and depth constants, lighting set-up. `vertex_fog` is the
// device's choice of per-vertex fog.
void prl_pipe_begin(PrlPipe *p, const PrimitiveBlock *block, PrlTexMode tex, int vertex_fog);
// The two halves of prl_pipe_begin, for a renderer that leaves the second
// until a face of the block has passed the facing and view-volume tests:
// the geometry half readies what transform, outcodes and facing read; the
// shading half the texture, fog, depth, viewport and lighting set-up that
// only vertices to be drawn need. Most of a scene's small blocks draw
// nothing, and the shading half is most of the set-up.
void prl_pipe_begin_geometry(PrlPipe *p, const PrimitiveBlock *block);
void prl_pipe_begin_shading(PrlPipe *p, PrlTexMode tex, int vertex_fog);

inline const float *prl_pipe_vertex(const PrlPipe *p, int i) {
  return p->verts + size_t(i) * size_t(p->stride);
}
// Outcode of clip coordinates by the context's clip volume.
inline uint16_t prl_pipe_outcode(const PrlPipe *p, const PrlXVertex *v) {
  uint16_t oc = 0;
  if (v->x < -v->w) oc |= PRL_OC_LEFT;
  else if (v->x > v->w) oc |= PRL_OC_RIGHT;
  if (v->y < -v->w) oc |= PRL_OC_BOTTOM;
  else if (v->y > v->w) oc |= PRL_OC_TOP;
  if (p->perspective) {
    if (v->w < p->znear) oc |= PRL_OC_NEAR;
    else if (v->w > p->zfar) oc |= PRL_OC_FAR;
  } else {
    if (v->z < p->zlow) oc |= PRL_OC_NEAR;
    else if (v->z > p->zhigh) oc |= PRL_OC_FAR;
  }
  return oc;
}
// Clip coordinates and outcode of vertex i, once per pass, through a back
// end's two products of (x, y, z, 1) with the composite matrix: `Xyw`
// leaves z alone (perspective), `Homog` gives all four (orthographic). Both
// write x, y, z, w in order, as the vertex keeps them.
template <auto Xyw, auto Homog>
inline void prl_pipe_transform_by(PrlPipe *p, int i) {
  static_assert(offsetof(PrlXVertex, y) == offsetof(PrlXVertex, x) + sizeof(float) &&
                    offsetof(PrlXVertex, w) == offsetof(PrlXVertex, x) + 3 * sizeof(float),
                "clip coordinates are x, y, z, w in order");
  PrlXVertex *x = &p->xv[i];
  if (x->st_xform == p->pass) return;
  x->st_xform = p->pass;
  const float *v = prl_pipe_vertex(p, i), *c = p->gc->composite;
  float sum;
  if (p->perspective) {
    Xyw(v, c, &x->x);
    sum = x->x + x->y + x->w;
  } else {
    Homog(v, c, &x->x);
    sum = x->x + x->y + x->w + x->z;
  }
  if (sum - sum != 0.0f) {
    x->outcode = PRL_OC_BAD;
  } else if (!p->clip_off) {
    x->outcode = prl_pipe_outcode(p, x);
  } else {
    // With the clipper switched off the caller vouches that the geometry is
    // inside the view; a vertex at or behind the eye would still project to
    // nonsense, so it alone is cut at the near plane.
    x->outcode = (p->perspective && x->w <= 0.0f) ? PRL_OC_NEAR : 0;
  }
}

// Signed facing value of a face plane (positive: towards the viewer) for
// the viewer in object space (a position, or a direction when the
// projection is not a perspective one).
inline float prl_facing(const float *viewer, int perspective, const float *plane) {
  float f = viewer[0] * plane[0] + viewer[1] * plane[1] + viewer[2] * plane[2];
  return perspective ? f + plane[3] : f;
}
inline float prl_pipe_facing(const PrlPipe *p, const float *plane) {
  return prl_facing(p->viewer, p->perspective, plane);
}

// Texture coordinates of vertex i into its transformed record.
void prl_pipe_texcoords(PrlPipe *p, int i, PrlTexMode mode);
// Colour of vertex i into its device record (lighting or pass-through).
void prl_pipe_color(PrlPipe *p, int i, float facing);
// Colour of vertex i as four floats, for a device that takes them so.
void prl_pipe_color_rgba(PrlPipe *p, int i, float facing, float *rgba);
// Component in [0, 1]: a negative value or NaN gives 0, above 1 gives 1.
inline float prl_color_clamp(float c) { return !(c >= 0.0f) ? 0.0f : c > 1.0f ? 1.0f : c; }
// Fog byte of a device vertex from its clip w.
uint8_t prl_pipe_fog_byte(const PrlPipe *p, float w);

// Lighting (prl_shade.cpp).
void prl_shade_begin(GlContext *gc);
void RXP_prl_light_vertex(int off_pos, int off_normal, int off_color, int off_ambient,
                          int off_emission, int off_diffuse, int off_specular, int off_shininess,
                          float facing, const float *vertex, uint8_t *color_bgra);
// The same colour as four floats (red, green, blue, alpha) before the
// conversion to bytes: the lighting equation's sums, or the current colour
// clamped to [0, 1].
void RXP_prl_light_vertex_rgba(int off_pos, int off_normal, int off_color, int off_ambient,
                               int off_emission, int off_diffuse, int off_specular,
                               int off_shininess, float facing, const float *vertex, float *rgba);
void RXP_prl_compute_leq(const float *position, float facing, float *rgba);
// Component in [0, 1] to a byte, rounded to nearest (ties to even). The
// conversion instruction rounds in the current mode as lrint does, without
// the library call: it runs four times for every lit vertex.
inline uint8_t prl_color_byte(float c) {
  float v = !(c >= 0.0f) ? 0.0f : c > 1.0f ? 1.0f : c;
#if defined(__SSE2__)
  return uint8_t(_mm_cvtss_si32(_mm_set_ss(v * 255.0f)));
#else
  return uint8_t(std::lrint(v * 255.0f));
#endif
}

// Clipping (prl_clip.cpp). Indices are into the work arrays.
int RXP_prl_clipper(int plane, int n, const int *in, int *count, int *out);
int RXP_prl_create_new_clip_node(int plane, int a, int b, int *count, int *out);
int RXP_prl_line_clipper(int plane, const int *in, int *out);
// Clips polygon `in` (n indices) by every plane of the clip union; returns
// the result in one of the two lists and its count (below 3: dropped).
const int *prl_clip_polygon(int n, const int *in, int *count, int lists[2][PRL_CLIP_LIST]);
// Clips a segment; returns 0 when nothing is left.
int prl_clip_segment(const int *in, int *out);
