// The rasteriser's per-primitive set-up and per-pixel pipeline.
#pragma once

#include "glide_edges.h"
#include "glide_span_core.h"
#include "glide_inline.h"
#include "glide_local.h"

// Interpolated values of a fragment, in this order.
enum {
  GLD_A_R, GLD_A_G, GLD_A_B, GLD_A_A, GLD_A_OOZ, GLD_A_OOW,
  GLD_A_S0, GLD_A_T0, GLD_A_Q0, GLD_A_S1, GLD_A_T1, GLD_A_Q1,
  GLD_A_COUNT
};

// Combine forms with a fast path; everything else takes the general units.
enum { GLD_TMU_GENERIC, GLD_TMU_LOCAL, GLD_TMU_OTHER };
enum { GLD_CC_GENERIC, GLD_CC_ITERATED, GLD_CC_TEXTURE, GLD_CC_TEXTURE_TIMES_ITERATED };
enum { GLD_AC_GENERIC, GLD_AC_ITERATED, GLD_AC_TEXTURE_TIMES_ITERATED, GLD_AC_TEXTURE };

struct GLD_tmu_setup;
typedef uint32_t (*GLD_filter_fn)(const GLD_tmu_setup &, const GLD_level &, float, float, int);

struct GLD_tmu_setup {
  int kind;
  int active;       // output needed downstream
  int sample;       // the local texel is used
  int need_lod;     // per-pixel level of detail needed
  int need_detail;  // the detail factor is used
  float lod;        // level of detail of the current run of pixels
  int lod_left;     // pixels the current level of detail still serves
  GLD_filter_fn filter;       // sampler for the source's texel format
  const GLD_level *run_level; // level, filter, coordinate scale and LOD
  int run_filter;             // fraction chosen for the current run
  float run_scale;
  int run_frac;
  const uint32_t *run_texels;  // the run's level as converted texels (fast spans)
  // Without LOD blending the choice depends only on the rounded level and
  // the filter: a new level of detail giving the ones of the current run
  // keeps the run as it is.
  int quick;                   // 1: no LOD blending, so the check applies
  int quick_valid, quick_level, quick_filter;
  int quick_mip, quick_large, quick_small, quick_min, quick_mag;
  // With LOD blending the level and filter depend only on the whole part of
  // the clamped level of detail and on the filter: a new level of detail
  // giving the ones of the current run only moves the fraction.
  int blend_valid, blend_whole;
  const GLD_texcache_entry *cache;  // converted source, when a fast span samples it
  const GLD_tmu *tmu;
  const GLD_source *src;
  const KRV_glide_tmu_state *st;
  int rgb_fn, rgb_factor, alpha_fn, alpha_factor, rgb_invert, alpha_invert;
  float lod_bias;
  int ncc;
  // Screen gradients of s/w, t/w and 1/w for this TMU (zero for lines and points).
  float dsdx, dtdx, dqdx, dsdy, dtdy, dqdy;
};

struct GLD_setup;

// A triangle ready for shading: its edges from row r0, the rows it covers
// (r0..r1, clipped), and its attribute planes: value a0 at the pixel point
// (x0, y0), gradients dx and dy per pixel.
struct GLD_tri : GLD_edges {
  float x0, y0;
  float a0[GLD_A_COUNT], dx[GLD_A_COUNT], dy[GLD_A_COUNT];
};

// A triangle as it comes: its corners in memory rows at 1/16 pixel,
// ordered so that each edge function is positive inside, their attributes,
// and the rows it covers (r0..r1, clipped). The drawing threads make the
// edges and planes from it, each for a triangle that reaches its rows.
struct GLD_corners {
  int32_t x[3], y[3];
  int32_t r0, r1;
  float attr[3][GLD_A_COUNT];
};

// The edges and attribute planes of a triangle.
void GLD_tri_make(const GLD_corners &c, GLD_tri *tri);

// Shades a triangle's spans, row by row.
typedef void (*GLD_tri_fn)(GLD_setup *s, GLD_tri *t);

struct GLD_setup {
  GLD_board *b;
  GLD_tri_fn tri;  // chosen once per state from the modes
  uint16_t *cbuf;
  uint16_t *dbuf;
  int pitch;
  int clip_x0, clip_x1, clip_r0, clip_r1;  // memory rows, half open
  int depth_mode, depth_func, depth_write, depth_bias, need_wdepth;
  int color_write;
  int need_texture;
  GLD_tmu_setup tmu[GLIDE_NUM_TMU];
  int cc_fn, cc_factor, cc_local, cc_other, cc_invert;
  int ac_fn, ac_factor, ac_local, ac_other, ac_invert;
  int cc_kind, ac_kind;
  GLD_rgba constant;
  int chroma;
  GLD_rgba chroma_key;
  int alpha_func, alpha_ref;
  int fog;  // 0 none, 1 iterated alpha, 2 table
  const uint8_t *fog_lut;
  GLD_rgba fog_color;
  int blend, sf, df;
  uint64_t written;
};

// Fills the set-up from the board's state; false when nothing can be drawn.
bool GLD_setup_begin(GLD_board *b, GLD_setup *s);
// The set-up for triangles: made by GLD_setup_begin and kept on the board
// until the state, the buffers or a texture source change. Null when
// nothing can be drawn.
GLD_setup *GLD_setup_triangle(GLD_board *b);
// Per-vertex values, honouring the STW hint.
void GLD_vertex_attrs(const GLD_board *b, const GrVertex *v, float out[GLD_A_COUNT]);
// Shades one fragment at the given buffer pixels; true when anything was written.
bool GLD_shade(GLD_setup *s, uint16_t *cpix, uint16_t *dpix, const float *v);
// The general span function: every mode, one pixel at a time through the
// full pipeline, count pixels from cp (and dp), stepping attr by dx. The
// specialised spans must give the same pixels.
void GLD_span(GLD_setup *s, uint16_t *cp, uint16_t *dp, int count, float *attr, const float *dx);
// A triangle through GLD_span.
void GLD_tri_general(GLD_setup *s, GLD_tri *t);

// Walks the triangle's rows inside the clip window, calling
// span(row, first x, pixel count) for each row that has pixels.
template <class F>
inline void GLD_walk_rows(const GLD_setup &s, GLD_tri &t, F &&span) {
  GLD_walk_edges(t, s.clip_x0, s.clip_x1, span);
}
// A triangle function specialised for the set-up's modes, or
// GLD_tri_general when the modes have no specialised form (or the reference
// path is forced).
GLD_tri_fn GLD_tri_choose(GLD_setup *s);
// Forces every primitive through GLD_span (test hook).
extern int GLD_reference_path;
// Keeps the specialised spans to four pixels at a time where the processor
// would take eight (test hook), and whether it would.
extern int GLD_four_pixel_spans;
int GLD_wide_spans_available(void);
extern uint64_t GLD_specialised_triangles;
// Frame-buffer writes through the pipeline: the set-up is made once per
// unlock (GLD_setup_begin with the lock's buffer as cbuf, fog off).
void GLD_pipeline_lfb_pixel(GLD_setup *s, bool has_color, int x, int row, int r, int g, int bl,
                            int a, int depth);
