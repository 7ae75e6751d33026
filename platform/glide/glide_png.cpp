// PNG output of RGB 565 buffers (frame dumps and the test hook).
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "glide_local.h"

int GLD_png_write_rgb565(const char *path, const uint16_t *pixels, int width, int height,
                         int pitch) {
  if (!path || !pixels || width <= 0 || height <= 0) return -1;
  FILE *f = fopen(path, "wb");
  if (!f) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    fclose(f);
    return -1;
  }
  std::vector<png_byte> row((size_t)width * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return -1;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast over small: a run dumps every frame it shows, and at zlib's
  // default effort with every filter tried the dump took eight times the
  // game's own time a frame; this takes a third of that, files a sixth
  // larger.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) {
    const uint16_t *src = pixels + (size_t)y * pitch;
    for (int x = 0; x < width; x++) {
      uint16_t p = src[x];
      int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      row[(size_t)x * 3 + 0] = (png_byte)((r << 3) | (r >> 2));
      row[(size_t)x * 3 + 1] = (png_byte)((g << 2) | (g >> 4));
      row[(size_t)x * 3 + 2] = (png_byte)((b << 3) | (b >> 2));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0 ? 0 : -1;
}
