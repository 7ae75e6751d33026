// Texel converters: a client image (already scaled to the Glide size) into
// one of the four Glide texel formats the texture manager uses.
//
// There is one converter per client component type and component order. The
// order only moves the red, green, blue and alpha components around inside a
// source pixel, so the 21 converters are one template instantiated over a
// component reader and a family layout, picked from a table.
//
// Every component is first turned into two forms: a value in 0..1 that feeds
// the 4-, 5- and 6-bit fields, and an 8-bit value for the 8-bit fields.
// Signed and float input is clamped to the component range on the way, so a
// negative or over-range component never wraps into a neighbouring field.

#include "glide_local.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// --- component readers ------------------------------------------------------

struct TexelUByte {
  typedef uint8_t T;
  static float Unit(T x) { return x * (1.0f / 255.0f); }
  static int Byte(T x) { return x; }
};

struct TexelByte {
  typedef int8_t T;
  static float Unit(T x) { return x <= 0 ? 0.0f : x * (1.0f / 127.0f); }
  static int Byte(T x) { return x <= 0 ? 0 : x; }
};

struct TexelUShort {
  typedef uint16_t T;
  static float Unit(T x) { return x * (1.0f / 65535.0f); }
  static int Byte(T x) { return x >> 8; }
};

struct TexelShort {
  typedef int16_t T;
  static float Unit(T x) { return x <= 0 ? 0.0f : x * (1.0f / 32767.0f); }
  static int Byte(T x) { return x <= 0 ? 0 : x >> 8; }
};

struct TexelUInt {
  typedef uint32_t T;
  static float Unit(T x) { return (x >> 16) * (1.0f / 65535.0f); }
  static int Byte(T x) { return (int)(x >> 24); }
};

struct TexelInt {
  typedef int32_t T;
  static float Unit(T x) { return x <= 0 ? 0.0f : (x >> 16) * (1.0f / 32767.0f); }
  static int Byte(T x) { return x <= 0 ? 0 : x >> 24; }
};

struct TexelFloat {
  typedef float T;
  // NaN fails both comparisons and so lands on 0.
  static float Unit(T x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
  static int Byte(T x) { return (int)(Unit(x) * 255.0f + 0.5f); }
};

// Positions of red, green, blue and alpha inside a source pixel.
struct TexelLayout {
  int r, g, b, a;
};
const TexelLayout texel_layout_rgb = {0, 1, 2, 3};
const TexelLayout texel_layout_bgr = {2, 1, 0, 3};
const TexelLayout texel_layout_abgr = {3, 2, 1, 0};

inline int TexelField(float unit, float max) { return (int)(unit * max + 0.5f); }

// Reads one component; the source may be unaligned (row strides come from
// the unpack alignment), so go through memcpy.
template <class R>
inline typename R::T TexelLoad(const uint8_t *p, int index) {
  typename R::T v;
  memcpy(&v, p + index * sizeof(v), sizeof(v));
  return v;
}

template <class R>
inline int TexelAvg(const uint8_t *p, const TexelLayout &l) {
  return (R::Byte(TexelLoad<R>(p, l.r)) + R::Byte(TexelLoad<R>(p, l.g)) +
          R::Byte(TexelLoad<R>(p, l.b)) + 2) / 3;
}

template <class R>
uint8_t TexelI8(const uint8_t *p, int comps, const TexelLayout &l) {
  if (comps < 3) return (uint8_t)R::Byte(TexelLoad<R>(p, 0));
  return (uint8_t)TexelAvg<R>(p, l);
}

template <class R>
uint16_t TexelAI88(const uint8_t *p, int comps, const TexelLayout &l) {
  int i, a;
  switch (comps) {
    case 1: i = R::Byte(TexelLoad<R>(p, 0)); a = 255; break;
    case 2: i = R::Byte(TexelLoad<R>(p, 0)); a = R::Byte(TexelLoad<R>(p, 1)); break;
    case 3: i = TexelAvg<R>(p, l); a = 255; break;
    default: i = TexelAvg<R>(p, l); a = R::Byte(TexelLoad<R>(p, l.a)); break;
  }
  return (uint16_t)((a << 8) | i);
}

template <class R>
uint16_t TexelARGB4444(const uint8_t *p, int comps, const TexelLayout &l) {
  int a, r, g, b;
  if (comps < 3) {
    r = g = b = TexelField(R::Unit(TexelLoad<R>(p, 0)), 15.0f);
    a = comps == 2 ? TexelField(R::Unit(TexelLoad<R>(p, 1)), 15.0f) : 15;
  } else {
    r = TexelField(R::Unit(TexelLoad<R>(p, l.r)), 15.0f);
    g = TexelField(R::Unit(TexelLoad<R>(p, l.g)), 15.0f);
    b = TexelField(R::Unit(TexelLoad<R>(p, l.b)), 15.0f);
    a = comps == 4 ? TexelField(R::Unit(TexelLoad<R>(p, l.a)), 15.0f) : 15;
  }
  return (uint16_t)((a << 12) | (r << 8) | (g << 4) | b);
}

template <class R>
uint16_t TexelRGB565(const uint8_t *p, int comps, const TexelLayout &l) {
  int r, g, b;
  if (comps < 3) {
    float u = R::Unit(TexelLoad<R>(p, 0));
    r = b = TexelField(u, 31.0f);
    g = TexelField(u, 63.0f);
  } else {
    r = TexelField(R::Unit(TexelLoad<R>(p, l.r)), 31.0f);
    g = TexelField(R::Unit(TexelLoad<R>(p, l.g)), 63.0f);
    b = TexelField(R::Unit(TexelLoad<R>(p, l.b)), 31.0f);
  }
  return (uint16_t)((r << 11) | (g << 5) | b);
}

// One converter: walks the rows bottom-up into the destination top-down.
template <class R, const TexelLayout &L>
int TexelConvert(int comps, int texel_format, int width, int height, int src_stride,
                 int dst_stride, const void *src, void *dst_end, void *dst) {
  const int wide = texel_format != GR_TEXFMT_INTENSITY_8;
  if (comps < 1 || comps > 4 || width < 1 || height < 1 || dst_stride < width || !src ||
      !dst || !dst_end)
    return -1;
  if (src_stride < width * comps * (int)sizeof(typename R::T)) return -1;
  // 16-bit rows are padded to an even texel count so that every row starts
  // on a 32-bit boundary.
  int64_t row_texels = wide ? ((int64_t)dst_stride + 1) & ~(int64_t)1 : dst_stride;
  int64_t row_bytes = row_texels * (wide ? 2 : 1);
  uint8_t *out = (uint8_t *)dst;
  if ((uint8_t *)dst_end < out || row_bytes * height > (uint8_t *)dst_end - out) return -1;

  const size_t pixel = comps * sizeof(typename R::T);
  for (int y = 0; y < height; y++) {
    const uint8_t *s = (const uint8_t *)src + (int64_t)y * src_stride;
    uint8_t *d = out + (int64_t)(height - 1 - y) * row_bytes;
    switch (texel_format) {
      case GR_TEXFMT_INTENSITY_8:
        for (int x = 0; x < width; x++, s += pixel) d[x] = TexelI8<R>(s, comps, L);
        break;
      case GR_TEXFMT_ALPHA_INTENSITY_88:
        for (int x = 0; x < width; x++, s += pixel) {
          uint16_t t = TexelAI88<R>(s, comps, L);
          memcpy(d + 2 * x, &t, 2);
        }
        break;
      case GR_TEXFMT_ARGB_4444:
        for (int x = 0; x < width; x++, s += pixel) {
          uint16_t t = TexelARGB4444<R>(s, comps, L);
          memcpy(d + 2 * x, &t, 2);
        }
        break;
      case GR_TEXFMT_RGB_565:
        for (int x = 0; x < width; x++, s += pixel) {
          uint16_t t = TexelRGB565<R>(s, comps, L);
          memcpy(d + 2 * x, &t, 2);
        }
        break;
      default:
        return -1;
    }
  }
  return 0;
}

template <const TexelLayout &L>
struct TexelFamily {
  static constexpr GlideTexelConvertFn members[7] = {
      TexelConvert<TexelByte, L>,  TexelConvert<TexelUByte, L>, TexelConvert<TexelShort, L>,
      TexelConvert<TexelUShort, L>, TexelConvert<TexelInt, L>,  TexelConvert<TexelUInt, L>,
      TexelConvert<TexelFloat, L>};
};

}  // namespace

int RXP_prl_texel_format_supported(int texel_format) {
  return texel_format == GR_TEXFMT_INTENSITY_8 || texel_format == GR_TEXFMT_ALPHA_INTENSITY_88 ||
         texel_format == GR_TEXFMT_ARGB_4444 || texel_format == GR_TEXFMT_RGB_565;
}

GlideTexelConvertFn RXP_prl_texel_converter(unsigned format, unsigned type) {
  // GL_BYTE .. GL_FLOAT are 0x1400 .. 0x1406, in the order of the members.
  if (type < GL_BYTE || type > GL_FLOAT) return nullptr;
  int member = (int)(type - GL_BYTE);
  if (format == GL_ABGR_EXT) return TexelFamily<texel_layout_abgr>::members[member];
  if (format == GL_BGR_EXT || format == GL_BGRA_EXT)
    return TexelFamily<texel_layout_bgr>::members[member];
  return TexelFamily<texel_layout_rgb>::members[member];
}
