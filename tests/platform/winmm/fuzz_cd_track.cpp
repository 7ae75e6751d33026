// The disc's track reader over arbitrary bytes; every frame it reports is
// read, so that a bound it got wrong shows.
#include <cstddef>
#include <cstdint>

#include "wmm_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  WMM_Wav w{};
  if (WMM_wav_parse(data, size, &w) != 0) return 0;
  unsigned sum = 0;
  const uint8_t *p = data + w.data_offset;
  for (size_t i = 0; i < w.frames * size_t(w.block_align); i++) sum += p[i];
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
