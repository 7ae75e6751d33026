// Threads of the Windows stand-in over the standard library's threads.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plat_public.h"
#include "win32_thread.h"

namespace {

// Runs each routine on a standard library thread and hands out the address of its record as the
// handle. The list and the running thread's lambda share ownership of the record, so it outlives
// whichever lets go first. Wait, exit-code and close calls look the handle up under the mutex,
// then go on with their own reference, so a long wait doesn't hold up other callers.
struct W32_Thread {
  std::thread thread;
  std::atomic<bool> done{false};
  DWORD code = STILL_ACTIVE;
};

std::mutex threads_mu;
std::vector<std::shared_ptr<W32_Thread>> threads;  // the open handles
std::atomic<int> fail_starts{0};
std::atomic<DWORD> next_id{1};

std::shared_ptr<W32_Thread> find(HANDLE h) {
  std::lock_guard<std::mutex> lock(threads_mu);
  for (auto &t : threads)
    if (t.get() == h) return t;
  return nullptr;
}

}  // namespace

HANDLE CreateThread(void *, size_t, LPTHREAD_START_ROUTINE start, void *param, DWORD flags, DWORD *id) {
  if (!start || flags != 0) return nullptr;
  if (fail_starts > 0) {
    fail_starts--;
    return nullptr;
  }
  auto t = std::make_shared<W32_Thread>();
  try {
    t->thread = std::thread([t, start, param] {
      DWORD code = start(param);
      // The code is stored before done is set, and GetExitCodeThread reads it only after seeing
      // done, so the atomic flag orders the two.
      t->code = code;
      t->done = true;
    });
  } catch (...) {
    return nullptr;
  }
  if (id) *id = next_id++;
  std::lock_guard<std::mutex> lock(threads_mu);
  threads.push_back(t);
  return t.get();
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
  std::shared_ptr<W32_Thread> t = find(handle);
  if (!t) return WAIT_FAILED;
  if (ms == INFINITE) {
    if (t->thread.joinable() && t->thread.get_id() != std::this_thread::get_id()) t->thread.join();
    return WAIT_OBJECT_0;
  }
  // The clock counts in seconds: 250 ms sets the limit 0.25 s ahead. With ms 0 a running thread
  // times out at the first check.
  double until = PLAT_clock_seconds() + ms / 1000.0;
  while (!t->done) {
    if (PLAT_clock_seconds() >= until) return WAIT_TIMEOUT;
    PLAT_clock_sleep_ms(1);
  }
  if (t->thread.joinable()) t->thread.join();
  return WAIT_OBJECT_0;
}

BOOL GetExitCodeThread(HANDLE handle, DWORD *code) {
  std::shared_ptr<W32_Thread> t = find(handle);
  if (!t || !code) return FALSE;
  *code = t->done ? t->code : STILL_ACTIVE;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<W32_Thread> t;
  {
    std::lock_guard<std::mutex> lock(threads_mu);
    auto it = std::find_if(threads.begin(), threads.end(), [handle](auto &p) { return p.get() == handle; });
    if (it == threads.end()) return FALSE;
    // This reference keeps the record alive past the erase, so the detach below can run outside
    // the lock.
    t = *it;
    threads.erase(it);
  }
  // A thread still running keeps its record through its own reference.
  if (t->thread.joinable()) t->thread.detach();
  return TRUE;
}

void W32_test_fail_create_thread(int count) { fail_starts = count; }

int W32_test_thread_handles() {
  std::lock_guard<std::mutex> lock(threads_mu);
  return int(threads.size());
}
