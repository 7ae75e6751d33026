// The GDI text stand-in: memory device contexts, fonts of the built-in face,
// one-bit DIB sections and text output into them. Handles are checked
// against a table of live objects, so a stale handle fails the call as the
// platform does instead of being read.

#include <cstdlib>
#include <cstring>

#include "win32_gdi_local.h"

namespace {

// Draws bitmap-font text, filled rectangles and scaled pictures into bitmaps held in plain memory.
// A device context points to one font and one bitmap, at first the stock ones, and drawing ends in
// w32g_plot, which clips and deals with row order and pixel format. Contexts and made objects are
// heap blocks entered in one live table, where handles are looked up before use. Selection counts
// keep an object from being deleted while a context still points to it. Tests can make a chosen
// call of a named function fail.
constexpr int W32G_LIVE_MAX = 1024;
constexpr int W32G_FAIL_MAX = 8;
constexpr LONG W32G_DIB_MAX = 4096;  // pixels per side of a DIB section

struct W32G_Fail {
  char name[40];
  // Calls left until the failure; zero marks the entry as free.
  int remaining;
};

struct W32G_State {
  // A null slot is free, and removal leaves holes that later additions fill.
  void *live[W32G_LIVE_MAX];  // device contexts and made objects
  int live_count;
  W32G_Fail fails[W32G_FAIL_MAX];
};

W32G_State w32g;

uint8_t w32g_stock_pixel;
// The stock objects are static and never enter the live table; w32g_obj recognises them by
// address.
W32_GdiObject w32g_stock_font = {W32_OBJ_FONT, 1, 0, 1, "System", 0, 0, 0, 0, nullptr, {}, 0, 0};
// Both palette entries are black, so every colour maps to index 0 in this single pixel.
W32_GdiObject w32g_stock_bitmap = {W32_OBJ_BITMAP, 1, 0, 0, "", 1, 1, 0, 4, &w32g_stock_pixel, {}, 1, 0};

// Counts down the entries for this function. With a count of 3 the first two calls pass and the
// third fails, which also frees the entry.
bool w32g_fail(const char *function) {
  for (W32G_Fail &f : w32g.fails) {
    if (f.remaining <= 0 || strcmp(f.name, function) != 0) continue;
    if (--f.remaining == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return true;
    }
  }
  return false;
}

// Callers check w32g_room first, because a full table would leave the block unrecorded.
void w32g_add(void *p) {
  for (void *&slot : w32g.live)
    if (!slot) {
      slot = p;
      w32g.live_count++;
      return;
    }
}

bool w32g_known(const void *p) {
  // Null has to be refused before the search, since it would match any free slot.
  if (!p) return false;
  // Only addresses are compared, so a handle to freed memory can be tested without reading it.
  for (void *slot : w32g.live)
    if (slot == p) return true;
  return false;
}

void w32g_remove(const void *p) {
  for (void *&slot : w32g.live)
    if (slot == p) {
      slot = nullptr;
      w32g.live_count--;
      return;
    }
}

bool w32g_room() { return w32g.live_count < W32G_LIVE_MAX; }

char w32g_last_text[128];

W32_Dc *w32g_dc(HDC hdc) {
  if (!w32g_known(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return hdc;
}

W32_GdiObject *w32g_obj(HGDIOBJ h) {
  if (h == &w32g_stock_font || h == &w32g_stock_bitmap) return h;
  if (!w32g_known(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}

int w32g_cell_w(const W32_GdiObject *f) { return W32_face()->cell_w * f->scale; }
int w32g_cell_h(const W32_GdiObject *f) { return W32_face()->cell_h * f->scale; }

// The palette entry nearest to a colour.
int w32g_index(const W32_GdiObject *b, COLORREF c) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 2; i++) {
    long dr = long(c & 0xFF) - b->colours[i].rgbRed;
    long dg = long((c >> 8) & 0xFF) - b->colours[i].rgbGreen;
    long db = long((c >> 16) & 0xFF) - b->colours[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index on a tie; -1 means nothing has been measured
    // yet.
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

// What a bitmap stores for a colour: its palette index (one bit), or the
// colour as 0x00RRGGBB (32 bits).
uint32_t w32g_value(const W32_GdiObject *b, COLORREF c) {
  // A COLORREF holds red in its low byte, so red and blue change places: RGB(255, 128, 0) is
  // 0x000080FF and is stored as 0x00FF8000.
  if (b->bit_count == 32) return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  return uint32_t(w32g_index(b, c));
}

void w32g_plot(W32_GdiObject *b, int x, int y, uint32_t value) {
  // The drawing code relies on this clipping and may pass positions outside the bitmap.
  if (x < 0 || y < 0 || x >= b->width || y >= b->height || !b->bits) return;
  // Bottom-up bitmaps store their last row first: with a height of 10, row 0 lies at stored row 9.
  int row = b->bottom_up ? b->height - 1 - y : y;
  uint8_t *line = b->bits + size_t(row) * size_t(b->stride);
  if (b->bit_count == 32) {
    memcpy(line + size_t(x) * 4, &value, 4);
    return;
  }
  uint8_t *p = line + size_t(x / 8);
  // The leftmost pixel is the highest bit of its byte: x = 10 lands in byte 1 under mask 0x20.
  uint8_t bit = uint8_t(0x80u >> (x % 8));
  if (value)
    *p |= bit;
  else
    *p &= uint8_t(~bit);
}

void w32g_draw_char(W32_Dc *dc, int x, int top, unsigned char code) {
  const W32_GdiObject *f = dc->font;
  const uint16_t *cell = W32_face()->rows[code];
  // Both colours are converted once per character, as the result depends only on the bitmap.
  uint32_t ink = w32g_value(dc->bitmap, dc->text);
  uint32_t paper = w32g_value(dc->bitmap, dc->bk);
  for (int py = 0; py < w32g_cell_h(f); py++) {
    // Dividing by the scale repeats each font row and column: at scale 2, rows 0 and 1 both read
    // cell row 0.
    uint16_t row = cell[py / f->scale];
    for (int px = 0; px < w32g_cell_w(f); px++) {
      bool set = (row & (0x8000u >> (px / f->scale))) != 0;
      if (set)
        w32g_plot(dc->bitmap, x + px, top + py, ink);
      else if (dc->bk_mode == OPAQUE)
        w32g_plot(dc->bitmap, x + px, top + py, paper);
    }
  }
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
  if (w32g_fail("CreateCompatibleDC")) return nullptr;
  // A null context is allowed as the model; any other must be live.
  if (hdc && !w32g_dc(hdc)) return nullptr;
  if (!w32g_room()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  W32_Dc *dc = static_cast<W32_Dc *>(calloc(1, sizeof(W32_Dc)));
  if (!dc) return nullptr;
  dc->font = &w32g_stock_font;
  dc->bitmap = &w32g_stock_bitmap;
  dc->map_mode = MM_TEXT;
  dc->align = TA_TOP;
  dc->bk_mode = OPAQUE;
  dc->text = RGB(0, 0, 0);
  dc->bk = RGB(255, 255, 255);
  w32g_add(dc);
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc) return FALSE;
  // The counts must drop before the context is freed; otherwise its font and bitmap could never be
  // deleted.
  dc->font->selected--;
  dc->bitmap->selected--;
  w32g_remove(dc);
  free(dc);
  return TRUE;
}

HGDIOBJ GetStockObject(int which) {
  return which == SYSTEM_FIXED_FONT ? &w32g_stock_font : nullptr;
}

HFONT CreateFontA(int height, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, const char *face) {
  if (w32g_fail("CreateFontA") || !w32g_room()) return nullptr;
  W32_GdiObject *f = static_cast<W32_GdiObject *>(calloc(1, sizeof(W32_GdiObject)));
  if (!f) return nullptr;
  f->kind = W32_OBJ_FONT;
  long h = height < 0 ? -long(height) : long(height);
  long cell = W32_face()->cell_h;
  // Rounds to the nearest whole multiple of the cell height. With a cell of 15, a height of 24
  // gives (24 + 7) / 15 = 2 and a height of 20 gives 1; height 0 ends up at scale 1 through the
  // limit below.
  long scale = (h + cell / 2) / cell;
  if (scale < 1) scale = 1;
  if (scale > 16) scale = 16;
  f->scale = int(scale);
  // The block was zeroed, so a name cut to this length still ends in a zero.
  strncpy(f->face, face ? face : "", sizeof f->face - 1);
  w32g_add(f);
  return f;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (w32g_fail("SelectObject")) return nullptr;
  W32_Dc *dc = w32g_dc(hdc);
  W32_GdiObject *o = w32g_obj(object);
  if (!dc || !o || o->kind == W32_OBJ_BRUSH) return nullptr;
  // The object's kind decides which of the two slots is replaced; brushes were refused above
  // because FillRect takes them directly.
  W32_GdiObject **slot = o->kind == W32_OBJ_FONT ? &dc->font : &dc->bitmap;
  // A bitmap can be selected into one device context at a time.
  if (o->kind == W32_OBJ_BITMAP && o->selected > 0 && *slot != o && !o->stock) return nullptr;
  W32_GdiObject *old = *slot;
  // Selecting the object already in the slot lowers and raises the same count, leaving it
  // unchanged.
  old->selected--;
  o->selected++;
  *slot = o;
  // The caller needs the old object to put it back before deleting the new one.
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  if (w32g_fail("GetCurrentObject")) return nullptr;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc) return nullptr;
  // Hands out the selected object without touching its selection count.
  if (type == UINT(OBJ_FONT)) return dc->font;
  if (type == UINT(OBJ_BITMAP)) return dc->bitmap;
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (w32g_fail("DeleteObject")) return FALSE;
  W32_GdiObject *o = w32g_obj(object);
  if (!o) return FALSE;
  // Stock objects are static memory and must never reach free, so deleting one succeeds without
  // effect.
  if (o->stock) return TRUE;
  // A selected object is still pointed to by a context, and freeing it would leave that pointer
  // dangling.
  if (o->selected > 0) return FALSE;
  w32g_remove(o);
  // The pixel pointer given out by CreateDIBSection dies here too; fonts and brushes have null
  // bits, which free accepts.
  free(o->bits);
  free(o);
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA *tm) {
  if (w32g_fail("GetTextMetricsA")) return FALSE;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc || !tm) return FALSE;
  const W32_GdiObject *f = dc->font;
  memset(tm, 0, sizeof *tm);
  // Heights and widths are the face's cell times the font's scale: a 9 x 15 cell at scale 2
  // reports 30 high and 18 wide.
  tm->tmHeight = w32g_cell_h(f);
  tm->tmAscent = W32_face()->ascent * f->scale;
  tm->tmDescent = W32_face()->descent * f->scale;
  // The built-in face leaves its top row empty; the file face has none.
  tm->tmInternalLeading = W32_face()->from_file ? 0 : f->scale;
  tm->tmAveCharWidth = w32g_cell_w(f);
  tm->tmMaxCharWidth = w32g_cell_w(f);
  tm->tmWeight = 400;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = 127;
  tm->tmBreakChar = 32;
  tm->tmPitchAndFamily = 0x30;  // fixed pitch, modern family
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char *text, int count, SIZE *size) {
  if (w32g_fail("GetTextExtentPoint32A")) return FALSE;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc || !size || count < 0 || (count > 0 && !text)) {
    // For a bad handle w32g_dc has already set its own error, which must not be overwritten.
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All characters are equally wide, so the text itself is not read: 5 characters of 9 pixels at
  // scale 2 measure 90.
  size->cx = LONG(count) * w32g_cell_w(dc->font);
  size->cy = w32g_cell_h(dc->font);
  return TRUE;
}

int SetMapMode(HDC hdc, int mode) {
  if (w32g_fail("SetMapMode")) return 0;
  W32_Dc *dc = w32g_dc(hdc);
  // Zero is free to mean failure because valid modes start at 1.
  if (!dc || mode < 1 || mode > 8) return 0;
  int old = dc->map_mode;
  dc->map_mode = mode;
  return old;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  if (w32g_fail("SetTextAlign")) return GDI_ERROR;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc) return GDI_ERROR;
  UINT old = dc->align;
  dc->align = align;
  return old;
}

int SetBkMode(HDC hdc, int mode) {
  if (w32g_fail("SetBkMode")) return 0;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->bk_mode;
  dc->bk_mode = mode;
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  if (w32g_fail("SetTextColor")) return CLR_INVALID;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->text;
  dc->text = colour;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  if (w32g_fail("SetBkColor")) return CLR_INVALID;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->bk;
  dc->bk = colour;
  return old;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                         DWORD) {
  // Cleared before any check, so a failed call never leaves the caller with an old pointer.
  if (bits) *bits = nullptr;
  if (w32g_fail("CreateDIBSection")) return nullptr;
  if (hdc && !w32g_dc(hdc)) return nullptr;
  const BITMAPINFOHEADER *h = info ? &info->bmiHeader : nullptr;
  // One or 32 bits per pixel, uncompressed, in memory of its own.
  if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || (h->biBitCount != 1 && h->biBitCount != 32) ||
      h->biPlanes != 1 ||
      h->biCompression != BI_RGB || usage != DIB_RGB_COLORS || section || h->biWidth <= 0 ||
      h->biWidth > W32G_DIB_MAX || h->biHeight == 0 || h->biHeight > W32G_DIB_MAX ||
      h->biHeight < -W32G_DIB_MAX || !w32g_room()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  W32_GdiObject *b = static_cast<W32_GdiObject *>(calloc(1, sizeof(W32_GdiObject)));
  if (!b) return nullptr;
  b->kind = W32_OBJ_BITMAP;
  b->width = int(h->biWidth);
  b->height = int(h->biHeight < 0 ? -h->biHeight : h->biHeight);
  // A positive height means the last row comes first in memory; a negative one means top-down.
  b->bottom_up = h->biHeight > 0;
  b->bit_count = h->biBitCount;
  // One-bit rows are padded to whole 32-bit words: 33 pixels take 8 bytes.
  b->stride = b->bit_count == 32 ? b->width * 4 : (b->width + 31) / 32 * 4;
  // Zeroed memory starts a 32-bit bitmap black and a one-bit bitmap at palette index 0.
  b->bits = static_cast<uint8_t *>(calloc(size_t(b->stride) * size_t(b->height), 1));
  if (!b->bits) {
    free(b);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A one-bit bitmap needs both palette entries after the header; they are copied, so the caller's
  // header need not outlive the call.
  if (b->bit_count == 1) {
    b->colours[0] = info->bmiColors[0];
    b->colours[1] = info->bmiColors[1];
  }
  w32g_add(b);
  // The caller and the drawing calls share this memory, but the bitmap owns it.
  if (bits) *bits = b->bits;
  return b;
}

BOOL TextOutA(HDC hdc, int x, int y, const char *text, int count) {
  if (w32g_fail("TextOutA")) return FALSE;
  W32_Dc *dc = w32g_dc(hdc);
  if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
  const W32_GdiObject *f = dc->font;
  // With baseline alignment y names the baseline, so the cell starts one ascent higher: ascent 12
  // at scale 2 turns y = 100 into 76. The whole mask is compared because TA_BASELINE shares a bit
  // with TA_BOTTOM.
  int top = (dc->align & TA_BASELINE) == TA_BASELINE ? y - W32_face()->ascent * f->scale : y;
  for (int i = 0; i < count; i++)
    w32g_draw_char(dc, x + i * w32g_cell_w(f), top, static_cast<unsigned char>(text[i]));
  // Keeps at most the first 127 bytes for the test hook; an empty text may come with a null
  // pointer, so nothing is copied then.
  size_t n = size_t(count) < sizeof w32g_last_text - 1 ? size_t(count) : sizeof w32g_last_text - 1;
  if (n) memcpy(w32g_last_text, text, n);
  w32g_last_text[n] = '\0';
  return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  if (w32g_fail("CreateSolidBrush") || !w32g_room()) return nullptr;
  W32_GdiObject *b = static_cast<W32_GdiObject *>(calloc(1, sizeof(W32_GdiObject)));
  if (!b) return nullptr;
  b->kind = W32_OBJ_BRUSH;
  b->colour = colour;
  w32g_add(b);
  return b;
}

int FillRect(HDC hdc, const RECT *rect, HBRUSH brush) {
  if (w32g_fail("FillRect")) return 0;
  W32_Dc *dc = w32g_dc(hdc);
  W32_GdiObject *b = w32g_obj(static_cast<HGDIOBJ>(brush));
  if (!dc || !rect || !b || b->kind != W32_OBJ_BRUSH) return 0;
  W32_GdiObject *bm = dc->bitmap;
  // The rectangle is clipped to the bitmap, with right and bottom exclusive. One that is empty or
  // lies outside paints nothing and still returns 1.
  int x0 = rect->left < 0 ? 0 : int(rect->left), y0 = rect->top < 0 ? 0 : int(rect->top);
  int x1 = rect->right > bm->width ? bm->width : int(rect->right);
  int y1 = rect->bottom > bm->height ? bm->height : int(rect->bottom);
  uint32_t value = w32g_value(bm, b->colour);
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) w32g_plot(bm, x, y, value);
  return 1;
}

namespace {

// A packed device-independent bitmap's pixel as 0x00RRGGBB: 8 bits through
// its colour table (which follows the header), or 24 bits.
struct W32G_Dib {
  const BITMAPINFOHEADER *h;
  const RGBQUAD *table;
  int colours;
  const uint8_t *bits;
  int width, height, stride;
  bool bottom_up;

  // Checks the header before deriving anything from it; the other members are valid only after a
  // true result. The view borrows the caller's memory and frees nothing.
  bool open(const BITMAPINFO *info, const void *pixels, UINT usage) {
    h = info ? &info->bmiHeader : nullptr;
    if (!h || !pixels || usage != DIB_RGB_COLORS || h->biSize < sizeof(BITMAPINFOHEADER) ||
        h->biCompression != BI_RGB || (h->biBitCount != 8 && h->biBitCount != 24) || h->biWidth <= 0 ||
        h->biWidth > W32G_DIB_MAX || h->biHeight == 0 || h->biHeight > W32G_DIB_MAX ||
        h->biHeight < -W32G_DIB_MAX)
      return false;
    // The header's own size is used, so the table is also found behind a longer header.
    table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(h) + h->biSize);
    // A count of zero or above 256 means a full table of 256; 24-bit pictures have no table.
    colours = h->biBitCount == 8 ? (h->biClrUsed && h->biClrUsed <= 256 ? int(h->biClrUsed) : 256) : 0;
    bits = static_cast<const uint8_t *>(pixels);
    width = int(h->biWidth);
    height = int(h->biHeight < 0 ? -h->biHeight : h->biHeight);
    bottom_up = h->biHeight > 0;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits and take 16 bytes.
    stride = (width * h->biBitCount + 31) / 32 * 4;
    return true;
  }
  COLORREF at(int x, int y) const {
    const uint8_t *row = bits + size_t(bottom_up ? height - 1 - y : y) * size_t(stride);
    // The bytes of a 24-bit pixel lie in the order blue, green, red.
    if (h->biBitCount == 24) return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    int i = row[x];
    // An index beyond the table gives black instead of reading past its end.
    if (i >= colours) return RGB(0, 0, 0);
    return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
  }
};

// Source pixels (rows counted from the top) to a destination rectangle,
// each destination pixel taking its nearest source pixel; clipped to both.
int w32g_blit(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void *bits,
              const BITMAPINFO *info, UINT usage) {
  W32_Dc *dc = w32g_dc(hdc);
  W32G_Dib dib{};
  if (!dc || !dib.open(info, bits, usage) || wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  W32_GdiObject *bm = dc->bitmap;
  for (int y = 0; y < hd; y++) {
    // Maps by whole-number division: 2 source rows over 4 destination rows read 0, 0, 1, 1. The
    // 64-bit product keeps large sizes from overflowing.
    int ty = yd + y, sy = ys + int(int64_t(y) * hs / hd);
    if (ty < 0 || ty >= bm->height || sy < 0 || sy >= dib.height) continue;
    for (int x = 0; x < wd; x++) {
      int tx = xd + x, sx = xs + int(int64_t(x) * ws / wd);
      if (tx < 0 || tx >= bm->width || sx < 0 || sx >= dib.width) continue;
      w32g_plot(bm, tx, ty, w32g_value(bm, dib.at(sx, sy)));
    }
  }
  // Returns the requested height even when clipping left out some or all rows.
  return hd;
}

}  // namespace

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void *bits,
                  const BITMAPINFO *info, UINT usage, DWORD rop) {
  if (w32g_fail("StretchDIBits") || rop != SRCCOPY) return 0;
  return w32g_blit(hdc, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, usage);
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD width, DWORD height, int xs, int ys, UINT start_scan,
                      UINT lines, const void *bits, const BITMAPINFO *info, UINT usage) {
  // The size limit also keeps the later conversion to int in range, since a negative size arrives
  // here as a huge unsigned one.
  if (w32g_fail("SetDIBitsToDevice") || start_scan != 0 || width > DWORD(W32G_DIB_MAX) ||
      height > DWORD(W32G_DIB_MAX))
    return 0;
  // With fewer lines supplied than asked for, only those are drawn, and the return value shrinks
  // to match.
  if (lines < height) height = lines;
  return w32g_blit(hdc, xd, yd, int(width), int(height), xs, ys, int(width), int(height), bits, info, usage);
}

// Points into a static buffer that the next successful TextOutA overwrites.
const char *W32_test_last_text() { return w32g_last_text; }

// Drawing writes straight into bitmap memory, so there is nothing waiting to be flushed.
BOOL GdiFlush() { return w32g_fail("GdiFlush") ? FALSE : TRUE; }


// Arms the nth call from now on in the first free entry; a null name, a count below 1 or a full
// table changes nothing.
void W32_test_gdi_fail(const char *function, int nth) {
  if (!function || nth < 1) return;
  for (W32G_Fail &f : w32g.fails)
    if (f.remaining <= 0) {
      strncpy(f.name, function, sizeof f.name - 1);
      f.name[sizeof f.name - 1] = '\0';
      f.remaining = nth;
      return;
    }
}

void W32_test_gdi_reset() {
  // Disarms pending failures only; live objects and the last text stay.
  for (W32G_Fail &f : w32g.fails) f = W32G_Fail{};
  SetLastError(0);
}

// Counts contexts as well as made objects, but not the stock ones.
int W32_test_gdi_live_objects() { return w32g.live_count; }
