// Shared by the image fuzz targets: reads every byte a reader delivered and
// checks the count against the picture's size, so that a bound the reader
// got wrong shows under the sanitizers instead of being freed unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image_public.h"

inline void FuzzTouchImage(const RX_Image *image) {
  if (image->format >= RX_IMG_FORMAT_LUMINANCE && image->format <= RX_IMG_FORMAT_RGBA) {
    // Rows of width * components bytes, each padded to a multiple of 4.
    size_t row = (size_t(image->width) * size_t(image->format) + 3) & ~size_t(3);
    if (image->width <= 0 || image->height <= 0 || size_t(image->byte_count) != row * size_t(image->height))
      abort();
  }
  const uint8_t *p = static_cast<const uint8_t *>(image->pixels);
  static volatile unsigned sink;
  unsigned sum = 0;
  for (int32_t i = 0; i < image->byte_count; i++) sum += p[i];
  sink = sink + sum;
}
