// krv_write_bin OUT.bin IN.ppm
// Turns a 640 x 480 binary PPM (maxval 255) into a full-screen image file.

#include <cstdio>
#include <vector>

#include "gd_write.h"

// Reads the picture, packs each pixel into 15 bits and hands the result to GD_write_screen_bin and
// GD_save. Wrong usage exits with 2, a bad input or failed write with 1. The output is opened only
// after the input has been read in full.
int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: krv_write_bin OUT.bin IN.ppm (640 x 480, maxval 255)\n");
    return 2;
  }
  FILE *f = fopen(argv[2], "rb");
  int w = 0, h = 0, maxval = 0;
  // The fgetc takes the single whitespace byte after maxval, so that the pixels start at the next
  // read.
  if (!f || fscanf(f, "P6 %d %d %d", &w, &h, &maxval) != 3 || w != 640 || h != 480 ||
      maxval != 255 || fgetc(f) == EOF) {
    fprintf(stderr, "krv_write_bin: %s is not a 640 x 480 P6 image of maxval 255\n", argv[2]);
    if (f) fclose(f);
    return 1;
  }
  std::vector<uint8_t> rgb(640 * 480 * 3);
  bool ok = fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  fclose(f);
  if (!ok) {
    fprintf(stderr, "krv_write_bin: %s is cut short\n", argv[2]);
    return 1;
  }
  std::vector<uint16_t> px(640 * 480);
  // Keeps the top five bits of each channel: 255, 128, 0 becomes 31, 16, 0 and packs to 0x7E00.
  for (size_t i = 0; i < px.size(); i++)
    px[i] = uint16_t((rgb[3 * i] >> 3) << 10 | (rgb[3 * i + 1] >> 3) << 5 | rgb[3 * i + 2] >> 3);
  std::vector<uint8_t> out;
  GD_write_screen_bin(px.data(), &out);
  if (GD_save(argv[1], out) != 0) {
    fprintf(stderr, "krv_write_bin: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
