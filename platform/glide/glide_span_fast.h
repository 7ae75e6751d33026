// Triangle shading specialised per state combination. The modes the game
// draws with most (Gouraud or textured: decal, replace or modulated; z, w
// or no depth; table or iterated fog; alpha or additive blending; alpha test
// and chroma key on or off) each get a row and span loop with every mode
// decision made at compile time, chosen from a table when the state changes
// (the set-up is kept on the board meanwhile). They compute what the general
// pipeline in glide_pixel.cpp computes, so the pixels are the same: the
// floating-point steps are the same operations in the same order (only a
// texel coordinate beyond 2^22 texels may land on another texel, see
// gld_floor_fixed), and the 8-bit colour arithmetic runs in 16- and 32-bit
// lanes, where every intermediate of the general formulas fits (see
// gld_mul8_32). Textures are read from the ARGB8888 copies of
// glide_texcache.cpp, from one TMU or from the pair that blends two
// neighbouring levels by the LOD fraction (trilinear filtering split over
// the TMUs). Anything else goes through the general pipeline, as does every
// mode on a machine without SSE2.
//
// Included only by the family files (glide_span_family.cpp.in), each of
// which expands the span loop for one shade kind, depth kind and fog kind.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_lanes.h"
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

// The second TMU of a blended pair: its s, t, q stepped along the span,
// its gradients, its run of pixels and the factor code TMU 0 blends with.
struct GLD_pair {
  __m128 stq0, dstq, dstq_y;
  GLD_lod_gradients grads;
  int lod_fraction_inverted;  // GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION
  int same_coords;            // TMU 1's s, t, q planes and LOD bias are TMU 0's
};

// TMU 0's run of pixels for a textured triangle and, when TMU 1 is active
// (the trilinear pair: TMU 1 samples the other parity's level and TMU 0
// blends its own texel toward it by the LOD fraction), TMU 1's run, the
// pair's addressing and TMU 1's planes. Returns whether the pair is active.
// Both span widths start a triangle's texturing here.
static inline bool gld_units_start(GLD_setup *s, const GLD_tri *t, GLD_run *run, GLD_run *run1,
                                   GLD_pair_run *prun, GLD_pair *P) {
  const GLD_tmu_setup &T = s->tmu[0], &U = s->tmu[1];
  const float *a0 = t->a0, *dx = t->dx, *dy = t->dy;
  gld_run_load(T, run);
  if (!U.active) return false;
  gld_run_load(U, run1);
  *prun = gld_pair_run(*run, *run1);
  P->stq0 = _mm_setr_ps(a0[GLD_A_S1], a0[GLD_A_T1], a0[GLD_A_Q1], 0.0f);
  P->dstq = _mm_setr_ps(dx[GLD_A_S1], dx[GLD_A_T1], dx[GLD_A_Q1], 0.0f);
  P->dstq_y = _mm_setr_ps(dy[GLD_A_S1], dy[GLD_A_T1], dy[GLD_A_Q1], 0.0f);
  P->grads = GLD_lod_gradients_of(U);
  P->lod_fraction_inverted = (T.rgb_factor & 8) != 0;
  // The back end usually gives both TMUs the same coordinates: then TMU 1's
  // 1/q, s/q, t/q and level of detail are TMU 0's, worked out once (the
  // same operations on the same values).
  auto same3 = [](const float *v, int i, int j) { return memcmp(v + i, v + j, 3 * sizeof(float)) == 0; };
  P->same_coords = same3(a0, GLD_A_S0, GLD_A_S1) && same3(dx, GLD_A_S0, GLD_A_S1) &&
                   same3(dy, GLD_A_S0, GLD_A_S1) && memcmp(&T.lod_bias, &U.lod_bias, sizeof(float)) == 0;
  return true;
}

// Whether TMU 0's q plane is 1/w's, as it usually is (no STW hint): then q
// steps as 1/w does, value for value, and 1/q is 1/w, worked out once.
static inline bool gld_q_is_w(const GLD_tri *t) {
  auto same = [](const float *v) { return memcmp(v + GLD_A_Q0, v + GLD_A_OOW, sizeof(float)) == 0; };
  return same(t->a0) && same(t->dx) && same(t->dy);
}

static inline float gld_lane(__m128 v, int i) {
  float f[4];
  _mm_storeu_ps(f, v);
  return f[i];
}

// ---------------------------------------------------------------------------
// Four pixels at a time. The attributes are stepped pixel by pixel as the
// general loop steps them (one add per pixel, so each pixel sees the same
// value), then turned from one register per pixel into one register per
// attribute; everything after that works on four pixels at once in 32-bit
// lanes, with the operations of the general pipeline on each value. The
// depth test comes first: a group whose pixels all fail it is left before
// any texel is read. Texels are sampled pixel by pixel, in order, so the
// level of detail is chosen at the same pixels as in the general loop.
// ---------------------------------------------------------------------------

// gld_w_code per lane.
static inline __m128i gld_w_code4(__m128 oow, __m128 w) {
  const __m128i ffff = _mm_set1_epi32(0xffff);
  __m128i bits = _mm_castps_si128(w);
  __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff)),
                            _mm_set1_epi32(127));
  __m128i code = _mm_or_si128(_mm_slli_epi32(e, 12),
                              _mm_and_si128(_mm_srli_epi32(bits, 11), _mm_set1_epi32(0xfff)));
  code = gld_select(_mm_cmpgt_epi32(e, _mm_set1_epi32(15)), ffff, code);
  code = _mm_and_si128(code, _mm_castps_si128(_mm_cmpge_ps(w, _mm_set1_ps(1.0f))));
  return gld_select(_mm_castps_si128(_mm_cmpgt_ps(oow, _mm_setzero_ps())), code, ffff);
}

// gld_mul8 on 32-bit lanes holding 0..255 (the products fit the low 16 bits).
static inline __m128i gld_mul8_32(__m128i x, __m128i f) {
  return _mm_srli_epi32(_mm_mullo_epi16(x, _mm_add_epi32(f, _mm_srli_epi32(f, 7))), 8);
}

// The deepest (largest) of the depth values p[0 .. n - 1].
static inline int gld_deepest(const uint16_t *p, int n) {
  const __m128i flip = _mm_set1_epi16((short)0x8000);
  __m128i most = _mm_set1_epi16((short)0x8000);  // 0, flipped
  int i = 0;
  for (; i + 8 <= n; i += 8)
    most = _mm_max_epi16(most, _mm_xor_si128(_mm_loadu_si128((const __m128i *)(p + i)), flip));
  most = _mm_max_epi16(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(1, 0, 3, 2)));
  most = _mm_max_epi16(most, _mm_shuffle_epi32(most, _MM_SHUFFLE(2, 3, 0, 1)));
  most = _mm_max_epi16(most, _mm_shufflelo_epi16(most, _MM_SHUFFLE(2, 3, 0, 1)));
  int deepest = (_mm_cvtsi128_si32(most) & 0xffff) ^ 0x8000;
  for (; i < n; i++) deepest = p[i] > deepest ? p[i] : deepest;
  return deepest;
}

// Whether the w-buffer test (func passing at most less and equal) fails at
// every pixel j .. count - 1 of a row whose 1/w starts at o0 and is stepped
// by d a pixel, one float add at a time, against the depths dp[0 ..]. The
// stepped values lie on their exact line within far less than the margin
// here (count adds move a value by at most count / 2^23 of the largest),
// so the bound's code is at most any pixel's: the code never falls as 1/w
// falls (GLD_w_depth), nor with the bias added and clamped. Such pixels
// would leave both buffers as they are, so the span loop need not step to
// them.
static inline bool gld_w_hidden(float o0, float d, int j, int count, int bias, int func,
                                const uint16_t *dp) {
  const double a = (double)o0 + (double)j * d, b = (double)o0 + (double)(count - 1) * d;
  double big = fabs((double)o0);
  big = fabs(a) > big ? fabs(a) : big;
  big = fabs(b) > big ? fabs(b) : big;
  const double ub = (a > b ? a : b) + (double)(count + 1) * (big + fabs((double)d)) * 0x1p-22;
  if (!(ub < 1e30)) return false;  // a NaN or no useful bound
  int code = 0xffff;
  if (ub > 0.0) {
    float f = (float)ub;
    if ((double)f < ub) {
      // The next float up: f is finite and not negative, so its bits
      // counted up by one (what nextafterf gives, without the call).
      uint32_t bits;
      memcpy(&bits, &f, sizeof bits);
      bits++;
      memcpy(&f, &bits, sizeof f);
    }
    code = GLD_w_depth(f);
  }
  code += bias;
  code = code < 0 ? 0 : (code > 65535 ? 65535 : code);
  const int deepest = gld_deepest(dp + j, count - j);
  return (func & 2) ? code > deepest : code >= deepest;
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
  const float oow0 = a0[GLD_A_OOW], doow = dx[GLD_A_OOW], doow_y = dy[GLD_A_OOW];
  const int depth_bias = s->depth_bias, depth_write = s->depth_write, depth_func = s->depth_func;
  const GLD_cmp4 depth_cmp = gld_cmp4_of(s->depth_func), alpha_cmp = gld_cmp4_of(s->alpha_func);
  const __m128i alpha_ref = _mm_set1_epi32(s->alpha_ref);
  const bool chroma = s->chroma != 0;
  const __m128i key = _mm_set1_epi32((int)((uint32_t)s->chroma_key.r << 16 |
                                           (uint32_t)s->chroma_key.g << 8 | (uint32_t)s->chroma_key.b));
  // The fog colour's components in the high half of each lane, for the
  // multiply-add of gld_toward8.
  const __m128i fog_b = _mm_set1_epi32(s->fog_color.b << 16), fog_g = _mm_set1_epi32(s->fog_color.g << 16),
                fog_r = _mm_set1_epi32(s->fog_color.r << 16);
  const uint8_t *fog_lut = s->fog_lut;
  const bool need_lod = T.need_lod;
  const GLD_lod_gradients grads = GLD_lod_gradients_of(T);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), c255 = _mm_set1_ps(255.0f);
  const __m128i i255 = _mm_set1_epi32(255);
  GLD_run run{}, run1{};
  GLD_pair_run prun{};
  GLD_tmu_setup &U = s->tmu[1];
  GLD_pair P{};
  const bool pair = textured && gld_units_start(s, t, &run, &run1, &prun, &P);
  // TMU 0's blend factor, worked out again only when the level of detail is.
  // A factor of 0 keeps TMU 0's texel whole and one of 255 (256 once
  // rounded up) takes TMU 1's whole, so the other unit's texel is not
  // needed: magnified pixels, and those at either end of the chain.
  int blend_side = 2;  // 0: TMU 0's texel alone, 1: TMU 1's alone, 2: the blend
  auto blend_weight_now = [&] {
    const int f = P.lod_fraction_inverted ? 255 - T.run_frac : T.run_frac;
    blend_side = f == 0 ? 0 : (f == 255 ? 1 : 2);
    return gld_blend_weight(f);
  };
  __m128i blend_w = pair ? blend_weight_now() : _mm_setzero_si128();
  const bool own_coords1 = pair && !P.same_coords;  // TMU 1 divides for itself
  bool q_is_w = false;
  if constexpr (textured && need_w) q_is_w = gld_q_is_w(t);
  uint64_t written = 0;
  GLD_walk_rows(*s, *t, [&](int64_t row, int64_t xl, int count) {
    // As T.lod_left in the general loop: counts shaded pixels. Without a
    // level of detail to work out, a count no row reaches.
    int lod_left = need_lod ? 0 : INT_MAX;
    const float cx = GLD_pixel_offset(xl, t->x0), cy = GLD_pixel_offset(row, t->y0);
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy);
    __m128 col = GLD_plane_at(col0, dcol, dcol_y, vcx, vcy);
    __m128 stqw = zero, stq1 = zero;
    if constexpr (textured) stqw = GLD_plane_at(stqw0, dstqw, dstqw_y, vcx, vcy);
    if (own_coords1) stq1 = GLD_plane_at(P.stq0, P.dstq, P.dstq_y, vcx, vcy);
    // Without texture, 1/w alone, stepped as its lane of stqw would be.
    float oow = 0.0f;
    if constexpr (!textured && need_w) oow = GLD_plane_at(oow0, doow, doow_y, cx, cy);
    float z = GLD_plane_at(z0, dz, dz_y, cx, cy);
    size_t at = (size_t)row * s->pitch + (size_t)xl;
    uint16_t *cp = s->cbuf + at;
    uint16_t *dp = s->dbuf ? s->dbuf + at : nullptr;
    int row_written = 0;
    const int64_t row_end = s->pitch;  // pixels of a buffer row
    // A row the w-buffer hides whole is left at once, and one whose end it
    // hides is left there (the pixels before are stepped as ever). A short
    // row is left to the groups' own depth tests, which cost less than the
    // bound.
    int end = count;
    if constexpr (DM == GLD_DM_W) {
      if (dp && !(depth_func & 4) && count >= 12) {
        float o0 = oow;
        if constexpr (textured) o0 = gld_lane(stqw, 3);
        if (gld_w_hidden(o0, doow, 0, count, depth_bias, depth_func, dp)) return;
        // Where the row's last pixels show, no end of it is hidden: the
        // search is left out.
        const int last8 = (count - 8) & ~7;
        if (count >= 32 && gld_w_hidden(o0, doow, last8, count, depth_bias, depth_func, dp)) {
          end = last8;
          int seen = 0;  // hidden from `end`, not known to be from `seen`
          while (end - seen > 16) {
            const int mid = ((seen + end) / 2) & ~7;
            if (mid <= seen) break;
            if (gld_w_hidden(o0, doow, mid, count, depth_bias, depth_func, dp))
              end = mid;
            else
              seen = mid;
          }
        }
      }
    }
    for (int i = 0; i < end; i += 4) {
      const int n = count - i < 4 ? count - i : 4;
      // The four pixels' attributes, one register per pixel.
      __m128 cl[4], sq[4], s1[4];
      float zs[4], ws[4];
      for (int k = 0; k < 4; k++) {
        cl[k] = col;
        col = _mm_add_ps(col, dcol);
        if constexpr (textured) {
          sq[k] = stqw;
          stqw = _mm_add_ps(stqw, dstqw);
        } else if constexpr (need_w) {
          ws[k] = oow;
          oow += doow;
        }
        if (own_coords1) {
          s1[k] = stq1;
          stq1 = _mm_add_ps(stq1, P.dstq);
        }
        if constexpr (DM == GLD_DM_Z) {
          zs[k] = z;
          z += dz;
        }
      }
      const __m128i live = gld_first_lanes(n);
      const bool room = xl + i + 4 <= row_end;
      // 1/w here, 1/q once the depth test has left pixels to texture.
      __m128 S = zero, Tc = zero, Q = zero, OOW = zero, W = zero;
      if constexpr (textured) {
        S = sq[0], Tc = sq[1], Q = sq[2], OOW = sq[3];
        _MM_TRANSPOSE4_PS(S, Tc, Q, OOW);
      } else if constexpr (need_w) {
        OOW = _mm_setr_ps(ws[0], ws[1], ws[2], ws[3]);
      }
      __m128i wdepth = _mm_setzero_si128();
      if constexpr (need_w) {
        W = _mm_and_ps(_mm_div_ps(one, OOW), _mm_cmpneq_ps(OOW, zero));
        wdepth = gld_w_code4(OOW, W);
      }
      __m128i depth = _mm_setzero_si128(), dold = _mm_setzero_si128(), pass = live;
      if constexpr (DM != GLD_DM_NONE) {
        if constexpr (DM == GLD_DM_Z) {
          __m128 zv = _mm_setr_ps(zs[0], zs[1], zs[2], zs[3]);
          depth = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(zv, zero), _mm_set1_ps(65535.0f)));
        } else {
          depth = wdepth;
        }
        if (depth_bias) {
          depth = _mm_add_epi32(depth, _mm_set1_epi32(depth_bias));
          depth = _mm_andnot_si128(_mm_cmplt_epi32(depth, _mm_setzero_si128()), depth);
          __m128i over = _mm_cmpgt_epi32(depth, _mm_set1_epi32(65535));
          depth = gld_select(over, _mm_set1_epi32(65535), depth);
        }
        dold = gld_load4(dp + i, n, room);
        pass = _mm_and_si128(pass, gld_cmp4(depth_cmp, depth, dold));
        if (_mm_movemask_epi8(pass) == 0) continue;
      }
      // Iterated colour clamped to 0..255 (a NaN to 0) and truncated.
      __m128 B = cl[0], G = cl[1], R = cl[2], A = cl[3];
      _MM_TRANSPOSE4_PS(B, G, R, A);
      __m128i it[4] = {_mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(B, zero), c255)),
                       _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(G, zero), c255)),
                       _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(R, zero), c255)),
                       _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(A, zero), c255))};
      __m128i c[4] = {it[0], it[1], it[2], it[3]};
      if constexpr (textured) {
        // s / q, t / q and 1/q (0 for q = 0, as the general sampler takes
        // it) of each pixel, one register per pixel.
        __m128 invq;
        if constexpr (need_w) {
          invq = q_is_w ? W : _mm_and_ps(_mm_div_ps(one, Q), _mm_cmpneq_ps(Q, zero));
        } else {
          invq = _mm_and_ps(_mm_div_ps(one, Q), _mm_cmpneq_ps(Q, zero));
        }
        // u and v of the four pixels, for addressing them together; one
        // pixel's u, v and 1/q taken out where it needs them alone.
        const __m128 u4 = _mm_mul_ps(S, invq), v4 = _mm_mul_ps(Tc, invq);
        __m128 u4b = u4, v4b = v4, invq1 = invq;
        if (own_coords1) {
          __m128 S1 = s1[0], T1 = s1[1], Q1 = s1[2], X1 = s1[3];
          _MM_TRANSPOSE4_PS(S1, T1, Q1, X1);
          invq1 = _mm_and_ps(_mm_div_ps(one, Q1), _mm_cmpneq_ps(Q1, zero));
          u4b = _mm_mul_ps(S1, invq1);
          v4b = _mm_mul_ps(T1, invq1);
        }
        // Pixel k's u, v (and 1/q) in lanes 0, 1 (and 2), as the samplers
        // take them.
        auto uv_at = [&](int k) { return _mm_setr_ps(gld_lane(u4, k), gld_lane(v4, k), gld_lane(invq, k), 0.0f); };
        auto uv1_at = [&](int k) {
          return _mm_setr_ps(gld_lane(u4b, k), gld_lane(v4b, k), gld_lane(invq1, k), 0.0f);
        };
        const int passing = _mm_movemask_ps(_mm_castsi128_ps(pass));
        // The bilinear addressing of the group's pixels, formed for each
        // unit when a pixel first needs it, and again if its level moves.
        GLD_quad4 quad0, quad1;
        bool have0 = false, have1 = false;
        auto quad_texel = [&](int unit, int k) {
          if (unit == 0) {
            if (!have0) gld_quad4(run, u4, v4, &quad0), have0 = true;
            return gld_quad_texel(run, quad0, k);
          }
          if (!have1) gld_quad4(run1, u4b, v4b, &quad1), have1 = true;
          return gld_quad_texel(run1, quad1, k);
        };
        // A new run of pixels at pixel k. TMU 1's level of detail first, as
        // the general pipeline evaluates the units (the samples depend on
        // nothing the other unit does).
        // Expanded in place: a call from the group loop would spill every
        // value the loop holds in registers.
        auto new_run = [&](int k) __attribute__((always_inline)) {
          float lod1 = 0.0f;
          if (pair) {
            lod1 = GLD_lod_at(P.grads, gld_lane(u4b, k), gld_lane(v4b, k), gld_lane(invq1, k));
            U.lod = lod1;
            if (GLD_run_to_lod(U, lod1)) {
              gld_run_load(U, &run1);
              have1 = false;
              prun = gld_pair_run(run, run1);
            }
          }
          float lod = pair && P.same_coords
                          ? lod1
                          : GLD_lod_at(grads, gld_lane(u4, k), gld_lane(v4, k), gld_lane(invq, k));
          T.lod = lod;
          if (GLD_run_to_lod(T, lod)) {
            gld_run_load(T, &run);
            have0 = false;
            if (pair) prun = gld_pair_run(run, run1);
          }
          if (pair) blend_w = blend_weight_now();
        };
        // Pixel k's texel from the current run(s).
        auto sample_at = [&](int k) {
          if (pair) {
            if (blend_side == 0)
              return gld_quad_usable(run) ? quad_texel(0, k) : gld_sample(run, _mm_mul_ps(uv_at(k), run.scale));
            if (blend_side == 1)
              return gld_quad_usable(run1) ? quad_texel(1, k) : gld_sample(run1, _mm_mul_ps(uv1_at(k), run1.scale));
            if (prun.usable) {
              if (!have0) gld_quad4(run, u4, v4, &quad0), have0 = true;
              if (!have1) gld_quad4(run1, u4b, v4b, &quad1), have1 = true;
              return gld_quad_pair(run, quad0, run1, quad1, k, blend_w);
            }
            __m128i other = gld_sample(run1, _mm_mul_ps(uv1_at(k), run1.scale));
            return gld_blend8(gld_sample(run, _mm_mul_ps(uv_at(k), run.scale)), other, blend_w);
          }
          return gld_quad_usable(run) ? quad_texel(0, k) : gld_sample(run, _mm_mul_ps(uv_at(k), run.scale));
        };
        __m128i tx[4];
        // Where one run serves every pixel of the group that is shaded (a
        // run starts at most at the first), the group's texels are filtered
        // four at a time; otherwise pixel by pixel, a run starting where
        // the general loop starts it.
        const int shaded = (int)((0x4332322132212110ull >> (4 * passing)) & 15);
        bool by_pixel = true;
        if (lod_left == 0 || lod_left >= shaded) {
          if (lod_left == 0) {
            new_run(__builtin_ctz((unsigned)passing));
            lod_left = GLD_LOD_RUN - shaded;
          } else {
            lod_left -= shaded;
          }
          if (!pair) {
            if (gld_quad_usable(run)) gld_bilinear4(run, u4, v4, tx), by_pixel = false;
          } else if (blend_side == 0) {
            if (gld_quad_usable(run)) gld_bilinear4(run, u4, v4, tx), by_pixel = false;
          } else if (blend_side == 1) {
            if (gld_quad_usable(run1)) gld_bilinear4(run1, u4b, v4b, tx), by_pixel = false;
          } else if (prun.usable) {
            gld_trilinear4(run, u4, v4, run1, u4b, v4b, blend_w, tx);
            by_pixel = false;
          }
          if (by_pixel) {
            __m128i tex[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                              _mm_setzero_si128()};
            for (int k = 0; k < 4; k++)
              if (passing >> k & 1) tex[k] = sample_at(k);
            gld_texels_by_component(tex[0], tex[1], tex[2], tex[3], tx);
          }
        } else {
          __m128i tex[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                            _mm_setzero_si128()};
          for (int k = 0; k < 4; k++) {
            if (!(passing >> k & 1)) continue;
            if (lod_left > 0) {
              lod_left--;
            } else {
              lod_left = GLD_LOD_RUN - 1;
              new_run(k);
            }
            tex[k] = sample_at(k);
          }
          gld_texels_by_component(tex[0], tex[1], tex[2], tex[3], tx);
        }
        for (int ch = 0; ch < 4; ch++) {
          // Whether channel ch (3: alpha) takes the texel, the texel times
          // the iterated value, or the iterated value.
          const bool alpha = ch == 3;
          constexpr int rgb_mode = SK == GLD_SK_DECAL || SK == GLD_SK_DECAL_ALPHA || SK == GLD_SK_REPLACE ? 1 : 2;
          constexpr int alpha_mode = SK == GLD_SK_REPLACE || SK == GLD_SK_MODULATE_RGB_TEXTURE_ALPHA ? 1
                                     : SK == GLD_SK_DECAL_ALPHA || SK == GLD_SK_MODULATE       ? 2
                                                                                               : 0;
          const int mode = alpha ? alpha_mode : rgb_mode;
          if (mode == 1) c[ch] = tx[ch];
          else if (mode == 2) c[ch] = gld_mul8_32(tx[ch], it[ch]);
        }
      }
      __m128i wmask = pass;
      const __m128i ca = c[3];
      if constexpr (TESTS) {
        if (chroma) {
          __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(c[2], 16), _mm_slli_epi32(c[1], 8)), c[0]);
          wmask = _mm_andnot_si128(_mm_cmpeq_epi32(rgb, key), wmask);
        }
        wmask = _mm_and_si128(wmask, gld_cmp4(alpha_cmp, ca, alpha_ref));
      }
      if constexpr (FG != GLD_FG_NONE) {
        __m128i fa;
        if constexpr (FG == GLD_FG_ITERATED) {
          fa = it[3];
        } else {
          alignas(16) int32_t wd[4];
          _mm_store_si128((__m128i *)wd, wdepth);
          fa = _mm_setr_epi32(fog_lut[wd[0]], fog_lut[wd[1]], fog_lut[wd[2]], fog_lut[wd[3]]);
        }
        // gld_toward8: (c * (256 - f') + k * f') / 256 with f' = f + f / 128.
        __m128i fp = _mm_add_epi32(fa, _mm_srli_epi32(fa, 7));
        __m128i wt = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), fp), _mm_slli_epi32(fp, 16));
        c[0] = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(c[0], fog_b), wt), 8);
        c[1] = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(c[1], fog_g), wt), 8);
        c[2] = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(c[2], fog_r), wt), 8);
      }
      // Without blending the buffer's colour is needed only where a pixel
      // is left as it was: a group written whole is stored without it (a
      // read that often misses the cache on small triangles).
      const int written_lanes = _mm_movemask_ps(_mm_castsi128_ps(wmask));
      const bool whole = BL == GLD_BL_NONE && written_lanes == 15;
      const __m128i cold = whole ? _mm_setzero_si128() : gld_load4(cp + i, n, room);
      if constexpr (BL != GLD_BL_NONE) {
        __m128i db = _mm_and_si128(cold, _mm_set1_epi32(31));
        __m128i dg = _mm_and_si128(_mm_srli_epi32(cold, 5), _mm_set1_epi32(63));
        __m128i dr = _mm_srli_epi32(cold, 11);
        __m128i dst[3] = {_mm_or_si128(_mm_slli_epi32(db, 3), _mm_srli_epi32(db, 2)),
                          _mm_or_si128(_mm_slli_epi32(dg, 2), _mm_srli_epi32(dg, 4)),
                          _mm_or_si128(_mm_slli_epi32(dr, 3), _mm_srli_epi32(dr, 2))};
        const __m128i inv_a = _mm_sub_epi32(i255, ca);
        for (int ch = 0; ch < 3; ch++) {
          if constexpr (BL == GLD_BL_ALPHA) {
            c[ch] = _mm_add_epi32(gld_mul8_32(c[ch], ca), gld_mul8_32(dst[ch], inv_a));
          } else {
            c[ch] = _mm_add_epi32(c[ch], dst[ch]);
          }
          c[ch] = _mm_min_epi16(c[ch], i255);  // non-negative and below 2^15
        }
      }
      __m128i px = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(c[2], _mm_set1_epi32(0xf8)), 8),
                                _mm_slli_epi32(_mm_and_si128(c[1], _mm_set1_epi32(0xfc)), 3));
      px = _mm_or_si128(px, _mm_srli_epi32(c[0], 3));
      gld_store4(cp + i, whole ? px : gld_select(wmask, px, cold), n, room);
      if constexpr (DM != GLD_DM_NONE) {
        if (depth_write) gld_store4(dp + i, gld_select(wmask, depth, dold), n, room);
      }
      // Pixels written: the set bits of the four-bit mask, looked up (a
      // machine without the popcount instruction would call a function).
      row_written += (int)((0x4332322132212110ull >> (4 * written_lanes)) & 15);
    }
    written += (uint64_t)row_written;
  });
  s->written += written;
}

template <int SK, int DM, int FG, size_t... I>
constexpr std::array<GLD_tri_fn, sizeof...(I)> gld_span_family_table(std::index_sequence<I...>) {
  return {gld_tri_fast<SK, DM, FG, (int)I / 2, I % 2 != 0>...};
}

template <int SK, int DM, int FG>
const GLD_tri_fn *GLD_span_family() {
  static constexpr std::array<GLD_tri_fn, GLD_FAMILY_SIZE> table =
      gld_span_family_table<SK, DM, FG>(std::make_index_sequence<GLD_FAMILY_SIZE>());
  return table.data();
}

#endif  // __SSE2__
