// The command-line splitter over any text: with and without the "--" first
// word, words in their own block or in the table's. Every word must lie in
// the text's own characters, and the table must end where argc says.
#include <cstdint>
#include <cstring>
#include <string>

#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();  // a command line ends at its first NUL
  for (int options : {0, int(RI_PRS_OPT_DASH_ARG0)}) {
    for (bool separate : {false, true}) {
      int argc = -1;
      char **argv = nullptr;
      char *storage = nullptr;
      if (RI_prs_parse_into_args(text.c_str(), options, &argc, &argv, separate ? &storage : nullptr) != 0)
        __builtin_trap();
      if (!argv || argc < 0 || argv[argc] != nullptr) __builtin_trap();
      size_t total = 0;
      for (int i = 0; i < argc; i++) total += strlen(argv[i]);
      if (total > text.size() + 2) __builtin_trap();
      if (options && (argc < 1 || strcmp(argv[0], "--") != 0)) __builtin_trap();
      R_free(argv);
      R_free(storage);
    }
  }
  return 0;
}
