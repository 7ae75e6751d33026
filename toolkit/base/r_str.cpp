// Case-insensitive comparison for keywords and settings.

#include "r_local.h"

// Compares texts with only ASCII A-Z folded, so the locale has no effect; null counts as empty, 0
// means equal, and the sign gives the order.
static int ri_fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int R_str_equal_nocase_n(const char *a, const char *b, size_t n) {
  if (!a) a = "";
  if (!b) b = "";
  for (size_t i = 0; i < n; i++) {
    int ca = ri_fold((unsigned char)a[i]);
    int cb = ri_fold((unsigned char)b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) break;
  }
  return 0;
}

int R_str_equal_nocase(const char *a, const char *b) { return R_str_equal_nocase_n(a, b, SIZE_MAX); }
