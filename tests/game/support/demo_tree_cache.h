// The demo tree as a test fixture: written once into the build tree's test
// cache and copied for each test, so that the many tests that play on it
// do not each generate every level's world again. The cache is written
// again when it is older than the test program (whose demo builder may have
// changed); a lock keeps parallel tests from writing it twice.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "dd_public.h"
#include "krv_testing.h"

namespace game_test {

// Fills dir with the demo tree, as DD_write_tree(dir) does: 0, or -1.
inline int WriteDemoTree(const std::string &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = KROVANE_TEST_CACHE_DIR;
  fs::create_directories(base, ec);
  const fs::path cache = base / "demo-tree", stamp = base / "demo-tree.written";
  const int lock = open((base / "demo-tree.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    krv_test::CaptureStreams quiet;
    return DD_write_tree(dir.c_str());  // no cache to share: write it here
  }
  int result = 0;
  std::error_code ec_program, ec_stamp;
  const auto program = fs::last_write_time("/proc/self/exe", ec_program);
  const auto written = fs::last_write_time(stamp, ec_stamp);
  const bool fresh = !ec_program && !ec_stamp && written >= program;
  if (!fresh) {
    fs::remove(stamp, ec);
    fs::remove_all(cache, ec);
    {
      krv_test::CaptureStreams quiet;
      result = DD_write_tree(cache.c_str());
    }
    if (result == 0) close(open(stamp.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644));
  }
  if (result == 0) {
    fs::create_directories(dir, ec);
    fs::copy(cache, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) result = -1;
  }
  flock(lock, LOCK_UN);
  close(lock);
  return result;
}

}  // namespace game_test
