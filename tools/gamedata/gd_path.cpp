// Object path key files.

#include "gd_path.h"

#include <cmath>
#include <cstring>

namespace {

// Turns a list of keys into the bytes of a path file. GD_write_mmm checks the whole list before it
// appends the first byte, so a refused list leaves the buffer as it was.
void put_u32(std::vector<uint8_t> *out, uint32_t v) {
  for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}

void put_f32(std::vector<uint8_t> *out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  put_u32(out, v);
}

bool key_ok(const GD_PathKey &k) {
  for (int c = 0; c < 3; c++)
    if (!std::isfinite(k.position[c]) || !std::isfinite(k.angles[c])) return false;
  return std::isfinite(k.time);
}

}  // namespace

int GD_write_mmm(const GD_PathKey *keys, int count, std::vector<uint8_t> *out) {
  if (!out || count < 0 || (count > 0 && !keys)) return -1;
  for (int i = 0; i < count; i++) {
    if (!key_ok(keys[i])) return -1;
    // Equal times pass. The finite check has to come first, because a NaN time would compare as
    // not smaller and slip through.
    if (i > 0 && keys[i].time < keys[i - 1].time) return -1;
  }
  put_u32(out, 0);
  put_u32(out, uint32_t(count));
  for (int i = 0; i < count; i++) {
    for (float v : keys[i].position) put_f32(out, v);
    for (float v : keys[i].angles) put_f32(out, v);
    put_f32(out, keys[i].time);
  }
  return 0;
}
