// Arithmetic shared by the general per-pixel pipeline and the specialised
// span functions, inline so both compute the same values the same way.
#pragma once

#include <cstring>

#include "glide_raster_local.h"

inline int gld_clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline int gld_fclamp255(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return (int)v;
}

// x * f / 255 with f in 0..255, exact at 0 and 255.
inline int gld_scale(int x, int f) { return (x * (f + (f >> 7))) >> 8; }

inline bool gld_compare(int func, int a, int b) {
  switch (func) {
    case GR_CMP_NEVER: return false;
    case GR_CMP_LESS: return a < b;
    case GR_CMP_EQUAL: return a == b;
    case GR_CMP_LEQUAL: return a <= b;
    case GR_CMP_GREATER: return a > b;
    case GR_CMP_NOTEQUAL: return a != b;
    case GR_CMP_GEQUAL: return a >= b;
    default: return true;
  }
}

inline int gld_ifloor(float f) {
  // Clamped first (a NaN becomes the lower bound) so the conversion is defined.
  f = f > -16777216.0f ? f : -16777216.0f;
  f = f < 16777216.0f ? f : 16777216.0f;
  int i = (int)f;
  return i - (f < (float)i);
}

// The blend weight of a bilinear sample, 0..255, from the coordinate's
// fraction; a coordinate that was NaN or past the clamp of gld_ifloor gives
// a fraction outside 0..1, which is held to the range so the conversion is
// defined.
inline uint32_t gld_frac256(float f) {
  f *= 256.0f;
  f = f > 0.0f ? f : 0.0f;
  f = f < 255.0f ? f : 255.0f;
  return (uint32_t)f;
}

// log2 from the float's bits: exact at powers of two, within 0.09 between.
inline float gld_fast_log2(float x) {
  uint32_t bits;
  memcpy(&bits, &x, sizeof bits);
  float e = (float)((int)((bits >> 23) & 0xff) - 127);
  bits = (bits & 0x7fffff) | 0x3f800000u;
  float m;
  memcpy(&m, &bits, sizeof m);
  return e + (m - 1.0f);
}


// Blend of two ARGB texels, f in 0..256, two components per multiply.
inline uint32_t gld_lerp_texel(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t g = 256 - f;
  uint32_t rb = ((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8;
  uint32_t ag = ((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f;
  return (rb & 0x00ff00ffu) | (ag & 0xff00ff00u);
}


// The LOD fraction (0..255) of a blended chain's clamped level of detail
// lc, whole part whole, as seen from the even level: TMU 0 blends toward
// TMU 1 by it whichever parity each holds.
inline int GLD_blend_fraction(float lc, int whole) {
  int f = GLD_lod_fraction255(lc - (float)whole);
  return (whole & 1) ? 255 - f : f;
}

// Chooses the level, filter and LOD fraction for a level of detail, into
// the TMU's run cache.
void GLD_choose_level(GLD_tmu_setup &T, float lod);

// Level of detail at a pixel from the screen gradients of s/w, t/w and 1/w.
struct GLD_lod_gradients {
  float dsdx, dtdx, dqdx, dsdy, dtdy, dqdy, bias;
};

inline GLD_lod_gradients GLD_lod_gradients_of(const GLD_tmu_setup &T) {
  return {T.dsdx, T.dtdx, T.dqdx, T.dsdy, T.dtdy, T.dqdy, T.lod_bias};
}

inline float GLD_lod_at(const GLD_lod_gradients &g, float s, float t, float inv) {
  float lod = -100.0f;
  float dsdx = (g.dsdx - s * g.dqdx) * inv, dtdx = (g.dtdx - t * g.dqdx) * inv;
  float dsdy = (g.dsdy - s * g.dqdy) * inv, dtdy = (g.dtdy - t * g.dqdy) * inv;
  float rx = dsdx * dsdx + dtdx * dtdx, ry = dsdy * dsdy + dtdy * dtdy;
  float rho2 = rx > ry ? rx : ry;
  if (rho2 > 0.0f) lod = 0.5f * gld_fast_log2(rho2) + g.bias;
  return lod;
}

// Moves the TMU's run to the level of detail; false when the run keeps its
// level and filter (with LOD blending, only T.run_frac may have moved).
inline bool GLD_run_to_lod(GLD_tmu_setup &T, float lod) {
  if (T.blend_valid) {
    // GLD_choose_level's blended choice: the same whole part and filter
    // keep the level, and only the fraction is worked out again.
    float large = (float)T.quick_large, small = (float)T.quick_small;
    float lc = lod < large ? large : (lod > small ? small : lod);
    if (lc >= large) {  // not a NaN
      int whole = (int)lc;
      int filter = lod > large ? T.quick_min : T.quick_mag;
      if (whole == T.blend_whole && filter == T.run_filter) {
        T.run_frac = GLD_blend_fraction(lc, whole);
        return false;
      }
    }
  }
  if (T.quick_valid) {
    // GLD_choose_level's rounding, without blending.
    int level = T.quick_large;
    if (T.quick_mip) {
      float large = (float)T.quick_large, small = (float)T.quick_small;
      float lc = lod < large ? large : (lod > small ? small : lod);
      level = gld_ifloor(lc + 0.5f);
      if (level > T.quick_small) level = T.quick_small;
    }
    int filter = lod > (float)T.quick_large ? T.quick_min : T.quick_mag;
    if (level == T.quick_level && filter == T.quick_filter) return false;
  }
  GLD_choose_level(T, lod);
  return true;
}

inline float GLD_tmu_lod(GLD_tmu_setup &T, float s, float t, float inv) {
  if (T.lod_left > 0) {
    T.lod_left--;
    return T.lod;
  }
  T.lod_left = GLD_LOD_RUN - 1;
  float lod = GLD_lod_at(GLD_lod_gradients_of(T), s, t, inv);
  T.lod = lod;
  GLD_run_to_lod(T, lod);
  return lod;
}
