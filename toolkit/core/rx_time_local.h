// Time inside the toolkit: the wrap-extended clock, frame statistics, the
// load factor and the window message pump.
#pragma once

#include <cstdint>

// Clock.
int RXI_time_inq_seconds(double *seconds);
int RXI_time_inq_resolution(double *picoseconds);
int RXI_time_inq_sec_nsec(uint32_t *seconds, uint32_t *nanoseconds);
int RXI_time_sample(int *process_s, int *process_us, int *wall_s, int *wall_us);
int RXI_time_inq_wraps(int *wraps);
// Forgets the clock so that the next inquiry initialises it again (tests).
void RXI_time_reset();

// Frame statistics.
int RXI_frame_stats_init();
int RXI_frame_stats_update();
int RXI_frame_stats_average(double *seconds);
int RXI_frame_inq_time(float *seconds);
int RXI_frame_inq_number(int *n);
int RXI_frame_stats_set_averaging(int on);
int RXI_frame_stats_inq_entries(int *count);
// Forgets the statistics so that the next init starts afresh (tests).
void RXI_frame_stats_reset();

// The load factor from the frame rate, stored in the system record.
int RXI_sys_load_factor();
// Empties the window message queue; a quit sets the run state to 2.
int RXI_sys_pump_messages();
