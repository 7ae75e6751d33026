// Frame statistics: a ring of per-frame wall times from which the average
// frame time is derived, and the load factor that follows from it.

#include <cstring>

#include "rx_public.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "win32.h"

namespace {

// Stamps each frame with a wall time, keeps the recent stamps in a ring and derives the average
// frame time from them. With a fine clock the average spans the last two entries; otherwise a
// search picks an older entry far enough back to even out coarse ticks. The load factor places the
// resulting frame rate among the thresholds in the system record. All functions share one record,
// and RXI_frame_stats_init must run before updates because it sets the limits and the empty-ring
// indices.
constexpr int RXP_RING = 400;
// One less than the ring size, because a ring with all 400 slots in use would have newest just
// behind oldest, which rxp_count reads as empty.
constexpr int RXP_KEEP_MAX = 399;

struct RXP_WallTime {
  int32_t s;
  int32_t us;
};

struct RXP_FrameEntry {
  RXP_WallTime t;
  int32_t frame;
};

struct RXP_FrameStats {
  int initialised;
  int frame;
  int on;
  int averaging;
  double fixed_time;
  int fine_clock;
  RXP_WallTime base;
  int oldest, newest;
  int keep_max;
  RXP_WallTime max_age;
  int min_frames_back;
  RXP_WallTime min_span;
  RXP_WallTime max_span;
  int update_count;
  RXP_WallTime start;
  double cached_average;
  // The frame cached_average was worked out for; the cache holds only while this equals frame.
  int cached_frame;
  RXP_FrameEntry ring[RXP_RING];
};

RXP_FrameStats rxp_fs;

// Widened first, since microseconds overflow 32 bits after about 2147 seconds.
int64_t rxp_us(const RXP_WallTime &t) { return int64_t(t.s) * 1000000 + t.us; }

// With oldest 398 and newest 2 the difference is -395, and adding 400 gives the 5 entries 398,
// 399, 0, 1 and 2.
int rxp_count() {
  int n = rxp_fs.newest - rxp_fs.oldest + 1;
  if (n < 0) n += RXP_RING;
  return n;
}

int rxp_next(int i) { return (i + 1) % RXP_RING; }

// A window setting is on unless its seconds are negative.
bool rxp_on(const RXP_WallTime &t) { return t.s >= 0; }

int64_t rxp_entry_us(int unwrapped) { return rxp_us(rxp_fs.ring[unwrapped % RXP_RING].t); }

// The entry that the average is measured against (an unwrapped ring index),
// or -1 when there is none.
int rxp_reference() {
  int n = rxp_count();
  if (rxp_fs.update_count == 0 || n == 0) return -1;
  // Unwrapped so that the search can compare and halve plain indices: oldest 398 and newest 2
  // become 398 and 402.
  int newest = rxp_fs.newest < rxp_fs.oldest ? rxp_fs.newest + RXP_RING : rxp_fs.newest;
  if (n == 1) return newest;
  int lo = rxp_fs.oldest;
  int back = rxp_fs.min_frames_back > 2 ? rxp_fs.min_frames_back : 2;
  int start = rxp_fs.min_frames_back > 0 ? newest - back + 1 : rxp_fs.oldest;
  if (start < lo) start = lo;
  int hi = newest - 1;
  // With entries 1 to 10 spaced 100 ms apart and the default limits, the search tries 9, 5, 7, 8
  // and 9 again, then returns 8, two frames before the newest.
  int probe = start;
  int64_t t_new = rxp_entry_us(newest);
  // The search halves its range on every pass; the bound only guards it.
  for (int pass = 0; hi > lo && pass < 64; pass++) {
    int64_t span = t_new - rxp_entry_us(probe);
    bool next_set = false;
    // Too short a span moves the search to older entries. At 10 ms spacing, entries 1 to 10 lead
    // to entry 6, exactly 40 ms before the newest.
    if (rxp_on(rxp_fs.min_span) && span < rxp_us(rxp_fs.min_span)) {
      hi = probe - 1;
    } else if (rxp_on(rxp_fs.max_span) && span > rxp_us(rxp_fs.max_span)) {
      lo = probe + 1;
    } else if (probe < start) {
      lo = probe;
      // Rounded up, because with lo just below hi a rounded-down middle would be lo again and the
      // search would stand still.
      probe = (lo + hi + 1) / 2;
      next_set = true;
    } else if (lo == hi - 1) {
      hi = probe - 1;
    } else {
      hi = probe;
    }
    if (!next_set) probe = (lo + hi) / 2;
  }
  return probe;
}

}  // namespace

int RXI_time_sample(int *process_s, int *process_us, int *wall_s, int *wall_us) {
  // The toolkit keeps no process handle, so the process time is 0.
  if (process_s) *process_s = 0;
  if (process_us) *process_us = 0;
  DWORD ms = GetTickCount();
  int32_t s = int32_t(ms / 1000) - rxp_fs.base.s;
  int32_t us = int32_t((uint64_t(ms % 1000) * 1000000 + 500) / 1000) - rxp_fs.base.us;
  // Borrows a second: 61234 ms against a base of 60 s and 500000 us gives 1 s and -266000 us,
  // which becomes 0 s and 734000 us.
  if (us < 0) {
    us += 1000000;
    s -= 1;
  }
  if (wall_s) *wall_s = s;
  if (wall_us) *wall_us = us;
  return 0;
}

int RXI_frame_stats_init() {
  if (rxp_fs.initialised) return 0;
  memset(&rxp_fs, 0, sizeof rxp_fs);
  rxp_fs.initialised = 1;
  rxp_fs.frame = -1;
  rxp_fs.on = 1;
  rxp_fs.averaging = 1;
  rxp_fs.fixed_time = 1.0 / 30.0;
  double res = 0.0;
  rxp_fs.fine_clock = (RXI_time_inq_resolution(&res) == 0 && res < 1e9) ? 1 : 0;
  // The base is taken with a zero base, so the tick-count time starts near 0.
  RXI_time_sample(nullptr, nullptr, &rxp_fs.base.s, &rxp_fs.base.us);
  // Newest one behind oldest is the empty ring; the first sample goes into slot 1.
  rxp_fs.oldest = 1;
  rxp_fs.newest = 0;
  rxp_fs.keep_max = RXP_KEEP_MAX;
  rxp_fs.max_age = RXP_WallTime{-1, 0};
  rxp_fs.min_frames_back = 2;
  rxp_fs.min_span = RXP_WallTime{0, 40000};
  rxp_fs.max_span = RXP_WallTime{-1, 500000};
  // Must differ from the starting frame of -1, or the empty cache would pass as valid before the
  // first update.
  rxp_fs.cached_frame = -2;
  return 0;
}

int RXI_frame_stats_update() {
  // Frames are counted even while sampling is off.
  rxp_fs.frame++;
  if (!rxp_fs.on) {
    rxp_fs.update_count = 0;
    return 0;
  }
  // Frees a place before the write, so that the next slot does not hold an entry still in use.
  if (rxp_count() >= rxp_fs.keep_max) rxp_fs.oldest = rxp_next(rxp_fs.oldest);
  int slot = rxp_next(rxp_fs.newest);
  RXP_FrameEntry *e = &rxp_fs.ring[slot];
  RXI_time_sample(nullptr, nullptr, &e->t.s, &e->t.us);
  uint32_t s = 0, ns = 0;
  // This clock replaces the tick-count time when it can be read; otherwise the tick count stands.
  if (RXI_time_inq_sec_nsec(&s, &ns) == 0) {
    e->t.s = int32_t(s);
    e->t.us = int32_t(double(ns) * 0.001);
  }
  e->frame = rxp_fs.frame;
  bool same = rxp_count() > 0 && rxp_us(e->t) == rxp_us(rxp_fs.ring[rxp_fs.newest].t);
  // A sample with the same time as the newest is left outside the ring and overwritten by the next
  // one. The frame number still advances, so the later division counts the skipped frame.
  if (!same) rxp_fs.newest = slot;
  while (rxp_count() > 1) {
    if (rxp_count() > rxp_fs.keep_max) {
      rxp_fs.oldest = rxp_next(rxp_fs.oldest);
    } else if (!rxp_on(rxp_fs.max_age)) {
      break;
    } else if (rxp_us(rxp_fs.ring[rxp_fs.newest].t) - rxp_us(rxp_fs.ring[rxp_fs.oldest].t) <=
               rxp_us(rxp_fs.max_age)) {
      break;
    } else {
      rxp_fs.oldest = rxp_next(rxp_fs.oldest);
    }
  }
  if (rxp_fs.update_count == 0) rxp_fs.start = rxp_fs.ring[rxp_fs.newest].t;
  rxp_fs.update_count++;
  return 0;
}

int RXI_frame_stats_average(double *seconds) {
  if (seconds) *seconds = 0.0;
  // Only the windowed search below fills the cache; the fine-clock result is worked out on each
  // call.
  if (rxp_fs.frame == rxp_fs.cached_frame) {
    if (seconds) *seconds = rxp_fs.cached_average;
    return 0;
  }
  if (rxp_fs.fine_clock) {
    double result = 0.0;
    if (rxp_count() > 1) {
      int newest = rxp_fs.newest;
      int prev = (newest + RXP_RING - 1) % RXP_RING;
      // Can exceed 1 after dropped samples: 40000 us over 2 frames gives 0.02 s a frame.
      int df = rxp_fs.ring[newest].frame - rxp_fs.ring[prev].frame;
      if (df >= 1) {
        result = double(rxp_us(rxp_fs.ring[newest].t) - rxp_us(rxp_fs.ring[prev].t)) * 1e-6 / df;
      }
    }
    if (seconds) *seconds = result;
    return 0;
  }
  int ref = rxp_reference();
  // The caller's value is already 0 at this point.
  if (ref < 0) return -1;
  const RXP_FrameEntry &n = rxp_fs.ring[rxp_fs.newest];
  const RXP_FrameEntry &r = rxp_fs.ring[ref % RXP_RING];
  int df = n.frame - r.frame;
  double result = df < 1 ? 0.0 : double(rxp_us(n.t) - rxp_us(r.t)) * 1e-6 / df;
  rxp_fs.cached_average = result;
  rxp_fs.cached_frame = rxp_fs.frame;
  if (seconds) *seconds = result;
  return 0;
}

int RXI_frame_inq_time(float *seconds) {
  double t = rxp_fs.fixed_time;
  // When no average can be formed this sets t to 0; the fixed time applies only with averaging
  // off.
  if (rxp_fs.averaging) RXI_frame_stats_average(&t);
  if (seconds) *seconds = float(t);
  return 0;
}

int RXI_frame_inq_number(int *n) {
  if (n) *n = rxp_fs.frame;
  return 0;
}

int RXI_frame_stats_set_averaging(int on) {
  rxp_fs.averaging = on ? 1 : 0;
  return 0;
}

int RXI_frame_stats_inq_entries(int *count) {
  if (count) *count = rxp_count();
  return 0;
}

void RXI_frame_stats_reset() { memset(&rxp_fs, 0, sizeof rxp_fs); }

int RXI_sys_load_factor() {
  AppCallbackRecord *sys = RXI_sys_record();
  double average = 0.0;
  RXI_frame_stats_average(&average);
  // Without an average the rate is 0 rather than a division by zero.
  float rate = average > 0.0 ? float(1.0 / average) : 0.0f;
  float factor = 0.0f;
  if (sys->load_management == 1) {
    const float lo = sys->load_thresholds[0], mid = sys->load_thresholds[1];
    const float hi = sys->load_thresholds[2], top = sys->load_thresholds[3];
    // With thresholds 10, 20, 30 and 60, a rate of 15 gives -0.5, 25 gives 0 and 45 gives 0.5. The
    // order of the tests ensures that neither divisor is zero when its branch is reached.
    if (rate >= mid && rate <= hi) factor = 0.0f;
    else if (rate < lo) factor = -1.0f;
    else if (rate < mid) factor = (rate - mid) / (mid - lo);
    else if (rate <= top) factor = (rate - hi) / (top - hi);
    else factor = 1.0f;
  }
  sys->frame_rate = rate;
  sys->load_factor = factor;
  return 0;
}
