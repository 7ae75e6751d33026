// Fuzz target for the .3df reader: any bytes as a file, read twice (header,
// then table and texels into a buffer of the size the header asked for).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "glide.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_scratch::WriteFile("input.3df", data, size);
  if (path.empty()) return 0;
  Gu3dfInfo info;
  if (gu3dfGetInfo(path.c_str(), &info)) {
    std::vector<uint8_t> texels(info.mem_required ? info.mem_required : 1);
    info.data = texels.data();
    gu3dfLoad(path.c_str(), &info);
  }
  return 0;
}
