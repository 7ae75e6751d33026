// SGI image writer: a 512-byte big-endian header, then each channel as a
// plane of rows from the bottom row up (storage 0, verbatim).

#include "gd_sgi.h"

#include <cstring>

namespace {

void gd_be16(std::vector<uint8_t> *o, size_t at, unsigned v) {
  (*o)[at] = uint8_t(v >> 8);
  (*o)[at + 1] = uint8_t(v);
}

void gd_be32(std::vector<uint8_t> *o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*o)[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

int GD_write_sgi(const uint8_t *pixels, int width, int height, int channels,
                 std::vector<uint8_t> *out) {
  if (!pixels || !out || width < 1 || height < 1 || width > 65535 || height > 65535 ||
      channels < 1 || channels > 4)
    return -1;
  const size_t plane = size_t(width) * size_t(height);
  out->assign(512 + plane * size_t(channels), 0);
  gd_be16(out, 0, 474);       // magic
  (*out)[2] = 0;              // verbatim
  (*out)[3] = 1;              // one byte a channel
  gd_be16(out, 4, channels == 1 ? 2 : 3);
  gd_be16(out, 6, unsigned(width));
  gd_be16(out, 8, unsigned(height));
  gd_be16(out, 10, unsigned(channels));
  gd_be32(out, 12, 0);        // smallest value
  gd_be32(out, 16, 255);      // largest value
  std::memcpy(out->data() + 24, "krovane", 7);
  for (int c = 0; c < channels; c++)
    for (int y = 0; y < height; y++) {
      const uint8_t *row = pixels + size_t(height - 1 - y) * size_t(width) * size_t(channels);
      uint8_t *dest = out->data() + 512 + size_t(c) * plane + size_t(y) * size_t(width);
      for (int x = 0; x < width; x++) dest[x] = row[size_t(x) * size_t(channels) + size_t(c)];
    }
  return 0;
}
