// Sound bank reading over arbitrary bytes: the bank is read eagerly, then
// lazily, and every sound of the lazy bank is played so that its samples
// are read from the file block by block.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dsound_testhooks.h"
#include "svc_public.h"
#include "svc_sound_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = "/tmp/krv_fuzz_sound_bank_" + std::to_string(getpid()) + ".s97";
  static bool started = (SoundEnabled = 1, SoundInit() == 0);
  if (!started) return 0;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  LoadSoundBank(path.c_str(), 1, 1);
  UnloadSoundBanks(1);
  if (LoadSoundBank(path.c_str(), 2, 0) == 1 && SoundBankCount > 0) {
    SoundBank *bank = &SoundBanks[SoundBankCount - 1];
    float at[3] = {0, 0, 0};
    for (int i = 0; i < bank->count && i < 64; i++) PlaySoundAt(bank->entries[i].name, at, 1);
    UpdateSound();
  }
  UnloadSoundBanks(7);
  std::remove(path.c_str());
  return 0;
}
