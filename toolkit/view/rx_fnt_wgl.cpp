// The glyph builder: every character is drawn with GDI into a one-bit DIB
// section, and its set pixels, cropped to their bounding box, become the
// glBitmap of the character's display list.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "r_public.h"
#include "rx_fnt_local.h"

namespace {

// What one RXWI_fnt_UseFontBitmaps call holds while it runs.
struct RXP_GlyphState {
  HDC dc;
  int offset;  // list base less the first character
  // What the context held before the DIB; null until the DIB is selected.
  HGDIOBJ old_bitmap;
  HBITMAP dib;
  BITMAPINFO *info;
  TEXTMETRICA tm;
  // The DIB's own bits, which go away when dib is deleted.
  uint8_t *pixels;
  int dib_width, dib_height, stride;
  int old_map_mode;  // 0: nothing to restore
  RXWI_GlyphBuf buf;
};

void fnt_error(const char *text) { R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "%s", text); }

// Returns 0 on failure without undoing anything: RXWI_fnt_UseFontBitmaps runs the clean-up in
// either case.
int get_font_bitmap_init(RXP_GlyphState *s) {
  // In MM_TEXT one logical unit is one pixel, so the text metrics can serve directly as DIB sizes.
  int old = SetMapMode(s->dc, MM_TEXT);
  if (old == 0)
    fnt_error("SetMapMode failed\n");
  else if (old != MM_TEXT)
    s->old_map_mode = old;
  if (!GetTextMetricsA(s->dc, &s->tm)) fnt_error("get_font_bitmap_init: GetTextMetrics failed\n");
  s->info = static_cast<BITMAPINFO *>(calloc(1, sizeof(BITMAPINFO)));
  if (!s->info) {
    fnt_error("get_font_bitmap_init: malloc failed\n");
    return 0;
  }
  BITMAPINFOHEADER &h = s->info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = s->tm.tmMaxCharWidth + s->tm.tmOverhang;
  // A positive height makes the DIB bottom-up: row 0 is the lowest, the same row order glBitmap
  // expects.
  h.biHeight = s->tm.tmHeight;
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biCompression = BI_RGB;
  // Rows are rounded up to 32 bits: 20 pixels by 16 rows gives 32 * 16 bits, which is 64 bytes.
  h.biSizeImage = DWORD(((h.biWidth + 31) / 32 * 32 * h.biHeight + 7) / 8);
  h.biXPelsPerMeter = 2500;
  h.biYPelsPerMeter = 2500;
  h.biClrUsed = 2;
  h.biClrImportant = 4;
  s->info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  s->info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  void *bits = nullptr;
  s->dib = CreateDIBSection(s->dc, s->info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!s->dib) {
    fnt_error("get_font_bitmap_init: CreateDIBSection failed\n");
    return 0;
  }
  s->pixels = static_cast<uint8_t *>(bits);
  s->dib_width = int(h.biWidth);
  s->dib_height = int(h.biHeight);
  s->stride = (s->dib_width + 31) / 32 * 4;
  memset(s->pixels, 0, size_t(s->stride) * size_t(s->dib_height));
  s->old_bitmap = SelectObject(s->dc, s->dib);
  if (!s->old_bitmap) {
    fnt_error("get_font_bitmap_init: SelectObject for bitmap failed\n");
    return 0;
  }
  // With TA_BASELINE the y given to TextOutA is the baseline, which get_font_bitmap_one relies on.
  SetTextAlign(s->dc, TA_BASELINE);
  SetBkMode(s->dc, OPAQUE);
  // White is palette entry 1 and black entry 0, so the glyph's pixels become the set bits.
  SetTextColor(s->dc, RGB(255, 255, 255));
  SetBkColor(s->dc, RGB(0, 0, 0));
  return 1;
}

// 1 when clean-up went well.
int get_font_bitmap_cleanup(RXP_GlyphState *s) {
  int ok = 1;
  free(s->info);
  s->info = nullptr;
  if (s->old_map_mode && SetMapMode(s->dc, s->old_map_mode) == 0) {
    fnt_error("SetMapMode restore failed\n");
    ok = 0;
  }
  // The DIB must leave the context before DeleteObject, which cannot delete a bitmap that is still
  // selected. Null handles are skipped, so a half-finished init can be cleaned up too.
  if (s->old_bitmap && !SelectObject(s->dc, s->old_bitmap)) {
    fnt_error("get_font_bitmap_cleanup: SelectObject for bitmap failed\n");
    ok = 0;
  }
  if (s->dib && !DeleteObject(s->dib)) {
    fnt_error("DeleteObject for bitmap failed\n");
    ok = 0;
  }
  s->dib = nullptr;
  free(s->buf.heap);
  s->buf.heap = nullptr;
  return ok;
}

// Runs while a list is being compiled. GL copies the bitmap into the list during the glBitmap
// call, so the shared glyph buffer and the local rows can be reused or dropped afterwards.
void create_gl_bitmap(RXP_GlyphState *s, int advance) {
  RXWI_Glyph g{};
  if (RXWI_fnt_crop(s->pixels, s->stride, s->dib_width, s->tm.tmDescent + s->tm.tmAscent,
                    advance, s->tm.tmOverhang, s->tm.tmDescent, &s->buf, &g) != 0) {
    fnt_error("create_gl_bitmap: memory allocation failed\n");
    return;
  }
  // A blank such as a space still needs its glBitmap call, because xmove is what advances the
  // raster position.
  if (!g.bits && g.xmove == 0.0f) return;  // nothing to draw, nothing to move
  // The cropped rows are padded to 4 bytes; glBitmap reads them padded to
  // the unpack alignment in force, so other alignments get their own rows.
  GLint align = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  if (g.bits && align != 4 && align > 0) {
    size_t from = size_t((g.w + 31) / 32 * 4), bytes = size_t((g.w + 7) / 8);
    // For a glyph 9 pixels wide, from is 4 and bytes is 2; alignment 1 gives rows of 2 bytes,
    // alignment 8 gives rows of 8.
    size_t to = (bytes + size_t(align) - 1) / size_t(align) * size_t(align);
    std::vector<uint8_t> rows(to * size_t(g.h), 0);
    for (int r = 0; r < g.h; r++) memcpy(&rows[size_t(r) * to], g.bits + size_t(r) * from, bytes);
    glBitmap(g.w, g.h, g.xorig, g.yorig, g.xmove, 0.0f, rows.data());
    return;
  }
  glBitmap(g.w, g.h, g.xorig, g.yorig, g.xmove, 0.0f, g.bits);
}

// 1 when the character's list was made.
int get_font_bitmap_one(RXP_GlyphState *s, int c) {
  // Pixels left by an earlier, wider character would otherwise be taken into this one's bounding
  // box.
  memset(s->pixels, 0, size_t(s->stride) * size_t(s->dib_height));
  char ch = char(c);
  SIZE ext{};
  int advance = s->tm.tmAveCharWidth;
  if (GetTextExtentPoint32A(s->dc, &ch, 1, &ext)) {
    advance = int(ext.cx);
  } else {
    // The character still gets its list, with the average advance.
    DWORD code = GetLastError();
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "get_font_bitmap_one: GetTextExtentPoint32 for 1 failed, code = %d = 0x%x\n",
                int(code), unsigned(code));
  }
  // A baseline tmAscent rows below the top leaves tmDescent rows under it, the figure the crop
  // uses for yorig.
  if (!TextOutA(s->dc, 0, s->tm.tmAscent, &ch, 1)) {
    fnt_error("get_font_bitmap_one: TextOut for bitmap failed\n");
    return 0;
  }
  // GDI may batch its drawing; the flush makes sure the pixels are in the DIB before they are read
  // directly.
  if (!GdiFlush()) {
    fnt_error("get_font_bitmap_one: GdiFlush failed\n");
    return 0;
  }
  // Opened only after the GDI steps have succeeded, so the failure returns above never leave a
  // list open.
  glNewList(GLuint(s->offset + c), GL_COMPILE);
  create_gl_bitmap(s, advance);
  glEndList();
  return 1;
}

}  // namespace

int RXWI_fnt_crop(const uint8_t *dib, int stride, int dib_width, int rows, int advance,
                  int overhang, int descent, RXWI_GlyphBuf *buf, RXWI_Glyph *out) {
  *out = RXWI_Glyph{};
  // Set before the early return below, so a glyph without pixels still carries its advance.
  out->xmove = float(advance - overhang);
  // Only pixels the DIB holds are read, whatever the metrics claim.
  int cols = advance < dib_width ? advance : dib_width;
  // The box starts inside out; c1 still at -1 after the scan means no pixel was set.
  int c0 = cols, c1 = -1, r0 = rows, r1 = -1;
  auto set = [&](int row, int col) {
    // The leftmost pixel is the high bit: column 10 is byte 1, mask 0x20.
    return (dib[size_t(row) * size_t(stride) + size_t(col / 8)] & (0x80u >> (col % 8))) != 0;
  };
  for (int r = rows - 1; r >= 0; r--)
    for (int c = 0; c < cols; c++)
      if (set(r, c)) {
        if (c < c0) c0 = c;
        if (c > c1) c1 = c;
        if (r < r0) r0 = r;
        if (r > r1) r1 = r;
      }
  if (c1 < 0) return 0;
  int w = c1 - c0 + 1, h = r1 - r0 + 1;
  size_t row_bytes = size_t((w + 31) / 32 * 32 / 8);
  size_t need = row_bytes * size_t(h);
  uint8_t *bits = buf->local;
  // A 40 by 50 glyph needs 8 * 50 = 400 bytes and still fits the local buffer; one more row makes
  // 408 and moves it to the heap.
  if (need > sizeof buf->local) {
    if (need > buf->heap_size) {
      uint8_t *grown = static_cast<uint8_t *>(realloc(buf->heap, need));
      if (!grown) return -1;
      buf->heap = grown;
      buf->heap_size = need;
    }
    bits = buf->heap;
  }
  memset(bits, 0, need);
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++)
      if (set(r, c)) {
        int i = c - c0;
        bits[size_t(r - r0) * row_bytes + size_t(i / 8)] |= uint8_t(1u << (7 - i % 8));
      }
  out->w = w;
  out->h = h;
  // The origin is measured from the box's lower left corner. With c0 = 3, xorig is -3 and the box
  // is drawn 3 pixels to the right; with descent 4 and r0 = 2, yorig is 2 and the box starts 2
  // pixels below the baseline.
  out->xorig = float(-c0);
  out->yorig = float(descent - r0);
  // Points into buf, so the glyph is valid only until the next crop with the same buffer or until
  // the buffer is freed.
  out->bits = bits;
  return 0;
}

int RXWI_fnt_UseFontBitmaps(HDC hdc, int first, int count, unsigned list_base) {
  RXP_GlyphState s{};
  s.dc = CreateCompatibleDC(nullptr);
  if (!s.dc) {
    fnt_error("RXWI_fnt_UseFontBitmaps: CreateCompatibleDC failed\n");
    return 0;
  }
  HGDIOBJ font = GetCurrentObject(hdc, OBJ_FONT);
  if (!font) {
    fnt_error("RXWI_fnt_UseFontBitmaps: GetCurrentObject for hdc font failed\n");
    DeleteDC(s.dc);
    return 0;
  }
  if (!SelectObject(s.dc, font)) {
    fnt_error("RXWI_fnt_UseFontBitmaps: SelectObject for font failed\n");
    DeleteDC(s.dc);
    return 0;
  }
  // Lets get_font_bitmap_one add the plain character code: list_base 33 and first 32 give offset
  // 1, so code 65 goes to list 66.
  s.offset = int(list_base) - first;
  int ok = get_font_bitmap_init(&s);
  // Stops at the first character that fails; the lists after it stay unfilled.
  for (int c = first; ok && c < first + count; c++) ok = get_font_bitmap_one(&s, c);
  // Runs after a failed init as well, and before DeleteDC because it still uses the context.
  if (!get_font_bitmap_cleanup(&s)) ok = 0;
  DeleteDC(s.dc);
  return ok;
}
