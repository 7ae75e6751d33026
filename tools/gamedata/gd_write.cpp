// Writers of the game's data formats: see gd_write.h.

#include "gd_write.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds texture banks and screen images in memory, which GD_save then puts on disk. A bank starts
// with a directory of offsets that is reserved first and filled in as each entry is appended; the
// entry's name decides which of two layouts follows its name field.
void gd_put16(std::vector<uint8_t> *o, uint32_t v) {
  o->push_back(uint8_t(v));
  o->push_back(uint8_t(v >> 8));
}

void gd_put32(std::vector<uint8_t> *o, uint32_t v) {
  gd_put16(o, v & 0xFFFF);
  gd_put16(o, v >> 16);
}

void gd_put32_at(std::vector<uint8_t> *o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*o)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Only the first dot counts, so A.B.RGB is not plain. Setting bit 0x20 makes the letters lower
// case and leaves the dot as it is, so .RGB matches too.
bool gd_is_plain(const char *name) {
  const char *dot = strchr(name, '.');
  if (!dot || strlen(dot) != 4) return false;
  const char *rgb = ".rgb";
  for (int i = 0; i < 4; i++)
    if ((dot[i] | 0x20) != rgb[i]) return false;
  return true;
}

}  // namespace

int GD_write_t97(const GD_T97Entry *entries, int count, std::vector<uint8_t> *out) {
  out->clear();
  out->resize(size_t(count) * 4, 0);
  for (int i = 0; i < count; i++) {
    const GD_T97Entry &e = entries[i];
    // The limit leaves at least one zero byte after the name in its 14-byte field. On a refusal
    // the buffer holds the entries before this one, so the result must be checked before saving.
    if (!e.name || strlen(e.name) >= 14) return -1;
    // The size so far is the entry's offset. After a directory of two entries the first starts at
    // 8; if it is plain with 8 pixel bytes, the second starts at 8 + 14 + 6 + 8 = 36.
    gd_put32_at(out, size_t(i) * 4, uint32_t(out->size()));
    size_t start = out->size();
    out->resize(start + 14, 0);
    memcpy(out->data() + start, e.name, strlen(e.name));
    if (gd_is_plain(e.name)) {
      gd_put16(out, uint16_t(e.width));
      gd_put16(out, uint16_t(e.height));
      gd_put16(out, uint16_t(e.bpp));
      if (e.pixel_bytes) out->insert(out->end(), e.pixels, e.pixels + e.pixel_bytes);
    } else {
      for (int32_t w : e.info_words) gd_put32(out, uint32_t(w));
      size_t table = out->size();
      out->resize(table + 1024, 0);
      if (e.table) memcpy(out->data() + table, e.table, 1024);
      gd_put32(out, 0);  // the loader's pointer slot
      gd_put32(out, uint32_t(e.texel_bytes));
      if (e.texel_bytes) out->insert(out->end(), e.texels, e.texels + e.texel_bytes);
    }
  }
  return 0;
}

void GD_write_screen_bin(const uint16_t *pixels, std::vector<uint8_t> *out) {
  // Uncompressed true-colour TGA, 640 x 480, 16 bits, origin lower left:
  // the file's size is fixed, so it is sized once and filled in place.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 16, 0};
  out->assign(sizeof header + size_t(640 * 480 * 2), 0);
  memcpy(out->data(), header, sizeof header);
  uint8_t *p = out->data() + sizeof header;
  for (int y = 479; y >= 0; y--)
    for (int x = 0; x < 640; x++, p += 2) {
      p[0] = uint8_t(pixels[y * 640 + x]);
      p[1] = uint8_t(pixels[y * 640 + x] >> 8);
    }
}

int GD_save(const char *path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path, "wb");
  if (!f) return -1;
  size_t n = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), f);
  int rc = fclose(f);
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  return n == bytes.size() && rc == 0 ? 0 : -1;
}
