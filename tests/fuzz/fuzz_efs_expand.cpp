// Feeds arbitrary file names with patterns to the expansion: variables with
// modifiers and nested values, lists, tildes. The first byte picks the
// options; variables come from a fixed table, never the environment.

#include <cstdint>
#include <cstring>
#include <string>

#include "r_public.h"

namespace {

struct Var {
  const char *name;
  const char *value;
};

const Var kVars[] = {
    {"F", "dir/model.flt"}, {"L", "a b;c"}, {"N", "$F"},   {"LOOP", "$LOOP"},
    {"B", "{x,${F:t}}"},    {"E", ""},      {"W", "c:\\a\\b.rgb"},
};

const char *Lookup(const char *name, void *) {
  for (const Var &v : kVars) {
    if (strcmp(v.name, name) == 0) return v.value;
  }
  return nullptr;
}

const char *Home(void *) { return "/home/fuzz"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // No EXISTING (the file system) and no REPORT (the log).
  uint32_t flags = (data[0] & (EFS_OPT_FIRST | EFS_OPT_DROP_UNDEFINED)) | EFS_OPT_LOOKUP_CALLBACK;
  std::string spec(reinterpret_cast<const char *>(data + 1), size - 1);
  EFS_OPTIONS options = {flags, Lookup, (data[0] & 0x80) ? Home : nullptr, nullptr};

  char **list = nullptr;
  int n = efs_expand_list(&options, spec.c_str(), &list);
  if (n >= 0) {
    int count = 0;
    for (char **p = list; *p; p++, count++) {
      if (strlen(*p) > (size_t)EFS_WORD_MAX + 4096) __builtin_trap();
    }
    if (count != n || n > EFS_WORDS_MAX) __builtin_trap();
    efs_free_list(list);
  } else if (list) {
    __builtin_trap();
  }
  char *path = nullptr;
  if (efs_expand_path(&options, spec.c_str(), &path) == 0) R_free(path);
  return 0;
}
