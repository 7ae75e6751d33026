// The .3df and ANIS writers against literal bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gd_3df.h"

namespace {
// The iterator pair keeps zero bytes, which both formats contain; a plain C string would stop at
// the first one.
std::string Str(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }
}  // namespace

TEST(Gd3df, HeaderAndExchangedTexels) {
  const uint8_t texels[] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00};
  std::vector<uint8_t> out;
  ASSERT_EQ(GD_write_3df({"rgb565", 1, 2, 1, 1, texels, sizeof texels}, &out), 0);
  // The two bytes of each texel are exchanged on the way out: 00 F8 becomes F8 00, E0 07 becomes
  // 07 E0. The header lines take 9 + 7 + 15 + 18 = 49 bytes, and the length is given because the
  // texels hold zeros.
  EXPECT_EQ(Str(out), std::string("3df v1.0\nrgb565\nlod range: 1 2\naspect ratio: 1 1\n"
                                  "\xF8\x00\x07\xE0\x00\x1F\x00\x00",
                                  49 + 8));
  // An odd byte count: the last byte alone.
  const uint8_t one[] = {0xE3};
  out.clear();
  ASSERT_EQ(GD_write_3df({"rgb332", 1, 1, 1, 1, one, 1}, &out), 0);
  EXPECT_EQ(out.back(), 0xE3);
  EXPECT_EQ(Str(out).size(), std::string("3df v1.0\nrgb332\nlod range: 1 1\naspect ratio: 1 1\n").size() + 1);
  EXPECT_EQ(GD_write_3df({nullptr, 1, 1, 1, 1, one, 1}, &out), -1);
}

TEST(Gd3df, AnisOffsetsAndPrefixes) {
  std::vector<std::vector<uint8_t>> frames = {{'a', 'b', 'c'}, {'d'}};
  std::vector<uint8_t> out;
  ASSERT_EQ(GD_write_anis(frames, &out), 0);
  // Two little-endian offsets come first: frame 0 starts at 8, frame 1 at 8 + 14 (name field) + 3
  // (data) = 25, or 0x19.
  const std::string want = std::string("\x08\x00\x00\x00\x19\x00\x00\x00", 8) +
                           std::string("frame000\0\0\0\0\0\0", 14) + "abc" +
                           std::string("frame001\0\0\0\0\0\0", 14) + "d";
  EXPECT_EQ(Str(out), want);
  out.clear();
  EXPECT_EQ(GD_write_anis({}, &out), -1);
  EXPECT_EQ(GD_write_anis(std::vector<std::vector<uint8_t>>(501, {'x'}), &out), -1);
  EXPECT_TRUE(out.empty());
}
