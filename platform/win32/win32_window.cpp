// Windows and window classes, headless. A window is a record with its
// class's procedure, its outer rectangle, style and title; messages sent to
// it (creation, destruction, focus moves) call the procedure, posted ones go
// through the queue. The emulated screen is 640 x 480 unless a test sets
// another size.

#include <cstring>

#include "win32.h"
#include "win32_gdi.h"
#include "win32_gdi_local.h"
#include "win32_local.h"

// Keeps windows and their classes in fixed tables within one state record, and uses a window
// slot's address as its handle. Calls check a handle against the live slots before using it, and
// messages reach the window through its own procedure or, failing that, its class's. A class must
// be registered before a window is created from it, and can be removed only when no live window
// uses it. Creation, destruction and resizing call the procedure directly, while focus changes are
// posted to the queue.
struct W32_Window {
  bool used;
  int cls;
  DWORD style;
  RECT rect;
  char title[128];
  WNDPROC proc;  // set by SetWindowLongPtrA in place of the class's
};

namespace {

constexpr int W32_CLASSES_MAX = 16;
constexpr int W32_WINDOWS_MAX = 32;
// Frame sizes of a captioned, sizeable window.
constexpr LONG W32_FRAME = 8;
constexpr LONG W32_CAPTION = 23;

struct W32_Class {
  bool used;
  WNDCLASSEXA wc;
  char name[64];
};

struct W32_WindowState {
  W32_Class classes[W32_CLASSES_MAX];
  W32_Window windows[W32_WINDOWS_MAX];
  int screen_w, screen_h;
  bool fail_register, fail_create, fail_destroy;
  DWORD last_error;
  HWND foreground;
  HWND focus;
};

W32_WindowState w32w = {{}, {}, 640, 480, false, false, false, 0, nullptr, nullptr};

// Compares addresses without reading through hwnd, so null, a destroyed window's handle or a
// dialog's handle simply isn't found.
W32_Window *w32_live(HWND hwnd) {
  for (W32_Window &w : w32w.windows)
    if (&w == hwnd && w.used) return &w;
  return nullptr;
}

int w32_find_class(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < W32_CLASSES_MAX; i++)
    if (w32w.classes[i].used && strcmp(w32w.classes[i].name, name) == 0) return i;
  return -1;
}

// Looks the procedure up on each call, so a replacement made by SetWindowLongPtrA takes effect
// with the next message. A handle that isn't live gives 0.
LRESULT w32_send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = W32P_window_proc(hwnd);
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

}  // namespace

WNDPROC W32P_window_proc(HWND hwnd) {
  W32_Window *w = w32_live(hwnd);
  if (!w) return nullptr;
  return w->proc ? w->proc : w32w.classes[w->cls].wc.lpfnWndProc;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  W32_Window *w = w32_live(hwnd);
  if (!w || index != GWLP_WNDPROC || !value) {
    w32w.last_error = w ? 87 : ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  // Fetched before the new one is stored, so the caller gets the procedure in force until now, be
  // it the class's or an earlier replacement, and can chain to it with CallWindowProcA.
  WNDPROC old = W32P_window_proc(hwnd);
  w->proc = reinterpret_cast<WNDPROC>(value);
  return reinterpret_cast<LONG_PTR>(old);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

BOOL GetWindowRect(HWND hwnd, RECT *rect) {
  W32_Window *w = w32_live(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

// Any non-null address serves as the module handle; the calls here that take an instance ignore
// it.
HINSTANCE GetModuleHandleA(const char *) { return &w32w; }

ATOM RegisterClassExA(const WNDCLASSEXA *wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || w32w.fail_register) {
    w32w.last_error = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  if (w32_find_class(wc->lpszClassName) >= 0) {
    w32w.last_error = ERROR_CLASS_ALREADY_EXISTS;
    return 0;
  }
  for (int i = 0; i < W32_CLASSES_MAX; i++) {
    W32_Class &c = w32w.classes[i];
    if (c.used) continue;
    c.used = true;
    c.wc = *wc;
    strncpy(c.name, wc->lpszClassName, sizeof c.name - 1);
    // strncpy adds no terminator when the name fills the space, so the last byte is set by hand.
    c.name[sizeof c.name - 1] = '\0';
    // The stored record points at its own copy of the name, so it doesn't depend on the caller's
    // string staying alive.
    c.wc.lpszClassName = c.name;
    // The atom follows from the slot: slot 0 gives 0xC000 and slot 15 gives 0xC00F, so a success
    // is never 0.
    return ATOM(0xC000 + i);
  }
  w32w.last_error = ERROR_NOT_ENOUGH_MEMORY;
  return 0;
}

BOOL UnregisterClassA(const char *class_name, HINSTANCE) {
  int i = w32_find_class(class_name);
  if (i < 0) {
    w32w.last_error = ERROR_CANNOT_FIND_WND_CLASS;
    return FALSE;
  }
  // Windows refer to their class by index. Freeing a slot in use would leave them without a
  // procedure, or with that of the next class registered there.
  for (const W32_Window &w : w32w.windows) {
    if (w.used && w.cls == i) {
      w32w.last_error = ERROR_CLASS_HAS_WINDOWS;
      return FALSE;
    }
  }
  w32w.classes[i] = W32_Class{};
  return TRUE;
}

HWND CreateWindowExA(DWORD, const char *class_name, const char *title, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, void *) {
  int cls = w32_find_class(class_name);
  if (cls < 0) {
    w32w.last_error = ERROR_CANNOT_FIND_WND_CLASS;
    return nullptr;
  }
  if (w32w.fail_create) {
    w32w.last_error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  W32_Window *w = nullptr;
  for (W32_Window &slot : w32w.windows) {
    if (!slot.used) {
      w = &slot;
      break;
    }
  }
  if (!w) {
    w32w.last_error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  *w = W32_Window{};
  w->used = true;
  w->cls = cls;
  w->style = style;
  // A default x places the window at 0, 0 and discards the y passed in.
  if (x == CW_USEDEFAULT) x = y = 0;
  // A default width replaces the height as well: on a 640 x 480 screen the window becomes 320 x
  // 240.
  if (width == CW_USEDEFAULT) {
    width = w32w.screen_w / 2;
    height = w32w.screen_h / 2;
  }
  w->rect = RECT{x, y, x + width, y + height};
  // The record was just zeroed and the last byte is left out of the copy, so a long title is cut
  // to 127 characters and still ends in a zero.
  strncpy(w->title, title ? title : "", sizeof w->title - 1);
  // The slot is already marked used and filled in, since the procedure is found through it and may
  // call back with the handle. A result of -1 refuses the window and frees the slot.
  if (w32_send(w, WM_CREATE, 0, 0) == -1) {
    w->used = false;
    w32w.last_error = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND hwnd) {
  W32_Window *w = w32_live(hwnd);
  if (!w || w32w.fail_destroy) {
    w32w.last_error = ERROR_INVALID_WINDOW_HANDLE;
    return FALSE;
  }
  // Sent while the slot is still live; once used is false the procedure could no longer be found.
  // Focus and foreground are dropped afterwards so neither keeps a dead handle.
  w32_send(hwnd, WM_DESTROY, 0, 0);
  w->used = false;
  if (w32w.focus == hwnd) w32w.focus = nullptr;
  if (w32w.foreground == hwnd) w32w.foreground = nullptr;
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return w32_live(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int command) {
  if (!w32_live(hwnd)) return FALSE;
  // Hiding a window leaves foreground and focus as they are.
  if (command != SW_HIDE) {
    w32w.foreground = hwnd;
    if (w32w.focus != hwnd) W32_test_set_focus(hwnd);
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) { return w32_live(hwnd) ? TRUE : FALSE; }

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return w32_send(hwnd, message, wparam, lparam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
  // Closing a window destroys it, as the platform's default does.
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

// Turns a client rectangle into an outer one. With a caption, 0, 0, 640, 480 becomes -8, -31, 648,
// 488, which is 16 wider and 39 higher; other styles have no frame here.
BOOL AdjustWindowRect(RECT *rect, DWORD style, BOOL) {
  if (!rect) return FALSE;
  if (style & WS_CAPTION) {
    rect->left -= W32_FRAME;
    rect->right += W32_FRAME;
    rect->top -= W32_FRAME + W32_CAPTION;
    rect->bottom += W32_FRAME;
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rect) {
  W32_Window *w = w32_live(hwnd);
  // A handle that isn't one of these windows may be a dialog, so the question is passed on.
  if (!w) return W32P_dialog_client_rect(hwnd, rect);
  if (!rect) return FALSE;
  // Adjusting an empty rectangle yields the frame alone. A captioned 640 x 480 window thus has a
  // 624 x 441 client area, and one smaller than its frame gets 0 rather than a negative size.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, w->style, FALSE);
  LONG cw = (w->rect.right - w->rect.left) - (frame.right - frame.left);
  LONG ch = (w->rect.bottom - w->rect.top) - (frame.bottom - frame.top);
  *rect = RECT{0, 0, cw > 0 ? cw : 0, ch > 0 ? ch : 0};
  return TRUE;
}

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return w32w.screen_w;
  if (index == SM_CYSCREEN) return w32w.screen_h;
  return 0;
}

HWND GetForegroundWindow() { return w32w.foreground; }

BOOL SetForegroundWindow(HWND hwnd) {
  // Null is accepted and clears the foreground window.
  if (hwnd && !w32_live(hwnd)) return FALSE;
  w32w.foreground = hwnd;
  return TRUE;
}

HWND GetFocus() { return w32w.focus; }

extern "C" void *GetActiveWindow(void) { return w32w.focus; }

HCURSOR LoadCursorA(HINSTANCE, const char *name) { return const_cast<char *>(name); }
HICON LoadIconA(HINSTANCE, const char *name) { return const_cast<char *>(name); }
// A window's device context is a GDI context of the stand-in; text drawn on
// it lands nowhere visible (windows have no pixels here), but is kept for
// the tests.
HDC GetDC(HWND hwnd) {
  if (!w32_live(hwnd)) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc) dc->window = hwnd;
  return dc;
}

HWND WindowFromDC(HDC dc) {
  // The window is checked again because it may have been destroyed since GetDC tied the context to
  // it.
  if (!dc || !w32_live(dc->window)) return nullptr;
  return dc->window;
}

BOOL ClientToScreen(HWND hwnd, POINT *point) {
  W32_Window *w = w32_live(hwnd);
  if (!w || !point) return FALSE;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, w->style, FALSE);
  // The frame's left and top are negative, so subtracting moves the point inward: in a captioned
  // window at 100, 50, client point 0, 0 becomes 108, 81.
  point->x += w->rect.left - frame.left;
  point->y += w->rect.top - frame.top;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  W32_Window *w = w32_live(hwnd);
  if (!w) return FALSE;
  w->rect = RECT{x, y, x + width, y + height};
  RECT client;
  GetClientRect(hwnd, &client);
  // Packs the client height into the high word and the width into the low one: 624 x 441 gives
  // 0x01B90270. The new rectangle is stored first, so a procedure that asks for the size gets the
  // new one.
  w32_send(hwnd, WM_SIZE, 0, LPARAM((client.bottom << 16) | (client.right & 0xFFFF)));
  return TRUE;
}
int ReleaseDC(HWND, HDC dc) { return dc && DeleteDC(dc) ? 1 : 0; }

DWORD GetLastError() { return w32w.last_error; }
void SetLastError(DWORD code) { w32w.last_error = code; }

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

void W32_test_set_screen_size(int width, int height) {
  w32w.screen_w = width;
  w32w.screen_h = height;
}

void W32_test_fail_register_class(bool fail) { w32w.fail_register = fail; }
void W32_test_fail_create_window(bool fail) { w32w.fail_create = fail; }
void W32_test_fail_destroy_window(bool fail) { w32w.fail_destroy = fail; }

int W32_test_window_count() {
  int n = 0;
  for (const W32_Window &w : w32w.windows) n += w.used ? 1 : 0;
  return n;
}

BOOL W32_test_window_rect(HWND hwnd, RECT *rect) {
  W32_Window *w = w32_live(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  return TRUE;
}

DWORD W32_test_window_style(HWND hwnd) {
  W32_Window *w = w32_live(hwnd);
  return w ? w->style : 0;
}

const char *W32_test_window_title(HWND hwnd) {
  W32_Window *w = w32_live(hwnd);
  return w ? w->title : nullptr;
}


// Moves the focus and tells both windows, each message naming the other window. A handle that
// isn't live clears the focus, and setting the same window again posts nothing.
void W32_test_set_focus(HWND hwnd) {
  HWND old = w32w.focus;
  if (old == hwnd) return;
  w32w.focus = w32_live(hwnd) ? hwnd : nullptr;
  if (old && w32_live(old)) PostMessageA(old, WM_KILLFOCUS, WPARAM(reinterpret_cast<uintptr_t>(w32w.focus)), 0);
  if (w32w.focus) PostMessageA(w32w.focus, WM_SETFOCUS, WPARAM(reinterpret_cast<uintptr_t>(old)), 0);
}

void W32_test_reset_windows() {
  // Empties both tables without sending WM_DESTROY, so handles from before the reset stop being
  // live.
  w32w = W32_WindowState{{}, {}, 640, 480, false, false, false, 0, nullptr, nullptr};
}
