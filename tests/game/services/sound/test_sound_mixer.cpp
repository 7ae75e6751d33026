// The per-frame mixer, heard through the dumped stream and measured by sox:
// fading with distance, culling, pan, the player's own sounds, the
// under-water zones, the voice limit and frequency.
#include <cmath>
#include <cstring>

#include "game_start_public.h"
#include "lvl_public.h"
#include "sound_fixture.h"

namespace {

using snd_test::kMs;
using snd_test::SoundTest;

class MixerTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    dump = dir.File("dump.wav");
    PLAT_env_set("KROVANE_AUDIO_DUMP", dump.c_str());
    ASSERT_EQ(SoundInit(), 0);
    PlayerState.Zone = 1;
    // In a level whose every point is open air (outside every level no
    // point has a zone).
    saved_level = CurrentLevel;
    saved_zone = LevelZoneFns[0];
    CurrentLevel = 0;
    LevelZoneFns[0] = [](const float *) { return 1; };
  }
  void TearDown() override {
    CurrentLevel = saved_level;
    LevelZoneFns[0] = saved_zone;
    SoundTest::TearDown();
  }
  int saved_level = -1;
  LevelZoneFn saved_zone = nullptr;
  // Closes the stream so the dump is complete.
  void Finish() {
    SoundShutdown();
    DS_test_reset();
  }
  // Runs the mixer once per 1/30 s for `seconds` of fake time.
  void Run(double seconds) {
    int frames = int(seconds * 30 + 0.5);
    for (int i = 0; i < frames; i++) {
      UpdateSound();
      PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 30);
      GameClock += 1.0f / 30;
    }
  }
  // RMS of one channel (1 left, 2 right) over a time window of the dump.
  double Rms(double from, double len, int channel, const std::string &filter = "") {
    char fx[128];
    std::snprintf(fx, sizeof fx, "trim %.3f %.3f remix %d %s", from, len, channel, filter.c_str());
    return krv_sox::Rms(dump, fx);
  }
  std::string dump;
};

double Db(double a, double b) { return 20 * std::log10(a / b); }

TEST_F(MixerTest, DistanceFadesAndCulls) {
  std::string bank = Bank("m.s97", {{"HUM.WAV", "-r 22050 -b 16 -c 1|synth 1 sine 500 vol 0.5"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  float range = 1000.0f;
  struct Case {
    float distance;
  } cases[] = {{0.0f}, {0.6f}, {0.8f}};
  for (int i = 0; i < 3; i++) {
    float at[3] = {0, 0, cases[i].distance * range};
    int v = LoopSoundAt("HUM", at, 5);
    SetVoiceRange(v, range);
    Run(1.0);
    StartVoice(v, 0);
  }
  Finish();
  double full = Rms(0.1, 0.8, 1), near = Rms(1.1, 0.8, 1), far = Rms(2.1, 0.8, 1);
  // 1 - 0.6 / 1.4 of full loudness is -4285 hundredths of a decibel.
  EXPECT_NEAR(Db(near, full), -42.85, 0.3);
  EXPECT_LT(far, 1e-5) << "culled beyond 0.7 of its range";
}

TEST_F(MixerTest, PanFullyToOneSideAndOnThePlayersVehicle) {
  std::string bank = Bank("p.s97", {{"HUM.WAV", "-r 22050 -b 16 -c 1|synth 1 sine 500 vol 0.5"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  float right_side[3] = {100, 0, 0};
  int v = LoopSoundAt("HUM", right_side, 5);
  Run(1.0);
  StartVoice(v, 0);
  int dummy_vehicle;
  PlayerState.Vehicle = reinterpret_cast<RX_OBI *>(&dummy_vehicle);
  v = LoopSoundOn("HUM", PlayerState.Vehicle, 5);
  SetVoiceFalloff(v, 3);  // no matter: the player's own sounds are at distance 0
  Run(1.0);
  Finish();
  PlayerState.Vehicle = nullptr;
  // To the right, the left channel is lowered by about 3000 hundredths.
  EXPECT_NEAR(Db(Rms(0.1, 0.8, 1), Rms(0.1, 0.8, 2)), -30.0, 0.3);
  EXPECT_NEAR(Db(Rms(1.1, 0.8, 1), Rms(1.1, 0.8, 2)), 0.0, 0.05);
  EXPECT_GT(Rms(1.1, 0.8, 1), 0.3);
}

TEST_F(MixerTest, UnderWaterLevels) {
  std::string bank = Bank("w.s97", {{"HUM.WAV", "-r 22050 -b 16 -c 1|synth 1 sine 500 vol 0.5"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  PlayerState.Zone = 2;
  float at[3] = {0, 0, 0};
  // Mode 1 takes the zone of its position (air, 1); mode 2 the listener's (2).
  struct Case {
    int falloff;
    LONG volume;
  } cases[] = {{1, -1500}, {2, -750}};
  for (const Case &c : cases) {
    int v = LoopSoundAt("HUM", at, 5);
    SetVoiceFalloff(v, c.falloff);
    DS_test_clear_log();
    Run(0.1);
    char want[32];
    std::snprintf(want, sizeof want, "SetVolume(%d)=0", int(c.volume));
    bool seen = false;
    for (const std::string &line : DS_test_log()) seen = seen || line == want;
    EXPECT_TRUE(seen) << c.falloff;
    StartVoice(v, 0);
  }
}

TEST_F(MixerTest, FalloffSlabAndZoneCulling) {
  std::string bank = Bank("z.s97", {{"HUM.WAV", "-r 22050 -b 16 -c 1|synth 1 sine 500"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  PlayerState.Position[1] = 50;
  float slab[3] = {50, 60, 100};  // the player's height is at the low bound
  int v = LoopSoundAt("HUM", slab, 5);
  SetVoiceFalloff(v, 3);
  UpdateSound();
  EXPECT_EQ(Voices[v].distance, 1000000.0f);
  EXPECT_EQ(Voices[v].state, VOICE_CULLED);
  PlayerState.Position[1] = 70;
  UpdateSound();
  EXPECT_EQ(Voices[v].distance, 10.0f);
  EXPECT_EQ(Voices[v].state, VOICE_AUDIBLE);
  // A listener in zone 4 does not hear a voice of the air.
  PlayerState.Zone = 4;
  SetVoiceFalloff(v, 1);
  UpdateSound();
  EXPECT_EQ(Voices[v].state, VOICE_CULLED);
}

// Six tones of distinct pitch, priorities 1 to 6, a limit of 4: the four
// highest are heard (band-pass RMS around each pitch); looping voices
// dropped by the limit come back when places free up.
TEST_F(MixerTest, VoiceLimitKeepsTheHighestPriorities) {
  const int hz[6] = {300, 500, 800, 1200, 1800, 2600};
  std::vector<snd_test::Sound> sounds;
  for (int i = 0; i < 6; i++)
    sounds.push_back({std::string("T").append(std::to_string(i)).append(".WAV"),
                      std::string("-r 22050 -b 16 -c 1|synth 1 sine ").append(std::to_string(hz[i])).append(" vol 0.1")});
  std::string bank = Bank("six.s97", sounds);
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  SetMaxVoices(4);
  float at[3] = {0, 0, 0};
  int voice[6];
  for (int i = 0; i < 6; i++) {
    voice[i] = LoopSoundAt(std::string("T").append(std::to_string(i)).c_str(), at, i + 1);
    ASSERT_GE(voice[i], 0);
  }
  Run(1.0);
  EXPECT_EQ(Voices[voice[0]].state, VOICE_AUDIBLE) << "looping: kept, waiting";
  EXPECT_EQ(Voices[voice[0]].restart, 1);
  StartVoice(voice[5], 0);
  StartVoice(voice[4], 0);
  Run(1.0);
  Finish();
  auto band = [&](int i, double from) {
    char f[64];
    std::snprintf(f, sizeof f, "sinc -n 2048 %d-%d", int(hz[i] * 0.85), int(hz[i] * 1.15));
    return Rms(from, 0.8, 1, f);
  };
  for (int i = 0; i < 6; i++) {
    bool heard_first = i >= 2, heard_second = i < 4;
    if (heard_first) {
      EXPECT_GT(band(i, 0.1), 0.03) << hz[i];
    } else {
      EXPECT_LT(band(i, 0.1), 0.003) << hz[i];
    }
    if (heard_second) {
      EXPECT_GT(band(i, 1.1), 0.03) << hz[i];
    } else {
      EXPECT_LT(band(i, 1.1), 0.003) << hz[i];
    }
  }
}

TEST_F(MixerTest, LimitFreesOneShotsItDrops) {
  std::string bank = Bank("o.s97", {{"T.WAV", "-r 22050 -b 16 -c 1|synth 2 sine 440"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  SetMaxVoices(4);
  float at[3] = {0, 0, 0};
  int voice[6];
  for (int i = 0; i < 6; i++) voice[i] = PlaySoundAt("T", at, i + 1);
  UpdateSound();  // all six start waiting: the four best are played
  GameClock += 0.1f;
  UpdateSound();
  for (int i = 0; i < 6; i++) {
    if (i < 2) {
      // the two lowest were never started: still waiting
      EXPECT_EQ(Voices[voice[i]].restart, 1) << i;
    } else {
      EXPECT_EQ(Voices[voice[i]].restart, 0) << i;
    }
  }
  // A higher one-shot arrives: the lowest sounding one (priority 3) is freed.
  int top = PlaySoundAt("T", at, 9);
  UpdateSound();
  GameClock += 0.1f;
  UpdateSound();
  EXPECT_EQ(Voices[top].restart, 0);
  EXPECT_EQ(Voices[voice[2]].state, VOICE_FREE);
}

// A sound alone at the listener comes out as sox reads its source, resampled
// from 11025 Hz 8-bit stereo to the stream's rate.
TEST_F(MixerTest, SoundAloneComesOutAsSoxReadsItsSource) {
  std::string bank = Bank("s.s97", {{"SRC.WAV", "-r 11025 -b 8 -c 2|synth 1 sine 350 vol 0.5"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  float at[3] = {0, 0, 1};
  ASSERT_GE(PlaySoundAt("SRC", at, 1), 0);
  Run(1.5);
  Finish();
  std::string src = dir.File("SRC.WAV.src.wav");
  EXPECT_NEAR(Rms(0.05, 0.9, 1), krv_sox::Rms(src, "trim 0.05 0.9 remix 1"), 0.01);
  EXPECT_NEAR(Rms(0.05, 0.9, 2), krv_sox::Rms(src, "trim 0.05 0.9 remix 2"), 0.01);
  EXPECT_NEAR(krv_sox::Frequency(dump, "trim 0.05 0.9 remix 1"), krv_sox::Frequency(src, "remix 1"), 8);
  EXPECT_LT(Rms(1.1, 0.3, 1), 1e-5) << "a one-shot ends with its samples";
}

TEST_F(MixerTest, DoubleFrequencyDoublesThePitch) {
  std::string bank = Bank("f.s97", {{"T.WAV", "-r 11025 -b 8 -c 1|synth 1 sine 300 vol 0.5"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  float at[3] = {0, 0, 0};
  int v = LoopSoundAt("T", at, 1);
  Run(1.0);
  SetVoiceFrequency(v, 22050.0f);
  Run(1.0);
  Finish();
  double base = krv_sox::Frequency(dump, "trim 0.1 0.8 remix 1");
  EXPECT_NEAR(base, 300, 10);
  EXPECT_NEAR(krv_sox::Frequency(dump, "trim 1.1 0.8 remix 1"), 2 * base, 20);
}

// A culled one-shot is freed once its playing time has run out: 16-bit
// stereo counts its frames, not its bytes.
TEST_F(MixerTest, CulledOneShotIsFreedWhenItsTimeIsUp) {
  std::string bank = Bank("c.s97", {{"T.WAV", "-r 22050 -b 16 -c 2|synth 1 sine 440"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  float far[3] = {0, 0, 100000};
  int v = PlaySoundAt("T", far, 1);
  UpdateSound();  // culled, waiting; its start time is now
  EXPECT_EQ(Voices[v].state, VOICE_CULLED);
  GameClock += 0.9f;
  UpdateSound();
  EXPECT_EQ(Voices[v].state, VOICE_CULLED);
  GameClock += 0.2f;
  UpdateSound();
  EXPECT_EQ(Voices[v].state, VOICE_FREE);
}

TEST_F(MixerTest, VoiceOnAnObjectThatHasGoneIsFreed) {
  std::string bank = Bank("g.s97", {{"T.WAV", "-r 22050 -b 16 -c 1|synth 1 sine 440"}});
  ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  int not_an_object;
  int v = LoopSoundOn("T", &not_an_object, 1);
  ASSERT_GE(v, 0);
  UpdateSound();
  EXPECT_EQ(Voices[v].state, VOICE_FREE);
  EXPECT_EQ(FindSound("T", nullptr)->use_count, 0);
}

}  // namespace
