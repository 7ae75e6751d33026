// The replaceable clock.

#include "plat_public.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// The counter a fake clock shows is read by the network's I/O thread too.
struct ClockState {
  std::atomic<bool> fake{false};
  std::atomic<uint64_t> fake_ticks{0};
  uint64_t auto_step = 0;
  uint64_t yields = 0;
  uint64_t frame_step = 0;  // the frame clock's step; 0: frames do not move the clock
  PLAT_clock_hook_fn hook = nullptr;
  void *hook_user = nullptr;
};

ClockState clk;
bool env_read = false;  // a test's own choice of clock stands over the environment

void clock_reset() {
  clk.fake = false;
  clk.fake_ticks = 0;
  clk.auto_step = 0;
  clk.yields = 0;
  clk.frame_step = 0;
  clk.hook = nullptr;
  clk.hook_user = nullptr;
}

uint64_t real_ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * PLAT_CLOCK_FREQUENCY + uint64_t(ts.tv_nsec);
}

void clock_read_environment() {
  if (!env_read) PLAT_clock_read_environment();
}

}  // namespace

// KROVANE_FRAME_CLOCK=MS: the program runs on a fake clock that each frame
// shown moves MS milliseconds on, each wait's yield a millisecond and each
// sleep its length. A run bounded by frames then sees the same game time at
// the same frame however busy the machine is. Read at the first use of the
// clock.
void PLAT_clock_read_environment() {
  env_read = true;
  const char *v = PLAT_env_get("KROVANE_FRAME_CLOCK");
  if (!v || !*v) return;
  char *end = nullptr;
  double ms = std::strtod(v, &end);
  if (end == v || *end || !(ms > 0.0) || ms > 1000.0) {
    std::fprintf(stderr, "Krovane: KROVANE_FRAME_CLOCK=%s is not a step of 0 to 1000 ms; ignored\n", v);
    return;
  }
  PLAT_clock_use_fake(PLAT_CLOCK_FREQUENCY);
  clk.auto_step = PLAT_CLOCK_FREQUENCY / 1000;
  clk.frame_step = uint64_t(ms * double(PLAT_CLOCK_FREQUENCY / 1000) + 0.5);
}

uint64_t PLAT_clock_ticks() {
  clock_read_environment();
  return clk.fake ? clk.fake_ticks.load() : real_ticks();
}

double PLAT_clock_seconds() { return double(PLAT_clock_ticks()) / double(PLAT_CLOCK_FREQUENCY); }

uint32_t PLAT_clock_ms32() {
  return uint32_t(PLAT_clock_ticks() / (PLAT_CLOCK_FREQUENCY / 1000));
}

void PLAT_clock_yield() {
  clock_read_environment();
  if (!clk.fake) {
    sched_yield();
    return;
  }
  clk.yields++;
  clk.fake_ticks += clk.auto_step;
  if (clk.hook) clk.hook(clk.hook_user);
  // Under the frame clock another thread may be what the wait waits for.
  if (clk.frame_step) sched_yield();
}

void PLAT_clock_sleep_ms(uint32_t ms) {
  clock_read_environment();
  if (!clk.fake) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
    return;
  }
  clk.yields++;
  clk.fake_ticks += uint64_t(ms) * (PLAT_CLOCK_FREQUENCY / 1000);
  if (clk.hook) clk.hook(clk.hook_user);
  if (clk.frame_step) {
    // A wait on another thread, a millisecond at a time, still gives that
    // thread the real millisecond it had.
    timespec ts{0, ms ? 1000000L : 0L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
}

void PLAT_clock_frame_shown() {
  clock_read_environment();
  if (clk.fake && clk.frame_step) clk.fake_ticks += clk.frame_step;
}

void PLAT_clock_time_of_day(int *hour, int *minute) {
  clock_read_environment();
  if (clk.fake) {
    const uint64_t s = clk.fake_ticks.load() / PLAT_CLOCK_FREQUENCY;
    *hour = int(s / 3600 % 24);
    *minute = int(s / 60 % 60);
    return;
  }
  const time_t now = time(nullptr);
  tm local{};
  if (!localtime_r(&now, &local)) local = tm{};
  *hour = local.tm_hour;
  *minute = local.tm_min;
}

void PLAT_clock_use_fake(uint64_t start_ticks) {
  env_read = true;
  clock_reset();
  clk.fake = true;
  clk.fake_ticks = start_ticks;
}

void PLAT_clock_use_real() {
  env_read = true;
  clock_reset();
}

bool PLAT_clock_is_fake() {
  clock_read_environment();
  return clk.fake;
}

void PLAT_clock_set(uint64_t ticks) { clk.fake_ticks = ticks; }

void PLAT_clock_advance(uint64_t ticks) { clk.fake_ticks += ticks; }

void PLAT_clock_set_auto_step(uint64_t ticks_per_yield) { clk.auto_step = ticks_per_yield; }

void PLAT_clock_set_yield_hook(PLAT_clock_hook_fn fn, void *user) {
  clk.hook = fn;
  clk.hook_user = user;
}

uint64_t PLAT_clock_yield_count() { return clk.yields; }
