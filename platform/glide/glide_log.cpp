// Call log and injected failures: how tests observe and steer the device.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "glide_local.h"

// Keeps a table of functions that can be told to fail and a list of formatted call lines.
// KRV_glide_fail arms a row, and GLD_should_fail spends one count each time it answers true, so a
// caller must ask once per call. The GLD_log macro enters GLD_log_line only while GLD_log_enabled
// is set; the flag is not tested again here.
struct GLD_fail_row {
  const char *name;
  int count;  // calls still to fail; -1 every call
};

static GLD_fail_row gld_fail_table[] = {
    {"grSstQueryHardware", 0}, {"grSstWinOpen", 0},     {"grSstControl", 0},
    {"grLfbLock", 0},          {"grLfbUnlock", 0},      {"grLfbWriteRegion", 0},
    {"grLfbReadRegion", 0},    {"gu3dfGetInfo", 0},     {"gu3dfLoad", 0},
};

bool GLD_log_enabled = false;
static std::vector<std::string> gld_log_lines;
// Holds the result of KRV_glide_log_find, so the next search overwrites the text returned before.
static std::string gld_log_found;

int KRV_glide_fail(const char *function, int count) {
  if (!function) return -1;
  for (GLD_fail_row &row : gld_fail_table) {
    if (strcmp(row.name, function) == 0) {
      row.count = count < 0 ? -1 : count;
      return 0;
    }
  }
  return -1;
}

void KRV_glide_fail_clear(void) {
  for (GLD_fail_row &row : gld_fail_table) row.count = 0;
}

bool GLD_should_fail(const char *function) {
  for (GLD_fail_row &row : gld_fail_table) {
    if (strcmp(row.name, function) != 0) continue;
    if (row.count == 0) return false;
    // A count of 2 fails two calls and then rests at 0; -1 is never lowered, so it fails until
    // cleared.
    if (row.count > 0) row.count--;
    return true;
  }
  return false;
}

void GLD_log_line(const char *fmt, ...) {
  char line[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  gld_log_lines.emplace_back(line);
}

void GLD_log_reset() {
  GLD_log_enabled = false;
  gld_log_lines.clear();
  gld_log_lines.shrink_to_fit();
  gld_log_found.clear();
  KRV_glide_fail_clear();
}

void KRV_glide_log_enable(int on) { GLD_log_enabled = on != 0; }

void KRV_glide_log_clear(void) { gld_log_lines.clear(); }

int KRV_glide_log_count(void) { return (int)gld_log_lines.size(); }

const char *KRV_glide_log_entry(int index) {
  if (index < 0 || index >= (int)gld_log_lines.size()) return nullptr;
  return gld_log_lines[(size_t)index].c_str();
}

const char *KRV_glide_log_find(const char *function) {
  gld_log_found.clear();
  if (!function) return gld_log_found.c_str();
  size_t n = strlen(function);
  for (const std::string &line : gld_log_lines) {
    // The bracket test stops a name from matching a longer one: grSstWin does not find a
    // grSstWinOpen(...) line.
    if (line.size() > n && line.compare(0, n, function) == 0 && line[n] == '(') {
      if (!gld_log_found.empty()) gld_log_found += '\n';
      gld_log_found += line;
    }
  }
  return gld_log_found.c_str();
}
