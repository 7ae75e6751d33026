// Span functions specialised per state combination. The modes the game
// draws with most (Gouraud or textured, modulated or not; z, w or no depth;
// table or iterated fog; alpha or additive blending) each get a span loop
// with every mode decision made at compile time, chosen once per primitive
// through a table. They compute exactly what the general pipeline in
// glide_pixel.cpp computes, in the same order, so the pixels are the same;
// anything else goes through the general one.
#include <array>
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

// Point or bilinear sample of the run's converted level, as gld_filter does
// on texture memory.
static inline uint32_t gld_sample(const GLD_tmu_setup &T, float u, float v) {
  const GLD_level &lv = *T.run_level;
  const uint32_t *tx = T.run_texels;
  const KRV_glide_tmu_state &st = *T.st;
  if (T.run_filter == GR_TEXTUREFILTER_POINT_SAMPLED) {
    int x = gld_ifloor(u), y = gld_ifloor(v);
    x = st.clamp_s ? (x < 0 ? 0 : (x > lv.wmask ? lv.wmask : x)) : (x & lv.wmask);
    y = st.clamp_t ? (y < 0 ? 0 : (y > lv.hmask ? lv.hmask : y)) : (y & lv.hmask);
    return tx[y * lv.width + x];
  }
  u -= 0.5f;
  v -= 0.5f;
  int x0 = gld_ifloor(u), y0 = gld_ifloor(v);
  uint32_t fx = (uint32_t)((u - (float)x0) * 256.0f), fy = (uint32_t)((v - (float)y0) * 256.0f);
  int x1 = x0 + 1, y1 = y0 + 1;
  if (st.clamp_s) {
    x0 = x0 < 0 ? 0 : (x0 > lv.wmask ? lv.wmask : x0);
    x1 = x1 < 0 ? 0 : (x1 > lv.wmask ? lv.wmask : x1);
  } else {
    x0 &= lv.wmask;
    x1 &= lv.wmask;
  }
  if (st.clamp_t) {
    y0 = y0 < 0 ? 0 : (y0 > lv.hmask ? lv.hmask : y0);
    y1 = y1 < 0 ? 0 : (y1 > lv.hmask ? lv.hmask : y1);
  } else {
    y0 &= lv.hmask;
    y1 &= lv.hmask;
  }
  const uint32_t *row0 = tx + y0 * lv.width, *row1 = tx + y1 * lv.width;
  return gld_lerp_texel(gld_lerp_texel(row0[x0], row0[x1], fx),
                        gld_lerp_texel(row1[x0], row1[x1], fx), fy);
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
  uint64_t written = 0;
  for (int i = 0; i < count; i++) {
    do {
      int wdepth = need_w ? GLD_w_depth(w) : 0;
      int depth = 0;
      if constexpr (DM != GLD_DM_NONE) {
        if constexpr (DM == GLD_DM_Z) depth = !(z > 0.0f) ? 0 : (z >= 65535.0f ? 65535 : (int)z);
        else depth = wdepth;
        depth += depth_bias;
        depth = depth < 0 ? 0 : (depth > 65535 ? 65535 : depth);
        if (!gld_cmp_bits(depth_func, depth, dp[i])) break;
      }
      int ir = gld_fclamp255(r), ig = gld_fclamp255(g), ib = gld_fclamp255(b);
      int ia = gld_fclamp255(a);
      int cr = ir, cg = ig, cb = ib, ca = ia;
      if constexpr (textured) {
        float inv = tq != 0.0f ? 1.0f / tq : 0.0f;
        float us = ts * inv, ut = tt * inv;
        if (need_lod) GLD_tmu_lod(T, us, ut, inv);
        uint32_t tex = gld_sample(T, us * T.run_scale, ut * T.run_scale);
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
