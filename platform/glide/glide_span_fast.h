// Triangle shading specialised per state combination. The modes the game
// draws with most (Gouraud or textured: decal, replace or modulated; z, w
// or no depth; table or iterated fog; alpha or additive blending; alpha test
// and chroma key on or off) each get a row and span loop with every mode
// decision made at compile time, chosen from a table when the state changes
// (the set-up is kept on the board meanwhile). They compute what the general
// pipeline in glide_pixel.cpp computes, so the pixels are the same: the
// floating-point steps are the same operations in the same order (only a
// texel coordinate beyond 2^22 texels may land on another texel, see
// gld_floor_fixed), and the 8-bit colour arithmetic runs four components at
// a time in 16-bit lanes, where every intermediate of the general formulas
// fits (see gld_mul8). Textures are read from the ARGB8888 copies of
// glide_texcache.cpp, from one TMU or from the pair that blends two
// neighbouring levels by the LOD fraction (trilinear filtering split over
// the TMUs). Anything else goes through the general pipeline, as does every
// mode on a machine without SSE2.
//
// Included only by the family files (glide_span_family.cpp.in), each of
// which expands the span loop for one shade kind and depth kind.
#pragma once

#include <array>
#include <climits>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_sample.h"
#include "glide_shade.h"
#include "glide_span_kinds.h"

#if defined(__SSE2__)

static inline void gld_run_load(const GLD_tmu_setup &T, GLD_run *r) {
  const GLD_level &lv = *T.run_level;
  r->texels = T.run_texels;
  r->width = lv.width;
  r->wshift = __builtin_ctz((unsigned)lv.width);
  r->wmask = lv.wmask;
  r->hmask = lv.hmask;
  r->bilinear = T.run_filter != GR_TEXTUREFILTER_POINT_SAMPLED;
  r->clamp_s = T.st->clamp_s;
  r->clamp_t = T.st->clamp_t;
  r->scale = _mm_set1_ps(T.run_scale);
}

// gld_scale per lane: x * (f + f / 128) / 256 with x, f in 0..255; the
// product is at most 255 * 256, so it fits a 16-bit lane.
static inline __m128i gld_mul8(__m128i x, __m128i f) {
  return _mm_srli_epi16(_mm_mullo_epi16(x, _mm_add_epi16(f, _mm_srli_epi16(f, 7))), 8);
}

// c + gld_scale(k - c, f) per lane, as (c * (256 - f') + k * f') / 256 with
// f' = f + f / 128: the same value (256 c is a whole multiple of 256), every
// term non-negative and below 2^16.
// Each component and the fog colour's are interleaved so that one
// multiply-add of 16-bit pairs forms the sum; w is gld_weight_pair(f).
static inline __m128i gld_toward8(__m128i c, __m128i k, __m128i w) {
  __m128i sum = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(c, k), w), 8);
  return _mm_packs_epi32(sum, sum);
}

// RGB565 of 16-bit lanes b, g, r (0..255): the kept bits of each placed
// apart by one multiply-add, r << 11 | g << 6 | b, and shifted down by 3.
static inline uint16_t gld_pack565(__m128i c) {
  __m128i kept = _mm_and_si128(c, _mm_setr_epi16(0xf8, 0xfc, 0xf8, 0, 0, 0, 0, 0));
  __m128i v = _mm_madd_epi16(kept, _mm_setr_epi16(1, 64, 2048, 0, 0, 0, 0, 0));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 1));
  return (uint16_t)((uint32_t)_mm_cvtsi128_si32(v) >> 3);
}

// The second TMU of a blended pair: its s, t, q stepped along the span,
// its gradients, its run of pixels and the factor code TMU 0 blends with.
struct GLD_pair {
  __m128 stq0, dstq, dstq_y;
  GLD_lod_gradients grads;
  int lod_fraction_inverted;  // GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION
  int same_coords;            // TMU 1's s, t, q planes and LOD bias are TMU 0's
};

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

static inline float gld_lane(__m128 v, int i) {
  float f[4];
  _mm_storeu_ps(f, v);
  return f[i];
}

template <int SK, int DM, int FG, int BL, bool TESTS>
static void gld_tri_fast(GLD_setup *s, GLD_tri *t) {
  constexpr bool textured = SK != GLD_SK_ITERATED;
  constexpr bool need_w = DM == GLD_DM_W || FG == GLD_FG_TABLE;
  GLD_tmu_setup &T = s->tmu[0];
  // Iterated colour in texel lane order (b, g, r, a); s, t, q of TMU 0 and
  // 1/w together. Each lane starts and steps exactly as the general loop's
  // value does.
  const float *a0 = t->a0, *dx = t->dx, *dy = t->dy;
  const __m128 col0 = _mm_setr_ps(a0[GLD_A_B], a0[GLD_A_G], a0[GLD_A_R], a0[GLD_A_A]);
  const __m128 dcol = _mm_setr_ps(dx[GLD_A_B], dx[GLD_A_G], dx[GLD_A_R], dx[GLD_A_A]);
  const __m128 dcol_y = _mm_setr_ps(dy[GLD_A_B], dy[GLD_A_G], dy[GLD_A_R], dy[GLD_A_A]);
  const __m128 stqw0 = _mm_setr_ps(a0[GLD_A_S0], a0[GLD_A_T0], a0[GLD_A_Q0], a0[GLD_A_OOW]);
  const __m128 dstqw = _mm_setr_ps(dx[GLD_A_S0], dx[GLD_A_T0], dx[GLD_A_Q0], dx[GLD_A_OOW]);
  const __m128 dstqw_y = _mm_setr_ps(dy[GLD_A_S0], dy[GLD_A_T0], dy[GLD_A_Q0], dy[GLD_A_OOW]);
  const float z0 = a0[GLD_A_OOZ], dz = dx[GLD_A_OOZ], dz_y = dy[GLD_A_OOZ];
  const int depth_func = s->depth_func, depth_bias = s->depth_bias, depth_write = s->depth_write;
  const int alpha_func = s->alpha_func, alpha_ref = s->alpha_ref;
  const int chroma = s->chroma;
  const uint32_t key =
      (uint32_t)s->chroma_key.r << 16 | (uint32_t)s->chroma_key.g << 8 | (uint32_t)s->chroma_key.b;
  const __m128i fog_color = _mm_setr_epi16((short)s->fog_color.b, (short)s->fog_color.g,
                                           (short)s->fog_color.r, 0, 0, 0, 0, 0);
  const uint8_t *fog_lut = s->fog_lut;
  const bool need_lod = T.need_lod;
  const GLD_lod_gradients grads = GLD_lod_gradients_of(T);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), c255 = _mm_set1_ps(255.0f);
  const __m128i rgb_lanes = _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0);
  GLD_run run{}, run1{};
  GLD_pair_run prun{};
  // Trilinear pair: TMU 1 samples the other parity's level and TMU 0
  // blends its own texel toward it by the LOD fraction.
  GLD_tmu_setup &U = s->tmu[1];
  const bool pair = textured && U.active;
  GLD_pair P{};
  if constexpr (textured) {
    gld_run_load(T, &run);
    if (pair) {
      gld_run_load(U, &run1);
      prun = gld_pair_run(run, run1);
      P.stq0 = _mm_setr_ps(a0[GLD_A_S1], a0[GLD_A_T1], a0[GLD_A_Q1], 0.0f);
      P.dstq = _mm_setr_ps(dx[GLD_A_S1], dx[GLD_A_T1], dx[GLD_A_Q1], 0.0f);
      P.dstq_y = _mm_setr_ps(dy[GLD_A_S1], dy[GLD_A_T1], dy[GLD_A_Q1], 0.0f);
      P.grads = GLD_lod_gradients_of(U);
      P.lod_fraction_inverted = (T.rgb_factor & 8) != 0;
      // The back end usually gives both TMUs the same coordinates: then
      // TMU 1's 1/q, s/q, t/q and level of detail are TMU 0's, worked out
      // once (the same operations on the same values).
      auto same3 = [](const float *v, int i, int j) { return memcmp(v + i, v + j, 3 * sizeof(float)) == 0; };
      P.same_coords = same3(a0, GLD_A_S0, GLD_A_S1) && same3(dx, GLD_A_S0, GLD_A_S1) &&
                      same3(dy, GLD_A_S0, GLD_A_S1) && memcmp(&T.lod_bias, &U.lod_bias, sizeof(float)) == 0;
    }
  }
  // TMU 0's blend factor, worked out again only when the level of detail is.
  auto blend_weight_now = [&] {
    return gld_blend_weight(P.lod_fraction_inverted ? 255 - T.run_frac : T.run_frac);
  };
  __m128i blend_w = pair ? blend_weight_now() : _mm_setzero_si128();
  const bool own_coords1 = pair && !P.same_coords;  // TMU 1 divides for itself
  uint64_t written = 0;
  GLD_walk_rows(*s, *t, [&](int64_t row, int64_t xl, int count) {
    // As T.lod_left in the general loop: counts shaded pixels. Without a
    // level of detail to work out, a count no row reaches.
    int lod_left = need_lod ? 0 : INT_MAX;
    const float cx = GLD_pixel_offset(xl, t->x0), cy = GLD_pixel_offset(row, t->y0);
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy);
    __m128 col = GLD_plane_at(col0, dcol, dcol_y, vcx, vcy);
    __m128 stqw = GLD_plane_at(stqw0, dstqw, dstqw_y, vcx, vcy);
    __m128 stq1 = zero;
    if (pair) stq1 = GLD_plane_at(P.stq0, P.dstq, P.dstq_y, vcx, vcy);
    float z = GLD_plane_at(z0, dz, dz_y, cx, cy);
    size_t at = (size_t)row * s->pitch + (size_t)xl;
    uint16_t *cp = s->cbuf + at;
    uint16_t *dp = s->dbuf ? s->dbuf + at : nullptr;
    int row_written = 0;  // a local the loop keeps in a register
    for (int i = 0; i < count; i++) {
      do {
        // 1/q (0 for q = 0, as the general sampler takes it) and 1/w.
        __m128 inv = zero;
        float oow = 0.0f, w = 0.0f;
        if constexpr (textured || need_w) {
          __m128 den = _mm_shuffle_ps(stqw, stqw, _MM_SHUFFLE(3, 2, 2, 2));
          inv = _mm_and_ps(_mm_div_ps(one, den), _mm_cmpneq_ps(den, zero));
          oow = gld_lane(stqw, 3);
          w = gld_lane(inv, 3);
        }
        int wdepth = 0;
        if constexpr (need_w) wdepth = gld_w_code(oow, w);
        int depth = 0;
        if constexpr (DM != GLD_DM_NONE) {
          if constexpr (DM == GLD_DM_Z) depth = !(z > 0.0f) ? 0 : (z >= 65535.0f ? 65535 : (int)z);
          else depth = wdepth;
          if (depth_bias) {
            depth += depth_bias;
            depth = depth < 0 ? 0 : (depth > 65535 ? 65535 : depth);
          }
          if (!GLD_cmp_bits(depth_func, depth, dp[i])) break;
        }
        // Iterated colour clamped to 0..255 (a NaN to 0) and truncated.
        __m128i it = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(col, zero), c255));
        it = _mm_packs_epi32(it, it);
        __m128i c = it;
        if constexpr (textured) {
          __m128 uv = _mm_mul_ps(stqw, _mm_shuffle_ps(inv, inv, 0));  // s / q, t / q
          __m128 uv1 = uv, inv1 = inv;
          if (own_coords1) {
            __m128 den1 = _mm_shuffle_ps(stq1, stq1, _MM_SHUFFLE(2, 2, 2, 2));
            inv1 = _mm_and_ps(_mm_div_ps(one, den1), _mm_cmpneq_ps(den1, zero));
            uv1 = _mm_mul_ps(stq1, inv1);
          }
          {  // for the pair, TMU 1 needs the level of detail exactly when TMU 0 does
            if (__builtin_expect(lod_left > 0, 1)) {
              lod_left--;
            } else {
              // A new run of pixels. TMU 1's level of detail first, as the
              // general pipeline evaluates the units (the samples depend on
              // nothing the other unit does).
              lod_left = GLD_LOD_RUN - 1;
              float lod1 = 0.0f;
              if (pair) {
                lod1 = GLD_lod_at(P.grads, gld_lane(uv1, 0), gld_lane(uv1, 1), gld_lane(inv1, 0));
                U.lod = lod1;
                if (GLD_run_to_lod(U, lod1)) {
                  gld_run_load(U, &run1);
                  prun = gld_pair_run(run, run1);
                }
              }
              float lod = pair && P.same_coords
                              ? lod1
                              : GLD_lod_at(grads, gld_lane(uv, 0), gld_lane(uv, 1), gld_lane(inv, 0));
              T.lod = lod;
              if (GLD_run_to_lod(T, lod)) {
                gld_run_load(T, &run);
                if (pair) prun = gld_pair_run(run, run1);
              }
              if (pair) blend_w = blend_weight_now();
            }
          }
          __m128i tex;
          if (pair) {
            if (prun.usable) {
              tex = gld_sample_pair(prun, uv, uv1, blend_w);
            } else {
              __m128i other = gld_sample(run1, _mm_mul_ps(uv1, run1.scale));
              tex = gld_blend8(gld_sample(run, _mm_mul_ps(uv, run.scale)), other, blend_w);
            }
          } else {
            tex = gld_sample(run, _mm_mul_ps(uv, run.scale));
          }
          if constexpr (SK == GLD_SK_REPLACE) {
            c = tex;
          } else if constexpr (SK == GLD_SK_MODULATE_RGB_TEXTURE_ALPHA) {
            c = _mm_or_si128(_mm_and_si128(rgb_lanes, gld_mul8(tex, it)),
                             _mm_andnot_si128(rgb_lanes, tex));
          } else if constexpr (SK == GLD_SK_DECAL) {
            c = _mm_or_si128(_mm_and_si128(rgb_lanes, tex), _mm_andnot_si128(rgb_lanes, it));
          } else if constexpr (SK == GLD_SK_DECAL_ALPHA) {
            c = _mm_or_si128(_mm_and_si128(rgb_lanes, tex),
                             _mm_andnot_si128(rgb_lanes, gld_mul8(tex, it)));
          } else if constexpr (SK == GLD_SK_MODULATE_RGB) {
            c = _mm_or_si128(_mm_and_si128(rgb_lanes, gld_mul8(tex, it)),
                             _mm_andnot_si128(rgb_lanes, it));
          } else {
            c = gld_mul8(tex, it);
          }
        }
        uint32_t argb = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(c, c));
        int ca = (int)(argb >> 24);
        if constexpr (TESTS) {
          if (chroma && (argb & 0xffffff) == key) break;
          if (!GLD_cmp_bits(alpha_func, ca, alpha_ref)) break;
        }
        if constexpr (FG != GLD_FG_NONE) {
          int fa = FG == GLD_FG_ITERATED ? _mm_extract_epi16(it, 3) : fog_lut[wdepth];
          c = gld_toward8(c, fog_color, gld_weight_pair(fa));
        }
        if constexpr (BL != GLD_BL_NONE) {
          int d = cp[i];
          int dr = (d >> 11) & 31, dg = (d >> 5) & 63, db = d & 31;
          __m128i dst = _mm_setr_epi16((short)((db << 3) | (db >> 2)), (short)((dg << 2) | (dg >> 4)),
                                       (short)((dr << 3) | (dr >> 2)), 0, 0, 0, 0, 0);
          if constexpr (BL == GLD_BL_ALPHA) {
            c = _mm_add_epi16(gld_mul8(c, _mm_set1_epi16((short)ca)),
                              gld_mul8(dst, _mm_set1_epi16((short)(255 - ca))));
          } else {
            c = _mm_add_epi16(c, dst);
          }
          c = _mm_min_epi16(c, _mm_set1_epi16(255));
        }
        cp[i] = gld_pack565(c);
        if constexpr (DM != GLD_DM_NONE) {
          if (depth_write) dp[i] = (uint16_t)depth;
        }
        row_written++;
      } while (false);
      col = _mm_add_ps(col, dcol);
      stqw = _mm_add_ps(stqw, dstqw);
      if (pair) stq1 = _mm_add_ps(stq1, P.dstq);
      if constexpr (DM == GLD_DM_Z) z += dz;
    }
    written += (uint64_t)row_written;
  });
  s->written += written;
}

template <int SK, int DM, size_t... I>
constexpr std::array<GLD_tri_fn, sizeof...(I)> gld_span_family_table(std::index_sequence<I...>) {
  return {gld_tri_fast<SK, DM, (int)I / 2 / GLD_BL_COUNT, (int)I / 2 % GLD_BL_COUNT, I % 2 != 0>...};
}

template <int SK, int DM>
const GLD_tri_fn *GLD_span_family() {
  static constexpr std::array<GLD_tri_fn, GLD_FAMILY_SIZE> table =
      gld_span_family_table<SK, DM>(std::make_index_sequence<GLD_FAMILY_SIZE>());
  return table.data();
}

#endif  // __SSE2__
