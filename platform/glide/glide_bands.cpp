// The drawing threads: a ring of commands published one at a time, each
// thread running all of them in order on its own rows. Waiting on either
// side spins a little (a frame's commands come a few microseconds apart)
// and then sleeps on the atomic it waits for.
#include "glide_bands.h"

#include <sched.h>

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat_public.h"

int GLD_threads_wanted() {
  // Drawing on threads is asked for, not taken by default: on a busy machine
  // the hand-over costs more than the rows it shares out.
  const char *text = PLAT_env_get("KROVANE_BOARD_THREADS");
  if (!text || !*text) return 0;
  char *end = nullptr;
  long n = strtol(text, &end, 10);
  if (!end || *end != 0) return 0;
  if (n >= 0) return n > 64 ? 64 : (int)n;
  // A negative count asks for the cores less one, at most 8.
  int cores = 0;
#if defined(CPU_COUNT)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  if (cores <= 0) cores = (int)std::thread::hardware_concurrency();
  int wanted = cores - 1;
  return wanted < 0 ? 0 : (wanted > 8 ? 8 : wanted);
}

static inline void gld_pause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Pauses a waiting side spins for before it sleeps (some microseconds).
constexpr int GLD_SPINS = 300;
// Commands handed over at a time: waking a thread that sleeps costs a
// system call, and the head's cache line moves between the cores.
constexpr uint64_t GLD_BATCH = 16;

GLD_band_threads::GLD_band_threads(int threads, uint32_t capacity, run_fn run, void *context)
    : capacity_(capacity), run_(run), context_(context) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; i++) workers_.push_back(new Worker);
  for (int i = 0; i < threads; i++) workers_[i]->thread = std::thread([this, i] { loop(i); });
}

GLD_band_threads::~GLD_band_threads() {
  wait_idle();
  stop_.store(true);
  signal_.fetch_add(1);
  signal_.notify_all();
  for (Worker *w : workers_) {
    w->thread.join();
    delete w;
  }
}

void GLD_band_threads::loop(int id) {
  Worker &me = *workers_[id];
  const GLD_rows rows = {(int)workers_.size(), id};
  uint64_t next = 0;
  for (;;) {
    uint64_t head = head_.load(std::memory_order_acquire);
    if (next == head) {
      for (int spin = 0; spin < GLD_SPINS && next == head; spin++) {
        gld_pause();
        head = head_.load(std::memory_order_acquire);
      }
    }
    if (next == head) {
      // Sleep until the owner publishes (or stops us): the signal read
      // before the count of sleepers goes up, the head read after, so a
      // publish in between is either seen here or signals.
      const uint32_t signal = signal_.load();
      sleepers_.fetch_add(1);
      head = head_.load();
      if (next == head && !stop_.load()) signal_.wait(signal);
      sleepers_.fetch_sub(1);
      if (next == head_.load() && stop_.load()) return;
      continue;
    }
    while (next < head) {
      run_(context_, rows, next);
      next++;
      me.done.store(next);
      if (owner_waiting_.load()) me.done.notify_all();
    }
  }
}

uint64_t GLD_band_threads::reserve() {
  if (next_ >= capacity_) wait_done(next_ - capacity_ + 1);
  return next_;
}

void GLD_band_threads::publish() {
  next_++;
  if (next_ - shown_ >= GLD_BATCH) flush();
}

void GLD_band_threads::flush() {
  if (shown_ == next_) return;
  shown_ = next_;
  head_.store(next_);
  if (sleepers_.load()) {
    signal_.fetch_add(1);
    signal_.notify_all();
  }
}

bool GLD_band_threads::done(uint64_t index) const {
  for (const Worker *w : workers_)
    if (w->done.load(std::memory_order_acquire) < index) return false;
  return true;
}

void GLD_band_threads::wait_done(uint64_t index) {
  flush();
  for (Worker *w : workers_) {
    uint64_t d = w->done.load(std::memory_order_acquire);
    for (int spin = 0; spin < GLD_SPINS && d < index; spin++) {
      gld_pause();
      d = w->done.load(std::memory_order_acquire);
    }
    if (d >= index) continue;
    owner_waiting_.fetch_add(1);
    for (d = w->done.load(); d < index; d = w->done.load()) w->done.wait(d);
    owner_waiting_.fetch_sub(1);
  }
}
