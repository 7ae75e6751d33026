// krv_write_t97 OUT.t97 NAME.rgb:WIDTH:HEIGHT:BPP:RAWFILE ...
// Builds a texture bank of plain images from raw packed pixel files.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gd_write.h"

// Parses each argument into a bank entry, loads its raw pixels, then has GD_write_t97 build the
// bank and GD_save store it. The names and pixels live in their own vectors, since the entries
// hold only pointers to them.
int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: krv_write_t97 OUT.t97 NAME.rgb:WIDTH:HEIGHT:BPP:RAWFILE ...\n");
    return 2;
  }
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<GD_T97Entry> entries;
  for (int i = 2; i < argc; i++) {
    char name[64], raw[1024];
    int w, h, bpp;
    // For example, SKY.rgb:64:64:2:sky.raw asks for 64 * 64 * 2 = 8192 bytes. The raw file name
    // ends at the first space. The size limit also keeps the values within the entry's 16-bit
    // fields.
    if (sscanf(argv[i], "%63[^:]:%d:%d:%d:%1023s", name, &w, &h, &bpp, raw) != 5 || w <= 0 ||
        h <= 0 || w > 4096 || h > 4096 || bpp < 1 || bpp > 4) {
      fprintf(stderr, "krv_write_t97: bad entry %s\n", argv[i]);
      return 2;
    }
    FILE *f = fopen(raw, "rb");
    std::vector<uint8_t> p(size_t(w) * size_t(h) * size_t(bpp));
    if (!f || fread(p.data(), 1, p.size(), f) != p.size()) {
      fprintf(stderr, "krv_write_t97: %s does not hold %zu bytes\n", raw, p.size());
      if (f) fclose(f);
      return 1;
    }
    fclose(f);
    names.push_back(name);
    pixels.push_back(std::move(p));
    GD_T97Entry e{};
    e.width = int16_t(w), e.height = int16_t(h), e.bpp = int16_t(bpp);
    entries.push_back(e);
  }
  // Pointers are set only once the vectors have stopped growing; a later push_back could move the
  // strings and leave earlier pointers dangling.
  for (size_t i = 0; i < entries.size(); i++) {
    entries[i].name = names[i].c_str();
    entries[i].pixels = pixels[i].data();
    entries[i].pixel_bytes = pixels[i].size();
  }
  std::vector<uint8_t> out;
  if (GD_write_t97(entries.data(), int(entries.size()), &out) != 0 || GD_save(argv[1], out) != 0) {
    fprintf(stderr, "krv_write_t97: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
