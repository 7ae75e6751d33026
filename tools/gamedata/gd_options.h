// The options file (options.dat): the options block, the five control
// profiles and the unlock mask, 1048 bytes, written from our own table of
// the defaults. Used by the demo data builder and the options tests.
#pragma once

#include <cstdint>
#include <vector>

constexpr int GD_OPTIONS_BYTES = 1048;

// The defaults as the game builds them.
void GD_write_options(std::vector<uint8_t> *out);
// Sets one byte of the options block (offset 0..183) in an image.
void GD_options_set(std::vector<uint8_t> *image, int offset, int value);
