// Parse side of the function table, the enum-name table and signature items.
#include "gltrace_local.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The position of a row is the function's index throughout this code, so the order of
// gltrace_funcs.inc sets the numbering. The macros drop the runner argument, which this side has
// no use for. An alias row has a null signature and carries its target's name instead.
static const GLT_FuncDesc glt_funcs[] = {
#define GLT_GL(fn, sig) {#fn, sig, nullptr, 0},
#define GLT_RUN(fn, sig, runner) {#fn, sig, nullptr, 0},
#define GLT_QUERY(fn, sig, runner) {#fn, sig, nullptr, GLT_FLAG_QUERY},
#define GLT_DIR(name, sig, runner) {name, sig, nullptr, 0},
#define GLT_ALIAS(name, target) {name, nullptr, target, 0},
#include "gltrace_funcs.inc"
#undef GLT_GL
#undef GLT_RUN
#undef GLT_QUERY
#undef GLT_DIR
#undef GLT_ALIAS
};

constexpr int GLT_FUNC_COUNT = (int)(sizeof(glt_funcs) / sizeof(glt_funcs[0]));

int gltrace_func_count() { return GLT_FUNC_COUNT; }

// Accepts any int and answers null outside the table. The result points into static storage, so it
// stays valid for the whole run and must not be freed.
const GLT_FuncDesc *gltrace_func_desc(int func) {
  if (func < 0 || func >= GLT_FUNC_COUNT) return nullptr;
  return &glt_funcs[func];
}

// The "?" lets callers print the name of a bad index without testing for null.
const char *gltrace_func_name(int func) {
  const GLT_FuncDesc *d = gltrace_func_desc(func);
  return d ? d->name : "?";
}

// Rows sorted by name for lookups, built on first use.
struct GLT_NameIndex {
  // Borrowed, not copied: it points into a static table or, for a search key, into the caller's
  // string.
  const char *name;
  int row;
};

// Sorting and searching must use this same order, or the binary search would miss names that are
// present.
static bool glt_name_less(const GLT_NameIndex &a, const GLT_NameIndex &b) {
  return std::strcmp(a.name, b.name) < 0;
}

static const std::vector<GLT_NameIndex> &glt_func_index() {
  // The lambda runs once, when control first reaches this line, and later calls reuse the finished
  // vector.
  static const std::vector<GLT_NameIndex> index = [] {
    std::vector<GLT_NameIndex> v;
    for (int i = 0; i < GLT_FUNC_COUNT; i++) v.push_back({glt_funcs[i].name, i});
    std::sort(v.begin(), v.end(), glt_name_less);
    return v;
  }();
  return index;
}

static int glt_lookup(const std::vector<GLT_NameIndex> &index, const std::string &name) {
  GLT_NameIndex key = {name.c_str(), -1};
  // lower_bound stops at the first name not less than the key, which may be a different name or
  // the end, so an exact comparison has to follow.
  auto it = std::lower_bound(index.begin(), index.end(), key, glt_name_less);
  if (it == index.end() || std::strcmp(it->name, key.name) != 0) return -1;
  return it->row;
}

// Returns the target's row for an alias, so the caller gets a row that has a signature. An unknown
// name, or an alias whose target is unknown, gives -1.
int gltrace_func_find(const std::string &name) {
  int row = glt_lookup(glt_func_index(), name);
  // An alias names its target; an alias of an alias is not allowed.
  if (row >= 0 && glt_funcs[row].alias_of) row = glt_lookup(glt_func_index(), glt_funcs[row].alias_of);
  if (row >= 0 && glt_funcs[row].alias_of) return -1;
  return row;
}

// ---------------------------------------------------------------------------
// Enum names
// ---------------------------------------------------------------------------

struct GLT_EnumName {
  const char *name;
  long long value;
};

static const GLT_EnumName glt_enums[] = {
#define GLT_ENUM(name) {#name, (long long)(name)},
#include "gltrace_enums.inc"
#undef GLT_ENUM
};

// On a miss *value is left untouched. Several names may share one value, because the search goes
// by name.
bool gltrace_enum_value(const std::string &name, long long *value) {
  static const std::vector<GLT_NameIndex> index = [] {
    std::vector<GLT_NameIndex> v;
    for (int i = 0; i < (int)(sizeof(glt_enums) / sizeof(glt_enums[0])); i++)
      v.push_back({glt_enums[i].name, i});
    std::sort(v.begin(), v.end(), glt_name_less);
    return v;
  }();
  int row = glt_lookup(index, name);
  if (row < 0) return false;
  *value = glt_enums[row].value;
  return true;
}

// Error names are printed, not parsed; GL_NO_ERROR shares the value 0 with
// several names, so these have their own small table.
static const GLT_EnumName glt_errors[] = {
    {"GL_NO_ERROR", GL_NO_ERROR},
    {"GL_INVALID_ENUM", GL_INVALID_ENUM},
    {"GL_INVALID_VALUE", GL_INVALID_VALUE},
    {"GL_INVALID_OPERATION", GL_INVALID_OPERATION},
    {"GL_STACK_OVERFLOW", GL_STACK_OVERFLOW},
    {"GL_STACK_UNDERFLOW", GL_STACK_UNDERFLOW},
    {"GL_OUT_OF_MEMORY", GL_OUT_OF_MEMORY},
};

// A code without a row is printed in hex with at least four digits: 1286 becomes "0x0506".
std::string gltrace_error_name(GLenum code) {
  for (const GLT_EnumName &e : glt_errors)
    if (e.value == (long long)code) return e.name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%04X", code);
  return buf;
}

// ---------------------------------------------------------------------------
// Signature items
// ---------------------------------------------------------------------------

bool gltrace_kind_is_array(char kind) { return std::strchr("FDIUHVYWZL", kind) != nullptr; }

// Turns a signature into one item per letter. "e?F4" gives a required e with count 0, then an
// optional F with count 4. The signature must not be null, so alias rows have to be resolved
// first. On failure, items holds what was read before the bad letter.
bool gltrace_sig_items(const char *sig, std::vector<GLT_SigItem> *items, std::string *error) {
  items->clear();
  bool optional = false;
  for (const char *p = sig; *p;) {
    char kind = *p++;
    if (kind == '?') {
      // The mark is not an item itself. It is never switched off again, so everything after it is
      // optional too.
      optional = true;
      continue;
    }
    if (!std::strchr("exuiNsSbBzfdFDIUHVYWZLPXT", kind)) {
      *error = std::string("bad signature letter '") + kind + "'";
      return false;
    }
    // Stays 0 when no digits follow the letter.
    int count = 0;
    while (*p >= '0' && *p <= '9') count = count * 10 + (*p++ - '0');
    if (count && !gltrace_kind_is_array(kind)) {
      *error = std::string("count after scalar '") + kind + "'";
      return false;
    }
    items->push_back({kind, count, optional});
  }
  return true;
}
