/*
 * Checks the writers of texture banks and full-screen images against bytes worked out by hand.
 * Each test builds a small input in memory, has it written to a vector and compares the total size
 * before looking at single places, so that no offset falls outside the output. The long stretches
 * between those places are covered by the size alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gd_write.h"

namespace {

TEST(GameDataWrite, TextureBankBytes) {
  const uint8_t pixels[4] = {1, 2, 3, 4};
  const uint8_t texels[2] = {0xAA, 0xBB};
  GD_T97Entry e[2] = {};
  e[0].name = "a.RGB";
  e[0].width = 2, e[0].height = 1, e[0].bpp = 2;
  e[0].pixels = pixels, e[0].pixel_bytes = 4;
  e[1].name = "b.3df";
  e[1].info_words[0] = 1, e[1].info_words[1] = 0x01020304;
  e[1].texels = texels, e[1].texel_bytes = 2;
  std::vector<uint8_t> out;
  ASSERT_EQ(GD_write_t97(e, 2, &out), 0);
  const std::vector<uint8_t> head = {
      8, 0, 0, 0, 32, 0, 0, 0,                                // offsets 8 and 8 + 24
      'a', '.', 'R', 'G', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0,     // name, 14 bytes
      2, 0, 1, 0, 2, 0, 1, 2, 3, 4,                           // 2 x 1, 2 bytes a pixel
      'b', '.', '3', 'd', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0,
      1, 0, 0, 0, 4, 3, 2, 1};                                // width, height
  // The second entry starts at 32 and takes 1070 bytes up to its texels, then the 2 texel bytes.
  ASSERT_EQ(out.size(), 32u + 1070u + 2u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(head.size())), head);
  // Pointer slot 0, texel count 2, then the texels.
  const std::vector<uint8_t> tail = {0, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB};
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 10, out.end()), tail);
  // Fourteen characters would fill the name field and leave no closing zero.
  e[0].name = "fourteen_chars";
  EXPECT_EQ(GD_write_t97(e, 1, &out), -1);
}

TEST(GameDataWrite, ScreenImageBytes) {
  // Rows are stored bottom up, 1280 bytes each, with the low byte of a pixel first. Row 479 comes
  // right after the 18-byte header, so its second pixel is at 18 + 2; row 0 comes last, at 18 +
  // 479 x 1280.
  std::vector<uint16_t> px(640 * 480, 0);
  px[0] = 0x1234;                // top-left: goes last in the file
  px[479 * 640 + 1] = 0x7FFF;    // bottom row, second pixel: near the start
  std::vector<uint8_t> out;
  GD_write_screen_bin(px.data(), &out);
  ASSERT_EQ(out.size(), 18u + 614400u);
  const std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 16, 0};
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 18), header);
  EXPECT_EQ(out[18 + 2], 0xFF);
  EXPECT_EQ(out[18 + 3], 0x7F);
  EXPECT_EQ(out[18 + 479 * 1280], 0x34);
  EXPECT_EQ(out[18 + 479 * 1280 + 1], 0x12);
}

}  // namespace
