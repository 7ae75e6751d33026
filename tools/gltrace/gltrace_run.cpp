// The runner: the call side of the function table, the generic thunk that
// turns parsed items into the arguments of a GL prototype, the run loop and
// the output helpers.
#include "gltrace_local.h"

#include <cmath>
#include <cstdio>
#include <tuple>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

static bool glt_at_line_start(const std::string *out) { return out->empty() || out->back() == '\n'; }

// Puts one space between words but none at the start of a line, so callers need no separators: "a"
// then "b" gives "a b".
void gltrace_out_word(GLT_Exec *ex, const std::string &word) {
  if (!glt_at_line_start(ex->out)) ex->out->push_back(' ');
  ex->out->append(word);
}

void gltrace_out_int(GLT_Exec *ex, long long v) { gltrace_out_word(ex, std::to_string(v)); }

void gltrace_out_float(GLT_Exec *ex, double v) {
  // Negative zero would make two equal results print differently.
  if (v == 0.0) v = 0.0;
  // Nine significant digits are enough to tell any two floats apart; 0.1f widened to double prints
  // as 0.100000001.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  gltrace_out_word(ex, buf);
}

void gltrace_out_words(GLT_Exec *ex, const GLT_Line *line) {
  for (const std::string &w : line->words) gltrace_out_word(ex, w);
}

void gltrace_out_hex(GLT_Exec *ex, const uint8_t *bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  // The 'x' keeps a row of bytes from reading as a number when outputs are
  // compared with a tolerance.
  std::string s = "x";
  s.reserve(count * 2 + 1);
  for (size_t i = 0; i < count; i++) {
    // High half first: the bytes 0x0a and 0xff give x0aff, and a count of zero leaves a lone x.
    s.push_back(digits[bytes[i] >> 4]);
    s.push_back(digits[bytes[i] & 15]);
  }
  gltrace_out_word(ex, s);
}

void gltrace_out_end(GLT_Exec *ex) { ex->out->push_back('\n'); }

// Returns -1 so that a runner can store its message and leave in one statement; gltrace_run adds
// the line number and the function name.
int gltrace_fail(GLT_Exec *ex, const std::string &message) {
  ex->error = message;
  return -1;
}

// ---------------------------------------------------------------------------
// The generic thunk
// ---------------------------------------------------------------------------

template <typename F>
struct GLT_FnTraits;
template <typename R, typename... A>
struct GLT_FnTraits<R (*)(A...)> {
  static constexpr size_t arity = sizeof...(A);
};

// The signature letter a parameter type stands for ('?' for none).
template <typename T>
consteval char glt_type_class() {
  using std::is_same_v;
  if constexpr (is_same_v<T, GLuint>) return 'u';  // also GLenum, GLbitfield
  else if constexpr (is_same_v<T, GLint>) return 'i';
  else if constexpr (is_same_v<T, GLshort>) return 's';
  else if constexpr (is_same_v<T, GLushort>) return 'S';
  else if constexpr (is_same_v<T, GLbyte>) return 'b';
  else if constexpr (is_same_v<T, GLubyte>) return 'B';  // also GLboolean
  else if constexpr (is_same_v<T, GLfloat>) return 'f';
  else if constexpr (is_same_v<T, GLdouble>) return 'd';
  else if constexpr (is_same_v<T, const GLfloat *>) return 'F';
  else if constexpr (is_same_v<T, const GLdouble *>) return 'D';
  else if constexpr (is_same_v<T, const GLint *>) return 'I';
  else if constexpr (is_same_v<T, const GLuint *>) return 'U';
  else if constexpr (is_same_v<T, const GLshort *>) return 'H';
  else if constexpr (is_same_v<T, const GLushort *>) return 'V';
  else if constexpr (is_same_v<T, const GLbyte *>) return 'Y';
  else if constexpr (is_same_v<T, const GLubyte *>) return 'W';
  else return '?';
}

struct GLT_SigClass {
  char letter, type_class;
};

// Several letters can share one C type: e, x and u all need a GLuint parameter, so the check
// cannot tell a mix-up among them.
static constexpr GLT_SigClass glt_sig_classes[] = {
    {'e', 'u'}, {'x', 'u'}, {'u', 'u'}, {'i', 'i'}, {'N', 'i'}, {'s', 's'}, {'S', 'S'},
    {'b', 'b'}, {'B', 'B'}, {'z', 'B'}, {'f', 'f'}, {'d', 'd'}, {'F', 'F'}, {'D', 'D'},
    {'I', 'I'}, {'U', 'U'}, {'H', 'H'}, {'V', 'V'}, {'Y', 'Y'}, {'W', 'W'}, {'Z', 'W'},
};

consteval char glt_letter_class(char letter) {
  for (const GLT_SigClass &c : glt_sig_classes)
    if (c.letter == letter) return c.type_class;
  // Differs from the '?' of an unlisted parameter type, so an unknown letter cannot match one by
  // accident.
  return '!';
}

// Walks the letters beside the parameter types, skipping digits after a letter. "eeF4" fits
// (GLenum, GLenum, const GLfloat *): the classes are u, u and F, and n ends at 3. Too many letters
// fail inside the loop, too few at the final return.
template <typename R, typename... A>
consteval bool glt_sig_fits(R (*)(A...), const char *sig) {
  constexpr char classes[] = {glt_type_class<A>()..., 0};
  size_t n = 0;
  for (const char *p = sig; *p;) {
    char letter = *p++;
    while (*p >= '0' && *p <= '9') p++;
    if (n >= sizeof...(A) || glt_letter_class(letter) != classes[n]) return false;
    n++;
  }
  return n == sizeof...(A);
}

// Not constexpr: reaching it while building the table stops the compile at
// the offending row.
void glt_signature_does_not_match_the_prototype();

template <typename T>
static T glt_scalar(const GLT_Value &v) {
  if constexpr (std::is_floating_point_v<T>) return (T)v.d;
  else return (T)v.i;
}

// Arrays are padded with zeros to at least 16 elements: a trace that gives
// fewer values than the library reads (glLightfv with 3 of 4) must not make
// it read past the buffer.
template <typename T>
static T glt_param(const GLT_Item &item, std::vector<uint64_t> *scratch) {
  if constexpr (std::is_pointer_v<T>) {
    using E = std::remove_const_t<std::remove_pointer_t<T>>;
    // Three GLfloat values give n = 16 and (16 * 4 + 7) / 8 = 8 words. Storage in 64-bit words
    // keeps the array aligned for GLdouble too.
    size_t n = item.array.size() < 16 ? 16 : item.array.size();
    scratch->assign((n * sizeof(E) + 7) / 8, 0);
    E *p = reinterpret_cast<E *>(scratch->data());
    for (size_t i = 0; i < item.array.size(); i++) p[i] = glt_scalar<E>(item.array[i]);
    // Points into scratch, so the caller has to keep that vector unchanged until the GL call
    // returns.
    return p;
  } else {
    return glt_scalar<T>(item.value);
  }
}

template <auto Fn, typename R, typename... A, size_t... K>
static int glt_call(GLT_Exec *ex, const GLT_Line *line, std::index_sequence<K...>) {
  // One vector per parameter keeps two arrays of the same call apart. The extra one avoids a
  // zero-length array when the function takes no parameters.
  std::vector<uint64_t> scratch[sizeof...(A) + 1];
  if constexpr (std::is_void_v<R>) {
    Fn(glt_param<A>(line->items[K], &scratch[K])...);
  } else {
    // A function with a result prints its name, arguments and result on one line; a void one
    // prints nothing.
    R r = Fn(glt_param<A>(line->items[K], &scratch[K])...);
    gltrace_out_word(ex, gltrace_func_name(line->func));
    gltrace_out_words(ex, line);
    gltrace_out_int(ex, (long long)r);
    gltrace_out_end(ex);
  }
  return 0;
}

template <auto Fn, typename R, typename... A>
static int glt_call_fn(GLT_Exec *ex, const GLT_Line *line, R (*)(A...)) {
  // Has to come before glt_call, which indexes items[K] without a check.
  if (line->items.size() != sizeof...(A)) return gltrace_fail(ex, "wrong number of arguments");
  return glt_call<Fn, R, A...>(ex, line, std::index_sequence_for<A...>{});
}

template <auto Fn>
static int glt_generic(GLT_Exec *ex, const GLT_Line *line) {
  // Fn goes in twice: the template argument is what gets called, and the value lets R and A be
  // deduced.
  return glt_call_fn<Fn>(ex, line, Fn);
}

template <auto Fn>
consteval GLT_RunFn glt_gl_row(const char *sig) {
  if (!glt_sig_fits(Fn, sig)) glt_signature_does_not_match_the_prototype();
  return &glt_generic<Fn>;
}

// line.func indexes this table, so the row order of gltrace_funcs.inc matters. GLT_GL rows get the
// checked thunk, other kinds name their runner, and an alias has none and cannot be run.
static const GLT_RunFn glt_runs[] = {
#define GLT_GL(fn, sig) glt_gl_row<&fn>(sig),
#define GLT_RUN(fn, sig, runner) runner,
#define GLT_QUERY(fn, sig, runner) runner,
#define GLT_DIR(name, sig, runner) runner,
#define GLT_ALIAS(name, target) nullptr,
#include "gltrace_funcs.inc"
#undef GLT_GL
#undef GLT_RUN
#undef GLT_QUERY
#undef GLT_DIR
#undef GLT_ALIAS
};

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

int gltrace_run(const GLT_Trace *trace, std::string *output, std::string *error) {
  // If the two sides had different row counts, an index from one could pick the wrong runner in
  // the other.
  constexpr int count = (int)(sizeof(glt_runs) / sizeof(glt_runs[0]));
  if (count != gltrace_func_count()) {
    if (error) *error = "function table sides differ";
    return -1;
  }
  // What the runners track, such as the render mode and pixel store, starts anew for each trace.
  GLT_Exec ex;
  ex.out = output;
  for (const GLT_Line &line : trace->lines) {
    GLT_RunFn run = line.func >= 0 && line.func < count ? glt_runs[line.func] : nullptr;
    ex.line = &line;
    ex.error.clear();
    if (!run) ex.error = "not a runnable row";
    // The first failing line ends the run; what earlier lines printed stays in output.
    if (!run || run(&ex, &line) != 0) {
      if (error) *error = "line " + std::to_string(line.line_no) + ": " + gltrace_func_name(line.func) + ": " + ex.error;
      return -1;
    }
  }
  return 0;
}

// Parsing finishes before the run starts, so no line is executed when the text has an error.
int gltrace_run_text(const std::string &text, std::string *output, std::string *error) {
  GLT_Trace trace;
  if (gltrace_parse(text, &trace, error) != 0) return -1;
  return gltrace_run(&trace, output, error);
}

bool gltrace_check_against_reference(const std::string &trace, const GLT_RefOptions &options, double tolerance,
                                     std::string *report) {
  std::string dummy;
  if (!report) report = &dummy;
  std::string ours, theirs, error;
  // Our side goes first, so no child process is started when it fails.
  if (gltrace_run_text(trace, &ours, &error) != 0) {
    *report = "our run failed: " + error;
    return false;
  }
  if (gltrace_run_reference(trace, options, &theirs, &error) != 0) {
    *report = "reference run failed: " + error;
    return false;
  }
  std::string diff;
  if (!gltrace_compare_output(theirs, ours, tolerance, &diff)) {
    *report = diff + "\nreference output:\n" + theirs + "our output:\n" + ours;
    return false;
  }
  report->clear();
  return true;
}

// Appends directly, since gltrace_out_word could put a space before the text.
int gltrace_run_echo(GLT_Exec *ex, const GLT_Line *line) {
  ex->out->append(line->text);
  gltrace_out_end(ex);
  return 0;
}
