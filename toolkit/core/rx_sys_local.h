// The system record and the sequences' internal entries.
#pragma once

#include "rx_public.h"

AppCallbackRecord *RXI_sys_record();
int RXI_sys_set_run_state(int state);
int RXI_sys_request_exit();
int RXI_sys_init();
int RXI_sys_frame();
int RXI_sys_init_settings();
// The toolkit's empty step: the sequences call it where the window system
// may do work.
int RXI_win_nop();

// A step observer: called with the name of every step of the three
// sequences as it runs (callbacks only when their slot is set). Null stops
// observing. Used by tests to check the order.
typedef void (*RXI_SysTraceFn)(const char *step);
void RXI_sys_set_trace(RXI_SysTraceFn fn);

// Restores the system record to its start values (tests).
void RXI_sys_reset_record();
