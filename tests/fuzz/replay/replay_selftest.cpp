// A stand-in fuzz target for the replay driver's own test: it aborts on an
// input that starts with "boom", as a target does when it meets a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size >= 4 && memcmp(data, "boom", 4) == 0) abort();
  return 0;
}
