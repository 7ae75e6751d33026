// Keyword tables, the word scanner and the value parsers of the command
// language.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "r_public.h"
#include "rx_cmd_local.h"

namespace {

// Cuts command text into words, matches words against keyword tables and turns value text into
// numbers. A cursor walks the text and hands out copied words; a copy can then be split in place
// into keyword and value, the keyword looked up and the value parsed. The parsers return 0 on
// success and -1 on failure. The only state kept between calls is in the cursor, which must be
// initialised before use and freed after its last word is used.
constexpr int CMS_NEST_MAX = 32;
constexpr int CMS_ENV_DEPTH_MAX = 100;

bool cms_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char cms_closer(char c) {
  switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    default: return 0;
  }
}

const char *cms_skip_space(const char *p) {
  while (*p && cms_space(*p)) p++;
  return p;
}

// The end of the word that starts at p.
const char *cms_word_end(const char *p) {
  // Holds the closers still awaited, innermost last, so that blanks inside quotes or brackets do
  // not end the word. An opener that is never closed makes the word run to the end of the text.
  char stack[CMS_NEST_MAX];
  int depth = 0;
  const char *last_solid = nullptr;  // last character that is not blank
  while (*p) {
    char c = *p;
    if (depth > 0) {
      char top = stack[depth - 1];
      // Inside quotes only the same quote counts, so a "(" there is plain text. Inside brackets
      // further openers nest, up to CMS_NEST_MAX deep.
      if (c == top) {
        depth--;
      } else if (top != '"' && top != '\'' && cms_closer(c) && depth < CMS_NEST_MAX) {
        stack[depth++] = cms_closer(c);
      }
      last_solid = p++;
      continue;
    }
    if (cms_space(c)) {
      // Blanks next to "=" stay inside the word.
      const char *next = cms_skip_space(p);
      // In "size = 3 fast" the look ahead crosses the blank before "=" and last_solid the one
      // after it, which gives the word "size = 3".
      if ((last_solid && *last_solid == '=') || *next == '=') {
        p = next;
        continue;
      }
      break;
    }
    if (cms_closer(c)) stack[depth++] = cms_closer(c);
    last_solid = p++;
  }
  return p;
}

bool cms_word_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Each format ends in %1s, which converts only if something other than white space follows the
// values. "(1, 2) x" gives three conversions where two are wanted and so fails. The outputs may
// have been written even when the result is -1.
int cms_scan_whole(const char *text, const char *format, void *a, void *b, void *c) {
  char rest[2];
  int n = 0;
  int want = c ? 3 : (b ? 2 : 1);
  if (c) n = sscanf(text, format, a, b, c, rest);
  else if (b) n = sscanf(text, format, a, b, rest);
  else n = sscanf(text, format, a, rest);
  return n == want ? 0 : -1;
}

const char *const cms_control_names[] = {"unspecified", "off", "on", "off_always", "on_always"};

}  // namespace

void cms_cursor_init(CMS_Cursor *cursor, const char *text) {
  *cursor = CMS_Cursor{};
  // The text is not copied, so it must outlive the cursor.
  cursor->text = text ? text : "";
  cursor->pos = cursor->text;
}

void cms_cursor_free(CMS_Cursor *cursor) {
  for (int i = 0; i < cursor->count; i++) R_free(cursor->words[i]);
  R_free(cursor->words);
  cursor->words = nullptr;
  cursor->count = cursor->capacity = 0;
}

// A returned word stays valid until cms_cursor_free, since growing the list moves only the
// pointers. Callers may edit it in place without changing the command text.
char *cms_next_arg(CMS_Cursor *cursor) {
  const char *start = cms_skip_space(cursor->pos);
  if (!*start) {
    cursor->pos = start;
    return nullptr;
  }
  const char *end = cms_word_end(start);
  size_t n = size_t(end - start);
  char *word = static_cast<char *>(R_malloc(n + 1));
  memcpy(word, start, n);
  word[n] = '\0';
  if (cursor->count == cursor->capacity) {
    cursor->capacity = cursor->capacity ? cursor->capacity * 2 : 8;
    cursor->words =
        static_cast<char **>(R_realloc(cursor->words, size_t(cursor->capacity) * sizeof(char *)));
  }
  cursor->words[cursor->count++] = word;
  cursor->pos = end;
  return word;
}

int cms_more_args(const CMS_Cursor *cursor) { return *cms_skip_space(cursor->pos) ? 1 : 0; }

// The result points into the command text itself and is not a word owned by the cursor.
const char *cms_rest(CMS_Cursor *cursor) {
  const char *rest = cms_skip_space(cursor->pos);
  cursor->pos = rest + strlen(rest);
  return rest;
}

// The first exact match, plain or "no" form, wins at once, so table order matters between such
// rows. Otherwise the word must abbreviate exactly one candidate; an ambiguous or unknown word
// gives null.
const RX_CMS_KEYWORD *cms_keyword_find(const char *word, const RX_CMS_KEYWORD *table,
                                       int *positive) {
  if (positive) *positive = 1;
  if (!word || !*word || !table) return nullptr;
  size_t len = strlen(word);
  bool no = len >= 2 && tolower(static_cast<unsigned char>(word[0])) == 'n' &&
            tolower(static_cast<unsigned char>(word[1])) == 'o';
  const RX_CMS_KEYWORD *found = nullptr;
  int found_positive = 1;
  int candidates = 0;
  for (const RX_CMS_KEYWORD *row = table; row->name; row++) {
    size_t name_len = strlen(row->name);
    if (R_str_equal_nocase_n(row->name, word, len) == 0 && name_len >= len) {
      if (name_len == len) {
        if (positive) *positive = 1;
        return row;
      }
      candidates++;
      found = row;
      found_positive = 1;
    }
    // Without the length test a bare "no" would leave an empty remainder, which begins every row's
    // name.
    if (no && (row->flags & CMS_FLAG_NO_FORM) && len > 2 &&
        R_str_equal_nocase_n(row->name, word + 2, len - 2) == 0 && name_len >= len - 2) {
      if (name_len == len - 2) {
        if (positive) *positive = 0;
        return row;
      }
      candidates++;
      found = row;
      found_positive = 0;
    }
  }
  if (candidates != 1) return nullptr;
  if (positive) *positive = found_positive;
  return found;
}

char *cms_unquote(char *text) {
  if (!text) return text;
  size_t n = strlen(text);
  // The length test keeps a lone quote character from serving as both ends of a pair.
  if (n >= 2 && (text[0] == '"' || text[0] == '\'') && text[n - 1] == text[0]) {
    memmove(text, text + 1, n - 2);
    text[n - 2] = '\0';
  }
  return text;
}

int cms_split_value(char *word, char **end_of_keyword, char **value) {
  if (value) *value = nullptr;
  if (end_of_keyword) *end_of_keyword = word;
  if (!word) return -1;
  char *p = word;
  while (*p && cms_word_char(*p)) p++;
  // In "size=3" the keyword ends on the "=" itself, so the terminator is written only after that
  // character has been tested.
  char *end = p;
  while (*p && cms_space(*p)) p++;
  char *val = nullptr;
  if (*p == '=') {
    p++;
    while (*p && cms_space(*p)) p++;
    val = cms_unquote(p);
  } else if (*p) {
    // Text after the keyword that is not a value: keep it in the keyword so
    // that the lookup fails on it.
    end = p + strlen(p);
  }
  *end = '\0';
  if (end_of_keyword) *end_of_keyword = end;
  if (value) *value = val;
  return 0;
}

int cms_parse_int(const char *text, int *value) {
  if (!text) return -1;
  // A name stands for the environment string of that name, which may name
  // another in turn.
  const char *t = cms_skip_space(text);
  // With SIZE set to COUNT and COUNT set to 12, the text "SIZE" gives 12. The depth limit ends
  // names that refer to each other in a circle.
  for (int depth = 0; isalpha(static_cast<unsigned char>(*t)); depth++) {
    if (depth >= CMS_ENV_DEPTH_MAX) return -1;
    const char *v = getenv(t);
    if (!v) return -1;
    t = cms_skip_space(v);
  }
  return cms_scan_whole(t, " %d %1s", value, nullptr, nullptr);
}

int cms_parse_float(const char *text, float *value) {
  return text ? cms_scan_whole(text, " %f %1s", value, nullptr, nullptr) : -1;
}

int cms_parse_float2(const char *text, float *value) {
  return text ? cms_scan_whole(text, " (%f , %f) %1s", &value[0], &value[1], nullptr) : -1;
}

int cms_parse_float3(const char *text, float *value) {
  return text ? cms_scan_whole(text, " (%f , %f , %f) %1s", &value[0], &value[1], &value[2]) : -1;
}

int cms_parse_int3(const char *text, int *value) {
  return text ? cms_scan_whole(text, " (%d , %d , %d) %1s", &value[0], &value[1], &value[2]) : -1;
}

int cms_control_value(const char *text, int *value) {
  static const RX_CMS_KEYWORD controls[] = {
      {"off", nullptr, RX_CTL_OFF},
      {"on", nullptr, RX_CTL_ON},
      {"off_always", nullptr, RX_CTL_OFF_ALWAYS},
      {"on_always", nullptr, RX_CTL_ON_ALWAYS},
      {"unspecified", nullptr, RX_CTL_UNSPECIFIED},
      {nullptr, nullptr, 0},
  };
  // "on" is accepted although "on_always" also begins with it, because the match is exact; "of"
  // fits two rows and fails.
  const RX_CMS_KEYWORD *row = cms_keyword_find(text, controls, nullptr);
  if (!row) {
    if (value) *value = 0;
    return -1;
  }
  if (value) *value = int(row->flags & ~CMS_FLAG_NO_FORM);
  return 0;
}

const char *cms_control_name(int value) {
  // The value indexes cms_control_names directly, so this bound and the order of that table must
  // change together.
  if (value < 0 || value > 4) return "unknown";
  return cms_control_names[value];
}
