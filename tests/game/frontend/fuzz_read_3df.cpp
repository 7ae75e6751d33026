// .3df files from arbitrary bytes: written to a file and read with
// Read3dfFile (plain or scrambled), then decoded when the read succeeds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fe_3df.h"
#include "r_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  static const std::string path = "/tmp/fuzz_read_3df_" + std::to_string(getpid()) + ".3df";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  TdfInfo info;
  memset(&info, 0, sizeof info);
  if (Read3dfFile(path.c_str(), &info) == 0) {
    RX_Image image{};
    image.size = sizeof image;
    if (Decode3dfImage(&info, nullptr, &image) == 0) R_free(image.pixels);
    R_free(info.data);
  }
  return 0;
}
