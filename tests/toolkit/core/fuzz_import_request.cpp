// Fuzz target: import request parsing. The input is the argument text of an
// "import" command; the request it queues is then listed, matched by
// "unimport" with the same words as qualifiers, and freed.
#include <string>

#include "rx_cmd_local.h"
#include "rx_imp_local.h"
#include "rx_public.h"
#include "tk_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string words(reinterpret_cast<const char *>(data), size);
  words = words.c_str();  // a command string ends at its first NUL
  // Only the import command itself: other commands in the text are not
  // what this target exercises.
  if (words.find_first_of(";#@") != std::string::npos) return 0;
  tk_fuzz::Setup();
  RX_cmd_execute(("import " + words).c_str());
  RX_cmd_execute("show import");
  RX_cmd_execute(("unimport " + words).c_str());
  RX_cmd_execute(("show import " + words).c_str());
  tk_fuzz::Restore();
  return 0;
}
