// The frame-buffer text writer and its built-in font.
#pragma once

#include <cstdint>

constexpr int LFB_FONT_ROWS = 11;
constexpr int LFB_FONT_COLUMNS = 590;
constexpr int LFB_LAST_CODE = 122;  // codes above draw nothing and advance a space
constexpr int LFB_SCREEN_WIDTH = 640;
constexpr int LFB_SCREEN_HEIGHT = 480;

// Glyph c spans columns Start[c] to Start[c + 1] - 1 of the bitmap; a
// bitmap byte 0 is ink.
struct LfbFontRecord {
  uint16_t Start[LFB_LAST_CODE + 2];
  unsigned char Bitmap[LFB_FONT_ROWS][LFB_FONT_COLUMNS];
};

extern uint16_t LfbTextColour;  // 5-6-5, 0xFFFF at start
extern LfbFontRecord LfbFont;   // filled on first use
const LfbFontRecord *LfbFontTable();

// Components 0-255 each; the colour becomes their 5-6-5 packing.
int SetLfbTextColour(int red, int green, int blue);
// The text's width in pixels; codes are read unsigned.
int TextWidth(const char *text);
// Writes a text into a locked 640 x 480 16-bit buffer at base with stride
// bytes a row; y counts up from the bottom row. 0, or -1 for a missing text
// or buffer or a stride narrower than a row.
int DrawLfbText(float x, float y, const char *text, void *base, int stride);
