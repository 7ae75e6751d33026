// hof.dat from its layout: scores first (table after table, best first),
// then the names in the same order.

#include "gd_hof.h"

#include <cstring>

namespace {

constexpr int kTables = 6;
constexpr int kEntries = 999;
constexpr int kNames = kTables * kEntries * 4;  // where the names start

}  // namespace

void GD_write_hof(std::vector<uint8_t> *out) {
  out->assign(GD_HOF_BYTES, 0);
  for (int i = 0; i < kTables * kEntries; i++) {
    uint8_t *name = out->data() + kNames + 8 * i;
    std::memset(name, '-', 7);
  }
}

int GD_hof_set(std::vector<uint8_t> *image, int table, int entry, int32_t score, const char *name) {
  if (table < 0 || table >= kTables || entry < 0 || entry >= kEntries) return -1;
  if (image->size() < size_t(GD_HOF_BYTES)) return -1;
  const int index = table * kEntries + entry;
  uint8_t *s = image->data() + 4 * index;
  for (int k = 0; k < 4; k++) s[k] = uint8_t(uint32_t(score) >> (8 * k));
  uint8_t *n = image->data() + kNames + 8 * index;
  std::memset(n, 0, 8);
  for (int k = 0; k < 7 && name && name[k]; k++) n[k] = uint8_t(name[k]);
  return 0;
}
