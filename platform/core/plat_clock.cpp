// The replaceable clock.

#include "plat_public.h"

#include <sched.h>
#include <time.h>

namespace {

struct ClockState {
  bool fake = false;
  uint64_t fake_ticks = 0;
  uint64_t auto_step = 0;
  uint64_t yields = 0;
  PLAT_clock_hook_fn hook = nullptr;
  void *hook_user = nullptr;
};

ClockState clk;

uint64_t real_ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * PLAT_CLOCK_FREQUENCY + uint64_t(ts.tv_nsec);
}

}  // namespace

uint64_t PLAT_clock_ticks() { return clk.fake ? clk.fake_ticks : real_ticks(); }

double PLAT_clock_seconds() { return double(PLAT_clock_ticks()) / double(PLAT_CLOCK_FREQUENCY); }

uint32_t PLAT_clock_ms32() {
  return uint32_t(PLAT_clock_ticks() / (PLAT_CLOCK_FREQUENCY / 1000));
}

void PLAT_clock_yield() {
  if (!clk.fake) {
    sched_yield();
    return;
  }
  clk.yields++;
  clk.fake_ticks += clk.auto_step;
  if (clk.hook) clk.hook(clk.hook_user);
}

void PLAT_clock_sleep_ms(uint32_t ms) {
  if (!clk.fake) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
    return;
  }
  clk.yields++;
  clk.fake_ticks += uint64_t(ms) * (PLAT_CLOCK_FREQUENCY / 1000);
  if (clk.hook) clk.hook(clk.hook_user);
}

void PLAT_clock_use_fake(uint64_t start_ticks) {
  clk = ClockState{};
  clk.fake = true;
  clk.fake_ticks = start_ticks;
}

void PLAT_clock_use_real() { clk = ClockState{}; }

bool PLAT_clock_is_fake() { return clk.fake; }

void PLAT_clock_set(uint64_t ticks) { clk.fake_ticks = ticks; }

void PLAT_clock_advance(uint64_t ticks) { clk.fake_ticks += ticks; }

void PLAT_clock_set_auto_step(uint64_t ticks_per_yield) { clk.auto_step = ticks_per_yield; }

void PLAT_clock_set_yield_hook(PLAT_clock_hook_fn fn, void *user) {
  clk.hook = fn;
  clk.hook_user = user;
}

uint64_t PLAT_clock_yield_count() { return clk.yields; }
