// Sound start-up and shut-down, and sound banks: .s97 files of named WAVE
// images, read eagerly (every sound a buffer at once) or lazily (only the
// directory; a sound's samples are read when it is first played).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "g_file.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "svc_sound_local.h"

// Loads banks of WAVE sounds into DirectSound buffers and owns what must be released again.
// SoundInit creates the device, which SND_make_buffer needs, so it has to run before buffers are
// made. LoadSoundBank checks a file's directory first, then either builds the buffers at once or
// notes where the samples lie for SND_load_lazy. Voices point into the entry arrays, so
// UnloadSoundBanks and snd_release_all clear the voices on a bank's sounds before freeing them.
// FindSound and SND_bank_of search the same bank table, by name and by address.
Voice Voices[SND_VOICES];
SoundBank *SoundBanks;
int SoundBankCount;
IDirectSound *SoundDevice;
IDirectSoundBuffer *PrimaryBuffer;

namespace {

uint32_t snd_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t snd_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

// The sound's name: the name field up to its first '.', which must lie in
// the first 12 bytes.
int snd_name(const uint8_t *field, char *out) {
  for (int i = 0; i < 12; i++) {
    if (field[i] == '.') {
      std::memcpy(out, field, size_t(i));
      out[i] = 0;
      return 0;
    }
  }
  return -1;
}

// Offsets count from the "fmt" tag: four tag bytes, a four-byte chunk size, then the fields. The
// format code at 8 is passed over, and SND_make_buffer declares the samples PCM regardless.
SND_Format snd_format_at(const uint8_t *f) {
  return SND_Format{snd_u16(f + 10), snd_u32(f + 12), snd_u32(f + 16), snd_u16(f + 20),
                    snd_u16(f + 22)};
}

long snd_find(const uint8_t *p, long from, long end, const char *tag, long n) {
  for (long i = from; i + n <= end; i++)
    if (std::memcmp(p + i, tag, size_t(n)) == 0) return i;
  return -1;
}

// A buffer from a WAVE image in memory; every read stays inside the image.
int32_t snd_buffer_from_wave(SoundEntry *e, const uint8_t *w, long len) {
  long f = snd_find(w, 0, len, "fmt", 3);
  if (f < 0 || f + 24 > len) return 0;
  SND_Format fmt = snd_format_at(w + f);
  long d = snd_find(w, f + 24, len, "data", 4);
  if (d < 0 || d + 8 > len) return 0;
  uint32_t length = snd_u32(w + d + 4);
  // Comparing with what remains after the eight-byte chunk header keeps the copy inside the image:
  // with len 1000 and d 36, a length over 956 is refused.
  if (length > uint32_t(len - (d + 8))) return 0;
  return SND_make_buffer(e, fmt, length, w + d + 8, nullptr);
}

// The directory of a bank: N offsets (N = first / 4) and the file length
// after them. Refused when it does not describe sounds inside the file,
// each at least as long as its name field.
int snd_check_directory(const uint32_t *offsets, int n, long file_length) {
  // With offsets 8 and 100 in a 150-byte file the sounds take 92 and 50 bytes and pass; a second
  // offset of 140 leaves 10, under the 14 of the name field, and fails.
  for (int i = 0; i < n; i++) {
    if (offsets[i] > uint32_t(file_length)) return -1;
    uint32_t next = i + 1 < n ? offsets[i + 1] : uint32_t(file_length);
    // The order test comes first because the subtraction is unsigned: a smaller next offset would
    // wrap to a huge length and pass.
    if (next < offsets[i] || next - offsets[i] < uint32_t(SND_NAME_FIELD)) return -1;
  }
  return 0;
}

int snd_read_offsets(FILE *file, long file_length, uint32_t first, uint32_t **out) {
  // The first sound starts where the directory stops, so its offset gives the count: 12 means
  // three four-byte offsets. On success the caller owns the array and must free it.
  int n = int(first / 4);
  uint32_t *offsets = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * size_t(n)));
  if (!offsets) return -1;
  std::fseek(file, 0, SEEK_SET);
  for (int i = 0; i < n; i++) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4) {
      std::free(offsets);
      return -1;
    }
    offsets[i] = snd_u32(b);
  }
  if (snd_check_directory(offsets, n, file_length) != 0) {
    std::free(offsets);
    return -1;
  }
  *out = offsets;
  return n;
}

int snd_read_eager(SoundBank *bank, const uint32_t *offsets, long file_length) {
  size_t len = 0;
  uint8_t *image = static_cast<uint8_t *>(ReadWholeFile(bank->path, &len));
  if (!image) return 0;
  if (long(len) != file_length) {  // the file changed under us
    std::free(image);
    return 0;
  }
  int ok = 1;
  for (int i = 0; i < bank->count && ok; i++) {
    SoundEntry *e = &bank->entries[i];
    if (snd_name(image + offsets[i], e->name) != 0) {
      ok = 0;
      break;
    }
    uint32_t end = i + 1 < bank->count ? offsets[i + 1] : uint32_t(file_length);
    long wave = long(end - offsets[i]) - SND_NAME_FIELD;
    e->wave_length = int32_t(wave);
    e->data_length = snd_buffer_from_wave(e, image + offsets[i] + SND_NAME_FIELD, wave);
    if (e->data_length == 0) ok = 0;
  }
  std::free(image);
  return ok;
}

int snd_read_lazy(SoundBank *bank, FILE *file, const uint32_t *offsets, long file_length) {
  for (int i = 0; i < bank->count; i++) {
    SoundEntry *e = &bank->entries[i];
    uint8_t field[SND_NAME_FIELD];
    if (std::fseek(file, long(offsets[i]), SEEK_SET) != 0 ||
        std::fread(field, 1, SND_NAME_FIELD, file) != size_t(SND_NAME_FIELD))
      return 0;
    if (snd_name(field, e->name) != 0) return 0;
    uint32_t end = i + 1 < bank->count ? offsets[i + 1] : uint32_t(file_length);
    // An offset of 100 with the next at 400 gives a length of 286 from position 114; SND_load_lazy
    // searches just that range.
    e->wave_length = int32_t(end - offsets[i] - SND_NAME_FIELD);
    e->lazy = 1;
    e->file_position = long(offsets[i]) + SND_NAME_FIELD;
  }
  return 1;
}

void snd_release_entry(SoundEntry *e) {
  if (e->buffer) e->buffer->Release();
  e->buffer = nullptr;
}

// Every voice's buffer, every sound's buffer and entry array, the bank
// array, the primary buffer and the device; no bank is left behind.
void snd_release_all() {
  for (Voice &v : Voices) {
    if (v.buffer) v.buffer->Release();
    v = Voice{};
  }
  for (int b = 0; b < SoundBankCount; b++) {
    for (int i = 0; i < SoundBanks[b].count; i++) snd_release_entry(&SoundBanks[b].entries[i]);
    delete[] SoundBanks[b].entries;
  }
  delete[] SoundBanks;
  SoundBanks = nullptr;
  SoundBankCount = 0;
  if (PrimaryBuffer) PrimaryBuffer->Release();
  PrimaryBuffer = nullptr;
  if (SoundDevice) SoundDevice->Release();
  SoundDevice = nullptr;
}

}  // namespace

int SND_load_lazy(SoundBank *bank, SoundEntry *e);

// The entry changes only after the new buffer is filled and unlocked, so a failure leaves its
// earlier buffer in place. With samples null, reading starts at the file's current position, which
// the caller must have set to the first sample.
int32_t SND_make_buffer(SoundEntry *e, const SND_Format &f, uint32_t length,
                        const uint8_t *samples, void *file) {
  WAVEFORMATEX wf{WAVE_FORMAT_PCM, f.channels, f.rate, f.average, f.block_align, f.bits, 0};
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0xEA, length, 0, &wf};
  IDirectSoundBuffer *b = nullptr;
  HRESULT r = SoundDevice ? SoundDevice->CreateSoundBuffer(&desc, &b, nullptr) : DSERR_INVALIDCALL;
  if (r != DS_OK || !b) {
    std::printf("ERROR createbuffer snd %x\n", unsigned(r));
    return 0;
  }
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A lock from offset 0 over the whole length does not wrap, so the first span takes all the
  // bytes and the second stays unused.
  if (b->Lock(0, length, &p1, &n1, &p2, &n2, 0) != DS_OK) {
    std::printf("ERROR lock snd\n");
    b->Release();
    return 0;
  }
  bool filled = true;
  if (samples) std::memcpy(p1, samples, n1);
  else filled = std::fread(p1, 1, n1, static_cast<FILE *>(file)) == n1;
  if (b->Unlock(p1, n1, p2, n2) != DS_OK) {
    std::printf("ERROR unlock\n");
    b->Release();
    return 0;
  }
  // A short read is acted on only here, since the buffer must be unlocked whether or not it was
  // filled.
  if (!filled) {
    b->Release();
    return 0;
  }
  snd_release_entry(e);
  e->buffer = b;
  e->block_align = f.block_align;
  return int32_t(length);
}

Voice *SND_voice(int index) {
  if (!SoundEnabled || index < 0 || index >= SND_VOICES) return nullptr;
  return &Voices[index];
}

int SoundInit() {
  GAME_trace("SoundInit");
  if (!SoundEnabled) return 0;
  snd_release_all();  // a second start-up begins from nothing, leaking nothing
  if (DirectSoundCreate(nullptr, &SoundDevice, nullptr) != DS_OK) {
    std::printf("ERROR: sound initialization problem.\n");
    SoundDevice = nullptr;
    SoundEnabled = 0;
    return -1;
  }
  // Setting the primary buffer's format below needs at least the priority level; a refusal here is
  // only printed.
  if (SoundDevice->SetCooperativeLevel(static_cast<HWND>(MainWindow), DSSCL_PRIORITY) != DS_OK)
    std::printf("ERROR set cooperative\n");
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  HRESULT r = SoundDevice->CreateSoundBuffer(&desc, &PrimaryBuffer, nullptr);
  if (r != DS_OK) {
    std::printf("ERROR create primary buffer %x\n", unsigned(r));
    std::printf("ERROR couldnt create primary buffer\n");
    PrimaryBuffer = nullptr;
    return -1;
  }
  // Stereo 16-bit frames take 2 × 2 = 4 bytes, and 22050 × 4 = 88200 bytes a second.
  WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  r = PrimaryBuffer->SetFormat(&wf);
  if (r != DS_OK) {
    std::printf("ERROR set format primary buffer %x\n", unsigned(r));
    std::printf("ERROR couldnt create primary buffer\n");
    return -1;
  }
  return 0;
}

int SoundShutdown() {
  GAME_trace("SoundShutdown");
  // SoundEnabled is not tested, so what exists is released even when sound has been switched off.
  snd_release_all();
  return 0;
}

int LoadSoundBank(const char *path, int group_mask, int eager) {
  GAME_trace("LoadSoundBank");
  // 127 characters and the terminator just fill SoundBank's path, which strcpy writes below.
  if (!SoundEnabled || !path || std::strlen(path) > size_t(SND_PATH_MAX)) return 0;
  FILE *file = PLAT_fopen(path, "rb");
  if (!file) return 0;
  long length = -1;
  uint8_t head[4];
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length < 4 || length > GAME_FILE_MAX || std::fseek(file, 0, SEEK_SET) != 0 ||
      std::fread(head, 1, 4, file) != 4) {
    std::fclose(file);
    return 0;
  }
  uint32_t first = snd_u32(head);
  uint32_t *offsets = nullptr;
  int n = first >= 4 && first <= uint32_t(length) ? snd_read_offsets(file, length, first, &offsets)
                                                  : -1;
  if (n < 1) {
    std::fclose(file);
    return 0;
  }
  // Growing moves the bank records, so a SoundBank pointer does not outlast a load; the entry
  // arrays stay where they are, and so the voices' SoundEntry pointers remain good.
  SoundBank *grown = new SoundBank[size_t(SoundBankCount) + 1];
  for (int i = 0; i < SoundBankCount; i++) grown[i] = SoundBanks[i];
  delete[] SoundBanks;
  SoundBanks = grown;
  SoundBank *bank = &SoundBanks[SoundBankCount++];
  *bank = SoundBank{};
  std::strcpy(bank->path, path);
  bank->group_mask = group_mask;
  bank->count = n;
  // The parentheses zero the entries, so those a failed read never reached have a null buffer when
  // they are released.
  bank->entries = new SoundEntry[size_t(n)]();
  int ok = eager ? snd_read_eager(bank, offsets, length) : snd_read_lazy(bank, file, offsets, length);
  std::fclose(file);
  std::free(offsets);
  if (!ok && DebugPrints) std::printf("sound bank %s: a sound could not be read\n", path);
  return ok;
}

int UnloadSoundBanks(int group_mask) {
  GAME_trace("UnloadSoundBanks");
  if (!SoundEnabled) return 0;
  int kept = 0;
  for (int b = 0; b < SoundBankCount; b++) {
    SoundBank *bank = &SoundBanks[b];
    // One shared bit is enough to unload a bank: a mask of 6 takes groups 2 and 4 and keeps 1.
    // Kept banks slide down over the gaps, in order.
    if (!(bank->group_mask & group_mask)) {
      SoundBanks[kept++] = *bank;
      continue;
    }
    // Voices on these sounds let go first, persistent ones too: they would
    // keep pointers into the entries freed here.
    for (Voice &v : Voices) {
      if (!v.sound || v.sound < bank->entries || v.sound >= bank->entries + bank->count) continue;
      if (v.state != VOICE_FREE) SND_voice_free(&v);
      if (v.buffer) v.buffer->Release();
      v.buffer = nullptr;
      v.sound = nullptr;
    }
    for (int i = 0; i < bank->count; i++) snd_release_entry(&bank->entries[i]);
    delete[] bank->entries;
  }
  SoundBankCount = kept;
  if (SoundBankCount == 0) {
    delete[] SoundBanks;
    SoundBanks = nullptr;
  }
  return 0;
}

// Banks are searched in load order, so the earliest loaded of two equal names wins. A non-null
// out_bank_path needs room for 128 bytes.
SoundEntry *FindSound(const char *name, char *out_bank_path) {
  if (!name) return nullptr;
  for (int b = 0; b < SoundBankCount; b++) {
    for (int i = 0; i < SoundBanks[b].count; i++) {
      SoundEntry *e = &SoundBanks[b].entries[i];
      if (e->name[0] != name[0] || (name[0] && e->name[1] != name[1])) continue;
      if (std::strcmp(e->name, name) != 0) continue;
      if (out_bank_path) std::strcpy(out_bank_path, SoundBanks[b].path);
      return e;
    }
  }
  return nullptr;
}

SoundBank *SND_bank_of(const SoundEntry *e) {
  for (int b = 0; b < SoundBankCount; b++)
    if (e >= SoundBanks[b].entries && e < SoundBanks[b].entries + SoundBanks[b].count)
      return &SoundBanks[b];
  return nullptr;
}
