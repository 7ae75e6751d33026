#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ds_testhooks.h"
#include "dsound_testhooks.h"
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


// The films the run command makes from its generated world: each is MPEG-1
// video with an MP2 sound track, and played by the film node its sound
// reaches the output stream (well under full scale) while its pictures
// are the renderer's flight: a blue sky over the upper part, the title's
// gold letters in the middle of the film, and a view that moves.
TEST_F(PlayMovieTest, TheRunCommandsFilmsAreRenderedFlightsWithASoundTrack) {
  krv_test::ScratchDir tree;
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree.Path() + "' >/dev/null 2>&1").c_str()), 0);
  // Two pictures a second keep the drawing short; the film is as long.
  ASSERT_EQ(std::system(("KROVANE_FILM_RATE=2 bash '" KRV_MAKE_DEMO_MOVIES "' '" + tree.Path() + "' '" KRV_MAKE_FILM
                         "' 2>" + tree.File("films.txt"))
                            .c_str()),
            0);
  EXPECT_EQ(krv_test::ReadFile(tree.File("films.txt")), "");  // no fallback, no encoder complaint
  for (const char *name : {"quenlar.mpg", "vetchel.mpg", "inttest.mpg", "finish.mpg"}) {
    SCOPED_TRACE(name);
    const std::string film = tree.File("movie/") + name;
    std::string streams;
    if (FILE *p = popen(("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + film + "'").c_str(), "r")) {
      char buf[256];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) streams.append(buf, n);
      pclose(p);
    }
    EXPECT_EQ(streams, "mpeg1video\nmp2\n");

    krv_test::ScratchDir dump;
    PLAT_env_set("KROVANE_FRAME_DUMP", dump.Path().c_str());
    DSH_test_reset();  // the frames are counted from this film's first
    DS_test_reset();
    DS_test_capture(true);
    int r = 0;
    Play(film, 0, &r);
    PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
    EXPECT_EQ(r, 1);
    const std::vector<int16_t> &sound = DS_test_captured();
    int peak = 0;
    for (int16_t v : sound) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(sound.size(), 2u * 22050u);
    EXPECT_GT(peak, 32767 / 8);
    EXPECT_LT(peak, 32767 / 2);
    DS_test_capture(false);

    const int shown = DSH_test_frames_presented();
    ASSERT_GE(shown, 40);
    auto frame = [&](int i, std::string *rgb) {
      char file[64];
      std::snprintf(file, sizeof file, "/movie_frame%06d.png", i);
      int w = 0, h = 0;
      EXPECT_EQ(krv_test::DecodePng(dump.Path() + file, &w, &h, rgb), "") << file;
      EXPECT_EQ(w, 640);
      EXPECT_EQ(h, 480);
      return rgb->size() == 640u * 480u * 3u;
    };
    std::string middle, early;
    ASSERT_TRUE(frame(shown / 2, &middle));
    ASSERT_TRUE(frame(shown / 10, &early));
    long sky[3] = {0, 0, 0};
    for (size_t p = 0; p < 640u * 40u; p++)
      for (int c = 0; c < 3; c++) sky[c] += static_cast<unsigned char>(middle[3 * p + size_t(c)]);
    EXPECT_GT(sky[2], sky[0] + 640 * 40 * 20) << "the top rows are not sky";
    int gold = 0;
    for (size_t p = 640u * 120u; p < 640u * 240u; p++) {
      int rr = static_cast<unsigned char>(middle[3 * p]), gg = static_cast<unsigned char>(middle[3 * p + 1]),
          bb = static_cast<unsigned char>(middle[3 * p + 2]);
      if (rr > 220 && gg > 180 && gg < 235 && bb < 130) gold++;
    }
    EXPECT_GT(gold, 1500) << "no title";
    long moved = 0;
    for (size_t b = 0; b < middle.size(); b++)
      moved += std::abs(int(static_cast<unsigned char>(middle[b])) - int(static_cast<unsigned char>(early[b])));
    EXPECT_GT(moved, long(middle.size()) * 8) << "the view does not move";
  }
}

// The run command's films (drawn by the film tool, with a sound track) and
// the test pictures' films the level runs' worlds have (no sound) take the
// same clock in play, film by film: their nominal lengths less the wait's
// hundredth. A run's course after the films follows the clock it starts
// from, so the two worlds play alike. The drawn films come out as the same
// bytes on one core as on all of them.
TEST_F(PlayMovieTest, TheRunCommandsFilmsLastAsTheTestPicturesFilmsDo) {
  krv_test::ScratchDir drawn, pictures, one_core;
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + drawn.Path() + "' >/dev/null 2>&1").c_str()), 0);
  ASSERT_EQ(std::system(("cp -a '" + drawn.Path() + "/.' '" + one_core.Path() + "'").c_str()), 0);
  const std::string script = "bash '" KRV_MAKE_DEMO_MOVIES "' ", make = "KROVANE_FILM_RATE=2 " + script;
  ASSERT_EQ(std::system((make + "'" + drawn.Path() + "' '" KRV_MAKE_FILM "'").c_str()), 0);
  ASSERT_EQ(std::system((make + "'" + pictures.Path() + "'").c_str()), 0);
  // The first core this process may run on.
  const bool taskset = std::system("command -v taskset >/dev/null 2>&1") == 0;
  if (taskset) {
    ASSERT_EQ(std::system(("KROVANE_FILM_RATE=2 taskset -c \"$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')\" " +
                           script + "'" + one_core.Path() + "' '" KRV_MAKE_FILM "'")
                              .c_str()),
              0);
  }
  const struct {
    const char *name;
    double seconds;
  } films[] = {{"quenlar.mpg", 3}, {"vetchel.mpg", 2}, {"inttest.mpg", 4}, {"finish.mpg", 3}};
  for (const auto &film : films) {
    SCOPED_TRACE(film.name);
    // Each from the same clock, as in a run the films before it leave it.
    const uint64_t start = PLAT_clock_ticks();
    int r = 0;
    const double took = Play(drawn.File("movie/") + film.name, 0, &r);
    EXPECT_EQ(r, 1);
    const uint64_t end = PLAT_clock_ticks();
    PLAT_clock_set(start);
    Play(pictures.File("movie/") + film.name, 0, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(PLAT_clock_ticks(), end);
    EXPECT_NEAR(took, film.seconds - 0.01, 0.0015);
    if (taskset) {
      EXPECT_EQ(krv_test::ReadFile(drawn.File("movie/") + film.name),
                krv_test::ReadFile(one_core.File("movie/") + film.name))
          << "other bytes on one core";
    }
  }
}

}  // namespace
