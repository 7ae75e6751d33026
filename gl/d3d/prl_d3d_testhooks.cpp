// Test hooks of the shared library with C linkage, so that a C program can
// open a window of the platform layer and read back what was drawn. Not
// part of the OpenGL or wgl interface.

#include "ddraw_testhooks.h"
#include "prl_d3d_device.h"

extern "C" {

static LRESULT lanthor_test_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

void *lanthor_test_create_window(int width, int height) {
  static int registered;
  if (!registered) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = lanthor_test_proc;
    wc.lpszClassName = "lanthor_test";
    if (!RegisterClassExA(&wc)) return nullptr;
    registered = 1;
  }
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExA(0, "lanthor_test", "lanthor", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

void *lanthor_test_get_dc(void *window) { return GetDC(static_cast<HWND>(window)); }

// RGB565 pixel of the back buffer (which 0) or of the window's client area
// on the primary surface (which 1); -1 when there is none.
int lanthor_test_pixel(int which, int x, int y) {
  DeviceState *ds = d3dContext;
  if (!ds || !ds->back || !ds->primary) return -1;
  if (which == 0) return DD_test_pixel(ds->back, x, y);
  POINT p{x, y};
  if (!ClientToScreen(ds->window, &p)) return -1;
  return DD_test_pixel(ds->primary, p.x, p.y);
}

}  // extern "C"
