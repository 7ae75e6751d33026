// Fuzz target: the frame-buffer resolution and mouse-arena settings on
// arbitrary text (the bytes up to the first NUL, each parser in turn).
#include <cstdint>
#include <string>

#include "rx_draw_public.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();
  int w = 0, h = 0, client = 0, x = 0, y = 0;
  if (RXI_fbf_parse_resolution(text.c_str(), &w, &h) == 0 && (w <= 0 || h <= 0)) __builtin_trap();
  RXL_chn_lid_parse_position(text.c_str(), &client, &x, &y);
  if (RXL_chn_lid_parse_size(text.c_str(), 640, 480, &client, &w, &h) == 0 && w != int(0x80000000u) &&
      (w <= 0 || h <= 0))
    __builtin_trap();
  return 0;
}
