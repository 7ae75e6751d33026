// The misc-fixed 9x15 face as an independent reader sees it: its BDF form
// made by pcf2bdf, code page 1252 through iconv, and each glyph's glBitmap
// (its set pixels cropped, origin and move from the BDF metrics).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bdf_face {

constexpr const char *kFaceFile = "/usr/share/fonts/X11/misc/9x15.pcf.gz";

struct Glyph {
  int dwidth = 0, w = 0, h = 0, xoff = 0, yoff = 0;
  std::vector<std::vector<uint8_t>> rows;  // top row first
};

struct Face {
  std::map<long, Glyph> glyphs;  // by code point
  long default_char = -1;
};

// What glBitmap draws for a glyph: rows of whole 4-byte words, bottom first.
struct Bitmap {
  int w = 0, h = 0, xorig = 0, yorig = 0, xmove = 0;
  std::vector<uint8_t> bits;
};

// Runs pcf2bdf on the face file; an empty face when it cannot.
Face Read();
// The code point of a byte in code page 1252, -1 when it has none.
long Cp1252(int code);
// The glyph a byte shows: its character's, else the default character's.
const Glyph &ForByte(const Face &face, int code);
Bitmap ToBitmap(const Glyph &g);

}  // namespace bdf_face
