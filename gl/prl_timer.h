// The support library's timer state: a raw counter of a given width turned
// into seconds, with wraps of the counter counted.
#pragma once

#include <cstdint>

struct PrlTimer {
  int kind;  // 0 none, 1 performance counter, 2 multimedia timer
  int bits;
  uint64_t mask;
  double ticks_per_second, seconds_per_tick, seconds_per_wrap;
  uint64_t total;
  uint64_t last;
  int64_t wraps;
  uint64_t wrap_threshold;
  double resolution;
  int setup_result;
  int period_raised;
  int initialised;
};

void prl_timer_setup(PrlTimer *t, int bits, double ticks_per_second, uint64_t raw);
// Seconds since set-up after reading the raw counter value `raw`.
double prl_timer_step(PrlTimer *t, uint64_t raw);
