// Drawing threads for the software rasterisers. A device puts its drawing
// commands, in order, into a ring it owns; every thread runs every command
// but draws only the rows of the screen it owns: interleaved bands of
// 1 << GLD_BAND_SHIFT rows, band k belonging to thread k mod n. A pixel is
// so written by one thread only, in the order the commands came, and the
// picture is the one a single thread draws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

constexpr int GLD_BAND_SHIFT = 4;

// The drawing threads wanted: KROVANE_BOARD_THREADS when set to a count;
// unset or a negative count, the cores less one (at most 8); "0" (or text
// that is no count), none: the caller draws inline.
int GLD_threads_wanted();

// Every drawing thread has read a ring slot its owner writes again: a
// store to it waits for the other cores to give the line up, and stores
// leave in order, so the stall holds the owner. The lines of a slot some
// commands ahead are asked for ahead of time, for writing.
inline void GLD_take_for_writing(const void *slot, size_t bytes) {
  for (size_t at = 0; at < bytes; at += 64) {
#if defined(__x86_64__)
    __asm__ volatile("prefetchw %0" : : "m"(*(static_cast<const char *>(slot) + at)));
#else
    __builtin_prefetch(static_cast<const char *>(slot) + at, 1);
#endif
  }
}

// The rows one thread owns.
struct GLD_rows {
  int n;   // threads
  int id;  // this one
  bool owns(int64_t row) const { return n <= 1 || (int)((row >> GLD_BAND_SHIFT) % n) == id; }
  // Whether any row of r0..r1 is owned.
  bool any(int64_t r0, int64_t r1) const {
    if (r0 > r1) return false;
    if (n <= 1) return true;
    const int64_t b0 = r0 >> GLD_BAND_SHIFT, b1 = r1 >> GLD_BAND_SHIFT;
    if (b1 - b0 + 1 >= n) return true;
    return b0 + ((id - b0) % n + n) % n <= b1;  // the first band of ours from r0's
  }
  // Calls f(first, last) for each run of owned rows between r0 and r1.
  template <class F>
  void each(int64_t r0, int64_t r1, F &&f) const {
    if (r0 > r1) return;
    if (n <= 1) {
      f(r0, r1);
      return;
    }
    int64_t band = r0 >> GLD_BAND_SHIFT;
    band += ((id - band % n) % n + n) % n;  // the first band of ours from r0's
    for (;; band += n) {
      const int64_t first = band << GLD_BAND_SHIFT, last = first + (1 << GLD_BAND_SHIFT) - 1;
      if (first > r1) return;
      f(first > r0 ? first : r0, last < r1 ? last : r1);
    }
  }
};

// A ring of commands and the threads that run them. The ring's slots are
// the owner's: command i is in slot i % capacity, written by the owner
// between reserve() and publish(), and run by every thread as
// run(context, thread, i).
class GLD_band_threads {
 public:
  typedef void (*run_fn)(void *context, const GLD_rows &rows, uint64_t index);
  GLD_band_threads(int threads, uint32_t capacity, run_fn run, void *context);
  ~GLD_band_threads();  // runs what is queued, then ends the threads
  GLD_band_threads(const GLD_band_threads &) = delete;
  GLD_band_threads &operator=(const GLD_band_threads &) = delete;

  int threads() const { return (int)workers_.size(); }
  uint32_t capacity() const { return capacity_; }
  // The index of the next command, once its slot is free (every thread
  // done with the command capacity places before it).
  uint64_t reserve();
  // Hands the reserved command to the threads (in batches: flush, or any
  // wait, hands over what is left).
  void publish();
  void flush();
  // Waits until every thread has run every command before `index`.
  void wait_done(uint64_t index);
  // Waits until every published command has run.
  void wait_idle() { wait_done(next_); }
  // Whether every thread has run every command before `index`.
  bool done(uint64_t index);
  // Commands published so far.
  uint64_t published() const { return next_; }

 private:
  struct alignas(64) Worker {
    std::atomic<uint64_t> done{0};  // commands run
    std::thread thread;
  };
  void loop(int id);
  void wake_workers();

  const uint32_t capacity_;
  const run_fn run_;
  void *const context_;
  uint64_t next_ = 0;   // the owner's count of commands published
  uint64_t shown_ = 0;  // of them, handed to the threads
  uint64_t all_done_ = 0;  // commands every thread is known to have run
  // What the threads read, on a line of its own: the commands handed over,
  // and whether to end.
  alignas(64) std::atomic<uint64_t> head_{0};
  std::atomic<bool> stop_{false};
  // The word sleeping threads wait on (it moves when the owner hands over to
  // sleepers, or stops them) and their count, which they write.
  alignas(64) std::atomic<uint32_t> signal_{0};
  std::atomic<int> sleepers_{0};
  // The owner's side: the count it waits for (0: not waiting) and the word
  // it sleeps on, moved by the thread that reaches the count.
  alignas(64) std::atomic<uint64_t> wanted_{0};
  std::atomic<uint32_t> owner_signal_{0};
  alignas(64) std::vector<Worker *> workers_;
};
