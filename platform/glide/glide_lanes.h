// Four pixels in the 32-bit lanes of an SSE2 register: the loads, stores,
// selections and comparisons the span loops of both software rasterisers
// (the Glide board's and the Direct3D device's) make on four pixels of a
// 16-bit buffer row at once.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>

// Lanes 0 .. n - 1 set.
static inline __m128i gld_first_lanes(int n) {
  return _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3));
}

// n (1..4) 16-bit values from p as 32-bit lanes. With room (four values
// inside the buffer row from p) all four are read; otherwise the lanes
// past n are 0.
static inline __m128i gld_load4(const uint16_t *p, int n, bool room) {
  if (n == 4 || room)
    return _mm_unpacklo_epi16(_mm_loadl_epi64((const __m128i *)p), _mm_setzero_si128());
  return _mm_setr_epi32(p[0], n > 1 ? p[1] : 0, n > 2 ? p[2] : 0, 0);
}

// The low 16 bits of n (1..4) 32-bit lanes to p; with room, all four
// (the caller has put back the values it read past n).
static inline void gld_store4(uint16_t *p, __m128i v, int n, bool room) {
  v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);  // so the signed pack keeps the bits
  v = _mm_packs_epi32(v, v);
  if (n == 4 || room) {
    _mm_storel_epi64((__m128i *)p, v);
    return;
  }
  p[0] = (uint16_t)_mm_extract_epi16(v, 0);
  if (n > 1) p[1] = (uint16_t)_mm_extract_epi16(v, 1);
  if (n > 2) p[2] = (uint16_t)_mm_extract_epi16(v, 2);
}

static inline __m128i gld_select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// GLD_cmp_bits per lane: the outcomes a comparison passes as three masks.
struct GLD_cmp4 {
  __m128i lt, eq, gt;
};

static inline GLD_cmp4 gld_cmp4_of(int func) {
  return {_mm_set1_epi32((func & 1) ? -1 : 0), _mm_set1_epi32((func & 2) ? -1 : 0),
          _mm_set1_epi32((func & 4) ? -1 : 0)};
}

static inline __m128i gld_cmp4(const GLD_cmp4 &f, __m128i a, __m128i b) {
  __m128i lt = _mm_and_si128(_mm_cmplt_epi32(a, b), f.lt);
  __m128i eq = _mm_and_si128(_mm_cmpeq_epi32(a, b), f.eq);
  __m128i gt = _mm_and_si128(_mm_cmpgt_epi32(a, b), f.gt);
  return _mm_or_si128(lt, _mm_or_si128(eq, gt));
}

static inline __m128 gld_select_ps(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Four pixels' texels (16-bit lanes b, g, r, a in the low half of each)
// as one register per component.
static inline void gld_texels_by_component(__m128i t0, __m128i t1, __m128i t2, __m128i t3,
                                           __m128i c[4]) {
  const __m128i z = _mm_setzero_si128();
  __m128i x01 = _mm_unpacklo_epi16(t0, t1), x23 = _mm_unpacklo_epi16(t2, t3);
  __m128i bg = _mm_unpacklo_epi32(x01, x23), ra = _mm_unpackhi_epi32(x01, x23);
  c[0] = _mm_unpacklo_epi16(bg, z);
  c[1] = _mm_unpackhi_epi16(bg, z);
  c[2] = _mm_unpacklo_epi16(ra, z);
  c[3] = _mm_unpackhi_epi16(ra, z);
}

#endif  // __SSE2__
