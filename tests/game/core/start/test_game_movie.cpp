#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ds_testhooks.h"
#include "g_movie.h"
#include "game_start_public.h"
#include "start_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32_async.h"

namespace {

// One-second MPEG-1 movie at a constant rate, made by the ffmpeg tool.
class PlayMovieTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new krv_test::ScratchDir;
    movie_ = dir_->File("intro.mpg");
    std::string cmd = "command -v ffmpeg >/dev/null 2>&1 && ffmpeg -v error -y -f lavfi "
                      "-i testsrc=size=64x48:rate=25 -t 1 -c:v mpeg1video -b:v 400k "
                      "-minrate 400k -maxrate 400k -bufsize 200k " + movie_;
    have_movie_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!have_movie_) GTEST_SKIP() << "the ffmpeg tool is needed to make the movie";
    DSH_test_reset();
    W32_test_keys_reset();
    CoInitialize(nullptr);
    game_test::StartTrace();
  }
  void TearDown() override {
    game_test::StopTrace();
    ReleaseMovieObjects();
    CoUninitialize();
    EXPECT_EQ(DSH_test_live_graphs(), 0);
    MainWindow = nullptr;
  }
  // Seconds of clock the call took.
  double Play(const std::string &path, int flags, int *result) {
    double start = PLAT_clock_seconds();
    *result = PlayMovie(path.c_str(), flags);
    return PLAT_clock_seconds() - start;
  }
  static bool Logged(const std::string &call) {
    for (const std::string &c : DSH_test_log())
      if (c == call) return true;
    return false;
  }
  static int GlideSwitches() {
    return (game_test::Find("GlideActivate 0") >= 0) + (game_test::Find("GlideActivate 1") >= 0);
  }
  static krv_test::ScratchDir *dir_;
  static std::string movie_;
  static bool have_movie_;
  krv_test::FakeClock clock_;
  krv_test::CaptureStreams quiet_;
};
krv_test::ScratchDir *PlayMovieTest::dir_;
std::string PlayMovieTest::movie_;
bool PlayMovieTest::have_movie_;

// The wait ends when the position reaches the duration less 0.01 s of the
// injected clock, with Glide off during the movie and on after it.
TEST_F(PlayMovieTest, WaitsToTheEndLessAHundredth) {
  int r = 0;
  double took = Play(movie_, 0, &r);
  EXPECT_EQ(r, 1);
  EXPECT_NEAR(took, 0.99, 0.0015);
  EXPECT_GE(took, 0.99 - 1e-9);
  int off = game_test::Find("GlideActivate 0");
  ASSERT_GE(off, 0);
  EXPECT_GT(game_test::Find("GlideActivate 1", off), off);
  EXPECT_TRUE(Logged("put_FullScreenMode -1"));
  EXPECT_TRUE(Logged("Run"));
  EXPECT_EQ(DSH_test_log().back(), "Release");
  EXPECT_EQ(MovieObjects.Control, nullptr);
  EXPECT_GE(DSH_test_frames_presented(), 24);
}

TEST_F(PlayMovieTest, EscapeEndsIt) {
  int r = 0;
  W32_key_state_set(VK_ESCAPE, true);  // held as the movie starts
  EXPECT_LT(Play(movie_, 0, &r), 1e-9);
  EXPECT_EQ(r, 1);
  W32_test_keys_reset();
  W32_test_script_key_down(VK_ESCAPE, 50);  // pressed after 50 polls
  double took = Play(movie_, 0, &r);
  EXPECT_NEAR(took, 0.050, 0.0015);
  // 51 polls of Escape, then the six keys of the skip-key poll at the end.
  EXPECT_EQ(W32_test_async_key_calls(), 51 + 6);
}

// A graph that cannot be built returns 1 at once, the Glide output back on.
TEST_F(PlayMovieTest, UnplayableFilesReturnAtOnce) {
  const std::string long_path = dir_->Path() + "/" + std::string(300, 'm') + ".mpg";
  const std::string cases[] = {dir_->File("missing.mpg"), long_path};
  for (const std::string &path : cases) {
    DSH_test_reset();
    game_test::StartTrace();
    int r = 0;
    EXPECT_LT(Play(path, 0, &r), 1e-9);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(GlideSwitches(), 2);
    EXPECT_FALSE(Logged("Run"));
    EXPECT_EQ(MovieObjects.Control, nullptr);
  }
  // The long path never reached the builder.
  for (const std::string &c : DSH_test_log()) EXPECT_EQ(c.rfind("RenderFile", 0), std::string::npos);
}

TEST_F(PlayMovieTest, FlagsKeepGlideOrTheObjects) {
  int r = 0;
  Play(movie_, MOVIE_KEEP_GLIDE, &r);
  // Never switched off; the end switches it on as after every movie.
  EXPECT_EQ(game_test::Find("GlideActivate 0"), -1);
  EXPECT_GE(game_test::Find("GlideActivate 1"), 0);
  EXPECT_EQ(MovieObjects.Control, nullptr);

  game_test::StartTrace();
  Play(movie_, MOVIE_KEEP_OBJECTS, &r);
  EXPECT_EQ(r, 1);
  EXPECT_GE(game_test::Find("GlideActivate 0"), 0);
  EXPECT_EQ(game_test::Find("GlideActivate 1"), -1);
  EXPECT_NE(MovieObjects.Control, nullptr);
  EXPECT_NE(MovieObjects.Position, nullptr);
  EXPECT_EQ(DSH_test_live_graphs(), 1);
  ReleaseMovieObjects();
  EXPECT_EQ(MovieObjects.Position, nullptr);
  EXPECT_EQ(DSH_test_live_graphs(), 0);
}

// Failures of the media objects: none made returns 0 with Glide back on;
// a failed position query or an error event ends the wait.
TEST_F(PlayMovieTest, InjectedFailures) {
  struct Case {
    const char *method;
    int skip;
    int result;
    bool waits;
  } cases[] = {
      {"QueryInterface", 0, 0, false}, {"QueryInterface", 3, 0, false},
      {"RenderFile", 0, 1, false},     {"Run", 0, 1, false},
      {"get_CurrentPosition", 5, 1, false},
  };
  for (const Case &c : cases) {
    DSH_test_reset();
    game_test::StartTrace();
    DSH_test_fail(c.method, W32_E_FAIL, c.skip);
    int r = -1;
    double took = Play(movie_, 0, &r);
    EXPECT_EQ(r, c.result) << c.method << " " << c.skip;
    EXPECT_LT(took, 0.01) << c.method;
    EXPECT_EQ(GlideSwitches(), 2) << c.method;
    EXPECT_EQ(DSH_test_live_graphs(), 0) << c.method;
    EXPECT_EQ(MovieObjects.Window, nullptr);
  }
  for (long code : {EC_ERRORABORT, EC_USERABORT, EC_COMPLETE}) {
    DSH_test_queue_event(code);
    int r = 0;
    EXPECT_LT(Play(movie_, 0, &r), 1e-9) << code;
    EXPECT_EQ(r, 1);
  }
  W32_test_fail_co_create(CLSID_FilterGraph, W32_E_OUTOFMEMORY);
  game_test::StartTrace();
  int r = -1;
  Play(movie_, 0, &r);
  W32_test_fail_co_create(CLSID_FilterGraph, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(GlideSwitches(), 2);
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST_F(PlayMovieTest, TheGameWindowIsActivatedAfterwards) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "MovieTestWindow";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "MovieTestWindow", "game", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48,
                           nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  MainWindow = w;
  int r = 0;
  Play(dir_->File("missing.mpg"), 0, &r);
  EXPECT_EQ(W32_test_active_window(), w);
  EXPECT_EQ(GetForegroundWindow(), w);
  MainWindow = nullptr;
  DestroyWindow(w);
  UnregisterClassA("MovieTestWindow", nullptr);
}

}  // namespace

namespace {

// The demo's films as the demo script makes them: each plays to its end
// less a hundredth, the film after the last level included.
TEST_F(PlayMovieTest, TheDemoFilmsPlayForTheirLength) {
  krv_test::ScratchDir tree;
  ASSERT_EQ(std::system(("bash '" KRV_MAKE_DEMO_MOVIES "' '" + tree.Path() + "' 2>/dev/null").c_str()),
            0);
  const struct {
    const char *name;
    double seconds;
  } films[] = {{"quenlar.mpg", 3}, {"vetchel.mpg", 2}, {"inttest.mpg", 4}, {"finish.mpg", 3}};
  for (const auto &f : films) {
    int r = 0;
    double took = Play(tree.File("movie/") + f.name, 0, &r);
    EXPECT_EQ(r, 1) << f.name;
    EXPECT_NEAR(took, f.seconds - 0.01, 0.05) << f.name;
  }
}

// The skip keys are polled once as the film ends: a Space or Return still
// held is already down for the next screen, a released one is up. A film
// whose media objects could not be made polls nothing.
TEST_F(PlayMovieTest, SkipKeysArePolledAfterTheFilm) {
  struct Case {
    int vk;          // held through the film, 0 none
    int bits_before;
    int bits_after;
  } cases[] = {{VK_SPACE, 0, 1}, {VK_RETURN, 0, 1}, {0, 1, 0}, {VK_ESCAPE, 1, 0}};
  for (const Case &c : cases) {
    W32_test_keys_reset();
    if (c.vk) W32_key_state_set(c.vk, true);
    SelectKeyBits = c.bits_before;
    int r = 0;
    Play(movie_, 0, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(SelectKeyBits & 1, c.bits_after) << c.vk;
  }
  W32_test_keys_reset();
  W32_key_state_set(VK_SPACE, true);
  SelectKeyBits = 0;
  W32_test_fail_co_create(CLSID_FilterGraph, W32_E_OUTOFMEMORY);
  int r = -1;
  Play(movie_, 0, &r);
  W32_test_fail_co_create(CLSID_FilterGraph, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(SelectKeyBits, 0);
  W32_test_keys_reset();
}

}  // namespace
