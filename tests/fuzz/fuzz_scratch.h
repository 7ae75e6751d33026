// A private folder for fuzz targets whose reader takes a path, not bytes.
// It is made once per process in the current directory (the target's own
// run folder in a campaign, the build tree under CTest) and removed with
// everything in it when the process exits, so no run leaves files behind.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_scratch {

inline int RemoveOne(const char *path, const struct stat *, int, struct FTW *) {
  remove(path);
  return 0;
}

inline std::string &Folder() {
  static std::string folder;
  return folder;
}

inline void RemoveFolder() {
  if (!Folder().empty()) nftw(Folder().c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// The folder's absolute path; empty when it cannot be made.
inline const std::string &Dir() {
  static bool made = [] {
    char cwd[4096];
    char name[] = "fuzz_scratch_XXXXXX";
    if (getcwd(cwd, sizeof cwd) && mkdtemp(name)) {
      Folder() = std::string(cwd) + "/" + name;
      atexit(RemoveFolder);
    }
    return true;
  }();
  (void)made;
  return Folder();
}

// Writes the bytes to `name` in the folder; returns its path, or an empty
// string when it cannot be written.
inline std::string WriteFile(const char *name, const uint8_t *data, size_t size) {
  if (Dir().empty()) return std::string();
  std::string path = Dir() + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return std::string();
  bool ok = fwrite(data, 1, size, f) == size;
  ok = fclose(f) == 0 && ok;
  return ok ? path : std::string();
}

}  // namespace fuzz_scratch
