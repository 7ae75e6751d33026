// Timers as views of the platform clock. The performance counter runs at the
// clock's own frequency; the tick count and the multimedia time are the
// clock's milliseconds, wrapping at 2^32 as on the platform.

#include "win32.h"

#include <sys/resource.h>

#include "plat_public.h"

namespace {

struct W32_Timers {
  bool fail_counter;
  bool fail_period;
};

W32_Timers w32t;

// FILETIME counts 100-nanosecond units.
void w32_filetime(FILETIME *ft, uint64_t units) {
  if (!ft) return;
  ft->dwLowDateTime = DWORD(units & 0xffffffffu);
  ft->dwHighDateTime = DWORD(units >> 32);
}

uint64_t w32_timeval_units(const timeval &tv) {
  return uint64_t(tv.tv_sec) * 10000000ull + uint64_t(tv.tv_usec) * 10ull;
}

}  // namespace

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency) {
  if (!frequency) return FALSE;
  if (w32t.fail_counter) {
    frequency->QuadPart = 0;
    return FALSE;
  }
  frequency->QuadPart = int64_t(PLAT_CLOCK_FREQUENCY);
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count) {
  if (!count) return FALSE;
  if (w32t.fail_counter) {
    count->QuadPart = 0;
    return FALSE;
  }
  count->QuadPart = int64_t(PLAT_clock_ticks());
  return TRUE;
}

DWORD GetTickCount() { return PLAT_clock_ms32(); }

DWORD timeGetTime() { return PLAT_clock_ms32(); }

MMRESULT timeBeginPeriod(UINT period_ms) {
  if (w32t.fail_period || period_ms == 0) return TIMERR_NOCANDO;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period_ms) {
  return period_ms == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

HANDLE GetCurrentProcess() {
  // The pseudo handle of the platform: -1.
  return reinterpret_cast<HANDLE>(intptr_t(-1));
}

BOOL GetProcessTimes(HANDLE process, FILETIME *creation, FILETIME *exit, FILETIME *kernel,
                     FILETIME *user) {
  if (process != GetCurrentProcess()) return FALSE;
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) != 0) return FALSE;
  w32_filetime(creation, 0);
  w32_filetime(exit, 0);
  w32_filetime(kernel, w32_timeval_units(ru.ru_stime));
  w32_filetime(user, w32_timeval_units(ru.ru_utime));
  return TRUE;
}

void W32_test_fail_performance_counter(bool fail) { w32t.fail_counter = fail; }

void W32_test_fail_time_begin_period(bool fail) { w32t.fail_period = fail; }
