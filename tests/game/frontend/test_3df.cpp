// .3df descriptions decoded into toolkit images: one case per texel format
// from literal texel and table bytes, the row order, the alpha request, the
// NCC table, and the descriptions that are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fe_3df.h"
#include "krv_testing.h"
#include "r_public.h"

namespace {

// Palette entry 5: 0x00FF8040 (red FF, green 80, blue 40).
void Palette(TdfInfo *info) { info->table.palette.data[5] = 0x00FF8040u; }

// NCC: Y[0] = 100, I[1] = (10, -20, 30), Q[1] = (-200, 0, 200): index 5 =
// (100 + 10 - 200, 100 - 20 + 0, 100 + 30 + 200) clamped = (0, 80, 255).
void Ncc(TdfInfo *info) {
  GuNccTable &n = info->table.nccTable;
  n.yRGB[0] = 100;
  const FxI16 i1[3] = {10, -20, 30}, q1[3] = {-200, 0, 200};
  memcpy(n.iRGB[1], i1, sizeof i1);
  memcpy(n.qRGB[1], q1, sizeof q1);
}

TdfInfo Describe(uint32_t w, uint32_t h, int format, const std::vector<uint8_t> &texels) {
  TdfInfo info;
  memset(&info, 0, sizeof info);
  info.header.width = w;
  info.header.height = h;
  info.header.format = format;
  info.data = const_cast<uint8_t *>(texels.data());
  info.mem_required = FxU32(texels.size());
  return info;
}

// Runs the toolkit's conversion on a description.
int Convert(TdfInfo *info, RX_Image *out, int32_t byte_count = int32_t(sizeof(TdfInfo))) {
  RX_Image source{};
  source.size = int32_t(sizeof source);
  source.width = int32_t(info->header.width);
  source.height = int32_t(info->header.height);
  source.format = RX_IMG_FORMAT_3DF;
  source.byte_count = byte_count;
  source.pixels = info;
  *out = RX_Image{};
  out->size = int32_t(sizeof *out);
  return Convert3dfImage(&source, out);
}

std::vector<uint8_t> Pixels(const RX_Image &im) {
  const uint8_t *p = static_cast<const uint8_t *>(im.pixels);
  return std::vector<uint8_t>(p, p + im.byte_count);
}

}  // namespace

// One texel of every format; 16-bit texels are given as their bytes in
// memory, low byte first (the word in the comment).
TEST(Decode3df, EveryFormatRow) {
  struct Case {
    const char *name;
    int format;
    std::vector<uint8_t> texel;
    void (*table)(TdfInfo *);
    int layout;
    std::vector<uint8_t> pixel;  // the whole 1 x 1 image, its row padded to 4
  } cases[] = {
      {"rgb332", GR_TEXFMT_RGB_332, {0xB9}, nullptr, 3, {0xA0, 0xC0, 0x40, 0}},
      {"yiq", GR_TEXFMT_YIQ_422, {0x05}, Ncc, 3, {0, 80, 255, 0}},
      {"a8", GR_TEXFMT_ALPHA_8, {0x7E}, nullptr, 10, {0x7E, 0, 0, 0}},
      {"i8", GR_TEXFMT_INTENSITY_8, {0x3C}, nullptr, 1, {0x3C, 0, 0, 0}},
      {"ai44", GR_TEXFMT_ALPHA_INTENSITY_44, {0xA5}, nullptr, 2, {0x50, 0xA0, 0, 0}},
      {"p8", GR_TEXFMT_P_8, {0x05}, Palette, 3, {0xFF, 0x80, 0x40, 0}},
      // 0x99B9: alpha 0x99, colour 332 0xB9.
      {"argb8332", GR_TEXFMT_ARGB_8332, {0xB9, 0x99}, nullptr, 4, {0xA0, 0xC0, 0x40, 0x99}},
      // 0x7705: alpha 0x77, YIQ index 5.
      {"ayiq8422", GR_TEXFMT_AYIQ_8422, {0x05, 0x77}, Ncc, 4, {0, 80, 255, 0x77}},
      // 0x1234: red 2, green 17, blue 20.
      {"rgb565", GR_TEXFMT_RGB_565, {0x34, 0x12}, nullptr, 3, {0x10, 0x44, 0xA0, 0}},
      // 0xD587: alpha 1, red 21, green 12, blue 7.
      {"argb1555", GR_TEXFMT_ARGB_1555, {0x87, 0xD5}, nullptr, 4, {0xA8, 0x60, 0x38, 0xFF}},
      // 0x9ABC: alpha 9, red A, green B, blue C.
      {"argb4444", GR_TEXFMT_ARGB_4444, {0xBC, 0x9A}, nullptr, 4, {0xA0, 0xB0, 0xC0, 0x90}},
      // 0x6633: alpha 0x66, intensity 0x33.
      {"ai88", GR_TEXFMT_ALPHA_INTENSITY_88, {0x33, 0x66}, nullptr, 2, {0x33, 0x66, 0, 0}},
      // 0x2205: alpha 0x22, palette index 5.
      {"ap88", GR_TEXFMT_AP_88, {0x05, 0x22}, Palette, 4, {0xFF, 0x80, 0x40, 0x22}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TdfInfo info = Describe(1, 1, c.format, c.texel);
    if (c.table) c.table(&info);
    const TdfInfo before = info;
    RX_Image im;
    ASSERT_EQ(Convert(&info, &im), 0);
    EXPECT_EQ(im.status, 0);
    EXPECT_EQ(im.width, 1);
    EXPECT_EQ(im.height, 1);
    EXPECT_EQ(im.type, 0);
    EXPECT_EQ(im.format, c.layout);
    EXPECT_EQ(Pixels(im), c.pixel);
    EXPECT_EQ(memcmp(&before, &info, sizeof info), 0) << "the description is left as it was";
    R_free(im.pixels);
  }
}

// A 565 texel stored high byte first in a file (F8 00, pure red) lies in
// memory as 00 F8. A 4 x 4 picture whose top row is red and the rest black
// becomes an image whose last row is red.
TEST(Decode3df, TopRowBecomesTheLastRow) {
  std::vector<uint8_t> texels(4 * 4 * 2, 0);
  for (int x = 0; x < 4; x++) texels[size_t(2 * x + 1)] = 0xF8;
  TdfInfo info = Describe(4, 4, GR_TEXFMT_RGB_565, texels);
  RX_Image im;
  ASSERT_EQ(Convert(&info, &im), 0);
  ASSERT_EQ(im.byte_count, 4 * 12);
  std::vector<uint8_t> want(4 * 12, 0);
  for (int x = 0; x < 4; x++) want[size_t(3 * 12 + 3 * x)] = 248;
  EXPECT_EQ(Pixels(im), want);
  R_free(im.pixels);
}

// Rows are padded to 4 bytes as every toolkit image; 8:1 and 1:8 shapes.
TEST(Decode3df, RowsArePaddedAndShapesKept) {
  std::vector<uint8_t> texels = {1, 2, 3, 4, 5, 6, 7, 8};
  TdfInfo wide = Describe(8, 1, GR_TEXFMT_INTENSITY_8, texels);
  TdfInfo tall = Describe(1, 8, GR_TEXFMT_INTENSITY_8, texels);
  RX_Image im;
  ASSERT_EQ(Convert(&wide, &im), 0);
  EXPECT_EQ(Pixels(im), texels);
  R_free(im.pixels);
  ASSERT_EQ(Convert(&tall, &im), 0);
  EXPECT_EQ(im.width, 1);
  EXPECT_EQ(im.height, 8);
  std::vector<uint8_t> want;
  for (int y = 7; y >= 0; y--) want.insert(want.end(), {uint8_t(y + 1), 0, 0, 0});
  EXPECT_EQ(Pixels(im), want);
  R_free(im.pixels);
}

// A request for alpha widens RGB to RGBA and luminance to luminance-alpha,
// the added alpha 0; alpha stays one byte.
TEST(Decode3df, AlphaRequestWidensTheLayout) {
  struct Case {
    int format;
    std::vector<uint8_t> texel;
    int layout;
    std::vector<uint8_t> pixel;
  } cases[] = {
      {GR_TEXFMT_RGB_565, {0x00, 0xF8}, 4, {248, 0, 0, 0}},
      {GR_TEXFMT_INTENSITY_8, {0x3C}, 2, {0x3C, 0, 0, 0}},
      {GR_TEXFMT_ALPHA_8, {0x7E}, 10, {0x7E, 0, 0, 0}},
  };
  RX_ImageRequest request{int32_t(sizeof(RX_ImageRequest)), "x.3df_e", RX_IMG_FLAG_ADD_ALPHA};
  for (const Case &c : cases) {
    TdfInfo info = Describe(1, 1, c.format, c.texel);
    RX_Image im{};
    im.size = int32_t(sizeof im);
    ASSERT_EQ(Decode3dfImage(&info, &request, &im), 0);
    EXPECT_EQ(im.format, c.layout);
    EXPECT_EQ(Pixels(im), c.pixel);
    R_free(im.pixels);
  }
}

TEST(Decode3df, BuildYiqTableClampsInPlace) {
  TdfInfo info;
  memset(&info, 0, sizeof info);
  GuNccTable &n = info.table.nccTable;
  n.yRGB[15] = 250;
  const FxI16 i3[3] = {10, 10, 10}, q3[3] = {0, 0, -300};
  memcpy(n.iRGB[3], i3, sizeof i3);
  memcpy(n.qRGB[3], q3, sizeof q3);
  n.yRGB[1] = 7;
  BuildYiqTable(&info);
  const uint8_t *rgb = reinterpret_cast<const uint8_t *>(&info.table);
  const uint8_t e255[3] = {255, 255, 0}, e0[3] = {0, 0, 0}, e16[3] = {7, 7, 7};
  EXPECT_EQ(memcmp(rgb + 3 * 255, e255, 3), 0);
  EXPECT_EQ(memcmp(rgb, e0, 3), 0);
  EXPECT_EQ(memcmp(rgb + 3 * 16, e16, 3), 0);
}

// Texture banks are outside input: a description that does not hold what
// it claims is refused with a message, status -1 and nothing allocated.
TEST(Decode3df, BadDescriptionsAreRefused) {
  std::vector<uint8_t> texels(2 * 2 * 2, 0);
  struct Case {
    const char *what;
    uint32_t w, h;
    int format;
    FxU32 bytes;  // texel bytes the description claims
    bool no_data;
    int32_t byte_count;
    int source_format;
    int dest_status;
    const char *message;
    int32_t dest_size = int32_t(sizeof(RX_Image));
  } cases[] = {
      {"width 0", 0, 2, GR_TEXFMT_RGB_565, 8, false, 0, 5, 0, "3df description refused"},
      {"width 257", 257, 2, GR_TEXFMT_RGB_565, 8, false, 0, 5, 0, "3df description refused"},
      {"height 512", 2, 512, GR_TEXFMT_RGB_565, 8, false, 0, 5, 0, "3df description refused"},
      {"texels short", 2, 2, GR_TEXFMT_RGB_565, 7, false, 0, 5, 0, "3df description refused"},
      {"no texels", 2, 2, GR_TEXFMT_RGB_565, 8, true, 0, 5, 0, "3df description refused"},
      {"record short", 2, 2, GR_TEXFMT_RGB_565, 8, false, 1056, 5, 0, "3df description refused"},
      {"unknown format", 2, 2, 6, 8, false, 0, 5, 0, "Unrecognized 3df format: 0x6\n"},
      {"not format 5", 2, 2, GR_TEXFMT_RGB_565, 8, false, 0, 3, 0,
       "Unsupported internal image format conversion requested\n"},
      {"destination failed", 2, 2, GR_TEXFMT_RGB_565, 8, false, 0, 5, -1,
       "Unsupported internal image format conversion requested\n"},
      {"destination short", 2, 2, GR_TEXFMT_RGB_565, 8, false, 0, 5, 0,
       "Unsupported internal image format conversion requested\n", 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TdfInfo info = Describe(c.w, c.h, c.format, texels);
    info.mem_required = c.bytes;
    if (c.no_data) info.data = nullptr;
    RX_Image source{};
    source.size = int32_t(sizeof source);
    source.format = c.source_format;
    source.byte_count = c.byte_count ? c.byte_count : int32_t(sizeof info);
    source.pixels = &info;
    RX_Image out{};
    out.size = c.dest_size;
    out.status = c.dest_status;
    krv_test::CaptureStreams cap;
    EXPECT_EQ(Convert3dfImage(&source, &out), -1);
    cap.Stop();
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.pixels, nullptr);
    EXPECT_NE(cap.Err().find(c.message), std::string::npos) << cap.Err();
  }
}
