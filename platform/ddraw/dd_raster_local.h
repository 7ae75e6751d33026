// The Direct3D device's software rasteriser, shared by its files: the
// set-up of a draw call, a triangle ready for shading, and the span
// functions the set-up chooses among. The span loops themselves
// (dd_span_impl.h) are expanded in files of their own, a few modes each,
// so that the variants compile in parallel.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "dd_local.h"
#include "glide_edges.h"
#include "glide_sample.h"
#include "glide_span_core.h"

namespace dd_raster {

// Attributes interpolated across a primitive; u and v are premultiplied by
// rhw so that they interpolate linearly in screen space.
struct DD_Attr {
  float z, rhw, r, g, b, a, fog, uw, vw;
};
constexpr int DD_ATTR_COUNT = 9;

struct DD_Rgba {
  float r, g, b, a;
};

constexpr int DD_MAX_LEVELS = 12;

struct DD_Level {
  const uint32_t *texels;
  int w, h;
  float fw, fh;
  int wmask, hmask;  // size - 1 for a power of two (wrapping by a mask), else -1
  GLD_run run;       // bilinear and repeating, for a power-of-two level
};

struct DD_Texture {
  DD_Level level[DD_MAX_LEVELS];
  int levels;
};


enum : int {
  DD_F_Z = 1,       // depth test (and write when enabled)
  DD_F_TEX = 2,     // textured
  DD_F_FOG = 4,     // fog
  DD_F_BLEND = 8,   // alpha blending
  DD_F_ATEST = 16,  // alpha test
  DD_F_ALL = 31
};

struct DD_Setup;
struct DD_Tri;
typedef void (*DD_SpanFn)(const DD_Setup &, DD_Tri &);

struct DD_Setup {
  DD_SpanFn span;  // the fast span for these modes, or null
  IDirect3DDevice2 *d;
  uint8_t *cbuf;
  size_t cpitch;
  uint8_t *zbuf;
  size_t zpitch;
  int zw, zh;
  int w, h;
  int flags;
  uint32_t zfunc;
  int zcmp;  // zfunc as the outcomes it passes (GLD_cmp_bits)
  bool zwrite;
  DD_Texture tex;
  bool tex_alpha;
  uint32_t map_blend;
  uint32_t mag, min;
  bool clamp_u, clamp_v;
  bool need_lod;  // the level of detail decides the filter or the level
  uint32_t alpha_func;
  float alpha_ref;
  bool fog_table;
  float fog_start, fog_end;
  float fog_r, fog_g, fog_b;
  uint32_t sf, df;
};

// A comparison code (never 1 .. always 8) as the set of outcomes it

// Screen gradients of the attributes, for the level of detail.
struct DD_Grad {
  float drhw_dx, drhw_dy, duw_dx, duw_dy, dvw_dx, dvw_dy;
};


// A triangle ready for shading: its coverage (shared with the Glide
// board's rasteriser) and its attribute planes, value a0 at the pixel point
// (x0, y0), changing by dx per pixel along a row and dy down a column.
struct DD_Tri {
  GLD_edges edges;
  float x0, y0;
  DD_Attr a0, dx, dy;
  DD_Grad grad;
};

// A triangle as the caller hands it to the drawing threads: its corners at
// 1/16 pixel, ordered so that each edge function is positive inside, their
// attributes, and the rows it covers (r0..r1). Each thread makes the
// edges and planes of a triangle that reaches its rows.
struct DD_Corners {
  int32_t x[3], y[3];
  int32_t r0, r1;
  DD_Attr a[3];
};
// The edges and planes of the corners.
void make_triangle(const DD_Corners &c, DD_Tri *out);

// The general spans: any combination of the flags, one fragment at a
// time through every stage they name (dd_span_general.cpp.in).
template <int F>
void draw_spans(const DD_Setup &s, DD_Tri &t);
// One fragment at (x, y) through the stages of the flags F (lines and
// points).
template <int F>
void shade_fragment(const DD_Setup &s, int x, int y, const DD_Attr &at);
// The fast span for the set-up, or null when its modes have none
// (dd_span_fast.cpp).
DD_SpanFn fast_span(const DD_Setup &s);

}  // namespace dd_raster
