// Fuzz target: the command language on arbitrary text, run as a command
// string and, the same bytes, as a command file through the file reader.
#include <cstdio>
#include <string>

#include "rx_cmd_local.h"
#include "rx_public.h"
#include "tk_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  tk_fuzz::Setup();
  std::string text(reinterpret_cast<const char *>(data), size);
  RX_cmd_execute(text.c_str());
  tk_fuzz::Restore();

  tk_fuzz::Setup();
  if (FILE *f = fopen("fuzz.rxc", "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
    process_file("fuzz.rxc", 0);
  }
  tk_fuzz::Restore();
  return 0;
}
