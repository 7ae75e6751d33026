// The set-up's bitmaps: 106 behind the dialogs, painted by the main window
// while the set-up runs (its procedure subclassed, its size the desktop's),
// and 107 behind the multiplayer dialog's controls. Both are our own
// 8-bit packed bitmaps, made once and given to the platform as the
// program's bitmap resources.

#include <cstring>
#include <vector>

#include "netplay_local.h"
#include "win32_dialog.h"
#include "win32_gdi.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb mix(Rgb a, Rgb b, int i, int n) {
  return Rgb{a.r + (b.r - a.r) * i / n, a.g + (b.g - a.g) * i / n, a.b + (b.b - a.b) * i / n};
}

// An 8-bit packed bitmap of width x height (rows bottom-up) with a colour
// table of 256 entries; pixel(x, y) gives the entry, y counted from the top.
template <typename Pixel>
std::vector<uint8_t> make_dib(int width, int height, const Rgb (&table)[256], Pixel pixel) {
  int stride = (width + 3) & ~3;
  std::vector<uint8_t> out(sizeof(BITMAPINFOHEADER) + 256 * 4 + size_t(stride) * size_t(height));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biClrUsed = 256;
  std::memcpy(out.data(), &h, sizeof h);
  uint8_t *colours = out.data() + sizeof h;
  for (int i = 0; i < 256; i++) {
    colours[i * 4] = uint8_t(table[i].b);
    colours[i * 4 + 1] = uint8_t(table[i].g);
    colours[i * 4 + 2] = uint8_t(table[i].r);
  }
  uint8_t *bits = colours + 256 * 4;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) bits[size_t(height - 1 - y) * size_t(stride) + size_t(x)] = pixel(x, y);
  return out;
}

void add_bitmaps() {
  // 106: night blue falling to black, with faint diagonal lines.
  static Rgb back[256];
  for (int i = 0; i < 128; i++) {
    back[i] = mix(Rgb{18, 30, 62}, Rgb{4, 5, 12}, i, 127);
    back[128 + i] = mix(Rgb{30, 48, 92}, Rgb{10, 14, 30}, i, 127);
  }
  std::vector<uint8_t> dib = make_dib(160, 120, back, [](int x, int y) {
    return uint8_t(y * 127 / 119 + ((x + y) % 12 == 0 ? 128 : 0));
  });
  W32_resource_add(RT_BITMAP_ID, 106, dib.data(), dib.size());
  // 107: the multiplayer dialog's slate, lighter at the top, finely grained.
  static Rgb slate[256];
  for (int i = 0; i < 256; i++) slate[i] = mix(Rgb{50, 60, 82}, Rgb{30, 36, 50}, i, 255);
  dib = make_dib(64, 64, slate, [](int x, int y) { return uint8_t(y * 4 + ((x ^ y) & 3)); });
  W32_resource_add(RT_BITMAP_ID, 107, dib.data(), dib.size());
}

HWND backdrop_window;
WNDPROC backdrop_old_proc;
RECT backdrop_saved_rect;
bool backdrop_resized;

LRESULT backdrop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    RECT r{};
    GetClientRect(hwnd, &r);
    if (NetPaintBitmap(reinterpret_cast<HDC>(wparam), 106, r)) return 1;
  }
  // A true-colour display has no palette to realise.
  if (message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED) return 0;
  return CallWindowProcA(backdrop_old_proc, hwnd, message, wparam, lparam);
}

}  // namespace

void NetBitmapsRegister() {
  static bool added;
  if (added) return;
  added = true;
  add_bitmaps();
}

int NetPaintBitmap(HDC dc, int id, const RECT &r) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(RT_BITMAP_ID));
  const uint8_t *data = static_cast<const uint8_t *>(LockResource(LoadResource(nullptr, found)));
  DWORD size = SizeofResource(nullptr, found);
  if (!dc || !data || size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, data, sizeof h);
  // The colour table: the used-colour count, or every colour of 1, 4 and
  // 8 bits; none for more.
  size_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? size_t(1) << h.biBitCount : 0;
  size_t offset = h.biSize + colours * 4;
  if (h.biSize < sizeof h || h.biSize > size || offset >= size || h.biWidth <= 0 || h.biHeight == 0) return 0;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  size_t stride = (size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  if (size - offset < stride * size_t(height)) return 0;
  const BITMAPINFO *info = reinterpret_cast<const BITMAPINFO *>(data);
  int w = int(r.right - r.left), hh = int(r.bottom - r.top);
  if (w == h.biWidth && hh == height)
    return SetDIBitsToDevice(dc, int(r.left), int(r.top), DWORD(w), DWORD(hh), 0, 0, 0, UINT(height), data + offset,
                             info, DIB_RGB_COLORS) > 0;
  return StretchDIBits(dc, int(r.left), int(r.top), w, hh, 0, 0, int(h.biWidth), height, data + offset, info,
                       DIB_RGB_COLORS, SRCCOPY) > 0;
}

void NetBackdropShow(void *window) {
  HWND w = static_cast<HWND>(window);
  if (!w || !IsWindow(w) || (backdrop_window && backdrop_window != w)) return;
  NetBitmapsRegister();
  backdrop_resized = false;
  RECT desk{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetWindowRect(w, &backdrop_saved_rect) &&
      std::memcmp(&backdrop_saved_rect, &desk, sizeof desk) != 0) {
    MoveWindow(w, 0, 0, desk.right, desk.bottom, TRUE);
    backdrop_resized = true;
  }
  if (backdrop_window) return;  // still ours from a set-up before
  backdrop_old_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(backdrop_proc)));
  backdrop_window = backdrop_old_proc ? w : nullptr;
}

void NetBackdropRestoreSize() {
  if (!backdrop_window || !backdrop_resized) return;
  const RECT &r = backdrop_saved_rect;
  MoveWindow(backdrop_window, int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top), TRUE);
  backdrop_resized = false;
}

void NetBackdropEnd() {
  if (!backdrop_window) return;
  if (IsWindow(backdrop_window)) {
    SetWindowLongPtrA(backdrop_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(backdrop_old_proc));
    UpdateWindow(backdrop_window);
  }
  backdrop_window = nullptr;
  backdrop_old_proc = nullptr;
}
