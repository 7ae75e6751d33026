// The trace parser: splits lines into words and reads each argument by the
// function's signature. Everything is checked here, before any GL call, so a
// broken trace never reaches the library half played.
#include "gltrace_local.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Longest array written as "the rest of the line".
constexpr int GLT_MAX_REST_VALUES = 64;
// Longest line accepted (long hex data lines are fine).
constexpr size_t GLT_MAX_LINE = 1 << 20;

// Carries the error text of one gltrace_parse call down through the line and argument readers. An
// empty string means nothing has failed yet.
struct GLT_ParseCtx {
  std::string error;
};

// Returns false every time, so a caller can record the message and give up in one return
// statement. The first message wins, so a later, more general one cannot hide the original cause.
static bool glt_fail(GLT_ParseCtx *pc, const std::string &message) {
  if (pc->error.empty()) pc->error = message;
  return false;
}

// ---------------------------------------------------------------------------
// Words and numbers
// ---------------------------------------------------------------------------

static void glt_split(const std::string &s, std::vector<std::string> *words) {
  words->clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) i++;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') i++;
    // Trailing separators bring the scan to the end with start equal to i; the test keeps that
    // from adding an empty word.
    if (i > start) words->push_back(s.substr(start, i - start));
  }
}

// A decimal or 0x-hex integer with an optional sign. Leading zeros are
// decimal (no octal surprises).
static bool glt_parse_int_literal(const std::string &w, long long *out) {
  size_t i = 0;
  bool neg = false;
  // The index moves past either sign, but only '-' sets neg.
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
  int base = 10;
  if (i + 1 < w.size() && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses words with no digits at all: an empty word, a bare sign, or "0x" with nothing behind
  // it.
  if (i >= w.size()) return false;
  unsigned long long v = 0;
  for (; i < w.size(); i++) {
    char c = w[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tests before multiplying, because unsigned arithmetic would wrap without notice. In base 10,
    // with v at 1844674407370955161, a next digit of 5 still fits and 6 is refused.
    if (v > (ULLONG_MAX - (unsigned)d) / (unsigned)base) return false;
    v = v * base + d;
  }
  // The magnitude must fit a signed long long, which also makes the negation below free of
  // overflow. The cost is that the most negative long long, whose magnitude is one larger, is
  // refused too.
  if (v > (unsigned long long)LLONG_MAX) return false;
  *out = neg ? -(long long)v : (long long)v;
  return true;
}

// An integer, a GL name, or several of them joined by '|'.
static bool glt_parse_int_expr(const std::string &w, long long *out, std::string *why) {
  long long acc = 0;
  size_t start = 0;
  // Each pass takes the text up to the next '|' and ORs its value into acc, so "1|2|4" gives 7.
  // Names and literals may be mixed in one word.
  for (;;) {
    size_t bar = w.find('|', start);
    std::string part = w.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    long long v;
    // An empty part comes from an empty word, a '|' at either end, or two in a row.
    if (part.empty()) {
      *why = "bad value '" + w + "'";
      return false;
    }
    if (part.compare(0, 3, "GL_") == 0) {
      if (!gltrace_enum_value(part, &v)) {
        *why = "unknown enum " + part;
        return false;
      }
    } else if (!glt_parse_int_literal(part, &v)) {
      *why = "bad integer '" + part + "'";
      return false;
    }
    if (bar == std::string::npos && start == 0) {
      *out = v;  // a lone value keeps its sign
      return true;
    }
    // A negative long long has its high bits set, and ORing it in would swamp the other parts. So
    // "-5" alone is accepted while "-5|1" is an error.
    if (v < 0) {
      *why = "negative value in '" + w + "'";
      return false;
    }
    acc |= v;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  *out = acc;
  return true;
}

// A C float literal (an 'f' suffix allowed), or anything an integer item
// takes (so enum names work for glTexParameterf and friends).
static bool glt_parse_number(const std::string &w, GLT_Value *out, bool *is_int, std::string *why) {
  long long iv;
  std::string int_why;
  // Integers are tried first so that large whole numbers reach i exactly instead of passing
  // through a double.
  if (glt_parse_int_expr(w, &iv, &int_why)) {
    out->i = iv;
    out->d = (double)iv;
    *is_int = true;
    return true;
  }
  // For a GL_ word the integer reader's message, such as the unknown enum name, says more than
  // "bad number" would.
  if (w.compare(0, 3, "GL_") == 0) {
    *why = int_why;
    return false;
  }
  std::string t = w;
  // The suffix is cut only after a digit or a point, so "1.5f" becomes "1.5" while "inf" keeps its
  // last letter. Words with an x are left alone because there f can be a hex digit.
  if (!t.empty() && (t.back() == 'f' || t.back() == 'F') && t.find_first_of("xX") == std::string::npos &&
      t.size() > 1 && (std::isdigit((unsigned char)t[t.size() - 2]) || t[t.size() - 2] == '.'))
    t.pop_back();
  const char *s = t.c_str();
  char *end = nullptr;
  errno = 0;
  double d = std::strtod(s, &end);
  // strtod must have used the whole word, so "1.5abc" fails. The empty case needs its own test,
  // since there the end pointer equals the start and would look like a full match.
  if (t.empty() || end != s + t.size()) {
    *why = "bad number '" + w + "'";
    return false;
  }
  out->d = d;
  // Converting a NaN, an infinity or a value outside long long is undefined in C++, so those leave
  // i at 0. The limit 9e18 lies just below 2^63. Other values are truncated: 2.75 gives i = 2.
  out->i = std::isfinite(d) && std::fabs(d) < 9e18 ? (long long)d : 0;
  *is_int = false;
  return true;
}

// Inclusive bounds for one signature item letter.
struct GLT_Range {
  char kind;
  long long lo, hi;
};

// Ranges of the integer items; a value outside is an error in the trace,
// not something to wrap silently.
static const GLT_Range glt_ranges[] = {
    {'e', 0, 0xFFFFFFFFll}, {'x', 0, 0xFFFFFFFFll}, {'u', 0, 0xFFFFFFFFll},
    {'U', 0, 0xFFFFFFFFll}, {'i', INT_MIN, INT_MAX}, {'N', INT_MIN, INT_MAX},
    {'I', INT_MIN, INT_MAX}, {'s', SHRT_MIN, SHRT_MAX}, {'H', SHRT_MIN, SHRT_MAX},
    {'S', 0, USHRT_MAX},     {'V', 0, USHRT_MAX},     {'b', SCHAR_MIN, SCHAR_MAX},
    {'Y', SCHAR_MIN, SCHAR_MAX}, {'B', 0, UCHAR_MAX}, {'W', 0, UCHAR_MAX},
    {'z', 0, UCHAR_MAX},     {'Z', 0, UCHAR_MAX},     {'L', INT_MIN, 0xFFFFFFFFll},
};

// A null result sends glt_parse_value down the float path. A new integer kind therefore needs a
// row in the table, or its words would be read as floats with no range check.
static const GLT_Range *glt_range(char kind) {
  for (const GLT_Range &r : glt_ranges)
    if (r.kind == kind) return &r;
  return nullptr;  // float kinds
}

// Reads one word as a value of the item kind.
static bool glt_parse_value(const std::string &w, char kind, GLT_Value *out, std::string *why) {
  const GLT_Range *r = glt_range(kind);
  if (!r) {
    bool is_int;
    return glt_parse_number(w, out, &is_int, why);
  }
  if (kind == 'L') {
    // Call-list names may be floats when the list type is GL_FLOAT.
    bool is_int;
    if (!glt_parse_number(w, out, &is_int, why)) return false;
    // Only integer spellings are held to the range. A word like "2.5" passes with d = 2.5 and i =
    // 2.
    if (is_int && (out->i < r->lo || out->i > r->hi)) {
      *why = w + " is out of range";
      return false;
    }
    return true;
  }
  long long v;
  if (!glt_parse_int_expr(w, &v, why)) return false;
  // The bounds apply to the value as written, without reinterpreting bits: 0xFFFFFFFF is fine for
  // 'u' but is 4294967295, and so too large, for 'i'.
  if (v < r->lo || v > r->hi) {
    *why = w + " is out of range";
    return false;
  }
  out->i = v;
  out->d = (double)v;
  return true;
}

// ---------------------------------------------------------------------------
// Pixel data and hex bytes
// ---------------------------------------------------------------------------

static int glt_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the bytes of all words from index `from` on. Each word must hold whole bytes, as a digit
// pair cannot span a space. With no words left it succeeds and adds nothing.
static bool glt_parse_hex_words(const std::vector<std::string> &words, size_t from,
                                std::vector<uint8_t> *bytes, std::string *why) {
  for (size_t k = from; k < words.size(); k++) {
    const std::string &w = words[k];
    if (w.size() % 2) {
      *why = "odd number of hex digits in '" + w + "'";
      return false;
    }
    for (size_t i = 0; i < w.size(); i += 2) {
      int hi = glt_hex_digit(w[i]), lo = glt_hex_digit(w[i + 1]);
      if (hi < 0 || lo < 0) {
        *why = "bad hex byte in '" + w + "'";
        return false;
      }
      bytes->push_back((uint8_t)(hi * 16 + lo));
    }
    if (bytes->size() > (size_t)GLT_MAX_IMAGE_BYTES) {
      *why = "too much hex data";
      return false;
    }
  }
  return true;
}

// RRGGBB or RRGGBBAA (alpha ff when left out).
static bool glt_parse_colour(const std::string &w, uint8_t rgba[4], std::string *why) {
  std::vector<uint8_t> b;
  std::string hex_why;
  // The length test guarantees three or four bytes in b after a successful read. The hex reader's
  // own message is dropped in favour of one that shows the expected form.
  if ((w.size() != 6 && w.size() != 8) || !glt_parse_hex_words({w}, 0, &b, &hex_why)) {
    *why = "bad colour '" + w + "' (RRGGBB or RRGGBBAA)";
    return false;
  }
  // "ff8000" gives 255, 128, 0 and then 255 for the missing alpha.
  for (int c = 0; c < 4; c++) rgba[c] = c < (int)b.size() ? b[c] : 0xff;
  return true;
}

// Reads pixel data from word k to the end of the line. The caller then counts all words as used,
// so extra words have to be refused here.
static bool glt_parse_pattern(const std::vector<std::string> &w, size_t k, GLT_Pattern *p,
                              std::string *why) {
  if (k >= w.size()) {
    *why = "missing pixel data (null, solid, checker or hex)";
    return false;
  }
  const std::string &kind = w[k];
  // The number of words after the keyword is part of each match below. "solid" with two colours
  // matches no case and ends in the general error at the bottom.
  size_t rest = w.size() - k - 1;
  if (kind == "null" && rest == 0) {
    p->kind = GLT_PATTERN_NULL;
    return true;
  }
  if (kind == "solid" && rest == 1) {
    p->kind = GLT_PATTERN_SOLID;
    return glt_parse_colour(w[k + 1], p->c0, why);
  }
  if (kind == "checker" && rest == 3) {
    long long cell;
    // The cell size must be at least 1 because gltrace_pattern_fill divides pixel coordinates by
    // it.
    if (!glt_parse_int_literal(w[k + 1], &cell) || cell < 1 || cell > 65536) {
      *why = "bad checker cell size '" + w[k + 1] + "'";
      return false;
    }
    p->kind = GLT_PATTERN_CHECKER;
    p->cell = (int)cell;
    return glt_parse_colour(w[k + 2], p->c0, why) && glt_parse_colour(w[k + 3], p->c1, why);
  }
  if (kind == "hex") {
    p->kind = GLT_PATTERN_HEX;
    return glt_parse_hex_words(w, k + 1, &p->bytes, why);
  }
  *why = "bad pixel data '" + kind + "' (null, solid COLOUR, checker CELL C0 C1, hex BYTES)";
  return false;
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

static bool glt_sig_has_count(const std::vector<GLT_SigItem> &items) {
  // Tells glt_parse_args whether open-ended arrays take their length from an N item or from the
  // words left on the line.
  for (const GLT_SigItem &it : items)
    if (it.kind == 'N') return true;
  return false;
}

// Reads the argument words of one line by the row's signature.
static bool glt_parse_args(GLT_ParseCtx *pc, const std::string &prefix, const GLT_FuncDesc *fd,
                           const std::string &rest_text, GLT_Line *line) {
  std::vector<GLT_SigItem> sig;
  std::string why;
  if (!gltrace_sig_items(fd->sig, &sig, &why)) return glt_fail(pc, prefix + "internal: " + why);
  const std::vector<std::string> &w = line->words;
  bool has_count = glt_sig_has_count(sig);
  // Stays -1 until the N item is read, so N has to come before its array in the signature;
  // otherwise the array would be read as empty.
  long long count = -1;  // value of the N item
  size_t k = 0;
  for (size_t s = 0; s < sig.size(); s++) {
    const GLT_SigItem &si = sig[s];
    // Stops at the first optional item with no word left, so line->items can be shorter than the
    // signature.
    if (si.optional && k >= w.size()) break;
    std::string arg = prefix + "argument " + std::to_string(k + 1) + ": ";
    GLT_Item item;
    if (si.kind == 'P') {
      if (!glt_parse_pattern(w, k, &line->data, &why)) return glt_fail(pc, arg + why);
      k = w.size();
    } else if (si.kind == 'X') {
      // A lone "null" means a null pointer. An empty remainder goes to the other branch and
      // becomes hex data of zero bytes.
      if (k + 1 == w.size() && w[k] == "null") {
        line->data.kind = GLT_PATTERN_NULL;
      } else {
        line->data.kind = GLT_PATTERN_HEX;
        if (!glt_parse_hex_words(w, k, &line->data.bytes, &why)) return glt_fail(pc, arg + why);
      }
      k = w.size();
    } else if (si.kind == 'T') {
      // Takes the untouched text instead of the split words, so spacing inside it survives.
      line->text = rest_text;
      k = w.size();
    } else if (gltrace_kind_is_array(si.kind)) {
      // The length comes from the signature if it gives a fixed count, else from the N item, else
      // from the words that remain.
      long long n;
      if (si.count) {
        n = si.count;
      } else if (has_count) {
        n = count < 0 ? 0 : count;  // a negative count is the library's error to report
      } else {
        n = (long long)w.size() - (long long)k;
        if (n < 1) return glt_fail(pc, prefix + "too few arguments");
        if (n > GLT_MAX_REST_VALUES)
          return glt_fail(pc, prefix + "more than " + std::to_string(GLT_MAX_REST_VALUES) + " values");
      }
      // Checked once up front, so the loop below can index w[k] without testing for the end.
      if ((long long)(w.size() - k) < n)
        return glt_fail(pc, prefix + "too few arguments (" + std::to_string(n) + " values expected from argument " +
                                std::to_string(k + 1) + ")");
      for (long long e = 0; e < n; e++, k++) {
        GLT_Value v;
        if (!glt_parse_value(w[k], si.kind, &v, &why))
          return glt_fail(pc, prefix + "argument " + std::to_string(k + 1) + ": " + why);
        item.array.push_back(v);
      }
    } else {
      if (k >= w.size()) return glt_fail(pc, prefix + "too few arguments");
      if (!glt_parse_value(w[k], si.kind, &item.value, &why)) return glt_fail(pc, arg + why);
      if (si.kind == 'N') {
        count = item.value.i;
        // Bounds the count before a later array item uses it as its length.
        if (count > GLT_MAX_COUNT) return glt_fail(pc, arg + "count " + w[k] + " is too large");
      }
      k++;
    }
    // Pushed for P, X and T items as well, though their content lives in line->data or line->text,
    // so that an item's index equals its position in the signature.
    line->items.push_back(std::move(item));
  }
  if (k < w.size())
    return glt_fail(pc, prefix + "too many arguments (unexpected '" + w[k] + "')");
  return true;
}

// Text after the first `skip` words of a line, trimmed.
static std::string glt_text_after(const std::string &s, int skip) {
  size_t i = 0;
  for (int n = 0; n < skip; n++) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
  size_t end = s.size();
  while (end > i && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) end--;
  return s.substr(i, end - i);
}

// Adds one GLT_Line to the trace on success. Blank and comment-only lines succeed without adding
// one.
static bool glt_parse_line(GLT_ParseCtx *pc, int line_no, const std::string &raw, GLT_Trace *trace) {
  std::string prefix = "line " + std::to_string(line_no) + ": ";
  if (raw.size() > GLT_MAX_LINE) return glt_fail(pc, prefix + "line too long");
  // Without a '#', find returns npos and substr keeps the whole line. The cut comes before any
  // splitting, so a '#' cannot appear in a text argument either.
  std::string s = raw.substr(0, raw.find('#'));
  std::vector<std::string> words;
  glt_split(s, &words);
  if (words.empty()) return true;

  // The function: "get <query>", a two-word directive, or one word.
  int skip = 1;
  int row = -1;
  if (words[0] == "get") {
    if (words.size() < 2) return glt_fail(pc, prefix + "get: missing query function");
    row = gltrace_func_find(words[1]);
    if (row < 0) return glt_fail(pc, prefix + "unknown function " + words[1]);
    if (!(gltrace_func_desc(row)->flags & GLT_FLAG_QUERY))
      return glt_fail(pc, prefix + "get: " + words[1] + " is not a query");
    skip = 2;
  } else {
    // The two-word name is tried first, so "feedback begin" is found as one directive. Only when
    // that fails does the second word count as an argument.
    if (words.size() >= 2) row = gltrace_func_find(words[0] + " " + words[1]);
    if (row >= 0) skip = 2;
    else row = gltrace_func_find(words[0]);
    if (row < 0) return glt_fail(pc, prefix + "unknown function " + words[0]);
  }

  const GLT_FuncDesc *fd = gltrace_func_desc(row);
  GLT_Line line;
  line.line_no = line_no;
  line.func = row;
  line.words.assign(words.begin() + skip, words.end());
  // skip must match the number of words removed from line.words, so that the raw text and the
  // words start at the same argument.
  if (!glt_parse_args(pc, prefix + fd->name + ": ", fd, glt_text_after(s, skip), &line)) return false;
  trace->lines.push_back(std::move(line));
  return true;
}

int gltrace_parse(const std::string &text, GLT_Trace *trace, std::string *error) {
  GLT_ParseCtx pc;
  trace->lines.clear();
  size_t start = 0;
  int line_no = 0;
  // The "<=" lets a text ending in a newline produce one last empty line, which is harmless. Blank
  // lines are counted too, so messages give the real line number.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    line_no++;
    if (!glt_parse_line(&pc, line_no, text.substr(start, end - start), trace)) {
      // Lines before the faulty one were already added; clearing them keeps a caller from playing
      // half a trace.
      trace->lines.clear();
      if (error) *error = pc.error;
      return -1;
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return 0;
}

int gltrace_parse_file(const std::string &path, GLT_Trace *trace, std::string *error) {
  // Binary mode leaves line endings as they are in the file; a '\r' before the newline is later
  // treated as a separator.
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    trace->lines.clear();
    if (error) *error = "cannot open " + path;
    return -1;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string message;
  if (gltrace_parse(ss.str(), trace, &message) != 0) {
    if (error) *error = path + ": " + message;
    return -1;
  }
  return 0;
}
