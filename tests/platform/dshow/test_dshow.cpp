#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ds_testhooks.h"
#include "dsound_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"

namespace {

std::string RunTool(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::wstring Wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }

// A one-second 64 x 48 MPEG-1 movie at 25 frames a second and a constant
// rate (so that its length is exact), made by the ffmpeg tool; the tests
// that need it are skipped without the tool.
class Movie : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new krv_test::ScratchDir;
    movie_ = dir_->File("test.mpg");
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -t 1 "
                      "-c:v mpeg1video -b:v 400k -minrate 400k -maxrate 400k -bufsize 200k " +
                      movie_ + " 2>&1";
    have_movie_ = std::system(("command -v ffmpeg >/dev/null 2>&1 && " + cmd).c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!have_movie_) GTEST_SKIP() << "the ffmpeg tool is needed to make the movie";
    DSH_test_reset();
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(DSH_test_live_graphs(), 0);
  }
  IGraphBuilder *Make() {
    IGraphBuilder *g = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void **>(&g)),
              W32_S_OK);
    return g;
  }
  static krv_test::ScratchDir *dir_;
  static std::string movie_;
  static bool have_movie_;
  krv_test::FakeClock clock_;
};
krv_test::ScratchDir *Movie::dir_;
std::string Movie::movie_;
bool Movie::have_movie_;

TEST_F(Movie, DurationIsFfprobes) {
  std::string probed =
      RunTool("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + movie_);
  double probe = std::atof(probed.c_str());
  ASSERT_GT(probe, 0.5);
  IGraphBuilder *g = Make();
  ASSERT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), W32_S_OK);
  IMediaPosition *pos = nullptr;
  ASSERT_EQ(g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos)), W32_S_OK);
  REFTIME d = 0;
  EXPECT_EQ(pos->get_Duration(&d), W32_S_OK);
  EXPECT_NEAR(d, probe, 1e-6);
  pos->Release();
  g->Release();
}

// A movie lasts while its pictures or its sound track last, both counted
// from the start of play: the pictures' frames at the stream's rate, the
// sound's decoded samples (MP2 comes in frames of 1152 samples at 44100 a
// second). Not the container's figure, which counts the sound track from
// its own earlier start and reads the times near the end of the file: a
// film of the same pictures and sound would get another length by the way
// its bytes fell. So films alike but for their pictures last alike.
TEST_F(Movie, LengthIsThePicturesOrTheSoundTrackWhicheverLastsLonger) {
  struct Case {
    const char *pictures;  // lavfi source at 25 frames a second
    double seconds;        // of pictures
    int sound_frames;      // MP2 frames of a tone; 0: no sound track
    double length;
  } cases[] = {
      {"testsrc=size=64x48:rate=25", 1.0, 0, 1.0},
      {"testsrc=size=64x48:rate=25", 1.0, 38, 1.0},           // the sound ends inside the pictures
      {"mandelbrot=size=64x48:rate=25", 1.0, 38, 1.0},        // other pictures, as long
      {"color=c=black:size=64x48:rate=25", 1.0, 38, 1.0},
      {"testsrc=size=64x48:rate=25", 0.4, 38, 38 * 1152 / 44100.0},  // the sound outlasts them
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictures << " " << c.seconds << " s, " << c.sound_frames
                                    << " sound frames");
    const std::string film = dir_->File("length" + std::to_string(n++) + ".mpg");
    std::string cmd = "ffmpeg -v error -y -f lavfi -i '" + std::string(c.pictures) +
                      ",trim=end_frame=" + std::to_string(int(c.seconds * 25 + 0.5)) + "'";
    if (c.sound_frames)
      cmd += " -f lavfi -i 'sine=frequency=441:sample_rate=44100,atrim=end_sample=" +
             std::to_string(c.sound_frames * 1152) + "' -map 0:v -map 1:a -c:a mp2 -b:a 128k";
    cmd += " -threads 1 -c:v mpeg1video -b:v 400k -minrate 400k -maxrate 400k -bufsize 200k " + film;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    IGraphBuilder *g = Make();
    ASSERT_EQ(g->RenderFile(Wide(film).c_str(), nullptr), W32_S_OK);
    IMediaPosition *pos = nullptr;
    ASSERT_EQ(g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos)), W32_S_OK);
    REFTIME d = 0;
    EXPECT_EQ(pos->get_Duration(&d), W32_S_OK);
    EXPECT_NEAR(d, c.length, 1e-6);
    pos->Release();
    g->Release();
  }
}

std::vector<unsigned char> ReadPng(const std::string &path, int *w, int *h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_RGB;
  pixels.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  *w = int(image.width);
  *h = int(image.height);
  return pixels;
}

// Frames come as the clock moves on, and each dumped frame equals ffmpeg's
// own decoding of it to RGB.
TEST_F(Movie, FramesFollowTheClockAndEqualFfmpegsDecoding) {
  std::string raw = RunTool("ffmpeg -v error -i " + movie_ +
                        " -vsync passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  const size_t frame_bytes = 64 * 48 * 3;
  ASSERT_EQ(raw.size() % frame_bytes, 0u);
  const int want_frames = int(raw.size() / frame_bytes);
  ASSERT_GE(want_frames, 20);

  krv_test::ScratchDir dump;
  PLAT_env_set("KROVANE_FRAME_DUMP", dump.Path().c_str());
  IGraphBuilder *g = Make();
  IMediaControl *control = nullptr;
  IMediaPosition *pos = nullptr;
  IMediaEventEx *events = nullptr;
  g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
  g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos));
  g->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&events));
  ASSERT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), W32_S_OK);
  REFTIME d = 0, now = 0;
  pos->get_Duration(&d);
  EXPECT_EQ(DSH_test_frames_presented(), 0);
  ASSERT_EQ(control->Run(), W32_S_OK);
  EXPECT_EQ(DSH_test_frames_presented(), 1);  // the first frame at once
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 2);
  pos->get_CurrentPosition(&now);
  EXPECT_NEAR(now, 0.5, 1e-9);
  int half = DSH_test_frames_presented();
  EXPECT_NEAR(half, 13, 1);  // frames at 0, 0.04, ... 0.48
  long code = 0;
  LONG_PTR p1, p2;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), W32_E_ABORT);
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY);
  pos->get_CurrentPosition(&now);
  EXPECT_DOUBLE_EQ(now, d);  // held at the end
  EXPECT_EQ(DSH_test_frames_presented(), want_frames);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), W32_S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), W32_E_ABORT);  // once
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);

  for (int i = 0; i < want_frames; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "movie_frame%06d.png", i);
    int w = 0, h = 0;
    std::vector<unsigned char> got = ReadPng(dump.File(name), &w, &h);
    ASSERT_EQ(w, 64) << name;
    ASSERT_EQ(h, 48) << name;
    int worst = 0;
    for (size_t b = 0; b < frame_bytes; b++)
      worst = std::max(worst, std::abs(int(got[b]) - int(static_cast<unsigned char>(
                                                           raw[i * frame_bytes + b]))));
    EXPECT_EQ(worst, 0) << name;
  }
  events->Release();
  pos->Release();
  control->Release();
  g->Release();
}

// A width that is not a multiple of the converter's block: every frame is
// whole and equals ffmpeg's (the converted rows are padded in memory).
TEST_F(Movie, OddSizedFramesEqualFfmpegsDecoding) {
  const std::string odd = dir_->File("odd.mpg");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=50x38:rate=25 -t 0.2 "
                         "-c:v mpeg1video -b:v 400k -minrate 400k -maxrate 400k -bufsize 200k " +
                         odd)
                            .c_str()),
            0);
  std::string raw = RunTool("ffmpeg -v error -i " + odd +
                            " -vsync passthrough -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
  const size_t frame_bytes = 50 * 38 * 3;
  ASSERT_GT(raw.size(), 0u);
  ASSERT_EQ(raw.size() % frame_bytes, 0u);
  krv_test::ScratchDir dump;
  PLAT_env_set("KROVANE_FRAME_DUMP", dump.Path().c_str());
  IGraphBuilder *g = Make();
  IMediaControl *control = nullptr;
  IMediaPosition *pos = nullptr;
  g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
  g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos));
  ASSERT_EQ(g->RenderFile(Wide(odd).c_str(), nullptr), W32_S_OK);
  control->Run();
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY);
  REFTIME now;
  pos->get_CurrentPosition(&now);
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  ASSERT_EQ(size_t(DSH_test_frames_presented()), raw.size() / frame_bytes);
  for (size_t i = 0; i < raw.size() / frame_bytes; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "movie_frame%06zu.png", i);
    int w = 0, h = 0;
    std::vector<unsigned char> got = ReadPng(dump.File(name), &w, &h);
    ASSERT_EQ(w, 50);
    ASSERT_EQ(h, 38);
    EXPECT_EQ(0, std::memcmp(got.data(), raw.data() + i * frame_bytes, frame_bytes)) << name;
  }
  pos->Release();
  control->Release();
  g->Release();
}

TEST_F(Movie, BadFilesAndWrongUseAreRefused) {
  dir_->Write("garbage.mpg", std::string(4096, 'x'));
  dir_->Write("empty.mpg", "");
  struct Case {
    std::string path;
    HRESULT want;
  } cases[] = {{dir_->File("missing.mpg"), VFW_E_NOT_FOUND},
               {dir_->File("garbage.mpg"), VFW_E_NOT_FOUND},
               {dir_->File("empty.mpg"), VFW_E_NOT_FOUND}};
  for (const Case &c : cases) {
    IGraphBuilder *g = Make();
    HRESULT r = g->RenderFile(Wide(c.path).c_str(), nullptr);
    EXPECT_TRUE(W32_FAILED(r)) << c.path;
    IMediaPosition *pos = nullptr;
    g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos));
    REFTIME t;
    EXPECT_EQ(pos->get_CurrentPosition(&t), VFW_E_WRONG_STATE);
    IMediaControl *control = nullptr;
    g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
    EXPECT_EQ(control->Run(), VFW_E_WRONG_STATE);
    control->Release();
    pos->Release();
    g->Release();
  }
  IGraphBuilder *g = Make();
  EXPECT_EQ(g->RenderFile(nullptr, nullptr), W32_E_INVALIDARG);
  EXPECT_EQ(g->RenderFile(Wide(movie_).c_str(), L"list"), W32_E_INVALIDARG);
  EXPECT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), W32_S_OK);
  EXPECT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), VFW_E_WRONG_STATE);
  void *other = nullptr;
  const IID unknown_iid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(g->QueryInterface(unknown_iid, &other), W32_E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  g->Release();
}

// Cut or damaged movies play what they hold and end with an event.
TEST_F(Movie, DamagedMoviesEndWithAnEvent) {
  std::string bytes = krv_test::ReadFile(movie_);
  ASSERT_GT(bytes.size(), 4000u);
  std::string flipped = bytes;
  for (size_t i = 2000; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x5A);
  const std::string variants[] = {bytes.substr(0, bytes.size() * 2 / 5), flipped};
  for (const std::string &v : variants) {
    dir_->Write("damaged.mpg", v);
    IGraphBuilder *g = Make();
    if (g->RenderFile(Wide(dir_->File("damaged.mpg")).c_str(), nullptr) == W32_S_OK) {
      IMediaControl *control = nullptr;
      IMediaEventEx *events = nullptr;
      g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
      g->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void **>(&events));
      control->Run();
      PLAT_clock_advance(PLAT_CLOCK_FREQUENCY * 10);
      long code = 0;
      LONG_PTR p1, p2;
      EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), W32_S_OK);
      EXPECT_TRUE(code == EC_COMPLETE || code == EC_ERRORABORT) << code;
      events->Release();
      control->Release();
    }
    g->Release();
  }
}

TEST_F(Movie, CreationNeedsComAndARegisteredClass) {
  void *out = reinterpret_cast<void *>(1);
  const CLSID nobody = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(CoCreateInstance(nobody, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &out),
            W32_REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  int outer = 0;
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, &outer, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             &out),
            W32_CLASS_E_NOAGGREGATION);
  W32_test_fail_co_create(CLSID_FilterGraph, W32_E_OUTOFMEMORY);
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             &out),
            W32_E_OUTOFMEMORY);
  W32_test_fail_co_create(CLSID_FilterGraph, 0);
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             &out),
            W32_CO_E_NOTINITIALIZED);
  CoInitialize(nullptr);
  EXPECT_EQ(DSH_test_live_graphs(), 0);
}

// Injected failures answer once, after the calls let through, and are
// logged with the calls.
TEST_F(Movie, InjectedFailuresAndTheCallLog) {
  IGraphBuilder *g = Make();
  IVideoWindow *window = nullptr;
  ASSERT_EQ(g->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(&window)), W32_S_OK);
  DSH_test_fail("put_Visible", W32_E_FAIL, 1);
  EXPECT_EQ(window->put_Visible(OAFALSE), W32_S_OK);
  EXPECT_EQ(window->put_Visible(OATRUE), W32_E_FAIL);
  long visible = 5;
  window->get_Visible(&visible);
  EXPECT_EQ(visible, OAFALSE);
  DSH_test_fail("RenderFile", W32_E_FAIL);
  EXPECT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), W32_E_FAIL);
  EXPECT_EQ(g->RenderFile(Wide(movie_).c_str(), nullptr), W32_S_OK);
  const std::vector<std::string> &log = DSH_test_log();
  std::vector<std::string> want = {"QueryInterface", "QueryInterface", "put_Visible 0",
                                   "put_Visible -1", "get_Visible", "RenderFile " + movie_,
                                   "RenderFile " + movie_};
  EXPECT_EQ(log, want);
  window->Release();
  g->Release();
}

// Peak and sign changes of one channel of a stretch of the mixed stream
// (interleaved L, R), from frame `from` to frame `to`.
struct Channel {
  int peak = 0;
  int crossings = 0;
};
Channel Measure(const std::vector<int16_t> &s, size_t from, size_t to, int channel) {
  Channel c;
  int last = 0;
  for (size_t i = from; i < to && 2 * i + 1 < s.size(); i++) {
    int v = s[2 * i + size_t(channel)];
    c.peak = std::max(c.peak, std::abs(v));
    if (v != 0) {
      if (last != 0 && (v > 0) != (last > 0)) c.crossings++;
      last = v;
    }
  }
  return c;
}

// A movie's sound track is heard through the output stream while it runs
// and only then: resampled to the stream's rate, each channel its own
// tone, from where the movie stands after a pause, silent once released. A
// movie without sound adds nothing.
TEST_F(Movie, TheSoundTrackPlaysWhileTheMovieRuns) {
  const std::string film = dir_->File("sound.mpg");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi "
                         "-i sine=frequency=441:sample_rate=44100 -f lavfi "
                         "-i sine=frequency=882:sample_rate=44100 -filter_complex "
                         "'[1:a][2:a]join=inputs=2:channel_layout=stereo[a]' -map 0:v -map '[a]' "
                         "-t 2 -c:v mpeg1video -b:v 400k -c:a mp2 -b:a 192k " + film)
                            .c_str()),
            0);
  DS_test_reset();
  const size_t rate = 22050;
  for (const std::string &movie : {film, movie_}) {
    SCOPED_TRACE(movie);
    const bool sound = movie == film;
    IGraphBuilder *g = Make();
    IMediaControl *control = nullptr;
    g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
    ASSERT_EQ(g->RenderFile(Wide(movie).c_str(), nullptr), W32_S_OK);
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 5);  // opened, not running
    ASSERT_EQ(control->Run(), W32_S_OK);
    DS_test_capture(true);
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY * 2 / 5);
    ASSERT_EQ(control->Pause(), W32_S_OK);
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 5);
    ASSERT_EQ(control->Run(), W32_S_OK);
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 2);
    control->Release();
    g->Release();
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 5);
    std::vector<int16_t> s = DS_test_captured();
    DS_test_capture(false);
    if (s.empty()) s.push_back(0);
    if (!sound) {  // nothing joined the stream: it may not even be open
      EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0);
      EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
      continue;
    }
    ASSERT_GE(s.size(), 2 * (rate * 13 / 10));
    // Stretches: running, paused, running again, released.
    const size_t edges[] = {0, rate * 2 / 5, rate * 3 / 5, rate * 11 / 10, rate * 13 / 10};
    for (int part = 0; part < 4; part++) {
      const bool heard = part == 0 || part == 2;
      for (int channel = 0; channel < 2; channel++) {
        // The first and last few frames of a stretch are left out of the
        // count: the decoder's first frame starts from silence.
        Channel c = Measure(s, edges[part] + 64, edges[part + 1] - 4, channel);
        SCOPED_TRACE(testing::Message() << "stretch " << part << " channel " << channel);
        if (!heard) {
          EXPECT_EQ(c.peak, 0);
          continue;
        }
        // ffmpeg's tone: an eighth of full scale; 441 or 882 cycles a second.
        EXPECT_NEAR(c.peak, 32768 / 8, 600);
        const double seconds = double(edges[part + 1] - 4 - edges[part] - 64) / double(rate);
        EXPECT_NEAR(c.crossings, 2 * 441 * (channel + 1) * seconds, 6);
      }
    }
    // After the pause the tone goes on where it stopped, 0.4 s in: no jump
    // at the join (a step of a 882 Hz tone at this level is under 1100; a
    // track started over would jump by more than 1500 on both channels).
    for (int channel = 0; channel < 2; channel++) {
      int before = s[2 * (edges[1] - 1) + size_t(channel)];
      int after = s[2 * edges[2] + size_t(channel)];
      EXPECT_LT(std::abs(after - before), 1100) << channel;
    }
  }
}


// While the player only polls the graph (the game draws no frames during a
// film), the sound track reaches the sound device as the film goes: none
// of it is left to a late stretch the device would skip.
TEST_F(Movie, ThePlayersPollingFeedsTheSoundDevice) {
  const std::string film = dir_->File("polled.mpg");
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi "
                         "-i sine=frequency=441:sample_rate=44100 -map 0:v -map 1:a -t 2 "
                         "-c:v mpeg1video -b:v 400k -c:a mp2 -b:a 128k " + film)
                            .c_str()),
            0);
  DS_test_reset();
  IGraphBuilder *g = Make();
  IMediaControl *control = nullptr;
  IMediaPosition *pos = nullptr;
  g->QueryInterface(IID_IMediaControl, reinterpret_cast<void **>(&control));
  g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void **>(&pos));
  ASSERT_EQ(g->RenderFile(Wide(film).c_str(), nullptr), W32_S_OK);
  ASSERT_EQ(control->Run(), W32_S_OK);
  DS_test_fake_device(true);
  for (int poll = 0; poll < 40; poll++) {  // 1.2 s, a poll every 30 ms
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY * 3 / 100);
    REFTIME now = 0;
    pos->get_CurrentPosition(&now);
    // What the device was handed stays within one poll of the film.
    EXPECT_NEAR(double(DS_test_device_frames()), 22050.0 * 0.03 * (poll + 1), 22050.0 * 0.03 + 1) << poll;
  }
  control->Release();
  pos->Release();
  g->Release();
  DS_test_reset();
}

}  // namespace
