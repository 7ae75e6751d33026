// Speed of the once-a-frame sound update with every voice busy: 64 voices,
// half on moving points and half looping, more than the mixer may play at
// once, so that culling, the zone rules and the priority sort all run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "dsound_testhooks.h"
#include "game_public.h"
#include "game_start_public.h"
#include "gd_sound.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"

namespace {

// A bank of eight one-second tones written by our own writer.
std::string WriteBank() {
  static const char *names[] = {"A.WAV", "B.WAV", "C.WAV", "D.WAV",
                                "E.WAV", "F.WAV", "G.WAV", "H.WAV"};
  std::vector<std::vector<uint8_t>> waves(8);
  std::vector<GD_S97Sound> list;
  for (int i = 0; i < 8; i++) {
    std::vector<int16_t> samples;
    GD_synth(GD_Synth{GD_SYNTH_SINE, 22050, 1.0, 220.0 + 55 * i, 0, 0.5, 0.01, 1}, &samples);
    GD_samples_to_wave(samples, 22050, 16, &waves[i]);
    list.push_back(GD_S97Sound{names[i], waves[i].data(), waves[i].size()});
  }
  std::vector<uint8_t> bank;
  GD_write_s97(list.data(), 8, &bank);
  std::string path = "/tmp/krv_bench_sound_" + std::to_string(getpid()) + ".s97";
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(bank.data(), 1, bank.size(), f);
  std::fclose(f);
  return path;
}

void BM_UpdateSound(benchmark::State &state) {
  // The mixer alone: no sound card, no display.
  PLAT_env_set("KROVANE_DISPLAY", "0");
  PLAT_clock_use_fake(1000 * (PLAT_CLOCK_FREQUENCY / 1000));
  DS_test_reset();
  std::memset(&PlayerState, 0, sizeof PlayerState);
  PlayerState.Zone = 1;
  SoundEnabled = 1;
  SetMaxVoices(int(state.range(0)));
  SoundInit();
  std::string bank = WriteBank();
  LoadSoundBank(bank.c_str(), 1, 1);
  CurrentLevel = 0;
  LevelZoneFns[0] = [](const float *p) { return p[0] < 0 ? 2 : 1; };
  static const char *sounds[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (int i = 0; i < 64; i++) {
    float at[3] = {float(i * 37 % 200) - 100, 0, float(i * 53 % 300)};
    if (i % 2) LoopSoundAt(sounds[i % 8], at, i % 10);
    else PlaySoundAt(sounds[i % 8], at, i % 10);
  }
  float t = 0;
  for (auto _ : state) {
    // The listener walks about so that voices pass in and out of range.
    t += 1.0f / 30;
    PlayerState.Position[0] = 80.0f * (t - int(t)) - 40.0f;
    GameClock = t;
    benchmark::DoNotOptimize(UpdateSound());
  }
  SoundShutdown();
  UnloadSoundBanks(7);
  DS_test_reset();
  unlink(bank.c_str());
  PLAT_clock_use_real();
}
BENCHMARK(BM_UpdateSound)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
