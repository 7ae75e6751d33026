/*
 * Tests the calls that move 640x480 images of 16-bit pixels between a file, memory and the Glide
 * frame buffer. Each test gets a freshly opened window, writes its image file into a scratch
 * directory and reads the buffer directly through a test hook, so loading and blitting are not
 * judged by the grab call. Loading converts the file's 5-5-5 pixels to 5-6-5, whereas blit and
 * grab copy the words unchanged.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "g_screen.h"
#include "gd_write.h"
#include "glide.h"
#include "glide_testhooks.h"
#include "krv_testing.h"

namespace {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override { Open(GR_RESOLUTION_640x480); }
  void TearDown() override { KRV_glide_reset(); }
  // Resets Glide before opening, so a test can call it again to replace the 640x480 window from
  // SetUp with another size.
  void Open(int resolution) {
    KRV_glide_reset();
    grGlideInit();
    grSstSelect(0);
    ASSERT_TRUE(grSstWinOpen(nullptr, resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                             GR_ORIGIN_UPPER_LEFT, 2, 1));
  }
  static uint16_t Pixel(int buffer, int x, int y) {
    int w, h, pitch;
    const uint16_t *p = KRV_glide_buffer(0, buffer, &w, &h, &pitch);
    // The pitch counts pixels here, not bytes, since p points to 16-bit words. Without a buffer
    // the marker value makes a comparison fail instead of reading through null.
    return p ? p[y * pitch + x] : 0xDEAD;
  }
  // The writer gets a bare pointer, so px must hold all 640 * 480 pixels. A second call in the
  // same test overwrites the first file.
  std::string WriteImage(const std::vector<uint16_t> &px) {
    std::vector<uint8_t> bytes;
    GD_write_screen_bin(px.data(), &bytes);
    std::string path = dir_.File("screen.bin");
    GD_save(path.c_str(), bytes);
    return path;
  }
  krv_test::ScratchDir dir_;
};

TEST_F(Screen, LoadConvertsAndTurnsUpright) {
  std::vector<uint16_t> px(640 * 480, 0);
  px[0] = 0x7FFF;            // top-left
  px[1] = 0x8000;
  px[2] = 0x001F;
  px[479 * 640 + 639] = 0x03E0;  // bottom-right: all green
  std::string path = WriteImage(px);
  ASSERT_EQ(LoadScreenImage(path.c_str(), 1, 0), 1);  // bit 0: the back buffer
  // All three channels are 31 and green doubles to 62: 31 << 11 | 62 << 5 | 31 is 0xFFDF. The next
  // pixel has just the top bit set, which is dropped, giving 0.
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 0, 0), 0xFFDF);
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 1, 0), 0x0000);
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 2, 0), 0x001F);
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 639, 479), 0x07C0);
  ASSERT_EQ(LoadScreenImage(path.c_str(), 0, 0), 1);  // the front buffer
  EXPECT_EQ(Pixel(GR_BUFFER_FRONTBUFFER, 0, 0), 0xFFDF);
}

// The file is a 16-bit TGA stored bottom row first: ImageMagick's reading
// of it (turned upright), taken back to 5-6-5 (green's five bits doubled),
// is what lands in the buffer.
TEST_F(Screen, LoadedImageEqualsImageMagicksReadingOfTheTga) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs ImageMagick";
  std::vector<uint16_t> px(640 * 480);
  // Keeps bits 9 to 24 of the product, which scatters the values over all channels and the unused
  // top bit.
  for (size_t i = 0; i < px.size(); i++) px[i] = uint16_t((i * 2654435761u) >> 9);
  std::string path = WriteImage(px);
  ASSERT_EQ(LoadScreenImage(path.c_str(), 1, 0), 1);
  std::string rgb;
  ASSERT_EQ(krv_test::ReadScreenWithImageMagick(path, &rgb), "");
  int mismatches = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      const unsigned char *c =
          reinterpret_cast<const unsigned char *>(rgb.data()) + (y * 640 + x) * 3;
      // Rounds 8 bits back to the nearest of 31 steps: 132 gives (4092 + 127) / 255 = 16.
      unsigned r5 = (c[0] * 31u + 127u) / 255u, g5 = (c[1] * 31u + 127u) / 255u,
               b5 = (c[2] * 31u + 127u) / 255u;
      uint16_t want = uint16_t(r5 << 11 | (g5 * 2) << 5 | b5);
      // The increment runs just for differing pixels, so all of them are counted but no more than
      // three are printed.
      if (Pixel(GR_BUFFER_BACKBUFFER, x, y) != want && mismatches++ < 3)
        ADD_FAILURE() << x << "," << y << " buffer " << Pixel(GR_BUFFER_BACKBUFFER, x, y)
                      << " ImageMagick " << want << " file " << px[size_t(y * 640 + x)] << " rgb "
                      << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Screen, ShortOrMissingFilesLeaveTheBuffer) {
  // Starts from black while the image is all white, so even a partly loaded file would show at a
  // corner it reached.
  ClearFrameBuffer(0);
  std::vector<uint16_t> px(640 * 480, 0x7FFF);
  std::string path = WriteImage(px);
  std::string bytes = krv_test::ReadFile(path);
  dir_.Write("short.bin", bytes.substr(0, bytes.size() - 1));
  krv_test::CaptureStreams capture;
  EXPECT_EQ(LoadScreenImage(dir_.File("short.bin").c_str(), 1, 0), 0);
  EXPECT_EQ(LoadScreenImage(dir_.File("none.bin").c_str(), 1, 0), 0);
  capture.Stop();
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 0, 0), 0);
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 639, 479), 0);
  // The buffer was unlocked: a later load works.
  EXPECT_EQ(LoadScreenImage(path.c_str(), 1, 0), 1);
}

TEST_F(Screen, BlitGrabClearRoundTrip) {
  std::vector<uint16_t> img(640 * 480);
  for (size_t i = 0; i < img.size(); i++) img[i] = uint16_t(i * 7);
  ASSERT_EQ(BlitScreenImage(img.data(), 0), 1);
  // Pixel (5, 3) is word 3 * 640 + 5 = 1925, holding 13475. Later values wrap at 16 bits.
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 5, 3), uint16_t((3 * 640 + 5) * 7));
  std::vector<uint16_t> back(640 * 480, 1);
  ASSERT_EQ(GrabScreenImage(back.data(), 0), 1);
  EXPECT_EQ(back, img);
  ASSERT_EQ(ClearFrameBuffer(0), 1);
  ASSERT_EQ(GrabScreenImage(back.data(), 0), 1);
  EXPECT_EQ(back, std::vector<uint16_t>(640 * 480, 0));
}

TEST_F(Screen, LockFailureTouchesNothing) {
  std::vector<uint16_t> img(640 * 480, 0x1234), out(640 * 480, 0x5555);
  // The lock keeps failing until the clear call below, so all four operations meet it and must
  // return 0.
  KRV_glide_fail("grLfbLock", -1);
  EXPECT_EQ(BlitScreenImage(img.data(), 0), 0);
  EXPECT_EQ(GrabScreenImage(out.data(), 0), 0);
  EXPECT_EQ(ClearFrameBuffer(1), 0);
  EXPECT_EQ(LoadScreenImage(WriteImage(img).c_str(), 1, 0), 0);
  KRV_glide_fail_clear();
  EXPECT_EQ(out[0], 0x5555);
  EXPECT_NE(Pixel(GR_BUFFER_BACKBUFFER, 0, 0), 0x1234);
}

TEST_F(Screen, ASmallerWindowGetsOnlyWhatFits) {
  Open(GR_RESOLUTION_320x240);
  std::vector<uint16_t> img(640 * 480, 0x0F0F), out(640 * 480, 0x5555);
  ASSERT_EQ(BlitScreenImage(img.data(), 0), 1);
  EXPECT_EQ(Pixel(GR_BUFFER_BACKBUFFER, 319, 239), 0x0F0F);
  ASSERT_EQ(GrabScreenImage(out.data(), 0), 1);
  // The image in memory keeps its 640-pixel rows even for a 320-pixel window, so the window's last
  // pixel is at 239 * 640 + 319.
  EXPECT_EQ(out[239 * 640 + 319], 0x0F0F);
  EXPECT_EQ(out[239 * 640 + 320], 0x5555);  // outside the window: untouched
  EXPECT_EQ(LoadScreenImage(WriteImage(img).c_str(), 1, 0), 1);
  EXPECT_EQ(ClearFrameBuffer(0), 1);
}

}  // namespace
