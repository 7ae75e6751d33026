// Sound as the game core calls it. This build has no sound device behind
// the game: start-up says so once, and every call that would make a sound
// reports that nothing played (voice -1) rather than pretending.

#include <cstdio>

#include "game_start_public.h"
#include "svc_public.h"

namespace {

int svc_sound_warned;

void svc_sound_note() {
  if (svc_sound_warned) return;
  svc_sound_warned = 1;
  std::fprintf(stderr, "Krovane: sound: no sound device in this build; the game runs silent\n");
}

}  // namespace

int SoundInit() {
  GAME_trace("SoundInit");
  svc_sound_note();
  return 0;
}

int LoadSoundBank(const char *path, int group_mask, int eager) {
  (void)group_mask;
  (void)eager;
  GAME_trace("LoadSoundBank");
  if (DebugPrints) std::printf("sound bank %s not loaded: no sound device\n", path ? path : "");
  return 0;
}

int UnloadSoundBanks(int) {
  GAME_trace("UnloadSoundBanks");
  return 0;
}

int SoundShutdown() {
  GAME_trace("SoundShutdown");
  return 0;
}

int UpdateSound() { return 0; }
int PlaySoundOn(const char *name, void *, int) {
  GAME_trace(name);
  return -1;
}
int PlaySoundAt(const char *name, const float *, int) {
  GAME_trace(name);
  return -1;
}
int SetVoiceFrequency(int voice, int) { return voice; }
int SetVoiceRange(int voice, float) { return voice; }
int SetVoiceFalloff(int voice, int) { return voice; }
int StartVoice(int, int) { return -1; }
int StopVoice(int) { return 0; }
int StopLevelVoices() { return 0; }
int ReleaseLevelVoices() {
  GAME_trace("ReleaseLevelVoices");
  return 0;
}
