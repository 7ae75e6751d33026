// Directory search over the path layer: the folder is resolved as the
// game's other paths are, its entries read once at FindFirstFileA and
// handed out one by one.

#include "win32_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "plat_public.h"

namespace {

// Takes a snapshot of a folder's matching entries on the first call and then steps through it by
// index, so later changes to the folder do not show in a running search. The handle is the
// snapshot's own address; FindClose frees it and must be called once for each successful
// FindFirstFileA.
struct W32_Search {
  std::vector<std::string> names;
  std::vector<DWORD> attributes;
  std::vector<long long> sizes;
  // Index of the entry to hand out next; the three vectors run in parallel.
  size_t next;
};

int w32_open_searches;

// '*' any run, '?' one character, letters without regard to case.
bool w32_match(const char *pattern, const char *name) {
  if (!*pattern) return !*name;
  if (*pattern == '*') {
    // The star tries every tail of the name, the empty one included: "*.txt" on "a.txt" fails at
    // "a.txt" and matches at ".txt".
    for (const char *n = name;; n++) {
      if (w32_match(pattern + 1, n)) return true;
      if (!*n) return false;
    }
  }
  if (!*name) return false;
  if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                             std::tolower(static_cast<unsigned char>(*name)))
    return false;
  return w32_match(pattern + 1, name + 1);
}

void w32_fill(const W32_Search &s, size_t i, WIN32_FIND_DATAA *data) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = s.attributes[i];
  // The size is split into two 32-bit halves: 0x140000000 bytes give high 1 and low 0x40000000.
  data->nFileSizeLow = DWORD(s.sizes[i] & 0xFFFFFFFF);
  data->nFileSizeHigh = DWORD(s.sizes[i] >> 32);
  // The copy includes the ending zero and fits because longer names were skipped while reading the
  // folder.
  std::memcpy(data->cFileName, s.names[i].c_str(), s.names[i].size() + 1);
}

}  // namespace

HANDLE FindFirstFileA(const char *pattern, WIN32_FIND_DATAA *data) {
  if (!pattern || !data) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string p = pattern;
  // "save\*.dat" splits into folder "save" and mask "*.dat"; without a separator the current
  // folder is searched.
  size_t cut = p.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? "." : p.substr(0, cut);
  std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
  char resolved[4096];
  if (PLAT_path_resolve(folder.c_str(), resolved, sizeof resolved) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR *dir = opendir(resolved);
  if (!dir) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto *s = new W32_Search{};
  while (dirent *e = readdir(dir)) {
    size_t len = std::strlen(e->d_name);
    if (len >= size_t(W32_MAX_PATH) || !w32_match(mask.c_str(), e->d_name)) continue;
    std::string full = std::string(resolved) + "/" + e->d_name;
    struct stat st {};
    // An entry whose details cannot be read, such as a dangling link, is left out.
    if (stat(full.c_str(), &st) != 0) continue;
    s->names.push_back(e->d_name);
    s->attributes.push_back(S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    s->sizes.push_back(st.st_size);
  }
  closedir(dir);
  // No match is a failure, so the snapshot is freed here and the caller has nothing to close.
  if (s->names.empty()) {
    delete s;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  w32_fill(*s, 0, data);
  s->next = 1;
  w32_open_searches++;
  return s;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA *data) {
  if (!search || search == INVALID_HANDLE_VALUE || !data) return FALSE;
  auto *s = static_cast<W32_Search *>(search);
  if (s->next >= s->names.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  w32_fill(*s, s->next++, data);
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  if (!search || search == INVALID_HANDLE_VALUE) return FALSE;
  delete static_cast<W32_Search *>(search);
  w32_open_searches--;
  return TRUE;
}

int W32_test_find_open_count() { return w32_open_searches; }
