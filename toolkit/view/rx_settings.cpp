// Parsers of the frame-buffer and mouse-arena settings. They take the text
// of an environment variable and nothing else, so that a value from outside
// can be checked (and fuzzed) on its own.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "rx_draw_local.h"
#include "win32.h"

namespace {

// One number: decimal, 0x hexadecimal or 0 octal, within int. Returns the
// text after it, or null when there is no number or it is out of range.
const char *rxp_number(const char *v, int *out) {
  if (!v || !*v) return nullptr;
  errno = 0;
  char *end = nullptr;
  long n = strtol(v, &end, 0);
  if (end == v || errno == ERANGE || n < INT_MIN || n > INT_MAX) return nullptr;
  *out = int(n);
  return end;
}

bool rxp_is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional leading letter ("c": client area; "default" and "full" are
// keywords, not letters), then an optional "," or ":".
const char *rxp_client_prefix(const char *v, int *client) {
  *client = 0;
  if ((v[0] >= 'a' && v[0] <= 'z') || (v[0] >= 'A' && v[0] <= 'Z')) {
    bool keyword = strncasecmp(v, "default", 7) == 0 || strncasecmp(v, "full", 4) == 0;
    if (!keyword) {
      *client = (v[0] == 'c' || v[0] == 'C') ? 1 : 0;
      v++;
    }
  }
  if (*v == ',' || *v == ':') v++;
  return v;
}

// Two numbers separated by one non-digit; a missing second number reads 0.
void rxp_two_numbers(const char *v, int *a, int *b) {
  *a = *b = 0;
  const char *rest = rxp_number(v, a);
  if (!rest) {
    *a = 0;
    return;
  }
  if (*rest && !rxp_number(rest + 1, b)) *b = 0;
}

}  // namespace

int RXI_fbf_parse_resolution(const char *text, int *width, int *height) {
  int w = 0, h = 0;
  if (width) *width = -1;
  if (height) *height = -1;
  const char *rest = rxp_number(text, &w);
  if (!rest || !(*rest == 'x' || *rest == 'X' || *rest == ',' || *rest == ':')) return -1;
  if (!rxp_is_digit(rest[1])) return -1;
  rest = rxp_number(rest + 1, &h);
  if (!rest || *rest != '\0' || w <= 0 || h <= 0) return -1;
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

void RXI_fbf_read_resolution(const char *text, int *width, int *height) {
  int w = 0, h = 0;
  const char *rest = rxp_number(text, &w);
  if (rest && (*rest == 'x' || *rest == 'X' || *rest == ',' || *rest == ':') &&
      !rxp_number(rest + 1, &h))
    h = 0;
  if (width) *width = rest ? w : 0;
  if (height) *height = h;
}

int RXL_chn_lid_parse_position(const char *text, int *client, int *x, int *y) {
  *client = 0;
  *x = *y = 0;
  if (!text || !*text) return -1;
  const char *v = rxp_client_prefix(text, client);
  if (strncasecmp(v, "default", 7) == 0) {
    *x = *y = CW_USEDEFAULT;
    return 0;
  }
  rxp_two_numbers(v, x, y);
  return 0;
}

int RXL_chn_lid_parse_size(const char *text, int screen_w, int screen_h, int *client, int *w,
                           int *h) {
  *client = 0;
  *w = screen_w;
  *h = screen_h;
  if (!text || !*text) return -1;
  const char *v = rxp_client_prefix(text, client);
  if (strncasecmp(v, "default", 7) == 0) {
    *w = CW_USEDEFAULT;
    *h = screen_h / 2;
    return 0;
  }
  if (strncasecmp(v, "full", 4) == 0) return 0;
  int a = 0, b = 0;
  rxp_two_numbers(v, &a, &b);
  if (a > 0 && b > 0) {
    *w = a;
    *h = b;
  }
  return 0;
}
