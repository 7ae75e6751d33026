// Writer of the game's object path key files (".mmm"), little-endian: a
// leading word the game does not read (written as 0), the key count, then
// per key seven f32: x, y, z, rotation about x, y, z (radians), time
// (seconds from the path's start).
#pragma once

#include <cstdint>
#include <vector>

struct GD_PathKey {
  float position[3];
  float angles[3];
  float time;
};

// Appends the file's bytes. 0, or -1 (nothing appended) for a negative
// count, missing keys, a value that is not finite or times that go
// backwards: the game refuses such files.
int GD_write_mmm(const GD_PathKey *keys, int count, std::vector<uint8_t> *out);
