// options.dat over arbitrary bytes: whatever the file holds, every checked
// byte and binding ends in range, and writing it back reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fe_menu_public.h"
#include "svc_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  OptionsDefaults();
  OptionsDecode(data, size);
  // A second check finds nothing left to mend.
  if (OptionsCheck() != 0) std::abort();
  uint8_t a[OPT_FILE_BYTES], b[OPT_FILE_BYTES];
  OptionsEncode(a);
  OptionsDecode(a, sizeof a);
  OptionsEncode(b);
  if (std::memcmp(a, b, sizeof a) != 0) std::abort();
  if (CdTrackForLevel(14) < 1 || CdTrackForLevel(14) > 99) std::abort();
  return 0;
}
