// The specialised spans eight pixels at a time, for machines with AVX2: the
// four-pixel loop of glide_span_fast.h widened to 256-bit registers, with
// the same operations on each pixel's values in the same order, so the
// pixels are those of the four-pixel loop and of the general pipeline.
// Chosen at run time (GLD_tri_choose) only where the processor has AVX2;
// the four-pixel loop stays the one every x86-64 machine runs.
//
// Only the functions defined below are compiled for AVX2 (GCC's target
// pragma, or clang's attribute pragma that gives each of them the target
// attribute): the shared inline helpers of the other headers keep the plain
// x86-64 code that every file links to, whichever copy the linker keeps.
//
// Included only by the wide family files (glide_span_wide_family.cpp.in).
#pragma once

#include "glide_span_fast.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// Lanes 0 .. n - 1 set.
__attribute__((always_inline)) static inline __m256i gld8_first_lanes(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// n (1..8) 16-bit values from p as 32-bit lanes; with room (eight values
// inside the buffer row from p) all eight are read, otherwise the lanes
// past n are 0.
__attribute__((always_inline)) static inline __m256i gld8_load(const uint16_t *p, int n, bool room) {
  if (n == 8 || room) return _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)p));
  alignas(16) uint16_t v[8] = {};
  for (int k = 0; k < n; k++) v[k] = p[k];
  return _mm256_cvtepu16_epi32(_mm_load_si128((const __m128i *)v));
}

// The low 16 bits of n (1..8) 32-bit lanes, each 0..65535, to p; with room
// all eight (the caller has put back the values it read past n).
__attribute__((always_inline)) static inline void gld8_store(uint16_t *p, __m256i v, int n, bool room) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
  const __m128i low = _mm256_castsi256_si128(packed);
  if (n == 8 || room) {
    _mm_storeu_si128((__m128i *)p, low);
    return;
  }
  alignas(16) uint16_t out[8];
  _mm_store_si128((__m128i *)out, low);
  for (int k = 0; k < n; k++) p[k] = out[k];
}

__attribute__((always_inline)) static inline __m256i gld8_select(__m256i mask, __m256i a, __m256i b) {
  return _mm256_blendv_epi8(b, a, mask);
}

struct GLD_cmp8 {
  __m256i lt, eq, gt;
};

__attribute__((always_inline)) static inline GLD_cmp8 gld8_cmp_of(int func) {
  return {_mm256_set1_epi32((func & 1) ? -1 : 0), _mm256_set1_epi32((func & 2) ? -1 : 0),
          _mm256_set1_epi32((func & 4) ? -1 : 0)};
}

__attribute__((always_inline)) static inline __m256i gld8_cmp(const GLD_cmp8 &f, __m256i a, __m256i b) {
  const __m256i gt = _mm256_cmpgt_epi32(a, b), eq = _mm256_cmpeq_epi32(a, b);
  const __m256i lt = _mm256_andnot_si256(_mm256_or_si256(gt, eq), _mm256_set1_epi32(-1));
  return _mm256_or_si256(_mm256_and_si256(lt, f.lt),
                         _mm256_or_si256(_mm256_and_si256(eq, f.eq), _mm256_and_si256(gt, f.gt)));
}

// gld_w_code4 on eight lanes.
__attribute__((always_inline)) static inline __m256i gld8_w_code(__m256 oow, __m256 w) {
  const __m256i ffff = _mm256_set1_epi32(0xffff);
  const __m256i bits = _mm256_castps_si256(w);
  const __m256i e = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xff)),
                                     _mm256_set1_epi32(127));
  __m256i code = _mm256_or_si256(_mm256_slli_epi32(e, 12),
                                 _mm256_and_si256(_mm256_srli_epi32(bits, 11), _mm256_set1_epi32(0xfff)));
  code = gld8_select(_mm256_cmpgt_epi32(e, _mm256_set1_epi32(15)), ffff, code);
  code = _mm256_and_si256(code, _mm256_castps_si256(_mm256_cmp_ps(w, _mm256_set1_ps(1.0f), _CMP_GE_OQ)));
  return gld8_select(_mm256_castps_si256(_mm256_cmp_ps(oow, _mm256_setzero_ps(), _CMP_GT_OQ)), code, ffff);
}

// gld_mul8_32 on eight lanes.
__attribute__((always_inline)) static inline __m256i gld8_mul8(__m256i x, __m256i f) {
  return _mm256_srli_epi32(_mm256_mullo_epi16(x, _mm256_add_epi32(f, _mm256_srli_epi32(f, 7))), 8);
}

// Eight registers of eight floats turned about: out[j] lane k = in[k] lane j.
__attribute__((always_inline)) static inline void gld8_transpose(const __m256 in[8], __m256 out[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(in[0], in[1]), t1 = _mm256_unpackhi_ps(in[0], in[1]);
  const __m256 t2 = _mm256_unpacklo_ps(in[2], in[3]), t3 = _mm256_unpackhi_ps(in[2], in[3]);
  const __m256 t4 = _mm256_unpacklo_ps(in[4], in[5]), t5 = _mm256_unpackhi_ps(in[4], in[5]);
  const __m256 t6 = _mm256_unpacklo_ps(in[6], in[7]), t7 = _mm256_unpackhi_ps(in[6], in[7]);
  const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  out[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
  out[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
  out[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
  out[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
  out[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
  out[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
  out[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
  out[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// gld_floor_fixed on eight lanes.
__attribute__((always_inline)) static inline __m256i gld8_floor_fixed(__m256 uv) {
  const __m256 x = _mm256_mul_ps(uv, _mm256_set1_ps(256.0f));
  const __m256i i = _mm256_cvttps_epi32(x);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_cvtepi32_ps(i), _CMP_LT_OQ)));
}

// gld_lerp16 and gld_weight16 on eight lanes.
__attribute__((always_inline)) static inline __m256i gld8_lerp16(__m256i a, __m256i b, __m256i w, __m256i iw) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w)), 8);
}

__attribute__((always_inline)) static inline __m256i gld8_weight16(__m256i w) { return _mm256_or_si256(w, _mm256_slli_epi32(w, 16)); }

// gld_bilinear4_of for eight pixels (u, v of each before the level scale),
// from a run gld_quad_usable takes: the same addressing and filtering on
// each lane.
struct GLD_bilinear8 {
  __m256i br, ga;
};

__attribute__((always_inline)) static inline GLD_bilinear8 gld8_bilinear_of(const GLD_run &r, __m256 u, __m256 v) {
  const __m256 half = _mm256_set1_ps(0.5f), scale = _mm256_set1_ps(_mm_cvtss_f32(r.scale));
  const __m256i fu = gld8_floor_fixed(_mm256_sub_ps(_mm256_mul_ps(u, scale), half));
  const __m256i fv = gld8_floor_fixed(_mm256_sub_ps(_mm256_mul_ps(v, scale), half));
  const __m256i one = _mm256_set1_epi32(1), wm = _mm256_set1_epi32(r.wmask), hm = _mm256_set1_epi32(r.hmask);
  __m256i x0 = _mm256_srai_epi32(fu, 8), y0 = _mm256_srai_epi32(fv, 8);
  const __m256i x1 = _mm256_and_si256(_mm256_add_epi32(x0, one), wm);
  const __m256i y1 = _mm256_and_si256(_mm256_add_epi32(y0, one), hm);
  x0 = _mm256_and_si256(x0, wm);
  y0 = _mm256_and_si256(y0, hm);
  const __m128i shift = _mm_cvtsi32_si128(r.wshift);
  const __m256i row0 = _mm256_sll_epi32(y0, shift), row1 = _mm256_sll_epi32(y1, shift);
  const int *tx = (const int *)r.texels;
  const __m256i t00 = _mm256_i32gather_epi32(tx, _mm256_or_si256(row0, x0), 4);
  const __m256i t10 = _mm256_i32gather_epi32(tx, _mm256_or_si256(row0, x1), 4);
  const __m256i t01 = _mm256_i32gather_epi32(tx, _mm256_or_si256(row1, x0), 4);
  const __m256i t11 = _mm256_i32gather_epi32(tx, _mm256_or_si256(row1, x1), 4);
  const __m256i b255 = _mm256_set1_epi32(255), c256 = _mm256_set1_epi32(256), m = _mm256_set1_epi32(0x00ff00ff);
  const __m256i wx0 = _mm256_and_si256(fu, b255), wy0 = _mm256_and_si256(fv, b255);
  const __m256i wx = gld8_weight16(wx0), iwx = gld8_weight16(_mm256_sub_epi32(c256, wx0));
  const __m256i wy = gld8_weight16(wy0), iwy = gld8_weight16(_mm256_sub_epi32(c256, wy0));
  auto br = [&](__m256i t) { return _mm256_and_si256(t, m); };
  auto ga = [&](__m256i t) { return _mm256_and_si256(_mm256_srli_epi32(t, 8), m); };
  GLD_bilinear8 o;
  o.br = gld8_lerp16(gld8_lerp16(br(t00), br(t10), wx, iwx), gld8_lerp16(br(t01), br(t11), wx, iwx), wy, iwy);
  o.ga = gld8_lerp16(gld8_lerp16(ga(t00), ga(t10), wx, iwx), gld8_lerp16(ga(t01), ga(t11), wx, iwx), wy, iwy);
  return o;
}

__attribute__((always_inline)) static inline void gld8_components(const GLD_bilinear8 &t, __m256i c[4]) {
  const __m256i low = _mm256_set1_epi32(0xffff);
  c[0] = _mm256_and_si256(t.br, low);
  c[1] = _mm256_and_si256(t.ga, low);
  c[2] = _mm256_srli_epi32(t.br, 16);
  c[3] = _mm256_srli_epi32(t.ga, 16);
}

// gld_trilinear4 for eight pixels: TMU 0's samples blended toward TMU 1's
// by the weights w of gld_blend_weight.
__attribute__((always_inline)) static inline void gld8_trilinear(const GLD_run &r0, __m256 u0, __m256 v0, const GLD_run &r1, __m256 u1,
                                  __m256 v1, __m128i w, __m256i c[4]) {
  const GLD_bilinear8 a = gld8_bilinear_of(r0, u0, v0), b = gld8_bilinear_of(r1, u1, v1);
  const __m256i w8 = _mm256_broadcastsi128_si256(w);
  const __m256i iw = gld8_weight16(_mm256_and_si256(w8, _mm256_set1_epi32(0xffff)));
  const __m256i fw = gld8_weight16(_mm256_srli_epi32(w8, 16));
  gld8_components({gld8_lerp16(a.br, b.br, fw, iw), gld8_lerp16(a.ga, b.ga, fw, iw)}, c);
}

__attribute__((always_inline)) static inline __m256 gld8_join(__m128 lo, __m128 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }

// Set bits of an 8-bit mask.
__attribute__((always_inline)) static inline int gld8_count(int m) {
  return (int)((0x4332322132212110ull >> (4 * (m & 15))) & 15) + (int)((0x4332322132212110ull >> (4 * (m >> 4))) & 15);
}

template <int SK, int DM, int FG, int BL, bool TESTS>
static void gld_tri_wide(GLD_setup *s, GLD_tri *t) {
  constexpr bool textured = SK != GLD_SK_ITERATED;
  constexpr bool need_w = DM == GLD_DM_W || FG == GLD_FG_TABLE;
  GLD_tmu_setup &T = s->tmu[0];
  // Each pixel's attributes in one register, stepped one add a pixel as
  // the general loop steps them: colour (b, g, r, a) in the low half and
  // s, t, q, 1/w of TMU 0 in the high half; without texture, 1/w and z
  // there. A second register holds TMU 1's s, t, q and z when the pixel
  // needs them.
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
  const GLD_cmp8 depth_cmp = gld8_cmp_of(s->depth_func), alpha_cmp = gld8_cmp_of(s->alpha_func);
  const __m256i alpha_ref = _mm256_set1_epi32(s->alpha_ref);
  const bool chroma = s->chroma != 0;
  const __m256i key = _mm256_set1_epi32((int)((uint32_t)s->chroma_key.r << 16 |
                                              (uint32_t)s->chroma_key.g << 8 | (uint32_t)s->chroma_key.b));
  const __m256i fog_b = _mm256_set1_epi32(s->fog_color.b << 16), fog_g = _mm256_set1_epi32(s->fog_color.g << 16),
                fog_r = _mm256_set1_epi32(s->fog_color.r << 16);
  const uint8_t *fog_lut = s->fog_lut;
  const bool need_lod = T.need_lod;
  const GLD_lod_gradients grads = GLD_lod_gradients_of(T);
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), c255 = _mm256_set1_ps(255.0f);
  const __m256i i255 = _mm256_set1_epi32(255);
  GLD_run run{}, run1{};
  GLD_pair_run prun{};
  GLD_tmu_setup &U = s->tmu[1];
  GLD_pair P{};
  const bool pair = textured && gld_units_start(s, t, &run, &run1, &prun, &P);
  int blend_side = 2;  // as in gld_tri_fast
  auto blend_weight_now = [&] {
    const int f = P.lod_fraction_inverted ? 255 - T.run_frac : T.run_frac;
    blend_side = f == 0 ? 0 : (f == 255 ? 1 : 2);
    return gld_blend_weight(f);
  };
  __m128i blend_w = pair ? blend_weight_now() : _mm_setzero_si128();
  const bool own_coords1 = pair && !P.same_coords;
  bool q_is_w = false;
  if constexpr (textured && need_w) q_is_w = gld_q_is_w(t);
  // The second register is stepped when TMU 1 has coordinates of its own
  // or the depth is z with texture (z sits beside 1/w otherwise).
  const bool second = textured && (own_coords1 || DM == GLD_DM_Z);
  const __m256 step = textured ? gld8_join(dcol, dstqw) : gld8_join(dcol, _mm_setr_ps(doow, dz, 0.0f, 0.0f));
  const __m256 step2 = gld8_join(P.dstq, _mm_setr_ps(dz, 0.0f, 0.0f, 0.0f));
  uint64_t written = 0;
  GLD_walk_rows(*s, *t, [&](int64_t row, int64_t xl, int count) {
    int lod_left = need_lod ? 0 : INT_MAX;
    const float cx = GLD_pixel_offset(xl, t->x0), cy = GLD_pixel_offset(row, t->y0);
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy);
    const __m128 col = GLD_plane_at(col0, dcol, dcol_y, vcx, vcy);
    __m128 stqw = _mm_setzero_ps(), stq1 = _mm_setzero_ps();
    if constexpr (textured) stqw = GLD_plane_at(stqw0, dstqw, dstqw_y, vcx, vcy);
    if (own_coords1) stq1 = GLD_plane_at(P.stq0, P.dstq, P.dstq_y, vcx, vcy);
    float oow = 0.0f;
    if constexpr (!textured && need_w) oow = GLD_plane_at(oow0, doow, doow_y, cx, cy);
    float z = 0.0f;
    if constexpr (DM == GLD_DM_Z) z = GLD_plane_at(z0, dz, dz_y, cx, cy);
    __m256 att = textured ? gld8_join(col, stqw) : gld8_join(col, _mm_setr_ps(oow, z, 0.0f, 0.0f));
    __m256 att2 = gld8_join(stq1, _mm_setr_ps(z, 0.0f, 0.0f, 0.0f));
    size_t at = (size_t)row * s->pitch + (size_t)xl;
    uint16_t *cp = s->cbuf + at;
    uint16_t *dp = s->dbuf ? s->dbuf + at : nullptr;
    int row_written = 0;
    const int64_t row_end = s->pitch;
    // The w-buffer's hidden rows and row ends, as in gld_tri_fast (its
    // bounds fall on multiples of eight pixels).
    int end = count;
    if constexpr (DM == GLD_DM_W) {
      if (dp && !(depth_func & 4) && count >= 12) {
        float o0 = oow;
        if constexpr (textured) o0 = gld_lane(stqw, 3);
        if (gld_w_hidden(o0, doow, 0, count, depth_bias, depth_func, dp)) return;
        const int last8 = (count - 8) & ~7;
        if (count >= 32 && gld_w_hidden(o0, doow, last8, count, depth_bias, depth_func, dp)) {
          end = last8;
          int seen = 0;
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
    for (int i = 0; i < end; i += 8) {
      const int n = count - i < 8 ? count - i : 8;
      __m256 px_att[8], px_att2[8], a[8], b[8];
      for (int k = 0; k < 8; k++) {
        px_att[k] = att;
        att = _mm256_add_ps(att, step);
      }
      if (second) {
        for (int k = 0; k < 8; k++) {
          px_att2[k] = att2;
          att2 = _mm256_add_ps(att2, step2);
        }
      }
      gld8_transpose(px_att, a);
      // a: b, g, r, alpha, then s, t, q, 1/w (or 1/w, z) of the pixels.
      const __m256i live = gld8_first_lanes(n);
      const bool room = xl + i + 8 <= row_end;
      __m256 S = zero, Tc = zero, Q = zero, OOW = zero, W = zero, Z = zero;
      __m256 S1 = zero, T1 = zero, Q1 = zero;
      if constexpr (textured) {
        S = a[4], Tc = a[5], Q = a[6], OOW = a[7];
        if (second) {
          gld8_transpose(px_att2, b);
          S1 = b[0], T1 = b[1], Q1 = b[2], Z = b[4];
        }
      } else {
        OOW = a[4], Z = a[5];
      }
      __m256i wdepth = _mm256_setzero_si256();
      if constexpr (need_w) {
        W = _mm256_and_ps(_mm256_div_ps(one, OOW), _mm256_cmp_ps(OOW, zero, _CMP_NEQ_UQ));
        wdepth = gld8_w_code(OOW, W);
      }
      __m256i depth = _mm256_setzero_si256(), dold = _mm256_setzero_si256(), pass = live;
      if constexpr (DM != GLD_DM_NONE) {
        if constexpr (DM == GLD_DM_Z) {
          depth = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(Z, zero), _mm256_set1_ps(65535.0f)));
        } else {
          depth = wdepth;
        }
        if (depth_bias) {
          depth = _mm256_add_epi32(depth, _mm256_set1_epi32(depth_bias));
          depth = _mm256_max_epi32(depth, _mm256_setzero_si256());
          depth = _mm256_min_epi32(depth, _mm256_set1_epi32(65535));
        }
        dold = gld8_load(dp + i, n, room);
        pass = _mm256_and_si256(pass, gld8_cmp(depth_cmp, depth, dold));
        if (_mm256_testz_si256(pass, pass)) continue;
      }
      const __m256i it[4] = {_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a[0], zero), c255)),
                             _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a[1], zero), c255)),
                             _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a[2], zero), c255)),
                             _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a[3], zero), c255))};
      __m256i c[4] = {it[0], it[1], it[2], it[3]};
      if constexpr (textured) {
        __m256 invq;
        if constexpr (need_w) {
          invq = q_is_w ? W : _mm256_and_ps(_mm256_div_ps(one, Q), _mm256_cmp_ps(Q, zero, _CMP_NEQ_UQ));
        } else {
          invq = _mm256_and_ps(_mm256_div_ps(one, Q), _mm256_cmp_ps(Q, zero, _CMP_NEQ_UQ));
        }
        const __m256 u8 = _mm256_mul_ps(S, invq), v8 = _mm256_mul_ps(Tc, invq);
        __m256 u8b = u8, v8b = v8, invq1 = invq;
        if (own_coords1) {
          invq1 = _mm256_and_ps(_mm256_div_ps(one, Q1), _mm256_cmp_ps(Q1, zero, _CMP_NEQ_UQ));
          u8b = _mm256_mul_ps(S1, invq1);
          v8b = _mm256_mul_ps(T1, invq1);
        }
        alignas(32) float uf[8], vf[8], qf[8], uf1[8], vf1[8], qf1[8];
        bool have_lanes = false;
        // The pixels' values one by one, where a pixel needs them alone.
        auto lanes = [&] {
          if (have_lanes) return;
          have_lanes = true;
          _mm256_store_ps(uf, u8);
          _mm256_store_ps(vf, v8);
          _mm256_store_ps(qf, invq);
          _mm256_store_ps(uf1, u8b);
          _mm256_store_ps(vf1, v8b);
          _mm256_store_ps(qf1, invq1);
        };
        // A new run of pixels at pixel k, as gld_tri_fast starts one.
        auto new_run = [&](int k) __attribute__((always_inline)) {
          lanes();
          float lod1 = 0.0f;
          if (pair) {
            lod1 = GLD_lod_at(P.grads, uf1[k], vf1[k], qf1[k]);
            U.lod = lod1;
            if (GLD_run_to_lod(U, lod1)) {
              gld_run_load(U, &run1);
              prun = gld_pair_run(run, run1);
            }
          }
          float lod = pair && P.same_coords ? lod1 : GLD_lod_at(grads, uf[k], vf[k], qf[k]);
          T.lod = lod;
          if (GLD_run_to_lod(T, lod)) {
            gld_run_load(T, &run);
            if (pair) prun = gld_pair_run(run, run1);
          }
          if (pair) blend_w = blend_weight_now();
        };
        const int passing = _mm256_movemask_ps(_mm256_castsi256_ps(pass));
        // The texels of the pixels in `which` from the current run(s): the
        // eight at once where the filter allows, otherwise pixel by pixel
        // with gld_sample, as gld_tri_fast's samplers give them.
        auto texels = [&](int which, __m256i tx[4]) __attribute__((always_inline)) {
          if (!pair || blend_side == 0) {
            if (gld_quad_usable(run)) return gld8_components(gld8_bilinear_of(run, u8, v8), tx);
          } else if (blend_side == 1) {
            if (gld_quad_usable(run1)) return gld8_components(gld8_bilinear_of(run1, u8b, v8b), tx);
          } else if (prun.usable) {
            return gld8_trilinear(run, u8, v8, run1, u8b, v8b, blend_w, tx);
          }
          lanes();
          __m128i tex[8];
          for (int k = 0; k < 8; k++) {
            tex[k] = _mm_setzero_si128();
            if (!(which >> k & 1)) continue;
            const __m128 uv = _mm_setr_ps(uf[k], vf[k], qf[k], 0.0f);
            const __m128 uv1 = _mm_setr_ps(uf1[k], vf1[k], qf1[k], 0.0f);
            if (!pair || blend_side == 0)
              tex[k] = gld_sample(run, _mm_mul_ps(uv, run.scale));
            else if (blend_side == 1)
              tex[k] = gld_sample(run1, _mm_mul_ps(uv1, run1.scale));
            else
              tex[k] = gld_blend8(gld_sample(run, _mm_mul_ps(uv, run.scale)),
                                  gld_sample(run1, _mm_mul_ps(uv1, run1.scale)), blend_w);
          }
          __m128i lo[4], hi[4];
          gld_texels_by_component(tex[0], tex[1], tex[2], tex[3], lo);
          gld_texels_by_component(tex[4], tex[5], tex[6], tex[7], hi);
          for (int ch = 0; ch < 4; ch++) tx[ch] = _mm256_inserti128_si256(_mm256_castsi128_si256(lo[ch]), hi[ch], 1);
        };
        __m256i tx[4];
        // At most one run starts in a group of eight (a run is eight
        // shaded pixels long): where the general loop starts it, at the
        // shaded pixel after the lod_left the current run still serves.
        // The pixels before it are filtered from the current run, those
        // from it on from the new one (one place that filters, so that
        // the filters are expanded once).
        const int shaded = gld8_count(passing);
        int later = 0;  // the shaded pixels of a run that starts here
        if (lod_left >= shaded) {
          lod_left -= shaded;
        } else {
          later = passing;
          for (int j = 0; j < lod_left; j++) later &= later - 1;
          lod_left = GLD_LOD_RUN - (shaded - lod_left);
        }
        const int earlier = passing & ~later;
        __m256i before[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                             _mm256_setzero_si256()};
        for (int part = earlier ? 0 : 1; part < (later ? 2 : 1); part++) {
          if (part == 1) new_run(__builtin_ctz((unsigned)later));
          texels(part == 0 ? earlier : later, part == 0 ? before : tx);
        }
        if (!later) {
          for (int ch = 0; ch < 4; ch++) tx[ch] = before[ch];
        } else if (earlier) {
          const __m256i first = gld8_first_lanes(__builtin_ctz((unsigned)later));
          for (int ch = 0; ch < 4; ch++) tx[ch] = gld8_select(first, before[ch], tx[ch]);
        }
        constexpr int rgb_mode = SK == GLD_SK_DECAL || SK == GLD_SK_DECAL_ALPHA || SK == GLD_SK_REPLACE ? 1 : 2;
        constexpr int alpha_mode = SK == GLD_SK_REPLACE || SK == GLD_SK_MODULATE_RGB_TEXTURE_ALPHA ? 1
                                   : SK == GLD_SK_DECAL_ALPHA || SK == GLD_SK_MODULATE       ? 2
                                                                                             : 0;
        for (int ch = 0; ch < 4; ch++) {
          const int mode = ch == 3 ? alpha_mode : rgb_mode;
          if (mode == 1) c[ch] = tx[ch];
          else if (mode == 2) c[ch] = gld8_mul8(tx[ch], it[ch]);
        }
      }
      __m256i wmask = pass;
      const __m256i ca = c[3];
      if constexpr (TESTS) {
        if (chroma) {
          const __m256i rgb = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(c[2], 16), _mm256_slli_epi32(c[1], 8)), c[0]);
          wmask = _mm256_andnot_si256(_mm256_cmpeq_epi32(rgb, key), wmask);
        }
        wmask = _mm256_and_si256(wmask, gld8_cmp(alpha_cmp, ca, alpha_ref));
      }
      if constexpr (FG != GLD_FG_NONE) {
        __m256i fa;
        if constexpr (FG == GLD_FG_ITERATED) {
          fa = it[3];
        } else {
          alignas(32) int32_t wd[8];
          _mm256_store_si256((__m256i *)wd, wdepth);
          fa = _mm256_setr_epi32(fog_lut[wd[0]], fog_lut[wd[1]], fog_lut[wd[2]], fog_lut[wd[3]], fog_lut[wd[4]],
                                 fog_lut[wd[5]], fog_lut[wd[6]], fog_lut[wd[7]]);
        }
        const __m256i fp = _mm256_add_epi32(fa, _mm256_srli_epi32(fa, 7));
        const __m256i wt = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), fp), _mm256_slli_epi32(fp, 16));
        c[0] = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(c[0], fog_b), wt), 8);
        c[1] = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(c[1], fog_g), wt), 8);
        c[2] = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(c[2], fog_r), wt), 8);
      }
      const int written_lanes = _mm256_movemask_ps(_mm256_castsi256_ps(wmask));
      const bool whole = BL == GLD_BL_NONE && written_lanes == 0xff;
      const __m256i cold = whole ? _mm256_setzero_si256() : gld8_load(cp + i, n, room);
      if constexpr (BL != GLD_BL_NONE) {
        const __m256i db = _mm256_and_si256(cold, _mm256_set1_epi32(31));
        const __m256i dg = _mm256_and_si256(_mm256_srli_epi32(cold, 5), _mm256_set1_epi32(63));
        const __m256i dr = _mm256_srli_epi32(cold, 11);
        const __m256i dst[3] = {_mm256_or_si256(_mm256_slli_epi32(db, 3), _mm256_srli_epi32(db, 2)),
                                _mm256_or_si256(_mm256_slli_epi32(dg, 2), _mm256_srli_epi32(dg, 4)),
                                _mm256_or_si256(_mm256_slli_epi32(dr, 3), _mm256_srli_epi32(dr, 2))};
        const __m256i inv_a = _mm256_sub_epi32(i255, ca);
        for (int ch = 0; ch < 3; ch++) {
          if constexpr (BL == GLD_BL_ALPHA) {
            c[ch] = _mm256_add_epi32(gld8_mul8(c[ch], ca), gld8_mul8(dst[ch], inv_a));
          } else {
            c[ch] = _mm256_add_epi32(c[ch], dst[ch]);
          }
          c[ch] = _mm256_min_epi16(c[ch], i255);
        }
      }
      __m256i px = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(c[2], _mm256_set1_epi32(0xf8)), 8),
                                   _mm256_slli_epi32(_mm256_and_si256(c[1], _mm256_set1_epi32(0xfc)), 3));
      px = _mm256_or_si256(px, _mm256_srli_epi32(c[0], 3));
      gld8_store(cp + i, whole ? px : gld8_select(wmask, px, cold), n, room);
      if constexpr (DM != GLD_DM_NONE) {
        if (depth_write) gld8_store(dp + i, gld8_select(wmask, depth, dold), n, room);
      }
      row_written += gld8_count(written_lanes);
    }
    written += (uint64_t)row_written;
  });
  s->written += written;
}

template <int SK, int DM, int FG, size_t... I>
constexpr std::array<GLD_tri_fn, sizeof...(I)> gld_span_wide_family_table(std::index_sequence<I...>) {
  return {gld_tri_wide<SK, DM, FG, (int)I / 2, I % 2 != 0>...};
}

template <int SK, int DM, int FG>
const GLD_tri_fn *GLD_span_wide_family() {
  static constexpr std::array<GLD_tri_fn, GLD_FAMILY_SIZE> table =
      gld_span_wide_family_table<SK, DM, FG>(std::make_index_sequence<GLD_FAMILY_SIZE>());
  return table.data();
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // __SSE2__ && __x86_64__
