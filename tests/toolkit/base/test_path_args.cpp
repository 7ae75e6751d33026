/*
 * Checks the functions that take paths apart, the splitting of a command line into words, and the
 * stored start arguments. The path functions share one signature, so a single table and loop put
 * each of them through the same buffer sizes. Each command line goes through two parsers that must
 * find the same words but lay out and own their memory differently.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "r_public.h"

namespace {

// Takes the path, the buffer size, the buffer and where to store the length. Size -1 means no
// limit, and a null buffer with size 0 asks for the length alone. The result is 0, or -1 when the
// text does not fit.
typedef int (*PathFn)(const char *, int, char *, int *);

struct PathCase {
  const char *fn_name;
  PathFn fn;
  const char *path;
  const char *want;
};

// Expands to the function's name as text and the function itself, filling the first two fields of
// a row.
#define FN(f) #f, f

// Slash and backslash both separate. A closing separator ends a directory for R_path_dir_name, so
// "a/b/" gives "a/b", while R_path_last_component skips it and gives "b". Leading dots start no
// extension: ".profile" and "...x" have none, and the base name keeps ".profile" whole. Only the
// last extension comes off, so "a.b.c" becomes "a.b".
const PathCase kPathCases[] = {
    {FN(R_path_dir_name), "a/b/c.txt", "a/b"},
    {FN(R_path_dir_name), "x", "."},
    {FN(R_path_dir_name), "/x", "/"},
    {FN(R_path_dir_name), "\\x", "\\"},
    {FN(R_path_dir_name), "..\\junk\\net.dat", "..\\junk"},
    {FN(R_path_dir_name), "a/b/", "a/b"},
    {FN(R_path_dir_name), "", "."},
    {FN(R_path_dir_prefix), "x", "./"},
    {FN(R_path_dir_prefix), "a\\b/c", "a\\b/"},
    {FN(R_path_dir_prefix), "/x", "/"},
    {FN(R_path_split), "x", ""},
    {FN(R_path_split), "a/b/c.flt", "a/b/"},
    {FN(R_path_last_component), "a/b/c.txt", "c.txt"},
    {FN(R_path_last_component), "a/b//", "b"},
    {FN(R_path_last_component), "c:\\dir\\file", "file"},
    {FN(R_path_last_component), "/", ""},
    {FN(R_path_extension), "a.b.c", "c"},
    {FN(R_path_extension), "dir.d/file", ""},
    {FN(R_path_extension), "dir/.profile", ""},
    {FN(R_path_extension), "..", ""},
    {FN(R_path_extension), "...x", ""},
    {FN(R_path_extension), "a.b/c.flt_e/", "flt_e"},
    {FN(R_path_extension), "a.", ""},
    {FN(R_path_base_name), "a.b.c", "a.b"},
    {FN(R_path_base_name), "tex/Rock01.rgb", "Rock01"},
    {FN(R_path_base_name), "..\\track\\lap.trk", "lap"},
    {FN(R_path_base_name), ".", "."},
    {FN(R_path_base_name), "d/..", ".."},
    {FN(R_path_base_name), ".profile", ".profile"},
    {FN(R_path_base_name), "a.", "a"},
    {FN(R_path_base_name), "plain", "plain"},
};

}  // namespace

TEST(RPath, Table) {
  for (const PathCase &c : kPathCases) {
    SCOPED_TRACE(std::string(c.fn_name) + "(" + c.path + ")");
    char buf[64];
    int n = -1;
    ASSERT_EQ(c.fn(c.path, sizeof buf, buf, &n), 0);
    EXPECT_STREQ(buf, c.want);
    EXPECT_EQ(n, (int)strlen(c.want));
    // Length only, and an unbounded buffer.
    n = -1;
    EXPECT_EQ(c.fn(c.path, 0, nullptr, &n), 0);
    EXPECT_EQ(n, (int)strlen(c.want));
    EXPECT_EQ(c.fn(c.path, -1, buf, nullptr), 0);
    EXPECT_STREQ(buf, c.want);
    // A buffer one byte short is left untouched.
    char small[64];
    memset(small, '#', sizeof small);
    int len = (int)strlen(c.want);
    // The size must leave room for the NUL: "a/b" is refused with 3 and fits with 4. For an empty
    // result len is 0, and a real buffer of size 0 is refused, unlike the null buffer above.
    EXPECT_EQ(c.fn(c.path, len, small, nullptr), -1);
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(c.fn(c.path, len + 1, small, nullptr), 0);
    EXPECT_STREQ(small, c.want);
  }
}

struct ArgsCase {
  const char *text;
  std::vector<std::string> words;
};

TEST(RArgs, CommandLineSplitting) {
  // Quotes group and are dropped, and the other kind inside them is plain text. They may open in
  // mid-word, so a"b c"d is the one word "ab cd". An unclosed quote runs to the end, and an empty
  // pair still makes a word.
  const ArgsCase cases[] = {
      {" -a 'b c'  d ", {"-a", "b c", "d"}},
      {"", {}},
      {"   \t\n", {}},
      {"one", {"one"}},
      {"\"\" x", {"", "x"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"'it\"s' \"a 'b'\"", {"it\"s", "a 'b'"}},
      {"open 'quote runs", {"open", "quote runs"}},
      {"tab\tsep\r\nlines", {"tab", "sep", "lines"}},
      {"''", {""}},
  };
  for (const ArgsCase &c : cases) {
    SCOPED_TRACE(c.text);
    int argc = -1;
    char **argv = nullptr;
    ASSERT_EQ(RI_prs_parse_command_line(c.text, &argc, &argv), 0);
    ASSERT_EQ(argc, (int)c.words.size() + 1);
    // This parser puts "--" where a program name would be, so the words start at index 1 and argc
    // is one more than their number.
    EXPECT_STREQ(argv[0], "--");
    for (size_t i = 0; i < c.words.size(); i++) EXPECT_EQ(argv[i + 1], c.words[i]) << i;
    EXPECT_EQ(argv[argc], nullptr);
    R_free(argv);  // releases the words too

    char *storage = nullptr;
    // Here the words start at index 0 and live in a separate block, so the array and the storage
    // are freed one by one.
    ASSERT_EQ(RI_prs_parse_into_args(c.text, 0, &argc, &argv, &storage), 0);
    ASSERT_EQ(argc, (int)c.words.size());
    for (size_t i = 0; i < c.words.size(); i++) EXPECT_EQ(argv[i], c.words[i]) << i;
    EXPECT_EQ(argv[argc], nullptr);
    // Without words argv[0] is the closing null, so there is no first word to compare with the
    // storage.
    if (argc > 0) {
      EXPECT_EQ(argv[0], storage);
    }
    R_free(argv);
    R_free(storage);
  }
}

TEST(RArgs, StartArgumentsAreKeptAsACopy) {
  int instance = 0, previous = 0;
  std::string line = "-level canyon";
  RX_sys_set_start_args(&instance, &previous, line.c_str(), 5);
  // Had only the pointer been kept, the new text could show through in the inquiry below.
  line = "changed";
  void *i = nullptr, *p = nullptr;
  const char *cl = nullptr;
  int show = 0;
  RX_sys_inq_start_args(&i, &p, &cl, &show);
  EXPECT_EQ(i, &instance);
  EXPECT_EQ(p, &previous);
  EXPECT_STREQ(cl, "-level canyon");
  EXPECT_EQ(show, 5);
  RX_sys_inq_start_args(nullptr, nullptr, nullptr, nullptr);
  // Clears the stored pointers, which would otherwise lead to this test's local variables after it
  // returns.
  RX_sys_set_start_args(nullptr, nullptr, nullptr, 0);
  RX_sys_inq_start_args(nullptr, nullptr, &cl, nullptr);
  EXPECT_EQ(cl, nullptr);
}
