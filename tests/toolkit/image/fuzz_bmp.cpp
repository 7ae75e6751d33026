// Fuzz target: the BMP reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "image_public.h"
#include "fuzz_img_touch.h"
#include "r_public.h"

// Decodes each input twice, without and with added alpha, and touches then frees the pixels only
// when the decode succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The static initialiser runs once, on the first input.
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL), true);
  (void)quiet;
  for (int flags : {0, int(RX_IMG_FLAG_ADD_ALPHA)}) {
    RX_Image image = {};
    image.size = sizeof(RX_Image);
    if (RXI_img_decode_bmp(data, size, flags, &image) == 0) {
      FuzzTouchImage(&image);
      RXI_img_free(&image);
    }
  }
  return 0;
}
