// The wgl entry points and GDI pixel-format names of the shared library:
// context binding, the private procedures found by name, the one pixel
// format and buffer swaps.

#include <cstring>

#include "prl_backend.h"
#include "prl_d3d_device.h"
#include "prl_d3d_wgl.h"
#include "prl_functab.h"
#include "prl_local.h"
#include "prl_public.h"

namespace {

// The one format: double-buffered RGB565 with a 16-bit depth buffer. The
// size word is stored as 0, as applications have always read it.
const PIXELFORMATDESCRIPTOR d3d_pixel_format = {
    .nSize = 0, .nVersion = 1, .dwFlags = 0x1025, .iPixelType = 0, .cColorBits = 16,
    .cRedBits = 5, .cRedShift = 11, .cGreenBits = 6, .cGreenShift = 5, .cBlueBits = 5,
    .cBlueShift = 0, .cAlphaBits = 0, .cAlphaShift = 0, .cAccumBits = 0, .cAccumRedBits = 0,
    .cAccumGreenBits = 0, .cAccumBlueBits = 0, .cAccumAlphaBits = 0, .cDepthBits = 16,
    .cStencilBits = 0, .cAuxBuffers = 0, .iLayerType = 0, .bReserved = 0, .dwLayerMask = 0,
    .dwVisibleMask = 0, .dwDamageMask = 0};
constexpr int D3D_PIXEL_FORMAT_COUNT = 1;

typedef void (*D3dProc)(void);
template <typename F>
D3dProc entry(F *f) {
  return reinterpret_cast<D3dProc>(f);
}

int swap_entry() { return RXI_prl_swap_buffers(); }
int init_entry() { return RXI_prl_init(); }

struct D3dProcRow {
  const char *name;
  D3dProc proc;
};

const D3dProcRow d3d_proc_table[] = {
    {"glAreTexturesResidentEXT", entry(glAreTexturesResidentEXT)},
    {"glBindTextureEXT", entry(glBindTextureEXT)},
    {"glDeleteTexturesEXT", entry(glDeleteTexturesEXT)},
    {"glGenTexturesEXT", entry(glGenTexturesEXT)},
    {"glIsTextureEXT", entry(glIsTextureEXT)},
    {"glAreTexturesResident", entry(glAreTexturesResident)},
    {"glBindTexture", entry(glBindTexture)},
    {"glDeleteTextures", entry(glDeleteTextures)},
    {"glGenTextures", entry(glGenTextures)},
    {"glIsTexture", entry(glIsTexture)},
    {"prlAppendList", entry(prlAppendList)},
    {"prlIsListNonEmpty", entry(prlIsListNonEmpty)},
    {"RXI_prl_init", entry(init_entry)},
    {"RXI_prl_set_clip_state", entry(RXI_prl_set_clip_state)},
    {"RXI_prl_shutdown", entry(RXI_prl_shutdown)},
    {"RXI_prl_swap_buffers", entry(swap_entry)},
    {"prlSwapIntervalSet", entry(prlSwapIntervalSet)},
    {"prlVideoModeInq", entry(prlVideoModeInq)},
};

// A context is looked up in the context list before anything of it is read:
// a deleted context's memory is gone.
bool live(GlContext *gc) {
  if (!gc) return false;
  for (GlContext *c = prl_first_context; c; c = c->next)
    if (c == gc) return gc->magic == PRL_CONTEXT_MAGIC;
  return false;
}

// A swap's result as the swap exports give it: a flip still under way is
// not a failure.
BOOL swap_result(int r) { return r == DD_OK || r == DDERR_WASSTILLDRAWING ? TRUE : FALSE; }

}  // namespace

extern "C" {

HGLRC wglCreateContext(HDC dc) {
  GlContext *gc = nullptr;
  if (RXP_prl_context_create(&gc) != 0 || !gc) return nullptr;
  gc->hdc = dc;
  return gc;
}

HGLRC wglCreateLayerContext(HDC dc, int layer) { return layer == 0 ? wglCreateContext(dc) : nullptr; }

BOOL wglDeleteContext(HGLRC context) {
  GlContext *gc = static_cast<GlContext *>(context);
  return live(gc) && RXP_prl_context_destroy(gc) == 0 ? TRUE : FALSE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
  GlContext *gc = static_cast<GlContext *>(context);
  if (!live(gc)) return FALSE;
  bool binds = gc != prlGc;
  if (RXP_prl_context_make_current(gc) != 0) return FALSE;
  // A device that could not be built (a DC of no window, no driver) leaves
  // no context current: drawing would go nowhere.
  if (binds && !d3dInitialised) {
    RXP_prl_context_make_current(nullptr);
    return FALSE;
  }
  d3dUpdateDC(dc);
  gc->hdc = dc;
  return TRUE;
}

HGLRC wglGetCurrentContext(void) { return prlGc; }

HDC wglGetCurrentDC(void) { return live(prlGc) ? static_cast<HDC>(prlGc->hdc) : nullptr; }

PROC wglGetProcAddress(const char *name) {
  if (!name) return nullptr;
  for (const D3dProcRow &row : d3d_proc_table)
    if (strcmp(row.name, name) == 0) return row.proc;
  return nullptr;
}

BOOL wglCopyContext(HGLRC, HGLRC, UINT) {
  prlFunctionNotImplemented(PRL_FN_wglCopyContext);
  return FALSE;
}
BOOL wglShareLists(HGLRC, HGLRC) {
  prlFunctionNotImplemented(PRL_FN_wglShareLists);
  return FALSE;
}
PROC wglGetDefaultProcAddress(const char *) {
  prlFunctionNotImplemented(PRL_FN_wglGetDefaultProcAddress);
  return nullptr;
}
BOOL wglUseFontBitmapsW(HDC, DWORD, DWORD, DWORD) {
  prlFunctionNotImplemented(PRL_FN_wglUseFontBitmapsW);
  return FALSE;
}
BOOL wglUseFontOutlinesA(HDC, DWORD, DWORD, DWORD, float, float, int, void *) {
  prlFunctionNotImplemented(PRL_FN_wglUseFontOutlinesA);
  return FALSE;
}
BOOL wglUseFontOutlinesW(HDC, DWORD, DWORD, DWORD, float, float, int, void *) {
  prlFunctionNotImplemented(PRL_FN_wglUseFontOutlinesW);
  return FALSE;
}
BOOL wglDescribeLayerPlane(HDC, int, int, UINT, void *) {
  prlFunctionNotImplemented(PRL_FN_wglDescribeLayerPlane);
  return FALSE;
}
int wglSetLayerPaletteEntries(HDC, int, int, int, const COLORREF *) {
  prlFunctionNotImplemented(PRL_FN_wglSetLayerPaletteEntries);
  return 0;
}
int wglGetLayerPaletteEntries(HDC, int, int, int, COLORREF *) {
  prlFunctionNotImplemented(PRL_FN_wglGetLayerPaletteEntries);
  return 0;
}
BOOL wglRealizeLayerPalette(HDC, int, BOOL) {
  prlFunctionNotImplemented(PRL_FN_wglRealizeLayerPalette);
  return FALSE;
}

BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD list_base) {
  return RXWI_fnt_UseFontBitmaps(dc, int(first), int(count), unsigned(list_base)) ? TRUE : FALSE;
}

int wglChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR *) { return 1; }

int wglDescribePixelFormat(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR *descriptor) {
  if (format < 1 || format > D3D_PIXEL_FORMAT_COUNT) return 0;
  if (descriptor)
    memcpy(descriptor, &d3d_pixel_format, size < sizeof d3d_pixel_format ? size : sizeof d3d_pixel_format);
  return D3D_PIXEL_FORMAT_COUNT;
}

int wglGetPixelFormat(HDC) { return 1; }
BOOL wglSetPixelFormat(HDC, int, const PIXELFORMATDESCRIPTOR *) { return TRUE; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *d) { return wglChoosePixelFormat(dc, d); }
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR *d) {
  return wglDescribePixelFormat(dc, format, size, d);
}
int GetPixelFormat(HDC dc) { return wglGetPixelFormat(dc); }
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *d) {
  return wglSetPixelFormat(dc, format, d);
}

BOOL wglSwapBuffers(HDC) { return swap_result(RXI_prl_swap_buffers()); }
BOOL SwapBuffers(HDC dc) { return wglSwapBuffers(dc); }
BOOL wglSwapLayerBuffers(HDC, UINT planes) {
  return planes & 1 ? swap_result(RXI_prl_swap_buffers()) : TRUE;
}

int RX_prl_set_passthru_graphics(int) { return 0; }

// The library's entry on load and unload: everything is made when the
// first context is created, so nothing is done here for any reason.
BOOL DllMain(HINSTANCE, DWORD, void *) { return TRUE; }

}  // extern "C"
