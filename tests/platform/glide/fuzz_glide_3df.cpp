// Fuzz target for the .3df reader: any bytes as a file, read twice (header,
// then table and texels into a buffer of the size the header asked for).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "glide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[] = "/tmp/fuzz_glide_3df_XXXXXX";
  static int fd = mkstemp(path);
  if (fd < 0) return 0;
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  Gu3dfInfo info;
  if (gu3dfGetInfo(path, &info)) {
    std::vector<uint8_t> texels(info.mem_required ? info.mem_required : 1);
    info.data = texels.data();
    gu3dfLoad(path, &info);
  }
  return 0;
}
