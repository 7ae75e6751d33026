// A growable text buffer for the expansion code.

#include <cstring>

#include "r_local.h"

// Grows a heap text that stays zero-terminated after each append or cut, its capacity counting the
// terminator; after the set-up call the buffer is either freed or taken over by the caller.
void RI_text_init(RI_TEXT *t, size_t capacity) {
  t->capacity = capacity ? capacity : 16;
  t->data = static_cast<char *>(R_malloc(t->capacity));
  t->length = 0;
  t->data[0] = '\0';
}

void RI_text_free(RI_TEXT *t) {
  R_free(t->data);
  t->data = nullptr;
  t->length = t->capacity = 0;
}

void RI_text_append(RI_TEXT *t, const char *s, size_t n) {
  if (t->length + n + 1 > t->capacity) {
    size_t want = t->capacity * 2;
    // Doubling may fall short: with capacity 16 and length 10, 40 more characters need 51, not 32.
    if (want < t->length + n + 1) want = t->length + n + 1;
    t->data = static_cast<char *>(R_realloc(t->data, want));
    t->capacity = want;
  }
  memmove(t->data + t->length, s, n);
  t->length += n;
  t->data[t->length] = '\0';
}

void RI_text_append_char(RI_TEXT *t, char c) { RI_text_append(t, &c, 1); }

void RI_text_truncate(RI_TEXT *t, size_t length) {
  if (length < t->length) {
    t->length = length;
    t->data[length] = '\0';
  }
}

char *RI_text_take(RI_TEXT *t) {
  char *s = t->data;
  t->data = nullptr;
  t->length = t->capacity = 0;
  return s;
}
