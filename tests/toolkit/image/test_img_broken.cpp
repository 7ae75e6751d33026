// Readers against hand-made and broken files: every size, count and index
// from the file is checked, bad files fail with status -1, and nothing is
// read or written out of bounds (the tests run under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_public.h"
#include "krv_testing.h"

namespace {

typedef int (*DecodeFn)(const uint8_t *, size_t, int, RX_Image *);

struct Result {
  int rc;
  RX_Image image;
  std::string out;
};

Result Decode(DecodeFn fn, const std::string &bytes, int flags = 0) {
  Result r;
  memset(&r.image, 0, sizeof(r.image));
  r.image.size = sizeof(RX_Image);
  krv_test::CaptureStreams capture;
  r.rc = fn((const uint8_t *)bytes.data(), bytes.size(), flags, &r.image);
  capture.Stop();
  r.out = capture.Out() + capture.Err();
  return r;
}

const uint8_t *Px(const Result &r) { return (const uint8_t *)r.image.pixels; }

// Failed, and no picture: no pixels, no size.
void ExpectFailed(const Result &r) {
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.image.status, RX_IMG_STATUS_FAILED);
  EXPECT_EQ(r.image.pixels, nullptr);
  EXPECT_EQ(r.image.byte_count, 0);
  EXPECT_EQ(r.image.width, 0);
  EXPECT_EQ(r.image.height, 0);
}

// Two results hold the same picture.
void ExpectSamePicture(const Result &a, const Result &b) {
  ASSERT_EQ(a.rc, 0) << a.out;
  ASSERT_EQ(b.rc, 0) << b.out;
  EXPECT_EQ(a.image.width, b.image.width);
  EXPECT_EQ(a.image.height, b.image.height);
  EXPECT_EQ(a.image.format, b.image.format);
  ASSERT_EQ(a.image.byte_count, b.image.byte_count);
  EXPECT_EQ(memcmp(a.image.pixels, b.image.pixels, size_t(a.image.byte_count)), 0);
}

void Le16(std::string *s, uint32_t v) {
  s->push_back(char(v));
  s->push_back(char(v >> 8));
}
void Le32(std::string *s, uint32_t v) {
  Le16(s, v);
  Le16(s, v >> 16);
}

std::string Fixture(const std::string &name) {
  return krv_test::ReadFile(krv_test::FixturePath("image/" + name));
}

// ---------------------------------------------------------------------------
// BMP
// ---------------------------------------------------------------------------

// A BMP with a 40-byte info header, the given palette and pixel bytes.
std::string Bmp(int32_t width, int32_t height, uint32_t bits, uint32_t compression,
                uint32_t colours_used, const std::string &palette, const std::string &pixels) {
  std::string s = "BM";
  uint32_t offset = 14 + 40 + uint32_t(palette.size());
  Le32(&s, offset + uint32_t(pixels.size()));
  Le32(&s, 0);
  Le32(&s, offset);
  Le32(&s, 40);
  Le32(&s, uint32_t(width));
  Le32(&s, uint32_t(height));
  Le16(&s, 1);
  Le16(&s, bits);
  Le32(&s, compression);
  Le32(&s, uint32_t(pixels.size()));
  Le32(&s, 2835);
  Le32(&s, 2835);
  Le32(&s, colours_used);
  Le32(&s, 0);
  return s + palette + pixels;
}

TEST(ImageBmp, Rows24BitArePaddedAndAlphaIsOpaque) {
  std::string pixels;
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 5; x++) pixels += std::string{char(x), char(y), char(100 + x)};
    pixels += std::string(1, '\0');  // file rows pad 15 bytes to 16
  }
  std::string file = Bmp(5, 2, 24, 0, 0, "", pixels);
  Result rgb = Decode(RXI_img_decode_bmp, file);
  ASSERT_EQ(rgb.rc, 0);
  EXPECT_EQ(rgb.image.byte_count, 32);
  EXPECT_EQ(rgb.image.format, RX_IMG_FORMAT_RGB);
  EXPECT_EQ(Px(rgb)[16 + 3 * 4 + 0], 104);  // row 1, pixel 4: blue-green-red reversed
  EXPECT_EQ(Px(rgb)[16 + 3 * 4 + 1], 1);
  EXPECT_EQ(Px(rgb)[16 + 3 * 4 + 2], 4);
  Result rgba = Decode(RXI_img_decode_bmp, file, RX_IMG_FLAG_ADD_ALPHA);
  ASSERT_EQ(rgba.rc, 0);
  EXPECT_EQ(rgba.image.byte_count, 40);
  for (int i = 0; i < 10; i++) EXPECT_EQ(Px(rgba)[(i / 5) * 20 + (i % 5) * 4 + 3], 255);
  RXI_img_free(&rgb.image);
  RXI_img_free(&rgba.image);
}

TEST(ImageBmp, TopDownRowsAreFlipped) {
  std::string bottom_up = Fixture("bmp24_7x5.bmp");
  ASSERT_GT(bottom_up.size(), 54u);
  uint32_t offset;
  memcpy(&offset, bottom_up.data() + 10, 4);
  std::string top_down = bottom_up.substr(0, offset);
  int32_t height = -5;
  memcpy(&top_down[22], &height, 4);
  size_t stride = 24;  // 7 x 3 bytes padded to 4
  for (int row = 4; row >= 0; row--) top_down += bottom_up.substr(offset + row * stride, stride);
  Result a = Decode(RXI_img_decode_bmp, bottom_up), b = Decode(RXI_img_decode_bmp, top_down);
  ASSERT_EQ(a.rc, 0);
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(a.image.byte_count, b.image.byte_count);
  EXPECT_EQ(memcmp(a.image.pixels, b.image.pixels, size_t(a.image.byte_count)), 0);
  RXI_img_free(&a.image);
  RXI_img_free(&b.image);
}

TEST(ImageBmp, PaletteIndexPastColoursUsedIsBlack) {
  std::string palette = std::string("\x10\x20\x30\0\x40\x50\x60\0", 8);
  std::string pixels = std::string("\x01\xC8\0\0", 4);  // indexes 1 and 200
  Result r = Decode(RXI_img_decode_bmp, Bmp(2, 1, 8, 0, 2, palette, pixels));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(Px(r)[0], 0x60);
  EXPECT_EQ(Px(r)[1], 0x50);
  EXPECT_EQ(Px(r)[2], 0x40);
  EXPECT_EQ(Px(r)[3], 0);
  EXPECT_EQ(Px(r)[4], 0);
  EXPECT_EQ(Px(r)[5], 0);
  RXI_img_free(&r.image);
}

// A 1-bit picture is black for a clear bit and white for a set one, in all
// three components, whatever its palette says (and with no palette at all).
TEST(ImageBmp, OneBitIsBlackAndWhiteWhateverItsPalette) {
  struct Case {
    const char *name;
    std::string palette;  // blue, green, red, reserved per entry
    uint32_t colours_used;
  } cases[] = {
      {"red and blue", std::string("\0\0\xFF\0\xFF\0\0\0", 8), 0},
      {"white and black", std::string("\xFF\xFF\xFF\0\0\0\0\0", 8), 2},
      {"one entry", std::string("\x10\x20\x30\0", 4), 1},
      {"none", "", 0},
  };
  std::string pixels = std::string("\x40\0\0\0\xA0\0\0\0", 8);  // 0 1 0, then 1 0 1
  const uint8_t expect[2][12] = {{0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0},
                                 {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}};
  for (const Case &c : cases) {
    for (int flags : {0, int(RX_IMG_FLAG_ADD_ALPHA)}) {
      SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(flags));
      Result r = Decode(RXI_img_decode_bmp, Bmp(3, 2, 1, 0, c.colours_used, c.palette, pixels), flags);
      ASSERT_EQ(r.rc, 0) << r.out;
      int n = flags ? 4 : 3;
      int row = (3 * n + 3) & ~3;
      ASSERT_EQ(r.image.byte_count, 2 * row);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
          for (int k = 0; k < 3; k++) EXPECT_EQ(Px(r)[y * row + x * n + k], expect[y][x * 3 + k]);
          if (n == 4) {
            EXPECT_EQ(Px(r)[y * row + x * n + 3], 255);
          }
        }
      RXI_img_free(&r.image);
    }
  }
}

TEST(ImageBmp, RleDeltaEscapeFails) {
  std::string palette(4 * 256, '\0');
  std::string rle = std::string("\x02\x05\x00\x02\x01\x01\x00\x01", 8);
  Result r = Decode(RXI_img_decode_bmp, Bmp(4, 2, 8, 1, 0, palette, rle));
  ExpectFailed(r);
  EXPECT_NE(r.out.find("Delta Escape not yet supported!"), std::string::npos);
  EXPECT_NE(r.out.find("Error decoding scan line."), std::string::npos);
}

// A copy of file with the little-endian 32-bit value at offset replaced.
std::string Patch32(std::string file, size_t offset, uint32_t v) {
  std::string le;
  Le32(&le, v);
  return file.replace(offset, 4, le);
}

TEST(ImageBmp, HugeColoursUsedIsCappedAtTheDepth) {
  // A 4-bit file announcing 300 or 0xFFFFFFFF colours: indexes cannot pass
  // 15, so the count is capped at 16 and the picture is the file's.
  std::string file = Fixture("bmp4_7x5.bmp");
  ASSERT_GT(file.size(), 54u);
  Result plain = Decode(RXI_img_decode_bmp, file);
  for (uint32_t used : {300u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(used);
    Result r = Decode(RXI_img_decode_bmp, Patch32(file, 46, used));
    ExpectSamePicture(plain, r);
    RXI_img_free(&r.image);
  }
  RXI_img_free(&plain.image);
  // A 24-bit picture has no use for a palette, whatever the count says.
  file = Fixture("bmp24_7x5.bmp");
  plain = Decode(RXI_img_decode_bmp, file);
  Result r = Decode(RXI_img_decode_bmp, Patch32(file, 46, 0xFFFFFFFFu));
  ExpectSamePicture(plain, r);
  RXI_img_free(&r.image);
  RXI_img_free(&plain.image);
}

TEST(ImageBmp, PaletteEndsWhereThePixelsStart) {
  // An 8-bit file holding two palette entries but announcing 300, 2^32 - 1
  // or (0) all 256: the entries the file does not hold are black, not read
  // from the pixel bytes that follow (1024 of them, 0xC8).
  std::string palette = std::string("\x10\x20\x30\0\x40\x50\x60\0", 8);
  std::string pixels(256 * 4, '\xC8');
  pixels[0] = 1;
  for (uint32_t used : {300u, 0xFFFFFFFFu, 0u}) {
    SCOPED_TRACE(used);
    Result r = Decode(RXI_img_decode_bmp, Bmp(256, 4, 8, 0, used, palette, pixels));
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.image.width, 256);
    const uint8_t first[6] = {0x60, 0x50, 0x40, 0, 0, 0};  // index 1, then index 200
    EXPECT_EQ(memcmp(Px(r), first, 6), 0);
    for (int i = 1; i < 256 * 4; i++) {
      const uint8_t *p = Px(r) + (i / 256) * r.image.byte_count / 4 + (i % 256) * 3;
      ASSERT_EQ(p[0] | p[1] | p[2], 0) << "pixel " << i;
    }
    RXI_img_free(&r.image);
  }
}

TEST(ImageBmp, NotBmpMessageNamesTheFile) {
  krv_test::ScratchDir dir;
  dir.Write("picture.bmp", std::string("XM") + std::string(60, '\0'));
  std::string path = dir.File("picture.bmp");
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
  RX_Image image = {};
  image.size = sizeof(RX_Image);
  krv_test::CaptureStreams capture;
  int rc = RXI_img_import_bmp(&request, &image);
  capture.Stop();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
  EXPECT_NE(capture.Out().find(path + " is not a BMP-format file!\n"), std::string::npos)
      << capture.Out();
}

struct BrokenBmp {
  const char *name;
  std::string bytes;
  const char *message;
};

// A BMP whose info header claims size bytes (the 40 bytes of Bmp() still
// follow, then plenty of pixel data).
std::string BmpWithHeaderSize(uint32_t size) {
  return Patch32(Bmp(2, 2, 24, 0, 0, "", std::string(400, '\x11')), 14, size);
}

std::vector<BrokenBmp> BrokenBmps() {
  std::string pal(8, '\0');
  // Pixel offset 20: inside the 40-byte info header.
  std::string offset_in_header = Patch32(Bmp(1, 1, 24, 0, 0, "", std::string(4, '\0')), 10, 20);
  return {
      {"NotBmp", std::string("XM") + std::string(60, '\0'), "is not a BMP-format file"},
      {"ShortHeader", std::string("BM\0\0", 4), "Error reading BMP header"},
      {"HugeWidth", Bmp(0x7FFFFFFF, 1, 24, 0, 0, "", std::string(4, '\0')), "refused"},
      {"MinimumHeight", Bmp(1, INT32_MIN, 24, 0, 0, "", std::string(4, '\0')), "refused"},
      {"ZeroWidth", Bmp(0, 1, 24, 0, 0, "", std::string(4, '\0')), "refused"},
      {"TruncatedRows", Bmp(7, 5, 24, 0, 0, "", std::string(50, '\0')), "truncated"},
      // The palette ends at the pixel offset; the pixels are missing.
      {"TruncatedPalette", Bmp(1, 1, 8, 0, 0, pal, ""), "truncated"},
      {"PixelOffsetInHeader", offset_in_header, "inside the header"},
      // Info header sizes other than 12 and 40 to 124 are refused.
      {"HeaderSize0", BmpWithHeaderSize(0), "info header of 0 bytes not supported"},
      {"HeaderSize20", BmpWithHeaderSize(20), "info header of 20 bytes not supported"},
      {"HeaderSize39", BmpWithHeaderSize(39), "info header of 39 bytes not supported"},
      {"HeaderSize125", BmpWithHeaderSize(125), "info header of 125 bytes not supported"},
      {"HeaderSize200", BmpWithHeaderSize(200), "info header of 200 bytes not supported"},
      {"HeaderSizeHuge", BmpWithHeaderSize(0xFFFFFFF0u), "not supported"},
      {"RleManyRowsFewBytes", Bmp(10, 60000, 8, 1, 2, pal, std::string("\0\1", 2)), "truncated"},
      {"RleOverflow", Bmp(2, 1, 8, 1, 2, pal, std::string("\x09\x01\0\0", 4)), "rle8 overflow!"},
      {"RleAbsolutePastEnd", Bmp(8, 1, 8, 1, 2, pal, std::string("\0\x08\1\1", 4)),
       "No End of Scan line code!"},
      {"RleNoEndCode", Bmp(2, 1, 8, 1, 2, pal, std::string("\x02\x01", 2)),
       "No End of Scan line code!"},
      {"Rle4Overflow", Bmp(2, 1, 4, 2, 2, pal, std::string("\x05\x11\0\0", 4)), "rle4 overflow!"},
  };
}

TEST(ImageBmp, BrokenFilesFail) {
  for (const BrokenBmp &c : BrokenBmps()) {
    SCOPED_TRACE(c.name);
    Result r = Decode(RXI_img_decode_bmp, c.bytes);
    ExpectFailed(r);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A pixel offset the reader cannot reach is reported and the pixels are
// read from where the header and palette end; when they are not there
// either, the import fails.
TEST(ImageBmp, PixelOffsetPastTheEndWarnsAndReadsOn) {
  std::string pixels("\x10\x20\x30\0", 4);
  std::string file = Patch32(Bmp(1, 1, 24, 0, 0, "", pixels), 10, 1u << 30);
  Result r = Decode(RXI_img_decode_bmp, file);
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_NE(r.out.find("WARNING: At 54, should be 1073741824\n"), std::string::npos) << r.out;
  const uint8_t rgb[3] = {0x30, 0x20, 0x10};
  EXPECT_EQ(memcmp(Px(r), rgb, 3), 0);
  RXI_img_free(&r.image);
  Result none = Decode(RXI_img_decode_bmp, file.substr(0, 54));
  ExpectFailed(none);
  EXPECT_NE(none.out.find("WARNING: At 54, should be 1073741824\n"), std::string::npos);
  // Reached: no warning.
  Result plain = Decode(RXI_img_decode_bmp, Bmp(1, 1, 24, 0, 0, "", pixels));
  EXPECT_EQ(plain.out.find("WARNING"), std::string::npos) << plain.out;
  RXI_img_free(&plain.image);
}

// Compressions the reader has no decoder for (3 and up) and uncompressed
// depths other than 1, 4, 8 and 24 give the picture's size filled with 255,
// padding included, and the import succeeds. RLE8 and RLE4 are decoded
// whatever the depth says.
TEST(ImageBmp, UndecodedCompressionsAndDepthsGiveABlankPicture) {
  struct Case {
    uint32_t bits, compression;
    bool blank;
  } cases[] = {
      {32, 3, true}, {16, 3, true},  {24, 4, true}, {8, 5, true}, {24, 0xFFFFFFFFu, true},
      {0, 0, true},  {2, 0, true},   {16, 0, true}, {32, 0, true}, {48, 0, true},
      {1, 0, false}, {4, 0, false},  {8, 0, false}, {24, 0, false},
      {24, 1, false}, {8, 2, false},
  };
  std::string pal(8, '\0');
  // Enough bytes for 3 x 2 pixels at any of the depths decoded, and an
  // end-of-line code first for the RLE ones.
  std::string pixels(32, '\0');
  for (const Case &c : cases) {
    for (int flags : {0, int(RX_IMG_FLAG_ADD_ALPHA)}) {
      SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression) +
                   ", flags " + std::to_string(flags));
      Result r = Decode(RXI_img_decode_bmp, Bmp(3, 2, c.bits, c.compression, 0, pal, pixels), flags);
      ASSERT_EQ(r.rc, 0) << r.out;
      EXPECT_EQ(r.image.status, 0);
      EXPECT_EQ(r.image.width, 3);
      EXPECT_EQ(r.image.height, 2);
      int n = flags ? 4 : 3;
      EXPECT_EQ(r.image.format, n);
      int row = (3 * n + 3) & ~3;
      ASSERT_EQ(r.image.byte_count, 2 * row);
      bool all_255 = true;
      for (int i = 0; i < r.image.byte_count; i++) all_255 = all_255 && Px(r)[i] == 255;
      EXPECT_EQ(all_255, c.blank);
      RXI_img_free(&r.image);
    }
  }
  // A blank picture is held to what a file of its size could encode.
  ExpectFailed(Decode(RXI_img_decode_bmp, Bmp(4000, 4000, 32, 3, 0, "", "")));
}

// Info headers longer than 40 bytes (the 52- and 56-byte variants, the
// 64-byte OS/2 header, the 108-byte V4 and 124-byte V5 headers that today's
// tools write) begin with the 40-byte fields: they are decoded, not left
// empty.
TEST(ImageBmp, LongerInfoHeadersAreDecoded) {
  for (const char *name : {"bmp24_7x5.bmp", "bmp8_16x9.bmp", "bmp4_7x5.bmp"}) {
    std::string file = Fixture(name);
    Result plain = Decode(RXI_img_decode_bmp, file);
    uint32_t offset = 0;
    memcpy(&offset, &file[10], 4);
    for (uint32_t size : {52u, 56u, 64u, 108u, 124u}) {
      SCOPED_TRACE(std::string(name) + " header " + std::to_string(size));
      std::string longer = file;
      longer.insert(14 + 40, std::string(size - 40, '\0'));
      longer = Patch32(Patch32(longer, 14, size), 10, offset + size - 40);
      Result r = Decode(RXI_img_decode_bmp, longer);
      ExpectSamePicture(plain, r);
      RXI_img_free(&r.image);
    }
    RXI_img_free(&plain.image);
  }
}

TEST(ImageBmp, EveryTruncationOfAFixtureIsSafe) {
  for (const char *name : {"bmp4_7x5.bmp", "bmprle8_7x5.bmp", "bmp24_7x5.bmp"}) {
    std::string whole = Fixture(name);
    for (size_t n = 0; n < whole.size(); n++) {
      Result r = Decode(RXI_img_decode_bmp, whole.substr(0, n));
      if (r.rc == 0) RXI_img_free(&r.image);
      else ExpectFailed(r);
    }
  }
}

// ---------------------------------------------------------------------------
// GIF
// ---------------------------------------------------------------------------

// A GIF with a two-entry global palette and one image of the given size
// whose LZW data (minimum code size 2) are the given bytes.
std::string Gif(int w, int h, const std::string &palette, const std::string &lzw,
                const std::string &before_image = "") {
  std::string s = "GIF89a";
  Le16(&s, uint32_t(w));
  Le16(&s, uint32_t(h));
  s += std::string("\x80\0\0", 3);  // global table of 2 entries
  s += palette;
  s += before_image;
  s += ",";
  Le32(&s, 0);
  Le16(&s, uint32_t(w));
  Le16(&s, uint32_t(h));
  s += std::string("\0\x02", 2);
  s += char(lzw.size());
  s += lzw;
  s += std::string("\0;", 2);
  return s;
}

// 3-bit codes packed from the least significant bit.
std::string Codes3(std::initializer_list<int> codes) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (int c : codes) {
    buffer |= uint32_t(c) << bits;
    bits += 3;
    while (bits >= 8) {
      out += char(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out += char(buffer & 0xFF);
  return out;
}

const std::string kGreyPalette = std::string("\x80\x80\x80\x10\x20\x30", 6);

TEST(ImageGif, GammaMaps128To91) {
  Result r = Decode(RXI_img_decode_gif, Gif(1, 1, kGreyPalette, Codes3({4, 0, 5})));
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.image.format, RX_IMG_FORMAT_RGB);
  EXPECT_EQ(Px(r)[0], 91);
  EXPECT_EQ(Px(r)[1], 91);
  EXPECT_EQ(Px(r)[2], 91);
  RXI_img_free(&r.image);
}

TEST(ImageGif, ThreeWideRowsArePaddedTo12Bytes) {
  Result r = Decode(RXI_img_decode_gif, Gif(3, 2, kGreyPalette, Codes3({4, 0, 1, 0, 1, 0, 1, 5})));
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.image.byte_count, 24);
  RXI_img_free(&r.image);
}

TEST(ImageGif, IndexPastThePaletteIsBlack) {
  Result r = Decode(RXI_img_decode_gif, Gif(1, 1, kGreyPalette, Codes3({4, 3, 5})));
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(Px(r)[0], 0);
  RXI_img_free(&r.image);
}

TEST(ImageGif, ShortRasterIsZeroFilledAndKept) {
  Result r = Decode(RXI_img_decode_gif, Gif(2, 2, kGreyPalette, Codes3({4, 1, 5})));
  ASSERT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("wrong rastersize: 1 bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("instead of 4 bytes"), std::string::npos);
  // GIF row 0 is the top row: output row 1. Pixel (0,0) has index 1, the
  // rest index 0.
  EXPECT_EQ(Px(r)[8], 4);   // gamma of 0x10
  EXPECT_EQ(Px(r)[0], 91);  // index 0
  RXI_img_free(&r.image);
}

TEST(ImageGif, CodeTooLargeStopsDecodingButKeepsTheImage) {
  Result r = Decode(RXI_img_decode_gif, Gif(2, 1, kGreyPalette, Codes3({4, 1, 7, 5})));
  ASSERT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("code 7 to large for 6"), std::string::npos) << r.out;
  RXI_img_free(&r.image);
}

TEST(ImageGif, RasterFullBeforeEndCode) {
  Result r = Decode(RXI_img_decode_gif, Gif(1, 1, kGreyPalette, Codes3({4, 1, 1, 1, 5})));
  ASSERT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("GIF raster full before eoi code"), std::string::npos) << r.out;
  RXI_img_free(&r.image);
}

TEST(ImageGif, LastOfSeveralImagesIsDelivered) {
  std::string first = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}));
  first.pop_back();  // drop the trailer and append a second image
  first += ",";
  Le32(&first, 0);
  Le16(&first, 2);
  Le16(&first, 1);
  first += std::string("\0\x02", 2);
  std::string lzw = Codes3({4, 1, 1, 5});
  first += char(lzw.size()) + lzw + std::string("\0;", 2);
  Result r = Decode(RXI_img_decode_gif, first);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.image.width, 2);
  EXPECT_EQ(Px(r)[0], 4);  // gamma of 0x10
  RXI_img_free(&r.image);
}

// A graphic control extension decides the components whatever the request
// said: four with a transparent colour (alpha 0 there), three without. With
// no control extension the request decides.
TEST(ImageGif, ControlExtensionDecidesTheComponents) {
  const std::string opaque = std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
  const std::string transparent = std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
  struct Case {
    const char *name;
    std::string gce;
    int flags;
    int format;
    int alpha;  // of the one pixel (index 0) when there are four components
  } cases[] = {
      {"opaque, three asked", opaque, 0, RX_IMG_FORMAT_RGB, -1},
      {"opaque, four asked", opaque, RX_IMG_FLAG_ADD_ALPHA, RX_IMG_FORMAT_RGB, -1},
      {"transparent, three asked", transparent, 0, RX_IMG_FORMAT_RGBA, 0},
      {"transparent, four asked", transparent, RX_IMG_FLAG_ADD_ALPHA, RX_IMG_FORMAT_RGBA, 0},
      {"none, three asked", "", 0, RX_IMG_FORMAT_RGB, -1},
      {"none, four asked", "", RX_IMG_FLAG_ADD_ALPHA, RX_IMG_FORMAT_RGBA, 255},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Result r = Decode(RXI_img_decode_gif, Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}), k.gce), k.flags);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.image.format, k.format);
    EXPECT_EQ(r.image.byte_count, 4);  // one pixel, the row padded to 4 bytes
    if (k.alpha >= 0) {
      EXPECT_EQ(Px(r)[3], k.alpha);
    }
    RXI_img_free(&r.image);
  }
}

// A control extension belongs to the one image after it. A later image of
// the same file without one of its own, and the image of the next file,
// take the components the request asks for and have no transparent colour:
// one transparent picture does not make every picture after it so.
TEST(ImageGif, ControlExtensionAppliesOnlyToTheNextImage) {
  const std::string transparent = std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
  std::string two = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}), transparent);
  two.pop_back();  // the trailer: a second image of index 0 follows
  two += ",";
  Le32(&two, 0);
  Le16(&two, 1);
  Le16(&two, 1);
  two += std::string("\0\x02", 2);
  const std::string lzw = Codes3({4, 0, 5});
  two += char(lzw.size()) + lzw + std::string("\0;", 2);
  const std::string plain = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}));
  const std::string earlier = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}), transparent);
  struct Case {
    const char *name;
    const std::string *file;
    int flags;
    int format;
    int alpha;  // of the one pixel when there are four components
  } cases[] = {
      {"second image, three asked", &two, 0, RX_IMG_FORMAT_RGB, -1},
      {"second image, four asked", &two, RX_IMG_FLAG_ADD_ALPHA, RX_IMG_FORMAT_RGBA, 255},
      {"next file, three asked", &plain, 0, RX_IMG_FORMAT_RGB, -1},
      {"next file, four asked", &plain, RX_IMG_FLAG_ADD_ALPHA, RX_IMG_FORMAT_RGBA, 255},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Result first = Decode(RXI_img_decode_gif, earlier);  // transparent, just before
    ASSERT_EQ(first.rc, 0) << first.out;
    EXPECT_EQ(first.image.format, RX_IMG_FORMAT_RGBA);
    RXI_img_free(&first.image);
    Result r = Decode(RXI_img_decode_gif, *k.file, k.flags);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.image.format, k.format);
    if (k.alpha >= 0) {
      EXPECT_EQ(Px(r)[3], k.alpha);
    }
    RXI_img_free(&r.image);
  }
}

TEST(ImageGif, BrokenFilesFail) {
  std::string no_map = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}));
  no_map[10] = 0;                    // no global table ...
  no_map.erase(13, 6);               // ... and no palette bytes
  std::string bad_block = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}));
  bad_block[19] = '!' + 1;           // image separator replaced
  std::string huge = Gif(65535, 65535, kGreyPalette, Codes3({4, 0, 5}));
  std::string code_size = Gif(1, 1, kGreyPalette, Codes3({4, 0, 5}));
  code_size[29] = 12;
  struct {
    const char *name;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"NotGif", "JFIF89a", "not a GIF file"},
      {"Version", "GIF90a" + std::string(20, '\0'), "Unknown GIF type"},
      {"NoColourMap", no_map, "No colormap present"},
      {"IllegalBlock", bad_block, "Illegal GIF block type"},
      {"HugeImage", huge, "refused"},
      {"CodeSize", code_size, "code size"},
      {"OnlyHeader", "GIF89a", "truncated"},
      {"NoImage", std::string("GIF89a\1\0\1\0\0\0\0;", 14), "no image"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Decode(RXI_img_decode_gif, c.bytes);
    ExpectFailed(r);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

TEST(ImageGif, EveryTruncationOfAFixtureIsSafe) {
  for (const char *name : {"gif_interlaced_16x9.gif", "gif_transparent_7x5.gif"}) {
    std::string whole = Fixture(name);
    for (size_t n = 0; n < whole.size(); n++) {
      Result r = Decode(RXI_img_decode_gif, whole.substr(0, n));
      if (r.rc == 0) RXI_img_free(&r.image);
      else ExpectFailed(r);
    }
  }
}

// ---------------------------------------------------------------------------
// TGA
// ---------------------------------------------------------------------------

std::string TgaHeader(int type, int map_type, int map_first, int map_length, int map_bits, int w,
                      int h, int depth, int descriptor) {
  std::string s;
  s += char(0);
  s += char(map_type);
  s += char(type);
  Le16(&s, uint32_t(map_first));
  Le16(&s, uint32_t(map_length));
  s += char(map_bits);
  Le32(&s, 0);
  Le16(&s, uint32_t(w));
  Le16(&s, uint32_t(h));
  s += char(depth);
  s += char(descriptor);
  return s;
}

TEST(ImageTga, TopLeftAndBottomLeftOriginsGiveTheSamePicture) {
  // Two rows, top row first in the file (top-left origin).
  std::string top = std::string("\x01\x02\x03\x04\x05\x06", 6);
  std::string bottom = std::string("\x11\x12\x13\x14\x15\x16", 6);
  std::string a = TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 0x20) + top + bottom;
  std::string b = TgaHeader(2, 0, 0, 0, 0, 2, 2, 24, 0x00) + bottom + top;
  Result ra = Decode(RXI_img_decode_tga, a), rb = Decode(RXI_img_decode_tga, b);
  ASSERT_EQ(ra.rc, 0);
  ASSERT_EQ(rb.rc, 0);
  EXPECT_EQ(memcmp(ra.image.pixels, rb.image.pixels, 16), 0);
  EXPECT_EQ(Px(ra)[0], 0x13);  // bottom row, first pixel, red from B,G,R
  RXI_img_free(&ra.image);
  RXI_img_free(&rb.image);
}

TEST(ImageTga, RightToLeftMirrorsRows) {
  std::string file = TgaHeader(2, 0, 0, 0, 0, 2, 1, 24, 0x10) + std::string("\1\2\3\4\5\6", 6);
  Result r = Decode(RXI_img_decode_tga, file);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(Px(r)[0], 6);
  EXPECT_EQ(Px(r)[3], 3);
  RXI_img_free(&r.image);
}

TEST(ImageTga, SixteenBitPixels) {
  std::string file = TgaHeader(2, 0, 0, 0, 0, 1, 1, 16, 0) + std::string("\x1F\x7C", 2);
  Result r = Decode(RXI_img_decode_tga, file);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.image.format, RX_IMG_FORMAT_RGBA);
  const uint8_t expect[4] = {0xF8, 0x00, 0xF8, 255};
  EXPECT_EQ(memcmp(Px(r), expect, 4), 0);
  RXI_img_free(&r.image);
}

TEST(ImageTga, RunPastTheImageEndIsCut) {
  std::string file = TgaHeader(10, 0, 0, 0, 0, 2, 1, 24, 0) + std::string("\xFF\x01\x02\x03", 4);
  Result r = Decode(RXI_img_decode_tga, file, RX_IMG_FLAG_ADD_ALPHA);
  ASSERT_EQ(r.rc, 0);
  const uint8_t expect[8] = {3, 2, 1, 255, 3, 2, 1, 255};
  EXPECT_EQ(memcmp(Px(r), expect, 8), 0);
  RXI_img_free(&r.image);
}

TEST(ImageTga, ColourMapIndexesAreCheckedAgainstFirstEntryAndLength) {
  std::string map = std::string("\x10\x20\x30\x40\x50\x60", 6);  // entries 5 and 6
  std::string file = TgaHeader(1, 1, 5, 2, 24, 3, 1, 8, 0) + map + std::string("\x06\x04\x07", 3);
  Result r = Decode(RXI_img_decode_tga, file);
  ASSERT_EQ(r.rc, 0);
  const uint8_t expect[9] = {0x60, 0x50, 0x40, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(Px(r), expect, 9), 0);
  RXI_img_free(&r.image);
}

TEST(ImageTga, FooterWithBadOffsetsDoesNotChangeThePicture) {
  std::string file = TgaHeader(2, 0, 0, 0, 0, 1, 1, 24, 0) + std::string("\1\2\3", 3);
  std::string footer;
  Le32(&footer, 0xFFFFFFF0);
  Le32(&footer, 7);
  footer += std::string("TRUEVISION-XFILE.\0", 18);
  Result r = Decode(RXI_img_decode_tga, file + footer);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(Px(r)[0], 3);
  RXI_img_free(&r.image);
}

TEST(ImageTga, FooterWithInRangeAreasDoesNotChangeThePicture) {
  // Run-length pixels, then a developer directory of one tag and its four
  // bytes, an extension area of 495 bytes, and the footer pointing at both.
  std::string image = TgaHeader(10, 0, 0, 0, 0, 3, 2, 24, 0) +
                      std::string("\x82\x01\x02\x03\x02\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 14);
  std::string file = image;
  uint32_t directory = uint32_t(file.size());
  Le16(&file, 1);                            // one tag
  Le16(&file, 0x8001);                       // its id
  Le32(&file, directory + 2 + 10);           // its data, right after the table
  Le32(&file, 4);                            // and their size
  file += "\xFF\xFF\xFF\xFF";               // data that look like pixels
  uint32_t extension = uint32_t(file.size());
  std::string area(495, '\0');
  area[0] = char(495 & 0xFF);
  area[1] = char(495 >> 8);
  file += area;
  Le32(&file, extension);
  Le32(&file, directory);
  file += std::string("TRUEVISION-XFILE.\0", 18);
  for (int flags : {0, int(RX_IMG_FLAG_ADD_ALPHA)}) {
    SCOPED_TRACE(flags);
    Result plain = Decode(RXI_img_decode_tga, image, flags);
    Result footed = Decode(RXI_img_decode_tga, file, flags);
    ExpectSamePicture(plain, footed);
    EXPECT_EQ(footed.out.find("outside the file"), std::string::npos) << footed.out;
    EXPECT_EQ(Px(footed)[0], 3);  // bottom row, first pixel: the run of 1,2,3
    RXI_img_free(&plain.image);
    RXI_img_free(&footed.image);
  }
}

TEST(ImageTga, BrokenFilesFail) {
  struct {
    const char *name;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"ShortHeader", std::string(10, '\0'), "truncated"},
      {"NoImage", TgaHeader(0, 0, 0, 0, 0, 1, 1, 24, 0), "not supported"},
      {"Monochrome", TgaHeader(3, 0, 0, 0, 0, 1, 1, 8, 0) + "x", "Monochrome TGA"},
      {"MappedWithoutMap", TgaHeader(1, 0, 0, 0, 0, 1, 1, 8, 0) + "x", "not supported"},
      {"MapTruncated", TgaHeader(1, 1, 0, 256, 24, 1, 1, 8, 0) + "xyz", "colour map is truncated"},
      {"IdTruncated", std::string("\xFF", 1) + TgaHeader(2, 0, 0, 0, 0, 1, 1, 24, 0).substr(1),
       "image id is truncated"},
      {"PixelsTruncated", TgaHeader(2, 0, 0, 0, 0, 7, 5, 24, 0) + std::string(20, 'x'),
       "truncated"},
      {"RleTruncated", TgaHeader(10, 0, 0, 0, 0, 7, 5, 24, 0) + std::string("\x05\1\2", 3),
       "truncated"},
      {"HugeRle", TgaHeader(10, 0, 0, 0, 0, 65535, 65535, 24, 0) + std::string("\xFF\1\2\3", 4),
       "refused"},
      {"EightBitTrueColour", TgaHeader(2, 0, 0, 0, 0, 1, 1, 8, 0) + "x", "not supported"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Result r = Decode(RXI_img_decode_tga, c.bytes);
    ExpectFailed(r);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

TEST(ImageTga, EveryTruncationOfAFixtureIsSafe) {
  for (const char *name : {"tga_cmap_rle_16x9.tga", "tga32_rle_7x5.tga"}) {
    std::string whole = Fixture(name);
    for (size_t n = 0; n < whole.size(); n++) {
      Result r = Decode(RXI_img_decode_tga, whole.substr(0, n));
      if (r.rc == 0) RXI_img_free(&r.image);
      else ExpectFailed(r);
    }
  }
}

// ---------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------

TEST(ImageJpeg, TruncatedOrCorruptFilesFail) {
  std::string whole = Fixture("jpeg_rgb_16x9.jpg");
  ASSERT_GT(whole.size(), 200u);
  for (size_t n : {size_t(0), size_t(2), size_t(100), whole.size() - 40, whole.size() - 2}) {
    SCOPED_TRACE(n);
    ExpectFailed(Decode(RXI_img_decode_jpg, whole.substr(0, n)));
  }
  ExpectFailed(Decode(RXI_img_decode_jpg, "not a jpeg at all"));
  // A marker in the middle of the entropy-coded data.
  std::string corrupt = whole;
  corrupt[whole.size() - 60] = char(0xFF);
  corrupt[whole.size() - 59] = char(0xD9);
  ExpectFailed(Decode(RXI_img_decode_jpg, corrupt));
}

TEST(ImageJpeg, HugeDeclaredSizeIsRefused) {
  std::string file = Fixture("jpeg_grey_7x5.jpg");
  size_t sof = file.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  file[sof + 5] = char(0xFF);  // height 0xFF05
  file[sof + 7] = char(0xFF);  // width 0xFF07
  Result r = Decode(RXI_img_decode_jpg, file);
  ExpectFailed(r);
  EXPECT_NE(r.out.find("refused"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------------------
// Through files: scrambled input and missing files
// ---------------------------------------------------------------------------

TEST(ImageFiles, MissingFileFails) {
  for (RX_ImageImporterFn fn : {RXI_img_import_bmp, RXI_img_import_gif, RXI_img_import_tga,
                               RXI_img_import_jpg, RXI_img_import_sgi}) {
    RX_ImageRequest request = {sizeof(RX_ImageRequest), "/nonexistent/picture", 0};
    RX_Image image = {};
    krv_test::CaptureStreams capture;
    EXPECT_EQ(fn(&request, &image), -1);
    capture.Stop();
    EXPECT_EQ(image.status, RX_IMG_STATUS_FAILED);
    EXPECT_EQ(image.pixels, nullptr);
  }
}

// Scrambled ("_e") containers, made as tests/fixtures/base/make_scrambled.py
// makes them: a header whose key lines hash into the key, then the body
// XORed by key and file offset. The header and key are taken from the base
// fixtures (scrambled_vectors.txt); the helper is checked against them.
struct Container {
  std::string header;
  uint32_t key;
};

std::string ScrambleBody(uint32_t key, size_t position, const std::string &plain) {
  if (key == 0) key = 0x5E71A3C4;  // DEFAULT_KEY
  std::string out = plain;
  for (size_t i = 0; i < out.size(); i++) {
    uint32_t t = (key + uint32_t(position + i)) * 0x28929709u;
    t ^= 0x92B4D6F8u;
    if (t == 0) t = 0x5D;
    out[i] = char(uint8_t(out[i]) ^ uint8_t(t & 0xFF));
  }
  return out;
}

std::string Scrambled(const Container &c, const std::string &plain) {
  return c.header + ScrambleBody(c.key, c.header.size(), plain);
}

std::vector<Container> Containers() {
  std::string body = krv_test::ReadFile(krv_test::FixturePath("base/body.bin"));
  std::string keys = krv_test::ReadFile(krv_test::FixturePath("base/keys.flt_e"));
  std::string nokey = krv_test::ReadFile(krv_test::FixturePath("base/nokey.rgb_e"));
  std::vector<Container> out = {{keys.substr(0, 72), 0x0001fff7u}, {nokey.substr(0, 16), 0}};
  // The helper reproduces the fixtures the Python script wrote.
  EXPECT_FALSE(body.empty());
  EXPECT_EQ(Scrambled(out[0], body), keys);
  EXPECT_EQ(Scrambled(out[1], body), nokey);
  return out;
}

Result Import(RX_ImageImporterFn fn, const std::string &path, int flags = 0) {
  Result r;
  memset(&r.image, 0, sizeof(r.image));
  r.image.size = sizeof(RX_Image);
  RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), flags};
  krv_test::CaptureStreams capture;
  r.rc = fn(&request, &r.image);
  capture.Stop();
  r.out = capture.Out() + capture.Err();
  return r;
}

TEST(ImageFiles, ScrambledContainersReadLikeThePlainFiles) {
  struct {
    const char *fixture;
    const char *scrambled_name;
    RX_ImageImporterFn fn;
  } cases[] = {
      {"tga_rgb_rle_16x9.tga", "picture.tga_e", RXI_img_import_tga},
      {"tga32_7x5.tga", "alpha.tga_e", RXI_img_import_tga},
      {"sgi_rgb_rle_16x9.rgb", "picture.rgb_e", RXI_img_import_sgi},
      {"im_rgba_7x5.rgba", "picture.rgba_e", RXI_img_import_sgi},
      {"bmp8_16x9.bmp", "picture.bmp_e", RXI_img_import_bmp},
      {"bmpos2_24_7x5.bmp", "os2.bmp_e", RXI_img_import_bmp},
      {"gif_interlaced_16x9.gif", "picture.gif_e", RXI_img_import_gif},
  };
  krv_test::ScratchDir dir;
  std::vector<Container> containers = Containers();
  for (const auto &c : cases) {
    std::string plain_path = krv_test::FixturePath(std::string("image/") + c.fixture);
    std::string plain = krv_test::ReadFile(plain_path);
    ASSERT_FALSE(plain.empty()) << c.fixture;
    for (size_t k = 0; k < containers.size(); k++) {
      SCOPED_TRACE(std::string(c.fixture) + " in container " + std::to_string(k));
      std::string scrambled = Scrambled(containers[k], plain);
      ASSERT_NE(scrambled.substr(containers[k].header.size()), plain);
      dir.Write(c.scrambled_name, scrambled);
      for (int flags : {0, int(RX_IMG_FLAG_ADD_ALPHA)}) {
        Result a = Import(c.fn, plain_path, flags);
        Result b = Import(c.fn, dir.File(c.scrambled_name), flags);
        ExpectSamePicture(a, b);
        RXI_img_free(&a.image);
        RXI_img_free(&b.image);
      }
    }
  }
}

TEST(ImageFiles, JpegAfterAContainerHeaderIsReadAsItIs) {
  // The JPEG reader lets the binary reader skip a container
  // header and hands the rest of the stream to libjpeg as it is. A plain
  // body after the header reads like the plain file; a scrambled body is
  // not descrambled, so it is not a JPEG stream and fails.
  std::string plain_path = krv_test::FixturePath("image/jpeg_rgb_16x9.jpg");
  std::string plain = krv_test::ReadFile(plain_path);
  ASSERT_FALSE(plain.empty());
  krv_test::ScratchDir dir;
  for (const Container &c : Containers()) {
    dir.Write("headed.jpg", c.header + plain);
    dir.Write("scrambled.jpg", Scrambled(c, plain));
    Result a = Import(RXI_img_import_jpg, plain_path);
    Result b = Import(RXI_img_import_jpg, dir.File("headed.jpg"));
    ExpectSamePicture(a, b);
    RXI_img_free(&a.image);
    RXI_img_free(&b.image);
    Result s = Import(RXI_img_import_jpg, dir.File("scrambled.jpg"));
    ExpectFailed(s);
  }
}

}  // namespace
