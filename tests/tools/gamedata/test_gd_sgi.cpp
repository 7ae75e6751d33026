#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gd_sgi.h"
#include "gd_write.h"
#include "krv_testing.h"

namespace {

std::string Read(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// ImageMagick reads what the writer wrote, pixel for pixel, for each
// channel count (grey, grey and alpha, RGB, RGBA), top row first.
// ImageMagick reads no alpha from a two-channel file, so there only the
// grey plane is compared.
TEST(SgiWriter, ImageMagickReadsTheSamePixels) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ImageMagick";
  krv_test::ScratchDir dir;
  const int w = 13, h = 7;
  struct Case {
    int channels;
    const char *magick_format;
    int compared;  // channels ImageMagick gives back
  } cases[] = {{1, "gray", 1}, {2, "gray", 1}, {3, "rgb", 3}, {4, "rgba", 4}};
  for (const Case &c : cases) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        for (int k = 0; k < c.channels; k++) pixels.push_back(uint8_t(x * 19 + y * 31 + k * 70));
    std::vector<uint8_t> file;
    ASSERT_EQ(GD_write_sgi(pixels.data(), w, h, c.channels, &file), 0);
    std::string path = dir.File(std::string("t").append(std::to_string(c.channels)).append(".rgb"));
    ASSERT_EQ(GD_save(path.c_str(), file), 0);
    std::string got =
        Read("convert sgi:" + path + " -depth 8 " + c.magick_format + ":- 2>/dev/null");
    std::vector<uint8_t> want;
    for (size_t i = 0; i < pixels.size(); i += size_t(c.channels))
      want.insert(want.end(), pixels.begin() + long(i), pixels.begin() + long(i) + c.compared);
    ASSERT_EQ(got.size(), want.size()) << c.channels;
    EXPECT_EQ(0, memcmp(got.data(), want.data(), want.size())) << c.channels;
  }
}

TEST(SgiWriter, SizesTheFormatCannotHoldAreRefused) {
  uint8_t p[4] = {};
  std::vector<uint8_t> out;
  EXPECT_EQ(GD_write_sgi(p, 0, 1, 3, &out), -1);
  EXPECT_EQ(GD_write_sgi(p, 1, 70000, 3, &out), -1);
  EXPECT_EQ(GD_write_sgi(p, 1, 1, 5, &out), -1);
  EXPECT_EQ(GD_write_sgi(nullptr, 1, 1, 3, &out), -1);
  EXPECT_EQ(GD_write_sgi(p, 1, 1, 4, &out), 0);
  EXPECT_EQ(out.size(), 516u);
}

}  // namespace
