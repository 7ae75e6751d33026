// PNG output of RGB565 surfaces (test hook).
#include <png.h>

#include <cstdio>
#include <vector>

#include "dd_local.h"

// Writes RGB565 pixels as an 8-bit RGB PNG, widening one row at a time, and returns 0, or -1 when
// the file can't be opened, libpng fails or the final close fails.
int DD_png_write_rgb565(const char *path, const uint16_t *pixels, int width, int height,
                        int pitch_pixels) {
  FILE *f = fopen(path, "wb");
  if (!f) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    fclose(f);
    return -1;
  }
  // Built before setjmp, so a jump back from a libpng error skips no constructor and the buffer is
  // freed on return.
  std::vector<png_byte> row(size_t(width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return -1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    const uint16_t *src = pixels + size_t(y) * size_t(pitch_pixels);
    for (int x = 0; x < width; x++) {
      uint16_t p = src[x];
      // Scales to the full range, rounding down: 31 gives 255 and 16 gives 131.
      row[size_t(x) * 3 + 0] = png_byte(((p >> 11) & 31) * 255 / 31);
      row[size_t(x) * 3 + 1] = png_byte(((p >> 5) & 63) * 255 / 63);
      row[size_t(x) * 3 + 2] = png_byte((p & 31) * 255 / 31);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0 ? 0 : -1;
}
