// The bounded formatter for localised texts used as formats. A translated
// text is outside input: it may hold fewer, more or other conversions than
// the code expects. Only "%s" and "%d" conversions that match the next
// expected argument are filled; "%%" gives one '%'; every other '%' is
// printed as it stands; the result is cut to the buffer.

#include <cstdio>
#include <cstring>

#include "net_format.h"

size_t TextFormatBounded(char *out, size_t size, const char *format, const TextFormatArg *args,
                         int count) {
  if (!out || size == 0) return 0;
  size_t at = 0;
  auto put = [&](const char *s, size_t n) {
    size_t room = size - 1 - at;
    if (n > room) n = room;
    memcpy(out + at, s, n);
    at += n;
  };
  int next = 0;
  for (const char *p = format ? format : ""; *p && at + 1 < size; p++) {
    if (p[0] != '%') {
      put(p, 1);
      continue;
    }
    if (p[1] == '%') {
      put("%", 1);
      p++;
      continue;
    }
    const TextFormatArg *a = next < count && args ? &args[next] : nullptr;
    if (p[1] == 's' && a && a->kind == TEXT_ARG_STRING) {
      const char *s = a->text ? a->text : "";
      put(s, strlen(s));
      next++;
      p++;
    } else if (p[1] == 'd' && a && a->kind == TEXT_ARG_INT) {
      char num[24];
      int n = snprintf(num, sizeof num, "%ld", a->number);
      put(num, size_t(n));
      next++;
      p++;
    } else {
      put("%", 1);  // not one of ours: as it stands
    }
  }
  out[at] = 0;
  return at;
}
