// The span loops of the Direct3D device's rasteriser and the per-fragment
// stages they share, included only by the files that expand them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dd_raster_local.h"
#include "glide_lanes.h"

namespace dd_raster {

// A texel index inside the level: clamped, or wrapped (by the mask when
// the size is a power of two).
inline int address(int i, int n, int mask, bool clamp) {
  if (clamp) return i < 0 ? 0 : i >= n ? n - 1 : i;
  if (mask >= 0) return i & mask;
  int m = i % n;
  return m < 0 ? m + n : m;
}

// ---------------------------------------------------------------------------

inline bool compare(uint32_t func, float value, float ref) {
  switch (func) {
    case 1: return false;
    case 2: return value < ref;
    case 3: return value == ref;
    case 4: return value <= ref;
    case 5: return value > ref;
    case 6: return value != ref;
    case 7: return value >= ref;
    default: return true;
  }
}

inline uint32_t texel(const DD_Level &l, int x, int y, const DD_Setup &s) {
  return l.texels[size_t(address(y, l.h, l.hmask, s.clamp_v)) * size_t(l.w) +
                  size_t(address(x, l.w, l.wmask, s.clamp_u))];
}

// Four floats in one register, for the colour arithmetic.
typedef float DD_V4 __attribute__((vector_size(16)));

// A sample's 16-bit lanes b, g, r, a (0..255) as r, g, b, a in 0..1: the
// one conversion every span uses.
inline DD_V4 texel_floats(__m128i c) {
  __m128 f = _mm_cvtepi32_ps(_mm_unpacklo_epi16(c, _mm_setzero_si128()));
  f = _mm_mul_ps(_mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2)), _mm_set1_ps(1.0f / 255.0f));
  DD_V4 v;
  memcpy(&v, &f, sizeof v);
  return v;
}

// floor for the clamped coordinate range (|v| well inside int).
inline int floor_int(float v) {
  int i = int(v);
  return v < float(i) ? i - 1 : i;
}

// Point or bilinear sample of a level at (u, v), as 16-bit lanes b, g, r,
// a: the texels and weights of the Glide board's sampler, with this
// device's addressing (clamped or wrapped, any size).
__attribute__((always_inline)) inline __m128i sample_level(const DD_Setup &s, const DD_Level &l,
                                                           float u, float v, bool linear) {
  float x = u * l.fw, y = v * l.fh;
  if (!linear) return gld_texel16(texel(l, floor_int(x), floor_int(y), s));
  x -= 0.5f;
  y -= 0.5f;
  __m128i f = gld_floor_fixed(_mm_setr_ps(x, y, 0.0f, 0.0f));
  int x0 = _mm_cvtsi128_si32(f) >> 8, y0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1)) >> 8;
  size_t xa = size_t(address(x0, l.w, l.wmask, s.clamp_u));
  size_t xb = size_t(address(x0 + 1, l.w, l.wmask, s.clamp_u));
  size_t ya = size_t(address(y0, l.h, l.hmask, s.clamp_v)) * size_t(l.w);
  size_t yb = size_t(address(y0 + 1, l.h, l.hmask, s.clamp_v)) * size_t(l.w);
  __m128i w = gld_bilinear_weights(_mm_and_si128(f, _mm_set1_epi32(255)));
  return gld_bilerp(l.texels[ya + xa], l.texels[ya + xb], l.texels[yb + xa], l.texels[yb + xb],
                    _mm_shuffle_epi32(w, 0x00), _mm_shuffle_epi32(w, 0x55));
}

// The blend weights of the finer of two levels toward the coarser by the
// fraction f (0..1) of the level of detail.
inline __m128i mip_weight(float f) { return gld_blend_weight(GLD_lod_fraction255(f)); }

// Brings far-out and undefined texture coordinates into range (the same
// test turns NaN into 0).
inline void coords_in_range(float *u, float *v) {
  if (!(*u >= -65536.0f && *u <= 65536.0f) || !(*v >= -65536.0f && *v <= 65536.0f)) {
    if (!std::isfinite(*u) || !std::isfinite(*v)) *u = *v = 0.0f;
    *u = std::clamp(*u, -65536.0f, 65536.0f);
    *v = std::clamp(*v, -65536.0f, 65536.0f);
  }
}

// Samples at (u, v) with the level of detail lod (log2 of texels per pixel
// on level 0): magnification below or at 0, else the minification filter.
__attribute__((always_inline)) inline DD_V4 sample(const DD_Setup &s, float u, float v, float lod) {
  coords_in_range(&u, &v);
  const DD_Texture &t = s.tex;
  __m128i c;
  if (!(lod > 0.0f)) {
    c = sample_level(s, t.level[0], u, v, s.mag == D3DFILTER_LINEAR);
  } else if (s.min <= 2) {
    c = sample_level(s, t.level[0], u, v, s.min == 2);
  } else if (s.min <= 4) {  // the nearest level
    int n = std::min(int(lod + 0.5f), t.levels - 1);
    c = sample_level(s, t.level[n], u, v, s.min == 4);
  } else {  // between the two nearest levels
    bool linear = s.min == 6;
    int n = int(lod);
    float f = lod - float(n);
    if (n >= t.levels - 1) {
      c = sample_level(s, t.level[t.levels - 1], u, v, linear);
    } else {
      c = sample_level(s, t.level[n], u, v, linear);
      if (f != 0.0f) c = gld_blend8(c, sample_level(s, t.level[n + 1], u, v, linear), mip_weight(f));
    }
  }
  return texel_floats(c);
}

inline float blend_factor(uint32_t f, const DD_Rgba &src, const DD_Rgba &dst, int ch) {
  const float s[4] = {src.r, src.g, src.b, src.a}, d[4] = {dst.r, dst.g, dst.b, dst.a};
  switch (f) {
    case 1: return 0.0f;
    case 2: return 1.0f;
    case 3: return s[ch];
    case 4: return 1.0f - s[ch];
    case 5: return src.a;
    case 6: return 1.0f - src.a;
    case 7: return 1.0f;  // the target has no alpha: it reads as one
    case 8: return 0.0f;
    case 9: return d[ch];
    case 10: return 1.0f - d[ch];
    case 11: return ch == 3 ? 1.0f : std::min(src.a, 1.0f - dst.a);
    default: return 1.0f;
  }
}

// The source colour blended with the target's pixel p by the set-up's
// factors. Kept out of line: inlined into a span loop, the two switches on
// the loop-invariant factors make the optimiser copy the loop for every
// pair of cases, and one such file took minutes to compile.
__attribute__((noinline)) inline DD_Rgba blend_with_target(const DD_Setup &s, const DD_Rgba &c,
                                                           uint16_t p) {
  DD_Rgba dst{float((p >> 11) & 31) / 31.0f, float((p >> 5) & 63) / 63.0f, float(p & 31) / 31.0f,
              1.0f};
  DD_Rgba o;
  o.r = c.r * blend_factor(s.sf, c, dst, 0) + dst.r * blend_factor(s.df, c, dst, 0);
  o.g = c.g * blend_factor(s.sf, c, dst, 1) + dst.g * blend_factor(s.df, c, dst, 1);
  o.b = c.b * blend_factor(s.sf, c, dst, 2) + dst.b * blend_factor(s.df, c, dst, 2);
  o.a = c.a;
  return o;
}

inline int quantise(float v, int max) { return int(std::clamp(v, 0.0f, 1.0f) * float(max) + 0.5f); }


// log2 of a positive finite float, to within a few thousandths: the
// exponent, and a cubic through the mantissa.
inline float fast_log2(float v) {
  uint32_t bits;
  memcpy(&bits, &v, 4);
  float e = float(int((bits >> 23) & 255) - 127);
  uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  memcpy(&m, &mbits, 4);  // 1 <= m < 2
  return e + ((0.15392465f * m - 1.02955839f) * m + 3.01085099f) * m - 2.13388663f;
}

// log2 of the larger texel footprint of a pixel on level 0, at texture
// coordinates (u, v) with 1/rhw inv.
inline float level_of_detail(const DD_Setup &s, const DD_Grad &g, float u, float v, float inv) {
  const DD_Level &l0 = s.tex.level[0];
  float dudx = (g.duw_dx - u * g.drhw_dx) * inv * l0.fw,
        dvdx = (g.dvw_dx - v * g.drhw_dx) * inv * l0.fh;
  float dudy = (g.duw_dy - u * g.drhw_dy) * inv * l0.fw,
        dvdy = (g.dvw_dy - v * g.drhw_dy) * inv * l0.fh;
  float rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
  float rho2 = std::max(rx, ry);
  return rho2 > 0.0f && rho2 < 1e30f ? 0.5f * fast_log2(rho2) : rho2 > 0.0f ? 64.0f : -1.0f;
}

// One fragment through every stage the flags name, at the level of detail
// lod (0 where there is none to work out: lines and points).
template <int F>
__attribute__((always_inline)) inline void shade(const DD_Setup &s, int x, int y, const DD_Attr &at,
                                                 float lod) {
  uint16_t *zp = nullptr;
  uint16_t zval = 0;
  if (F & DD_F_Z) {
    if (x < s.zw && y < s.zh) {
      zval = uint16_t(std::clamp(at.z, 0.0f, 1.0f) * 65535.0f + 0.5f);
      zp = reinterpret_cast<uint16_t *>(s.zbuf + size_t(y) * s.zpitch) + x;
      if (!GLD_cmp_bits(s.zcmp, zval, *zp)) return;
    }
  }
  DD_Rgba c{at.r, at.g, at.b, at.a};
  // 1/rhw: the texture coordinates' divisor and the fog table's depth.
  float inv = ((F & DD_F_TEX) || (F & DD_F_FOG)) && at.rhw != 0.0f ? 1.0f / at.rhw : 0.0f;
  if ((F & DD_F_TEX) && at.rhw != 0.0f) {
    DD_V4 tx = sample(s, at.uw * inv, at.vw * inv, lod);
    switch (s.map_blend) {
      case 1:  // decal
        c = DD_Rgba{tx[0], tx[1], tx[2], c.a};
        break;
      case 2:  // modulate: the texture's alpha only when it has one
        c = DD_Rgba{tx[0] * c.r, tx[1] * c.g, tx[2] * c.b, s.tex_alpha ? tx[3] : c.a};
        break;
      default:  // modulate alpha
        c = DD_Rgba{tx[0] * c.r, tx[1] * c.g, tx[2] * c.b, tx[3] * c.a};
        break;
    }
  }
  if ((F & DD_F_ATEST) && !compare(s.alpha_func, c.a * 256.0f, s.alpha_ref)) return;
  if (F & DD_F_FOG) {
    float f = at.fog;
    if (s.fog_table) {
      float depth = inv;
      f = s.fog_end != s.fog_start ? (s.fog_end - depth) / (s.fog_end - s.fog_start) : 1.0f;
    }
    f = std::clamp(f, 0.0f, 1.0f);
    c.r = c.r * f + s.fog_r * (1.0f - f);
    c.g = c.g * f + s.fog_g * (1.0f - f);
    c.b = c.b * f + s.fog_b * (1.0f - f);
  }
  uint16_t *cp = reinterpret_cast<uint16_t *>(s.cbuf + size_t(y) * s.cpitch) + x;
  if (F & DD_F_BLEND) c = blend_with_target(s, c, *cp);
  *cp = uint16_t(quantise(c.r, 31) << 11 | quantise(c.g, 63) << 5 | quantise(c.b, 31));
  if ((F & DD_F_Z) && zp && s.zwrite) *zp = zval;
}


template <int F>
void shade_fragment(const DD_Setup &s, int x, int y, const DD_Attr &at) {
  shade<F>(s, x, y, at, 0.0f);
}

// The attributes at the centre of pixel (x, y).
inline DD_Attr attr_at(const DD_Tri &t, int x, int y) {
  const float cx = GLD_pixel_offset(x, t.x0), cy = GLD_pixel_offset(y, t.y0);
  DD_Attr o;
  const float *pa = &t.a0.z, *px = &t.dx.z, *py = &t.dy.z;
  float *po = &o.z;
  for (int i = 0; i < DD_ATTR_COUNT; i++) po[i] = GLD_plane_at(pa[i], px[i], py[i], cx, cy);
  return o;
}

// Calls span(y, first x, last x) for every row of the triangle inside the
// target.
template <class F>
inline void walk_spans(const DD_Setup &s, DD_Tri &t, F &&span) {
  GLD_walk_edges(t.edges, 0, s.w, [&](int64_t row, int64_t xl, int count) {
    span(int(row), int(xl), int(xl) + count - 1);
  });
}

template <int F>
void draw_spans(const DD_Setup &s, DD_Tri &t) {
  walk_spans(s, t, [&](int y, int xl, int xr) {
    // The attributes at the span's first pixel, then stepped along it.
    DD_Attr at = attr_at(t, xl, y);
    float *pa = &at.z;
    const float *pd = &t.dx.z;
    // The level of detail changes slowly along a span: it is worked out
    // for the first pixel of each run of GLD_LOD_RUN pixels.
    float lod = 0.0f;
    int run = 0;
    for (int x = xl; x <= xr; x++) {
      if ((F & DD_F_TEX) && s.need_lod && run-- == 0) {
        run = GLD_LOD_RUN - 1;
        if (at.rhw != 0.0f) {
          float inv = 1.0f / at.rhw;
          lod = level_of_detail(s, t.grad, at.uw * inv, at.vw * inv, inv);
        }
      }
      shade<F>(s, x, y, at, lod);
      for (int k = 0; k < DD_ATTR_COUNT; k++) pa[k] += pd[k];
    }
  });
}

// ---------------------------------------------------------------------------
// Fast spans for the scenes drawn most: depth-tested (by any function),
// fogged, Gouraud or textured with trilinear (or plain bilinear) filtering
// from repeating power-of-two levels, no blending nor alpha test. Every
// mode decision but the depth function (one shift, see GLD_cmp_bits) is
// made at compile time, the attributes stay in registers
// and both levels are sampled at once; the operations on each value are
// those of shade<F> and sample() in the same order, so the pixels are the
// ones the general spans give.
// ---------------------------------------------------------------------------

// The levels a run of pixels sharing one level of detail samples with
// min 6 (linear between linear levels) and mag linear: level n alone, or
// blended toward level n + 1 by the weights w.
struct DD_TriRun {
  const GLD_run *a, *b;  // the level, and the next one when two
  GLD_pair_run pair;
  bool two;
  __m128i w;
};

inline void trilinear_run(const DD_Texture &t, float lod, DD_TriRun *r) {
  int n = 0;
  float f = 0.0f;
  r->two = false;
  if (lod > 0.0f) {
    n = int(lod);
    f = lod - float(n);
    if (n >= t.levels - 1)
      n = t.levels - 1;
    else
      r->two = f != 0.0f;
  }
  r->a = &t.level[n].run;
  r->b = nullptr;
  if (r->two) {
    r->b = &t.level[n + 1].run;
    r->pair = gld_pair_run(t.level[n].run, t.level[n + 1].run);
    r->w = mip_weight(f);
  }
}

// sample() for min 6 and mag linear at the run's level of detail, from
// repeating power-of-two levels: both levels at once through the Glide
// board's pair sampler.
__attribute__((always_inline)) inline __m128i sample_trilinear_texel(const DD_TriRun &r, float u,
                                                                    float v) {
  coords_in_range(&u, &v);
  __m128 uv = _mm_setr_ps(u, v, 0.0f, 0.0f);
  if (!r.two) return gld_sample(*r.a, _mm_mul_ps(uv, r.a->scale));
  return gld_sample_pair(r.pair, uv, uv, r.w);
}

// Four pixels at a time: the attributes are stepped pixel by pixel as the
// general spans step them (one add per pixel, so each pixel sees the same
// value), then turned from one register per pixel into one register per
// attribute, and every later step works on the four pixels at once with
// the operations of shade<F> on each value. The depth test comes first: a
// group whose pixels all fail it reads no texel. The level of detail is
// worked out for the same pixels as in the general spans (the first of
// each run of GLD_LOD_RUN along the span), when a pixel of its run is
// first drawn.
//
// TEX: textured (trilinear, map blend MB); FOGT: fog by the table on
// 1/rhw, else by the vertices' fog.
template <bool TEX, int MB, bool FOGT>
void draw_spans_fast(const DD_Setup &s, DD_Tri &t) {
  const GLD_cmp4 zcmp = gld_cmp4_of(s.zcmp);
  const bool zwrite = s.zwrite, need_lod = TEX && s.need_lod;  // set for textures only
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m128 fog_r = _mm_set1_ps(s.fog_r), fog_g = _mm_set1_ps(s.fog_g), fog_b = _mm_set1_ps(s.fog_b);
  const __m128 fog_end = _mm_set1_ps(s.fog_end), fog_span = _mm_set1_ps(s.fog_end - s.fog_start);
  const bool fog_flat = s.fog_end == s.fog_start;
  const __m128 to_unit = _mm_set1_ps(1.0f / 255.0f);
  // The attributes stepped together: depth, rhw, fog and u/w in one
  // register, the colour in another, v/w alone.
  const __m128 dzrf = _mm_setr_ps(t.dx.z, t.dx.rhw, t.dx.fog, t.dx.uw);
  const __m128 dcol = _mm_setr_ps(t.dx.r, t.dx.g, t.dx.b, t.dx.a);
  const float dvw = t.dx.vw;
  const int cwidth = int(s.cpitch / 2), zwidth = int(s.zpitch / 2);
  DD_TriRun tr{};
  walk_spans(s, t, [&](int y, int xl, int xr) {
    const DD_Attr at = attr_at(t, xl, y);
    __m128 zrf = _mm_setr_ps(at.z, at.rhw, at.fog, at.uw);
    __m128 col = _mm_setr_ps(at.r, at.g, at.b, at.a);
    float vw = at.vw;
    uint16_t *zrow = reinterpret_cast<uint16_t *>(s.zbuf + size_t(y) * s.zpitch) + xl;
    uint16_t *crow = reinterpret_cast<uint16_t *>(s.cbuf + size_t(y) * s.cpitch) + xl;
    const int count = xr - xl + 1;
    // The run of pixels whose level of detail is not yet worked out: the
    // texture coordinates of its first pixel.
    float lod = 0.0f;
    bool run_due = false;
    float run_uw = 0.0f, run_vw = 0.0f, run_rhw = 0.0f;
    for (int i = 0; i < count; i += 4) {
      const int n = count - i < 4 ? count - i : 4;
      __m128 zrfs[4], cols[4];
      float vws[4];
      for (int k = 0; k < 4; k++) {
        zrfs[k] = zrf;
        zrf = _mm_add_ps(zrf, dzrf);
        cols[k] = col;
        col = _mm_add_ps(col, dcol);
        vws[k] = vw;
        vw += dvw;
      }
      __m128 Z = zrfs[0], RHW = zrfs[1], FOG = zrfs[2], UW = zrfs[3];
      _MM_TRANSPOSE4_PS(Z, RHW, FOG, UW);
      if (TEX && i % GLD_LOD_RUN == 0) {
        float first_rhw;
        _mm_store_ss(&first_rhw, RHW);
        // A run none of whose pixels was drawn still gives its level of
        // detail to a next run that cannot work out its own.
        if (run_due && need_lod && run_rhw != 0.0f && first_rhw == 0.0f) {
          float inv = 1.0f / run_rhw;
          lod = level_of_detail(s, t.grad, run_uw * inv, run_vw * inv, inv);
        }
        run_due = true;
        run_rhw = first_rhw;
        _mm_store_ss(&run_uw, UW);
        run_vw = vws[0];
      }
      const bool room = xl + i + 4 <= cwidth && xl + i + 4 <= zwidth;
      __m128i zval = _mm_cvttps_epi32(
          _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(Z, zero), one), _mm_set1_ps(65535.0f)), half));
      const __m128i zold = gld_load4(zrow + i, n, room);
      const __m128i pass = _mm_and_si128(gld_first_lanes(n), gld_cmp4(zcmp, zval, zold));
      const int passing = _mm_movemask_ps(_mm_castsi128_ps(pass));
      if (passing == 0) continue;
      const __m128 has_rhw = _mm_cmpneq_ps(RHW, zero);
      const __m128 inv = _mm_and_ps(_mm_div_ps(one, RHW), has_rhw);
      __m128 R = cols[0], G = cols[1], B = cols[2], A = cols[3];
      _MM_TRANSPOSE4_PS(R, G, B, A);
      if (TEX) {
        if (run_due) {
          run_due = false;
          if (need_lod && run_rhw != 0.0f) {
            float rinv = 1.0f / run_rhw;
            lod = level_of_detail(s, t.grad, run_uw * rinv, run_vw * rinv, rinv);
          }
          trilinear_run(s.tex, lod, &tr);
        }
        const __m128 U4 = _mm_mul_ps(UW, inv), V4 = _mm_mul_ps(_mm_setr_ps(vws[0], vws[1], vws[2], vws[3]), inv);
        const int sampled = passing & _mm_movemask_ps(has_rhw);
        __m128i tc[4];  // b, g, r, a
        // Coordinates coords_in_range leaves as they are (a NaN is not).
        const __m128 lim = _mm_set1_ps(65536.0f), nlim = _mm_set1_ps(-65536.0f);
        const int in_range = _mm_movemask_ps(
            _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(U4, nlim), _mm_cmple_ps(U4, lim)),
                       _mm_and_ps(_mm_cmpge_ps(V4, nlim), _mm_cmple_ps(V4, lim))));
        if ((sampled & ~in_range) == 0 && gld_quad_usable(*tr.a) && (!tr.two || gld_quad_usable(*tr.b))) {
          // The group's texels filtered four at a time (the lanes of
          // pixels not drawn are read from some texel and left unused).
          if (tr.two)
            gld_trilinear4(*tr.a, U4, V4, *tr.b, U4, V4, tr.w, tc);
          else
            gld_bilinear4(*tr.a, U4, V4, tc);
        } else {
          __m128i tex[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                            _mm_setzero_si128()};
          alignas(16) float us[4], vs[4];
          _mm_store_ps(us, U4);
          _mm_store_ps(vs, V4);
          for (int k = 0; k < 4; k++)
            if (sampled >> k & 1) tex[k] = sample_trilinear_texel(tr, us[k], vs[k]);
          gld_texels_by_component(tex[0], tex[1], tex[2], tex[3], tc);
        }
        const __m128 TR = _mm_mul_ps(_mm_cvtepi32_ps(tc[2]), to_unit),
                     TG = _mm_mul_ps(_mm_cvtepi32_ps(tc[1]), to_unit),
                     TB = _mm_mul_ps(_mm_cvtepi32_ps(tc[0]), to_unit);
        const __m128 use = _mm_castsi128_ps(_mm_setr_epi32(sampled & 1 ? -1 : 0, sampled & 2 ? -1 : 0,
                                                           sampled & 4 ? -1 : 0, sampled & 8 ? -1 : 0));
        // Alpha is not used further: no blending nor alpha test here.
        if (MB == 1) {
          R = gld_select_ps(use, TR, R);
          G = gld_select_ps(use, TG, G);
          B = gld_select_ps(use, TB, B);
        } else {
          R = gld_select_ps(use, _mm_mul_ps(TR, R), R);
          G = gld_select_ps(use, _mm_mul_ps(TG, G), G);
          B = gld_select_ps(use, _mm_mul_ps(TB, B), B);
        }
      }
      __m128 f = FOG;
      if (FOGT) f = fog_flat ? one : _mm_div_ps(_mm_sub_ps(fog_end, inv), fog_span);
      // std::clamp's answers, a NaN kept.
      f = gld_select_ps(_mm_cmplt_ps(f, zero), zero, gld_select_ps(_mm_cmplt_ps(one, f), one, f));
      const __m128 g = _mm_sub_ps(one, f);
      R = _mm_add_ps(_mm_mul_ps(R, f), _mm_mul_ps(fog_r, g));
      G = _mm_add_ps(_mm_mul_ps(G, f), _mm_mul_ps(fog_g, g));
      B = _mm_add_ps(_mm_mul_ps(B, f), _mm_mul_ps(fog_b, g));
      auto quantise4 = [&](__m128 v, float max) {
        v = _mm_min_ps(_mm_max_ps(v, zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(max)), half));
      };
      __m128i px = _mm_or_si128(_mm_slli_epi32(quantise4(R, 31.0f), 11),
                                _mm_or_si128(_mm_slli_epi32(quantise4(G, 63.0f), 5), quantise4(B, 31.0f)));
      const __m128i cold = gld_load4(crow + i, n, room);
      gld_store4(crow + i, gld_select(pass, px, cold), n, room);
      if (zwrite) gld_store4(zrow + i, gld_select(pass, zval, zold), n, room);
    }
  });
}

}  // namespace dd_raster
