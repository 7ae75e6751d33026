// File-spec alternatives: {a,b} lists (nested) expanded into every
// combination, rightmost list fastest, then "~" replaced, empty words
// dropped, and with EXISTING only readable files kept.

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "plat_public.h"
#include "r_efs_local.h"

namespace {

enum RI_EFS_KIND { RI_EFS_TEXT, RI_EFS_LIST, RI_EFS_ALT };

// A parsed file spec: TEXT pieces and LISTs chained by next into
// sequences; a LIST's child is its first ALT, an ALT's child the first piece
// of its sequence (-1: empty) and its next the following ALT.
struct RI_EFS_NODE {
  int kind;
  int start, length;  // TEXT: slice of the text
  int child;
  int next;
};

struct RI_EFS_TREE {
  const char *text;
  RI_EFS_NODE *nodes;
  int count, capacity;
};

int ri_tree_add(RI_EFS_TREE *t, int kind) {
  if (t->count == EFS_NODES_MAX) return -1;
  if (t->count == t->capacity) {
    t->capacity = t->capacity ? t->capacity * 2 : 32;
    t->nodes = static_cast<RI_EFS_NODE *>(
        R_realloc(t->nodes, (size_t)t->capacity * sizeof(RI_EFS_NODE)));
  }
  t->nodes[t->count] = {kind, 0, 0, -1, -1};
  return t->count++;
}

// Parses a sequence at *pos; inside a list it stops at "," or "}".
// Returns the first node (-1 for an empty sequence) through *first.
int ri_parse_seq(RI_EFS *e, RI_EFS_TREE *t, int *pos, int nest, int *first) {
  *first = -1;
  int last = -1;
  const char *s = t->text;
  while (s[*pos] && !(nest > 0 && (s[*pos] == ',' || s[*pos] == '}'))) {
    int node;
    if (s[*pos] == '{') {
      node = ri_tree_add(t, RI_EFS_LIST);
      if (node < 0) break;
      (*pos)++;
      int prev_alt = -1;
      for (;;) {
        int alt = ri_tree_add(t, RI_EFS_ALT);
        if (alt < 0) break;
        if (prev_alt < 0) t->nodes[node].child = alt;
        else t->nodes[prev_alt].next = alt;
        prev_alt = alt;
        int seq;
        int rc = ri_parse_seq(e, t, pos, nest + 1, &seq);
        if (rc < 0) return rc;
        t->nodes[alt].child = seq;
        if (s[*pos] == ',') {
          (*pos)++;
          continue;
        }
        if (s[*pos] == '}') {
          (*pos)++;
          break;
        }
        RI_efs_report(e, "\"{\" without matching \"}\"\n");
        return EFS_ERR_SYNTAX;
      }
      if (t->count == EFS_NODES_MAX) break;
    } else {
      node = ri_tree_add(t, RI_EFS_TEXT);
      if (node < 0) break;
      int start = (*pos)++;
      while (s[*pos] && s[*pos] != '{' && !(nest > 0 && (s[*pos] == ',' || s[*pos] == '}'))) {
        (*pos)++;
      }
      t->nodes[node].start = start;
      t->nodes[node].length = *pos - start;
    }
    if (last < 0) *first = node;
    else t->nodes[last].next = node;
    last = node;
  }
  if (t->count == EFS_NODES_MAX) {
    RI_efs_report(e, "efs: file spec too complex: %s\n", e->spec);
    return EFS_ERR_TOO_LONG;
  }
  return 0;
}

// Number of words a sequence gives, saturated just above the cap.
long ri_count_seq(const RI_EFS_TREE *t, int node) {
  long total = 1;
  for (; node >= 0; node = t->nodes[node].next) {
    if (t->nodes[node].kind != RI_EFS_LIST) continue;
    long sum = 0;
    for (int alt = t->nodes[node].child; alt >= 0; alt = t->nodes[alt].next) {
      sum += ri_count_seq(t, t->nodes[alt].child);
      if (sum > EFS_WORDS_MAX) sum = EFS_WORDS_MAX + 1;
    }
    total *= sum;
    if (total > EFS_WORDS_MAX) total = EFS_WORDS_MAX + 1;
  }
  return total;
}

// What follows a list's alternative: the rest of the enclosing sequences.
struct RI_EFS_CONT {
  int node;
  const RI_EFS_CONT *up;
};

struct RI_EFS_WALK {
  RI_EFS *e;
  const RI_EFS_TREE *tree;
  char word[EFS_WORD_MAX + 1];
  int length;
  char **words;
  int count;
};

// Replaces the leading "~" of word (which holds *length characters and
// room for EFS_WORD_MAX). 0, or a negative error.
int ri_efs_tilde(RI_EFS_WALK *w, char *word, int *length) {
  const char *rest = word + 1;
  if (*rest && !RI_is_separator(*rest)) {
    int n = 0;
    while (rest[n] && !RI_is_separator(rest[n])) n++;
    if (isalnum((unsigned char)*rest) || *rest == '_') {
      RI_efs_report(w->e, "efs: No support for ~ followed by name while expanding file spec %s\n",
                    w->e->spec);
      return EFS_ERR_TILDE_NAME;
    }
    RI_efs_report(w->e, "efs: invalid syntax in tilde string: \"%.*s\"\n", n + 1, word);
    return EFS_ERR_SYNTAX;
  }
  const EFS_OPTIONS *o = w->e->options;
  const char *home = (o && o->home) ? o->home(o->user) : nullptr;
  if (!home) home = PLAT_env_get("HOME");
  if (!home) return 0;  // nowhere to go: the word stays as written
  size_t h = strlen(home);
  size_t r = strlen(rest);
  if (h + r > (size_t)EFS_WORD_MAX) return EFS_ERR_TOO_LONG;
  memmove(word + h, rest, r + 1);
  memcpy(word, home, h);
  *length = (int)(h + r);
  return 0;
}

// Takes one finished word. 1 stops the walk (FIRST), 0 goes on.
int ri_efs_emit(RI_EFS_WALK *w) {
  // A copy: the walk still needs the prefix of w->word as it is.
  char word[EFS_WORD_MAX + 1];
  int length = w->length;
  memcpy(word, w->word, (size_t)length);
  word[length] = '\0';
  if (word[0] == '~') {
    int rc = ri_efs_tilde(w, word, &length);
    if (rc < 0) return rc;
  }
  if (length == 0) return 0;
  const char *keep = word;
  char resolved[4096];
  if (w->e->flags & EFS_OPT_EXISTING) {
    // The game's names are Windows paths matched without regard to case.
    if (PLAT_path_resolve(word, resolved, sizeof resolved) != 0) return 0;
    FILE *f = fopen(resolved, "r");
    if (!f) {
      if (errno != ENOENT && errno != ENOTDIR) {
        RI_efs_report(w->e, "efs: file %s: %s\n", word, strerror(errno));
      }
      return 0;
    }
    struct stat st;
    bool regular = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
    fclose(f);
    if (!regular) return 0;
    keep = resolved;
  }
  size_t n = strlen(keep) + 1;
  w->words[w->count] = static_cast<char *>(R_malloc(n));
  memcpy(w->words[w->count++], keep, n);
  return (w->e->flags & EFS_OPT_FIRST) ? 1 : 0;
}

int ri_efs_walk(RI_EFS_WALK *w, int node, const RI_EFS_CONT *cont) {
  while (node < 0) {
    if (!cont) return ri_efs_emit(w);
    node = cont->node;
    cont = cont->up;
  }
  const RI_EFS_NODE *n = &w->tree->nodes[node];
  if (n->kind == RI_EFS_TEXT) {
    int saved = w->length;
    if (saved + n->length > EFS_WORD_MAX) return EFS_ERR_TOO_LONG;
    memcpy(w->word + saved, w->tree->text + n->start, (size_t)n->length);
    w->length += n->length;
    int rc = ri_efs_walk(w, n->next, cont);
    w->length = saved;
    return rc;
  }
  RI_EFS_CONT after = {n->next, cont};
  for (int alt = n->child; alt >= 0; alt = w->tree->nodes[alt].next) {
    int rc = ri_efs_walk(w, w->tree->nodes[alt].child, &after);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

void efs_free_list(char **list) {
  if (!list) return;
  for (char **p = list; *p; p++) R_free(*p);
  R_free(list);
}

int efs_expand_list(const EFS_OPTIONS *options, const char *spec, char ***list) {
  if (!list) return EFS_ERR_SYNTAX;
  *list = nullptr;
  if (!spec) return EFS_ERR_SYNTAX;
  RI_EFS e = {options, options ? options->flags : 0u, spec};
  RI_TEXT text;
  RI_text_init(&text, EFS_INITIAL_BUFFER);
  int rc = RI_efs_expand_vars(&e, spec, &text);

  RI_EFS_TREE tree = {text.data, nullptr, 0, 0};
  int first = -1;
  int pos = 0;
  if (rc == 0) rc = ri_parse_seq(&e, &tree, &pos, 0, &first);
  long words = 0;
  if (rc == 0) {
    words = ri_count_seq(&tree, first);
    if (words > EFS_WORDS_MAX) {
      RI_efs_report(&e, "efs: too many alternatives in %s\n", spec);
      rc = EFS_ERR_TOO_LONG;
    }
  }
  RI_EFS_WALK *w = nullptr;
  if (rc == 0) {
    w = static_cast<RI_EFS_WALK *>(R_calloc(1, sizeof *w));
    w->e = &e;
    w->tree = &tree;
    w->words = static_cast<char **>(R_calloc((size_t)words + 1, sizeof(char *)));
    int walked = ri_efs_walk(w, first, nullptr);
    if (walked < 0) {
      rc = walked;
      efs_free_list(w->words);
    } else {
      *list = w->words;
      rc = w->count;
    }
    R_free(w);
  }
  R_free(tree.nodes);
  RI_text_free(&text);
  return rc;
}

int efs_expand_to_buffer(const EFS_OPTIONS *options, const char *spec, char *buffer, int length) {
  static const EFS_OPTIONS defaults = {
      EFS_OPT_EXISTING | EFS_OPT_FIRST | EFS_OPT_DROP_UNDEFINED | EFS_OPT_REPORT, nullptr, nullptr,
      nullptr};
  if (!options) options = &defaults;
  char **list = nullptr;
  int rc = efs_expand_list(options, spec, &list);
  if (rc < 0) return rc;
  int result = 0;
  if (list[0]) {
    size_t n = strlen(list[0]);
    if (!buffer || length <= 0 || n >= (size_t)length) {
      RI_EFS e = {options, options->flags, spec};
      RI_efs_report(&e, "efs: buffer too small\n");
      result = EFS_ERR_TOO_LONG;
    } else {
      memcpy(buffer, list[0], n + 1);
      result = 1;
    }
  }
  efs_free_list(list);
  return result;
}
