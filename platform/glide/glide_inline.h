// Small functions of the per-pixel path, inline so the span loop keeps them
// in registers.
#pragma once

#include <cstring>

#include "glide_local.h"

// 4.12 floating code of w = 1 / oow: exponent in the top four bits, the
// top twelve mantissa bits below. Monotonic in w, so it serves as depth.
inline uint16_t GLD_w_depth(float oow) {
  if (!(oow > 0.0f)) return 0xffff;
  float w = 1.0f / oow;
  if (!(w >= 1.0f)) return 0;
  uint32_t bits;
  memcpy(&bits, &w, sizeof bits);
  int e = (int)((bits >> 23) & 0xff) - 127;
  if (e > 15) return 0xffff;
  return (uint16_t)((e << 12) | ((bits >> 11) & 0xfff));
}


// ---------------------------------------------------------------------------
// Texel fetch: one texel at a byte address, as 0xAARRGGBB.
// ---------------------------------------------------------------------------

inline uint32_t GLD_argb(int a, int r, int g, int b) {
  return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

inline uint32_t GLD_332(int v) {
  int r = (v >> 5) & 7, g = (v >> 2) & 7, b = v & 3;
  return (uint32_t)(((r << 5) | (r << 2) | (r >> 1)) << 16 | ((g << 5) | (g << 2) | (g >> 1)) << 8 |
                    (b * 85));
}

inline uint32_t GLD_tex_fetch(const GLD_tmu *t, int format, uint32_t address, int ncc) {
  const uint8_t *p = t->mem + address;
  int v8 = p[0];
  int v16 = v8;
  if (format >= GR_TEXFMT_16BIT) {
    uint16_t w;
    memcpy(&w, p, sizeof w);  // texels keep the byte order they were downloaded in
    v16 = w;
  }
  switch (format) {
    case GR_TEXFMT_RGB_332: return 0xff000000u | GLD_332(v8);
    case GR_TEXFMT_YIQ_422: return 0xff000000u | t->ncc_rgb[ncc][v8];
    case GR_TEXFMT_ALPHA_8: return GLD_argb(v8, v8, v8, v8);
    case GR_TEXFMT_INTENSITY_8: return GLD_argb(255, v8, v8, v8);
    case GR_TEXFMT_ALPHA_INTENSITY_44: {
      int a = (v8 >> 4) * 17, i = (v8 & 15) * 17;
      return GLD_argb(a, i, i, i);
    }
    case GR_TEXFMT_P_8: return 0xff000000u | t->palette[v8];
    case GR_TEXFMT_ARGB_8332: return (uint32_t)(v16 >> 8) << 24 | GLD_332(v16 & 0xff);
    case GR_TEXFMT_AYIQ_8422: return (uint32_t)(v16 >> 8) << 24 | t->ncc_rgb[ncc][v16 & 0xff];
    case GR_TEXFMT_RGB_565: {
      int r = (v16 >> 11) & 31, g = (v16 >> 5) & 63, b = v16 & 31;
      return GLD_argb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    case GR_TEXFMT_ARGB_1555: {
      int r = (v16 >> 10) & 31, g = (v16 >> 5) & 31, b = v16 & 31;
      return GLD_argb((v16 & 0x8000) ? 255 : 0, (r << 3) | (r >> 2), (g << 3) | (g >> 2),
                      (b << 3) | (b >> 2));
    }
    case GR_TEXFMT_ARGB_4444:
      return GLD_argb(((v16 >> 12) & 15) * 17, ((v16 >> 8) & 15) * 17, ((v16 >> 4) & 15) * 17,
                      (v16 & 15) * 17);
    case GR_TEXFMT_ALPHA_INTENSITY_88: {
      int i = v16 & 0xff;
      return GLD_argb(v16 >> 8, i, i, i);
    }
    case GR_TEXFMT_AP_88: return (uint32_t)(v16 >> 8) << 24 | t->palette[v16 & 0xff];
    default: return 0;
  }
}
