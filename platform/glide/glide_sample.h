// Texel sampling of the software rasterisers' span loops (the Glide
// board's and the Direct3D device's): levels held as ARGB8888 texels, a row
// 1 << wshift texels wide, sampled by point or bilinearly with weights of
// 1/256, and two levels blended by an 8-bit weight, the arithmetic of
// 8-bit components done in 16- and 32-bit SSE2 lanes.
#pragma once

#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>

// What sampling needs of the current run of pixels (level, filter, scale
// from coordinates to texels: u in lane 0, v in lane 1), held in locals by
// the span loop and reloaded when the level of detail moves to another
// level.
struct GLD_run {
  const uint32_t *texels;
  int width, wmask, hmask, wshift;  // width = 1 << wshift
  int bilinear, clamp_s, clamp_t;
  __m128 scale;
};

inline int gld_wrap(int x, int mask, int clamp) {
  return clamp ? (x < 0 ? 0 : (x > mask ? mask : x)) : (x & mask);
}

// Texel coordinates (u, v in lanes 0 and 1) to texels and 1/256 fractions:
// floor(u * 256), which gives the texel and the top eight bits of the
// fraction at once, as the general sampler's floor and fraction do. The
// conversion's own answer for a value out of the int range (or a NaN) is
// kept: such a coordinate samples some texel of the level, as the general
// sampler's clamped one does, and only coordinates beyond 2^22 texels can
// tell the two apart.
inline __m128i gld_floor_fixed(__m128 uv) {
  __m128 x = _mm_mul_ps(uv, _mm_set1_ps(256.0f));
  __m128i i = _mm_cvttps_epi32(x);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(i))));
}

// 16-bit lanes of a texel: b, g, r, a.
inline __m128i gld_texel16(uint32_t t) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t), _mm_setzero_si128());
}

// Bilinear weights from 1/256 fractions f (32-bit lanes): 256 - f in the
// low 16 bits of each lane, f in the high, the pairs a multiply-add of
// 16-bit pairs takes.
inline __m128i gld_bilinear_weights(__m128i f) {
  return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), f), _mm_slli_epi32(f, 16));
}

// gld_filter's two-step blend of four texels (t10 right of t00, t01 below),
// wx and wy the horizontal and vertical weights from gld_bilinear_weights
// in every lane, as 16-bit lanes b, g, r, a. The components of two texels
// are interleaved so that one multiply-add forms each weighted sum; the sums
// are at most 255 * 256, as in gld_lerp_texel.
// gld_bilerp32 gives the components in 32-bit lanes, gld_bilerp in 16-bit.
inline __m128i gld_bilerp32(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11,
                                   __m128i wx, __m128i wy) {
  const __m128i z = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t00), _mm_cvtsi32_si128((int)t10));
  __m128i bottom = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)t01), _mm_cvtsi32_si128((int)t11));
  top = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(top, z), wx), 8);
  bottom = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(bottom, z), wx), 8);
  return _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(top, _mm_slli_epi32(bottom, 16)), wy), 8);
}

inline __m128i gld_bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, __m128i wx,
                                 __m128i wy) {
  __m128i v = gld_bilerp32(t00, t10, t01, t11, wx, wy);
  return _mm_packs_epi32(v, v);
}

// Point or bilinear sample of the run's converted level at texel
// coordinates (u, v in lanes 0, 1), as 16-bit lanes b, g, r, a: the texels
// and weights gld_filter takes from texture memory.
__attribute__((always_inline)) inline __m128i gld_sample(const GLD_run &r, __m128 uv) {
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
inline constexpr std::array<uint32_t, 256> gld_weight_pairs = [] {
  std::array<uint32_t, 256> t{};
  for (int f = 0; f < 256; f++) {
    int fp = f + (f >> 7);
    t[(size_t)f] = (uint32_t)((256 - fp) | fp << 16);
  }
  return t;
}();

// gld_weight_pairs[f] in every 32-bit lane.
inline __m128i gld_weight_pair(int f) {
  return _mm_shuffle_epi32(_mm_cvtsi32_si128((int)gld_weight_pairs[(size_t)f]), 0);
}

// The weights gld_blend8 takes for TMU 0's factor f (0..255).
inline __m128i gld_blend_weight(int f) { return gld_weight_pair(f); }

// TMU 0's BLEND unit over the pair: local + gld_scale(other - local, f) per
// lane, clamped to 0..255, w from gld_blend_weight. Formed as (local *
// (256 - f') + other * f') / 256, the same value (256 local is a whole
// multiple of 256, so the floor of the sum is local plus the floor of the
// difference's share), never negative nor above 255, so no clamp is needed.
// The pairs are 32-bit lanes of local | other << 16 (components of 0..255).
inline __m128i gld_blend8_32(__m128i local_other, __m128i w) {
  return _mm_srli_epi32(_mm_madd_epi16(local_other, w), 8);
}

inline __m128i gld_blend8(__m128i local, __m128i other, __m128i w) {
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

inline GLD_pair_run gld_pair_run(const GLD_run &a, const GLD_run &b) {
  GLD_pair_run p;
  p.scale = _mm_shuffle_ps(a.scale, b.scale, _MM_SHUFFLE(1, 0, 1, 0));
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
inline __m128i gld_quad_indices(__m128i xxyy, __m128i shift) {
  __m128i xs = _mm_shuffle_epi32(xxyy, _MM_SHUFFLE(1, 0, 1, 0));
  __m128i rows = _mm_sll_epi32(_mm_shuffle_epi32(xxyy, _MM_SHUFFLE(3, 3, 2, 2)), shift);
  return _mm_or_si128(xs, rows);
}

// TMU 0 at texel coordinates uv0 and TMU 1 at uv1 (u, v in lanes 0, 1,
// before the level scale), TMU 0's texel blended toward TMU 1's by the
// weights w from gld_blend_weight: what gld_sample twice and gld_blend8
// give, the blend taking the samples' 32-bit lanes as they come.
__attribute__((always_inline)) inline __m128i gld_sample_pair(const GLD_pair_run &p, __m128 uv0,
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

// gld_sample's bilinear addressing of a repeating level for four pixels at
// once (u of each in U, v in V, before the level scale): each pixel's four
// texel indices and its weights, the same operations on each lane as
// gld_sample makes on one pixel's, so that a span's group of pixels forms
// them together and then only reads and filters the texels pixel by pixel.
struct GLD_quad4 {
  alignas(16) uint32_t i00[4], i10[4], i01[4], i11[4];
  alignas(16) uint32_t wx[4], wy[4];
};

// Whether gld_quad4 addresses the run: bilinear, repeating both ways.
inline bool gld_quad_usable(const GLD_run &r) { return r.bilinear && !(r.clamp_s | r.clamp_t); }

// The texel addressing both gld_quad4 and gld_bilinear4_of make: each
// pixel's floored fixed-point u and v (texel and 1/256 fraction) and the
// indices of its four texels, the same operations on each lane as
// gld_sample makes on one pixel's.
struct GLD_quad_address {
  __m128i fu, fv;                // floor((coordinate * scale - 0.5) * 256)
  __m128i i00, i10, i01, i11;    // t00, t10 right of it, t01 below, t11
};

__attribute__((always_inline)) inline GLD_quad_address gld_quad_address(const GLD_run &r, __m128 u,
                                                                        __m128 v) {
  const __m128 half = _mm_set1_ps(0.5f);
  // The scale for u is lane 0's, for v lane 1's.
  const __m128 su = _mm_shuffle_ps(r.scale, r.scale, 0x00), sv = _mm_shuffle_ps(r.scale, r.scale, 0x55);
  GLD_quad_address a;
  a.fu = gld_floor_fixed(_mm_sub_ps(_mm_mul_ps(u, su), half));
  a.fv = gld_floor_fixed(_mm_sub_ps(_mm_mul_ps(v, sv), half));
  const __m128i one = _mm_set1_epi32(1), wm = _mm_set1_epi32(r.wmask), hm = _mm_set1_epi32(r.hmask);
  __m128i x0 = _mm_srai_epi32(a.fu, 8), y0 = _mm_srai_epi32(a.fv, 8);
  const __m128i x1 = _mm_and_si128(_mm_add_epi32(x0, one), wm);
  const __m128i y1 = _mm_and_si128(_mm_add_epi32(y0, one), hm);
  x0 = _mm_and_si128(x0, wm);
  y0 = _mm_and_si128(y0, hm);
  const __m128i shift = _mm_cvtsi32_si128(r.wshift);
  const __m128i row0 = _mm_sll_epi32(y0, shift), row1 = _mm_sll_epi32(y1, shift);
  a.i00 = _mm_or_si128(row0, x0);
  a.i10 = _mm_or_si128(row0, x1);
  a.i01 = _mm_or_si128(row1, x0);
  a.i11 = _mm_or_si128(row1, x1);
  return a;
}

inline void gld_quad4(const GLD_run &r, __m128 u, __m128 v, GLD_quad4 *q) {
  const GLD_quad_address a = gld_quad_address(r, u, v);
  _mm_store_si128((__m128i *)q->i00, a.i00);
  _mm_store_si128((__m128i *)q->i10, a.i10);
  _mm_store_si128((__m128i *)q->i01, a.i01);
  _mm_store_si128((__m128i *)q->i11, a.i11);
  const __m128i b255 = _mm_set1_epi32(255);
  _mm_store_si128((__m128i *)q->wx, gld_bilinear_weights(_mm_and_si128(a.fu, b255)));
  _mm_store_si128((__m128i *)q->wy, gld_bilinear_weights(_mm_and_si128(a.fv, b255)));
}

// Pixel k of a gld_quad4: what gld_sample gives there, in 32-bit lanes
// (gld_bilerp32) or 16-bit (gld_bilerp).
__attribute__((always_inline)) inline __m128i gld_quad_texel32(const GLD_run &r, const GLD_quad4 &q,
                                                                int k) {
  const uint32_t *tx = r.texels;
  return gld_bilerp32(tx[q.i00[k]], tx[q.i10[k]], tx[q.i01[k]], tx[q.i11[k]],
                      _mm_set1_epi32((int)q.wx[k]), _mm_set1_epi32((int)q.wy[k]));
}

__attribute__((always_inline)) inline __m128i gld_quad_texel(const GLD_run &r, const GLD_quad4 &q, int k) {
  __m128i v = gld_quad_texel32(r, q, k);
  return _mm_packs_epi32(v, v);
}

// Pixel k of the pair's quads: what gld_sample_pair gives there.
__attribute__((always_inline)) inline __m128i gld_quad_pair(const GLD_run &r0, const GLD_quad4 &q0,
                                                             const GLD_run &r1, const GLD_quad4 &q1,
                                                             int k, __m128i w) {
  __m128i t0 = gld_quad_texel32(r0, q0, k), t1 = gld_quad_texel32(r1, q1, k);
  __m128i v = gld_blend8_32(_mm_or_si128(t0, _mm_slli_epi32(t1, 16)), w);
  return _mm_packs_epi32(v, v);
}

// Four pixels' bilinear samples at once, as gld_quad4 addresses them and
// gld_quad_texel filters them, with the components of the four pixels side
// by side: b and r of each texel in the two 16-bit halves of a 32-bit lane,
// g and a in another, so that one 16-bit multiply weighs a component of
// four pixels at once. Each step is gld_bilerp32's on 16-bit values: a
// weighted pair sums to at most 255 * 256, which a 16-bit lane holds.
struct GLD_bilinear4 {
  __m128i br, ga;  // 16-bit lanes: b | r << 16 and g | a << 16 per pixel
};

// (a * (256 - w) + b * w) >> 8 in each 16-bit lane, iw = 256 - w.
inline __m128i gld_lerp16(__m128i a, __m128i b, __m128i w, __m128i iw) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)), 8);
}

// The weight in each 32-bit lane (0..256) in both its 16-bit halves.
inline __m128i gld_weight16(__m128i w) { return _mm_or_si128(w, _mm_slli_epi32(w, 16)); }

inline __m128i gld_gather4(const uint32_t *tx, __m128i index) {
  alignas(16) uint32_t i[4];
  _mm_store_si128((__m128i *)i, index);
  const __m128i a = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)tx[i[0]]), _mm_cvtsi32_si128((int)tx[i[1]]));
  const __m128i b = _mm_unpacklo_epi32(_mm_cvtsi32_si128((int)tx[i[2]]), _mm_cvtsi32_si128((int)tx[i[3]]));
  return _mm_unpacklo_epi64(a, b);
}

__attribute__((always_inline)) inline GLD_bilinear4 gld_bilinear4_of(const GLD_run &r, __m128 u, __m128 v) {
  const GLD_quad_address q = gld_quad_address(r, u, v);
  const __m128i fu = q.fu, fv = q.fv;
  const uint32_t *tx = r.texels;
  const __m128i t00 = gld_gather4(tx, q.i00), t10 = gld_gather4(tx, q.i10);
  const __m128i t01 = gld_gather4(tx, q.i01), t11 = gld_gather4(tx, q.i11);
  const __m128i b255 = _mm_set1_epi32(255), c256 = _mm_set1_epi32(256), m = _mm_set1_epi32(0x00ff00ff);
  const __m128i wx0 = _mm_and_si128(fu, b255), wy0 = _mm_and_si128(fv, b255);
  const __m128i wx = gld_weight16(wx0), iwx = gld_weight16(_mm_sub_epi32(c256, wx0));
  const __m128i wy = gld_weight16(wy0), iwy = gld_weight16(_mm_sub_epi32(c256, wy0));
  auto br = [&](__m128i t) { return _mm_and_si128(t, m); };
  auto ga = [&](__m128i t) { return _mm_and_si128(_mm_srli_epi32(t, 8), m); };
  GLD_bilinear4 o;
  o.br = gld_lerp16(gld_lerp16(br(t00), br(t10), wx, iwx), gld_lerp16(br(t01), br(t11), wx, iwx), wy, iwy);
  o.ga = gld_lerp16(gld_lerp16(ga(t00), ga(t10), wx, iwx), gld_lerp16(ga(t01), ga(t11), wx, iwx), wy, iwy);
  return o;
}

// The components as gld_texels_by_component gives them: b, g, r, a of the
// four pixels, one 32-bit lane each.
inline void gld_bilinear4_components(const GLD_bilinear4 &t, __m128i c[4]) {
  const __m128i low = _mm_set1_epi32(0xffff);
  c[0] = _mm_and_si128(t.br, low);
  c[1] = _mm_and_si128(t.ga, low);
  c[2] = _mm_srli_epi32(t.br, 16);
  c[3] = _mm_srli_epi32(t.ga, 16);
}

// gld_quad_texel for the four pixels of a group (from a run gld_quad_usable
// takes), by component.
__attribute__((always_inline)) inline void gld_bilinear4(const GLD_run &r, __m128 u, __m128 v, __m128i c[4]) {
  gld_bilinear4_components(gld_bilinear4_of(r, u, v), c);
}

// gld_quad_pair for the four pixels of a group: TMU 0's samples blended
// toward TMU 1's by the weights w of gld_blend_weight (256 - f' in the low
// half of each lane, f' in the high), each step gld_blend8_32's.
__attribute__((always_inline)) inline void gld_trilinear4(const GLD_run &r0, __m128 u0, __m128 v0, const GLD_run &r1, __m128 u1,
                           __m128 v1, __m128i w, __m128i c[4]) {
  const GLD_bilinear4 a = gld_bilinear4_of(r0, u0, v0), b = gld_bilinear4_of(r1, u1, v1);
  const __m128i iw = gld_weight16(_mm_and_si128(w, _mm_set1_epi32(0xffff)));
  const __m128i fw = gld_weight16(_mm_srli_epi32(w, 16));
  gld_bilinear4_components({gld_lerp16(a.br, b.br, fw, iw), gld_lerp16(a.ga, b.ga, fw, iw)}, c);
}
#endif  // __SSE2__
