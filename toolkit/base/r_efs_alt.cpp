// The file spec that finds an input file: where it was named,
// below a search directory, and in its scrambled form ("_e").

#include <cctype>
#include <cstring>

#include "plat_public.h"
#include "r_efs_local.h"

namespace {

// Extension lists by extension; any other extension gets {ext,ext_e}.
struct RI_EXT_RULE {
  const char *extension;
  const char *alternatives;  // null: kept as it is
};

// The row with a null extension ends the lookup, so it has to stay last. A null second field in a
// named row means something else: that extension is known and gets no alternatives.
const RI_EXT_RULE ri_ext_rules[] = {
    {"flt", "{flt,flt_e,rxm}"},
    {"rxm", nullptr},
    {nullptr, nullptr},
};

bool ri_ends_with_nocase(const char *s, size_t n, const char *tail) {
  size_t t = strlen(tail);
  return n >= t && R_str_equal_nocase_n(s + n - t, tail, t) == 0;
}

}  // namespace

// Builds a brace spec and opens no file itself. With "data/a.tga" and the default directory "lib"
// the result is "{data/,lib/data/,lib/}a.{tga,tga_e}". The rightmost list varies fastest on
// expansion, so both forms of the name come up in one directory before the next. Returns the
// spec's length without its terminator, or -1.
int RXI_file_expand_alternatives(const char *path, const char *variable,
                                 const char *default_directory, const char *label, int length,
                                 char *buffer) {
  if (!path) return -1;
  const char *original = path;
  while (path[0] == '.' && RI_is_separator(path[1])) path += 2;

  // The search directory: "$variable" when it is set, else the default.
  RI_TEXT search;
  RI_text_init(&search, 64);
  // The reference "$variable" goes into the spec, not its value; an unset variable falls back to
  // the default directory.
  if (variable && *variable && PLAT_env_get(variable)) {
    RI_text_append_char(&search, '$');
    RI_text_append(&search, variable, strlen(variable));
  } else if (default_directory) {
    RI_text_append(&search, default_directory, strlen(default_directory));
  }
  if (search.length && !RI_is_separator(search.data[search.length - 1])) {
    RI_text_append_char(&search, '/');
  }

  size_t n = strlen(path);
  size_t dir = n;  // length of the directory part, separator included
  while (dir > 0 && !RI_is_separator(path[dir - 1])) dir--;
  size_t drive = (isalpha((unsigned char)path[0]) && path[1] == ':') ? 2 : 0;
  // In "c:a.tga" no separator follows the drive, so dir is 0; without this reset dir - drive would
  // wrap around as a size_t.
  if (drive > dir) drive = 0;
  bool absolute = RI_is_separator(path[drive]);

  RI_TEXT spec;
  RI_text_init(&spec, 128);
  if (search.length) {
    RI_text_append_char(&spec, '{');
    // For a bare name this first alternative is empty, as in "{,lib/}", and stands for the name as
    // given.
    RI_text_append(&spec, path, dir);
    if (!absolute) {
      RI_text_append_char(&spec, ',');
      RI_text_append(&spec, search.data, search.length);
      // The drive is left out, since it can't follow a search directory.
      RI_text_append(&spec, path + drive, dir - drive);
    }
    if (dir > 0) {
      RI_text_append_char(&spec, ',');
      RI_text_append(&spec, search.data, search.length);
    }
    RI_text_append_char(&spec, '}');
  } else {
    RI_text_append(&spec, path, dir);
  }

  // The name, its extension turned into its plain and scrambled forms.
  const char *name = path + dir;
  size_t name_length = n - dir;
  // Searching only the name keeps a dot in a directory from passing for the extension.
  const char *dot = strrchr(name, '.');
  const char *ext = dot ? dot + 1 : "";
  size_t ext_length = strlen(ext);
  if (!dot || ext_length == 0 || ri_ends_with_nocase(ext, ext_length, "_e")) {
    RI_text_append(&spec, name, name_length);
  } else {
    RI_text_append(&spec, name, (size_t)(ext - name));
    const RI_EXT_RULE *rule = ri_ext_rules;
    while (rule->extension && R_str_equal_nocase(rule->extension, ext) != 0) rule++;
    // The extension keeps its case here, while a matching rule puts in its own lower-case list.
    if (!rule->extension) {
      RI_text_append_char(&spec, '{');
      RI_text_append(&spec, ext, ext_length);
      RI_text_append_char(&spec, ',');
      RI_text_append(&spec, ext, ext_length);
      RI_text_append(&spec, "_e}", 3);
    } else if (rule->alternatives) {
      RI_text_append(&spec, rule->alternatives, strlen(rule->alternatives));
    } else {
      RI_text_append(&spec, ext, ext_length);
    }
  }
  RI_text_free(&search);

  int result = (int)spec.length;
  // A length equal to the buffer size fails too, as the terminator needs one more byte.
  if (!buffer || length < 0 || spec.length >= (size_t)length) {
    R_msg_print(stderr, R_MSG_SEV_ERROR, 0, "expansion of file path too long: %s", original);
    if (label) R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, " from %s", label);
    R_msg_print_cont(stderr, R_MSG_SEV_ERROR, 0, "\n");
    result = -1;
  } else {
    memcpy(buffer, spec.data, spec.length + 1);
  }
  RI_text_free(&spec);
  return result;
}
