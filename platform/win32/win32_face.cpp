// The face behind every GDI font of the stand-in: the misc-fixed 9 x 15
// bitmap font (its ISO 10646 file, ascent 12, descent 3) read through
// FreeType, its glyphs taken for the byte codes 32 to 255 through code page
// 1252. Codes the code page leaves undefined, and characters the font lacks,
// show the font's default character. When the file cannot be read, the
// built-in 5 x 7 face stands in.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <cstdio>
#include <cstring>
#include <string>

#include "win32_gdi_local.h"

namespace {

const char *const kFacePath = "/usr/share/fonts/X11/misc/9x15.pcf.gz";

// Code page 1252 from 0x80 to 0x9F (0: undefined); the other codes are
// ISO 8859-1, the same as their Unicode code points.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

struct W32F_State {
  W32_Face face;
  bool ready;
  std::string path = kFacePath;
};
W32F_State w32f;

uint32_t w32f_unicode(int code) { return code >= 0x80 && code < 0xA0 ? kCp1252High[code - 0x80] : uint32_t(code); }

// Copies the rendered glyph into the cell, its origin on the baseline.
void w32f_copy_glyph(const FT_GlyphSlot slot, const W32_Face *f, uint16_t *cell) {
  const FT_Bitmap &b = slot->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return;
  for (unsigned y = 0; y < b.rows; y++) {
    int row = f->ascent - slot->bitmap_top + int(y);
    if (row < 0 || row >= f->cell_h) continue;
    const unsigned char *src = b.buffer + long(y) * b.pitch;
    for (unsigned x = 0; x < b.width; x++) {
      int col = slot->bitmap_left + int(x);
      if (col < 0 || col >= f->cell_w) continue;
      if (src[x / 8] & (0x80u >> (x % 8))) cell[row] |= uint16_t(0x8000u >> col);
    }
  }
}

bool w32f_read(FT_Face ft, W32_Face *f) {
  if (ft->num_fixed_sizes < 1 || FT_Select_Size(ft, 0) != 0 ||
      FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0)
    return false;
  memset(f, 0, sizeof *f);
  f->ascent = int(ft->size->metrics.ascender >> 6);
  f->descent = int(-(ft->size->metrics.descender >> 6));
  f->cell_h = f->ascent + f->descent;
  f->cell_w = int(ft->size->metrics.max_advance >> 6);
  if (f->ascent < 1 || f->descent < 0 || f->cell_h > W32_FACE_SIDE_MAX || f->cell_w < 1 ||
      f->cell_w > W32_FACE_SIDE_MAX)
    return false;
  BDF_PropertyRec prop;
  uint32_t fallback = 0;
  if (FT_Get_BDF_Property(ft, "DEFAULT_CHAR", &prop) == 0)
    fallback = prop.type == BDF_PROPERTY_TYPE_INTEGER ? uint32_t(prop.u.integer) : prop.u.cardinal;
  FT_UInt fallback_index = FT_Get_Char_Index(ft, fallback);
  for (int code = 32; code < 256; code++) {
    uint32_t u = w32f_unicode(code);
    FT_UInt index = u ? FT_Get_Char_Index(ft, u) : 0;
    if (!index) index = fallback_index;
    if (!index) continue;
    if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    w32f_copy_glyph(ft->glyph, f, f->rows[code]);
  }
  f->from_file = 1;
  return true;
}

void w32f_load() {
  FT_Library lib = nullptr;
  FT_Face ft = nullptr;
  bool ok = FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, w32f.path.c_str(), 0, &ft) == 0 &&
            w32f_read(ft, &w32f.face);
  if (ft) FT_Done_Face(ft);
  if (lib) FT_Done_FreeType(lib);
  if (!ok) {
    fprintf(stderr, "GDI: cannot read the font %s; the built-in 5 x 7 face stands in\n",
            w32f.path.c_str());
    W32_font_fallback(&w32f.face);
  }
  w32f.ready = true;
}

}  // namespace

const W32_Face *W32_face() {
  if (!w32f.ready) w32f_load();
  return &w32f.face;
}

void W32_test_gdi_font_file(const char *path) {
  w32f.path = path ? path : kFacePath;
  w32f.ready = false;
}

int W32_test_gdi_face(int *width, int *height, int *ascent, int *descent) {
  const W32_Face *f = W32_face();
  if (width) *width = f->cell_w;
  if (height) *height = f->cell_h;
  if (ascent) *ascent = f->ascent;
  if (descent) *descent = f->descent;
  return f->from_file;
}

void W32_test_gdi_glyph(int code, uint16_t rows[16]) {
  memcpy(rows, W32_face()->rows[code & 0xFF], sizeof(uint16_t) * W32_FACE_SIDE_MAX);
}
