// Span functions specialised per state combination. The modes the game
// draws with most (Gouraud or textured, modulated or not; z, w or no depth;
// table or iterated fog; alpha or additive blending) each get a span loop
// with every mode decision made at compile time, chosen once per primitive
// through a table. They compute exactly what the general pipeline in
// glide_pixel.cpp computes, in the same order, so the pixels are the same;
// anything else goes through the general one.
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

#include "glide_shade.h"

int GLD_reference_path = 0;
uint64_t GLD_specialised_triangles = 0;

// How the colour and alpha combine units use the texture.
constexpr int GLD_SK_ITERATED = 0;      // rgb and alpha iterated, no texture
constexpr int GLD_SK_DECAL = 1;         // rgb texture, alpha iterated
constexpr int GLD_SK_DECAL_ALPHA = 2;   // rgb texture, alpha texture times iterated
constexpr int GLD_SK_MODULATE_RGB = 3;  // rgb texture times iterated, alpha iterated
constexpr int GLD_SK_MODULATE = 4;      // rgb and alpha texture times iterated
constexpr int GLD_SK_COUNT = 5;
// Depth: none, z (1/z from the vertices) or w (floating code of w).
constexpr int GLD_DM_NONE = 0, GLD_DM_Z = 1, GLD_DM_W = 2, GLD_DM_COUNT = 3;
// Fog: none, by iterated alpha, by the table (indexed by the w code).
constexpr int GLD_FG_NONE = 0, GLD_FG_ITERATED = 1, GLD_FG_TABLE = 2, GLD_FG_COUNT = 3;
// Blending: none, source alpha over, additive.
constexpr int GLD_BL_NONE = 0, GLD_BL_ALPHA = 1, GLD_BL_ADD = 2, GLD_BL_COUNT = 3;

// Comparison codes are bit sets (less 1, equal 2, greater 4): one shift
// answers any of them without a branch.
static inline int gld_cmp_bits(int func, int a, int b) {
  int idx = (a >= b) + (a > b);
  return (func >> idx) & 1;
}

// What sampling needs of the current run of pixels (level, filter, scale),
// held in locals by the span loop and reloaded when the level of detail
// moves to another level.
struct GLD_run {
  const uint32_t *texels;
  int width, wmask, hmask;
  int bilinear, clamp_s, clamp_t;
  float scale;
};

static inline void gld_run_load(const GLD_tmu_setup &T, GLD_run *r) {
  const GLD_level &lv = *T.run_level;
  r->texels = T.run_texels;
  r->width = lv.width;
  r->wmask = lv.wmask;
  r->hmask = lv.hmask;
  r->bilinear = T.run_filter != GR_TEXTUREFILTER_POINT_SAMPLED;
  r->clamp_s = T.st->clamp_s;
  r->clamp_t = T.st->clamp_t;
  r->scale = T.run_scale;
}

// floor(u * 256) and floor(v * 256), clamped to +-2^30 first (a NaN
// becomes the lower bound) so the conversion is defined: the texel and the
// top eight bits of the fraction in one conversion per axis. Both at once
// where SSE2 is there.
static inline void gld_floor_fixed(float u, float v, int *fu, int *fv) {
#if defined(__SSE2__)
  __m128 x = _mm_mul_ps(_mm_setr_ps(u, v, 0.0f, 0.0f), _mm_set1_ps(256.0f));
  x = _mm_max_ps(x, _mm_set1_ps(-1073741824.0f));
  x = _mm_min_ps(x, _mm_set1_ps(1073741824.0f));
  __m128i i = _mm_cvttps_epi32(x);
  i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
  *fu = _mm_cvtsi128_si32(i);
  *fv = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1));
#else
  float f[2] = {u * 256.0f, v * 256.0f};
  int out[2];
  for (int k = 0; k < 2; k++) {
    float c = f[k] > -1073741824.0f ? f[k] : -1073741824.0f;
    c = c < 1073741824.0f ? c : 1073741824.0f;
    int n = (int)c;
    out[k] = n - (c < (float)n);
  }
  *fu = out[0];
  *fv = out[1];
#endif
}

static inline int gld_wrap(int x, int mask, int clamp) {
  return clamp ? (x < 0 ? 0 : (x > mask ? mask : x)) : (x & mask);
}

// Point or bilinear sample of the run's converted level at texel
// coordinates (u, v): the same texels and weights as gld_filter takes from
// texture memory.
__attribute__((always_inline)) static inline uint32_t gld_sample(const GLD_run &r, float u, float v) {
  int fu, fv;
  if (!r.bilinear) {
    gld_floor_fixed(u, v, &fu, &fv);
    int x = gld_wrap(fu >> 8, r.wmask, r.clamp_s);
    int y = gld_wrap(fv >> 8, r.hmask, r.clamp_t);
    return r.texels[y * r.width + x];
  }
  gld_floor_fixed(u - 0.5f, v - 0.5f, &fu, &fv);
  uint32_t fx = (uint32_t)fu & 255, fy = (uint32_t)fv & 255;
  int x0 = fu >> 8, y0 = fv >> 8;
  int x1 = gld_wrap(x0 + 1, r.wmask, r.clamp_s), y1 = gld_wrap(y0 + 1, r.hmask, r.clamp_t);
  x0 = gld_wrap(x0, r.wmask, r.clamp_s);
  y0 = gld_wrap(y0, r.hmask, r.clamp_t);
  const uint32_t *row0 = r.texels + y0 * r.width, *row1 = r.texels + y1 * r.width;
#if defined(__SSE2__)
  // gld_lerp_texel's sums fit 16 bits per component (at most 255 * 256), so
  // four components in 16-bit lanes give the same values, both texel pairs
  // of a row at once.
  const __m128i zero = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)row0[x0]), zero);
  top = _mm_unpacklo_epi64(top, _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)row0[x1]), zero));
  __m128i bottom = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)row1[x0]), zero);
  bottom = _mm_unpacklo_epi64(bottom, _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)row1[x1]), zero));
  __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16((short)(256 - fx)), _mm_set1_epi16((short)fx));
  top = _mm_mullo_epi16(top, wx);
  bottom = _mm_mullo_epi16(bottom, wx);
  // Horizontal: the two halves of each row added; then rows as halves.
  __m128i h = _mm_unpacklo_epi64(_mm_add_epi16(top, _mm_unpackhi_epi64(top, top)),
                                 _mm_add_epi16(bottom, _mm_unpackhi_epi64(bottom, bottom)));
  h = _mm_srli_epi16(h, 8);
  __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16((short)(256 - fy)), _mm_set1_epi16((short)fy));
  h = _mm_mullo_epi16(h, wy);
  h = _mm_srli_epi16(_mm_add_epi16(h, _mm_unpackhi_epi64(h, h)), 8);
  return (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(h, zero));
#else
  return gld_lerp_texel(gld_lerp_texel(row0[x0], row0[x1], fx),
                        gld_lerp_texel(row1[x0], row1[x1], fx), fy);
#endif
}

// 4.12 code of w as GLD_w_depth makes it, from 1/w and w already divided.
static inline int gld_w_code(float oow, float w) {
  if (!(oow > 0.0f)) return 0xffff;
  if (!(w >= 1.0f)) return 0;
  uint32_t bits;
  memcpy(&bits, &w, sizeof bits);
  int e = (int)((bits >> 23) & 0xff) - 127;
  if (e > 15) return 0xffff;
  return (e << 12) | (int)((bits >> 11) & 0xfff);
}

// gld_fclamp255 without branches.
static inline int gld_fclamp255_fast(float v) {
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return (int)v;
}

template <int SK, int DM, int FG, int BL>
static void gld_span_fast(GLD_setup *s, uint16_t *cp, uint16_t *dp, int count, float *attr,
                          const float *dx) {
  constexpr bool textured = SK != GLD_SK_ITERATED;
  constexpr bool need_w = DM == GLD_DM_W || FG == GLD_FG_TABLE;
  GLD_tmu_setup &T = s->tmu[0];
  T.lod_left = 0;
  float r = attr[GLD_A_R], g = attr[GLD_A_G], b = attr[GLD_A_B], a = attr[GLD_A_A];
  float z = attr[GLD_A_OOZ], w = attr[GLD_A_OOW];
  float ts = attr[GLD_A_S0], tt = attr[GLD_A_T0], tq = attr[GLD_A_Q0];
  const float dr = dx[GLD_A_R], dg = dx[GLD_A_G], db = dx[GLD_A_B], da = dx[GLD_A_A];
  const float dz = dx[GLD_A_OOZ], dw = dx[GLD_A_OOW];
  const float ds = dx[GLD_A_S0], dt = dx[GLD_A_T0], dq = dx[GLD_A_Q0];
  const int depth_func = s->depth_func, depth_bias = s->depth_bias, depth_write = s->depth_write;
  const int alpha_func = s->alpha_func, alpha_ref = s->alpha_ref;
  const int chroma = s->chroma;
  const int kr = s->chroma_key.r, kg = s->chroma_key.g, kb = s->chroma_key.b;
  const int fr = s->fog_color.r, fgc = s->fog_color.g, fb = s->fog_color.b;
  const uint8_t *fog_lut = s->fog_lut;
  const bool need_lod = T.need_lod;
  // With the same 1/w for texture and depth (no separate TMU w), one
  // division serves both.
  const bool share_w = textured && need_w && tq == w && dq == dw;
  GLD_run run;
  if constexpr (textured) gld_run_load(T, &run);
  uint64_t written = 0;
  for (int i = 0; i < count; i++) {
    do {
      int wdepth = 0;
      float inv = 0.0f;
      if constexpr (textured) inv = tq != 0.0f ? 1.0f / tq : 0.0f;
      if constexpr (need_w) wdepth = share_w ? gld_w_code(w, inv) : GLD_w_depth(w);
      int depth = 0;
      if constexpr (DM != GLD_DM_NONE) {
        if constexpr (DM == GLD_DM_Z) depth = !(z > 0.0f) ? 0 : (z >= 65535.0f ? 65535 : (int)z);
        else depth = wdepth;
        depth += depth_bias;
        depth = depth < 0 ? 0 : (depth > 65535 ? 65535 : depth);
        if (!gld_cmp_bits(depth_func, depth, dp[i])) break;
      }
      int ir = gld_fclamp255_fast(r), ig = gld_fclamp255_fast(g), ib = gld_fclamp255_fast(b);
      int ia = gld_fclamp255_fast(a);
      int cr = ir, cg = ig, cb = ib, ca = ia;
      if constexpr (textured) {
        float us = ts * inv, ut = tt * inv;
        if (need_lod) {
          if (T.lod_left == 0) {
            GLD_tmu_lod(T, us, ut, inv);
            gld_run_load(T, &run);
          } else {
            T.lod_left--;
          }
        }
        uint32_t tex = gld_sample(run, us * run.scale, ut * run.scale);
        int xr = (int)(tex >> 16) & 0xff, xg = (int)(tex >> 8) & 0xff, xb = (int)tex & 0xff;
        int xa = (int)(tex >> 24);
        if constexpr (SK == GLD_SK_DECAL || SK == GLD_SK_DECAL_ALPHA) {
          cr = xr;
          cg = xg;
          cb = xb;
        } else {
          cr = gld_scale(xr, ir);
          cg = gld_scale(xg, ig);
          cb = gld_scale(xb, ib);
        }
        if constexpr (SK == GLD_SK_DECAL_ALPHA || SK == GLD_SK_MODULATE) ca = gld_scale(xa, ia);
      }
      if (chroma && cr == kr && cg == kg && cb == kb) break;
      if (!gld_cmp_bits(alpha_func, ca, alpha_ref)) break;
      if constexpr (FG != GLD_FG_NONE) {
        int fa = FG == GLD_FG_TABLE ? fog_lut[wdepth] : ia;
        cr += gld_scale(fr - cr, fa);
        cg += gld_scale(fgc - cg, fa);
        cb += gld_scale(fb - cb, fa);
      }
      if constexpr (BL != GLD_BL_NONE) {
        uint16_t d = cp[i];
        int dr8 = (d >> 11) & 31, dg8 = (d >> 5) & 63, db8 = d & 31;
        dr8 = (dr8 << 3) | (dr8 >> 2);
        dg8 = (dg8 << 2) | (dg8 >> 4);
        db8 = (db8 << 3) | (db8 >> 2);
        if constexpr (BL == GLD_BL_ALPHA) {
          int na = 255 - ca;
          cr = gld_clamp255(gld_scale(cr, ca) + gld_scale(dr8, na));
          cg = gld_clamp255(gld_scale(cg, ca) + gld_scale(dg8, na));
          cb = gld_clamp255(gld_scale(cb, ca) + gld_scale(db8, na));
        } else {
          cr = gld_clamp255(cr + dr8);
          cg = gld_clamp255(cg + dg8);
          cb = gld_clamp255(cb + db8);
        }
      }
      cp[i] = (uint16_t)(((cr >> 3) << 11) | ((cg >> 2) << 5) | (cb >> 3));
      if constexpr (DM != GLD_DM_NONE) {
        if (depth_write) dp[i] = (uint16_t)depth;
      }
      written++;
    } while (false);
    r += dr;
    g += dg;
    b += db;
    a += da;
    if constexpr (DM == GLD_DM_Z) z += dz;
    if constexpr (need_w) w += dw;
    if constexpr (textured) {
      ts += ds;
      tt += dt;
      tq += dq;
    }
  }
  s->written += written;
}

constexpr int GLD_SPAN_KINDS = GLD_SK_COUNT * GLD_DM_COUNT * GLD_FG_COUNT * GLD_BL_COUNT;

template <size_t I>
constexpr GLD_span_fn gld_span_at() {
  constexpr int bl = (int)I % GLD_BL_COUNT;
  constexpr int fg = (int)I / GLD_BL_COUNT % GLD_FG_COUNT;
  constexpr int dm = (int)I / (GLD_BL_COUNT * GLD_FG_COUNT) % GLD_DM_COUNT;
  constexpr int sk = (int)I / (GLD_BL_COUNT * GLD_FG_COUNT * GLD_DM_COUNT);
  return gld_span_fast<sk, dm, fg, bl>;
}

template <size_t... I>
constexpr std::array<GLD_span_fn, sizeof...(I)> gld_span_table(std::index_sequence<I...>) {
  return {gld_span_at<I>()...};
}

static constexpr std::array<GLD_span_fn, GLD_SPAN_KINDS> gld_spans =
    gld_span_table(std::make_index_sequence<GLD_SPAN_KINDS>());

// Combine modes to span kinds: [colour kind][alpha kind], -1 for none.
static const int gld_shade_kinds[4][3] = {
    /* GLD_CC_GENERIC */ {-1, -1, -1},
    /* GLD_CC_ITERATED */ {-1, GLD_SK_ITERATED, -1},
    /* GLD_CC_TEXTURE */ {-1, GLD_SK_DECAL, GLD_SK_DECAL_ALPHA},
    /* GLD_CC_TEXTURE_TIMES_ITERATED */ {-1, GLD_SK_MODULATE_RGB, GLD_SK_MODULATE},
};

static int gld_depth_kind(int mode) {
  switch (mode) {
    case GR_DEPTHBUFFER_DISABLE: return GLD_DM_NONE;
    case GR_DEPTHBUFFER_ZBUFFER:
    case GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS: return GLD_DM_Z;
    case GR_DEPTHBUFFER_WBUFFER:
    case GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS: return GLD_DM_W;
    default: return -1;
  }
}

static int gld_blend_kind(const GLD_setup *s) {
  if (!s->blend) return GLD_BL_NONE;
  if (s->sf == GR_BLEND_SRC_ALPHA && s->df == GR_BLEND_ONE_MINUS_SRC_ALPHA) return GLD_BL_ALPHA;
  if (s->sf == GR_BLEND_ONE && s->df == GR_BLEND_ONE) return GLD_BL_ADD;
  return -1;
}

GLD_span_fn GLD_span_choose(GLD_setup *s) {
  if (GLD_reference_path || !s->color_write) return GLD_span;
  if ((s->depth_func & ~7) || (s->alpha_func & ~7)) return GLD_span;
  int dm = gld_depth_kind(s->depth_mode), bl = gld_blend_kind(s);
  int sk = gld_shade_kinds[s->cc_kind & 3][s->ac_kind % 3];
  if (dm < 0 || bl < 0 || sk < 0) return GLD_span;
  if (sk != GLD_SK_ITERATED) {
    // One texture unit sampling its own texels and passing them on.
    GLD_tmu_setup &T = s->tmu[0];
    if (!s->need_texture || !T.active || !T.sample || T.kind != GLD_TMU_LOCAL || s->tmu[1].active)
      return GLD_span;
    T.cache = GLD_texcache_current(s->b, 0);
    if (!T.cache) return GLD_span;
    GLD_choose_level(T, T.lod);
  }
  int index = ((sk * GLD_DM_COUNT + dm) * GLD_FG_COUNT + s->fog) * GLD_BL_COUNT + bl;
  return gld_spans[(size_t)index];
}
