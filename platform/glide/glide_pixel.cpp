// The per-pixel pipeline: depth test, texture units, colour and alpha
// combine, chroma key, alpha test, fog, blending and the buffer writes.
// Runs once per fragment: no allocation, branches that stay the same over a
// primitive, integer colour arithmetic in 0..255.
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_queue.h"
#include "glide_shade.h"

static bool gld_fn_uses_other(int fn) { return fn >= 3 && fn <= 8; }
static bool gld_fn_uses_local(int fn) { return fn != GR_COMBINE_FUNCTION_ZERO && fn != 3; }
static bool gld_factor_is(int factor, int base) { return (factor & 7) == base && factor != 8; }

// One combine unit channel. Factors 8..13 are one minus factors 0..5.
static inline int gld_combine(int fn, int f, int local, int other, int local_alpha) {
  switch (fn) {
    case GR_COMBINE_FUNCTION_ZERO: return 0;
    case GR_COMBINE_FUNCTION_LOCAL: return local;
    case GR_COMBINE_FUNCTION_LOCAL_ALPHA: return local_alpha;
    case GR_COMBINE_FUNCTION_SCALE_OTHER: return gld_scale(other, f);
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL: return gld_scale(other, f) + local;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA: return gld_scale(other, f) + local_alpha;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL: return gld_scale(other - local, f);
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:
      return gld_scale(other - local, f) + local;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA:
      return gld_scale(other - local, f) + local_alpha;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL: return gld_scale(-local, f) + local;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA:
      return gld_scale(-local, f) + local_alpha;
    default: return 0;
  }
}

// Factor value: base 0 zero, 1 local, 2 other alpha, 3 local alpha, 4 texture
// alpha (detail factor in a TMU), 5 texture colour (LOD fraction in a TMU).
static inline int gld_factor(int code, int local, int other_alpha, int local_alpha, int f4, int f5) {
  int v;
  switch (code & 7) {
    case 1: v = local; break;
    case 2: v = other_alpha; break;
    case 3: v = local_alpha; break;
    case 4: v = f4; break;
    case 5: v = f5; break;
    default: v = 0; break;
  }
  return (code & 8) ? 255 - v : v;
}

// Point or bilinear sample of one level at texel coordinates (u, v), made
// once per texel format so the fetches carry no format switch.
template <int F>
static uint32_t gld_filter(const GLD_tmu_setup &T, const GLD_level &lv, float u, float v,
                           int filter) {
  const KRV_glide_tmu_state &st = *T.st;
  const uint32_t bpt = F >= GR_TEXFMT_16BIT ? 2 : 1;
  if (filter == GR_TEXTUREFILTER_POINT_SAMPLED) {
    int x = gld_ifloor(u), y = gld_ifloor(v);
    x = st.clamp_s ? (x < 0 ? 0 : (x > lv.wmask ? lv.wmask : x)) : (x & lv.wmask);
    y = st.clamp_t ? (y < 0 ? 0 : (y > lv.hmask ? lv.hmask : y)) : (y & lv.hmask);
    return GLD_tex_fetch(T.tmu, F, lv.offset + (uint32_t)(y * lv.width + x) * bpt, T.ncc);
  }
  u -= 0.5f;
  v -= 0.5f;
  int x0 = gld_ifloor(u), y0 = gld_ifloor(v);
  uint32_t fx = gld_frac256(u - (float)x0), fy = gld_frac256(v - (float)y0);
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
  uint32_t row0 = lv.offset + (uint32_t)(y0 * lv.width) * bpt;
  uint32_t row1 = lv.offset + (uint32_t)(y1 * lv.width) * bpt;
  uint32_t c00 = GLD_tex_fetch(T.tmu, F, row0 + (uint32_t)x0 * bpt, T.ncc);
  uint32_t c10 = GLD_tex_fetch(T.tmu, F, row0 + (uint32_t)x1 * bpt, T.ncc);
  uint32_t c01 = GLD_tex_fetch(T.tmu, F, row1 + (uint32_t)x0 * bpt, T.ncc);
  uint32_t c11 = GLD_tex_fetch(T.tmu, F, row1 + (uint32_t)x1 * bpt, T.ncc);
  return gld_lerp_texel(gld_lerp_texel(c00, c10, fx), gld_lerp_texel(c01, c11, fx), fy);
}

static const GLD_filter_fn gld_filters[16] = {
    gld_filter<0>, gld_filter<1>, gld_filter<2>,  gld_filter<3>,  gld_filter<4>,  gld_filter<5>,
    gld_filter<6>, gld_filter<7>, gld_filter<8>,  gld_filter<9>,  gld_filter<10>, gld_filter<11>,
    gld_filter<12>, gld_filter<13>, gld_filter<14>, gld_filter<15>,
};

// Chooses the level, filter and LOD fraction (for a TMU holding one parity
// of a blended chain) for a level of detail, into the TMU's run cache.
void GLD_choose_level(GLD_tmu_setup &T, float lod) {
  int *lod_frac = &T.run_frac;
  const GLD_source &src = *T.src;
  const KRV_glide_tmu_state &st = *T.st;
  int level = src.large_lod;
  *lod_frac = 0;
  T.quick_valid = 0;
  T.blend_valid = 0;
  if (st.mipmap_mode != GR_MIPMAP_DISABLE && src.small_lod > src.large_lod) {
    float lc = lod < (float)src.large_lod ? (float)src.large_lod
                                          : (lod > (float)src.small_lod ? (float)src.small_lod : lod);
    int whole = (int)lc;
    if (st.lod_blend) {
      // Blended chains keep one parity per TMU: take whichever of the two
      // neighbouring levels this TMU holds; the fraction is seen from the
      // even level, so the blend weights come out right on either TMU.
      level = whole;
      if (!src.level[level].present && level + 1 <= src.small_lod) level++;
      *lod_frac = GLD_blend_fraction(lc, whole);
      T.blend_whole = whole;
      T.blend_valid = lc >= (float)src.large_lod;  // not for a NaN
    } else {
      level = gld_ifloor(lc + 0.5f);
      if (level > src.small_lod) level = src.small_lod;
      T.quick_level = level;
      T.quick_valid = 1;
    }
    if (!src.level[level].present) {
      if (level > src.large_lod && src.level[level - 1].present) level--;
      else if (level < src.small_lod && src.level[level + 1].present) level++;
    }
  } else {
    T.quick_level = level;
    T.quick_valid = 1;
  }
  if (!src.level[level].present) {
    for (level = src.large_lod; level < src.small_lod && !src.level[level].present; level++) {
    }
  }
  const GLD_level &lv = src.level[level];
  int filter = lod > (float)src.large_lod ? st.min_filter : st.mag_filter;
  static const float scales[GLD_LOD_COUNT] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f,
                                              0.03125f, 0.015625f, 0.0078125f, 0.00390625f};
  T.run_level = &lv;
  T.run_texels = T.cache ? T.cache->level[level] : nullptr;
  T.run_filter = filter;
  T.run_scale = scales[level];
  T.quick_filter = filter;
  T.quick_valid &= T.quick;
}

// One TMU: sample its local texel and combine it with the upstream colour.
static inline uint32_t gld_tmu_eval(GLD_tmu_setup &T, const float *tv, uint32_t other) {
  if (T.kind == GLD_TMU_OTHER) return other;
  uint32_t local = 0;
  int lod_frac = 0, detail = 0;
  float lod = -100.0f;
  if (T.sample) {
    float q = tv[2];
    float inv = q != 0.0f ? 1.0f / q : 0.0f;
    float s = tv[0] * inv, t = tv[1] * inv;
    if (T.need_lod) lod = GLD_tmu_lod(T, s, t, inv);
    lod_frac = T.run_frac;
    local = T.filter(T, *T.run_level, s * T.run_scale, t * T.run_scale, T.run_filter);
    if (T.kind == GLD_TMU_LOCAL) return local;
    if (T.need_detail) {
      const KRV_glide_tmu_state &st = *T.st;
      float d = ((float)st.detail_bias - (lod - (float)T.src->large_lod)) * (float)(1 << st.detail_scale);
      float dmax = st.detail_max * 255.0f;
      detail = d <= 0.0f ? 0 : (int)(d < dmax ? d : dmax);
      if (detail > 255) detail = 255;
    }
  }
  if (T.kind == GLD_TMU_LOCAL) return local;
  int la = (int)(local >> 24), oa = (int)(other >> 24);
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    int l = (int)((local >> sh) & 0xff), o = (int)((other >> sh) & 0xff);
    int f = gld_factor(T.rgb_factor, l, oa, la, detail, lod_frac);
    int c = gld_clamp255(gld_combine(T.rgb_fn, f, l, o, la));
    out |= (uint32_t)(T.rgb_invert ? 255 - c : c) << sh;
  }
  int f = gld_factor(T.alpha_factor, la, oa, la, detail, lod_frac);
  int a = gld_clamp255(gld_combine(T.alpha_fn, f, la, oa, la));
  return out | (uint32_t)(T.alpha_invert ? 255 - a : a) << 24;
}

// The end of the pipeline shared with frame-buffer writes: chroma key
// already done; alpha test, fog, blend, writes.
static inline bool gld_tail(GLD_setup *s, uint16_t *cpix, uint16_t *dpix, int r, int g, int b,
                            int a, int fog_alpha, int depth) {
  if (!gld_compare(s->alpha_func, a, s->alpha_ref)) return false;
  int pr = r, pg = g, pb = b;  // colour before fog
  if (s->fog) {
    r += gld_scale(s->fog_color.r - r, fog_alpha);
    g += gld_scale(s->fog_color.g - g, fog_alpha);
    b += gld_scale(s->fog_color.b - b, fog_alpha);
  }
  if (s->blend && cpix) {
    uint16_t d = *cpix;
    int dr = (d >> 11) & 31, dg = (d >> 5) & 63, db = d & 31;
    dr = (dr << 3) | (dr >> 2);
    dg = (dg << 2) | (dg >> 4);
    db = (db << 3) | (db >> 2);
    const int da = 255;  // no alpha buffer: destination alpha reads as one
    int src[3] = {r, g, b}, dst[3] = {dr, dg, db}, pre[3] = {pr, pg, pb}, out[3];
    for (int i = 0; i < 3; i++) {
      int sf, df;
      switch (s->sf) {
        case GR_BLEND_ZERO: sf = 0; break;
        case GR_BLEND_SRC_ALPHA: sf = a; break;
        case GR_BLEND_DST_COLOR: sf = dst[i]; break;
        case GR_BLEND_DST_ALPHA: sf = da; break;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA: sf = 255 - a; break;
        case GR_BLEND_ONE_MINUS_DST_COLOR: sf = 255 - dst[i]; break;
        case GR_BLEND_ONE_MINUS_DST_ALPHA: sf = 255 - da; break;
        case GR_BLEND_ALPHA_SATURATE: sf = a < 255 - da ? a : 255 - da; break;
        default: sf = 255; break;
      }
      switch (s->df) {
        case GR_BLEND_ZERO: df = 0; break;
        case GR_BLEND_SRC_ALPHA: df = a; break;
        case GR_BLEND_SRC_COLOR: df = src[i]; break;
        case GR_BLEND_DST_ALPHA: df = da; break;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA: df = 255 - a; break;
        case GR_BLEND_ONE_MINUS_SRC_COLOR: df = 255 - src[i]; break;
        case GR_BLEND_ONE_MINUS_DST_ALPHA: df = 255 - da; break;
        case GR_BLEND_PREFOG_COLOR: df = pre[i]; break;
        default: df = 255; break;
      }
      out[i] = gld_clamp255(gld_scale(src[i], sf) + gld_scale(dst[i], df));
    }
    r = out[0];
    g = out[1];
    b = out[2];
  }
  if (s->color_write && cpix) *cpix = (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  if (s->depth_write && dpix) *dpix = (uint16_t)depth;
  return s->color_write || s->depth_write;
}

// The general combine units, for modes without a fast form.
static int gld_local_alpha(const GLD_setup *s, int ia, int depth) {
  return s->ac_local == GR_COMBINE_LOCAL_ITERATED ? ia
         : (s->ac_local == GR_COMBINE_LOCAL_CONSTANT ? s->constant.a : depth >> 8);
}

static int gld_alpha_generic(const GLD_setup *s, int ia, int ta, int depth) {
  int la = gld_local_alpha(s, ia, depth);
  int oa = s->ac_other == GR_COMBINE_OTHER_ITERATED ? ia
           : (s->ac_other == GR_COMBINE_OTHER_TEXTURE ? ta : s->constant.a);
  int af = gld_factor(s->ac_factor, la, oa, la, ta, ta);
  int a = gld_clamp255(gld_combine(s->ac_fn, af, la, oa, la));
  return s->ac_invert ? 255 - a : a;
}

static void gld_color_generic(const GLD_setup *s, int ir, int ig, int ib, int ia, uint32_t tex,
                              int depth, int out[3]) {
  const GLD_rgba &k = s->constant;
  int ta = (int)(tex >> 24);
  int t[3] = {(int)(tex >> 16) & 0xff, (int)(tex >> 8) & 0xff, (int)tex & 0xff};
  int it[3] = {ir, ig, ib}, kc[3] = {k.r, k.g, k.b};
  int la = gld_local_alpha(s, ia, depth);
  int coa = s->cc_other == GR_COMBINE_OTHER_ITERATED ? ia
            : (s->cc_other == GR_COMBINE_OTHER_TEXTURE ? ta : k.a);
  for (int i = 0; i < 3; i++) {
    int l = s->cc_local == GR_COMBINE_LOCAL_ITERATED ? it[i]
            : (s->cc_local == GR_COMBINE_LOCAL_CONSTANT ? kc[i] : depth >> 8);
    int o = s->cc_other == GR_COMBINE_OTHER_ITERATED ? it[i]
            : (s->cc_other == GR_COMBINE_OTHER_TEXTURE ? t[i] : kc[i]);
    int c = gld_clamp255(gld_combine(s->cc_fn, gld_factor(s->cc_factor, l, coa, la, ta, t[i]), l, o, la));
    out[i] = s->cc_invert ? 255 - c : c;
  }
}

static inline bool gld_shade(GLD_setup *s, uint16_t *cpix, uint16_t *dpix, const float *v) {
  int wdepth = s->need_wdepth ? GLD_w_depth(v[GLD_A_OOW]) : 0;
  int depth = 0;
  if (s->depth_mode != GR_DEPTHBUFFER_DISABLE) {
    if (s->depth_mode == GR_DEPTHBUFFER_ZBUFFER || s->depth_mode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS) {
      float z = v[GLD_A_OOZ];
      depth = !(z > 0.0f) ? 0 : (z >= 65535.0f ? 65535 : (int)z);
    } else {
      depth = wdepth;
    }
    depth += s->depth_bias;
    depth = depth < 0 ? 0 : (depth > 65535 ? 65535 : depth);
    if (dpix && !gld_compare(s->depth_func, depth, *dpix)) return false;
  }
  int ir = gld_fclamp255(v[GLD_A_R]), ig = gld_fclamp255(v[GLD_A_G]);
  int ib = gld_fclamp255(v[GLD_A_B]), ia = gld_fclamp255(v[GLD_A_A]);
  uint32_t tex = 0;
  if (s->need_texture) {
    uint32_t up = 0;
    if (s->tmu[1].active) up = gld_tmu_eval(s->tmu[1], v + GLD_A_S1, 0);
    if (s->tmu[0].active) tex = gld_tmu_eval(s->tmu[0], v + GLD_A_S0, up);
  }
  int tr = (int)(tex >> 16) & 0xff, tg = (int)(tex >> 8) & 0xff, tb = (int)tex & 0xff;
  int ta = (int)(tex >> 24);
  int r, g, b, a;
  switch (s->ac_kind) {
    case GLD_AC_ITERATED: a = ia; break;
    case GLD_AC_TEXTURE_TIMES_ITERATED: a = gld_scale(ta, ia); break;
    case GLD_AC_TEXTURE: a = ta; break;
    default: a = gld_alpha_generic(s, ia, ta, depth); break;
  }
  switch (s->cc_kind) {
    case GLD_CC_ITERATED:
      r = ir;
      g = ig;
      b = ib;
      break;
    case GLD_CC_TEXTURE_TIMES_ITERATED:
      r = gld_scale(tr, ir);
      g = gld_scale(tg, ig);
      b = gld_scale(tb, ib);
      break;
    case GLD_CC_TEXTURE:
      r = tr;
      g = tg;
      b = tb;
      break;
    default: {
      int rgb[3];
      gld_color_generic(s, ir, ig, ib, ia, tex, depth, rgb);
      r = rgb[0];
      g = rgb[1];
      b = rgb[2];
      break;
    }
  }
  if (s->chroma && r == s->chroma_key.r && g == s->chroma_key.g && b == s->chroma_key.b) return false;
  int fog_alpha = s->fog == 2 ? s->fog_lut[wdepth] : (s->fog == 1 ? ia : 0);
  return gld_tail(s, cpix, dpix, r, g, b, a, fog_alpha, depth);
}

bool GLD_shade(GLD_setup *s, uint16_t *cpix, uint16_t *dpix, const float *v) {
  s->tmu[0].lod_left = s->tmu[1].lod_left = 0;
  return gld_shade(s, cpix, dpix, v);
}

void GLD_span(GLD_setup *s, uint16_t *cp, uint16_t *dp, int count, float *attr, const float *dx) {
  s->tmu[0].lod_left = s->tmu[1].lod_left = 0;
  uint64_t written = 0;
  for (int i = 0; i < count; i++) {
    if (gld_shade(s, cp, dp, attr)) written++;
    for (int k = 0; k < GLD_A_COUNT; k++) attr[k] += dx[k];
    cp++;
    if (dp) dp++;
  }
  s->written += written;
}

void GLD_tri_general(GLD_setup *s, GLD_tri *t) {
  float attr[GLD_A_COUNT];
  GLD_walk_rows(*s, *t, [&](int64_t row, int64_t xl, int count) {
    float cx = GLD_pixel_offset(xl, t->x0), cy = GLD_pixel_offset(row, t->y0);
    for (int k = 0; k < GLD_A_COUNT; k++)
      attr[k] = GLD_plane_at(t->a0[k], t->dx[k], t->dy[k], cx, cy);
    size_t at = (size_t)row * s->pitch + (size_t)xl;
    GLD_span(s, s->cbuf + at, s->dbuf ? s->dbuf + at : nullptr, count, attr, t->dx);
  });
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

// Clears a TMU's set-up with plain vector stores. Both units' set-ups are
// cleared at every texture change, and a clearing memset of this size is
// expanded into a string store whose start-up took half of the unit's set-up.
static inline void gld_clear_tmu_setup(GLD_tmu_setup &T) {
#if defined(__SSE2__)
  static_assert(sizeof T % 16 == 0, "whole vector stores");
  __m128i *p = reinterpret_cast<__m128i *>(&T);
#pragma GCC unroll 32
  for (size_t k = 0; k < sizeof T / 16; k++) _mm_storeu_si128(p + k, _mm_setzero_si128());
#else
  memset(&T, 0, sizeof T);
#endif
}

static void gld_setup_tmu(GLD_board *b, GLD_setup *s, int t, bool active) {
  GLD_tmu_setup &T = s->tmu[t];
  gld_clear_tmu_setup(T);
  if (!active || t >= b->profile.tmu_count) return;
  const KRV_glide_tmu_state &st = b->state.tmu[t];
  T.active = 1;
  T.tmu = &b->tmu[t];
  T.src = &b->tmu[t].source;
  T.st = &st;
  T.rgb_fn = st.rgb_function;
  T.rgb_factor = st.rgb_factor;
  T.alpha_fn = st.alpha_function;
  T.alpha_factor = st.alpha_factor;
  T.rgb_invert = st.rgb_invert;
  T.alpha_invert = st.alpha_invert;
  T.lod_bias = st.lod_bias;
  T.ncc = st.ncc_table;
  bool uses_local = gld_fn_uses_local(st.rgb_function) || gld_fn_uses_local(st.alpha_function) ||
                    gld_factor_is(st.rgb_factor, 1) || gld_factor_is(st.rgb_factor, 3) ||
                    gld_factor_is(st.alpha_factor, 1) || gld_factor_is(st.alpha_factor, 3);
  T.sample = uses_local && T.src->valid;
  T.kind = GLD_TMU_GENERIC;
  if (!st.rgb_invert && !st.alpha_invert) {
    if (st.rgb_function == GR_COMBINE_FUNCTION_LOCAL && st.alpha_function == GR_COMBINE_FUNCTION_LOCAL)
      T.kind = GLD_TMU_LOCAL;
    if (st.rgb_function == GR_COMBINE_FUNCTION_SCALE_OTHER && st.rgb_factor == GR_COMBINE_FACTOR_ONE &&
        st.alpha_function == GR_COMBINE_FUNCTION_SCALE_OTHER && st.alpha_factor == GR_COMBINE_FACTOR_ONE)
      T.kind = GLD_TMU_OTHER;
  }
  bool lod_factor = gld_factor_is(st.rgb_factor, 4) || gld_factor_is(st.rgb_factor, 5) ||
                    gld_factor_is(st.alpha_factor, 4) || gld_factor_is(st.alpha_factor, 5);
  T.need_detail = gld_factor_is(st.rgb_factor, 4) || gld_factor_is(st.alpha_factor, 4);
  T.filter = gld_filters[T.src->format & 15];
  T.need_lod = T.sample && ((st.mipmap_mode != GR_MIPMAP_DISABLE &&
                             T.src->small_lod > T.src->large_lod) ||
                            st.min_filter != st.mag_filter || lod_factor);
  T.quick = !st.lod_blend;
  T.quick_mip = st.mipmap_mode != GR_MIPMAP_DISABLE && T.src->small_lod > T.src->large_lod;
  T.quick_large = T.src->large_lod;
  T.quick_small = T.src->small_lod;
  T.quick_min = st.min_filter;
  T.quick_mag = st.mag_filter;
  T.quick_valid = 0;
  T.blend_valid = 0;
  T.lod = -100.0f;
  if (T.sample) GLD_choose_level(T, T.lod);  // kept for the primitive when the LOD is not needed
}

static bool gld_tmu_uses_other(const KRV_glide_tmu_state &st) {
  return gld_fn_uses_other(st.rgb_function) || gld_fn_uses_other(st.alpha_function) ||
         gld_factor_is(st.rgb_factor, 2) || gld_factor_is(st.alpha_factor, 2);
}

bool GLD_setup_begin(GLD_board *b, GLD_setup *s) {
  if (!b || !b->open) return false;
  const KRV_glide_state &st = b->state;
  s->b = b;
  s->pitch = b->pitch;
  s->cbuf = GLD_color_buffer(b, st.render_buffer);
  s->dbuf = b->depth;
  FxU32 w = (FxU32)b->width, h = (FxU32)b->height;
  int x0 = (int)(st.clip_min_x < w ? st.clip_min_x : w);
  int x1 = (int)(st.clip_max_x < w ? st.clip_max_x : w);
  int y0 = (int)(st.clip_min_y < h ? st.clip_min_y : h);
  int y1 = (int)(st.clip_max_y < h ? st.clip_max_y : h);
  if (b->origin == GR_ORIGIN_LOWER_LEFT) {
    int t = b->height - y1;
    y1 = b->height - y0;
    y0 = t;
  }
  s->clip_x0 = x0;
  s->clip_x1 = x1;
  s->clip_r0 = y0;
  s->clip_r1 = y1;
  if (x0 >= x1 || y0 >= y1) return false;
  s->depth_mode = b->depth ? st.depth_mode : GR_DEPTHBUFFER_DISABLE;
  s->depth_func = st.depth_function;
  s->depth_write = s->depth_mode != GR_DEPTHBUFFER_DISABLE && st.depth_mask;
  s->depth_bias = (st.depth_mode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS ||
                   st.depth_mode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS || st.depth_bias)
                      ? st.depth_bias
                      : 0;
  s->color_write = st.color_mask_rgb && s->cbuf;
  s->cc_fn = st.cc_function;
  s->cc_factor = st.cc_factor;
  s->cc_local = st.cc_local;
  s->cc_other = st.cc_other;
  s->cc_invert = st.cc_invert;
  s->ac_fn = st.ac_function;
  s->ac_factor = st.ac_factor;
  s->ac_local = st.ac_local;
  s->ac_other = st.ac_other;
  s->ac_invert = st.ac_invert;
  s->constant = GLD_unpack_color(b->color_format, st.constant_color);
  s->cc_kind = GLD_CC_GENERIC;
  if (!st.cc_invert) {
    bool local_it = st.cc_local == GR_COMBINE_LOCAL_ITERATED;
    if (st.cc_function == GR_COMBINE_FUNCTION_LOCAL && local_it) s->cc_kind = GLD_CC_ITERATED;
    if (st.cc_function == GR_COMBINE_FUNCTION_SCALE_OTHER && st.cc_other == GR_COMBINE_OTHER_TEXTURE) {
      if (st.cc_factor == GR_COMBINE_FACTOR_ONE) s->cc_kind = GLD_CC_TEXTURE;
      if (st.cc_factor == GR_COMBINE_FACTOR_LOCAL && local_it) s->cc_kind = GLD_CC_TEXTURE_TIMES_ITERATED;
    }
  }
  s->ac_kind = GLD_AC_GENERIC;
  if (!st.ac_invert && st.ac_local == GR_COMBINE_LOCAL_ITERATED) {
    if (st.ac_function == GR_COMBINE_FUNCTION_LOCAL) s->ac_kind = GLD_AC_ITERATED;
    if (st.ac_function == GR_COMBINE_FUNCTION_SCALE_OTHER && st.ac_other == GR_COMBINE_OTHER_TEXTURE &&
        (st.ac_factor == GR_COMBINE_FACTOR_LOCAL || st.ac_factor == GR_COMBINE_FACTOR_LOCAL_ALPHA))
      s->ac_kind = GLD_AC_TEXTURE_TIMES_ITERATED;
  }
  if (!st.ac_invert && st.ac_function == GR_COMBINE_FUNCTION_SCALE_OTHER &&
      st.ac_other == GR_COMBINE_OTHER_TEXTURE && st.ac_factor == GR_COMBINE_FACTOR_ONE)
    s->ac_kind = GLD_AC_TEXTURE;
  bool cc_tex = (st.cc_other == GR_COMBINE_OTHER_TEXTURE &&
                 (gld_fn_uses_other(st.cc_function) || gld_factor_is(st.cc_factor, 2))) ||
                gld_factor_is(st.cc_factor, 4) || gld_factor_is(st.cc_factor, 5) ||
                gld_factor_is(st.ac_factor, 4) || gld_factor_is(st.ac_factor, 5);
  bool ac_tex = st.ac_other == GR_COMBINE_OTHER_TEXTURE &&
                (gld_fn_uses_other(st.ac_function) || gld_factor_is(st.ac_factor, 2));
  s->need_texture = (cc_tex || ac_tex) && b->profile.tmu_count > 0;
  bool tmu0 = s->need_texture;
  bool tmu1 = tmu0 && b->profile.tmu_count > 1 && gld_tmu_uses_other(st.tmu[0]);
  gld_setup_tmu(b, s, 0, tmu0);
  gld_setup_tmu(b, s, 1, tmu1);
  s->chroma = st.chromakey_mode == GR_CHROMAKEY_ENABLE;
  s->chroma_key = GLD_unpack_color(b->color_format, st.chromakey_value);
  s->alpha_func = st.alpha_test_function;
  s->alpha_ref = st.alpha_test_ref;
  int fog = st.fog_mode & 0xff;
  s->fog = fog == GR_FOG_WITH_TABLE ? 2 : (fog == GR_FOG_WITH_ITERATED_ALPHA ? 1 : 0);
  if (s->fog == 2 && b->fog_lut_dirty) GLD_fog_rebuild(b);
  s->fog_lut = b->fog_lut;
  s->fog_color = GLD_unpack_color(b->color_format, st.fog_color);
  s->need_wdepth = s->fog == 2 || s->depth_mode == GR_DEPTHBUFFER_WBUFFER ||
                   s->depth_mode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS;
  s->sf = st.blend_rgb_sf;
  s->df = st.blend_rgb_df;
  s->blend = !(s->sf == GR_BLEND_ONE && s->df == GR_BLEND_ZERO);
  s->written = 0;
  s->tri = GLD_tri_choose(s);
  return true;
}

// Everything besides the state that a set-up is made from. A texture
// source is in the state; its converted texels are named by the unit's
// texels serial.
struct GLD_setup_key {
  int front, width, height, pitch, origin, color_format, open, reference, four_pixel;
  const void *depth, *color0;
  uint32_t texels_serial[GLIDE_NUM_TMU];
};

// The triangle set-ups kept: the current one and those made for the states
// drawn with lately. A game that draws with a few textures in turn changes
// the source every few triangles, and finds the set-up for each here
// instead of making it anew.
constexpr int GLD_SETUP_KEPT = 16;

struct GLD_setup_entry {
  int valid, ok;
  uint64_t serial;  // this set-up's, from gld_setup_serials
  uint64_t last_use;
  GLD_setup_key key;
  KRV_glide_state state;
  GLD_setup setup;
  // The set-up as made: drawing inline changes its per-run choices, which
  // a set-up taken again starts from as a new one would.
  GLD_setup made;
};

struct GLD_setup_cache {
  int current;
  uint64_t clock;
  GLD_setup_entry entry[GLD_SETUP_KEPT];
};

// Serials of the set-ups made, so that a queue can tell a set-up it holds
// from the one kept now.
static uint64_t gld_setup_serials;

uint64_t GLD_setup_serial(const GLD_board *b) {
  return b->setup_cache ? b->setup_cache->entry[b->setup_cache->current].serial : 0;
}

static void gld_setup_key(const GLD_board *b, GLD_setup_key *k) {
  memset(k, 0, sizeof *k);
  k->front = b->front;
  k->width = b->width;
  k->height = b->height;
  k->pitch = b->pitch;
  k->origin = b->origin;
  k->color_format = b->color_format;
  k->open = b->open;
  k->reference = GLD_reference_path;
  k->four_pixel = GLD_four_pixel_spans;
  k->depth = b->depth;
  k->color0 = b->color[0];
  for (int t = 0; t < GLIDE_NUM_TMU; t++) k->texels_serial[t] = b->tmu[t].texels_serial;
}

// Whether the key still holds, field by field (a key built to be compared
// whole was stored in small pieces and read back in large ones, a stall at
// every triangle).
static bool gld_setup_key_holds(const GLD_board *b, const GLD_setup_key &k) {
  bool same = k.front == b->front && k.width == b->width && k.height == b->height &&
              k.pitch == b->pitch && k.origin == b->origin && k.color_format == b->color_format &&
              k.open == b->open && k.reference == GLD_reference_path &&
              k.four_pixel == GLD_four_pixel_spans && k.depth == b->depth &&
              k.color0 == b->color[0];
  for (int t = 0; t < GLIDE_NUM_TMU; t++)
    same = same && k.texels_serial[t] == b->tmu[t].texels_serial;
  return same;
}

// Whether a kept set-up was made from the board's state as it is: the
// texture units' part first, where states drawn with in turn differ.
static bool gld_setup_entry_holds(const GLD_board *b, const GLD_setup_entry &e) {
  return e.valid && gld_setup_key_holds(b, e.key) &&
         memcmp(b->state.tmu, e.state.tmu, sizeof e.state.tmu) == 0 &&
         memcmp(&b->state, &e.state, sizeof e.state) == 0;
}

// A kept set-up taken again: what making it would have done besides the
// set-up itself. The fog table may have been written since; the converted
// texels it samples count as used now.
static void gld_setup_reuse(GLD_board *b, GLD_setup_entry &e) {
  memcpy(&e.setup, &e.made, sizeof e.setup);
  if (e.ok && e.setup.fog == 2 && b->fog_lut_dirty) GLD_fog_rebuild(b);
  for (int t = 0; t < GLIDE_NUM_TMU; t++) {
    const GLD_texcache_entry *used = e.setup.tmu[t].cache;
    if (!used) continue;
    GLD_texcache &tc = b->tmu[t].cache;
    tc.clock++;
    tc.entry[used - tc.entry].last_use = tc.clock;
  }
}

GLD_setup *GLD_setup_triangle(GLD_board *b) {
  GLD_setup_cache *c = b->setup_cache;
  if (!c) {
    c = (GLD_setup_cache *)calloc(1, sizeof *c);
    if (!c) abort();
    b->setup_cache = c;
  }
  GLD_setup_entry *e = &c->entry[c->current];
  // The state is compared only when something may have written it since
  // the last comparison.
  bool holds = e->valid && gld_setup_key_holds(b, e->key);
  if (holds && b->state_written) holds = memcmp(&b->state, &e->state, sizeof e->state) == 0;
  b->state_written = 0;
  if (!holds) {
    int found = -1, pick = 0;
    for (int i = 0; i < GLD_SETUP_KEPT && found < 0; i++) {
      const GLD_setup_entry &k = c->entry[i];
      if (i != c->current && gld_setup_entry_holds(b, k)) found = i;
      // Else a free entry, or the one unused for longest.
      const GLD_setup_entry &p = c->entry[pick];
      if (p.valid && (!k.valid || k.last_use < p.last_use)) pick = i;
    }
    if (found >= 0) {
      c->current = found;
      e = &c->entry[found];
      gld_setup_reuse(b, *e);
    } else {
      c->current = pick;
      e = &c->entry[pick];
      e->ok = GLD_setup_begin(b, &e->setup);
      e->serial = ++gld_setup_serials;
      // Making the set-up may convert a texture (and so move the serial).
      gld_setup_key(b, &e->key);
      memcpy(&e->state, &b->state, sizeof e->state);
      memcpy(&e->made, &e->setup, sizeof e->made);
      e->valid = 1;
    }
  }
  e->last_use = ++c->clock;
  if (!e->ok) return nullptr;
  e->setup.written = 0;
  return &e->setup;
}

void GLD_setup_cache_free(GLD_board *b) {
  free(b->setup_cache);
  b->setup_cache = nullptr;
}

void GLD_vertex_attrs(const GLD_board *b, const GrVertex *v, float out[GLD_A_COUNT]) {
  FxU32 hint = b->state.stw_hint;
  out[GLD_A_R] = v->r;
  out[GLD_A_G] = v->g;
  out[GLD_A_B] = v->b;
  out[GLD_A_A] = v->a;
  out[GLD_A_OOZ] = v->ooz;
  out[GLD_A_OOW] = v->oow;
  out[GLD_A_S0] = v->tmuvtx[0].sow;
  out[GLD_A_T0] = v->tmuvtx[0].tow;
  out[GLD_A_Q0] = (hint & GR_STWHINT_W_DIFF_TMU0) ? v->tmuvtx[0].oow : v->oow;
  bool st1 = (hint & GR_STWHINT_ST_DIFF_TMU1) != 0;
  out[GLD_A_S1] = st1 ? v->tmuvtx[1].sow : out[GLD_A_S0];
  out[GLD_A_T1] = st1 ? v->tmuvtx[1].tow : out[GLD_A_T0];
  out[GLD_A_Q1] = (hint & GR_STWHINT_W_DIFF_TMU1) ? v->tmuvtx[1].oow : out[GLD_A_Q0];
}

// A frame-buffer pixel through the pipeline: clip window, depth test, alpha
// test, blending and the masks; no texture, combine or fog.
void GLD_pipeline_lfb_pixel(GLD_setup *s, bool has_color, int x, int row, int r, int g, int bl,
                            int a, int depth) {
  if (x < s->clip_x0 || x >= s->clip_x1 || row < s->clip_r0 || row >= s->clip_r1) return;
  size_t at = (size_t)row * s->pitch + x;
  uint16_t *dpix = s->dbuf ? s->dbuf + at : nullptr;
  if (s->depth_mode != GR_DEPTHBUFFER_DISABLE && dpix && !gld_compare(s->depth_func, depth, *dpix))
    return;
  uint16_t *cpix = has_color && s->cbuf ? s->cbuf + at : nullptr;
  int color_write = s->color_write;
  if (!cpix) s->color_write = 0;
  if (gld_tail(s, cpix, dpix, r, g, bl, a, 0, depth)) s->written++;
  s->color_write = color_write;
}
