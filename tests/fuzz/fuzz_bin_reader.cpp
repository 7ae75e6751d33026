// Feeds arbitrary bytes to the binary reader as a whole file: header
// parsing, then a sequence of typed reads chosen by the file's own bytes.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = false;
  if (!quiet) {
    R_msg_set_verbosity(R_MSG_SEV_FATAL + 1);  // header messages would flood the log
    quiet = true;
  }
  if (size == 0) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  R_BIN_READER r;
  memset(&r, 0, sizeof r);
  r.stream = f;
  strcpy(r.path, "fuzz");
  int header = R_bin_open(&r);
  if (header >= 0) {
    if (r.position != header || header > (int)size) __builtin_trap();
    for (int steps = 0; steps < 4096; steps++) {
      uint8_t op;
      if (R_bin_read_byte(&r, &op) != 0) break;
      int rc = 0;
      union {
        int16_t s;
        int32_t i;
        float fl;
        char text[64];
      } v;
      switch (op % 5) {
        case 0: rc = R_bin_read_short(&r, &v.s); break;
        case 1: rc = R_bin_read_int(&r, &v.i); break;
        case 2: rc = R_bin_read_float(&r, &v.fl); break;
        case 3:
          rc = R_bin_read_string(&r, v.text, 1 + op % 63);
          if (strlen(v.text) > (size_t)(op % 63)) __builtin_trap();
          break;
        default: rc = R_bin_read_bytes(&r, v.text, op % 64); break;
      }
      // The position follows the stream whether the read worked or not.
      if (r.position != (int)ftell(f)) __builtin_trap();
      if (rc != 0) break;
    }
  }
  fclose(f);
  return 0;
}
