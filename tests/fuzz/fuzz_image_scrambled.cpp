// Scrambled image containers (.bmp_e, .gif_e, .tga_e) through the file
// road: the input is written as a file of each ending and imported by the
// reader that ending selects, which first takes the container's header off.
#include <cstdint>
#include <string>

#include "fuzz_scratch.h"
#include "image_public.h"
#include "r_public.h"

namespace {

struct Road {
  const char *name;
  int (*importer)(RX_ImageRequest *, RX_Image *);
};

const Road kRoads[] = {
    {"input.bmp_e", RXI_img_import_bmp},
    {"input.gif_e", RXI_img_import_gif},
    {"input.tga_e", RXI_img_import_tga},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  for (const Road &road : kRoads) {
    std::string path = fuzz_scratch::WriteFile(road.name, data, size);
    if (path.empty()) return 0;
    RX_ImageRequest request = {sizeof(RX_ImageRequest), path.c_str(), 0};
    RX_Image image = {};
    image.size = sizeof(RX_Image);
    if (road.importer(&request, &image) == 0) RXI_img_free(&image);
  }
  return 0;
}
