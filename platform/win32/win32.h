// The Windows services the toolkit and the GL library call, under their
// platform names: the thread message queue, windows and window classes
// (headless: a window is a record with a procedure, a rectangle and a
// style), the performance counter and tick counts, the multimedia timer
// period, process times, the system version and the environment setter.
// Every timer is a view of the platform clock, so tests drive them with fake
// time. Functions named W32_test_* are test hooks, not part of the platform
// API.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void *HANDLE;
typedef struct W32_Window *HWND;
typedef UINT MMRESULT;
typedef uint16_t ATOM;
typedef uint32_t COLORREF;
typedef void *HINSTANCE;
typedef void *HICON;
typedef void *HCURSOR;
typedef void *HBRUSH;
typedef void *HMENU;
// Device contexts and GDI objects are the GDI stand-in's records (win32_gdi.h).
typedef struct W32_Dc *HDC;
typedef struct W32_GdiObject *HGDIOBJ;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
};

// The system version record of GetVersionExA; the caller sets the size
// word to sizeof the record before the call.
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];  // service-pack text, NUL-terminated
};

// Platform ids of OSVERSIONINFOA.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef intptr_t LONG_PTR;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct WNDCLASSEXA {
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
};

// Window messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;

// System commands.
constexpr WPARAM SC_SCREENSAVE = 0xF140;

// Window class and window styles, creation defaults, show commands.
constexpr UINT CS_OWNDC = 0x0020;
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr int CW_USEDEFAULT = int(0x80000000u);
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int TRANSPARENT = 1;
constexpr int DKGRAY_BRUSH = 3;
constexpr uintptr_t IDC_ARROW = 32512;

// Window errors reported by GetLastError.
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// A wait without end (threads, force-feedback effect durations).
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr UINT WM_USER = 0x0400;

// PeekMessage removal flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Virtual keys.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;       // ;
constexpr UINT VK_OEM_PLUS = 0xBB;    // =
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;       // /
constexpr UINT VK_OEM_3 = 0xC0;       // `
constexpr UINT VK_OEM_4 = 0xDB;       // [
constexpr UINT VK_OEM_5 = 0xDC;       // backslash
constexpr UINT VK_OEM_6 = 0xDD;       // ]
constexpr UINT VK_OEM_7 = 0xDE;       // apostrophe

// Multimedia timer results.
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

// Message queue (one queue: the toolkit has one thread with windows).
BOOL PeekMessageA(MSG *msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessageA(const MSG *msg);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// The key state as of the last key message taken from the queue: bit 15
// while down, bit 0 while a toggle key (Caps Lock) is on.
int16_t GetKeyState(int virtual_key);

// The US keyboard layout: the scan code of a virtual key (0 when unknown)
// and the character a key gives (-1 for none), as TranslateMessage makes it.
int W32_key_scan_code(UINT virtual_key);
int W32_key_char(UINT virtual_key, bool shift, bool caps_lock, bool control);

// Timers.
BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD GetTickCount();
DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period_ms);
MMRESULT timeEndPeriod(UINT period_ms);
HANDLE GetCurrentProcess();
BOOL GetProcessTimes(HANDLE process, FILETIME *creation, FILETIME *exit, FILETIME *kernel,
                     FILETIME *user);

// Environment.
BOOL SetEnvironmentVariableA(const char *name, const char *value);

// System version (win32_version.cpp): a Windows 95 system (4.0, build 950,
// no service pack) unless a test sets another. A size word smaller than
// the record fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(OSVERSIONINFOA *info);

// Windows (win32_window.cpp). Messages sent to a window (creation,
// destruction) call its procedure at once; posted ones wait in the queue.
HINSTANCE GetModuleHandleA(const char *name);
ATOM RegisterClassExA(const WNDCLASSEXA *wc);
BOOL UnregisterClassA(const char *class_name, HINSTANCE instance);
HWND CreateWindowExA(DWORD ex_style, const char *class_name, const char *title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void *param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Also the client area of an open dialog's handle.
BOOL GetClientRect(HWND hwnd, RECT *rect);
BOOL GetWindowRect(HWND hwnd, RECT *rect);
// Subclassing: GWLP_WNDPROC only; the previous procedure, or 0.
constexpr int GWLP_WNDPROC = -4;
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL AdjustWindowRect(RECT *rect, DWORD style, BOOL menu);
int GetSystemMetrics(int index);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetFocus();
HCURSOR LoadCursorA(HINSTANCE instance, const char *name);
HICON LoadIconA(HINSTANCE instance, const char *name);
HGDIOBJ GetStockObject(int index);
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// The window a DC from GetDC draws into (null for memory DCs).
HWND WindowFromDC(HDC dc);
BOOL ClientToScreen(HWND hwnd, POINT *point);
// Moves and resizes a window (outer rectangle), sending WM_SIZE with the
// new client size.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
BOOL TextOutA(HDC dc, int x, int y, const char *text, int length);
DWORD GetLastError();
void SetLastError(DWORD code);
// The window with the focus; found by name by the GL back end.
extern "C" void *GetActiveWindow(void);

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------

// Empties the queue, forgets window procedures and clears injected failures
// and the dispatch log.
void W32_test_reset();
// Number of messages waiting in the queue.
int W32_test_queue_count();
// The window procedure that DispatchMessageA calls for messages to hwnd
// (null hwnd: messages posted to the thread). null proc removes it.
void W32_test_set_window_proc(HWND hwnd, WNDPROC proc);
// Every message handed to DispatchMessageA and TranslateMessage, in order.
int W32_test_dispatch_count();
const MSG *W32_test_dispatched(int index);
int W32_test_translate_count();
// Windows: the emulated screen size (default 640 x 480), injected failures
// of class registration, window creation and destruction, the number of
// live windows, a window's outer rectangle, style and title, and the last
// text drawn with TextOutA.
void W32_test_set_screen_size(int width, int height);
void W32_test_fail_register_class(bool fail);
void W32_test_fail_create_window(bool fail);
void W32_test_fail_destroy_window(bool fail);
int W32_test_window_count();
BOOL W32_test_window_rect(HWND hwnd, RECT *rect);
DWORD W32_test_window_style(HWND hwnd);
const char *W32_test_window_title(HWND hwnd);
const char *W32_test_last_text();
// Moves the focus to hwnd (null: to no window of this process), sending
// WM_KILLFOCUS to the window that loses it and WM_SETFOCUS to the one
// that gains it through the queue, as the platform does.
void W32_test_set_focus(HWND hwnd);
// Forgets every window and class (after W32_test_reset).
void W32_test_reset_windows();
// Injected failures of the timer services.
void W32_test_fail_performance_counter(bool fail);
void W32_test_fail_time_begin_period(bool fail);
// The version GetVersionExA reports (the build number as the platform keeps
// it: Windows 95 and 98 put the version in its high word), an injected
// failure of the call, and the Windows 95 default with no failure.
void W32_test_set_version(DWORD platform_id, DWORD major, DWORD minor, DWORD build,
                          const char *csd_version);
void W32_test_fail_get_version(bool fail);
void W32_test_reset_version();

// ---------------------------------------------------------------------------
// COM start-up, the debugger output, the mouse pointer and the memory status
// ---------------------------------------------------------------------------

typedef int32_t HRESULT;
constexpr HRESULT W32_S_OK = 0;
constexpr HRESULT W32_E_FAIL = int32_t(0x80004005u);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  uint64_t dwTotalPhys;
  uint64_t dwAvailPhys;
  uint64_t dwTotalPageFile;
  uint64_t dwAvailPageFile;
  uint64_t dwTotalVirtual;
  uint64_t dwAvailVirtual;
};

// COM for the calling thread: succeeds (S_OK) unless a test injects a
// failure; CoUninitialize balances one successful CoInitialize.
HRESULT CoInitialize(void *reserved);
void CoUninitialize();
// Text for a debugger: kept for tests; written to standard error when
// KROVANE_DEBUG_OUTPUT is set.
void OutputDebugStringA(const char *text);
// The pointer's display counter: shown while it is 0 or more.
int ShowCursor(BOOL show);
void GlobalMemoryStatus(MEMORYSTATUS *status);

// Test hooks of the above.
void W32_test_fail_co_initialize(bool fail);
int W32_test_com_depth();           // successful CoInitialize calls not yet balanced
const char *W32_test_debug_output();  // everything written since the last reset
void W32_test_reset_debug_output();
int W32_test_cursor_count();
