// The toolkit window, the mouse arena: it takes the keyboard and mouse
// messages, gives the GL back end the window its Glide output opens on, and
// hands the screen to the desktop while it has no focus. Key messages reach
// the raw key hook by toolkit key code, characters the key table; mouse
// moves are picked into the channel under the cursor.

#include <cstdlib>
#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_draw_local.h"
#include "win32.h"

namespace {

constexpr char kClassName[] = "Varnel MouseArena";

// The one instance of this is shared by the window procedure, the open and close calls and the
// picking code. RXL_chn_lid_open rebuilds it from zero, so a field that must survive a reopen has
// to be copied across there.
struct RXP_WinState {
  HINSTANCE instance;
  ATOM atom;
  HWND window;
  HWND foreground;
  int borderless;
  // Before creation these hold the requested placement, which may be CW_USEDEFAULT. Afterwards
  // WM_MOVE and WM_SIZE keep them at the client area's values, which the mouse mapping relies on.
  int x, y, width, height;
  int position_client, size_client;
  int closing;
  int exists;
  HWND focus_from;
  RXL_MsgHookFn hook;
  // Position over the whole window, -1..1 on both axes; mouse below holds the position inside the
  // picked channel.
  float raw[2];
  float mouse[2];
  RX_CHN *pick;
  // The id that pick had when it was recorded. It is compared with pick->id before the pointer is
  // used, so a pointer that now leads to a different channel counts as no pick.
  uint32_t pick_id;
  int initialised;
};

RXP_WinState rxp_win;

bool rxp_starts_with_0(const char *v) { return v && v[0] == '0'; }

void rxp_settings() {
  const char *border = PLAT_env_get("RX_ENV_CHN_MA_BORDER");
  const char *dual = PLAT_env_get("SST_DUALHEAD");
  // A leading 0 means no border: "0" gives borderless 1 and "1" gives 0. RX_ENV_CHN_MA_BORDER wins
  // over SST_DUALHEAD, and with neither set the window is borderless.
  if (border) rxp_win.borderless = rxp_starts_with_0(border);
  else if (dual) rxp_win.borderless = rxp_starts_with_0(dual);
  else rxp_win.borderless = 1;
  bool single_head = !dual || rxp_starts_with_0(dual);

  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Half the screen, placed by the system, lasts only for a bordered window with SST_DUALHEAD set
  // and not starting with 0. Otherwise the later branches choose the full screen at 0,0, unless
  // the position or size variables say otherwise.
  rxp_win.width = sw / 2;
  rxp_win.height = sh / 2;
  rxp_win.x = CW_USEDEFAULT;
  rxp_win.y = CW_USEDEFAULT;

  const char *pos = PLAT_env_get("RX_ENV_CHN_MA_POSITION");
  if (pos && *pos) {
    int x = 0, y = 0;
    RXL_chn_lid_parse_position(pos, &rxp_win.position_client, &x, &y);
    rxp_win.x = x;
    if (x != CW_USEDEFAULT) rxp_win.y = y;
  } else if (rxp_win.borderless || single_head) {
    rxp_win.x = rxp_win.y = 0;
  }

  const char *size = PLAT_env_get("RX_ENV_CHN_MA_SIZE");
  if (size && *size) {
    int w = 0, h = 0;
    RXL_chn_lid_parse_size(size, sw, sh, &rxp_win.size_client, &w, &h);
    rxp_win.width = w;
    rxp_win.height = h;
  } else if (rxp_win.borderless || single_head) {
    rxp_win.width = sw;
    rxp_win.height = sh;
  }
}

// Maps (x, y) through a channel's normalised viewport into its own
// coordinates; false when outside -1..1.
bool rxp_map(const RX_CHN *c, float x, float y, float *u, float *v) {
  float l = c->vp[0], r = c->vp[1], b = c->vp[2], t = c->vp[3];
  // An empty viewport would divide by zero below. As an example, l = 0 and r = 1 take x = 0.5 to u
  // = 0 and x = 0 to u = -1.
  if (r == l || t == b) return false;
  *u = 2.0f / (r - l) * (x - (r + l) / 2.0f);
  *v = 2.0f / (t - b) * (y - (t + b) / 2.0f);
  return *u >= -1.0f && *u <= 1.0f && *v >= -1.0f && *v <= 1.0f;
}

// Depth first: the point is mapped into c, then offered to the children in c's coordinates. The
// deepest channel containing it records itself, and a miss leaves the shared state untouched.
bool rxp_pick(RX_CHN *c, float x, float y) {
  float u, v;
  if (!rxp_map(c, x, y, &u, &v)) return false;
  // Starting from the last child lets the later sibling win where two overlap.
  for (RX_CHN *k = c->last_child; k; k = k->prev_sibling)
    if (rxp_pick(k, u, v)) return true;
  rxp_win.pick = c;
  rxp_win.pick_id = c->id;
  rxp_win.mouse[0] = u;
  rxp_win.mouse[1] = v;
  return true;
}

// Recurses to the root first, then maps back down one viewport at a time. x and y are this call's
// own copies, so the parent's result can overwrite them. A miss in any ancestor fails the whole
// mapping.
bool rxp_map_down(const RX_CHN *c, float x, float y, float *u, float *v) {
  if (c->parent) {
    if (!rxp_map_down(c->parent, x, y, &x, &y)) return false;
  }
  return rxp_map(c, x, y, u, v);
}

// Sign extended, because window positions can be negative: 0xffff becomes -1. Callers that need an
// unsigned size or count cast back to uint16_t.
int16_t rxp_lo(LPARAM l) { return int16_t(uint32_t(l) & 0xffff); }
int16_t rxp_hi(LPARAM l) { return int16_t((uint32_t(l) >> 16) & 0xffff); }

void rxp_button(UINT message) {
  struct Row {
    UINT message;
    int key, value;
  };
  static const Row kRows[] = {
      {WM_LBUTTONDOWN, RX_KEY_MOUSE_LEFT, 1},  {WM_LBUTTONUP, RX_KEY_MOUSE_LEFT, 0},
      {WM_RBUTTONDOWN, RX_KEY_MOUSE_RIGHT, 1}, {WM_RBUTTONUP, RX_KEY_MOUSE_RIGHT, 0},
      {WM_MBUTTONDOWN, RX_KEY_MOUSE_MIDDLE, 1}, {WM_MBUTTONUP, RX_KEY_MOUSE_MIDDLE, 0},
  };
  for (const Row &r : kRows)
    if (r.message == message) RX_kbd_call_hook(r.key, r.value);
}

LRESULT rxp_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The hook sees each message first. If it sets handled, the switch is skipped entirely,
  // including the bookkeeping for create, destroy, move and size.
  if (rxp_win.hook) {
    int handled = 0;
    intptr_t result = 0;
    rxp_win.hook(hwnd, message, wparam, lparam, &handled, &result);
    if (handled) return result;
  }
  switch (message) {
    case WM_CREATE:
      rxp_win.exists = 1;
      return 0;
    case WM_DESTROY:
      if (rxp_win.foreground) SetForegroundWindow(rxp_win.foreground);
      // Cleared before RXP_chn_lid_win_close so that call does not destroy the window a second
      // time. When the destroy began in that function, its closing flag makes this nested call
      // return at once.
      rxp_win.window = nullptr;
      RXP_prl_set_main_window(nullptr);
      RXP_chn_lid_win_close();
      rxp_win.exists = 0;
      return 0;
    case WM_MOVE:
      rxp_win.x = rxp_lo(lparam);
      rxp_win.y = rxp_hi(lparam);
      return 0;
    case WM_SIZE:
      rxp_win.width = uint16_t(rxp_lo(lparam));
      rxp_win.height = uint16_t(rxp_hi(lparam));
      return 0;
    case WM_SETFOCUS:
      if (wparam) rxp_win.focus_from = reinterpret_cast<HWND>(wparam);
      RXP_prl_set_passthru_mode(0);
      return 0;
    case WM_KILLFOCUS:
      rxp_win.focus_from = nullptr;
      RXP_prl_set_passthru_mode(1);
      return 0;
    case WM_CLOSE:
      // The close button: the quit that follows shuts the toolkit down and
      // closes the window with the channels, as after Escape. Destroying it
      // here would leave the class to be unregistered while it still has
      // the window.
      if (rxp_win.foreground) SetForegroundWindow(rxp_win.foreground);
      rxp_win.exists = 0;
      return 0;
    case WM_QUIT:
      RXP_chn_lid_win_close();
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // Bit 24 of lparam is the extended-key flag, which tells right Ctrl from left, for instance.
      // A negative result has no toolkit code and is dropped. A held key repeats WM_KEYDOWN, so
      // the hook may get several 1s before the 0.
      int key = RXI_kbd_map_key(unsigned(wparam), (uint32_t(lparam) >> 24) & 1);
      if (key >= 0) RX_kbd_call_hook(key, message == WM_KEYDOWN ? 1 : 0);
      return 0;
    }
    case WM_CHAR: {
      // Bit 31 marks a key being released and bit 29 Alt held down; neither counts as typed text.
      if (uint32_t(lparam) & ((1u << 31) | (1u << 29))) return 0;
      int repeat = uint16_t(rxp_lo(lparam));
      // The character as the byte it is: 0xE9 is entry 233, not -23.
      int ch = int(wparam & 0xff);
      for (int i = 0; i < repeat; i++) {
        RX_kbd_dispatch(ch);
        RX_kbd_call_hook(RX_KEY_CHARACTER, ch);
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wparam itself, hence the mask. Returning 0 keeps the
      // screen saver from starting.
      if ((wparam & 0xfff0) == SC_SCREENSAVE) return 0;
      break;
    case WM_MOUSEMOVE: {
      float x = float(rxp_lo(lparam));
      // Window rows count down from the top, toolkit y counts up. With a height of 480, row 0
      // becomes 479 and then +1, and row 479 becomes 0 and then -1.
      float y = float(rxp_win.height - int(uint16_t(rxp_hi(lparam))) - 1);
      float w1 = float(rxp_win.width - 1), h1 = float(rxp_win.height - 1);
      // A side of 0 or 1 pixels, as when minimised, would make the divisor zero or negative.
      if (w1 <= 0.0f || h1 <= 0.0f) return 0;
      RXI_win_mouse_move((x / w1 - 0.5f) * 2.0f, (y / h1 - 0.5f) * 2.0f);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      rxp_button(message);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int RXL_chn_lid_set_hook(RXL_MsgHookFn fn) {
  rxp_win.hook = fn;
  return 0;
}

void *RXL_chn_lid_inq_window() { return rxp_win.window; }

int RXL_chn_lid_register_class() {
  // The atom doubles as the registered flag; RXP_chn_lid_win_close zeroes it so that a later open
  // registers again.
  if (rxp_win.atom) return 0;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = rxp_window_proc;
  wc.hInstance = rxp_win.instance;
  wc.hIcon = LoadIconA(rxp_win.instance, "Varnel");
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<const char *>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
  wc.lpszClassName = kClassName;
  rxp_win.atom = RegisterClassExA(&wc);
  if (!rxp_win.atom) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "RXL_chn_lid_register_class: RegisterClass failed\n");
    return -1;
  }
  return 0;
}

int RXL_chn_lid_create_window() {
  if (RXL_chn_lid_register_class() != 0) return -1;
  DWORD style = rxp_win.borderless ? (WS_POPUP | WS_CLIPCHILDREN)
                                   : (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  int x = rxp_win.x, y = rxp_win.y, w = rxp_win.width, h = rxp_win.height;
  // Grows the wanted client rectangle by the frame. If the frame took 8 pixels at the left and 31
  // at the top, a client position of 100,100 would put the window at 92,69. CW_USEDEFAULT is a
  // marker, not a coordinate, so it must stay out of this arithmetic.
  if ((rxp_win.position_client || rxp_win.size_client) && x != CW_USEDEFAULT &&
      w != CW_USEDEFAULT) {
    RECT r{x, y, x + w, y + h};
    AdjustWindowRect(&r, style, FALSE);
    if (rxp_win.position_client) {
      x = r.left;
      y = r.top;
    }
    if (rxp_win.size_client) {
      w = r.right - r.left;
      h = r.bottom - r.top;
    }
  }
  // Must be read before the new window is created and takes the foreground; closing hands the
  // foreground back to it.
  rxp_win.foreground = GetForegroundWindow();
  HWND hwnd = CreateWindowExA(0, kClassName, kClassName, style, x, y, w, h, nullptr, nullptr,
                              rxp_win.instance, nullptr);
  if (!hwnd) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                "RXL_chn_lid_create_window: window creation failed: code %d\n",
                int(GetLastError()));
    RXP_prl_set_main_window(nullptr);
    return -1;
  }
  rxp_win.window = hwnd;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  HDC dc = GetDC(hwnd);
  if (dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0x00ffffff);
    static const char kText[] = "Varnel Mouse Arena";
    TextOutA(dc, 0, 0, kText, int(sizeof kText - 1));
    ReleaseDC(hwnd, dc);
  }
  // Replaces the requested size, which may be CW_USEDEFAULT or include the frame, with the real
  // client size.
  RECT client{};
  if (GetClientRect(hwnd, &client)) {
    rxp_win.width = client.right - client.left;
    rxp_win.height = client.bottom - client.top;
  }
  RXP_prl_set_main_window(hwnd);
  return 0;
}

int RXL_chn_lid_open() {
  if (rxp_win.window) return 0;
  RXL_MsgHookFn hook = rxp_win.hook;
  ATOM atom = rxp_win.atom;
  RXP_WinState keep = rxp_win;
  // Resets everything, including the pick and the saved foreground window; only the hook, class
  // atom, mouse positions and initialised flag are carried over.
  rxp_win = RXP_WinState{};
  rxp_win.hook = hook;
  rxp_win.atom = atom;
  rxp_win.raw[0] = keep.raw[0];
  rxp_win.raw[1] = keep.raw[1];
  rxp_win.mouse[0] = keep.mouse[0];
  rxp_win.mouse[1] = keep.mouse[1];
  rxp_win.initialised = keep.initialised;
  rxp_win.instance = GetModuleHandleA(nullptr);
  rxp_settings();
  const char *arena = PLAT_env_get("RX_ENV_MOUSE_ARENA");
  // Unset or exactly "1" creates the window. Any other value returns success with no window, so a
  // 0 from here does not prove that one exists.
  if (arena && strcmp(arena, "1") != 0) {
    rxp_win.exists = 0;
    return 0;
  }
  return RXL_chn_lid_create_window();
}

int RXP_chn_lid_win_close() {
  if (rxp_win.closing) return 0;
  // DestroyWindow sends WM_DESTROY before it returns, and that handler calls back into this
  // function; the flag stops the recursion.
  rxp_win.closing = 1;
  if (rxp_win.foreground) SetForegroundWindow(rxp_win.foreground);
  if (rxp_win.window) {
    // A local copy, since WM_DESTROY clears the shared handle during the call. The window has to
    // go before the class, because Windows refuses to unregister a class that still has one.
    HWND w = rxp_win.window;
    RXP_prl_set_main_window(nullptr);
    if (!DestroyWindow(w))
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                  "RXP_chn_lid_win_close: DestroyWindow failed: code %d\n", int(GetLastError()));
    rxp_win.window = nullptr;
  }
  if (rxp_win.atom) {
    if (!UnregisterClassA(kClassName, rxp_win.instance))
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0,
                  "RXP_chn_lid_win_close: UnregisterClass failed: code %d\n", int(GetLastError()));
    rxp_win.atom = 0;
  }
  rxp_win.exists = 0;
  rxp_win.closing = 0;
  return 0;
}

void RXI_win_main_window(void **window) {
  if (!window) return;
  // Opens the window on first demand. The result can still be null, when the arena is turned off
  // or creation fails.
  if (!rxp_win.window) RXL_chn_lid_open();
  *window = rxp_win.window;
}

int RXI_win_init() {
  RXP_prl_set_main_window_callback(RXI_win_main_window);
  rxp_win.initialised = 1;
  RXI_chn_close_all();
  // The channels have just been closed, so a kept pick would refer to one of them.
  rxp_win.pick = nullptr;
  rxp_win.raw[0] = rxp_win.raw[1] = 0.0f;
  rxp_win.mouse[0] = rxp_win.mouse[1] = 0.0f;
  glFlush();
  const char *region = PLAT_env_get("RX_ENV_REGION_UPDATE");
  rxp_draw.region_update = (region && region[0] == '1') ? 1 : 0;
  const char *cursor = PLAT_env_get("RX_ENV_CURSOR_STATE");
  // An unset variable gives 0, but any value not starting with 0 gives 1, even an empty one;
  // region_update above needs a leading 1.
  rxp_draw.cursor_default = (cursor && cursor[0] != '0') ? 1 : 0;
  rxp_draw.swap = 1;
  rxp_draw.constraints_read = 0;
  return 0;
}

int RXI_win_mouse_move(float x, float y) {
  rxp_win.raw[0] = x;
  rxp_win.raw[1] = y;
  RX_CHN *pick = (rxp_win.pick && RXP_chn_ok(rxp_win.pick) && rxp_win.pick->id == rxp_win.pick_id)
                     ? rxp_win.pick
                     : nullptr;
  // Unlocked, each move picks afresh, and the first hit ends the search. A miss clears the pick
  // but leaves mouse at its last value.
  if (!rxp_draw.pick_lock) {
    for (RX_FBF *f = RXI_fbf_inq_first(); f; f = RXI_fbf_inq_next(f))
      for (RX_CHN *c = f->last_chn; c; c = c->prev_fbf)
        if (rxp_pick(c, x, y)) return 0;
    rxp_win.pick = nullptr;
    return 0;
  }
  // Locked without a valid pick, the position is reported in window coordinates.
  if (!pick) {
    rxp_win.mouse[0] = x;
    rxp_win.mouse[1] = y;
    return 0;
  }
  float u, v;
  // Locked to a channel, the pick stays put; while the cursor is outside it, mouse keeps the last
  // position inside.
  if (rxp_map_down(pick, x, y, &u, &v)) {
    rxp_win.mouse[0] = u;
    rxp_win.mouse[1] = v;
  }
  return 0;
}

int RXI_win_inq_raw_mouse(float *x, float *y) {
  if (x) *x = rxp_win.raw[0];
  if (y) *y = rxp_win.raw[1];
  return 0;
}

// A pick whose channel is no longer valid comes back as null with a return of 0; -1 is only for a
// null out.
int RXI_win_inq_pick_channel(RX_CHN **out) {
  if (!out) return -1;
  *out = (rxp_win.pick && RXP_chn_ok(rxp_win.pick) && rxp_win.pick->id == rxp_win.pick_id)
             ? rxp_win.pick
             : nullptr;
  return 0;
}

// Both pointers must be valid here, unlike in RXI_win_inq_raw_mouse, which skips null ones.
void RXP_win_mouse(float *x, float *y) {
  *x = rxp_win.mouse[0];
  *y = rxp_win.mouse[1];
}
