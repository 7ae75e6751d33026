// Fuzz target: the input script reader on arbitrary bytes, then every event
// it kept posted to a window and the queue emptied through a pump. The
// reader's reports go to standard error (-close_fd_mask=2 silences them).
#include <cstdint>
#include <cstdio>

#include "plat_public.h"
#include "win32.h"
#include "win32_input.h"

namespace {

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  W32_test_reset();
  W32_test_reset_windows();
  PLAT_frame_reset();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "fuzz";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "fuzz", "f", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                           nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  W32_input_script_load_text(reinterpret_cast<const char *>(data), size, "fuzz");
  // Show frames up to the last event's (capped), reading the queue after
  // each as a game loop does.
  int count = W32_input_script_count();
  int last = count ? W32_input_script_event(count - 1)->frame : 0;
  if (last > 2000) last = 2000;
  for (int frame = 0; frame <= last + 1; frame++) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    PLAT_frame_shown();
  }
  W32_test_reset();
  W32_test_reset_windows();
  return 0;
}
