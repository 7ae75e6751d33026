// The hall-of-fame file (hof.dat): six tables of 999 scores, then their
// 8-byte names, 71928 bytes, written from our own description of it. Used
// by the demo data builder and the hall-of-fame tests.
#pragma once

#include <cstdint>
#include <vector>

constexpr int GD_HOF_BYTES = 71928;

// The defaults: every score 0, every name seven dashes and a NUL.
void GD_write_hof(std::vector<uint8_t> *out);
// Sets one entry of an image: its score (little-endian) and its name (at
// most 7 characters, the rest of the 8 bytes 0). 0, or -1 outside the
// tables or for a short image.
int GD_hof_set(std::vector<uint8_t> *image, int table, int entry, int32_t score, const char *name);
