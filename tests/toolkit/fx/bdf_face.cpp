/*
 * Reads a bitmap font through the pcf2bdf tool and turns single glyphs into bitmaps cropped to
 * their set pixels. Read parses the tool's text into a Face, with glyphs keyed by their encoding.
 * ForByte takes that Face and a CP1252 byte, converts the byte to Unicode and picks the glyph or
 * the default one, and ToBitmap then crops it. A Face left empty because the tool gave nothing
 * makes ForByte throw, as the default glyph is looked up with at.
 */
#include "bdf_face.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace bdf_face {

Face Read() {
  Face face;
  std::string command = std::string("pcf2bdf ") + kFaceFile;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return face;
  char line[512];
  long code = -1;
  Glyph g;
  bool in_bitmap = false;
  while (fgets(line, sizeof line, p)) {
    if (sscanf(line, "DEFAULT_CHAR %ld", &face.default_char) == 1) continue;
    if (sscanf(line, "ENCODING %ld", &code) == 1) {
      g = Glyph{};
      continue;
    }
    if (sscanf(line, "DWIDTH %d", &g.dwidth) == 1) continue;
    if (sscanf(line, "BBX %d %d %d %d", &g.w, &g.h, &g.xoff, &g.yoff) == 4) continue;
    if (strncmp(line, "BITMAP", 6) == 0) {
      in_bitmap = true;
      continue;
    }
    if (strncmp(line, "ENDCHAR", 7) == 0) {
      in_bitmap = false;
      // Glyphs without an encoding carry -1 and are left out.
      if (code >= 0) face.glyphs[code] = g;
      continue;
    }
    if (in_bitmap) {
      std::vector<uint8_t> row;
      for (const char *c = line; isxdigit(c[0]) && isxdigit(c[1]); c += 2) {
        unsigned v = 0;
        sscanf(c, "%2x", &v);
        row.push_back(uint8_t(v));
      }
      g.rows.push_back(row);
    }
  }
  pclose(p);
  return face;
}

long Cp1252(int code) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  if (cd == iconv_t(-1)) return -1;
  char in = char(code);
  uint32_t out = 0;
  char *ip = &in, *op = reinterpret_cast<char *>(&out);
  size_t il = 1, ol = 4;
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // A byte that CP1252 does not define gives -1, which no stored glyph has as its key, so ForByte
  // falls back to the default.
  return rc == size_t(-1) ? -1 : long(out);
}

const Glyph &ForByte(const Face &face, int code) {
  auto it = face.glyphs.find(Cp1252(code));
  return it != face.glyphs.end() ? it->second : face.glyphs.at(face.default_char);
}

Bitmap ToBitmap(const Glyph &g) {
  Bitmap b;
  b.xmove = g.dwidth;
  auto set = [&](int r, int c) {
    return (g.rows[size_t(r)][size_t(c / 8)] & (0x80 >> (c % 8))) != 0;
  };
  int minx = 1 << 20, maxx = -(1 << 20), miny = 1 << 20, maxy = -(1 << 20);
  for (int r = 0; r < g.h; r++)
    for (int c = 0; c < g.w; c++)
      if (set(r, c)) {
        // Rows come top first while y grows upwards: with h 10 and yoff -2, row 0 is y 7 and row 9
        // is y -2.
        int x = g.xoff + c, y = g.yoff + (g.h - 1 - r);
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
  if (maxx < minx) return b;  // no set pixel: a move only
  b.w = maxx - minx + 1;
  b.h = maxy - miny + 1;
  b.xorig = -minx;
  b.yorig = -miny;
  // Rows are padded to a multiple of four bytes: a width of 33 gives 64 / 32 * 4 = 8.
  size_t stride = size_t((b.w + 31) / 32 * 4);
  b.bits.assign(stride * size_t(b.h), 0);
  for (int r = 0; r < g.h; r++)
    for (int c = 0; c < g.w; c++)
      if (set(r, c)) {
        int x = g.xoff + c - minx, y = g.yoff + (g.h - 1 - r) - miny;
        b.bits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      }
  return b;
}

}  // namespace bdf_face
