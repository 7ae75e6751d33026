// The path layer: Windows-style relative paths to POSIX paths, matching each
// component against the file system without regard to case.

#include "plat_public.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Finds an entry of dir whose name equals name without regard to case.
// An exact match wins over a case-folded one.
bool find_entry_nocase(const std::string &dir, const std::string &name, std::string *found) {
  DIR *d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent *e = readdir(d)) {
    if (strcmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
    if (!ok && strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

int PLAT_path_resolve(const char *path, char *out, size_t out_size) {
  if (!out || out_size == 0) return -1;
  out[0] = '\0';
  if (!path) return -1;

  std::string result;
  size_t i = 0;
  const size_t n = strlen(path);
  bool absolute = n > 0 && (path[0] == '/' || path[0] == '\\');
  if (absolute) {
    result = "/";
    i = 1;
  }
  bool lookup = true;  // stop matching once a component is missing
  while (i <= n) {
    size_t j = i;
    while (j < n && path[j] != '/' && path[j] != '\\') j++;
    std::string comp(path + i, j - i);
    // Empty components are skipped, so doubled and trailing separators vanish from the result.
    if (!comp.empty()) {
      std::string dir = result;
      if (!result.empty() && result.back() != '/') result += '/';
      if (comp == "." || comp == "..") {
        result += comp;
      } else {
        std::string found;
        if (lookup && find_entry_nocase(dir, comp, &found)) {
          result += found;
        } else {
          // From here on components are kept as spelled, so a file yet to be created still gets a
          // path.
          lookup = false;
          result += comp;
        }
      }
    }
    i = j + 1;
  }
  // On this failure out stays the empty string set at the start; the extra byte is the terminator.
  if (result.size() + 1 > out_size) return -1;
  memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

FILE *PLAT_fopen(const char *path, const char *mode) {
  if (!path || !mode) return nullptr;
  std::string buf(strlen(path) + 4096, '\0');
  if (PLAT_path_resolve(path, buf.data(), buf.size()) != 0) return nullptr;
  return fopen(buf.c_str(), mode);
}

int PLAT_file_write_atomic(const char *path, const void *data, size_t size) {
  if (!path || (!data && size)) return -1;
  std::string target(strlen(path) + 4096, '\0');
  if (PLAT_path_resolve(path, target.data(), target.size()) != 0) return -1;
  // The buffer is padded with zero bytes. Unless it is cut to the length of the path, the suffix
  // lands behind them and the temporary name reads as the target itself.
  target.resize(strlen(target.c_str()));
  // The temporary file stands beside the target so that rename can replace the old file in one
  // step; the process id keeps the files of two processes apart.
  std::string tmp = target + ".tmp" + std::to_string(getpid());
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return -1;
  bool ok = size == 0 || fwrite(data, 1, size, f) == size;
  // ok comes last in each of these tests so that the flush, the sync and above all the close still
  // run after an earlier failure.
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), target.c_str()) != 0) {
    // Removing the temporary file may change errno, so the earlier value is put back for the
    // caller.
    int saved = errno;
    unlink(tmp.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}
