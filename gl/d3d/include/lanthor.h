/* lanthor: everything a C program needs of the library besides Debian's
 * <GL/gl.h>: the wgl and GDI pixel-format calls, the Direct3D controls, the
 * two display-list inquiries, and the window, DC, message and font calls of
 * the platform layer through which a program opens its window.
 *
 *   #include <GL/gl.h>
 *   #include "lanthor.h"
 *
 * Link with liblanthor.so alone. */
#ifndef LANTHOR_H
#define LANTHOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An int, not a one-byte bool. The integer types below have fixed widths because long is 64 bits
   on 64-bit Linux, while Win32's LONG and DWORD are 32 everywhere; plain long would change the
   layout of the structures. */
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
/* Pointer-wide, as are LPARAM and LRESULT, so a message can carry a pointer without losing its
   upper half. */
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
/* Signed, because a negative value means failure; zero and positive values are successes. */
typedef int32_t HRESULT;
typedef uint16_t ATOM;
typedef uint32_t COLORREF;
/* Window, DC and GDI handles point to distinct incomplete structures, so the compiler rejects one
   passed for another. The void * handles further down have no such check. */
typedef struct W32_Window *HWND;
typedef struct W32_Dc *HDC;
typedef struct W32_GdiObject *HGDIOBJ;
/* The same type as HGDIOBJ, so fonts go to SelectObject and DeleteObject without a cast. */
typedef HGDIOBJ HFONT;
typedef void *HINSTANCE;
typedef void *HICON;
typedef void *HCURSOR;
typedef void *HBRUSH;
typedef void *HMENU;
typedef void *HGLRC;
/* A placeholder signature: cast to the function's real type before calling. */
typedef void (*PROC)(void);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef TRUE
/* Test a BOOL against 0, not against TRUE, since any nonzero value counts as true. */
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct tagPOINT {
  LONG x, y;
} POINT;

/* Right and bottom lie just outside the area, so the width is right - left: 10 and 650 span 640
   pixels. */
typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

/* By the Win32 contract, cbSize is set to sizeof(WNDCLASSEXA) and unused members are zeroed before
   registering. */
typedef struct tagWNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char *lpszMenuName;
  const char *lpszClassName;
  HICON hIconSm;
} WNDCLASSEXA;

/* Field order and widths matter: 8 bytes of header, 20 single bytes and three DWORDs make 40
   without padding. That is the value for nSize; nVersion is 1. */
typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits, cRedShift;
  BYTE cGreenBits, cGreenShift;
  BYTE cBlueBits, cBlueShift;
  BYTE cAlphaBits, cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

/* Records of the DirectDraw layer that the controls pass by pointer only. */
typedef struct DDSURFACEDESC DDSURFACEDESC;
/* Left incomplete: a program can pass these pointers on, but needs the DirectDraw definitions to
   look inside. */
typedef struct IDirectDrawSurface3 IDirectDrawSurface3;

/* Messages, styles and flags a GL program uses. */
#define WM_DESTROY 0x0002
/* Win32 packs the new client size into lParam, width in the low 16 bits and height in the high:
   640 by 480 arrives as 0x01E00280. */
#define WM_SIZE 0x0005
#define WM_CLOSE 0x0010
/* Comes out of the message queue to end the loop; it is not delivered to a window procedure. */
#define WM_QUIT 0x0012
#define WM_ACTIVATEAPP 0x001C
#define WM_KEYDOWN 0x0100
#define WS_OVERLAPPEDWINDOW 0x00CF0000u
#define WS_POPUP 0x80000000u
#define CS_OWNDC 0x0020
#define SW_SHOWNORMAL 1
#define PM_NOREMOVE 0
#define PM_REMOVE 1
/* Flags for dwFlags, joined with |: a double-buffered OpenGL window asks for 0x25. */
#define PFD_DOUBLEBUFFER 0x1
#define PFD_DRAW_TO_WINDOW 0x4
#define PFD_SUPPORT_OPENGL 0x20
#define PFD_TYPE_RGBA 0
#define PFD_MAIN_PLANE 0
#define WGL_SWAP_MAIN_PLANE 0x1

/* Contexts. */
HGLRC wglCreateContext(HDC dc);
HGLRC wglCreateLayerContext(HDC dc, int layer);
BOOL wglDeleteContext(HGLRC context);
/* The DC's pixel format must be set before a context is made for it. A null context releases the
   current one. */
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext(void);
HDC wglGetCurrentDC(void);
PROC wglGetProcAddress(const char *name);
/* Uses the font selected into dc and puts character first + i into list list_base + i. With first
   32 and base 1000, 'A' (65) lands in list 1033. */
BOOL wglUseFontBitmapsA(HDC dc, DWORD first, DWORD count, DWORD list_base);
/* Not supported: each reports itself and answers 0. */
BOOL wglCopyContext(HGLRC from, HGLRC to, UINT mask);
BOOL wglShareLists(HGLRC a, HGLRC b);
PROC wglGetDefaultProcAddress(const char *name);
BOOL wglUseFontBitmapsW(HDC dc, DWORD first, DWORD count, DWORD list_base);
BOOL wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD list_base, float deviation,
                         float extrusion, int format, void *metrics);
BOOL wglUseFontOutlinesW(HDC dc, DWORD first, DWORD count, DWORD list_base, float deviation,
                         float extrusion, int format, void *metrics);
BOOL wglDescribeLayerPlane(HDC dc, int format, int layer, UINT size, void *descriptor);
int wglSetLayerPaletteEntries(HDC dc, int layer, int start, int count, const COLORREF *entries);
int wglGetLayerPaletteEntries(HDC dc, int layer, int start, int count, COLORREF *entries);
BOOL wglRealizeLayerPalette(HDC dc, int layer, BOOL realize);

/* Pixel formats and swaps. */
int wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *descriptor);
int wglDescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR *descriptor);
int wglGetPixelFormat(HDC dc);
BOOL wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *descriptor);
/* The GDI names for the same four pixel-format calls, for programs that do not use the wgl ones. */
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *descriptor);
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR *descriptor);
int GetPixelFormat(HDC dc);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *descriptor);
BOOL wglSwapBuffers(HDC dc);
BOOL SwapBuffers(HDC dc);
BOOL wglSwapLayerBuffers(HDC dc, UINT planes);

/* The Direct3D controls. */
HRESULT d3dReinit(void);
HRESULT d3dRelease(void);
/* Takes the arguments of a window procedure, so a WNDPROC can hand its own straight on. */
LRESULT d3dMsgSet(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
int prlD3dEnvVideoMode(int width, int height, int bpp);
int prlD3dEnvFullScreen(int flag);
int prlD3dEnvDriver(const char *name);
int prlD3dEnvDevice(const char *name);
int prlD3dInqHandle(int type, void **out);
/* The callback gets the surface and no user pointer, so any state it needs must be reachable some
   other way. */
int prlD3dSetSwapCallback(void (*fn)(IDirectDrawSurface3 *));
int registerSwapCallback(void (*fn)(IDirectDrawSurface3 *));
int prlD3dTextureInqFormat(unsigned name, DDSURFACEDESC *desc);
int prlD3dTextureInqData(unsigned name, int level, void **out);
int prlD3dTextureSetData(unsigned name, int count, int first_level, void **new_levels,
                         void **old_levels);
int RX_prl_set_passthru_graphics(int on);

/* Display-list inquiries. */
int RXK_prl_inq_list_pointer_temp(unsigned list, int offset, void **record);
int RXK_prl_inq_list_offset_next_temp(unsigned list, int offset, int *next);

/* Windows, DCs and messages of the platform layer. */
HINSTANCE GetModuleHandleA(const char *name);
ATOM RegisterClassExA(const WNDCLASSEXA *wc);
BOOL UnregisterClassA(const char *class_name, HINSTANCE instance);
/* The class must be registered first. Width and height are those of the whole window, frame
   included. */
HWND CreateWindowExA(DWORD ex_style, const char *class_name, const char *title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void *param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND hwnd, RECT *rect);
/* Grows a client rectangle in place to the window size needed. Starting from 0, 0, 640, 480, left
   and top can turn negative, so take the size from the differences. */
BOOL AdjustWindowRect(RECT *rect, DWORD style, BOOL menu);
BOOL ClientToScreen(HWND hwnd, POINT *point);
HDC GetDC(HWND hwnd);
/* Pairs with GetDC. */
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
/* Runs the window procedure before returning, while PostMessageA only queues the message. */
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
/* Returns at once, with 0 when nothing is waiting, so a render loop can draw between messages.
   Both filters 0 let every message through. */
BOOL PeekMessageA(MSG *msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessageA(const MSG *msg);
/* Only queues WM_QUIT, with the exit code in wParam; the program's own loop has to see it and
   stop. */
void PostQuitMessage(int exit_code);

/* Fonts for wglUseFontBitmapsA. */
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD char_set, DWORD out_precision,
                  DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const char *face);
/* Returns the object selected before. Select that one back before deleting a font, which must not
   be in use by a DC. */
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);

#ifdef __cplusplus
}
#endif

#endif /* LANTHOR_H */
