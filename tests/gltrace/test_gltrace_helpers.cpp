// Pixel layouts, generated patterns, output and image comparison, PNG files.
#include "gltrace_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "krv_testing.h"

namespace {

// Sizes are in bytes and count the row padding: 3 RGB pixels take 9 bytes, alignment 4 makes that
// 12, and two rows give 24. Input that has no valid size yields -1.
TEST(GlTracePixels, RowsFollowTheAlignment) {
  GLT_PixelStore s;  // alignment 4
  // 3 RGB pixels = 9 bytes, padded to 12 per row.
  EXPECT_EQ(gltrace_image_bytes(3, 2, GL_RGB, GL_UNSIGNED_BYTE, &s), 24);
  s.alignment = 1;
  EXPECT_EQ(gltrace_image_bytes(3, 2, GL_RGB, GL_UNSIGNED_BYTE, &s), 18);
  s.row_length = 5;
  s.skip_rows = 1;
  // A row_length of 5 makes the stride 5 * 3 = 15 bytes. The skipped row and the first image row
  // take a full stride each, but the last row ends after its own 9 bytes, so the total is 39 and
  // not 45.
  EXPECT_EQ(gltrace_image_bytes(3, 2, GL_RGB, GL_UNSIGNED_BYTE, &s), 15 * 2 + 9);
  const GLT_PixelStore d;
  EXPECT_EQ(gltrace_image_bytes(2, 2, GL_LUMINANCE_ALPHA, GL_FLOAT, &d), 32);
  // An empty image is valid and needs 0 bytes, which callers must keep apart from the -1 of a
  // refusal.
  EXPECT_EQ(gltrace_image_bytes(0, 0, GL_RGBA, GL_UNSIGNED_BYTE, &d), 0);
  // Unknown formats and types, negative and huge sizes are refused.
  EXPECT_EQ(gltrace_image_bytes(2, 2, 0x1234, GL_UNSIGNED_BYTE, &d), -1);
  EXPECT_EQ(gltrace_image_bytes(2, 2, GL_RGBA, 0x1234, &d), -1);
  EXPECT_EQ(gltrace_image_bytes(-1, 2, GL_RGBA, GL_UNSIGNED_BYTE, &d), -1);
  // At 4 bytes a pixel this is 2^42 bytes, so the size must be refused and not wrapped into a
  // small 32-bit number.
  EXPECT_EQ(gltrace_image_bytes(1 << 20, 1 << 20, GL_RGBA, GL_UNSIGNED_BYTE, &d), -1);
}

TEST(GlTracePixels, BitmapRowsArePaddedToTheAlignment) {
  GLT_PixelStore s;
  // A 9-pixel-wide bitmap needs 2 bytes a row, 4 with alignment 4.
  EXPECT_EQ(gltrace_bitmap_bytes(9, 3, &s), 12);
  s.alignment = 1;
  EXPECT_EQ(gltrace_bitmap_bytes(9, 3, &s), 6);
  // Eight pixels fill one byte exactly, so rounding up to whole bytes must not add a second.
  EXPECT_EQ(gltrace_bitmap_bytes(8, 1, &s), 1);
}

TEST(GlTracePixels, CheckerIsLaidOutByFormatTypeAndStore) {
  GLT_Pattern p;
  p.kind = GLT_PATTERN_CHECKER;
  // With a cell of one pixel the colours change at each step, so a 2x2 image already shows the
  // alternation in both directions.
  p.cell = 1;
  const uint8_t c0[4] = {0x10, 0x20, 0x30, 0x40}, c1[4] = {0xff, 0x00, 0x80, 0xff};
  std::copy(c0, c0 + 4, p.c0);
  std::copy(c1, c1 + 4, p.c1);
  GLT_PixelStore s;  // alignment 4: the 2 RGB pixels of a row take 8 bytes
  // The buffer starts zeroed, and the two padding bytes that end each row are expected to read 0
  // after the fill.
  std::vector<uint8_t> buf((size_t)gltrace_image_bytes(2, 2, GL_RGB, GL_UNSIGNED_BYTE, &s), 0);
  std::string error;
  ASSERT_TRUE(gltrace_pattern_fill(&p, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, &s, &buf, &error)) << error;
  // Row 0 is c0 then c1, and row 1 starts with c1. RGB has no room for the alpha bytes 0x40 and
  // 0xff, so they are dropped.
  EXPECT_EQ(buf, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xff, 0x00, 0x80, 0, 0,  //
                                        0xff, 0x00, 0x80, 0x10, 0x20, 0x30, 0, 0}));

  std::vector<uint8_t> bgra((size_t)gltrace_image_bytes(1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &s), 0);
  ASSERT_TRUE(gltrace_pattern_fill(&p, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &s, &bgra, &error));
  // The pattern colour is stored as RGBA, so BGRA output swaps the first and third bytes and
  // leaves alpha last.
  EXPECT_EQ(bgra, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}));

  std::vector<uint8_t> f((size_t)gltrace_image_bytes(1, 1, GL_ALPHA, GL_FLOAT, &s), 0);
  ASSERT_TRUE(gltrace_pattern_fill(&p, 1, 1, GL_ALPHA, GL_FLOAT, &s, &f, &error));
  float alpha;
  // The buffer holds raw bytes, so the float is copied out instead of being read through a cast
  // pointer. Alpha 0x40 is 64, and 64 / 255 is about 0.251.
  std::memcpy(&alpha, f.data(), 4);
  EXPECT_FLOAT_EQ(alpha, 0x40 / 255.0f);

  std::vector<uint8_t> bits(16, 0);
  // A colour checker cannot be written as one-bit pixels, so the fill returns false.
  EXPECT_FALSE(gltrace_pattern_fill(&p, 8, 1, GL_COLOR_INDEX, GL_BITMAP, &s, &bits, &error));
}

TEST(GlTraceOutput, NumbersMatchWithinTheTolerance) {
  std::string report;
  EXPECT_TRUE(gltrace_compare_output("GL_VIEWPORT 0 0 64 64\n", "GL_VIEWPORT 0 0 64 64\n", 0, &report));
  // The words differ by about 1e-7 and 4e-8, both inside the tolerance of 1e-6.
  EXPECT_TRUE(gltrace_compare_output("m 1 0.5\n", "m 1.0000001 0.50000004\n", 1e-6, &report)) << report;
  EXPECT_FALSE(gltrace_compare_output("m 1 0.5\n", "m 1 0.51\n", 1e-6, &report));
  // Lines and words are counted from 1, so the third word of "m 1 0.51" is word 3.
  EXPECT_EQ(report, "line 1 word 3: expected 0.5, got 0.51 (expected line 'm 1 0.5', got 'm 1 0.51')");
  // Words that are not numbers have to match exactly, even with a tolerance of 1.
  EXPECT_FALSE(gltrace_compare_output("error GL_NO_ERROR\n", "error GL_INVALID_ENUM\n", 1, &report));
  EXPECT_FALSE(gltrace_compare_output("a\nb\n", "a\n", 0, &report));
  EXPECT_EQ(report, "line 2: missing 'b'");
  // A surplus word in the actual output is a mismatch, just like a missing line.
  EXPECT_FALSE(gltrace_compare_output("a 1\n", "a 1 2\n", 0, &report));
  // Byte rows never count as numbers, however large the tolerance.
  EXPECT_FALSE(gltrace_compare_output("row 0 x00000010\n", "row 0 x00000011\n", 1.0, &report));
}

// Fills a w by h image with one colour, four bytes a pixel in RGBA order. Tests then change single
// bytes to place a known difference.
GLT_Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  GLT_Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize((size_t)w * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = r;
    img.rgba[i + 1] = g;
    img.rgba[i + 2] = b;
    img.rgba[i + 3] = a;
  }
  return img;
}

TEST(GlTraceImage, CompareReportsTheWorstPixel) {
  GLT_Image a = Solid(4, 3, 10, 20, 30, 255), b = a;
  GLT_CompareOptions opt;
  GLT_CompareResult r;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &opt, &r));
  EXPECT_EQ(r.report, "4x3: identical");

  // A byte's index is (y * width + x) * 4 + channel, here (1 * 4 + 2) * 4 + 1 = 25.
  b.rgba[(1 * 4 + 2) * 4 + 1] = 25;  // (2,1): green 20 -> 25
  b.rgba[(2 * 4 + 3) * 4 + 0] = 12;  // (3,2): red 10 -> 12
  EXPECT_FALSE(gltrace_image_compare(&a, &b, &opt, &r));
  EXPECT_EQ(r.differing, 2);
  EXPECT_EQ(r.worst_x, 2);
  EXPECT_EQ(r.worst_y, 1);
  // The worst pixel is the one with the largest channel difference: 5 at (2,1) beats 2 at (3,2).
  EXPECT_EQ(r.worst_diff, 5);

  opt.tolerance = 2;  // only (2,1) differs more: 1 of 12 pixels
  EXPECT_FALSE(gltrace_image_compare(&a, &b, &opt, &r));
  EXPECT_EQ(r.differing, 1);
  // One pixel of 12 is a share of about 0.083, which is under 0.1, so the comparison now passes
  // although a pixel still differs.
  opt.max_share = 0.1;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &opt, &r)) << r.report;

  GLT_Image c = Solid(4, 3, 10, 20, 30, 0);
  GLT_CompareOptions alpha;
  EXPECT_FALSE(gltrace_image_compare(&a, &c, &alpha, &r));
  alpha.ignore_alpha = true;
  EXPECT_TRUE(gltrace_image_compare(&a, &c, &alpha, &r));

  // 5-6-5: 8 and 15 keep the same top five bits of red.
  GLT_Image q1 = Solid(1, 1, 8, 0, 0, 255), q2 = Solid(1, 1, 15, 0, 0, 255);
  GLT_CompareOptions q;
  EXPECT_FALSE(gltrace_image_compare(&q1, &q2, &q, &r));
  q.quantize_565 = true;
  EXPECT_TRUE(gltrace_image_compare(&q1, &q2, &q, &r));

  GLT_Image small = Solid(2, 2, 0, 0, 0, 0);
  // The looser options left in opt do not help here, because images of different sizes fail
  // whatever the tolerance.
  EXPECT_FALSE(gltrace_image_compare(&a, &small, &opt, &r));
  EXPECT_FALSE(r.same_size);
  EXPECT_EQ(r.report, "sizes differ: 4x3 against 2x2");
}

TEST(GlTraceImage, PngRoundTripAndBrokenFiles) {
  krv_test::ScratchDir dir;
  GLT_Image img = Solid(3, 2, 1, 2, 3, 4);
  // One odd pixel breaks the uniform fill, so rows or columns swapped on the way through the file
  // would show up.
  img.rgba[0] = 200;  // top-left red
  std::string error;
  ASSERT_EQ(gltrace_png_write(dir.File("a.png"), &img, &error), 0) << error;
  GLT_Image back;
  ASSERT_EQ(gltrace_png_read(dir.File("a.png"), &back, &error), 0) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, img.rgba);

  // The first eight bytes are the genuine PNG signature, so the reader has to fail on what follows
  // it.
  dir.Write("bad.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(gltrace_png_read(dir.File("bad.png"), &back, &error), -1);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(back.width, 3);  // untouched on failure
  EXPECT_EQ(gltrace_png_read(dir.File("missing.png"), &back, &error), -1);

  GLT_Image broken;
  broken.width = 2;
  broken.height = 2;  // no pixels
  // A 2x2 image needs 16 bytes of pixels and rgba is empty, so the writer must check the buffer
  // against the size.
  EXPECT_EQ(gltrace_png_write(dir.File("b.png"), &broken, &error), -1);
}

// The CI variable decides whether a missing oracle skips or fails.
TEST(GlTraceHelpers, ContinuousIntegrationIsTheCiVariableSetAndNotOff) {
  const char *saved = std::getenv("CI");
  // The value is copied because setenv and unsetenv may invalidate the pointer that getenv
  // returned. After the loop, saved only tells whether the variable was set.
  std::string keep = saved ? saved : "";
  struct Case {
    const char *value;  // null: unset
    bool ci;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"false", false}, {"true", true}, {"1", true}};
  for (const Case &c : cases) {
    if (c.value) setenv("CI", c.value, 1);
    else unsetenv("CI");
    EXPECT_EQ(krv_test::UnderCI(), c.ci) << (c.value ? c.value : "(unset)");
  }
  // The environment belongs to the whole process, so the first value is put back for tests that
  // run later.
  if (saved) setenv("CI", keep.c_str(), 1);
  else unsetenv("CI");
  // A build with the player names nothing missing; the message otherwise
  // names the player.
  std::string missing = gltrace_reference_missing();
  EXPECT_EQ(missing.empty(), gltrace_reference_available());
  if (!missing.empty()) {
    EXPECT_NE(missing.find("reference player"), std::string::npos);
  }
}

}  // namespace
