// Fuzz target: any bytes as an OpenFlight file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "flt_test_support.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every input starts from a fresh toolkit: textures, materials and
  // definitions of one input must not pile up under the next.
  flt_test::Start();
  R_msg_set_verbosity(7);
  std::string bytes(reinterpret_cast<const char *>(data), size);
  int result = 0;
  RX_OBD *d = flt_test::ImportBytes(bytes, &result);
  if (d) RX_obd_free(d);
  flt_test::Stop();
  return 0;
}
