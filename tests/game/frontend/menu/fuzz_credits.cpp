// The credits file over arbitrary bytes: every line found lies inside the
// buffer and ends there, whatever the bytes hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fe_menu_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');  // the reader's extra byte
  int n = CreditParse(text.data(), size);
  if (n < 0 || size_t(n) > size + 1) std::abort();
  // No CR or LF is left before the end mark.
  const void *star = std::memchr(data, '*', size);
  size_t end = star ? size_t(static_cast<const uint8_t *>(star) - data) : size;
  for (size_t i = 0; i < end; i++)
    if (text[i] == '\r' || text[i] == '\n') std::abort();
  return 0;
}
