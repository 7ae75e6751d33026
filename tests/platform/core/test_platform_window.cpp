// The program's one window, on SDL's dummy video driver: opened once at the
// first picture's size, it keeps that size and the same SDL window while
// pictures of other sizes come (a board closed and opened at another
// resolution); each picture is scaled into it keeping its aspect ratio,
// black bars beside or above it where the window's shape differs, also
// after the window was resized.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plat_public.h"

namespace {

class PlatWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override {
    PLAT_window_close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// A picture whose left half is red and right half blue (RGB565).
std::vector<uint16_t> Halves(int width, int height) {
  std::vector<uint16_t> p(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) p[size_t(y) * size_t(width) + size_t(x)] = x < width / 2 ? 0xf800 : 0x001f;
  return p;
}

// The colour the window shows at a point, 0xRRGGBB.
uint32_t Shown(int x, int y) {
  SDL_Surface *s = SDL_GetWindowSurface(static_cast<SDL_Window *>(PLAT_window_sdl()));
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xdeadbeef;
  uint32_t v = 0;
  const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + size_t(y) * size_t(s->pitch) +
                     size_t(x) * s->format->BytesPerPixel;
  std::memcpy(&v, p, s->format->BytesPerPixel);
  uint8_t r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST_F(PlatWindow, OneWindowKeepsItsSizeAndScalesEachPicture) {
  EXPECT_FALSE(PLAT_window_is_open());
  int w = 0, h = 0;
  EXPECT_FALSE(PLAT_window_picture_size(&w, &h));
  ASSERT_TRUE(PLAT_window_open("Krovane (board 0)", 640, 480)) << SDL_GetError();
  void *first = PLAT_window_sdl();
  const std::vector<uint16_t> menu = Halves(640, 480), level = Halves(800, 600);
  PLAT_window_show(menu.data(), PLAT_PIXELS_RGB565, 640, 480, 640 * 2);
  EXPECT_EQ(Shown(10, 240), 0xff0000u);
  EXPECT_EQ(Shown(630, 240), 0x0000ffu);
  // The board opened again at 800 x 600: the same window, at its size.
  ASSERT_TRUE(PLAT_window_open("Krovane (board 0)", 800, 600));
  EXPECT_EQ(PLAT_window_sdl(), first);
  PLAT_window_show(level.data(), PLAT_PIXELS_RGB565, 800, 600, 800 * 2);
  ASSERT_TRUE(PLAT_window_size(&w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_TRUE(PLAT_window_picture_size(&w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // 4:3 into 4:3 fills it, edge to edge.
  for (int y : {0, 240, 479}) {
    EXPECT_EQ(Shown(0, y), 0xff0000u) << y;
    EXPECT_EQ(Shown(318, y), 0xff0000u) << y;
    EXPECT_EQ(Shown(322, y), 0x0000ffu) << y;
    EXPECT_EQ(Shown(639, y), 0x0000ffu) << y;
  }
}

// Resized wider than 4:3 (960 x 600), the picture is 800 x 600 in the
// middle with black bars of 80 at each side; resized taller (640 x 600),
// 640 x 480 with bars of 60 above and below.
TEST_F(PlatWindow, AResizedWindowShowsThePictureScaledBetweenBars) {
  ASSERT_TRUE(PLAT_window_open("Krovane (board 0)", 640, 480)) << SDL_GetError();
  SDL_Window *window = static_cast<SDL_Window *>(PLAT_window_sdl());
  const std::vector<uint16_t> picture = Halves(800, 600);
  struct Case {
    int width, height;
    int x_bar, y_bar;  // the bars' width and height
  } cases[] = {{960, 600, 80, 0}, {640, 600, 0, 60}, {320, 240, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width);
    SDL_SetWindowSize(window, c.width, c.height);
    SDL_PumpEvents();  // the size change reaches the renderer
    PLAT_window_show(picture.data(), PLAT_PIXELS_RGB565, 800, 600, 800 * 2);
    int w = 0, h = 0;
    ASSERT_TRUE(PLAT_window_size(&w, &h));
    ASSERT_EQ(w, c.width);
    const int mid_y = c.height / 2;
    if (c.x_bar > 0) {
      EXPECT_EQ(Shown(c.x_bar / 2, mid_y), 0x000000u);
      EXPECT_EQ(Shown(c.width - c.x_bar / 2, mid_y), 0x000000u);
    }
    if (c.y_bar > 0) {
      EXPECT_EQ(Shown(c.width / 4, c.y_bar / 2), 0x000000u);
      EXPECT_EQ(Shown(c.width / 4, c.height - c.y_bar / 2), 0x000000u);
    }
    EXPECT_EQ(Shown(c.x_bar + 2, mid_y), 0xff0000u);
    EXPECT_EQ(Shown(c.width - c.x_bar - 3, mid_y), 0x0000ffu);
    EXPECT_EQ(Shown(c.width / 4, c.y_bar + 1), 0xff0000u);
    EXPECT_EQ(Shown(c.width * 3 / 4, c.height - c.y_bar - 2), 0x0000ffu);
  }
}

// Without SDL's video, or before any window, nothing opens and showing a
// picture does nothing.
TEST_F(PlatWindow, NothingShowsWithoutAWindow) {
  const std::vector<uint16_t> picture = Halves(64, 48);
  PLAT_window_show(picture.data(), PLAT_PIXELS_RGB565, 64, 48, 128);
  EXPECT_EQ(PLAT_window_sdl(), nullptr);
  EXPECT_FALSE(PLAT_window_open("x", 0, 48));
  PLAT_window_close();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_FALSE(PLAT_window_open("x", 64, 48));
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
}

}  // namespace
