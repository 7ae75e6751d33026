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
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "glide_shade.h"

int GLD_reference_path = 0;
uint64_t GLD_specialised_triangles = 0;

// How the colour and alpha combine units use the texture.
constexpr int GLD_SK_ITERATED = 0;      // rgb and alpha iterated, no texture
constexpr int GLD_SK_DECAL = 1;         // rgb texture, alpha iterated
constexpr int GLD_SK_DECAL_ALPHA = 2;   // rgb texture, alpha texture times iterated
constexpr int GLD_SK_MODULATE_RGB = 3;  // rgb texture times iterated, alpha iterated
constexpr int GLD_SK_MODULATE = 4;      // rgb and alpha texture times iterated
constexpr int GLD_SK_REPLACE = 5;       // rgb and alpha texture
constexpr int GLD_SK_MODULATE_RGB_TEXTURE_ALPHA = 6;  // rgb texture times iterated, alpha texture
constexpr int GLD_SK_COUNT = 7;
// Depth: none, z (1/z from the vertices) or w (floating code of w).
constexpr int GLD_DM_NONE = 0, GLD_DM_Z = 1, GLD_DM_W = 2, GLD_DM_COUNT = 3;
// Fog: none, by iterated alpha, by the table (indexed by the w code).
constexpr int GLD_FG_NONE = 0, GLD_FG_ITERATED = 1, GLD_FG_TABLE = 2, GLD_FG_COUNT = 3;
// Blending: none, source alpha over, additive.
constexpr int GLD_BL_NONE = 0, GLD_BL_ALPHA = 1, GLD_BL_ADD = 2, GLD_BL_COUNT = 3;

#if defined(__SSE2__)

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
  int width, wmask, hmask, wshift;  // width = 1 << wshift
  int bilinear, clamp_s, clamp_t;
  __m128 scale;
};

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

static inline int gld_wrap(int x, int mask, int clamp) {
  return clamp ? (x < 0 ? 0 : (x > mask ? mask : x)) : (x & mask);
}

// Texel coordinates (u, v in lanes 0 and 1) to texels and 1/256 fractions:
// floor(u * 256), which gives the texel and the top eight bits of the
// fraction at once, as the general sampler's floor and fraction do. The
// conversion's own answer for a value out of the int range (or a NaN) is
// kept: such a coordinate samples some texel of the level, as the general
// sampler's clamped one does, and only coordinates beyond 2^22 texels can
// tell the two apart.
static inline __m128i gld_floor_fixed(__m128 uv) {
  __m128 x = _mm_mul_ps(uv, _mm_set1_ps(256.0f));
  __m128i i = _mm_cvttps_epi32(x);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
}

// 16-bit lanes of a texel: b, g, r, a.
static inline __m128i gld_texel16(uint32_t t) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t), _mm_setzero_si128());
}

// Bilinear weights from 1/256 fractions f (32-bit lanes): 256 - f in the
// low 16 bits of each lane, f in the high, the pairs a multiply-add of
// 16-bit pairs takes.
static inline __m128i gld_bilinear_weights(__m128i f) {
  return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), f), _mm_slli_epi32(f, 16));
}

// gld_filter's two-step blend of four texels (t10 right of t00, t01 below),
// wx and wy the horizontal and vertical weights from gld_bilinear_weights
// in every lane, as 16-bit lanes b, g, r, a. The components of two texels
// are interleaved so that one multiply-add forms each weighted sum; the sums
// are at most 255 * 256, as in gld_lerp_texel.
// gld_bilerp32 gives the components in 32-bit lanes, gld_bilerp in 16-bit.
static inline __m128i gld_bilerp32(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11,
                                   __m128i wx, __m128i wy) {
  const __m128i z = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t00), _mm_cvtsi32_si128((int)t10));
  __m128i bottom = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t01), _mm_cvtsi32_si128((int)t11));
  top = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(top, z), wx), 8);
  bottom = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bottom, z), wx), 8);
  return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(top, _mm_slli_epi32(bottom, 16)), wy), 8);
}

static inline __m128i gld_bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, __m128i wx,
                                 __m128i wy) {
  __m128i v = gld_bilerp32(t00, t10, t01, t11, wx, wy);
  return _mm_packs_epi32(v, v);
}

// Point or bilinear sample of the run's converted level at texel
// coordinates (u, v in lanes 0, 1), as 16-bit lanes b, g, r, a: the texels
// and weights gld_filter takes from texture memory.
__attribute__((always_inline)) static inline __m128i gld_sample(const GLD_run &r, __m128 uv) {
  if (!r.bilinear) {
    __m128i f = gld_floor_fixed(uv);
    int x = gld_wrap(_mm_cvtsi128_si32(f) >> 8, r.wmask, r.clamp_s);
    int y = gld_wrap(_mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1)) >> 8, r.hmask, r.clamp_t);
    return gld_texel16(r.texels[(uint32_t)y << r.wshift | (uint32_t)x]);
  }
  __m128i f = gld_floor_fixed(_mm_sub_ps(uv, _mm_set1_ps(0.5f)));
  int fu = _mm_cvtsi128_si32(f), fv = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1));
  int x0 = fu >> 8, y0 = fv >> 8, x1, y1;
  if (!(r.clamp_s | r.clamp_t)) {  // the usual repeating texture
    x1 = (x0 + 1) & r.wmask;
    y1 = (y0 + 1) & r.hmask;
    x0 &= r.wmask;
    y0 &= r.hmask;
  } else {
    x1 = gld_wrap(x0 + 1, r.wmask, r.clamp_s);
    y1 = gld_wrap(y0 + 1, r.hmask, r.clamp_t);
    x0 = gld_wrap(x0, r.wmask, r.clamp_s);
    y0 = gld_wrap(y0, r.hmask, r.clamp_t);
  }
  // Unsigned 32-bit indices: wrapped and clamped texels are never negative.
  uint32_t row0 = (uint32_t)y0 << r.wshift, row1 = (uint32_t)y1 << r.wshift;
  const uint32_t *tx = r.texels;
  __m128i w = gld_bilinear_weights(_mm_and_si128(f, _mm_set1_epi32(255)));
  return gld_bilerp(tx[row0 | (uint32_t)x0], tx[row0 | (uint32_t)x1], tx[row1 | (uint32_t)x0],
                    tx[row1 | (uint32_t)x1], _mm_shuffle_epi32(w, 0x00), _mm_shuffle_epi32(w, 0x55));
}

// Weights of gld_scale(k - c, f) for a multiply-add of (c, k) pairs:
// (256 - f') | f' << 16 with f' = f + f / 128, for f in 0..255, looked up
// rather than worked out for every pixel.
static constexpr std::array<uint32_t, 256> gld_weight_pairs = [] {
  std::array<uint32_t, 256> t{};
  for (int f = 0; f < 256; f++) {
    int fp = f + (f >> 7);
    t[(size_t)f] = (uint32_t)((256 - fp) | fp << 16);
  }
  return t;
}();

// gld_weight_pairs[f] in every 32-bit lane.
static inline __m128i gld_weight_pair(int f) {
  return _mm_shuffle_epi32(_mm_cvtsi32_si128((int)gld_weight_pairs[(size_t)f]), 0);
}

// The weights gld_blend8 takes for TMU 0's factor f (0..255).
static inline __m128i gld_blend_weight(int f) { return gld_weight_pair(f); }

// TMU 0's BLEND unit over the pair: local + gld_scale(other - local, f) per
// lane, clamped to 0..255, w from gld_blend_weight. Formed as (local *
// (256 - f') + other * f') / 256, the same value (256 local is a whole
// multiple of 256, so the floor of the sum is local plus the floor of the
// difference's share), never negative nor above 255, so no clamp is needed.
// The pairs are 32-bit lanes of local | other << 16 (components of 0..255).
static inline __m128i gld_blend8_32(__m128i local_other, __m128i w) {
  return _mm_srli_epi32(_mm_madd_epi16(local_other, w), 8);
}

static inline __m128i gld_blend8(__m128i local, __m128i other, __m128i w) {
  __m128i v = gld_blend8_32(_mm_unpacklo_epi16(local, other), w);
  return _mm_packs_epi32(v, v);
}

// The pair of TMUs sampling bilinearly from repeating textures, both at
// once: one floor for the four coordinates, the eight texel indices
// formed four at a time. What gld_sample gives for each.
struct GLD_pair_run {
  __m128 scale;            // level scales: TMU 0's in lanes 0, 1, TMU 1's in 2, 3
  __m128i mask;            // wmask, hmask of TMU 0's level, then of TMU 1's
  __m128i shift0, shift1;  // row shifts (log2 of the level widths)
  const uint32_t *texels0, *texels1;
  bool usable;             // both bilinear and repeating
};

static inline GLD_pair_run gld_pair_run(const GLD_run &a, const GLD_run &b) {
  GLD_pair_run p;
  p.scale = _mm_shuffle_ps(a.scale, b.scale, _MM_SHUFFLE(0, 0, 0, 0));
  p.mask = _mm_setr_epi32(a.wmask, a.hmask, b.wmask, b.hmask);
  p.shift0 = _mm_cvtsi32_si128(a.wshift);
  p.shift1 = _mm_cvtsi32_si128(b.wshift);
  p.texels0 = a.texels;
  p.texels1 = b.texels;
  p.usable = a.bilinear && b.bilinear && !(a.clamp_s | a.clamp_t | b.clamp_s | b.clamp_t);
  return p;
}

// Indices of the four texels around (x0, y0) with x1, y1 next (already
// wrapped), in the order gld_bilerp takes them: x0 x1 y0 y1 lanes in,
// row y << shift or'ed with x.
static inline __m128i gld_quad_indices(__m128i xxyy, __m128i shift) {
  __m128i xs = _mm_shuffle_epi32(xxyy, _MM_SHUFFLE(1, 0, 1, 0));
  __m128i rows = _mm_sll_epi32(_mm_shuffle_epi32(xxyy, _MM_SHUFFLE(3, 3, 2, 2)), shift);
  return _mm_or_si128(xs, rows);
}

// TMU 0 at texel coordinates uv0 and TMU 1 at uv1 (u, v in lanes 0, 1,
// before the level scale), TMU 0's texel blended toward TMU 1's by the
// weights w from gld_blend_weight: what gld_sample twice and gld_blend8
// give, the blend taking the samples' 32-bit lanes as they come.
__attribute__((always_inline)) static inline __m128i gld_sample_pair(const GLD_pair_run &p, __m128 uv0,
                                                                     __m128 uv1, __m128i w) {
  __m128 uv = _mm_mul_ps(_mm_movelh_ps(uv0, uv1), p.scale);
  __m128i f = gld_floor_fixed(_mm_sub_ps(uv, _mm_set1_ps(0.5f)));
  __m128i xy0 = _mm_srai_epi32(f, 8);
  __m128i xy1 = _mm_and_si128(_mm_add_epi32(xy0, _mm_set1_epi32(1)), p.mask);
  xy0 = _mm_and_si128(xy0, p.mask);
  alignas(16) uint32_t ix[8];
  _mm_store_si128((__m128i *)ix, gld_quad_indices(_mm_unpacklo_epi32(xy0, xy1), p.shift0));
  _mm_store_si128((__m128i *)(ix + 4), gld_quad_indices(_mm_unpackhi_epi32(xy0, xy1), p.shift1));
  __m128i wb = gld_bilinear_weights(_mm_and_si128(f, _mm_set1_epi32(255)));
  const uint32_t *a = p.texels0, *b = p.texels1;
  __m128i t0 = gld_bilerp32(a[ix[0]], a[ix[1]], a[ix[2]], a[ix[3]], _mm_shuffle_epi32(wb, 0x00),
                            _mm_shuffle_epi32(wb, 0x55));
  __m128i t1 = gld_bilerp32(b[ix[4]], b[ix[5]], b[ix[6]], b[ix[7]], _mm_shuffle_epi32(wb, 0xaa),
                            _mm_shuffle_epi32(wb, 0xff));
  __m128i v = gld_blend8_32(_mm_or_si128(t0, _mm_slli_epi32(t1, 16)), w);
  return _mm_packs_epi32(v, v);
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
    const float cx = (float)xl + 0.5f - t->x0, cy = (float)row + 0.5f - t->y0;
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy);
    __m128 col = _mm_add_ps(_mm_add_ps(col0, _mm_mul_ps(dcol, vcx)), _mm_mul_ps(dcol_y, vcy));
    __m128 stqw = _mm_add_ps(_mm_add_ps(stqw0, _mm_mul_ps(dstqw, vcx)), _mm_mul_ps(dstqw_y, vcy));
    __m128 stq1 = zero;
    if (pair) stq1 = _mm_add_ps(_mm_add_ps(P.stq0, _mm_mul_ps(P.dstq, vcx)), _mm_mul_ps(P.dstq_y, vcy));
    float z = z0 + dz * cx + dz_y * cy;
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
          if (!gld_cmp_bits(depth_func, depth, dp[i])) break;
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
          if (!gld_cmp_bits(alpha_func, ca, alpha_ref)) break;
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

// Index: ((shade kind * depth kinds + depth) * fog kinds + fog) * blend
// kinds + blend, times two, plus one when the chroma key or alpha test is on.
constexpr int GLD_SPAN_KINDS = GLD_SK_COUNT * GLD_DM_COUNT * GLD_FG_COUNT * GLD_BL_COUNT * 2;

template <size_t I>
constexpr GLD_tri_fn gld_span_at() {
  constexpr bool tests = I % 2 != 0;
  constexpr int k = (int)I / 2;
  constexpr int bl = k % GLD_BL_COUNT;
  constexpr int fg = k / GLD_BL_COUNT % GLD_FG_COUNT;
  constexpr int dm = k / (GLD_BL_COUNT * GLD_FG_COUNT) % GLD_DM_COUNT;
  constexpr int sk = k / (GLD_BL_COUNT * GLD_FG_COUNT * GLD_DM_COUNT);
  return gld_tri_fast<sk, dm, fg, bl, tests>;
}

template <size_t... I>
constexpr std::array<GLD_tri_fn, sizeof...(I)> gld_span_table(std::index_sequence<I...>) {
  return {gld_span_at<I>()...};
}

static constexpr std::array<GLD_tri_fn, GLD_SPAN_KINDS> gld_spans =
    gld_span_table(std::make_index_sequence<GLD_SPAN_KINDS>());

#endif  // __SSE2__

// Combine modes to span kinds: [colour kind][alpha kind], -1 for none.
static const int gld_shade_kinds[4][4] = {
    /* GLD_CC_GENERIC */ {-1, -1, -1, -1},
    /* GLD_CC_ITERATED */ {-1, GLD_SK_ITERATED, -1, -1},
    /* GLD_CC_TEXTURE */ {-1, GLD_SK_DECAL, GLD_SK_DECAL_ALPHA, GLD_SK_REPLACE},
    /* GLD_CC_TEXTURE_TIMES_ITERATED */
    {-1, GLD_SK_MODULATE_RGB, GLD_SK_MODULATE, GLD_SK_MODULATE_RGB_TEXTURE_ALPHA},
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

// TMU 0 blends its texel toward TMU 1's by the LOD fraction (or one minus
// it), colour and alpha alike; TMU 1 passes its own texel.
static bool gld_is_lod_blend_pair(const GLD_tmu_setup &T, const GLD_tmu_setup &U) {
  bool factor = T.rgb_factor == GR_COMBINE_FACTOR_LOD_FRACTION ||
                T.rgb_factor == GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION;
  return T.kind == GLD_TMU_GENERIC && !T.rgb_invert && !T.alpha_invert && !T.need_detail &&
         T.rgb_fn == GR_COMBINE_FUNCTION_BLEND && T.alpha_fn == GR_COMBINE_FUNCTION_BLEND &&
         factor && T.alpha_factor == T.rgb_factor && U.kind == GLD_TMU_LOCAL && U.sample &&
         U.need_lod == T.need_lod;  // one run counter serves both
}

GLD_tri_fn GLD_tri_choose(GLD_setup *s) {
#if !defined(__SSE2__)
  return GLD_tri_general;
#endif
  if (GLD_reference_path || !s->color_write) return GLD_tri_general;
  if ((s->depth_func & ~7) || (s->alpha_func & ~7)) return GLD_tri_general;
  int dm = gld_depth_kind(s->depth_mode), bl = gld_blend_kind(s);
  int sk = gld_shade_kinds[s->cc_kind & 3][s->ac_kind & 3];
  if (dm < 0 || bl < 0 || sk < 0) return GLD_tri_general;
  if (sk != GLD_SK_ITERATED) {
    // One texture unit sampling its own texels and passing them on, or the
    // trilinear pair.
    GLD_tmu_setup &T = s->tmu[0], &U = s->tmu[1];
    if (!s->need_texture || !T.active || !T.sample) return GLD_tri_general;
    bool pair = U.active && gld_is_lod_blend_pair(T, U);
    if (!pair && (T.kind != GLD_TMU_LOCAL || U.active)) return GLD_tri_general;
    T.cache = GLD_texcache_current(s->b, 0);
    if (!T.cache) return GLD_tri_general;
    GLD_choose_level(T, T.lod);
    if (pair) {
      U.cache = GLD_texcache_current(s->b, 1);
      if (!U.cache) return GLD_tri_general;
      GLD_choose_level(U, U.lod);
    }
  }
#if defined(__SSE2__)
  int tests = s->chroma || s->alpha_func != GR_CMP_ALWAYS;
  int index = (((sk * GLD_DM_COUNT + dm) * GLD_FG_COUNT + s->fog) * GLD_BL_COUNT + bl) * 2 + tests;
  return gld_spans[(size_t)index];
#else
  return GLD_tri_general;
#endif
}
