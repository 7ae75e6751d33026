// The thread message queue. Messages are kept in posting order in a fixed
// ring; PeekMessageA returns the first one that passes the window and range
// filters. A quit from PostQuitMessage is held aside and delivered once the
// queue holds nothing else, as the platform does.

#include "win32.h"
#include "win32_input.h"
#include "win32_local.h"

#include "plat_public.h"

namespace {

constexpr int W32_QUEUE_MAX = 4096;
constexpr int W32_PROCS_MAX = 32;
constexpr int W32_LOG_MAX = 1024;

struct W32_ProcSlot {
  HWND hwnd;
  WNDPROC proc;
  bool used;
};

struct W32_Queue {
  MSG ring[W32_QUEUE_MAX];
  int head;   // index of the oldest message
  int count;  // messages in the ring
  bool quit_pending;
  int quit_code;
  W32_ProcSlot procs[W32_PROCS_MAX];
  MSG dispatched[W32_LOG_MAX];
  int dispatch_count;
  int translate_count;
};

W32_Queue w32q;

bool w32_matches(const MSG &m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

MSG *w32_at(int i) { return &w32q.ring[(w32q.head + i) % W32_QUEUE_MAX]; }

void w32_remove(int i) {
  // Close the gap by moving later messages down; the ring keeps order.
  for (int k = i; k + 1 < w32q.count; k++) *w32_at(k) = *w32_at(k + 1);
  w32q.count--;
}

bool w32_insert(int pos, const MSG &m) {
  if (w32q.count >= W32_QUEUE_MAX) return false;
  w32q.count++;
  for (int k = w32q.count - 1; k > pos; k--) *w32_at(k) = *w32_at(k - 1);
  *w32_at(pos) = m;
  return true;
}

MSG w32_make(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = PLAT_clock_ms32();
  return m;
}

}  // namespace

BOOL PeekMessageA(MSG *msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
  W32P_input_poll();
  for (int i = 0; i < w32q.count; i++) {
    MSG *m = w32_at(i);
    if (!w32_matches(*m, hwnd, filter_min, filter_max)) continue;
    if (msg) *msg = *m;
    if (remove & PM_REMOVE) {
      W32P_key_message_taken(*m);
      w32_remove(i);
    }
    return TRUE;
  }
  if (w32q.quit_pending && w32_matches(w32_make(nullptr, WM_QUIT, 0, 0), nullptr, filter_min,
                                       filter_max)) {
    if (msg) *msg = w32_make(nullptr, WM_QUIT, WPARAM(w32q.quit_code), 0);
    if (remove & PM_REMOVE) w32q.quit_pending = false;
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG *msg) {
  if (!msg) return FALSE;
  w32q.translate_count++;
  // Keys that stand for a character post that character, to be read next,
  // with Shift, Caps Lock and Control as the key state has them.
  MSG ch;
  if (!W32P_translate_key(msg, &ch)) return FALSE;
  return w32_insert(0, ch) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG *msg) {
  if (!msg) return 0;
  if (w32q.dispatch_count < W32_LOG_MAX) w32q.dispatched[w32q.dispatch_count] = *msg;
  w32q.dispatch_count++;
  for (const W32_ProcSlot &s : w32q.procs) {
    if (s.used && s.hwnd == msg->hwnd) return s.proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }
  if (WNDPROC proc = W32P_window_proc(msg->hwnd))
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return 0;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return w32_insert(w32q.count, w32_make(hwnd, message, wparam, lparam)) ? TRUE : FALSE;
}

void PostQuitMessage(int exit_code) {
  w32q.quit_pending = true;
  w32q.quit_code = exit_code;
}

void W32_test_reset() {
  w32q = W32_Queue{};
  W32P_key_state_reset();
  W32P_input_reset();
  W32_input_script_reset();
}

int W32_test_queue_count() { return w32q.count + (w32q.quit_pending ? 1 : 0); }

void W32_test_set_window_proc(HWND hwnd, WNDPROC proc) {
  for (W32_ProcSlot &s : w32q.procs) {
    if (s.used && s.hwnd == hwnd) {
      if (proc) s.proc = proc;
      else s = W32_ProcSlot{};
      return;
    }
  }
  if (!proc) return;
  for (W32_ProcSlot &s : w32q.procs) {
    if (!s.used) {
      s = W32_ProcSlot{hwnd, proc, true};
      return;
    }
  }
}

int W32_test_dispatch_count() { return w32q.dispatch_count; }

const MSG *W32_test_dispatched(int index) {
  if (index < 0 || index >= w32q.dispatch_count || index >= W32_LOG_MAX) return nullptr;
  return &w32q.dispatched[index];
}

int W32_test_translate_count() { return w32q.translate_count; }
