// The drawing threads: a ring of commands handed over a few at a time, each
// thread running all of them in order on its own rows. Waiting on either
// side spins a little, yields its core a while, and then sleeps on a futex
// word.
#include "glide_bands.h"

#include <sched.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <climits>

#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat_public.h"

int GLD_threads_wanted() {
  // Unset, the board draws on the cores less one (at most 8); "0" draws
  // inline on the game's thread.
  const char *text = PLAT_env_get("KROVANE_BOARD_THREADS");
  long n = -1;
  if (text && *text) {
    char *end = nullptr;
    n = strtol(text, &end, 10);
    if (!end || *end != 0) return 0;
  }
  if (n >= 0) return n > 64 ? 64 : (int)n;
  // Unset or a negative count: the cores less one, at most 8.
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

// Sleeping and waking on a 32-bit word: the kernel's futex straight away
// (the library's wait spins and yields first, which the waiting side here
// has done already).
static void gld_sleep(std::atomic<uint32_t> *word, uint32_t seen) {
#if defined(__linux__)
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex word");
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAIT_PRIVATE, seen, nullptr,
          nullptr, 0);
#else
  word->wait(seen);
#endif
}

static void gld_wake(std::atomic<uint32_t> *word, int count) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
#else
  if (count == 1) word->notify_one();
  else word->notify_all();
#endif
}

// A waiting side first spins (a frame's commands come some microseconds
// apart), then gives its core up for a while (on a machine whose cores other
// work shares, the owner may be waiting for one), and only then sleeps: on a
// virtual machine a sleep and its wake cost far more than the rows a thread
// draws between two hand-overs.
constexpr int GLD_SPINS = 200;
constexpr int GLD_YIELDS = 150;
// Commands a thread runs between the counts it makes known.
constexpr uint64_t GLD_DONE_EVERY = 8;
// Commands handed over at a time: the head's cache line moves between the
// cores at each hand-over, and the hand-over is a full barrier, which waits
// until the commands' stores have reached the cache.
constexpr uint64_t GLD_BATCH = 64;

GLD_band_threads::GLD_band_threads(int threads, uint32_t capacity, run_fn run, void *context)
    : capacity_(capacity), run_(run), context_(context) {
  if (threads < 1) threads = 1;
  for (int i = 0; i < threads; i++) workers_.push_back(new Worker);
  for (int i = 0; i < threads; i++) workers_[i]->thread = std::thread([this, i] { loop(i); });
}

GLD_band_threads::~GLD_band_threads() {
  wait_idle();
  stop_.store(true);
  wake_workers();
  for (Worker *w : workers_) {
    w->thread.join();
    delete w;
  }
}

void GLD_band_threads::wake_workers() {
  signal_.fetch_add(1);
  gld_wake(&signal_, INT_MAX);
}

void GLD_band_threads::loop(int id) {
  Worker &me = *workers_[id];
  const GLD_rows rows = {(int)workers_.size(), id};
  // Read once: the members beside them are the owner's, written at every
  // command, and a thread reading that line at every command would take it
  // from the owner's core each time.
  const run_fn run = run_;
  void *const context = context_;
  uint64_t next = 0;
  uint64_t woken = 0;  // the wanted count the owner was last woken for
  for (;;) {
    uint64_t head = head_.load(std::memory_order_acquire);
    for (int spin = 0; spin < GLD_SPINS && next == head; spin++) {
      gld_pause();
      head = head_.load(std::memory_order_acquire);
    }
    for (int y = 0; y < GLD_YIELDS && next == head; y++) {
      sched_yield();
      head = head_.load(std::memory_order_acquire);
    }
    if (next == head) {
      // Sleep until the owner hands over more (or stops us): the signal
      // read before the count of sleepers goes up, the head read after, so
      // a hand-over in between is either seen here or moves the signal.
      const uint32_t signal = signal_.load();
      sleepers_.fetch_add(1);
      head = head_.load();
      if (next == head && !stop_.load()) gld_sleep(&signal_, signal);
      sleepers_.fetch_sub(1);
      if (next == head_.load() && stop_.load()) return;
      continue;
    }
    while (next < head) {
      // The count of commands run goes out every few commands (the owner
      // reads it only to reuse a slot, or at a wait), and before the
      // owner's wanted count is read, as the owner stores that before it
      // reads the counts: one side sees the other, so the owner never sleeps
      // past the command it waits for.
      const uint64_t end = head - next > GLD_DONE_EVERY ? next + GLD_DONE_EVERY : head;
      for (; next < end; next++) run(context, rows, next);
      me.done.store(next);
      const uint64_t wanted = wanted_.load();
      if (wanted && wanted <= next && wanted != woken) {
        woken = wanted;
        owner_signal_.fetch_add(1);
        gld_wake(&owner_signal_, 1);
      }
    }
  }
}

uint64_t GLD_band_threads::reserve() {
  if (next_ >= capacity_ && !done(next_ - capacity_ + 1)) wait_done(next_ - capacity_ + 1);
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
  if (sleepers_.load()) wake_workers();
}

bool GLD_band_threads::done(uint64_t index) {
  if (index <= all_done_) return true;
  // The threads' counts are read again only when the one known falls short
  // (each read takes a cache line a thread writes).
  uint64_t least = UINT64_MAX;
  for (const Worker *w : workers_) {
    const uint64_t d = w->done.load(std::memory_order_acquire);
    if (d < least) least = d;
  }
  all_done_ = least;
  return index <= least;
}

void GLD_band_threads::wait_done(uint64_t index) {
  if (index <= all_done_) return;
  flush();
  for (Worker *w : workers_) {
    uint64_t d = w->done.load(std::memory_order_acquire);
    for (int spin = 0; spin < GLD_SPINS && d < index; spin++) {
      gld_pause();
      d = w->done.load(std::memory_order_acquire);
    }
    for (int y = 0; y < GLD_YIELDS && d < index; y++) {
      sched_yield();
      d = w->done.load(std::memory_order_acquire);
    }
    if (d >= index) continue;
    for (;;) {
      const uint32_t signal = owner_signal_.load();
      wanted_.store(index);
      if (w->done.load() >= index) break;
      gld_sleep(&owner_signal_, signal);
    }
    wanted_.store(0);
  }
  if (index > all_done_) all_done_ = index;
}
