// Screen image reader over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "g_screen.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Allocated once and kept between calls, so pixels one input leaves are still there for the
  // next.
  static std::vector<uint16_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT);
  if (size == 0) return 0;
  // Mode "rb" only reads, so casting away const never lets the input be written.
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  ScreenImageRead(f, "fuzz.bin", screen.data(), SCREEN_WIDTH, SCREEN_WIDTH, SCREEN_HEIGHT);
  fclose(f);
  return 0;
}
