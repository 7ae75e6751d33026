// The force project reader on any bytes: a project or a reason, never a
// crash; a project read has sound names and values.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iforce.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IF_ProjectData p;
  char error[128];
  if (IF_project_parse(reinterpret_cast<const char *>(data), size, &p, error, sizeof error) == 0) {
    if (p.count < 0 || p.count > IF_EFFECTS_MAX) abort();
    for (int i = 0; i < p.count; i++) {
      size_t n = strnlen(p.effect[i].name, sizeof p.effect[i].name);
      if (n == 0 || n > size_t(IF_NAME_MAX) || p.effect[i].gain > 10000) abort();
    }
  } else if (strncmp(error, "line ", 5) != 0) {
    abort();
  }
  return 0;
}
