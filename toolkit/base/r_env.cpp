// The toolkit's environment setters, removal and listing. On this platform
// the process environment and the C library's are one, so every change
// goes through PLAT_env_set and takes effect in both at once.

#include <cstring>

#include "plat_public.h"
#include "r_local.h"

extern char **environ;

namespace {

constexpr int RI_ENV_TEXT_MAX = 1023;

// Gives a NUL-terminated view of a counted text. Counted texts are copied
// (never probed at text[length], which may lie past the caller's buffer).
// Returns null when the text is too long for the buffer.
const char *ri_env_text(int length, const char *text, char (&buffer)[RI_ENV_TEXT_MAX + 1]) {
  if (length < 0) return text;
  size_t n = strnlen(text, (size_t)length);
  if (n > (size_t)RI_ENV_TEXT_MAX) return nullptr;
  memcpy(buffer, text, n);
  buffer[n] = '\0';
  return buffer;
}

// Length of the name part of an environment entry, or -1 without "=".
long ri_env_name_length(const char *entry) {
  const char *eq = strchr(entry, '=');
  return eq ? (long)(eq - entry) : -1;
}

// True when the name of entry matches pattern: equal, or with a trailing
// "*" beginning with the rest; a null pattern matches everything.
bool ri_env_matches(const char *entry, long name_length, const char *pattern) {
  if (!pattern || !*pattern) return true;
  size_t p = strlen(pattern);
  if (pattern[p - 1] == '*') return (size_t)name_length >= p - 1 && strncmp(entry, pattern, p - 1) == 0;
  return (size_t)name_length == p && strncmp(entry, pattern, p) == 0;
}

}  // namespace

int R_sys_setenv(int name_length, const char *name, int value_length, const char *value) {
  if (!name) return -1;
  char name_buffer[RI_ENV_TEXT_MAX + 1];
  char value_buffer[RI_ENV_TEXT_MAX + 1];
  const char *n = ri_env_text(name_length, name, name_buffer);
  if (!n) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "R_sys_setenv: symbol name too long\n");
    return -1;
  }
  const char *v = nullptr;
  if (value) {
    v = ri_env_text(value_length, value, value_buffer);
    if (!v) {
      R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "R_sys_setenv: symbol value too long\n");
      return -1;
    }
  }
  if (PLAT_env_set(n, v) != 0) {
    if (!v) return 0;  // removing what is not there is no failure
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "R_sys_setenv: SetEnvironmentVariable failed\n");
    return -1;
  }
  return 0;
}

int R_sys_setenv_n(int name_length, const char *name, int value_length, const char *value) {
  // One environment here: setting it once serves both the process and the
  // C library, and setenv keeps its own copy of the text.
  return R_sys_setenv(name_length, name, value_length, value);
}

int R_sys_setenv_value(const char *name, const char *value) {
  return R_sys_setenv_n(-1, name, -1, value);
}

int R_sys_unsetenv(const char *name) { return RXI_env_remove(name, 0, 0); }

int RXI_env_remove(const char *pattern, int wildcard, int verbose) {
  if (!pattern || !*pattern) return 0;
  size_t p = strlen(pattern);
  int count = 0;
  if (wildcard && pattern[p - 1] == '*') {
    // Collect first: removing entries reorders the environment.
    int total = 0;
    for (char **e = environ; e && *e; e++) total++;
    char **names = static_cast<char **>(R_calloc((size_t)total + 1, sizeof(char *)));
    for (char **e = environ; e && *e; e++) {
      long n = ri_env_name_length(*e);
      if (n <= 0 || !ri_env_matches(*e, n, pattern)) continue;
      names[count] = static_cast<char *>(R_malloc((size_t)n + 1));
      memcpy(names[count], *e, (size_t)n);
      names[count][n] = '\0';
      count++;
    }
    for (int i = 0; i < count; i++) {
      if (verbose) printf("    removing environment variable \"%s\"\n", names[i]);
      PLAT_env_set(names[i], nullptr);
      R_free(names[i]);
    }
    R_free(names);
  } else {
    PLAT_env_set(pattern, nullptr);
  }
  if (verbose) {
    printf("removed a total of %d environment variables\n", count);
    fflush(stdout);
  }
  return count;
}

int RXI_env_list(const char *pattern) {
  if (pattern && *pattern) {
    printf("List of environment variables matching \"%s\":\n", pattern);
  } else {
    printf("List of environment variables:\n");
  }
  printf("    name                            equivalence\n");
  printf("    ------------------------------- -------------------------------\n");
  int count = 0;
  for (char **e = environ; e && *e; e++) {
    long n = ri_env_name_length(*e);
    if (n < 0 || !ri_env_matches(*e, n, pattern)) continue;
    printf("    %-31.*s %s\n", (int)n, *e, *e + n + 1);
    count++;
  }
  if (!pattern || !*pattern || pattern[strlen(pattern) - 1] == '*') {
    printf("[ showed a total of %d environment variables ]\n", count);
  }
  printf("\n");
  fflush(stdout);
  return count;
}
