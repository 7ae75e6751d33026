// Fuzz target: the SGI importer (and so the SGI library's reading side, the
// scrambled container included) over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "image_public.h"
#include "fuzz_img_touch.h"
#include "r_public.h"

namespace {

void fuzz_quiet(const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL), true);
  (void)quiet;
  std::string file = fuzz_scratch::WriteFile("input.rgb", data, size);
  if (file.empty()) return 0;
  for (int flags : {0, 6, 9}) {
    RX_ImageRequest request = {sizeof(RX_ImageRequest), file.c_str(), flags};
    RX_Image image = {};
    image.size = sizeof(RX_Image);
    if (RXI_img_import_sgi(&request, &image) == 0) {
      FuzzTouchImage(&image);
      RXI_img_free(&image);
    }
  }
  // The library's own reads, messages discarded.
  img_set_error_handler(fuzz_quiet);
  RXI_ImgFile *img = RXI_img_open_read(file.c_str(), "r", RXI_IMG_OPT_SCRAMBLED);
  if (img) {
    uint16_t row[65536];
    img_getrow_with_offset(img, row, 0, 0, 0, 65535);
    img_getrow_with_offset(img, row, img->ysize - 1u, img->zsize - 1u, 1, 3);
    iclose(img);
  }
  img_set_error_handler(nullptr);
  return 0;
}
