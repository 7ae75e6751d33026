// Animation frame headers from arbitrary bytes: the text is not
// NUL-terminated, so every read must stay inside the given length.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fe_3df.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so reading past its end is caught.
  std::vector<char> text(data, data + size);
  TdfInfo info;
  memset(&info, 0, sizeof info);
  if (Parse3dfHeader(text.data(), &info, int(text.size())) == 1) Tdf3dfChainBytes(&info.header);
  return 0;
}
