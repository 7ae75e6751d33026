// The path key writer (".mmm") against literal bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gd_path.h"

// Each key is seven little-endian floats, 28 bytes, so two keys after the 8-byte head make 64
// bytes.
TEST(PathWriter, LiteralBytes) {
  const GD_PathKey keys[2] = {{{1, 2, 3}, {0, 0.5f, 0}, 0}, {{-1, 0, 0}, {0, 0, 0}, 1.5f}};
  std::vector<uint8_t> out;
  ASSERT_EQ(GD_write_mmm(keys, 2, &out), 0);
  const uint8_t want[] = {
      0, 0, 0, 0, 2, 0, 0, 0,                                   // unread word, count
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // 1, 2, 3
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,  // 0, 0.5, 0
      0x00, 0x00, 0x00, 0x00,                                                  // time 0
      0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // -1, 0, 0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xC0, 0x3F,  // time 1.5
  };
  // The size must match first, or memcmp could read past the end of a shorter output.
  ASSERT_EQ(out.size(), sizeof want);
  EXPECT_EQ(0, std::memcmp(out.data(), want, sizeof want));
  out.clear();
  // An empty path is valid and gives the head alone, with a count of 0. The null pointer passes
  // only because no key is asked for; with a count of 1 it is refused below.
  ASSERT_EQ(GD_write_mmm(nullptr, 0, &out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0}));
  // What the game would refuse is not written.
  const GD_PathKey nan_key[1] = {{{0, NAN, 0}, {0, 0, 0}, 0}};
  // The second key's time, 1, comes before the first's, 2.
  const GD_PathKey backwards[2] = {{{0, 0, 0}, {0, 0, 0}, 2}, {{0, 0, 0}, {0, 0, 0}, 1}};
  out.clear();
  EXPECT_EQ(GD_write_mmm(nan_key, 1, &out), -1);
  EXPECT_EQ(GD_write_mmm(backwards, 2, &out), -1);
  EXPECT_EQ(GD_write_mmm(nullptr, 1, &out), -1);
  EXPECT_EQ(GD_write_mmm(keys, -1, &out), -1);
  EXPECT_TRUE(out.empty());
}
