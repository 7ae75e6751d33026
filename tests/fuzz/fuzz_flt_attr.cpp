// OpenFlight texture attribute files (.attr) over any bytes, applied to a
// texture as the loader does for each texture of a palette.
#include <cstdint>
#include <string>

#include "flt_local.h"
#include "flt_test_support.h"
#include "fuzz_scratch.h"
#include "r_public.h"
#include "rx_txr_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool started = [] {
    flt_test::Start();
    R_msg_set_verbosity(7);
    return true;
  }();
  (void)started;
  std::string path = fuzz_scratch::WriteFile("wall.rgb.attr", data, size);
  if (path.empty()) return 0;
  RX_Txr *txr = nullptr;
  if (RX_txr_create(&txr) != 0 || !txr) return 0;
  RX_txr_set_name(txr, "wall.rgb");
  mgl_texture_attributes(txr, path.c_str());
  RX_txr_free_all();
  return 0;
}
