// Comparison of two trace outputs with a tolerance for numbers.
#include "gltrace_local.h"

#include <cmath>
#include <cstdlib>

// Compares two outputs line by line and word by word, and stops at the first difference. Words
// that differ as text still match when both are numbers close enough to each other. A newline at
// the very end adds no line, so texts that differ only in that newline are equal.
static void glt_lines(const std::string &s, std::vector<std::string> *lines) {
  lines->clear();
  size_t start = 0;
  while (start < s.size()) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) nl = s.size();
    lines->push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
}

static void glt_words(const std::string &s, std::vector<std::string> *words) {
  words->clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') i++;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') i++;
    if (i > start) words->push_back(s.substr(start, i - start));
  }
}

static bool glt_number(const std::string &w, double *v) {
  if (w.empty()) return false;
  char *end = nullptr;
  *v = std::strtod(w.c_str(), &end);
  // The number must take up the whole word: 1.5 counts, 1.5x does not.
  return end == w.c_str() + w.size();
}

bool gltrace_compare_output(const std::string &expected, const std::string &actual, double tolerance,
                            std::string *report) {
  std::vector<std::string> el, al, ew, aw;
  glt_lines(expected, &el);
  glt_lines(actual, &al);
  size_t n = el.size() > al.size() ? el.size() : al.size();
  for (size_t i = 0; i < n; i++) {
    std::string where = "line " + std::to_string(i + 1);
    // One output has run out of lines; the other still has line i, which goes into the report.
    if (i >= el.size() || i >= al.size()) {
      if (report)
        *report = where + ": " + (i >= el.size() ? "unexpected '" + al[i] + "'" : "missing '" + el[i] + "'");
      return false;
    }
    glt_words(el[i], &ew);
    glt_words(al[i], &aw);
    size_t m = ew.size() > aw.size() ? ew.size() : aw.size();
    for (size_t k = 0; k < m; k++) {
      std::string e = k < ew.size() ? ew[k] : "(nothing)";
      std::string a = k < aw.size() ? aw[k] : "(nothing)";
      if (e == a) continue;
      double ev, av;
      if (glt_number(e, &ev) && glt_number(a, &av)) {
        // The tolerance is absolute up to 1 and relative above it. With 0.001, 1000 and 1000.9
        // match, as 0.9 is below 1.0009, but 0.1 and 0.102 do not. A NaN against a number fails.
        double scale = std::fmax(1.0, std::fmax(std::fabs(ev), std::fabs(av)));
        if (std::fabs(ev - av) <= tolerance * scale) continue;
      }
      if (report)
        *report = where + " word " + std::to_string(k + 1) + ": expected " + e + ", got " + a + " (expected line '" +
                  el[i] + "', got '" + al[i] + "')";
      return false;
    }
  }
  if (report) report->clear();
  return true;
}
