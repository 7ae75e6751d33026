// The 64 voices: claiming, describing and stopping them, and the play
// operations. A play only claims and describes a voice; the per-frame mixer
// starts it.
#include <cmath>
#include <cstring>

#include "svc_sound_local.h"
#include "game_start_public.h"
#include "rx_db_public.h"

// Runs the table of sound voices through claim, description and release. AllocateVoice resets a
// free slot, AssignVoiceSound gives it a duplicate of the sound's buffer, and StartVoice marks it
// for restart; the play functions chain these, then place the voice or tie it to an object. An
// assigned voice holds one count on its sound entry, so it has to be let go through StartVoice or
// SND_voice_free. A freed slot may keep its buffer until it is claimed again or the level's voices
// are released.
SoundBank *SND_bank_of(const SoundEntry *e);

namespace {

int snd_max_voices = 32;
SoundEntry *snd_once_guard;  // set only inside PlaySoundOnce

// Releases a voice's buffer and forgets it at once, so it is never released twice.
void snd_drop_buffer(Voice *v) {
  if (v->buffer) v->buffer->Release();
  v->buffer = nullptr;
}

}  // namespace

int SND_max_voices() { return snd_max_voices; }

// Callers test for VOICE_FREE first: the sound pointer stays set, so a second call would take
// another count off the entry.
void SND_voice_free(Voice *v) {
  if (v->buffer) v->buffer->Stop();
  v->state = VOICE_FREE;
  SoundEntry *e = v->sound;
  if (!e) return;
  e->use_count--;
  // The last user of a lazy sound gives its samples back; the null entry buffer is what makes
  // AssignVoiceSound load them again.
  if (e->use_count <= 0 && e->lazy) {
    snd_drop_buffer(v);
    if (e->buffer) e->buffer->Release();
    e->buffer = nullptr;
    e->data_length = 0;
  }
}

int AllocateVoice(int *out_index) {
  if (out_index) *out_index = -1;
  if (!SoundEnabled) return -1;
  // With the guard set, a voice already audible with that sound refuses the claim, whichever
  // object it plays on.
  if (snd_once_guard) {
    for (const Voice &v : Voices)
      if (v.state == VOICE_AUDIBLE && v.sound == snd_once_guard) return -1;
  }
  for (int i = 0; i < SND_VOICES; i++) {
    Voice *v = &Voices[i];
    if (v->state != VOICE_FREE) continue;
    // A freed voice can still hold a buffer, and the reset below would lose the pointer without
    // releasing it.
    snd_drop_buffer(v);
    *v = Voice{};
    v->state = VOICE_AUDIBLE;
    v->zone = 1;
    v->falloff = 1;
    v->loops = 1;
    v->restart = 1;
    v->volume = v->base_volume = 1.0f;
    v->range = 25000.0f;
    if (out_index) *out_index = i;
    return 0;
  }
  return -1;
}

int AssignVoiceSound(int voice, const char *name) {
  Voice *v = SND_voice(voice);
  if (!v || !SoundDevice) return -1;
  SoundEntry *e = FindSound(name, nullptr);
  if (!e) return -1;
  if (e->lazy && !e->buffer) {
    SoundBank *bank = SND_bank_of(e);
    if (!bank || SND_load_lazy(bank, e) != 0) return -1;
  }
  if (!e->buffer) return -1;
  // Each voice plays its own duplicate, which shares the samples but keeps a separate play
  // position and frequency.
  IDirectSoundBuffer *copy = nullptr;
  if (SoundDevice->DuplicateSoundBuffer(e->buffer, &copy) != DS_OK || !copy) {
    if (e->lazy && e->use_count <= 0) {  // nobody holds it: give the samples back
      e->buffer->Release();
      e->buffer = nullptr;
      e->data_length = 0;
    }
    return -1;
  }
  // Counted only once the duplicate exists, so no failure above leaves the count raised.
  e->use_count++;
  snd_drop_buffer(v);
  v->buffer = copy;
  v->sound = e;
  DWORD hz = 0;
  copy->GetFrequency(&hz);
  v->frequency = int32_t(hz);
  return 0;
}

// Exactly 1 starts the voice and any other value frees it. A voice that is already free is left
// alone, which keeps its sound from being counted down twice.
int StartVoice(int voice, int start) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  if (start == 1) {
    if (!v->sound || !v->buffer) return -1;
    v->restart = 1;
    v->state = VOICE_AUDIBLE;
    return 0;
  }
  if (v->state == VOICE_FREE) return 0;
  SND_voice_free(v);
  return 0;
}

int StopVoice(int voice) { return StartVoice(voice, 0); }

int SetVoiceVolume(int voice, float volume) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  v->volume = v->base_volume = volume;
  return voice;
}

int SetVoiceFrequency(int voice, float hertz) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  if (!(hertz >= 100.0f)) hertz = 100.0f;  // NaN too
  if (hertz > 100000.0f) hertz = 100000.0f;
  int32_t hz = int32_t(hertz);
  // A buffer takes the new rate at once. AssignVoiceSound overwrites the stored rate with the
  // buffer's own, so the sound has to be given first.
  if (v->buffer) v->buffer->SetFrequency(DWORD(hz));
  v->frequency = hz;
  return voice;
}

namespace {

template <typename T>
int snd_set(int voice, T Voice::*field, T value) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  v->*field = value;
  return voice;
}

}  // namespace

int SetVoiceRange(int voice, float r) { return snd_set(voice, &Voice::range, r); }
int SetVoiceFalloff(int voice, int mode) { return snd_set(voice, &Voice::falloff, mode); }
int SetVoiceLoops(int voice, int n) { return snd_set(voice, &Voice::loops, n); }
int SetVoicePriority(int voice, int p) { return snd_set(voice, &Voice::priority, p); }
int SetVoiceZone(int voice, int mask) { return snd_set(voice, &Voice::zone, mask); }
int SetVoicePersistent(int voice, int flag) { return snd_set(voice, &Voice::persistent, flag); }

int GetVoiceZone(int voice) {
  Voice *v = SND_voice(voice);
  return v ? v->zone : 0;
}

int SetVoicePosition(int voice, const float *point) {
  Voice *v = SND_voice(voice);
  if (!v || !point) return -1;
  // A fixed point replaces an attachment, so the old object and its id are forgotten.
  v->object = nullptr;
  v->object_id = 0;
  std::memcpy(v->position, point, sizeof v->position);
  return voice;
}

int AttachVoice(int voice, void *instance) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  v->object = static_cast<RX_OBI *>(instance);
  int id = 0;
  if (v->object) RX_obi_inq_id(v->object, &id);
  v->object_id = id;
  return voice;
}

int GetVoiceInfo(int voice, int *out_state, char *out_name) {
  Voice *v = SND_voice(voice);
  if (!v) return -1;
  if (out_state) *out_state = v->state;
  if (out_name) std::strcpy(out_name, v->sound ? v->sound->name : "");
  return voice;
}

namespace {

// Claims a voice and gives it the sound; the voice stays claimed but free
// when the sound cannot be given.
int snd_claim(const char *name, int priority) {
  int voice = -1;
  if (AllocateVoice(&voice) != 0) return -1;
  if (AssignVoiceSound(voice, name) != 0) {
    // The failed assignment took no count, so the state is reset directly and not through
    // SND_voice_free.
    Voices[voice].state = VOICE_FREE;
    return -1;
  }
  StartVoice(voice, 1);
  Voices[voice].priority = priority;
  return voice;
}

}  // namespace

int PlaySoundAt(const char *name, const float *point, int priority) {
  if (!SoundEnabled || !point) return -1;
  int voice = snd_claim(name, priority);
  if (voice >= 0) SetVoicePosition(voice, point);
  return voice;
}

int LoopSoundAt(const char *name, const float *point, int priority) {
  return SetVoiceLoops(PlaySoundAt(name, point, priority), -1);
}

int PlaySoundOn(const char *name, void *object, int priority) {
  if (!SoundEnabled) return -1;
  int voice = snd_claim(name, priority);
  if (voice >= 0) AttachVoice(voice, object);
  return voice;
}

int LoopSoundOn(const char *name, void *object, int priority) {
  return SetVoiceLoops(PlaySoundOn(name, object, priority), -1);
}

int PlaySoundOnce(const char *name, void *object, int priority) {
  if (!SoundEnabled) return -1;
  SoundEntry *e = FindSound(name, nullptr);
  if (!e) return -1;
  // AllocateVoice reads this guard further down the call. It has to be cleared again before
  // returning, or later plays of the same sound would be refused too.
  snd_once_guard = e;
  int voice = PlaySoundOn(name, object, priority);
  snd_once_guard = nullptr;
  return voice;
}

// A null object matches the claimed voices that have none, such as those placed at a point.
int StopObjectSounds(void *object) {
  if (!SoundEnabled) return 0;
  for (int i = 0; i < SND_VOICES; i++)
    if (Voices[i].state != VOICE_FREE && Voices[i].object == object) StartVoice(i, 0);
  return 0;
}

int StopLevelVoices() {
  if (!SoundEnabled) return 0;
  for (int i = 0; i < SND_VOICES; i++)
    if (Voices[i].state != VOICE_FREE && !Voices[i].persistent) StartVoice(i, 0);
  return 0;
}

int ReleaseLevelVoices() {
  GAME_trace("ReleaseLevelVoices");
  if (!SoundEnabled) return 0;
  for (Voice &v : Voices) {
    if (!v.buffer || v.persistent) continue;
    if (v.state != VOICE_FREE) SND_voice_free(&v);  // its sound's use count too
    // Freeing the last user of a lazy sound has already dropped the buffer, hence the second test.
    if (v.buffer) v.buffer->Stop();
    snd_drop_buffer(&v);
    v = Voice{};
  }
  return 0;
}

int SetMaxVoices(int n) {
  snd_max_voices = n < 0 ? 0 : (n > SND_VOICES ? SND_VOICES : n);
  return 0;
}

float SafeAtan2(float y, float x) {
  // Callers pass negated differences, and atan2 of 0 and -0.0 is pi, not 0; this makes a zero
  // vector give 0 whatever its signs.
  if (y == 0.0f && x == 0.0f) return 0.0f;
  return std::atan2(y, x);
}
