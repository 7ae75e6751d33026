// The bounded formatter on an arbitrary format (a translated text is outside
// input): the result always fits and ends in its NUL.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string format(reinterpret_cast<const char *>(data), size);
  const TextFormatArg args[] = {TextArgString("NAME"), TextArgInt(-12345), TextArgString("TEXT")};
  size_t cap = size % 97;
  char out[97];
  memset(out, 0x7F, sizeof out);
  size_t n = TextFormatBounded(out, cap, format.c_str(), args, 3);
  if (cap == 0) {
    if (n != 0) abort();
    return 0;
  }
  if (n >= cap || out[n] != 0 || strlen(out) != n) abort();
  return 0;
}
