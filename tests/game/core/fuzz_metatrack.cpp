// A metatrack file over arbitrary bytes: refused, or at most 20 tracks
// whose samples can all be read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "g_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Metatrack *m = MetatrackParse(data, size);
  if (!m) return 0;
  if (m->TrackCount < 0 || m->TrackCount > METATRACK_MAX_TRACKS) std::abort();
  size_t total = 0;
  // Read every sample's fire word; summed without sign so that any words
  // add up without overflow.
  volatile uint32_t fire = 0;
  for (int i = 0; i < m->TrackCount; i++) {
    const TrackRecord &t = m->Tracks[i];
    total += size_t(t.Count) * sizeof(TrackSample);
    for (int s = 0; s < t.Count; s++) fire = fire + uint32_t(t.Samples[s].Fire);
  }
  if (total > size) std::abort();
  MetatrackFree(m);
  std::free(m);
  return 0;
}
