/*
 * Tests the file-spec expander: brace lists, variables with modifiers, tilde, limits, messages,
 * and the search for existing files. Most cases run through Expand, which takes variables from
 * g_vars by callback and joins the resulting words with blanks. Plain brace lists are compared
 * with what bash prints. The last tests use the process environment and real files, and finally
 * chain RXI_file_expand_alternatives into efs_expand_to_buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "krv_testing.h"
#include "plat_public.h"
#include "r_public.h"

namespace {

// Variables for the lookup callback, so the tests do not depend on the
// process environment.
std::map<std::string, std::string> g_vars;

// Null means undefined, which differs from a variable holding an empty string. The pointer leads
// into g_vars and dies with the entry.
const char *LookupVar(const char *name, void *) {
  auto it = g_vars.find(name);
  return it == g_vars.end() ? nullptr : it->second.c_str();
}

const char *Home(void *) { return "/home/tester"; }

// Adds the callback flag itself, so a test case lists just the flags it is about.
EFS_OPTIONS Options(uint32_t flags) {
  return EFS_OPTIONS{flags | EFS_OPT_LOOKUP_CALLBACK, LookupVar, Home, nullptr};
}

// Joins the words of an expansion with blanks, or gives "error N".
std::string Expand(uint32_t flags, const std::string &spec, int *rc_out = nullptr) {
  EFS_OPTIONS o = Options(flags);
  char **list = nullptr;
  int rc = efs_expand_list(&o, spec.c_str(), &list);
  if (rc_out) *rc_out = rc;
  if (rc < 0) {
    // On an error the list pointer must still be null, so there is nothing to free.
    EXPECT_EQ(list, nullptr);
    return "error " + std::to_string(rc);
  }
  std::string s;
  int n = 0;
  for (char **p = list; *p; p++, n++) {
    if (n > 0) s += ' ';
    s += *p;
  }
  // The return value has to agree with the number of words before the closing null pointer.
  EXPECT_EQ(n, rc);
  efs_free_list(list);
  return s;
}

// The single quotes stop the outer shell from touching the spec, so bash does the expansion. echo
// puts blanks between words, the same form that Expand returns.
std::string Bash(const std::string &spec) {
  std::string cmd = "bash -c 'echo " + spec + "'";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Replaces the whole variable table and empties it at the end of the test. Two scopes must not
// overlap, since either one clears the shared table.
struct VarsScope {
  explicit VarsScope(std::map<std::string, std::string> vars) { g_vars = std::move(vars); }
  ~VarsScope() { g_vars.clear(); }
};

}  // namespace

TEST(Efs, BraceExpansionAgreesWithBash) {
  const char *specs[] = {
      "{x,y}{1,2}",
      "a{b,c{d,e}f}g",
      "{models,../data}/{canyon,falls}.{flt,flt_e,rxm}",
      "pre{1,2,3}post",
      "{aa,b{c,d{e,f}}}",
      "{a,b}{c,d}{e,f}",
      "plain/file.rgb",
      "x{1,2}y{3,4}z",
      "{a{1,2},b{3,4}}{5,6}",
      "a,b",  // commas outside a list are text
  };
  for (const char *spec : specs) {
    SCOPED_TRACE(spec);
    EXPECT_EQ(Expand(0, spec), Bash(spec));
  }
}

struct ExpandCase {
  const char *spec;
  uint32_t flags;
  const char *want;  // words joined by blanks, or "error N"
};

TEST(Efs, VariablesModifiersAndAlternatives) {
  // L mixes a blank and a semicolon as separators, N and B hold text that needs expanding again,
  // LOOP refers to itself, and E is defined but empty. A is left out on purpose to be undefined.
  VarsScope vars({{"F", "dir/model.flt"},
                  {"W", "c:\\data\\tex.rgb"},
                  {"L", "one two;three"},
                  {"N", "$F"},
                  {"LOOP", "x$LOOP"},
                  {"E", ""},
                  {"B", "{p,q}"}});
  // Modifiers run left to right: ${F:t:r} goes from dir/model.flt to model.flt to model. Under
  // EFS_OPT_DROP_UNDEFINED an alternative with an undefined variable becomes empty: {$A/x,y} then
  // has an empty word, which is skipped, while {$A,z}w still gives w.
  const ExpandCase cases[] = {
      {"${F:t:r}", 0, "model"},
      {"${F:e}", 0, "flt"},
      {"${F:h}", 0, "dir"},
      {"${F:t}", 0, "model.flt"},
      {"${F:r}.bak", 0, "dir/model.bak"},
      {"${F:s/model/other/}", 0, "dir/other.flt"},
      {"${F:s,d,D,}", 0, "Dir/model.flt"},
      {"${F:gs/o/0/}", 0, "dir/m0del.flt"},
      {"${F:h:h}", 0, "dir"},  // no separator left: the whole value
      {"${W:t:r}", 0, "tex"},
      {"$(F)", 0, "dir/model.flt"},
      {"$F/x", 0, "dir/model.flt/x"},
      {"$N", 0, "dir/model.flt"},  // values are expanded again
      {"$L/x", 0, "one/x two/x three/x"},
      {"${L}{1,2}", 0, "one1 one2 two1 two2 three1 three2"},
      {"a$E{b}", 0, "ab"},
      {"$B$B", 0, "pp pq qp qq"},
      {"cost$", 0, "cost$"},
      {"a$-b", 0, "a$-b"},
      {"{$A/x,y}", EFS_OPT_DROP_UNDEFINED, "y"},
      {"{$A/x,y}", 0, "error -4"},
      {"{y,{$A,z}w}", EFS_OPT_DROP_UNDEFINED, "y w zw"},
      {"$A/x", EFS_OPT_DROP_UNDEFINED, ""},
      {"${F", 0, "error -3"},
      {"$(F", 0, "error -3"},
      {"${F:q}", 0, "error -3"},
      {"${F:s/a/b}", 0, "error -3"},
      {"${}", 0, "error -3"},
      {"$LOOP", 0, "error -3"},
      {"{a,b", 0, "error -3"},
      {"a}b", 0, "a}b"},
      {"{,x}", 0, "x"},  // empty words are skipped
      {"~/lib/{a,b}", 0, "/home/tester/lib/a /home/tester/lib/b"},
      {"~", 0, "/home/tester"},
      {"~bob/x", 0, "error -5"},
      {"~+x", 0, "error -3"},
  };
  for (const ExpandCase &c : cases) {
    SCOPED_TRACE(c.spec);
    krv_test::CaptureStreams cap;
    std::string got = Expand(c.flags, c.spec);
    // Err() is filled by Stop, and a failure printed by the checks below must reach the real
    // output instead of the capture.
    cap.Stop();
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(cap.Err(), "");  // no messages without REPORT
  }
}

TEST(Efs, LimitsOnWordLengthAndWordCount) {
  int rc = 0;
  // The first alternative is a word of 1024 characters, one more than the longest accepted; the
  // next call tries 1023.
  Expand(0, "{" + std::string(1024, 'x') + ",y}", &rc);
  EXPECT_EQ(rc, EFS_ERR_TOO_LONG);
  Expand(0, std::string(1023, 'x'), &rc);
  EXPECT_EQ(rc, 1);
  std::string many;
  // Thirteen pairs double the count each time, 2 to the 13th, so the words stay short and the
  // count alone breaks the limit.
  for (int i = 0; i < 13; i++) many += "{a,b}";  // 8192 words
  Expand(0, many, &rc);
  EXPECT_EQ(rc, EFS_ERR_TOO_LONG);
  std::string deep;
  // The nesting is never closed, so more than one error code would be reasonable. What matters is
  // that the call returns an error and does not run out of stack.
  for (int i = 0; i < 5000; i++) deep += "{a";
  Expand(0, deep, &rc);
  EXPECT_LT(rc, 0);
}

struct ReportCase {
  const char *spec;
  uint32_t flags;
  const char *err;
};

// Compares messages character by character, including which part of the spec is quoted. With
// EFS_OPT_DROP_UNDEFINED an undefined variable is expected, so it prints nothing.
TEST(Efs, ReportsWithReportFlag) {
  VarsScope vars({{"F", "dir/model.flt"}, {"LOOP", "$LOOP"}});
  const ReportCase cases[] = {
      {"$A/x", EFS_OPT_REPORT,
       "efs: env variable \"A\" had no translation during expansion of $A/x\n"},
      {"{$A,b}", EFS_OPT_REPORT | EFS_OPT_DROP_UNDEFINED, ""},
      {"${F", EFS_OPT_REPORT, "efs: missing \"}\" following name F of ${F\n"},
      {"${F:q}", EFS_OPT_REPORT,
       "invalid colon modifier syntax: \"q}\" which follows \"F\" within \"${F:q}\"\n"},
      {"$LOOP", EFS_OPT_REPORT, "efs: maximum recursion depth exceeded\n"},
      {"{a,b", EFS_OPT_REPORT, "\"{\" without matching \"}\"\n"},
      {"~bob", EFS_OPT_REPORT,
       "efs: No support for ~ followed by name while expanding file spec ~bob\n"},
      {"~+x/y", EFS_OPT_REPORT, "efs: invalid syntax in tilde string: \"~+x\"\n"},
  };
  for (const ReportCase &c : cases) {
    SCOPED_TRACE(c.spec);
    krv_test::CaptureStreams cap;
    Expand(c.flags, c.spec);
    cap.Stop();
    EXPECT_EQ(cap.Err(), c.err);
  }
}

TEST(Efs, ExpandPathDoesVariablesOnly) {
  PLAT_env_set("KRV_EFS_TEST", "a b");
  char *out = nullptr;
  // Null options read the process environment. The value "a b" turns into the list {a,b}, while
  // the braces already in the spec are kept for a later expansion.
  ASSERT_EQ(efs_expand_path(nullptr, "x/{$KRV_EFS_TEST,c}", &out), 0);
  EXPECT_STREQ(out, "x/{{a,b},c}");
  R_free(out);
  EXPECT_EQ(efs_expand_path(nullptr, "${KRV_EFS_UNSET_VAR}", &out), EFS_ERR_UNDEFINED);
  // out still held the earlier pointer, so this shows that a failing call resets it to null.
  EXPECT_EQ(out, nullptr);
  PLAT_env_set("KRV_EFS_TEST", nullptr);
}

TEST(Efs, ExistingFilesFirstMatchAndBuffer) {
  krv_test::ScratchDir dir;
  dir.Write("Models/CANYON.FLT", "x");
  dir.Write("Models/falls.flt_e", "y");
  dir.Write("Models/dir.flt/keep", "");  // a directory is not a file
  PLAT_env_set("KRV_EFS_DIR", dir.Path().c_str());
  const std::string models = dir.Path() + "/Models/";

  EFS_OPTIONS existing = {EFS_OPT_EXISTING, nullptr, nullptr, nullptr};
  char **list = nullptr;
  // Four names and two extensions make eight candidates, of which two are files. The lower-case
  // spec must still find names spelled otherwise on disk.
  int n = efs_expand_list(&existing,
                          "$KRV_EFS_DIR/models/{canyon,falls,dir,none}.{flt,flt_e}", &list);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::string(list[0]), models + "CANYON.FLT");  // the name as it is on disk
  EXPECT_EQ(std::string(list[1]), models + "falls.flt_e");
  efs_free_list(list);

  char buf[1024];
  // Returns 1 for a match and stores the first one: here the fourth candidate, after none.flt,
  // none.flt_e and falls.flt.
  EXPECT_EQ(efs_expand_to_buffer(nullptr, "$KRV_EFS_DIR/models/{none,falls}.{flt,flt_e}", buf,
                                 sizeof buf),
            1);
  EXPECT_EQ(std::string(buf), models + "falls.flt_e");
  // Nothing found is 0 and not an error, even though one alternative names an undefined variable.
  EXPECT_EQ(efs_expand_to_buffer(nullptr, "{$KRV_EFS_UNSET/x,$KRV_EFS_DIR/models/none}", buf,
                                 sizeof buf),
            0);
  krv_test::CaptureStreams cap;
  // CANYON.FLT has 10 characters, so this size leaves no room for the closing NUL; with 11 the
  // same call succeeds.
  EXPECT_EQ(efs_expand_to_buffer(nullptr, "$KRV_EFS_DIR/models/canyon.flt", buf,
                                 (int)(models.size() + 10)),
            EFS_ERR_TOO_LONG);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "efs: buffer too small\n");
  EXPECT_EQ(efs_expand_to_buffer(nullptr, "$KRV_EFS_DIR/models/canyon.flt", buf,
                                 (int)(models.size() + 11)),
            1);
  PLAT_env_set("KRV_EFS_DIR", nullptr);
}

// One input and the spec expected from it. variable_set decides whether KRV_PATH_MODELS exists;
// its value does not show in the result, which holds the name unexpanded.
struct AltCase {
  const char *path;
  const char *default_directory;
  bool variable_set;
  const char *want;
};

TEST(Efs, PlainAndScrambledAlternatives) {
  // The path as given comes first, then its directory below the variable, then the variable alone.
  // Absolute paths skip the middle step. An extension gains its _e twin, and flt gains rxm too,
  // but rxm, flt_e and a missing extension stay as they are. Without the variable the default
  // directory takes its place, unless it is null or empty.
  const AltCase cases[] = {
      {"canyon.flt", nullptr, true, "{,$KRV_PATH_MODELS/}canyon.{flt,flt_e,rxm}"},
      {"sub/name.ext", nullptr, true, "{sub/,$KRV_PATH_MODELS/sub/,$KRV_PATH_MODELS/}name.{ext,ext_e}"},
      {"./.\\sub/name.ext", nullptr, true,
       "{sub/,$KRV_PATH_MODELS/sub/,$KRV_PATH_MODELS/}name.{ext,ext_e}"},
      {"/abs/x.rgb", nullptr, true, "{/abs/,$KRV_PATH_MODELS/}x.{rgb,rgb_e}"},
      {"c:\\dir\\x.rgb", nullptr, true, "{c:\\dir\\,$KRV_PATH_MODELS/}x.{rgb,rgb_e}"},
      {"c:dir/x.rgb", nullptr, true, "{c:dir/,$KRV_PATH_MODELS/dir/,$KRV_PATH_MODELS/}x.{rgb,rgb_e}"},
      {"x.rxm", nullptr, true, "{,$KRV_PATH_MODELS/}x.rxm"},
      {"x.flt_e", nullptr, true, "{,$KRV_PATH_MODELS/}x.flt_e"},
      {"noext", nullptr, true, "{,$KRV_PATH_MODELS/}noext"},
      {"name.ext", "data", false, "{,data/}name.{ext,ext_e}"},
      {"name.ext", "data\\", false, "{,data\\}name.{ext,ext_e}"},
      {"sub/name.ext", "", false, "sub/name.{ext,ext_e}"},
      {"name.FLT", nullptr, false, "name.{flt,flt_e,rxm}"},
  };
  for (const AltCase &c : cases) {
    SCOPED_TRACE(c.path);
    PLAT_env_set("KRV_PATH_MODELS", c.variable_set ? "/models" : nullptr);
    char buf[256];
    int n = RXI_file_expand_alternatives(c.path, "KRV_PATH_MODELS", c.default_directory, "label",
                                         sizeof buf, buf);
    EXPECT_EQ(std::string(buf), c.want);
    // The result counts the characters written, without the closing NUL.
    EXPECT_EQ(n, (int)strlen(c.want));
  }
  PLAT_env_set("KRV_PATH_MODELS", nullptr);

  // Eight bytes cannot hold the spec, so the call must return -1 and name both the path and the
  // caller's label in its message.
  char small[8];
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RXI_file_expand_alternatives("canyon.flt", nullptr, "dir", "import", sizeof small, small),
            -1);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "Varnel: expansion of file path too long: canyon.flt from import\n");
}

// Runs both steps together: the spec built from a backslash path goes to the expander. Just
// tree.flt_e was written, so the search has to move on from the plain name to the scrambled one
// below the variable's directory.
TEST(Efs, AlternativesFindTheScrambledFileBelowTheVariable) {
  krv_test::ScratchDir dir;
  dir.Write("models/sub/tree.flt_e", "scrambled");
  PLAT_env_set("KRV_PATH_MODELS", (dir.Path() + "/models").c_str());
  char spec[1024], found[1024];
  ASSERT_GT(RXI_file_expand_alternatives("sub\\tree.flt", "KRV_PATH_MODELS", nullptr, nullptr,
                                         sizeof spec, spec),
            0);
  EXPECT_EQ(efs_expand_to_buffer(nullptr, spec, found, sizeof found), 1);
  EXPECT_EQ(std::string(found), dir.Path() + "/models/sub/tree.flt_e");
  PLAT_env_set("KRV_PATH_MODELS", nullptr);
}
