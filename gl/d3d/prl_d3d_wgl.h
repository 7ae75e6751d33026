// The wgl and GDI names of the shared library, with C linkage.
#pragma once

#include <cstdint>

#include "win32.h"

// The toolkit's glyph routine, built into the library: one display list of
// glBitmap per character of the DC's font; non-zero when every glyph was made.
int RXWI_fnt_UseFontBitmaps(HDC hdc, int first, int count, unsigned list_base);

// Opaque to callers, but the value is a GlContext pointer cast to void *. wglMakeCurrent and
// wglDeleteContext look it up in the context list before reading through it, so a stale handle
// gives FALSE.
typedef void *HGLRC;
// A generic function pointer: the caller must cast it back to the entry's real signature before
// calling.
typedef void (*PROC)(void);

// wglDescribePixelFormat copies this struct out as raw bytes, so field order and widths are part
// of the binary interface.
struct PIXELFORMATDESCRIPTOR {
  uint16_t nSize;
  uint16_t nVersion;
  uint32_t dwFlags;
  uint8_t iPixelType;
  uint8_t cColorBits;
  // Each pair is a channel's width and its lowest bit: red 5 at 11, green 6 at 5 and blue 5 at 0
  // fill 16 bits.
  uint8_t cRedBits, cRedShift;
  uint8_t cGreenBits, cGreenShift;
  uint8_t cBlueBits, cBlueShift;
  uint8_t cAlphaBits, cAlphaShift;
  uint8_t cAccumBits;
  uint8_t cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  uint8_t cDepthBits;
  uint8_t cStencilBits;
  uint8_t cAuxBuffers;
  uint8_t iLayerType;
  uint8_t bReserved;
  uint32_t dwLayerMask;
  uint32_t dwVisibleMask;
  uint32_t dwDamageMask;
};
// 8 bytes up to dwFlags, 20 single bytes and three 4-byte masks make 40 with no padding.
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format descriptor size");

extern "C" {
HGLRC wglCreateContext(HDC dc);
HGLRC wglCreateLayerContext(HDC dc, int layer);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext(void);
BOOL wglCopyContext(HGLRC from, HGLRC to, UINT mask);
BOOL wglShareLists(HGLRC a, HGLRC b);
PROC wglGetDefaultProcAddress(const char *name);
HDC wglGetCurrentDC(void);
PROC wglGetProcAddress(const char *name);
int wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *descriptor);
// Copies at most size bytes, capped at 40; a null descriptor just asks for the format count. A
// format other than 1 returns 0.
int wglDescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR *descriptor);
int wglGetPixelFormat(HDC dc);
BOOL wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *descriptor);
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *descriptor);
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR *descriptor);
int GetPixelFormat(HDC dc);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *descriptor);
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD list_base);
BOOL wglUseFontBitmapsW(HDC dc, DWORD first, DWORD count, DWORD list_base);
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD list_base, float deviation,
                         float extrusion, int format, void *metrics);
BOOL wglUseFontOutlinesW(HDC dc, DWORD first, DWORD count, DWORD list_base, float deviation,
                         float extrusion, int format, void *metrics);
BOOL wglDescribeLayerPlane(HDC dc, int format, int layer, UINT size, void *descriptor);
int wglSetLayerPaletteEntries(HDC dc, int layer, int start, int count, const COLORREF *entries);
int wglGetLayerPaletteEntries(HDC dc, int layer, int start, int count, COLORREF *entries);
BOOL wglRealizeLayerPalette(HDC dc, int layer, BOOL realize);
BOOL wglSwapBuffers(HDC dc);
BOOL SwapBuffers(HDC dc);
// Bit 0 of planes decides: 1 or 3 swaps, while 2 returns TRUE without swapping.
BOOL wglSwapLayerBuffers(HDC dc, UINT planes);
int RX_prl_set_passthru_graphics(int on);
BOOL DllMain(HINSTANCE instance, DWORD reason, void *reserved);
}
