// Loading a lazy bank's sound on first use: the WAVE image is searched in
// 1024-byte blocks straight from the file, overlapping so that a tag split
// between two blocks is found, and never past the image's end.
#include <cstdio>
#include <cstring>

#include "plat_public.h"
#include "svc_sound_local.h"

namespace {

constexpr long SND_BLOCK = 1024;

// Position of `tag` in the file between from and end (exclusive), or -1.
long snd_find_in_file(FILE *f, long from, long end, const char *tag, long n) {
  uint8_t block[SND_BLOCK];
  long at = from;
  while (end - at >= n) {
    long want = end - at < SND_BLOCK ? end - at : SND_BLOCK;
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(block, 1, size_t(want), f) != size_t(want))
      return -1;
    for (long i = 0; i + n <= want; i++)
      if (std::memcmp(block + i, tag, size_t(n)) == 0) return at + i;
    if (at + want >= end) return -1;
    at += want - (n - 1);  // back over a tag that may run into the next block
  }
  return -1;
}

uint32_t snd_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t snd_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int SND_load_lazy(SoundBank *bank, SoundEntry *e) {
  FILE *f = PLAT_fopen(bank->path, "rb");
  if (!f) return -1;
  long start = e->file_position, end = e->file_position + e->wave_length;
  int32_t length = 0;
  long fmt = snd_find_in_file(f, start, end, "fmt", 3);
  uint8_t fields[16];
  if (fmt >= 0 && fmt + 24 <= end && std::fseek(f, fmt + 8, SEEK_SET) == 0 &&
      std::fread(fields, 1, 16, f) == 16) {
    SND_Format fm{snd_u16(fields + 2), snd_u32(fields + 4), snd_u32(fields + 8),
                  snd_u16(fields + 12), snd_u16(fields + 14)};
    long data = snd_find_in_file(f, fmt + 24, end, "data", 4);
    uint8_t word[4];
    if (data >= 0 && data + 8 <= end && std::fseek(f, data + 4, SEEK_SET) == 0 &&
        std::fread(word, 1, 4, f) == 4) {
      uint32_t bytes = snd_u32(word);
      if (bytes <= uint32_t(end - (data + 8))) length = SND_make_buffer(e, fm, bytes, nullptr, f);
    }
  }
  std::fclose(f);
  e->data_length = length;
  return length > 0 ? 0 : -1;
}
