// Internals of the sound module: banks and their sounds, the voice table.
#pragma once

#include <cstdint>

#include "dsound.h"
#include "svc_public.h"

struct RX_OBI;

constexpr int SND_VOICES = 64;
constexpr int SND_NAME_FIELD = 14;
constexpr int SND_PATH_MAX = 127;

struct SoundEntry {
  char name[16];
  int32_t data_length;    // bytes of samples; 0 until a lazy sound is loaded
  int32_t wave_length;    // bytes of its WAVE image in the bank
  int32_t block_align;    // bytes per sample frame, from its format
  IDirectSoundBuffer *buffer;
  int32_t lazy;
  int32_t use_count;
  long file_position;     // of its WAVE image (lazy banks)
};

struct SoundBank {
  char path[SND_PATH_MAX + 1];
  int32_t group_mask;
  int32_t count;
  SoundEntry *entries;
};

enum { VOICE_FREE = 0, VOICE_AUDIBLE = 1, VOICE_CULLED = 2 };

struct Voice {
  int32_t state;
  int32_t zone;
  int32_t priority;
  float start_time;
  float distance;
  float relative[3];
  SoundEntry *sound;
  int32_t falloff;
  int32_t loops;
  int32_t restart;
  float volume;
  float base_volume;
  int32_t frequency;
  float range;
  int32_t persistent;
  RX_OBI *object;
  int32_t object_id;     // the object's id when attached; a different id means it has gone
  float position[3];
  IDirectSoundBuffer *buffer;
};

extern Voice Voices[SND_VOICES];
extern SoundBank *SoundBanks;
extern int SoundBankCount;
extern IDirectSound *SoundDevice;
extern IDirectSoundBuffer *PrimaryBuffer;

// The voice record for an index, or null for one outside 0..63 or while
// sound is off.
Voice *SND_voice(int index);
// A voice lets go of its sound: the use count drops, and the last user of a
// lazy sound releases both buffers. Leaves the voice free.
void SND_voice_free(Voice *v);
// Creates a sound's buffer from its format fields and fills it from
// `samples` (or from `file`, when samples is null). Returns the data length,
// 0 on failure (with the message printed).
struct SND_Format {
  uint16_t channels;
  uint32_t rate;
  uint32_t average;
  uint16_t block_align;
  uint16_t bits;
};
int32_t SND_make_buffer(SoundEntry *e, const SND_Format &f, uint32_t length,
                        const uint8_t *samples, void *file);
int SND_load_lazy(SoundBank *bank, SoundEntry *e);
