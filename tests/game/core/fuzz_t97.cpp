// Texture bank reader over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "g_t97.h"
#include "r_public.h"

namespace {

int Touch(const char *name, const RX_Image *image, void *user) {
  // Read every byte handed on, so that a bound the reader got wrong shows.
  const uint8_t *p = static_cast<const uint8_t *>(image->pixels);
  unsigned sum = name[0];
  for (int i = 0; i < image->byte_count; i++) sum += p[i];
  *static_cast<unsigned *>(user) += sum;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  unsigned sum = 0;
  T97ReadBank(f, "fuzz.t97", Touch, &sum);
  fclose(f);
  return 0;
}
