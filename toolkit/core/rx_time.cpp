// The toolkit clock: a performance counter extended across wraps, or the
// multimedia millisecond timer when no counter exists.

#include <cstdio>

#include "rx_public.h"
#include "rx_time_local.h"
#include "win32.h"

namespace {

enum RXP_ClockKind { RXP_CLOCK_NONE = 0, RXP_CLOCK_COUNTER = 1, RXP_CLOCK_TIMER = 2 };

struct RXP_Clock {
  int kind;
  int width;
  uint64_t frequency;
  double resolution_ps;
  uint64_t mask;
  uint64_t last;         // last raw sample, masked
  uint64_t accumulated;  // ticks since the origin
  int wraps;
  double seconds_per_tick;
  double seconds_per_wrap;
  int initialised;
  int init_result;
};

RXP_Clock rxp_clk;

uint64_t rxp_clock_sample() {
  uint64_t raw = 0;
  if (rxp_clk.kind == RXP_CLOCK_COUNTER) {
    LARGE_INTEGER c{};
    if (QueryPerformanceCounter(&c)) raw = uint64_t(c.QuadPart);
  } else if (rxp_clk.kind == RXP_CLOCK_TIMER) {
    raw = uint64_t(timeGetTime());
  }
  return raw & rxp_clk.mask;
}

int rxp_clock_init() {
  if (rxp_clk.initialised) return rxp_clk.init_result;
  rxp_clk = RXP_Clock{};
  rxp_clk.initialised = 1;
  LARGE_INTEGER f{};
  if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) {
    rxp_clk.kind = RXP_CLOCK_COUNTER;
    rxp_clk.width = 64;
    rxp_clk.frequency = uint64_t(f.QuadPart);
    rxp_clk.resolution_ps = 1e12 / double(rxp_clk.frequency);
  } else {
    fprintf(stderr, "timer: time_init_clock_hp_win32: QueryPerformanceFrequency failed\n");
    if (timeBeginPeriod(1) != TIMERR_NOERROR) {
      fprintf(stderr, "timer: time_init_clock_regular: timeBeginPeriod failed\n");
      rxp_clk.resolution_ps = 1e12 / 100.0;
    } else {
      rxp_clk.resolution_ps = 1e12 / 1000.0;
    }
    rxp_clk.kind = RXP_CLOCK_TIMER;
    rxp_clk.width = 32;
    rxp_clk.frequency = 1000;
  }
  rxp_clk.mask = rxp_clk.width >= 64 ? ~uint64_t(0) : (uint64_t(1) << rxp_clk.width) - 1;
  rxp_clk.seconds_per_tick = 1.0 / double(rxp_clk.frequency);
  rxp_clk.seconds_per_wrap = (double(rxp_clk.mask) + 1.0) / double(rxp_clk.frequency);
  rxp_clk.accumulated = 0;
  rxp_clk.wraps = 0;
  rxp_clk.last = rxp_clock_sample();
  rxp_clk.init_result = 0;
  return 0;
}

// Advances the accumulated ticks to the current sample. The step is taken
// modulo the counter range: a raw value that fell by more than half the
// range has wrapped and the time goes on; one that fell by less is a small
// step back of the counter, in which no time passes (the last sample is kept
// so that the same interval is not counted twice when it catches up).
void rxp_clock_advance() {
  uint64_t now = rxp_clock_sample();
  uint64_t delta = (now - rxp_clk.last) & rxp_clk.mask;
  uint64_t half = rxp_clk.mask >> 1;
  if (delta > half) return;
  if (now < rxp_clk.last) rxp_clk.wraps++;
  rxp_clk.accumulated += delta;
  rxp_clk.last = now;
}

}  // namespace

int RXI_time_inq_seconds(double *seconds) {
  if (rxp_clock_init() != 0) {
    if (seconds) *seconds = 0.0;
    return -1;
  }
  rxp_clock_advance();
  if (seconds) *seconds = double(rxp_clk.accumulated) * rxp_clk.seconds_per_tick;
  return 0;
}

int RX_sys_inq_time(double *seconds) { return RXI_time_inq_seconds(seconds); }

int RXI_time_inq_resolution(double *picoseconds) {
  if (rxp_clock_init() != 0 || rxp_clk.resolution_ps == 0.0) {
    if (picoseconds) *picoseconds = 0.0;
    return -1;
  }
  if (picoseconds) *picoseconds = rxp_clk.resolution_ps;
  return 0;
}

int RXI_time_inq_sec_nsec(uint32_t *seconds, uint32_t *nanoseconds) {
  if (rxp_clock_init() != 0) {
    if (seconds) *seconds = 0;
    if (nanoseconds) *nanoseconds = 0;
    return -1;
  }
  rxp_clock_advance();
  uint64_t whole = rxp_clk.accumulated / rxp_clk.frequency;
  uint64_t rest = rxp_clk.accumulated % rxp_clk.frequency;
  if (seconds) *seconds = uint32_t(whole);
  if (nanoseconds) *nanoseconds = uint32_t(rest * 1000000000ull / rxp_clk.frequency);
  return 0;
}

int RXI_time_inq_wraps(int *wraps) {
  if (wraps) *wraps = rxp_clk.wraps;
  return rxp_clk.initialised ? rxp_clk.init_result : -1;
}

void RXI_time_reset() { rxp_clk = RXP_Clock{}; }
