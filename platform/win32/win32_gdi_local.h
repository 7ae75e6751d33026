// Internals of the GDI stand-in: the built-in face and the object records.
#pragma once

#include <cstdint>

#include "win32_gdi.h"

constexpr int W32_FONT_CELL_W = 6;
constexpr int W32_FONT_CELL_H = 10;
constexpr int W32_FONT_ASCENT = 8;
constexpr int W32_FONT_DESCENT = 2;

// The 6 x 10 cell of a code: bit 5 of each row is the leftmost pixel.
const uint8_t *W32_font_cell(int code);

enum { W32_OBJ_FONT = 1, W32_OBJ_BITMAP = 2 };

struct W32_GdiObject {
  int kind;
  int stock;
  int selected;  // device contexts that hold it
  // Fonts.
  int scale;
  char face[32];
  // One-bit bitmaps.
  int width, height;
  int bottom_up;
  int stride;
  uint8_t *bits;
  RGBQUAD colours[2];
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
