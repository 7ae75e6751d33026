// Shared set-up of the game's sound tests: a fresh DirectSound stand-in and
// sound module, fake time, a scratch directory, and banks made by our
// writer from WAV files made by sox.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsound_testhooks.h"
#include "game_public.h"
#include "game_start_public.h"
#include "gd_sound.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "sox_probe.h"
#include "svc_public.h"
#include "svc_sound_local.h"
#include "winmm_testhooks.h"

namespace snd_test {

constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;

struct Sound {
  std::string file_name;  // stored in the name field, e.g. "TONE.WAV"
  std::string sox;        // sox format and effects: "-r 22050 -b 16 -c 1|synth 1 sine 440"
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS_test_reset();
    WMM_test_reset();
    std::memset(&PlayerState, 0, sizeof PlayerState);
    GameClock = 10.0f;
    SoundEnabled = 1;
    SetMaxVoices(32);
  }
  void TearDown() override {
    SoundShutdown();
    UnloadSoundBanks(7);
    SoundEnabled = 1;
    DS_test_reset();
    WMM_test_reset();
    PLAT_env_set("KROVANE_AUDIO_DUMP", nullptr);
    PLAT_env_set("KROVANE_CD", nullptr);
  }
  // A WAV made by sox: "format|effects".
  std::vector<uint8_t> SoxWave(const std::string &spec, const std::string &name = "w.wav") {
    size_t bar = spec.find('|');
    std::string path = dir.File(name);
    krv_sox::Run("sox -n " + spec.substr(0, bar) + " " + path + " " + spec.substr(bar + 1));
    std::string bytes = krv_test::ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // A bank file of sox-made sounds; its path.
  std::string Bank(const std::string &name, const std::vector<Sound> &sounds) {
    std::vector<std::vector<uint8_t>> waves;
    for (const Sound &s : sounds) waves.push_back(SoxWave(s.sox, s.file_name + ".src.wav"));
    std::vector<GD_S97Sound> list;
    for (size_t i = 0; i < sounds.size(); i++)
      list.push_back(GD_S97Sound{sounds[i].file_name.c_str(), waves[i].data(), waves[i].size()});
    std::vector<uint8_t> bank;
    EXPECT_EQ(GD_write_s97(list.data(), int(list.size()), &bank), 0);
    return Write(name, bank);
  }
  std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) {
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.File(name);
  }
  krv_test::FakeClock clock{1000 * kMs};
  krv_test::ScratchDir dir;
};

}  // namespace snd_test
