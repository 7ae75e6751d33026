// One track record over arbitrary bytes: it is refused or taken whole, and
// what it took lies inside the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "g_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TrackRecord t;
  long used = TrackParse(&t, data, size);
  if (used < 0) {
    if (t.Samples || t.Name || t.Count) std::abort();
    return 0;
  }
  if (size_t(used) > size || used < 12 || t.Count < 0 ||
      size_t(used) != 12 + std::strlen(t.Name) + size_t(t.Count) * sizeof(TrackSample))
    std::abort();
  volatile float sum = 0;
  for (int i = 0; i < t.Count; i++) sum = sum + t.Samples[i].Position[0];
  TrackFree(&t);
  return 0;
}
