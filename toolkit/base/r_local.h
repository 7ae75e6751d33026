// Internals of the base library shared between its files and its tests.
#pragma once

#include "r_public.h"

// Makes the allocation after the next countdown successful ones fail, so a
// test can see the fatal path without exhausting memory. 0 disarms.
void RI_mem_fail_after(int countdown);

// Message used by the allocators; "%zu" keeps a 64-bit count exact.
void RI_mem_fatal(const char *who, size_t bytes);

// Dynamic text buffer for the expansion code; grows through R_realloc.
struct RI_TEXT {
  char *data;
  size_t length;
  size_t capacity;
};

void RI_text_init(RI_TEXT *t, size_t capacity);
void RI_text_free(RI_TEXT *t);
void RI_text_append(RI_TEXT *t, const char *s, size_t n);
void RI_text_append_char(RI_TEXT *t, char c);
void RI_text_truncate(RI_TEXT *t, size_t length);
// Hands the text to the caller as a heap string; t is left empty.
char *RI_text_take(RI_TEXT *t);

inline bool RI_is_separator(char c) { return c == '/' || c == '\\'; }
