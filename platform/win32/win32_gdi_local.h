// Internals of the GDI stand-in: the built-in face and the object records.
#pragma once

#include <cstdint>

#include "win32_gdi.h"

// The pixel face every font is drawn from: a cell of cell_w x cell_h
// pixels per byte code, rows from the top, bit 15 of a row the leftmost
// pixel; the baseline lies below row ascent - 1.
constexpr int W32_FACE_SIDE_MAX = 16;
struct W32_Face {
  int cell_w, cell_h;
  int ascent, descent;
  int from_file;  // 1: read from the bitmap font file; 0: the built-in face
  uint16_t rows[256][W32_FACE_SIDE_MAX];
};

// The face in use: the bitmap font file's, read on first use, or the
// built-in one when the file cannot be read.
const W32_Face *W32_face();
// The built-in 5 x 7 face in a 6 x 10 cell (ascent 8, descent 2).
void W32_font_fallback(W32_Face *face);

enum { W32_OBJ_FONT = 1, W32_OBJ_BITMAP = 2, W32_OBJ_BRUSH = 3 };

struct W32_GdiObject {
  int kind;
  int stock;
  int selected;  // device contexts that hold it
  // Fonts.
  int scale;
  char face[32];
  // Bitmaps of one bit (a two-colour table) or 32 bits (0x00RRGGBB).
  int width, height;
  int bottom_up;
  int stride;
  uint8_t *bits;
  RGBQUAD colours[2];
  int bit_count;
  // Brushes.
  COLORREF colour;
};

struct W32_Dc {
  W32_GdiObject *font;
  W32_GdiObject *bitmap;
  int map_mode;
  UINT align;
  int bk_mode;
  COLORREF text, bk;
  HWND window;  // set by GetDC
};
