// The DirectPlay stand-in's datagram reader on arbitrary bytes; a datagram
// it accepts must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dp_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DPW_Datagram d;
  if (DPW_parse(data, size, &d) != 0) return 0;
  std::vector<uint8_t> out(DPW_MAX_DATAGRAM);
  size_t n = DPW_write(d, out.data(), out.size());
  if (n != size || memcmp(out.data(), data, size) != 0) abort();
  return 0;
}
