// Fuzz target: any bytes as an OpenFlight file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flt_test_support.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = false;
  if (!started) {
    flt_test::Start();
    R_msg_set_verbosity(7);
    started = true;
  }
  std::string bytes(reinterpret_cast<const char *>(data), size);
  int result = 0;
  RX_OBD *d = flt_test::ImportBytes(bytes, &result);
  if (d) RX_obd_free(d);
  return 0;
}
