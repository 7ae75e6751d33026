// Path names. Both "/" and "\" separate, since the game's paths are
// Windows paths and the toolkit's own are POSIX paths.

#include <cstring>

#include "r_local.h"

namespace {

// Copies the slice [s, s + n) out under the common rules of the path
// functions: the length always, the text only when it fits with its NUL.
int ri_path_out(const char *s, size_t n, int length, char *buffer, int *result_length) {
  if (result_length) *result_length = (int)n;
  if (!buffer) return 0;
  if (length >= 0 && n + 1 > (size_t)length) return -1;
  memmove(buffer, s, n);
  buffer[n] = '\0';
  return 0;
}

// Index of the last separator, or -1.
long ri_last_separator(const char *p, size_t n) {
  for (size_t i = n; i > 0; i--) {
    if (RI_is_separator(p[i - 1])) return (long)(i - 1);
  }
  return -1;
}

// The last component with trailing separators ignored.
void ri_last_component(const char *p, size_t *start, size_t *end) {
  size_t e = strlen(p);
  while (e > 0 && RI_is_separator(p[e - 1])) e--;
  size_t s = e;
  while (s > 0 && !RI_is_separator(p[s - 1])) s--;
  *start = s;
  *end = e;
}

// Index of the dot that starts the extension within [s, e), or -1 when
// there is none: no dot, or only dots before it (".profile", "..").
long ri_extension_dot(const char *p, size_t s, size_t e) {
  for (size_t i = e; i > s; i--) {
    if (p[i - 1] != '.') continue;
    size_t dot = i - 1;
    for (size_t k = s; k < dot; k++) {
      if (p[k] != '.') return (long)dot;
    }
    return -1;
  }
  return -1;
}

}  // namespace

int R_path_dir_name(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  long k = ri_last_separator(path, strlen(path));
  if (k < 0) return ri_path_out(".", 1, length, buffer, result_length);
  if (k == 0) return ri_path_out(path, 1, length, buffer, result_length);
  return ri_path_out(path, (size_t)k, length, buffer, result_length);
}

int R_path_dir_prefix(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  long k = ri_last_separator(path, strlen(path));
  if (k < 0) return ri_path_out("./", 2, length, buffer, result_length);
  return ri_path_out(path, (size_t)k + 1, length, buffer, result_length);
}

int R_path_split(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  long k = ri_last_separator(path, strlen(path));
  return ri_path_out(path, (size_t)(k + 1), length, buffer, result_length);
}

int R_path_last_component(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  size_t s, e;
  ri_last_component(path, &s, &e);
  return ri_path_out(path + s, e - s, length, buffer, result_length);
}

int R_path_extension(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  size_t s, e;
  ri_last_component(path, &s, &e);
  long dot = ri_extension_dot(path, s, e);
  if (dot < 0) return ri_path_out("", 0, length, buffer, result_length);
  return ri_path_out(path + dot + 1, e - (size_t)dot - 1, length, buffer, result_length);
}

int R_path_base_name(const char *path, int length, char *buffer, int *result_length) {
  if (!path) path = "";
  size_t s, e;
  ri_last_component(path, &s, &e);
  long dot = ri_extension_dot(path, s, e);
  if (dot >= 0) e = (size_t)dot;
  return ri_path_out(path + s, e - s, length, buffer, result_length);
}
