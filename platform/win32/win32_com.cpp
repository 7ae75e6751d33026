// COM start-up, the debugger output, the pointer counter and the memory
// status: the small Windows services the game's start and exit call.

#include <cstdio>
#include <string>
#include <unistd.h>

#include "plat_public.h"
#include "win32.h"

namespace {

bool w32_com_fail;
int w32_com_depth;
std::string w32_debug_text;
int w32_cursor_count;

}  // namespace

HRESULT CoInitialize(void *) {
  if (w32_com_fail) return W32_E_FAIL;
  w32_com_depth++;
  return W32_S_OK;
}

void CoUninitialize() {
  if (w32_com_depth > 0) w32_com_depth--;
}

void OutputDebugStringA(const char *text) {
  if (!text) return;
  // Bounded so that a long run cannot grow the record without limit.
  if (w32_debug_text.size() < (1u << 20)) w32_debug_text += text;
  if (PLAT_env_get("KROVANE_DEBUG_OUTPUT")) std::fputs(text, stderr);
}

int ShowCursor(BOOL show) {
  w32_cursor_count += show ? 1 : -1;
  return w32_cursor_count;
}

void GlobalMemoryStatus(MEMORYSTATUS *status) {
  if (!status) return;
  MEMORYSTATUS s{};
  s.dwLength = sizeof s;
  long pages = sysconf(_SC_PHYS_PAGES);
  long avail = sysconf(_SC_AVPHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) s.dwTotalPhys = uint64_t(pages) * uint64_t(page);
  if (avail > 0 && page > 0) s.dwAvailPhys = uint64_t(avail) * uint64_t(page);
  if (s.dwTotalPhys) s.dwMemoryLoad = DWORD(100 - s.dwAvailPhys * 100 / s.dwTotalPhys);
  *status = s;
}

void W32_test_fail_co_initialize(bool fail) { w32_com_fail = fail; }
int W32_test_com_depth() { return w32_com_depth; }
const char *W32_test_debug_output() { return w32_debug_text.c_str(); }
void W32_test_reset_debug_output() { w32_debug_text.clear(); }
int W32_test_cursor_count() { return w32_cursor_count; }
