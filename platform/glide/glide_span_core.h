// The steps of a triangle's spans that the two software rasterisers (the
// Glide board's and the Direct3D device's) take alike, beside the coverage
// of glide_edges.h and the texel sampling of glide_sample.h: the attribute
// planes from the corners, their values at a span's first pixel centre,
// the comparison of a 16-bit depth with the buffer's, and the 8-bit
// fraction between two mip levels. What each device does with colour,
// depth values, fog and blending stays its own: the board works on 8-bit
// components and truncates into RGB565, the Direct3D device works in
// floating point and rounds.
#pragma once

#include <cstdint>

// A triangle's corners in pixels for its attribute planes: the first
// corner, the other two relative to it, and 1 / the cross product of those
// two (the corners at 1/16 pixel, as the coverage takes them).
struct GLD_plane_frame {
  float x0, y0, x1, y1, x2, y2, inv;
};

inline GLD_plane_frame GLD_plane_frame_of(const int32_t x[3], const int32_t y[3]) {
  GLD_plane_frame f;
  f.x0 = (float)x[0] / 16.0f;
  f.y0 = (float)y[0] / 16.0f;
  f.x1 = (float)(x[1] - x[0]) / 16.0f;
  f.y1 = (float)(y[1] - y[0]) / 16.0f;
  f.x2 = (float)(x[2] - x[0]) / 16.0f;
  f.y2 = (float)(y[2] - y[0]) / 16.0f;
  f.inv = 1.0f / (f.x1 * f.y2 - f.x2 * f.y1);
  return f;
}

// The change along a row (dx) and down a column (dy), per pixel, of an
// attribute worth a0, a1, a2 at the three corners.
inline void GLD_plane_gradients(const GLD_plane_frame &f, float a0, float a1, float a2, float *dx,
                                float *dy) {
  float d1 = a1 - a0, d2 = a2 - a0;
  *dx = (d1 * f.y2 - d2 * f.y1) * f.inv;
  *dy = (d2 * f.x1 - d1 * f.x2) * f.inv;
}

// The offset of pixel p's centre from the planes' origin o along one axis.
inline float GLD_pixel_offset(int64_t p, float o) { return (float)p + 0.5f - o; }

// A plane's value at the offsets (cx, cy) from its origin: for one float,
// or for four at once in a vector register.
template <class T>
inline T GLD_plane_at(T a0, T dx, T dy, T cx, T cy) {
  return a0 + dx * cx + dy * cy;
}

// A comparison as the set of outcomes it passes: bit 0 less, bit 1 equal,
// bit 2 greater (the board's codes, never 0 to always 7; the Direct3D
// codes are these plus one). One shift answers any of them.
inline int GLD_cmp_bits(int func, int a, int b) {
  int idx = (a >= b) + (a > b);
  return (func >> idx) & 1;
}

// The level of detail is worked out at the first pixel of every run of
// GLD_LOD_RUN pixels along a span and kept for the rest of the run.
constexpr int GLD_LOD_RUN = 8;

// The weight (0..255) of the coarser of two neighbouring levels, from the
// level of detail's fraction f (0..1), rounded.
inline int GLD_lod_fraction255(float f) { return (int)(f * 255.0f + 0.5f); }
