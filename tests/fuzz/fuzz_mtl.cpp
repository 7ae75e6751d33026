// Wavefront material libraries (.mtl) on their own: any bytes read as a
// library, with a fresh toolkit for every input.
#include <cstdint>
#include <string>

#include "fuzz_scratch.h"
#include "imp_test_support.h"
#include "obj_public.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_scratch::WriteFile("fuzz.mtl", data, size);
  if (path.empty()) return 0;
  imp_test::Start();
  R_msg_set_verbosity(7);
  RXI_imp_read_mtl(path.c_str());
  imp_test::Stop();
  return 0;
}
