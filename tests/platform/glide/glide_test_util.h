// Shared set-up for the Glide device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "glide.h"
#include "glide_testhooks.h"

namespace glide_test {

// A fresh device with the given boards, board 0 selected.
inline void Start(const KRV_glide_board_profile *boards, int count) {
  KRV_glide_reset();
  ASSERT_EQ(KRV_glide_set_profile(count, boards), 0);
  grGlideInit();
  GrHwConfiguration hw;
  ASSERT_TRUE(grSstQueryHardware(&hw));
  grSstSelect(0);
}

// One Voodoo2 board with a window open at the given size and origin.
inline void Open(int resolution = GR_RESOLUTION_640x480, int origin = GR_ORIGIN_UPPER_LEFT,
                 int buffers = 2) {
  KRV_glide_board_profile p = KRV_glide_profile_voodoo2(8, 4);
  Start(&p, 1);
  ASSERT_TRUE(grSstWinOpen(nullptr, resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, origin,
                           buffers, 1));
}

inline GrVertex V(float x, float y, float r = 0, float g = 0, float b = 0, float a = 255,
                  float oow = 1.0f) {
  GrVertex v;
  memset(&v, 0, sizeof v);
  v.x = x;
  v.y = y;
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  v.oow = oow;
  v.tmuvtx[0].oow = oow;
  v.tmuvtx[1].oow = oow;
  return v;
}

inline uint16_t Rgb565(int r, int g, int b) {
  return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline uint16_t Back(int x, int y) { return KRV_glide_pixel(0, GR_BUFFER_BACKBUFFER, x, y); }
inline uint16_t Depth(int x, int y) { return KRV_glide_pixel(0, GR_BUFFER_AUXBUFFER, x, y); }

// Fills a whole screen-aligned rectangle with two triangles.
inline void Quad(float x0, float y0, float x1, float y1, float r, float g, float b, float a = 255,
                 float oow = 1.0f) {
  GrVertex v[4] = {V(x0, y0, r, g, b, a, oow), V(x1, y0, r, g, b, a, oow),
                   V(x1, y1, r, g, b, a, oow), V(x0, y1, r, g, b, a, oow)};
  grDrawTriangle(&v[0], &v[1], &v[2]);
  grDrawTriangle(&v[0], &v[2], &v[3]);
}

}  // namespace glide_test
