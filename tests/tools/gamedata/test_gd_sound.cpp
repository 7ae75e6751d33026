// The sound writers: WAVE images and banks against literal bytes, the
// synthesiser's tones measured by sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gd_sound.h"
#include "krv_testing.h"
#include "../../platform/dsound/sox_probe.h"

namespace {

TEST(GdSound, WaveHeaderBytes) {
  const uint8_t data[] = {0x10, 0x20, 0x30, 0x40};
  std::vector<uint8_t> w;
  GD_write_wave(2, 11025, 16, data, sizeof data, &w);
  // All fields are little-endian. The RIFF size is 36 + 4 data bytes = 40; the rate 0x2B11 is
  // 11025; a stereo 16-bit frame takes 2 x 2 = 4 bytes, which gives 11025 x 4 = 44100 (0xAC44)
  // bytes a second.
  const std::vector<uint8_t> expect = {
      'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
      1, 0, 2, 0, 0x11, 0x2B, 0, 0, 0x44, 0xAC, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a',
      4, 0, 0, 0, 0x10, 0x20, 0x30, 0x40};
  EXPECT_EQ(w, expect);
}

TEST(GdSound, BankBytes) {
  const uint8_t a[] = {'A', 'A'};
  const uint8_t b[] = {'B', 'B', 'B'};
  GD_S97Sound s[] = {{"MGUN02.WAV", a, 2}, {"X.W", b, 3}};
  std::vector<uint8_t> bank;
  ASSERT_EQ(GD_write_s97(s, 2, &bank), 0);
  // The first sound follows the two 4-byte offsets, at 8; the second starts at 8 + 14 + 2 = 24.
  // Nothing pads the data to an even length, and the name keeps its extension.
  const std::vector<uint8_t> expect = {
      8, 0, 0, 0, 24, 0, 0, 0,                                      // offsets
      'M', 'G', 'U', 'N', '0', '2', '.', 'W', 'A', 'V', 0, 0, 0, 0,  // name field
      'A', 'A',
      'X', '.', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      'B', 'B', 'B'};
  EXPECT_EQ(bank, expect);
}

TEST(GdSound, BankRefusesNamesThatDoNotFit) {
  const uint8_t a[] = {0};
  // In order: no extension, 14 characters (the whole name field, with no room for a closing zero),
  // 16 characters, nothing before the dot, and no name at all.
  const char *bad[] = {"NOEXTENSION", "TWELVECHARSX.W", "FIFTEENCHARS.WAV", ".WAV", nullptr};
  for (const char *name : bad) {
    GD_S97Sound s{name, a, 1};
    std::vector<uint8_t> bank;
    EXPECT_EQ(GD_write_s97(&s, 1, &bank), -1) << (name ? name : "null");
    EXPECT_TRUE(bank.empty());
  }
  // The longest name that fits: 13 characters, leaving one zero in the 14-byte field.
  GD_S97Sound ok{"ELEVENCHARS.W", a, 1};
  std::vector<uint8_t> bank;
  EXPECT_EQ(GD_write_s97(&ok, 1, &bank), 0);
}

TEST(GdSound, SynthesisedSoundsAsSoxHearsThem) {
  krv_test::ScratchDir dir;
  // The expected RMS follows from the wave's shape: amplitude / sqrt(2) for a sine (0.5 gives
  // about 0.354), the amplitude itself for a square, and amplitude / sqrt(3) for evenly spread
  // noise (0.5 gives about 0.289). An hz of -1 leaves the frequency unchecked.
  struct Case {
    GD_Synth spec;
    int bits;
    double hz, rms;  // expected (rms <0: only compared as non-silent)
  } cases[] = {
      {{GD_SYNTH_SINE, 22050, 1.0, 440, 0, 0.5, 0, 0}, 16, 440, 0.5 / std::sqrt(2.0)},
      {{GD_SYNTH_SINE, 11025, 1.0, 1000, 0, 0.8, 0, 0}, 8, 1000, 0.8 / std::sqrt(2.0)},
      {{GD_SYNTH_SQUARE, 22050, 1.0, 200, 0, 0.25, 0, 0}, 16, -1, 0.25},
      {{GD_SYNTH_NOISE, 22050, 1.0, 0, 0, 0.5, 0, 7}, 16, -1, 0.5 / std::sqrt(3.0)},
  };
  for (const Case &c : cases) {
    std::vector<int16_t> s;
    GD_synth(c.spec, &s);
    std::vector<uint8_t> w;
    GD_samples_to_wave(s, c.spec.rate, c.bits, &w);
    std::string path = dir.File("s.wav");
    dir.Write("s.wav", std::string(w.begin(), w.end()));
    auto st = krv_sox::Stat(path);
    EXPECT_NEAR(st["Length (seconds)"], c.spec.seconds, 0.001);
    // The fixed 0.005 comes on top of the 3 %, so the first sine may be off by about 0.016.
    EXPECT_NEAR(st["RMS amplitude"], c.rms, c.rms * 0.03 + 0.005) << c.spec.kind;
    if (c.hz > 0) {
      EXPECT_NEAR(st["Rough frequency"], c.hz, c.hz * 0.02);
    }
  }
  std::vector<int16_t> a, b;
  // Noise must depend on its spec alone, here with seed 42, so that generating a sound twice gives
  // identical samples.
  GD_Synth n{GD_SYNTH_NOISE, 8000, 0.1, 0, 0, 0.5, 0, 42};
  GD_synth(n, &a);
  GD_synth(n, &b);
  EXPECT_EQ(a, b) << "the same seed gives the same noise";
}

TEST(GdSound, EveryNameItsOwnPitch) {
  const char *names[] = {"MGUN02", "TORPEDO", "EXPLO1", "ENGINE", "MENU", "HIT"};
  std::vector<double> seen;
  for (const char *n : names) {
    double hz = GD_pitch_for_name(n);
    EXPECT_GE(hz, 110.0);
    EXPECT_LE(hz, 1100.0);
    // Each pitch is compared with those of all the names before it, so every pair in the list is
    // covered once.
    for (double other : seen) EXPECT_GT(std::fabs(hz - other), 1.0) << n;
    seen.push_back(hz);
  }
  EXPECT_EQ(GD_pitch_for_name("MGUN02"), GD_pitch_for_name("MGUN02"));
}

}  // namespace

// Ambient loops play for the whole level: they are low rumbles, well under
// the other sounds, whatever kind the level's table asked for.
TEST(GdSound, AmbientLoopsAreSoftLowRumbles) {
  // The name decides, with or without an extension: WATERFAL.WAV becomes a rumble too. WINDOW
  // begins like WIND but keeps its square wave, so matching on the first letters would fail here.
  struct Case {
    const char *name;
    GD_SynthKind asked, made;
  } cases[] = {
      {"WIND", GD_SYNTH_NOISE, GD_SYNTH_RUMBLE},      {"WATERFAL.WAV", GD_SYNTH_NOISE, GD_SYNTH_RUMBLE},
      {"MAGMA", GD_SYNTH_SINE, GD_SYNTH_RUMBLE},      {"WINDOW", GD_SYNTH_SQUARE, GD_SYNTH_SQUARE},
      {"EXPLO1", GD_SYNTH_NOISE, GD_SYNTH_NOISE},     {"FIREBALL", GD_SYNTH_SWEEP, GD_SYNTH_SWEEP},
  };
  for (const Case &c : cases) EXPECT_EQ(GD_synth_kind_for(c.name, c.asked), c.made) << c.name;

  krv_test::ScratchDir dir;
  // Only the kind and the amplitude chosen for it change between calls; rate, length, pitch and
  // seed stay the same, so the figures can be compared. Each call overwrites s.wav, which is
  // measured before the next one.
  auto stat = [&](GD_SynthKind kind) {
    GD_Synth spec{kind, 22050, 2.0, 440, 0, GD_synth_amplitude(kind), 0.02, 9};
    std::vector<int16_t> s;
    GD_synth(spec, &s);
    std::vector<uint8_t> w;
    GD_samples_to_wave(s, spec.rate, 16, &w);
    dir.Write("s.wav", std::string(w.begin(), w.end()));
    return krv_sox::Stat(dir.File("s.wav"));
  };
  auto rumble = stat(GD_SYNTH_RUMBLE);
  auto noise = stat(GD_SYNTH_NOISE);
  auto square = stat(GD_SYNTH_SQUARE);
  // Low-passed: its zero crossings come far less often than white noise's.
  EXPECT_LT(rumble["Rough frequency"] * 3, noise["Rough frequency"]);
  EXPECT_LT(rumble["RMS amplitude"], noise["RMS amplitude"]);
  // Softer than the noise, yet not silent.
  EXPECT_GT(rumble["RMS amplitude"], 0.03);
  // No generated sound alone comes near full scale.
  for (auto *st : {&rumble, &noise, &square}) EXPECT_LT((*st)["Maximum amplitude"], 0.45);
}
