// A film shown in the game's window, through SDL's dummy video driver: while
// it covers the window it holds the keyboard, as the video window that
// covers the game's does.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ds_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

std::vector<MSG> Take() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m);
  return out;
}

}  // namespace

// The key presses that reached the game's queue while the film was on the
// screen (the Escape that skipped it, and its character) are gone once the
// film is hidden, so the next screen does not take them as its own; their
// releases stay, so that no key is left down. A film that never reached the
// screen (headless) leaves the queue as it was.
TEST(MovieWindow, KeysPressedWhileTheFilmIsOnScreenAreNotTheGames) {
  krv_test::ScratchDir dir;
  const std::string movie = dir.File("film.mpg");
  const std::string cmd = "command -v ffmpeg >/dev/null 2>&1 && ffmpeg -v error -y -f lavfi "
                          "-i testsrc=size=64x48:rate=25 -t 1 -c:v mpeg1video " + movie;
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the ffmpeg tool is needed to make the film";
  krv_test::FakeClock clock;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  DSH_test_reset();
  CoInitialize(nullptr);
  const std::wstring wide(movie.begin(), movie.end());
  for (bool on_screen : {false, true}) {
    if (on_screen) {
      ASSERT_TRUE(PLAT_window_open("game", 64, 48)) << SDL_GetError();
    }
    Take();
    IGraphBuilder *g = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void **>(&g)),
              W32_S_OK);
    IMediaControl *control = nullptr;
    IVideoWindow *video = nullptr;
    g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
    g->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&video));
    ASSERT_EQ(g->RenderFile(wide.c_str(), nullptr), W32_S_OK);
    video->put_FullScreenMode(OATRUE);
    video->put_Visible(OATRUE);
    ASSERT_EQ(control->Run(), W32_S_OK);  // the first frame at once
    PostMessageA(nullptr, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(nullptr, WM_CHAR, 27, 1);
    PostMessageA(nullptr, WM_KEYUP, VK_ESCAPE, 1);
    video->put_Visible(OAFALSE);
    std::vector<MSG> left = Take();
    if (on_screen) {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].message, WM_KEYUP);
      EXPECT_EQ(left[0].wParam, WPARAM(VK_ESCAPE));
    } else {
      ASSERT_EQ(left.size(), 3u);
      EXPECT_EQ(left[0].message, WM_KEYDOWN);
      EXPECT_EQ(left[1].message, WM_CHAR);
      EXPECT_EQ(left[2].message, WM_KEYUP);
    }
    video->Release();
    control->Release();
    g->Release();
    PLAT_window_close();
  }
  CoUninitialize();
  EXPECT_EQ(DSH_test_live_graphs(), 0);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
