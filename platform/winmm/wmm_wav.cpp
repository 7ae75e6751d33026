// The disc's track reader: a RIFF WAVE image walked chunk by chunk, every
// length checked against the bytes present.
#include <cstring>

#include "wmm_local.h"

namespace {

// Turns a WAVE image into a WMM_Wav that holds an offset and not the samples, so the caller must
// keep the image to play it. The byte readers build little-endian values at any alignment.
// WMM_wav_parse needs the format chunk before the data chunk, stops at the first data chunk, and
// writes its result only on success.
uint32_t wmm_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t wmm_u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int WMM_wav_parse(const uint8_t *bytes, size_t size, WMM_Wav *out) {
  if (!bytes || !out || size < 12) return -1;
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return -1;
  WMM_Wav w{};
  int have_fmt = 0;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t *chunk = bytes + at;
    uint32_t len = wmm_u32(chunk + 4);
    size_t body = at + 8;
    size_t avail = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) return -1;
      if (wmm_u16(chunk + 8) != 1) return -1;  // PCM only
      w.channels = wmm_u16(chunk + 10);
      // A rate above 200000 becomes 0, which the check below rejects.
      w.rate = int(wmm_u32(chunk + 12) > 200000 ? 0 : wmm_u32(chunk + 12));
      w.block_align = wmm_u16(chunk + 20);
      w.bits = wmm_u16(chunk + 22);
      if (w.channels < 1 || w.channels > 2 || (w.bits != 8 && w.bits != 16)) return -1;
      if (w.rate < 1 || w.block_align != w.channels * w.bits / 8) return -1;
      have_fmt = 1;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_fmt) return -1;
      size_t data = len < avail ? len : avail;
      w.data_offset = body;
      // Division drops a partial frame: 10 bytes at 4 per frame give 2.
      w.frames = data / size_t(w.block_align);
      *out = w;
      return 0;
    }
    if (len > avail) return -1;
    // Chunks are padded to even length, so a length of 5 advances 6.
    at = body + len + (len & 1);
    if (at > size) return -1;
  }
  return -1;
}
