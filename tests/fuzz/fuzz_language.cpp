// Language files (.lgn) over any bytes: the scrambled text is loaded, every
// text is read back through the index, and the texts are freed again.
#include <cstdint>
#include <cstring>
#include <string>

#include "fe_public.h"
#include "fuzz_scratch.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  std::string path = fuzz_scratch::WriteFile("kv_eng.lgn", data, size);
  if (path.empty()) return 0;
  if (LoadLanguage(path.c_str())) {
    size_t total = 0;
    for (int i = -1; i <= TextCount(); i++) {
      const char *t = TextByIndex(i);
      if (t) total += strlen(t);
    }
    if (total > size) __builtin_trap();  // texts are never longer than the file
  }
  FreeLanguage();
  if (TextCount() != 0) __builtin_trap();
  return 0;
}
