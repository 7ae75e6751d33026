// Writers of the game's own data formats, byte-exact and little-endian:
// texture banks (.t97) and full-screen screen images (.bin). Used to make
// test fixtures and demo data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One bank entry. A plain entry (name ending ".rgb") gives width, height,
// bytes per pixel and width x height x bpp packed pixel bytes. A converted
// entry gives the .3df description words, its 1024-byte table (null: zero)
// and the texel bytes as they go in the file (16-bit texels little-endian).
struct GD_T97Entry {
  const char *name;  // at most 13 characters
  int16_t width, height, bpp;
  const uint8_t *pixels;
  size_t pixel_bytes;
  int32_t info_words[6];  // width, height, small lod, large lod, aspect, format
  const uint8_t *table;
  const uint8_t *texels;
  size_t texel_bytes;
};

// 0, or -1 when an entry's name does not fit.
int GD_write_t97(const GD_T97Entry *entries, int count, std::vector<uint8_t> *out);

// pixels: 640 x 480 1-5-5-5 values, top row first. Writes the 18-byte TGA
// header and the rows bottom-up.
void GD_write_screen_bin(const uint16_t *pixels, std::vector<uint8_t> *out);

int GD_save(const char *path, const std::vector<uint8_t> &bytes);
