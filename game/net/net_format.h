// A bounded formatter for localised texts used as formats (chat echoes,
// choice texts such as "%d Minutes").
#pragma once

#include <cstddef>

enum TextArgKind { TEXT_ARG_STRING, TEXT_ARG_INT };

struct TextFormatArg {
  TextArgKind kind;
  const char *text;  // TEXT_ARG_STRING (null prints nothing)
  long number;       // TEXT_ARG_INT
};

inline TextFormatArg TextArgString(const char *s) { return {TEXT_ARG_STRING, s, 0}; }
inline TextFormatArg TextArgInt(long n) { return {TEXT_ARG_INT, nullptr, n}; }

// Writes format into out (size bytes with its NUL), filling each "%s" or
// "%d" that matches the kind of the next of the count arguments, in order.
// "%%" gives '%'; any other '%' is copied as it stands. Returns the length
// written; the text is cut to fit.
size_t TextFormatBounded(char *out, size_t size, const char *format, const TextFormatArg *args,
                         int count);
