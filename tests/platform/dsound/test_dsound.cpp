// The DirectSound stand-in: start-up calls and their failures, buffers and
// their locks, duplicates, play/stop/status, and the mixed stream measured
// directly and with sox.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ds_output.h"
#include "dsound.h"
#include "dsound_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "sox_probe.h"

namespace {

// Plays small buffers of known samples on a fake clock and compares the mixed stream with numbers
// worked out by hand. The fixture creates a device for each test; a test fills and plays buffers,
// moves the clock on, and then reads what was mixed. The stream is interleaved left and right
// 16-bit samples at 22050 frames a second, so 100 ms is 2205 frames and frame i is at out[2 * i]
// and out[2 * i + 1]. Log, injected failures and capture are shared state, which is why the
// fixture resets them before and after each test.
constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;

class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS_test_reset();
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  }
  // Runs even when SetUp or the test failed, hence the null check; a test that releases the device
  // itself must also set ds to null, or it would be released twice here. The dump variable is
  // cleared so that later tests do not write a dump.
  void TearDown() override {
    if (ds) ds->Release();
    DS_test_reset();
    PLAT_env_set("KROVANE_AUDIO_DUMP", nullptr);
  }
  // Creates a PCM buffer and fills it from data, which must hold at least as many bytes as asked
  // for. The rate and block fields are derived: 2 channels of 16 bits at 22050 give 4 bytes a
  // frame and 88200 a second. The caller owns the result and must release it; it is null if
  // creation failed. The checks are EXPECT because gtest's ASSERT cannot be used in a function
  // that returns a value.
  IDirectSoundBuffer *Make(int channels, int rate, int bits, const void *data, DWORD bytes,
                           DWORD flags = 0xEA) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, uint16_t(channels), DWORD(rate),
                   DWORD(rate * channels * bits / 8), uint16_t(channels * bits / 8),
                   uint16_t(bits), 0};
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), flags, bytes, 0, &f};
    IDirectSoundBuffer *b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    if (!b) return nullptr;
    void *p1, *p2;
    DWORD n1, n2;
    // A lock of the whole buffer from offset 0 does not wrap, so the first part holds everything
    // and the second needs no copy.
    EXPECT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, data, n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    return b;
  }
  // As a member it exists before SetUp creates the device and outlasts TearDown, so the device
  // sees only fake time.
  krv_test::FakeClock clock{1000 * kMs};
  IDirectSound *ds = nullptr;
};

// A level signal reads the same at every position, so looping or an offset in time cannot disturb
// the expected value.
std::vector<int16_t> Constant(int frames, int16_t v) { return std::vector<int16_t>(frames, v); }

TEST_F(DsTest, StartUpCallsAreLoggedAndPrimaryFormatIsKept) {
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  // A primary buffer is described without size or format; its format is set afterwards with
  // SetFormat.
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer *primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  ASSERT_EQ(primary->SetFormat(&f), DS_OK);
  WAVEFORMATEX back{};
  ASSERT_EQ(primary->GetFormat(&back, sizeof back, nullptr), DS_OK);
  EXPECT_EQ(back.nSamplesPerSec, 22050u);
  EXPECT_EQ(back.nBlockAlign, 4);
  WAVEFORMATEX bad = f;
  // Two channels of 16 bits need 4 bytes a frame, so 3 contradicts the other fields.
  bad.nBlockAlign = 3;
  EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);
  primary->Release();
  const auto &log = DS_test_log();
  // The first entry comes from SetUp's own DirectSoundCreate. The count is a lower bound, which
  // leaves room for entries of the calls made after the first four.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "DirectSoundCreate(default)=0");
  EXPECT_EQ(log[1], "SetCooperativeLevel(2)=0");
  EXPECT_EQ(log[2], "CreateSoundBuffer(primary)=0");
  EXPECT_EQ(log[3], "SetFormat(ch=2,rate=22050,bits=16,align=4,avg=88200)=0");
}

TEST_F(DsTest, InjectedFailuresReturnTheirResultOnce) {
  const char *names[] = {"SetCooperativeLevel", "CreateSoundBuffer", "DuplicateSoundBuffer"};
  for (const char *name : names) DS_test_fail(name, DSERR_GENERIC);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_GENERIC);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  // Starts as a non-null value so that the check below proves the failing call itself wrote null.
  IDirectSoundBuffer *b = reinterpret_cast<IDirectSoundBuffer *>(1);
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_GENERIC);
  EXPECT_EQ(b, nullptr);
  DS_test_fail("DirectSoundCreate", DSERR_NODRIVER);
  IDirectSound *other = reinterpret_cast<IDirectSound *>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(other, nullptr);
}

TEST_F(DsTest, BadBufferDescriptionsAreRefused) {
  struct Case {
    int channels, rate, bits;
    DWORD bytes;
  } cases[] = {{3, 22050, 16, 64}, {1, 22050, 12, 64}, {1, 50, 16, 64},
               {2, 22050, 16, 6},  {1, 22050, 16, 0},  {1, 200000, 8, 64}};
  // The rows hold a wrong channel count, an odd sample size, a rate too low, a size that splits a
  // frame (6 bytes of 4-byte frames), an empty buffer and a rate too high. Any error code will do,
  // but the out pointer must stay null and no buffer may be left alive.
  for (const Case &c : cases) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, uint16_t(c.channels), DWORD(c.rate), 0,
                   uint16_t(c.channels * c.bits / 8), uint16_t(c.bits), 0};
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), 0xEA, c.bytes, 0, &f};
    IDirectSoundBuffer *b = nullptr;
    EXPECT_NE(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK) << c.channels << " " << c.bits;
    EXPECT_EQ(b, nullptr);
  }
  EXPECT_EQ(DS_test_live_buffers(), 0);
}

TEST_F(DsTest, LockPastTheEndWrapsIntoASecondPart) {
  std::vector<uint8_t> zero(100, 0);
  IDirectSoundBuffer *b = Make(1, 22050, 8, zero.data(), 100);
  void *p1, *p2;
  DWORD n1, n2;
  // 40 bytes from offset 80 of 100: 20 reach the end and the other 20 continue at the start. The
  // second pointer is therefore the buffer's first byte, 80 below the first pointer.
  ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  EXPECT_EQ(static_cast<uint8_t *>(p1) - static_cast<uint8_t *>(p2), 80);
  EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL) << "locked twice";
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDCALL) << "unlocked twice";
  // Valid offsets are 0 to 99, so an offset equal to the size is already out of range; a length
  // may be 100 but not 101.
  EXPECT_EQ(b->Lock(100, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // With this flag the length argument of 0 is ignored and the whole buffer is locked.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  b->Release();
}

TEST_F(DsTest, PlayOnceMixesTheSamplesAndEnds) {
  auto s = Constant(2205, 1000);  // 0.1 s at the stream's rate
  IDirectSoundBuffer *b = Make(1, 22050, 16, s.data(), 2 * 2205);
  // Capture is switched on before Play so that index 0 of the captured stream is the buffer's
  // first frame.
  DS_test_capture(true);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  DWORD st = 0;
  PLAT_clock_advance(50 * kMs);
  ASSERT_EQ(b->GetStatus(&st), DS_OK);
  EXPECT_EQ(st, DSBSTATUS_PLAYING);
  PLAT_clock_advance(100 * kMs);
  ASSERT_EQ(b->GetStatus(&st), DS_OK);
  EXPECT_EQ(st, 0u);
  const auto &out = DS_test_captured();
  // 150 ms have passed, which is 3307.5 frames, so 3307 whole ones. The buffer fills the first
  // 2205 and the rest must be silence.
  ASSERT_GE(out.size(), 2u * 3307);
  for (int i = 0; i < 2205; i++) {
    ASSERT_EQ(out[2 * i], 1000) << i;
    ASSERT_EQ(out[2 * i + 1], 1000) << i;
  }
  for (size_t i = 2 * 2205; i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
  b->Release();
}

// Each sample format reads its own frames: 8-bit samples are unsigned about
// 128, a mono buffer feeds both sides, a stereo one each side its own channel.
TEST_F(DsTest, EachSampleFormatMixesItsOwnChannels) {
  struct Case {
    int channels, bits;
    std::vector<uint8_t> frame;  // one frame's bytes
    int32_t left, right;
  };
  // 16-bit samples are little-endian: e8 03 is 0x03e8, or 1000, and 18 fc is 0xfc18, or -1000. An
  // 8-bit sample loses its bias of 128 and is scaled by 256: 0x90 is 144, giving 16 and then 4096,
  // while 0x70 is 112, giving -16 and then -4096.
  const Case cases[] = {
      {1, 16, {0xe8, 0x03}, 1000, 1000},
      {2, 16, {0xe8, 0x03, 0x18, 0xfc}, 1000, -1000},
      {1, 8, {0x90}, 16 << 8, 16 << 8},
      {2, 8, {0x90, 0x70}, 16 << 8, -16 << 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels of " << c.bits << " bits");
    ds->Release();  // a fresh device and stream for each format
    DS_test_reset();
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    std::vector<uint8_t> data;
    for (int i = 0; i < 2205; i++) data.insert(data.end(), c.frame.begin(), c.frame.end());
    IDirectSoundBuffer *b = Make(c.channels, 22050, c.bits, data.data(), DWORD(data.size()));
    ASSERT_NE(b, nullptr);
    DS_test_capture(true);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    PLAT_clock_advance(150 * kMs);
    const auto &out = DS_test_captured();
    ASSERT_GE(out.size(), 2u * 2205);
    for (int i = 0; i < 2205; i++) {
      ASSERT_EQ(out[2 * i], c.left) << i;
      ASSERT_EQ(out[2 * i + 1], c.right) << i;
    }
    for (size_t i = 2 * 2205; i < out.size(); i++) ASSERT_EQ(out[i], 0) << i;
    b->Release();
  }
}

TEST_F(DsTest, LoopingStopAndResume) {
  auto s = Constant(100, 500);
  IDirectSoundBuffer *b = Make(1, 22050, 16, s.data(), 200);
  DS_test_capture(true);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  PLAT_clock_advance(100 * kMs);  // 2205 frames: many loops
  DWORD st = 0;
  ASSERT_EQ(b->GetStatus(&st), DS_OK);
  EXPECT_EQ(st, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  ASSERT_EQ(b->Stop(), DS_OK);
  // The stream runs on as silence while the buffer is stopped, so the three 100 ms stretches make
  // 6615 frames. Their edges are checked to the frame: Stop and Play must take effect exactly
  // where the clock stands.
  PLAT_clock_advance(100 * kMs);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  PLAT_clock_advance(100 * kMs);
  const auto &out = DS_test_captured();
  ASSERT_EQ(out.size(), 2u * 6615);
  for (int i = 0; i < 2205; i++) ASSERT_EQ(out[2 * i], 500) << i;
  for (int i = 2205; i < 4410; i++) ASSERT_EQ(out[2 * i], 0) << i;
  for (int i = 4410; i < 6615; i++) ASSERT_EQ(out[2 * i], 500) << i;
  b->Release();
}

TEST_F(DsTest, VolumeAndPanInHundredthsOfADecibel) {
  auto s = Constant(22050, 10000);
  IDirectSoundBuffer *b = Make(1, 22050, 16, s.data(), 2 * 22050);
  // The gain is 10 to the power of hundredths / 2000, so -600 gives about 0.501, or 5012 from
  // 10000. Pan only lowers the far side: a negative one the right, a positive one the left. In the
  // fourth row the volume takes both sides to 1000 and the pan takes the left down a further 10
  // dB, to about 316.
  struct Case {
    LONG volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 10000, 10000},
      {-600, 0, 10000 * std::pow(10, -0.3), 10000 * std::pow(10, -0.3)},
      {0, -3000, 10000, 10000 * std::pow(10, -1.5)},
      {-2000, 1000, 1000 * std::pow(10, -0.5), 1000},
      {-10000, 0, 0, 0},
  };
  // Volume can only attenuate, so 0 is its upper limit; pan ends at -10000.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case &c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    // Capture is restarted for each case after the new settings, so the first frame read is one
    // mixed with them; the looping buffer plays on throughout.
    DS_test_capture(true);
    PLAT_clock_advance(10 * kMs);
    const auto &out = DS_test_captured();
    ASSERT_GT(out.size(), 2u);
    EXPECT_NEAR(out[0], c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], c.right, 1.0) << c.volume << " " << c.pan;
    DS_test_capture(false);
  }
  b->Release();
}

TEST_F(DsTest, DuplicatesShareSamplesAndOutliveTheOriginal) {
  auto s = Constant(1000, 300);
  IDirectSoundBuffer *b = Make(1, 22050, 16, s.data(), 2000);
  IDirectSoundBuffer *d1 = nullptr, *d2 = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(b, &d1), DS_OK);
  ASSERT_EQ(ds->DuplicateSoundBuffer(b, &d2), DS_OK);
  DWORD hz = 0;
  ASSERT_EQ(d1->GetFrequency(&hz), DS_OK);
  EXPECT_EQ(hz, 22050u);
  // Samples written through the original after duplication are heard in the copy.
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 2000, &p1, &n1, &p2, &n2, 0), DS_OK);
  for (int i = 0; i < 1000; i++) static_cast<int16_t *>(p1)[i] = 700;
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // The copies must keep the shared samples alive by themselves from here on.
  b->Release();
  DS_test_capture(true);
  ASSERT_EQ(d1->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(d2->Play(0, 0, 0), DS_OK);
  PLAT_clock_advance(20 * kMs);
  EXPECT_EQ(DS_test_captured()[0], 1400) << "two copies sum";
  // 700 from each copy: the samples as rewritten, not the 300 they were duplicated with.
  d1->Release();
  // The 1000 frames last about 45 ms, so the first copy was released in mid-play and the second is
  // still reading the shared samples here.
  PLAT_clock_advance(20 * kMs);
  d2->Release();
  EXPECT_EQ(DS_test_live_buffers(), 0);
}

// Voices that together pass full scale are limited, not clipped: no sample
// of the stream reaches full scale, the loud stretch stays loud, and a
// quiet sound after it comes out as it went in.
TEST_F(DsTest, ALoudMixIsLimitedBelowFullScale) {
  std::vector<int16_t> square(4410);
  // The sign flips every 10 frames. All three buffers start together and stay in step, so their
  // sum swings to 90000 either way, almost three times what a 16-bit sample holds.
  for (size_t i = 0; i < square.size(); i++) square[i] = (i / 10) % 2 ? -30000 : 30000;
  IDirectSoundBuffer *loud[3];
  for (auto &b : loud) {
    b = Make(1, 22050, 16, square.data(), DWORD(2 * square.size()));
    ASSERT_NE(b, nullptr);
  }
  auto quiet = Constant(2205, 1000);
  IDirectSoundBuffer *q = Make(1, 22050, 16, quiet.data(), 2 * 2205);
  DS_test_capture(true);
  for (auto *b : loud) ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // The long silence gives the limiter time to return to a gain of one; the quiet sound is later
  // compared exactly.
  PLAT_clock_advance(1200 * kMs);  // 0.2 s of the three, then silence
  ASSERT_EQ(q->Play(0, 0, 0), DS_OK);
  // Read before the clock moves again, so it is the frame at which the quiet sound begins. The
  // size counts samples, two to a frame.
  const size_t quiet_from = DS_test_captured().size() / 2;
  PLAT_clock_advance(150 * kMs);  // the quiet sound has ended
  const auto &out = DS_test_captured();
  ASSERT_GT(out.size(), 2 * quiet_from + 200);
  int loudest = 0;
  for (size_t i = 0; i < 2 * 4410; i++) loudest = std::max(loudest, std::abs(int(out[i])));
  EXPECT_LT(loudest, 32767);
  EXPECT_GT(loudest, 30000);
  for (size_t i = 2 * quiet_from; i < 2 * quiet_from + 200; i++) ASSERT_EQ(out[i], 1000) << i;
  for (auto *b : loud) b->Release();
  q->Release();
}

TEST_F(DsTest, EightBitStereoAtAnotherRateIsResampled) {
  // 11025 Hz 8-bit stereo: left +64, right -64 (unsigned 192 and 64).
  std::vector<uint8_t> s;
  for (int i = 0; i < 1102; i++) {
    s.push_back(192);
    s.push_back(64);
  }
  IDirectSoundBuffer *b = Make(2, 11025, 8, s.data(), DWORD(s.size()));
  DS_test_capture(true);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  PLAT_clock_advance(300 * kMs);
  const auto &out = DS_test_captured();
  // 1102 frames at half the rate take 2204 frames of the stream.
  EXPECT_EQ(out[0], 64 << 8);
  EXPECT_EQ(out[1], -(64 << 8));
  // The frames checked lie a little to either side of the end at 2204, because resampling may
  // blend the last samples with the silence after them.
  EXPECT_EQ(out[2 * 2202], 64 << 8);
  EXPECT_EQ(out[2 * 2206], 0);
  b->Release();
}

std::vector<uint8_t> ReadRaw(const std::string &path) {
  std::string bytes = krv_test::ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A tone made by sox, played alone into the dump, comes out as sox reads its
// source: the same loudness and pitch; doubling the frequency doubles the pitch.
TEST_F(DsTest, DumpedToneMatchesSoxSource) {
  // The fixture's device is given up so that the stream is opened afresh with the dump path
  // already set.
  ds->Release();
  ds = nullptr;
  DS_test_reset();
  krv_test::ScratchDir dir;
  std::string raw = dir.File("tone.raw"), dump = dir.File("dump.wav");
  krv_sox::Run("sox -n -r 11025 -b 8 -c 1 -e unsigned-integer " + raw +
               " synth 1.0 sine 440 vol 0.5");
  std::vector<uint8_t> tone = ReadRaw(raw);
  ASSERT_EQ(tone.size(), 11025u);
  // The raw file has no header, so sox must be told its format again to read it.
  std::string src = "-r 11025 -b 8 -c 1 -e unsigned-integer " + raw;
  PLAT_env_set("KROVANE_AUDIO_DUMP", dump.c_str());
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  IDirectSoundBuffer *b = Make(1, 11025, 8, tone.data(), DWORD(tone.size()));
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  PLAT_clock_advance(1000 * kMs);
  // The first play has used up the whole one-second tone. At twice the rate the same samples last
  // 0.5 s and sound an octave higher, which makes the dump 1.5 s long.
  ASSERT_EQ(b->SetFrequency(22050), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  PLAT_clock_advance(500 * kMs);
  b->Release();
  ds->Release();
  ds = nullptr;
  DS_test_reset();  // closes the dump

  auto st = krv_sox::Stat(dump);
  ASSERT_TRUE(st.count("Length (seconds)")) << krv_sox::Run("sox " + dump + " -n stat");
  EXPECT_NEAR(st["Length (seconds)"], 1.5, 0.001);
  double src_rms = krv_sox::Rms(src);
  double src_hz = krv_sox::Frequency(src);
  // Each measurement takes one stretch and one side of the dump. The mono tone feeds both sides,
  // so the left serves for the first play and the right for the second.
  double rms = krv_sox::Rms(dump, "trim 0 1.0 remix 1");
  double hz = krv_sox::Frequency(dump, "trim 0 1.0 remix 1");
  double hz2 = krv_sox::Frequency(dump, "trim 1.0 0.5 remix 2");
  EXPECT_NEAR(rms, src_rms, src_rms * 0.03);
  EXPECT_NEAR(hz, src_hz, 8);
  EXPECT_NEAR(hz2, 2 * src_hz, 16);
}

TEST_F(DsTest, LineGainScalesTheWaveLine) {
  auto s = Constant(4410, 8000);
  IDirectSoundBuffer *b = Make(1, 22050, 16, s.data(), 2 * 4410);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Set while the buffer is already playing, and applied on top of the buffer's own volume: 8000 *
  // 0.25 = 2000.
  DSO_set_line_gain(DSO_LINE_WAVE, 0.25);
  DS_test_capture(true);
  PLAT_clock_advance(10 * kMs);
  EXPECT_EQ(DS_test_captured()[0], 2000);
  b->Release();
}

}  // namespace

namespace {

// A screen that makes no sound calls (a menu, a film) still feeds the
// device: each frame shown mixes the stream up to the present.
TEST_F(DsTest, EachFrameShownFeedsTheDevice) {
  DS_test_fake_device(true);
  PLAT_clock_advance(100 * kMs);
  // Moving the clock alone hands nothing to the device; the mixing happens when a frame is shown.
  EXPECT_EQ(DS_test_device_frames(), 0u);
  PLAT_frame_shown();
  EXPECT_EQ(DS_test_device_frames(), 2205u);
  PLAT_clock_advance(100 * kMs);
  PLAT_frame_shown();
  EXPECT_EQ(DS_test_device_frames(), 4410u);
  EXPECT_LE(DS_test_device_queued(), 2205u);
  PLAT_frame_reset();
}

// Where a display is wanted the stream tries the machine's sound device.
// Without a sound card the terminal gets one line of the game's own, never
// the sound library's complaints; with one, nothing at all.
TEST_F(DsTest, ASoundDeviceThatCannotOpenIsReportedInOneLine) {
  DS_test_reset();
  krv_test::ScratchDir dir;
  const std::string path = dir.File("stderr.txt");
  PLAT_env_set("KROVANE_DISPLAY", "1");
  // Text still buffered from earlier would otherwise land in the file and be counted as the
  // stream's own.
  std::fflush(stderr);
  // The redirection is made on descriptor 2 itself, so it also catches what a C library prints to
  // stderr. The copy is kept to restore the terminal afterwards.
  int saved = dup(2);
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  DSO_open();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  DSO_close();
  PLAT_env_set("KROVANE_DISPLAY", nullptr);
  const std::string said = krv_test::ReadFile(path);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  // Both kinds of machine pass: no output where a device opened, otherwise exactly one line with
  // the game's prefix.
  if (!said.empty()) {
    EXPECT_EQ(said.rfind("Krovane: no sound device (", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// After a long frame (a level loading) the device is not handed the whole
// stretch it missed, which it would play late for the rest of the run: it
// gets the newest tenth of a second, the dump gets everything, and the
// frames after it, even slow ones (0.4 s), are handed on in full, never
// more than half a second ahead of the ear.
TEST_F(DsTest, ALongFrameSkipsOnTheDeviceInsteadOfLagging) {
  DS_test_fake_device(true);
  DS_test_capture(true);
  // Ten seconds are 220500 frames of the stream, of which the device gets only the last 2205.
  PLAT_clock_advance(10000 * kMs);
  PLAT_frame_shown();
  const uint64_t lead = 2205;
  EXPECT_EQ(DS_test_device_frames(), lead);
  EXPECT_EQ(DS_test_device_queued(), lead);
  uint64_t mixed = 220500;
  for (int i = 0; i < 20; i++) {
    // Frames of 0.1 s and 0.4 s alternate. The conversion to milliseconds multiplies before it
    // divides, to stay exact in integers: 8820 * 1000 / 22050 = 400.
    const uint64_t step = i % 2 ? 8820 : 2205;
    const uint64_t before = DS_test_device_frames();
    PLAT_clock_advance(step * 1000 / 22050 * kMs);
    PLAT_frame_shown();
    mixed += step;
    EXPECT_EQ(DS_test_device_frames() - before, step) << i;
    EXPECT_LE(DS_test_device_queued(), 11025u) << i;
  }
  // The capture, unlike the device, has the skipped stretch too: 220500 frames and then 10 * 2205
  // + 10 * 8820 more make 330750.
  EXPECT_EQ(DS_test_captured().size(), 2u * mixed);
  PLAT_frame_reset();
}

}  // namespace
