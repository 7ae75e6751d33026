// The platform layer's window, DC, message and font calls under their C
// names, so that a C program linked with the shared library alone can open
// its window. The platform functions themselves have C++ linkage; each
// export here forwards to one of them.

#include "win32.h"
#include "win32_gdi.h"

namespace lanthor_exports {
// Gives each wrapper two names: a C++ one ending in _export inside this namespace, and the plain C
// symbol set by its __asm__ label. A C program's call resolves to that symbol and lands in the
// wrapper, which hands its arguments to the platform function of the same name in the global
// namespace. The declarations come first because GCC and Clang take an asm label on a declaration,
// not on a function definition. The visibility attribute keeps the symbol exported even in a build
// whose default is hidden.
HINSTANCE GetModuleHandleA_export(const char *a) __asm__("GetModuleHandleA")
    __attribute__((visibility("default")));
// The struct pointer is passed on untouched, so a C caller's WNDCLASSEXA must have the same layout
// as the one in win32.h.
ATOM RegisterClassExA_export(const WNDCLASSEXA *a) __asm__("RegisterClassExA")
    __attribute__((visibility("default")));
BOOL UnregisterClassA_export(const char *a, HINSTANCE b) __asm__("UnregisterClassA")
    __attribute__((visibility("default")));
// The linker matches the label alone and knows nothing of the parameters, so a C prototype that
// differs in order or width still links and then passes wrong values.
HWND CreateWindowExA_export(DWORD a, const char *b, const char *c, DWORD d, int e, int f, int g,
                            int h, HWND i, HMENU j, HINSTANCE k, void *l) __asm__("CreateWindowExA")
    __attribute__((visibility("default")));
BOOL DestroyWindow_export(HWND a) __asm__("DestroyWindow") __attribute__((visibility("default")));
BOOL IsWindow_export(HWND a) __asm__("IsWindow") __attribute__((visibility("default")));
BOOL ShowWindow_export(HWND a, int b) __asm__("ShowWindow") __attribute__((visibility("default")));
BOOL UpdateWindow_export(HWND a) __asm__("UpdateWindow") __attribute__((visibility("default")));
BOOL MoveWindow_export(HWND a, int b, int c, int d, int e, BOOL f) __asm__("MoveWindow")
    __attribute__((visibility("default")));
BOOL GetClientRect_export(HWND a, RECT *b) __asm__("GetClientRect")
    __attribute__((visibility("default")));
BOOL AdjustWindowRect_export(RECT *a, DWORD b, BOOL c) __asm__("AdjustWindowRect")
    __attribute__((visibility("default")));
BOOL ClientToScreen_export(HWND a, POINT *b) __asm__("ClientToScreen")
    __attribute__((visibility("default")));
// The HDC obtained here is what a program hands to wglCreateContext and wglMakeCurrent.
HDC GetDC_export(HWND a) __asm__("GetDC") __attribute__((visibility("default")));
int ReleaseDC_export(HWND a, HDC b) __asm__("ReleaseDC") __attribute__((visibility("default")));
HWND WindowFromDC_export(HDC a) __asm__("WindowFromDC") __attribute__((visibility("default")));
LRESULT DefWindowProcA_export(HWND a, UINT b, WPARAM c, LPARAM d) __asm__("DefWindowProcA")
    __attribute__((visibility("default")));
LRESULT SendMessageA_export(HWND a, UINT b, WPARAM c, LPARAM d) __asm__("SendMessageA")
    __attribute__((visibility("default")));
BOOL PostMessageA_export(HWND a, UINT b, WPARAM c, LPARAM d) __asm__("PostMessageA")
    __attribute__((visibility("default")));
BOOL PeekMessageA_export(MSG *a, HWND b, UINT c, UINT d, UINT e) __asm__("PeekMessageA")
    __attribute__((visibility("default")));
BOOL TranslateMessage_export(const MSG *a) __asm__("TranslateMessage")
    __attribute__((visibility("default")));
LRESULT DispatchMessageA_export(const MSG *a) __asm__("DispatchMessageA")
    __attribute__((visibility("default")));
void PostQuitMessage_export(int a) __asm__("PostQuitMessage")
    __attribute__((visibility("default")));
HFONT CreateFontA_export(int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i,
                         DWORD j, DWORD k, DWORD l, DWORD m, const char *n) __asm__("CreateFontA")
    __attribute__((visibility("default")));
// wglUseFontBitmapsA makes its glyphs from the DC's font, so a font from CreateFontA has to be
// selected here before that call.
HGDIOBJ SelectObject_export(HDC a, HGDIOBJ b) __asm__("SelectObject")
    __attribute__((visibility("default")));
BOOL DeleteObject_export(HGDIOBJ a) __asm__("DeleteObject") __attribute__((visibility("default")));
HGDIOBJ GetStockObject_export(int a) __asm__("GetStockObject")
    __attribute__((visibility("default")));

// The leading :: names the platform function explicitly. That function must keep its C++ linkage:
// with C linkage it would claim the same symbol as this wrapper.
HINSTANCE GetModuleHandleA_export(const char *a) { return ::GetModuleHandleA(a); }
ATOM RegisterClassExA_export(const WNDCLASSEXA *a) { return ::RegisterClassExA(a); }
BOOL UnregisterClassA_export(const char *a, HINSTANCE b) { return ::UnregisterClassA(a, b); }
// The parameter types must repeat the declaration exactly. A changed type would define a new
// overload under a mangled name, and the labelled symbol would be left without a body.
HWND CreateWindowExA_export(DWORD a, const char *b, const char *c, DWORD d, int e, int f, int g,
                            int h, HWND i, HMENU j, HINSTANCE k, void *l) {
  return ::CreateWindowExA(a, b, c, d, e, f, g, h, i, j, k, l);
}
BOOL DestroyWindow_export(HWND a) { return ::DestroyWindow(a); }
BOOL IsWindow_export(HWND a) { return ::IsWindow(a); }
BOOL ShowWindow_export(HWND a, int b) { return ::ShowWindow(a, b); }
BOOL UpdateWindow_export(HWND a) { return ::UpdateWindow(a); }
BOOL MoveWindow_export(HWND a, int b, int c, int d, int e, BOOL f) {
  return ::MoveWindow(a, b, c, d, e, f);
}
// The platform function writes straight into the caller's RECT; no copy or null check is made on
// the way.
BOOL GetClientRect_export(HWND a, RECT *b) { return ::GetClientRect(a, b); }
BOOL AdjustWindowRect_export(RECT *a, DWORD b, BOOL c) { return ::AdjustWindowRect(a, b, c); }
BOOL ClientToScreen_export(HWND a, POINT *b) { return ::ClientToScreen(a, b); }
HDC GetDC_export(HWND a) { return ::GetDC(a); }
int ReleaseDC_export(HWND a, HDC b) { return ::ReleaseDC(a, b); }
HWND WindowFromDC_export(HDC a) { return ::WindowFromDC(a); }
LRESULT DefWindowProcA_export(HWND a, UINT b, WPARAM c, LPARAM d) {
  return ::DefWindowProcA(a, b, c, d);
}
LRESULT SendMessageA_export(HWND a, UINT b, WPARAM c, LPARAM d) {
  return ::SendMessageA(a, b, c, d);
}
BOOL PostMessageA_export(HWND a, UINT b, WPARAM c, LPARAM d) { return ::PostMessageA(a, b, c, d); }
BOOL PeekMessageA_export(MSG *a, HWND b, UINT c, UINT d, UINT e) {
  return ::PeekMessageA(a, b, c, d, e);
}
BOOL TranslateMessage_export(const MSG *a) { return ::TranslateMessage(a); }
LRESULT DispatchMessageA_export(const MSG *a) { return ::DispatchMessageA(a); }
// The one wrapper with no result to hand back.
void PostQuitMessage_export(int a) { ::PostQuitMessage(a); }
// Five ints, eight DWORDs and the string go through in the same order; swapping two neighbours of
// one type would compile without complaint.
HFONT CreateFontA_export(int a, int b, int c, int d, int e, DWORD f, DWORD g, DWORD h, DWORD i,
                         DWORD j, DWORD k, DWORD l, DWORD m, const char *n) {
  return ::CreateFontA(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
}
HGDIOBJ SelectObject_export(HDC a, HGDIOBJ b) { return ::SelectObject(a, b); }
BOOL DeleteObject_export(HGDIOBJ a) { return ::DeleteObject(a); }
HGDIOBJ GetStockObject_export(int a) { return ::GetStockObject(a); }

}  // namespace lanthor_exports
