// Texel converters: a table of formats and inputs with the texels expected,
// row order, padding and buffer bounds.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <climits>
#include <cstring>
#include <vector>

#include "glide_local.h"
#include "plat_public.h"

namespace {

// Packs the given component values as the GL type.
std::vector<uint8_t> Pack(GLenum type, std::initializer_list<double> values) {
  // The bytes are in host order, tightly packed in the order of the list, so an RGBA pixel of four
  // floats gives 16 bytes. Each value must fit the type, because casting an out-of-range double to
  // an integer is undefined.
  std::vector<uint8_t> out;
  // The values are doubles because a double holds every 32-bit integer exactly. A float would
  // round 4294967295 up to 4294967296, which no longer fits GL_UNSIGNED_INT.
  for (double v : values) {
    uint8_t b[4];
    size_t n = 0;
    switch (type) {
      case GL_UNSIGNED_BYTE: b[0] = (uint8_t)v; n = 1; break;
      case GL_BYTE: { int8_t x = (int8_t)v; memcpy(b, &x, 1); n = 1; break; }
      case GL_UNSIGNED_SHORT: { uint16_t x = (uint16_t)v; memcpy(b, &x, 2); n = 2; break; }
      case GL_SHORT: { int16_t x = (int16_t)v; memcpy(b, &x, 2); n = 2; break; }
      case GL_UNSIGNED_INT: { uint32_t x = (uint32_t)v; memcpy(b, &x, 4); n = 4; break; }
      case GL_INT: { int32_t x = (int32_t)v; memcpy(b, &x, 4); n = 4; break; }
      case GL_FLOAT: { float x = (float)v; memcpy(b, &x, 4); n = 4; break; }
    }
    // A type without a case leaves n at 0 and adds nothing, so the result comes out empty and b is
    // never read uninitialised.
    out.insert(out.end(), b, b + n);
  }
  return out;
}

// One pixel and the texel it must become. The number of values in pixel has to match comps, and
// expected is a single byte for GR_TEXFMT_INTENSITY_8 and a 16-bit word for the other formats. The
// initializer_list does not own its values; they last here because the table is static.
struct TexelCase {
  const char *what;
  GLenum format, type;
  int comps;
  int texfmt;
  std::initializer_list<double> pixel;
  unsigned expected;
};

// In the first row 255 keeps its top five bits, 31 << 11 = 0xF800, and 128 its top six, 32 << 5 =
// 0x0400, together 0xFC00. Sources without alpha come out opaque. Signed colours fill the whole
// field, so byte 127 gives red 31, yet as intensity they stay in 0..127. Floats round: 0.25 * 31 =
// 7.75 becomes 8, and 0.5 * 255 = 127.5 becomes 128. The RGB mean is not truncated: 10 + 20 + 31 =
// 61 expects 21.
const TexelCase kCases[] = {
    {"rgb ubyte 565", GL_RGB, GL_UNSIGNED_BYTE, 3, GR_TEXFMT_RGB_565, {255, 128, 0}, 0xFC00},
    {"bgr ubyte 565", GL_BGR_EXT, GL_UNSIGNED_BYTE, 3, GR_TEXFMT_RGB_565, {0, 128, 255}, 0xFC00},
    {"lum ubyte 4444", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GR_TEXFMT_ARGB_4444, {200}, 0xFCCC},
    {"lum ubyte i8", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GR_TEXFMT_INTENSITY_8, {200}, 200},
    {"lum ubyte ai88", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GR_TEXFMT_ALPHA_INTENSITY_88, {200}, 0xFFC8},
    {"lum ubyte 565 grey", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GR_TEXFMT_RGB_565, {128}, 0x8410},
    {"lum ubyte 565 white", GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, GR_TEXFMT_RGB_565, {255}, 0xFFFF},
    {"la ubyte ai88", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, GR_TEXFMT_ALPHA_INTENSITY_88, {200, 100}, 0x64C8},
    {"la ubyte 4444", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, GR_TEXFMT_ARGB_4444, {200, 100}, 0x6CCC},
    {"la ubyte i8", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, GR_TEXFMT_INTENSITY_8, {200, 100}, 200},
    {"la ubyte 565", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, GR_TEXFMT_RGB_565, {128, 7}, 0x8410},
    {"rgb ubyte i8 avg", GL_RGB, GL_UNSIGNED_BYTE, 3, GR_TEXFMT_INTENSITY_8, {10, 20, 30}, 20},
    {"rgb ubyte ai88", GL_RGB, GL_UNSIGNED_BYTE, 3, GR_TEXFMT_ALPHA_INTENSITY_88, {10, 20, 31}, 0xFF15},
    {"rgb ubyte 4444", GL_RGB, GL_UNSIGNED_BYTE, 3, GR_TEXFMT_ARGB_4444, {255, 0, 136}, 0xFF08},
    {"rgba ubyte ai88", GL_RGBA, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_ALPHA_INTENSITY_88, {10, 20, 30, 40}, 0x2814},
    {"rgba ubyte 4444", GL_RGBA, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_ARGB_4444, {255, 0, 255, 128}, 0x8F0F},
    {"rgba ubyte 565", GL_RGBA, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_RGB_565, {255, 128, 0, 9}, 0xFC00},
    {"abgr ubyte 4444", GL_ABGR_EXT, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_ARGB_4444, {128, 255, 0, 255}, 0x8F0F},
    {"bgra ubyte 4444", GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_ARGB_4444, {255, 0, 255, 128}, 0x8F0F},
    {"abgr ubyte 565", GL_ABGR_EXT, GL_UNSIGNED_BYTE, 4, GR_TEXFMT_RGB_565, {0, 0, 128, 255}, 0xFC00},
    // Signed input is clamped at zero.
    {"rgb byte 565", GL_RGB, GL_BYTE, 3, GR_TEXFMT_RGB_565, {127, -128, 64}, 0xF810},
    {"lum byte negative", GL_LUMINANCE, GL_BYTE, 1, GR_TEXFMT_INTENSITY_8, {-5}, 0},
    {"lum byte i8", GL_LUMINANCE, GL_BYTE, 1, GR_TEXFMT_INTENSITY_8, {100}, 100},
    {"rgba byte 4444", GL_RGBA, GL_BYTE, 4, GR_TEXFMT_ARGB_4444, {127, -1, 0, -100}, 0x0F00},
    {"rgb ushort 565", GL_RGB, GL_UNSIGNED_SHORT, 3, GR_TEXFMT_RGB_565, {65535, 32768, 0}, 0xFC00},
    {"lum ushort i8", GL_LUMINANCE, GL_UNSIGNED_SHORT, 1, GR_TEXFMT_INTENSITY_8, {0xABCD}, 0xAB},
    {"rgb short 565", GL_RGB, GL_SHORT, 3, GR_TEXFMT_RGB_565, {32767, -1, -32768}, 0xF800},
    {"lum short i8", GL_LUMINANCE, GL_SHORT, 1, GR_TEXFMT_INTENSITY_8, {0x7FFF}, 0x7F},
    {"lum short negative", GL_LUMINANCE, GL_SHORT, 1, GR_TEXFMT_ALPHA_INTENSITY_88, {-300}, 0xFF00},
    {"rgb uint 565", GL_RGB, GL_UNSIGNED_INT, 3, GR_TEXFMT_RGB_565, {4294967295.0, 2147483648.0, 0}, 0xFC00},
    {"lum uint i8", GL_LUMINANCE, GL_UNSIGNED_INT, 1, GR_TEXFMT_INTENSITY_8, {0x12345678}, 0x12},
    {"rgb int 565", GL_RGB, GL_INT, 3, GR_TEXFMT_RGB_565, {2147483647.0, -2147483648.0, 1073741824.0}, 0xF810},
    {"lum int negative", GL_LUMINANCE, GL_INT, 1, GR_TEXFMT_ALPHA_INTENSITY_88, {-7}, 0xFF00},
    // Float input is clamped to 0..1.
    {"rgb float 565", GL_RGB, GL_FLOAT, 3, GR_TEXFMT_RGB_565, {1.0, 0.5, 0.0}, 0xFC00},
    {"rgb float clamped", GL_RGB, GL_FLOAT, 3, GR_TEXFMT_RGB_565, {2.0, -1.0, 0.25}, 0xF808},
    {"lum float i8", GL_LUMINANCE, GL_FLOAT, 1, GR_TEXFMT_INTENSITY_8, {0.5}, 128},
    {"lum float over", GL_LUMINANCE, GL_FLOAT, 1, GR_TEXFMT_INTENSITY_8, {3.0}, 255},
    {"lum float under", GL_LUMINANCE, GL_FLOAT, 1, GR_TEXFMT_INTENSITY_8, {-2.0}, 0},
    {"la float ai88", GL_LUMINANCE_ALPHA, GL_FLOAT, 2, GR_TEXFMT_ALPHA_INTENSITY_88, {0.5, 2.0}, 0xFF80},
    {"rgba float 4444", GL_RGBA, GL_FLOAT, 4, GR_TEXFMT_ARGB_4444, {1.5, 0.0, 1.0, -0.5}, 0x0F0F},
};

TEST(GlideTexel, ConverterTable) {
  // The ASSERTs end the whole table at the first missing converter or failed conversion, while a
  // wrong texel only fails its own row and the loop goes on.
  for (const auto &c : kCases) {
    std::vector<uint8_t> src = Pack(c.type, c.pixel);
    GlideTexelConvertFn fn = RXP_prl_texel_converter(c.format, c.type);
    ASSERT_NE(fn, nullptr) << c.what;
    uint8_t dst[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // With a single pixel the source stride is simply the packed size. The destination has four
    // bytes because a 16-bit row of one texel is padded to two. The end pointer is one past the
    // last byte.
    ASSERT_EQ(fn(c.comps, c.texfmt, 1, 1, (int)src.size(), 1, src.data(), dst + sizeof(dst), dst),
              0)
        << c.what;
    unsigned got;
    if (c.texfmt == GR_TEXFMT_INTENSITY_8) {
      got = dst[0];
    } else {
      // The texel is copied out in host byte order, since dst is a plain byte array with no
      // promise of 16-bit alignment.
      uint16_t t;
      memcpy(&t, dst, 2);
      got = t;
    }
    EXPECT_EQ(got, c.expected) << c.what << std::hex << " got 0x" << got;
  }
}

// GL_RGB is a format the table converts, so it is the type that yields null here. A caller has to
// test the result before calling through it.
TEST(GlideTexel, UnknownTypeHasNoConverter) {
  EXPECT_EQ(RXP_prl_texel_converter(GL_RGB, GL_BITMAP), nullptr);
  EXPECT_EQ(RXP_prl_texel_converter(GL_RGB, 0x1407), nullptr);
}

// The source runs bottom row first, as GL images do, so its second row {3, 4} lands at the start
// of the destination. That row begins at src + 4; stepping by the width instead would bring in the
// 0xEE padding.
TEST(GlideTexel, RowsAreStoredTopFirstAndSourceStrideIsHonoured) {
  // 2x2 luminance image with 4-byte row alignment: rows of 2 bytes + 2 pad.
  const uint8_t src[8] = {1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE};
  uint8_t dst[4] = {};
  GlideTexelConvertFn fn = RXP_prl_texel_converter(GL_LUMINANCE, GL_UNSIGNED_BYTE);
  ASSERT_EQ(fn(1, GR_TEXFMT_INTENSITY_8, 2, 2, 4, 2, src, dst + 4, dst), 0);
  EXPECT_EQ(dst[0], 3);
  EXPECT_EQ(dst[1], 4);
  EXPECT_EQ(dst[2], 1);
  EXPECT_EQ(dst[3], 2);
}

TEST(GlideTexel, SixteenBitRowsArePaddedToEvenTexels) {
  const uint8_t src[2] = {255, 0};  // two rows of one luminance texel
  // Two rows of one texel take 2 * 2 = 4 texels. The filler differs from both results, 0x0000 and
  // 0xFFFF, so a write into the padding shows.
  uint16_t dst[4] = {0x1111, 0x1111, 0x1111, 0x1111};
  GlideTexelConvertFn fn = RXP_prl_texel_converter(GL_LUMINANCE, GL_UNSIGNED_BYTE);
  ASSERT_EQ(fn(1, GR_TEXFMT_RGB_565, 1, 2, 1, 1, src, dst + 4, dst), 0);
  EXPECT_EQ(dst[0], 0x0000);  // top row: the second source row
  EXPECT_EQ(dst[1], 0x1111);  // padding left alone
  EXPECT_EQ(dst[2], 0xFFFF);
  // Three texels of room are not enough for two padded rows.
  uint16_t small[3] = {0x2222, 0x2222, 0x2222};
  // The texels themselves would sit at indexes 0 and 2 and fit, so the bounds check must count the
  // padding after the last row too. It has to run before the first store, or small[0] would
  // change.
  EXPECT_EQ(fn(1, GR_TEXFMT_RGB_565, 1, 2, 1, 1, src, small + 3, small), -1);
  EXPECT_EQ(small[0], 0x2222);
  EXPECT_EQ(small[2], 0x2222);
}

TEST(GlideTexel, BadArgumentsWriteNothing) {
  uint8_t src[64] = {};
  uint8_t dst[64];
  memset(dst, 0x5A, sizeof(dst));
  GlideTexelConvertFn fn = RXP_prl_texel_converter(GL_RGBA, GL_UNSIGNED_BYTE);
  // Each call spoils a valid request of 4 components, RGB_565, 2x2 and stride 8 in one respect;
  // here it is the component count.
  EXPECT_EQ(fn(5, GR_TEXFMT_RGB_565, 2, 2, 8, 2, src, dst + 64, dst), -1);
  EXPECT_EQ(fn(4, GR_TEXFMT_YIQ_422, 2, 2, 8, 2, src, dst + 64, dst), -1);
  EXPECT_EQ(fn(4, GR_TEXFMT_RGB_565, 2, 2, 7, 2, src, dst + 64, dst), -1);  // stride < row
  EXPECT_EQ(fn(4, GR_TEXFMT_RGB_565, 0, 2, 8, 2, src, dst + 64, dst), -1);
  // The source is short as well, 64 bytes where 8 rows of 32 need 256, so the refusal has to come
  // before any pixel is read.
  EXPECT_EQ(fn(4, GR_TEXFMT_RGB_565, 8, 8, 32, 8, src, dst + 64, dst), -1);  // 128 bytes
  // The source is all zeros, which no conversion turns into 0x5A bytes, so one pass after the five
  // calls catches a write by any of them.
  for (uint8_t b : dst) ASSERT_EQ(b, 0x5A);
}

TEST(GlideTexel, BgrImageMatchesRgbImage) {
  // A fixed seed keeps the image the same from run to run, so a failure can be repeated.
  PLAT_srand(7);
  const int w = 8, h = 4;
  std::vector<uint8_t> rgb(w * h * 3), bgr(w * h * 3);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = (uint8_t)PLAT_rand();
  for (size_t p = 0; p < rgb.size(); p += 3) {
    bgr[p] = rgb[p + 2];
    bgr[p + 1] = rgb[p + 1];
    bgr[p + 2] = rgb[p];
  }
  for (int fmt : {GR_TEXFMT_RGB_565, GR_TEXFMT_ARGB_4444, GR_TEXFMT_INTENSITY_8,
                  GR_TEXFMT_ALPHA_INTENSITY_88}) {
    // Sized for 16-bit texels. GR_TEXFMT_INTENSITY_8 fills only the first half, and the zeroed
    // rest compares equal. The even width means no row padding.
    std::vector<uint8_t> a(w * h * 2), b(w * h * 2);
    ASSERT_EQ(RXP_prl_texel_converter(GL_RGB, GL_UNSIGNED_BYTE)(
                  3, fmt, w, h, w * 3, w, rgb.data(), a.data() + a.size(), a.data()),
              0);
    ASSERT_EQ(RXP_prl_texel_converter(GL_BGR_EXT, GL_UNSIGNED_BYTE)(
                  3, fmt, w, h, w * 3, w, bgr.data(), b.data() + b.size(), b.data()),
              0);
    EXPECT_EQ(a, b) << fmt;
  }
}

// The table checks a single texel; this covers a whole image, so alpha must be set in every column
// and row.
TEST(GlideTexel, OneComponentArgb4444IsOpaqueEverywhere) {
  const int w = 4, h = 4;
  uint8_t src[w * h];
  // Multiples of 17 run from 0 to 255 and repeat one hex digit, 0x00, 0x11 up to 0xFF, so every
  // 4-bit luminance level is tried, black included.
  for (int i = 0; i < w * h; i++) src[i] = (uint8_t)(i * 17);
  uint16_t dst[w * h];
  ASSERT_EQ(RXP_prl_texel_converter(GL_LUMINANCE, GL_UNSIGNED_BYTE)(
                1, GR_TEXFMT_ARGB_4444, w, h, w, w, src, dst + w * h, dst),
            0);
  for (uint16_t t : dst) EXPECT_EQ(t >> 12, 15);
}

}  // namespace
