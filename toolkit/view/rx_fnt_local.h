// Internals of the font module: the font record, the GL entries it calls
// and the glyph cropping that the tests check directly.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "rx_fnt_public.h"

struct RX_Fnt {
  uint32_t tag, id;
  RX_Fnt *next, *prev;
  uint8_t description[260];
  char *font_name;
  int32_t defined;
  int32_t needs_definition;
  int32_t glyph_count;
  GLuint list_base;
  int32_t list_count;
  int32_t descent, ascent, max_width;
  int32_t font_id_set;
  HFONT font_id;
  HDC dc;
};

// Bytes of a glyph that stay in the builder's own buffer; larger glyphs go
// to a heap buffer that grows as needed.
constexpr size_t RXWI_GLYPH_LOCAL = 400;

struct RXWI_GlyphBuf {
  uint8_t local[RXWI_GLYPH_LOCAL];
  uint8_t *heap;
  size_t heap_size;
};

// One glyph as glBitmap takes it. bits is null for a glyph without set
// pixels (w and h 0).
struct RXWI_Glyph {
  int w, h;
  float xorig, yorig, xmove;
  const uint8_t *bits;
};

// Crops the set pixels of a one-bit bottom-up DIB (stride bytes a row,
// rows rows, dib_width pixels a row) to their bounding box over the rows
// below rows and the columns below advance, into GL rows padded to 4 bytes.
// -1 when the heap buffer cannot grow (the glyph is skipped).
int RXWI_fnt_crop(const uint8_t *dib, int stride, int dib_width, int rows, int advance,
                  int overhang, int descent, RXWI_GlyphBuf *buf, RXWI_Glyph *out);
