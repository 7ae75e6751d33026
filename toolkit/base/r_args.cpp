// Command-line splitting and the program's start arguments.

#include <cstring>

#include "r_local.h"

namespace {

bool ri_is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Splits text into words written one after another into out (each ended
// by a NUL), or only counts them when out is null. Returns the word count.
int ri_split_words(const char *text, char *out) {
  int words = 0;
  size_t o = 0;
  const char *p = text;
  for (;;) {
    while (ri_is_space(*p)) p++;
    if (!*p) break;
    // One word: runs of plain and quoted text until white space outside quotes.
    while (*p && !ri_is_space(*p)) {
      if (*p == '\'' || *p == '"') {
        char quote = *p++;
        while (*p && *p != quote) {
          if (out) out[o] = *p;
          o++;
          p++;
        }
        if (*p) p++;  // the closing quote; an open quote runs to the end
      } else {
        if (out) out[o] = *p;
        o++;
        p++;
      }
    }
    if (out) out[o] = '\0';
    o++;
    words++;
  }
  return words;
}

struct RI_START_ARGS {
  void *instance;
  void *previous;
  char *command_line;
  int show;
};

RI_START_ARGS ri_start_args;

}  // namespace

int RI_prs_parse_into_args(const char *text, int options, int *argc, char ***argv,
                           char **storage) {
  if (!argc || !argv) return -1;
  if (!text) text = "";
  int lead = (options & RI_PRS_OPT_DASH_ARG0) ? 1 : 0;
  size_t text_size = strlen(text) + 1;  // the words and their NULs always fit
  int words = ri_split_words(text, nullptr);
  size_t table = (size_t)(lead + words + 1) * sizeof(char *);

  char **list;
  char *store;
  if (storage) {
    store = static_cast<char *>(R_calloc(text_size, 1));
    list = static_cast<char **>(R_calloc(table, 1));
  } else {
    // One block, so that R_free(argv) releases the words too.
    list = static_cast<char **>(R_calloc(table + text_size, 1));
    store = reinterpret_cast<char *>(list) + table;
  }
  ri_split_words(text, store);

  int n = 0;
  if (lead) list[n++] = const_cast<char *>("--");
  char *w = store;
  for (int i = 0; i < words; i++) {
    list[n++] = w;
    w += strlen(w) + 1;
  }
  list[n] = nullptr;
  *argc = n;
  *argv = list;
  if (storage) *storage = store;
  return 0;
}

int RI_prs_parse_command_line(const char *text, int *argc, char ***argv) {
  return RI_prs_parse_into_args(text, RI_PRS_OPT_DASH_ARG0, argc, argv, nullptr);
}

int RX_sys_set_start_args(void *instance, void *previous, const char *command_line, int show) {
  ri_start_args.instance = instance;
  ri_start_args.previous = previous;
  ri_start_args.show = show;
  R_free(ri_start_args.command_line);
  ri_start_args.command_line = nullptr;
  if (command_line) {
    size_t n = strlen(command_line) + 1;
    ri_start_args.command_line = static_cast<char *>(R_malloc(n));
    memcpy(ri_start_args.command_line, command_line, n);
  }
  return 0;
}

int RX_sys_inq_start_args(void **instance, void **previous, const char **command_line, int *show) {
  if (instance) *instance = ri_start_args.instance;
  if (previous) *previous = ri_start_args.previous;
  if (command_line) *command_line = ri_start_args.command_line;
  if (show) *show = ri_start_args.show;
  return 0;
}
