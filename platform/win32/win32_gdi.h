// The GDI text services the toolkit's bitmap fonts call, under their
// platform names: memory device contexts, the stock fixed font and fonts
// made by size, text metrics and extents, one-bit and 32-bit
// device-independent bitmap sections, solid brushes, and text and filled
// rectangles drawn into them.
//
// Every font is drawn from one bitmap face: the misc-fixed 9 x 15 font of
// the X fonts (a 9 x 15 cell, ascent 12, descent 3), byte codes mapped to
// its characters through code page 1252; when its file cannot be read, a
// built-in face of 5 x 7 glyphs in a 6 x 10 cell (ascent 8, descent 2),
// printable ASCII only, a hollow box for 127 to 255. A font made by size
// scales the cell by a whole factor. Functions named W32_test_* are test hooks, not part of
// the platform API.
#pragma once

#include <cstdint>

#include "win32.h"

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBITMAP;

struct SIZE {
  LONG cx;
  LONG cy;
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// The header and a colour table of two entries: the 48 bytes a one-bit
// bitmap needs.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[2];
};

constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int MM_TEXT = 1;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BASELINE = 24;
constexpr int OPAQUE = 2;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD BI_RGB = 0;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;

constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}

HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HGDIOBJ GetStockObject(int which);
// A font of the built-in face whose cell is the nearest whole multiple of
// the 10-pixel cell to |height| (0: the stock size). The face name is kept
// but every face looks the same.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, const char *face);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL DeleteObject(HGDIOBJ object);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA *metrics);
BOOL GetTextExtentPoint32A(HDC hdc, const char *text, int count, SIZE *size);
int SetMapMode(HDC hdc, int mode);
UINT SetTextAlign(HDC hdc, UINT align);
int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
// One bit per pixel (its two colours from the table) or 32 bits
// (0x00RRGGBB in each little-endian word, no table); the pixels are left as
// allocated (zero).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits,
                         HANDLE section, DWORD offset);
BOOL TextOutA(HDC hdc, int x, int y, const char *text, int count);
// A brush of one colour, and a rectangle of the selected bitmap filled
// with it (clipped to the bitmap; right and bottom excluded).
HBRUSH CreateSolidBrush(COLORREF colour);
int FillRect(HDC hdc, const RECT *rect, HBRUSH brush);
// A packed device-independent bitmap (the header, an 8-bit image's colour
// table, the pixels; 8 or 24 bits, uncompressed) copied into the selected
// bitmap: stretched from the source rectangle (rows from the top) to the
// destination one, each pixel taking the nearest source pixel, or copied
// at its size (whole images only: start_scan 0). Clipped to both; the
// rows drawn, or 0.
constexpr DWORD SRCCOPY = 0x00CC0020;
int StretchDIBits(HDC hdc, int x_dest, int y_dest, int width_dest, int height_dest, int x_src, int y_src,
                  int width_src, int height_src, const void *bits, const BITMAPINFO *info, UINT usage,
                  DWORD rop);
int SetDIBitsToDevice(HDC hdc, int x_dest, int y_dest, DWORD width, DWORD height, int x_src, int y_src,
                      UINT start_scan, UINT lines, const void *bits, const BITMAPINFO *info, UINT usage);
BOOL GdiFlush();
DWORD GetLastError();
void SetLastError(DWORD code);

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

// Makes the named GDI function fail on its nth call from now (1: the next
// call). Up to eight failures wait at a time.
void W32_test_gdi_fail(const char *function, int nth);
// Clears waiting failures and the last error.
void W32_test_gdi_reset();
// Device contexts and fonts and bitmaps made and not yet deleted.
int W32_test_gdi_live_objects();
// The glyph of a byte code in the face in use: bit 15 of each row is the
// leftmost pixel; row 0 is the top; rows past the cell are 0.
void W32_test_gdi_glyph(int code, uint16_t rows[16]);
// The face's cell and its ascent and descent; 1 when it was read from the
// font file, 0 for the built-in face.
int W32_test_gdi_face(int *width, int *height, int *ascent, int *descent);
// Reads the face from another file from the next use on (null: the
// installed misc-fixed file); a file that cannot be read gives the
// built-in face.
void W32_test_gdi_font_file(const char *path);
