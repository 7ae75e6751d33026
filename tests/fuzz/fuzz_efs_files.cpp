// File-spec expansion on the file-system road: patterns from the input are
// expanded with EXISTING (and FIRST or not) against a small tree of files
// made once in the target's scratch folder, so the wildcard, list and
// existence code reads real directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_scratch.h"
#include "r_public.h"

namespace {

const std::string &Tree() {
  static std::string root = [] {
    std::string r = fuzz_scratch::Dir();
    if (r.empty()) return r;
    static const char *dirs[] = {"/models", "/models/sub", "/tex", "/empty"};
    for (const char *d : dirs) mkdir((r + d).c_str(), 0755);
    static const char *files[] = {"/models/a.flt", "/models/b.flt", "/models/sub/c.obj",
                                  "/tex/wall.rgb", "/tex/wall.rgb_e", "/tex/Sky.BMP", "/top.txt"};
    for (const char *f : files) fuzz_scratch::WriteFile(f + 1, reinterpret_cast<const uint8_t *>("x"), 1);
    return r;
  }();
  return root;
}

const char *Lookup(const char *name, void *) {
  if (strcmp(name, "ROOT") == 0) return Tree().c_str();
  if (strcmp(name, "M") == 0) return "models";
  if (strcmp(name, "L") == 0) return "a.flt b.flt;c.obj";
  return nullptr;
}

const char *Home(void *) { return Tree().c_str(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (R_msg_set_verbosity(R_MSG_SEV_FATAL + 1), true);
  (void)quiet;
  if (size == 0 || Tree().empty()) return 0;
  // Relative specs resolve inside the tree.
  char start[4096];
  if (!getcwd(start, sizeof start) || chdir(Tree().c_str()) != 0) return 0;
  uint32_t flags = EFS_OPT_EXISTING | EFS_OPT_LOOKUP_CALLBACK |
                   (data[0] & (EFS_OPT_FIRST | EFS_OPT_DROP_UNDEFINED));
  std::string spec(reinterpret_cast<const char *>(data + 1), size - 1);
  EFS_OPTIONS options = {flags, Lookup, Home, nullptr};
  char **list = nullptr;
  int n = efs_expand_list(&options, spec.c_str(), &list);
  if (n >= 0) {
    int count = 0;
    for (char **p = list; *p; p++) count++;
    if (count != n) __builtin_trap();
    efs_free_list(list);
  } else if (list) {
    __builtin_trap();
  }
  char found[1024];
  int k = efs_expand_to_buffer(&options, spec.c_str(), found, sizeof found);
  if (k > 0 && strlen(found) >= sizeof found) __builtin_trap();
  if (chdir(start) != 0) __builtin_trap();
  return 0;
}
