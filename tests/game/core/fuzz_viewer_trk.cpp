// A viewer recording file over arbitrary bytes: loaded whole or refused
// with the slot as it was, and what loads plays without reading past it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_scratch.h"
#include "g_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The reader takes "<slot>.trk" in the working directory: work in the
  // scratch folder.
  static bool entered = !fuzz_scratch::Dir().empty() && chdir(fuzz_scratch::Dir().c_str()) == 0;
  if (!entered || fuzz_scratch::WriteFile("1.trk", data, size).empty()) return 0;
  ViewerReset();
  int loaded = LoadViewerTrack(1);
  int count = ViewerSampleCount(1);
  if (!loaded && count != 0) std::abort();
  if (count < 0 || count > VIEWER_SAMPLES) std::abort();
  float p[3];
  for (int i = 0; i < count; i++) ViewerSample(1, i, p, nullptr);
  return 0;
}
