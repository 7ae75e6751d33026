// Writers of Glide .3df texture files and ANIS texture animations.
//
// A .3df file is a text header ("3df v1.0", the format name, "lod range:
// small large", "aspect ratio: a b") followed by the texels, 16-bit units
// high byte first. An ANIS file is a table of little-endian 32-bit offsets,
// one a frame, then each frame: a 14-byte prefix (the frame's name, NUL
// padded) and a whole .3df file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GD_3dfImage {
  const char *format;        // "rgb565", "i8", ... as the file names it
  int small_size, large_size;  // level sides in texels (1 to 256)
  int aspect_a, aspect_b;      // aspect parts: width part, height part
  const uint8_t *texels;       // memory order: 16-bit units low byte first
  size_t texel_bytes;
};

// Appends the file's bytes. Every pair of texel bytes is exchanged (an odd
// last byte goes alone), as the readers exchange them back. -1 for a
// missing format name or texels.
int GD_write_3df(const GD_3dfImage &image, std::vector<uint8_t> *out);

// frames: whole .3df files (GD_write_3df's output). 0, or -1 for no frames
// or more than 500.
int GD_write_anis(const std::vector<std::vector<uint8_t>> &frames, std::vector<uint8_t> *out);
