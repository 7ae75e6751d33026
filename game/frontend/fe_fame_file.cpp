// hof.dat: the six score tables and their names, read and written field by
// field. Scores are little-endian 32-bit words, table after table; the
// names follow, 8 bytes each, in the same order.

#include <cstdio>
#include <cstring>

#include "fe_fame_public.h"
#include "g_file.h"
#include "game_start_public.h"
#include "plat_public.h"

int32_t HofScores[HOF_TABLES][HOF_ENTRIES];
char HofNames[HOF_TABLES][HOF_ENTRIES][HOF_NAME_BYTES];

namespace {

int hof_fail_save;

int32_t hof_get32(const uint8_t *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void hof_put32(uint8_t *p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int k = 0; k < 4; k++) p[k] = uint8_t(u >> (8 * k));
}

}  // namespace

void HallOfFameDefaults() {
  std::memset(HofScores, 0, sizeof HofScores);
  for (auto &table : HofNames)
    for (auto &name : table) {
      std::memset(name, '-', HOF_NAME_BYTES - 1);
      name[HOF_NAME_BYTES - 1] = 0;
    }
}

void HallOfFameDecode(const uint8_t *data, size_t size) {
  HallOfFameDefaults();
  int32_t *scores = &HofScores[0][0];
  for (size_t i = 0; i < size_t(HOF_TABLES * HOF_ENTRIES) && 4 * i + 4 <= size; i++)
    scores[i] = hof_get32(data + 4 * i);
  // A short file keeps the defaults of the names it lacks; a name it cuts
  // keeps its default tail.
  char *names = &HofNames[0][0][0];
  if (size > size_t(HOF_SCORES_BYTES)) {
    size_t n = size - HOF_SCORES_BYTES;
    if (n > HOF_FILE_BYTES - HOF_SCORES_BYTES) n = HOF_FILE_BYTES - HOF_SCORES_BYTES;
    std::memcpy(names, data + HOF_SCORES_BYTES, n);
  }
  // Every name ends within its 8 bytes, whatever the file held.
  for (auto &table : HofNames)
    for (auto &name : table) name[HOF_NAME_BYTES - 1] = 0;
}

void HallOfFameEncode(uint8_t *out) {
  const int32_t *scores = &HofScores[0][0];
  for (int i = 0; i < HOF_TABLES * HOF_ENTRIES; i++) hof_put32(out + 4 * i, scores[i]);
  std::memcpy(out + HOF_SCORES_BYTES, &HofNames[0][0][0], HOF_FILE_BYTES - HOF_SCORES_BYTES);
}

int HallOfFameLoad() {
  FILE *f = FileOpen(HOF_FILE_PATH, 0);
  if (!f) {
    HallOfFameDefaults();
    return 0;
  }
  // Never more than the tables take, whatever the file's length.
  static uint8_t image[HOF_FILE_BYTES];
  size_t n = FileRead(f, image, sizeof image);
  FileClose(f);
  HallOfFameDecode(image, n);
  return 0;
}

// Written through a temporary file and a rename: a failed save keeps the
// old file, says so and returns 0; the next save tries again.
int HallOfFameSave() {
  GAME_trace("HallOfFameSave");
  static uint8_t image[HOF_FILE_BYTES];
  HallOfFameEncode(image);
  int failed = hof_fail_save > 0;
  if (failed) hof_fail_save--;
  if (!failed) failed = PLAT_file_write_atomic(HOF_FILE_PATH, image, sizeof image) != 0;
  if (failed) {
    std::printf("ERROR: the hall of fame could not be saved to %s\n", HOF_FILE_PATH);
    return 0;
  }
  return 1;
}

void HOF_test_fail_save(int n) { hof_fail_save = n; }
