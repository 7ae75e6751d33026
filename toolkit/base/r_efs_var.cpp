// File-spec variable expansion: $NAME, ${NAME:modifiers}, $(NAME). Values
// with blanks or semicolons become {a,b} lists of alternatives, values are
// expanded again (to a depth limit), and with DROP_UNDEFINED an undefined
// variable takes out only the alternative that holds it.

#include <cctype>
#include <cstring>

#include "plat_public.h"
#include "r_efs_local.h"

namespace {

bool ri_is_name_char(char c) { return isalnum((unsigned char)c) || c == '_'; }

// A parsed "${name:mods}" reference: slices of the file spec.
struct RI_EFS_REF {
  const char *name;
  size_t name_length;
  const char *mods;  // from the first ':' up to the closing character
  size_t mods_length;
  size_t end;  // index after the reference
};

int ri_efs_expand(RI_EFS *e, const char *in, RI_TEXT *out, int depth);

// Index of the last separator in [0, n), or -1.
long ri_last_sep(const char *s, size_t n) {
  for (size_t i = n; i > 0; i--) {
    if (RI_is_separator(s[i - 1])) return (long)(i - 1);
  }
  return -1;
}

// Index of the dot of the last component's extension, or -1.
long ri_ext_dot(const char *s, size_t n) {
  size_t start = (size_t)(ri_last_sep(s, n) + 1);
  for (size_t i = n; i > start; i--) {
    if (s[i - 1] == '.') return (long)(i - 1);
  }
  return -1;
}

// Keeps [from, to) of t.
void ri_text_keep(RI_TEXT *t, size_t from, size_t to) {
  memmove(t->data, t->data + from, to - from);
  RI_text_truncate(t, to - from);
}

// Replaces the first (or every) occurrence of old with new.
void ri_text_substitute(RI_TEXT *t, const char *old_text, size_t old_length, const char *new_text,
                        size_t new_length, bool global) {
  if (old_length == 0) return;
  RI_TEXT r;
  RI_text_init(&r, t->length + 1);
  size_t i = 0;
  bool done = false;
  while (i < t->length) {
    if (!done && i + old_length <= t->length && memcmp(t->data + i, old_text, old_length) == 0) {
      RI_text_append(&r, new_text, new_length);
      i += old_length;
      done = !global;
    } else {
      RI_text_append_char(&r, t->data[i++]);
    }
  }
  RI_text_free(t);
  *t = r;
}

int ri_efs_bad_modifier(RI_EFS *e, const char *mod, const RI_EFS_REF *ref) {
  RI_efs_report(e, "invalid colon modifier syntax: \"%s\" which follows \"%.*s\" within \"%s\"\n",
                mod, (int)ref->name_length, ref->name, e->spec);
  return EFS_ERR_SYNTAX;
}

// Checks the modifiers of a reference (and finds where they end) when t is
// null, or applies them to t. m points at the first ':'; close is the
// reference's closing character. Returns the length of the modifier text,
// or a negative error.
long ri_efs_modifiers(RI_EFS *e, const char *m, char close, const RI_EFS_REF *ref, RI_TEXT *t) {
  const char *p = m;
  while (*p == ':') {
    const char *mod = ++p;
    bool global = false;
    if (*p == 'g' && p[1] == 's') {
      global = true;
      p++;
    }
    char c = *p;
    if (c == 'h' || c == 't' || c == 'r' || c == 'e') {
      p++;
      if (*p != ':' && *p != close) return ri_efs_bad_modifier(e, mod, ref);
      if (!t) continue;
      if (c == 'h' || c == 't') {
        long k = ri_last_sep(t->data, t->length);
        if (k >= 0 && c == 'h') ri_text_keep(t, 0, (size_t)k);
        if (k >= 0 && c == 't') ri_text_keep(t, (size_t)k + 1, t->length);
      } else {
        long dot = ri_ext_dot(t->data, t->length);
        if (c == 'r' && dot >= 0) RI_text_truncate(t, (size_t)dot);
        if (c == 'e') ri_text_keep(t, dot >= 0 ? (size_t)dot + 1 : t->length, t->length);
      }
    } else if (c == 's' && p[1]) {
      char delim = p[1];
      const char *old_text = p + 2;
      const char *old_end = strchr(old_text, delim);
      if (!old_end) return ri_efs_bad_modifier(e, mod, ref);
      const char *new_text = old_end + 1;
      const char *new_end = strchr(new_text, delim);
      if (!new_end) return ri_efs_bad_modifier(e, mod, ref);
      p = new_end + 1;
      if (*p != ':' && *p != close) return ri_efs_bad_modifier(e, mod, ref);
      if (t) {
        ri_text_substitute(t, old_text, (size_t)(old_end - old_text), new_text,
                           (size_t)(new_end - new_text), global);
      }
    } else {
      return ri_efs_bad_modifier(e, mod, ref);
    }
  }
  return (long)(p - m);
}

// Parses the reference at in[i] == '$'. Returns 1 for a reference, 0 when
// the "$" is plain text, or a negative error.
int ri_efs_parse_ref(RI_EFS *e, const char *in, size_t i, RI_EFS_REF *ref) {
  char open = in[i + 1];
  if (open == '{' || open == '(') {
    char close = open == '{' ? '}' : ')';
    size_t j = i + 2;
    while (in[j] && in[j] != ':' && in[j] != close) j++;
    ref->name = in + i + 2;
    ref->name_length = j - (i + 2);
    ref->mods = in + j;
    long mods = ri_efs_modifiers(e, in + j, close, ref, nullptr);
    if (mods < 0) return (int)mods;
    j += (size_t)mods;
    if (in[j] != close) {
      RI_efs_report(e, "efs: missing \"%c\" following name %.*s of %s\n", close,
                    (int)ref->name_length, ref->name, e->spec);
      return EFS_ERR_SYNTAX;
    }
    ref->mods_length = (size_t)mods;
    ref->end = j + 1;
    if (ref->name_length == 0) {
      RI_efs_report(e, "efs: missing name following \"$\" in %s\n", e->spec);
      return EFS_ERR_SYNTAX;
    }
    return 1;
  }
  if (!ri_is_name_char(open)) return 0;
  size_t j = i + 1;
  while (ri_is_name_char(in[j])) j++;
  ref->name = in + i + 1;
  ref->name_length = j - (i + 1);
  ref->mods = in + j;
  ref->mods_length = 0;
  ref->end = j;
  return 1;
}

const char *ri_efs_lookup(RI_EFS *e, const char *name) {
  if ((e->flags & EFS_OPT_LOOKUP_CALLBACK) && e->options && e->options->lookup) {
    return e->options->lookup(name, e->options->user);
  }
  return PLAT_env_get(name);
}

// Expands one reference into out.
int ri_efs_reference(RI_EFS *e, const RI_EFS_REF *ref, RI_TEXT *out, int depth) {
  RI_TEXT name;
  RI_text_init(&name, ref->name_length + 1);
  RI_text_append(&name, ref->name, ref->name_length);
  const char *value = ri_efs_lookup(e, name.data);
  if (!value) {
    if ((e->flags & EFS_OPT_REPORT) && !(e->flags & EFS_OPT_DROP_UNDEFINED)) {
      RI_efs_report(e, "efs: env variable \"%s\" had no translation during expansion of %s\n",
                    name.data, e->spec);
    }
    RI_text_free(&name);
    return EFS_ERR_UNDEFINED;
  }
  RI_text_free(&name);

  // A value that lists several places becomes a list of alternatives.
  RI_TEXT text;
  RI_text_init(&text, strlen(value) + 3);
  bool list = strpbrk(value, " ;") != nullptr;
  if (list) RI_text_append_char(&text, '{');
  for (const char *v = value; *v; v++) RI_text_append_char(&text, (*v == ' ' || *v == ';') ? ',' : *v);
  if (list) RI_text_append_char(&text, '}');

  RI_TEXT sub;
  RI_text_init(&sub, EFS_INITIAL_BUFFER);
  int rc = ri_efs_expand(e, text.data, &sub, depth + 1);
  RI_text_free(&text);
  if (rc == 0 && ref->mods_length) {
    char close = ref->mods[ref->mods_length];
    long m = ri_efs_modifiers(e, ref->mods, close, ref, &sub);
    if (m < 0) rc = (int)m;
  }
  if (rc == 0) RI_text_append(out, sub.data, sub.length);
  RI_text_free(&sub);
  return rc;
}

// Index of the next "," or "}" of the current list at or after i, skipping
// nested lists; the end of the text when there is none.
size_t ri_efs_skip_alternative(const char *in, size_t i) {
  int nest = 0;
  for (; in[i]; i++) {
    if (in[i] == '{') nest++;
    else if (in[i] == '}' && nest > 0) nest--;
    else if ((in[i] == ',' || in[i] == '}') && nest == 0) break;
  }
  return i;
}

int ri_efs_expand(RI_EFS *e, const char *in, RI_TEXT *out, int depth) {
  if (depth > EFS_DEPTH_MAX) {
    RI_efs_report(e, "efs: maximum recursion depth exceeded\n");
    return EFS_ERR_SYNTAX;
  }
  // Output offset where the current alternative of each open list begins.
  size_t alt_start[EFS_BRACE_DEPTH_MAX];
  int lists = 0;
  size_t i = 0;
  while (in[i]) {
    char c = in[i];
    if (c == '{') {
      if (lists == EFS_BRACE_DEPTH_MAX) {
        RI_efs_report(e, "efs: lists nested too deeply in %s\n", e->spec);
        return EFS_ERR_SYNTAX;
      }
      RI_text_append_char(out, c);
      alt_start[lists++] = out->length;
      i++;
    } else if (c == ',' && lists > 0) {
      RI_text_append_char(out, c);
      alt_start[lists - 1] = out->length;
      i++;
    } else if (c == '}' && lists > 0) {
      RI_text_append_char(out, c);
      lists--;
      i++;
    } else if (c == '$') {
      RI_EFS_REF ref;
      int rc = ri_efs_parse_ref(e, in, i, &ref);
      if (rc < 0) return rc;
      if (rc == 0) {
        RI_text_append_char(out, c);
        i++;
        continue;
      }
      rc = ri_efs_reference(e, &ref, out, depth);
      if (rc == EFS_ERR_UNDEFINED && (e->flags & EFS_OPT_DROP_UNDEFINED)) {
        if (lists == 0) {
          if (depth > 0) return rc;  // the enclosing text decides
          RI_text_truncate(out, 0);
          return 0;
        }
        RI_text_truncate(out, alt_start[lists - 1]);
        i = ri_efs_skip_alternative(in, ref.end);
        continue;
      }
      if (rc < 0) return rc;
      i = ref.end;
    } else {
      RI_text_append_char(out, c);
      i++;
    }
  }
  return 0;
}

}  // namespace

void RI_efs_report(const RI_EFS *e, const char *format, ...) {
  if (!(e->flags & EFS_OPT_REPORT)) return;
  fflush(stdout);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

int RI_efs_expand_vars(RI_EFS *e, const char *spec, RI_TEXT *out) {
  return ri_efs_expand(e, spec, out, 0);
}

int efs_expand_path(const EFS_OPTIONS *options, const char *spec, char **result) {
  if (!result) return EFS_ERR_SYNTAX;
  *result = nullptr;
  if (!spec) return EFS_ERR_SYNTAX;
  RI_EFS e = {options, options ? options->flags : 0u, spec};
  RI_TEXT out;
  RI_text_init(&out, EFS_INITIAL_BUFFER);
  int rc = RI_efs_expand_vars(&e, spec, &out);
  if (rc < 0) {
    RI_text_free(&out);
    return rc;
  }
  *result = RI_text_take(&out);
  return 0;
}
