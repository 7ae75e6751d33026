// The window message pump, run once per frame: the queue is emptied, and a
// quit ends the run and the pump at once, leaving later messages queued.

#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "win32.h"

int RXI_sys_pump_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      RXI_sys_set_run_state(RX_RUN_EXIT);
      return 0;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
