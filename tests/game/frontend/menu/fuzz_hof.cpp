// hof.dat over arbitrary files: whatever the file holds, every name ends
// within its 8 bytes, and writing the tables back reads back the same.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fe_fame_public.h"
#include "fuzz_scratch.h"

namespace {

// The game reads "..\junk\hof.dat": run from a folder beside junk/.
bool hof_enter_run_folder() {
  static bool ok = [] {
    const std::string &dir = fuzz_scratch::Dir();
    if (dir.empty()) return false;
    mkdir((dir + "/run").c_str(), 0755);
    mkdir((dir + "/junk").c_str(), 0755);
    return chdir((dir + "/run").c_str()) == 0;
  }();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!hof_enter_run_folder()) return 0;
  if (fuzz_scratch::WriteFile("junk/hof.dat", data, size).empty()) return 0;
  HallOfFameLoad();
  for (auto &table : HofNames)
    for (auto &name : table)
      if (name[HOF_NAME_BYTES - 1] != 0) std::abort();
  static uint8_t a[HOF_FILE_BYTES], b[HOF_FILE_BYTES];
  HallOfFameEncode(a);
  HallOfFameDecode(a, sizeof a);
  HallOfFameEncode(b);
  if (std::memcmp(a, b, sizeof a) != 0) std::abort();
  // A file's leading scores are taken as they are.
  if (size >= 4 && std::memcmp(a, data, 4) != 0) std::abort();
  return 0;
}
