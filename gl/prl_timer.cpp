// The high-resolution timer: the performance counter when the system has
// one, else the multimedia timer's milliseconds. Both are views of the
// platform clock, so tests drive the timer with fake time.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "prl_local.h"
#include "prl_timer.h"
#include "win32.h"

namespace {

PrlTimer prl_timer;

enum { PRL_TIMER_NONE, PRL_TIMER_COUNTER, PRL_TIMER_MULTIMEDIA };

// Sets up on the multimedia timer. Its period is raised to 1 ms for a finer
// count; a system that refuses keeps its coarser default (10 ms), and the
// set-up then counts as failed: neither precise source is available.
int setup_multimedia(PrlTimer *t) {
  int divisor = 1000, raised = 1, result = 0;
  if (timeBeginPeriod(1) != TIMERR_NOERROR) {
    fprintf(stderr, "timer: time_init_clock_regular: timeBeginPeriod failed\n");
    divisor = 100;
    raised = 0;
    result = -1;
  }
  prl_timer_setup(t, 32, 1000.0, timeGetTime());
  t->kind = PRL_TIMER_MULTIMEDIA;
  t->resolution = 1e12 / divisor;
  t->period_raised = raised;
  t->setup_result = result;
  return result;
}

// The current raw count of the timer's source. A counter that fails to read
// reads as no time passed.
uint64_t read_raw(const PrlTimer *t) {
  if (t->kind == PRL_TIMER_MULTIMEDIA) return timeGetTime();
  LARGE_INTEGER c;
  return QueryPerformanceCounter(&c) ? uint64_t(c.QuadPart) : t->last;
}

}  // namespace

void prl_timer_setup(PrlTimer *t, int bits, double ticks_per_second, uint64_t raw) {
  memset(t, 0, sizeof *t);
  t->kind = PRL_TIMER_COUNTER;
  t->bits = bits;
  t->mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  t->ticks_per_second = ticks_per_second;
  t->seconds_per_tick = 1.0 / ticks_per_second;
  t->seconds_per_wrap = std::ldexp(1.0, bits) / ticks_per_second;
  t->wrap_threshold = t->mask - (t->mask >> 4);
  t->resolution = 1e12 / ticks_per_second;
  t->last = raw & t->mask;
  t->initialised = 1;
}

double prl_timer_step(PrlTimer *t, uint64_t raw) {
  raw &= t->mask;
  if (raw >= t->last) {
    t->total += raw - t->last;
    t->last = raw;
  } else if (t->last - raw > (t->mask >> 1)) {
    // The counter fell by more than half its range: it wrapped.
    t->wraps++;
    t->total += (t->mask - t->last) + raw + 1;
    t->last = raw;
  }
  // A smaller fall is jitter of the source; time does not run backwards.
  return double(t->total) * t->seconds_per_tick;
}

int time_facility_init() {
  if (prl_timer.initialised) return prl_timer.setup_result;
  LARGE_INTEGER f;
  if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) {
    LARGE_INTEGER c;
    if (!QueryPerformanceCounter(&c)) c.QuadPart = 0;
    prl_timer_setup(&prl_timer, 64, double(f.QuadPart), uint64_t(c.QuadPart));
    return 0;
  }
  fprintf(stderr, "timer: time_init_clock_hp_win32: QueryPerformanceFrequency failed\n");
  return setup_multimedia(&prl_timer);
}

int time_facility_shutdown() {
  if (!prl_timer.period_raised) return 0;
  prl_timer.period_raised = 0;
  return timeEndPeriod(1) == TIMERR_NOERROR ? 0 : -1;
}

void prl_timer_reset() {
  time_facility_shutdown();
  memset(&prl_timer, 0, sizeof prl_timer);
}

int time_read_in_seconds(double *seconds) {
  int r = time_facility_init();
  if (r != 0) {
    *seconds = 0.0;
    return r;
  }
  *seconds = prl_timer_step(&prl_timer, read_raw(&prl_timer));
  return 0;
}

int R_timer_inq_time(double *seconds) { return time_read_in_seconds(seconds); }

int time_inq_resolution(double *resolution) {
  int r = time_facility_init();
  *resolution = prl_timer.resolution;
  if (r != 0) return r;
  return prl_timer.resolution == 0 ? -1 : 0;
}
