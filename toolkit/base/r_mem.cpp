// Allocators that never return null: running out of memory ends the
// process, so callers need no failure paths.

#include <cstdlib>

#include "r_local.h"

static int ri_mem_countdown;  // 0: no injected failure armed

void RI_mem_fail_after(int countdown) { ri_mem_countdown = countdown > 0 ? countdown + 1 : 0; }

// True when an injected failure is due for this allocation.
static bool ri_mem_inject() {
  if (ri_mem_countdown == 0) return false;
  if (--ri_mem_countdown > 0) return false;
  return true;
}

void RI_mem_fatal(const char *who, size_t bytes) {
  fflush(stdout);
  fprintf(stderr, "%s: Fatal: failed to allocate %zu bytes\n", who, bytes);
  fflush(stderr);
  exit(1);
}

void *R_calloc(size_t count, size_t size) {
  // An overflowing product can never be satisfied; report the largest size.
  size_t bytes = (size != 0 && count > SIZE_MAX / size) ? SIZE_MAX : count * size;
  void *p = (ri_mem_inject() || bytes == SIZE_MAX) ? nullptr : calloc(bytes ? bytes : 1, 1);
  if (!p) RI_mem_fatal("R_calloc", bytes);
  return p;
}

void *R_malloc(size_t size) {
  // malloc(0) may legally give null; ask for one byte so null means failure.
  void *p = ri_mem_inject() ? nullptr : malloc(size ? size : 1);
  if (!p) RI_mem_fatal("R_malloc", size);
  return p;
}

void *R_realloc(void *block, size_t size) {
  void *p = ri_mem_inject() ? nullptr : realloc(block, size ? size : 1);
  if (!p) RI_mem_fatal("R_malloc", size);
  return p;
}

void R_free(void *block) { free(block); }
