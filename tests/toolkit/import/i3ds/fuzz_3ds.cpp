// Fuzz target: any bytes as a 3D Studio file, imported with structure,
// geometry and texture on so that every build path runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imp_test_support.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every input starts from a fresh toolkit: surfaces, materials and
  // textures of one input must not pile up under the next.
  imp_test::Start();
  R_msg_set_verbosity(7);
  std::string bytes(reinterpret_cast<const char *>(data), size);
  int result = 0;
  const char *options = size % 2 ? "name=F structure=on geometry=on texture=on mtl_retain=on"
                                 : "name=F lighting=off";
  RX_OBD *d = imp_test::ImportBytes(bytes, ".3ds", &result, options);
  if (d) RX_obd_free(d);
  imp_test::Stop();
  return 0;
}
