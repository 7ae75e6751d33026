// Painting the open dialogs with the GDI stand-in into a 32-bit DIB
// section: the game window's background (WM_ERASEBKGND, else a plain
// colour), each dialog's own background (WM_ERASEBKGND, else a plain
// panel), caption and controls (owner-drawn ones through WM_DRAWITEM) and
// an open combo list on top; and, with a display, showing the picture and writing new ones to
// the frame dump.

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plat_public.h"
#include "win32_dialog_local.h"
#include "win32_gdi.h"
#include "win32_input.h"

namespace {

// Our colours besides the system ones.
constexpr COLORREF kBackground = RGB(12, 14, 22);
constexpr COLORREF kPanel = RGB(38, 46, 62);
constexpr COLORREF kShadow = RGB(4, 4, 8);
constexpr COLORREF kCaption = RGB(24, 82, 140);
constexpr COLORREF kEdge = RGB(150, 160, 182);
constexpr COLORREF kFocus = RGB(255, 200, 40);

// Drawing helpers over a device context that the caller owns. cw must not be 0, since chars
// divides by it; W32_dialog_render makes sure of that.
struct Painter {
  HDC dc;
  int cw, ch;  // character cell

  void fill(RECT r, COLORREF c) const {
    HBRUSH b = CreateSolidBrush(c);
    if (!b) return;
    FillRect(dc, &r, b);
    DeleteObject(static_cast<HGDIOBJ>(b));
  }
  // The four strips lie inside r and grow inwards with t, so a thicker focus frame does not spill
  // over neighbouring controls.
  void frame(RECT r, COLORREF c, int t = 1) const {
    fill(RECT{r.left, r.top, r.right, r.top + t}, c);
    fill(RECT{r.left, r.bottom - t, r.right, r.bottom}, c);
    fill(RECT{r.left, r.top, r.left + t, r.bottom}, c);
    fill(RECT{r.right - t, r.top, r.right, r.bottom}, c);
  }
  // A line of text cut to max characters; "&" marks the next character,
  // which is underlined ("&&" is an ampersand).
  void text(int x, int y, const std::string &s, COLORREF c, int max, bool marks = false) const {
    std::string shown;
    int underline = -1;
    for (size_t i = 0; i < s.size(); i++) {
      if (marks && s[i] == '&' && i + 1 < s.size()) {
        i++;
        if (s[i] != '&') underline = int(shown.size());
      }
      shown += s[i];
    }
    // A control narrower than its margins gives a negative count, which would turn into a huge
    // size in the resize below.
    if (max < 0) max = 0;
    // Cut after the marks are taken out, so they use up no room: "&Join" with a max of 3 shows
    // "Joi", with the J underlined.
    if (int(shown.size()) > max) shown.resize(size_t(max));
    SetTextColor(dc, c);
    TextOutA(dc, x, y, shown.c_str(), int(shown.size()));
    if (underline >= 0 && underline < int(shown.size()))
      fill(RECT{x + underline * cw, y + ch - 1, x + (underline + 1) * cw, y + ch}, c);
  }
  int chars(int width) const { return width / cw; }
  // The width of the characters text would show with its marks on, so a centred label is not
  // shifted by its "&": "&Join" in cells of 8 pixels is 32 wide.
  int label_width(const std::string &s) const {
    int n = 0;
    for (size_t i = 0; i < s.size(); i++) {
      if (s[i] == '&' && i + 1 < s.size()) i++;
      n++;
    }
    return n * cw;
  }
};

RECT offset(RECT r, POINT o) { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

// Owner drawing: TRUE when the dialog drew the item.
bool draw_item(W32_Dialog *d, W32_Control *c, const Painter &p, UINT type, int row, RECT r, bool selected) {
  // The structure lives on the stack for the length of the call, so the dialog's procedure must
  // not keep its address.
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = UINT(c->id);
  dis.itemID = UINT(row);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (selected ? ODS_SELECTED : 0) | (c->enabled ? 0 : ODS_DISABLED) |
                  (d->focus == c && W32P_dialogs().back() == d ? ODS_FOCUS : 0);
  dis.hwndItem = reinterpret_cast<HWND>(c);
  dis.hDC = p.dc;
  dis.rcItem = r;
  // A button passes row 0 and normally has no items, so it gets 0 here.
  dis.itemData = row >= 0 && size_t(row) < c->items.size() ? uintptr_t(c->items[size_t(row)].data) : 0;
  // Calls the procedure directly. A result of 0 means it drew nothing, and the caller then paints
  // the plain look.
  return d->proc(reinterpret_cast<HWND>(d), WM_DRAWITEM, WPARAM(c->id), LPARAM(reinterpret_cast<intptr_t>(&dis))) != 0;
}

void paint_rows(W32_Dialog *d, W32_Control *c, const Painter &p, RECT r, int first, int shown, bool owner) {
  int rh = W32P_dialog_row_height();
  COLORREF ink = GetSysColor(c->enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (int k = 0; k < shown; k++) {
    int row = first + k;
    if (row < 0 || size_t(row) >= c->items.size()) break;
    const W32_Item &item = c->items[size_t(row)];
    // These margins and row heights must match the row arithmetic in click, or the mouse would
    // choose a different row from the one under it. With r.top 100 and rows of 15, the third row
    // covers 132 to 146.
    RECT rr{r.left + 2, r.top + 2 + k * rh, r.right - 2, r.top + 2 + (k + 1) * rh};
    // A row the dialog declines to draw falls through to the plain highlight and text, so one list
    // can mix both.
    if (owner && draw_item(d, c, p, ODT_LISTBOX, row, rr, item.selected)) continue;
    if (item.selected) p.fill(rr, GetSysColor(COLOR_HIGHLIGHT));
    p.text(int(rr.left) + 2, int(rr.top) + (rh - p.ch) / 2, item.text,
           item.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink, p.chars(int(rr.right - rr.left) - 4));
  }
}

void paint_control(W32_Dialog *d, W32_Control *c, const Painter &p, POINT o) {
  RECT r = offset(c->rect, o);
  int w = int(r.right - r.left), h = int(r.bottom - r.top);
  // Only the dialog the keys go to shows its focus.
  bool focus = d->focus == c && !W32P_dialogs().empty() && W32P_dialogs().back() == d;
  COLORREF ink = c->enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  switch (W32P_kind(c)) {
    case W32_CTL_STATIC: {
      int per_line = p.chars(w);
      // A label lower than two text lines is one centred line whose "&" marks are underlined; the
      // wrapped form further down shows "&" as it stands.
      if (h < 2 * p.ch || per_line < 1) {
        p.text(int(r.left), int(r.top) + (h - p.ch) / 2, c->text, ink, per_line, true);
        break;
      }
      // Words wrapped to the width.
      std::string rest = c->text;
      int y = int(r.top);
      while (!rest.empty() && y + p.ch <= r.bottom) {
        size_t cut = rest.size();
        if (int(cut) > per_line) {
          // The search starts at index per_line, one past the last character that fits, because a
          // space there still leaves a full line: "Waiting for players" at 11 per line breaks
          // after "Waiting for".
          cut = rest.rfind(' ', size_t(per_line));
          // A word longer than the line is cut at the width. A lone leading space must not count
          // as the break either, as it would give an empty line.
          if (cut == std::string::npos || cut == 0) cut = size_t(per_line);
        }
        p.text(int(r.left), y, rest.substr(0, cut), ink, per_line);
        rest = rest.substr(cut);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        y += p.ch + 1;
      }
      break;
    }
    case W32_CTL_EDIT: {
      p.fill(r, GetSysColor(COLOR_WINDOW));
      p.frame(r, focus ? kFocus : kEdge, focus ? 2 : 1);
      // The 10 pixels are the inset of 4 on the left, 2 for the caret and 4 left free at the
      // right.
      int room = p.chars(w - 10);
      // A long text shows its start, or its end where the caret is.
      std::string shown = c->text;
      // With 15 characters and room for 11, a focused edit shows the last 11 and any other the
      // first 11. A negative room is kept out because it would become a huge length in substr.
      if (int(shown.size()) > room && room >= 0)
        shown = focus ? shown.substr(shown.size() - size_t(room)) : shown.substr(0, size_t(room));
      int ty = int(r.top) + (h - p.ch) / 2;
      p.text(int(r.left) + 4, ty, shown, ink, room);
      if (focus) {
        // The caret stands after the last character, the one place where typed adds and removes
        // text.
        int cx = int(r.left) + 4 + int(shown.size()) * p.cw;
        p.fill(RECT{cx, ty, cx + 2, ty + p.ch}, kFocus);
      }
      break;
    }
    case W32_CTL_BUTTON:
    case W32_CTL_DEFBUTTON: {
      if ((c->kind & W32_CTL_OWNERDRAW) && draw_item(d, c, p, ODT_BUTTON, 0, r, false)) {
        // The dialog's drawing may cover the whole face, so the focus frame goes on after it.
        if (focus) p.frame(r, kFocus, 2);
        break;
      }
      p.fill(r, GetSysColor(COLOR_BTNFACE));
      p.frame(r, W32P_kind(c) == W32_CTL_DEFBUTTON ? RGB(230, 232, 240) : kEdge,
              W32P_kind(c) == W32_CTL_DEFBUTTON ? 2 : 1);
      if (focus) p.frame(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kFocus);
      int lw = p.label_width(c->text);
      // Holds a label that is too long to the inner width, so that it starts 4 pixels from the
      // left edge instead of outside the button.
      if (lw > w - 8) lw = w - 8;
      p.text(int(r.left) + (w - lw) / 2, int(r.top) + (h - p.ch) / 2, c->text, ink, p.chars(w - 8), true);
      break;
    }
    case W32_CTL_CHECKBOX: {
      int side = 13;
      RECT box{r.left, r.top + (h - side) / 2, r.left + side, r.top + (h - side) / 2 + side};
      p.fill(box, GetSysColor(COLOR_WINDOW));
      p.frame(box, kEdge);
      if (c->check) p.fill(RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, ink);
      int tx = int(r.left) + side + 5;
      p.text(tx, int(r.top) + (h - p.ch) / 2, c->text, ink, p.chars(int(r.right) - tx), true);
      if (focus) p.frame(RECT{tx - 2, r.top, r.right, r.bottom}, kFocus);
      break;
    }
    case W32_CTL_LISTBOX: {
      p.fill(r, GetSysColor(COLOR_WINDOW));
      p.frame(r, focus ? kFocus : kEdge, focus ? 2 : 1);
      int shown = W32P_dialog_rows_shown(c);
      paint_rows(d, c, p, r, c->top, shown, (c->kind & W32_CTL_OWNERDRAW) != 0);
      int n = int(c->items.size());
      if (n > shown) {  // where the rows shown lie in the list
        int track = h - 4;
        // Scales rows to pixels: 40 rows with 10 shown from row 20 on, in a track of 150, give a
        // bar from 75 to 112. n is above shown, which is at least 1, so the division is never by
        // zero.
        int top = int(r.top) + 2 + track * c->top / n, bottom = int(r.top) + 2 + track * (c->top + shown) / n;
        p.fill(RECT{r.right - 5, top, r.right - 2, bottom}, kEdge);
      }
      break;
    }
    case W32_CTL_COMBOBOX: {
      p.fill(r, GetSysColor(COLOR_WINDOW));
      p.frame(r, focus ? kFocus : kEdge, focus ? 2 : 1);
      int arrow = h;
      RECT ar{r.right - arrow, r.top, r.right, r.bottom};
      p.fill(RECT{ar.left + 1, ar.top + 1, ar.right - 1, ar.bottom - 1}, GetSysColor(COLOR_BTNFACE));
      for (int k = 0; k < 4; k++) {  // a small downward triangle
        int cx = int(ar.left) + arrow / 2, cy = int(ar.top) + h / 2 - 2 + k;
        // The four strips are 8, 6, 4 and 2 pixels wide, going down.
        p.fill(RECT{cx - 4 + k, cy, cx + 4 - k, cy + 1}, ink);
      }
      if (c->cursel >= 0 && size_t(c->cursel) < c->items.size())
        p.text(int(r.left) + 4, int(r.top) + (h - p.ch) / 2, c->items[size_t(c->cursel)].text, ink,
               p.chars(w - arrow - 6));
      break;
    }
    default:
      break;
  }
}

// A 32-bit DIB section of width x height selected into a new memory DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32_t *bits = nullptr;

  // Call it once for each Canvas. On failure whatever was already made stays in the members, and
  // the destructor releases it.
  bool open(int width, int height) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    bitmap = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0) : nullptr;
    old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    bits = static_cast<uint32_t *>(pixels);
    return old && bits;
  }
  // The old bitmap goes back in first, because GDI does not delete a bitmap still selected into a
  // device context. A copy of a Canvas would release the same handles twice, so pass it by
  // reference.
  ~Canvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

// The dialog's own background (WM_ERASEBKGND on a DC of its size), copied
// into the picture: false when the dialog leaves it to us.
bool erase_background(W32_Dialog *d, uint32_t *pixels, int width, int height, POINT o) {
  Canvas c;
  if (!c.open(d->width, d->height)) return false;
  // The procedure draws on a canvas of its own, so whatever it drew before returning 0 is thrown
  // away and leaves no trace in the picture.
  if (!d->proc(reinterpret_cast<HWND>(d), WM_ERASEBKGND, reinterpret_cast<WPARAM>(c.dc), 0)) return false;
  // GDI may hold drawing calls back in a batch; they must have reached the bitmap before its bits
  // are read directly.
  GdiFlush();
  for (int y = 0; y < d->height; y++) {
    // A dialog larger than the window hangs over its edge, and writing those pixels would run into
    // the next row or past the end of the picture.
    if (o.y + y < 0 || o.y + y >= height) continue;
    for (int x = 0; x < d->width; x++)
      if (o.x + x >= 0 && o.x + x < width)
        pixels[size_t(o.y + y) * size_t(width) + size_t(o.x + x)] = c.bits[size_t(y) * size_t(d->width) + size_t(x)];
  }
  return true;
}

// Paints from back to front. pixels must be the memory behind p.dc, since the dialog's background
// is written straight into it while everything else goes through GDI.
void paint_dialog(W32_Dialog *d, const Painter &p, uint32_t *pixels, int width, int height) {
  POINT o = W32P_dialog_origin(d);
  RECT r{o.x, o.y, o.x + d->width, o.y + d->height};
  p.fill(offset(RECT{4, 4, d->width + 4, d->height + 4}, o), kShadow);
  // Without this a shadow still waiting in the batch could land on top of the background copied in
  // next.
  GdiFlush();
  if (!erase_background(d, pixels, width, height, o)) p.fill(r, kPanel);
  if (!d->caption.empty()) {
    p.fill(RECT{r.left, r.top, r.right, r.top + p.ch + 8}, kCaption);
    p.text(int(r.left) + 8, int(r.top) + 4, d->caption, RGB(255, 255, 255), p.chars(d->width - 16));
  }
  p.frame(r, kEdge);
  for (auto &c : d->controls)
    if (c->kind) paint_control(d, c.get(), p, o);
  // Left until all controls are painted, as the open list hangs below its combo box and covers
  // whatever lies there.
  if (W32_Control *c = d->dropped) {
    RECT dr = offset(W32P_dialog_drop_rect(c), o);
    p.fill(dr, GetSysColor(COLOR_WINDOW));
    p.frame(dr, kFocus);
    // Undoes the height made by W32P_dialog_drop_rect: (184 - 4) / 15 = 12 rows.
    int rows = (int(dr.bottom - dr.top) - 4) / W32P_dialog_row_height();
    paint_rows(d, c, p, dr, W32P_dialog_drop_first(c), rows, false);
  }
}

void write_png(const char *path, const uint32_t *pixels, int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); i++) {
    // Pixels are 0x00RRGGBB, so red comes from bits 16 to 23 and the unused top byte is dropped.
    rgb[i * 3] = uint8_t(pixels[i] >> 16);
    rgb[i * 3 + 1] = uint8_t(pixels[i] >> 8);
    rgb[i * 3 + 2] = uint8_t(pixels[i]);
  }
  png_image image{};
  // libpng's simplified interface needs the version set and the rest of the structure zeroed
  // before it is used.
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path, 0, rgb.data(), width * 3, nullptr))
    std::fprintf(stderr, "dialog: %s cannot be written\n", path);
}

// The last picture painted and the change count it belongs to, kept between calls so that an
// unchanged dialog is shown again without painting.
struct Shown {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint64_t changes = 0;
  bool valid = false;
};
Shown shown;

}  // namespace

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW:
      return RGB(14, 20, 32);
    case COLOR_WINDOWTEXT:
      return RGB(230, 232, 238);
    case COLOR_HIGHLIGHT:
      return RGB(0, 96, 184);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(64, 76, 98);
    case COLOR_GRAYTEXT:
      return RGB(120, 126, 140);
    default:
      return RGB(0, 0, 0);
  }
}

int W32_dialog_render(uint32_t *pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096) return 0;
  Canvas c;
  if (!c.open(width, height)) return 0;
  int painted = 0;
  TEXTMETRICA tm{};
  GetTextMetricsA(c.dc, &tm);
  // If the metrics cannot be read, tm stays zero and a cell of 8 x 12 is used, which also keeps
  // the cell width from being a zero divisor.
  Painter p{c.dc, tm.tmAveCharWidth > 0 ? int(tm.tmAveCharWidth) : 8, tm.tmHeight > 0 ? int(tm.tmHeight) : 12};
  // Otherwise each text would fill its character cells with the background colour, over highlights
  // and the dialogs' own backgrounds.
  SetBkMode(c.dc, TRANSPARENT);
  // Behind the dialogs: the game window's own background, else ours.
  HWND main = W32_input_target();
  if (!main || !IsWindow(main) || !SendMessageA(main, WM_ERASEBKGND, reinterpret_cast<WPARAM>(c.dc), 0))
    p.fill(RECT{0, 0, width, height}, kBackground);
  // A copy: a dialog's owner drawing must not see the list change under it.
  std::vector<W32_Dialog *> open = W32P_dialogs();
  // The list runs from the first opened to the last, so later dialogs cover earlier ones. Those
  // without a template have width 0 and are neither painted nor counted.
  for (W32_Dialog *d : open)
    if (d->width > 0) {
      paint_dialog(d, p, c.bits, width, height);
      painted++;
    }
  // Finishes pending drawing before memcpy reads the bitmap's memory.
  GdiFlush();
  std::memcpy(pixels, c.bits, size_t(width) * size_t(height) * 4);
  return painted;
}

void W32P_dialog_present() {
  int w, h;
  if (!W32P_display_size(&w, &h) || w > 4096 || h > 4096) return;
  bool fresh = !shown.valid || shown.changes != W32P_dialog_changes || shown.width != w || shown.height != h;
  if (fresh) {
    shown.pixels.assign(size_t(w) * size_t(h), 0);
    W32_dialog_render(shown.pixels.data(), w, h);
    shown.width = w;
    shown.height = h;
    // Taken after painting, so a change a dialog's procedure makes while it draws counts as
    // already shown and does not by itself bring on another painting.
    shown.changes = W32P_dialog_changes;
    shown.valid = true;
  }
  W32P_display_show(shown.pixels.data(), w, h);
  // A repeated picture is shown above but is not counted as a frame or written to the dump.
  if (!fresh) return;
  // A new picture is a frame shown, as the input script and the frame
  // dump count them.
  int frame = PLAT_frame_shown();
  const char *dir = PLAT_env_get("KROVANE_FRAME_DUMP");
  if (dir && *dir) {
    char path[4096];
    int n = std::snprintf(path, sizeof path, "%s/dialog_frame%06d.png", dir, frame);
    // snprintf returns the full length the path needs, so a path that was cut short is noticed
    // here and no file is written under a wrong name.
    if (n > 0 && size_t(n) < sizeof path) write_png(path, shown.pixels.data(), w, h);
  }
}
