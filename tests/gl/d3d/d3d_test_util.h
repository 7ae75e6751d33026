// Shared set-up of the Direct3D device tests: a fresh platform, a window
// with a DC, and a context made current on it.
#pragma once

#include <gtest/gtest.h>

#include "ddraw_testhooks.h"
#include "prl_d3d_device.h"
#include "prl_d3d_wgl.h"
#include "prl_backend.h"
#include "prl_public.h"
#include "win32.h"

inline LRESULT d3d_test_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  d3dMsgSet(hwnd, message, wparam, lparam);
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

class D3dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RXI_prl_shutdown();
    if (d3dContext) d3dRelease();
    d3dForgetDrivers();
    d3dChoiceReset();
    prlD3dSetSwapCallback(nullptr);
    DD_test_reset();
    W32_test_reset();
    W32_test_reset_windows();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = d3d_test_proc;
    wc.lpszClassName = "d3dtest";
    RegisterClassExA(&wc);
  }
  void TearDown() override {
    RXI_prl_shutdown();
    if (d3dContext) d3dRelease();
    for (HDC dc : dcs_) ReleaseDC(nullptr, dc);
    dcs_.clear();
  }
  // A window whose client area is width x height, and a DC of it.
  HDC OpenWindow(int width, int height, HWND *out = nullptr) {
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND w = CreateWindowExA(0, "d3dtest", "t", WS_OVERLAPPEDWINDOW, 10, 20, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    if (out) *out = w;
    HDC dc = GetDC(w);
    dcs_.push_back(dc);
    return dc;
  }
  // A current context on a new window.
  HGLRC MakeCurrent(int width = 64, int height = 48) {
    HDC dc = OpenWindow(width, height, &window_);
    dc_ = dc;
    HGLRC rc = wglCreateContext(dc);
    EXPECT_EQ(wglMakeCurrent(dc, rc), TRUE);
    return rc;
  }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  std::vector<HDC> dcs_;
};
