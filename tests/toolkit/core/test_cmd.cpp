/*
 * Runs the command language end to end: keyword lookup and value parsing on their own first, then
 * whole command strings and command files with their printed output. Most tests go through the
 * fixture's Run, which executes a text, captures both streams and hands back standard output.
 * Command files are written into a scratch directory that is also the current directory, so their
 * names stay relative. The interpreter, the environment and the current directory are shared by
 * the whole process, so the fixture sets them up before each test and cleans up after it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "krv_testing.h"
#include "rx_cmd_local.h"
#include "tk_support.h"

namespace {

// Gives each test a reset toolkit and an empty directory of its own to run in.
class CommandLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    cwd_ = buf;
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    // Values inherited from the shell would change which files "init" runs and what KRV_A expands
    // to.
    for (const char *v : {"RX_CMD_FILE", "RXS_CMD_FILE_PRE", "RXS_CMD_FILE_POST", "KRV_A"}) {
      unsetenv(v);
    }
  }
  void TearDown() override {
    // The working directory is left here because dir_ is destroyed only after TearDown, and by
    // then the process should no longer be inside it.
    ASSERT_EQ(chdir(cwd_.c_str()), 0);
    unsetenv("KRV_A");
    tk_test::ResetToolkit();
  }
  // Runs text and returns what went to standard output.
  std::string Run(const std::string &text, int *rc = nullptr, std::string *err = nullptr) {
    // The capture covers just the execution and is stopped before its text is read. A failing
    // command shows only in rc and err, so callers that pass neither check the output alone.
    krv_test::CaptureStreams cap;
    int r = RX_cmd_execute(text.c_str());
    cap.Stop();
    if (rc) *rc = r;
    if (err) *err = cap.Err();
    return cap.Out();
  }
  krv_test::ScratchDir dir_;
  std::string cwd_;
};

// Fills the handler column of the keyword table; the lookup hands back a row and the test never
// calls through it.
int Dummy(void *, const char *, int) { return 0; }

TEST_F(CommandLanguage, KeywordLookupTakesUniqueAbbreviationsAndNoForms) {
  // The names overlap on purpose: several begin with "s", and "structure" is also the start of
  // "structure_depth". The null row ends the table.
  static const RX_CMS_KEYWORD table[] = {
      {"set", Dummy, 0},         {"show", Dummy, 0},        {"structure", Dummy, CMS_FLAG_NO_FORM},
      {"structure_depth", Dummy, 0}, {"source", Dummy, 0}, {"verify", Dummy, CMS_FLAG_NO_FORM},
      {nullptr, nullptr, 0},
  };
  struct Case {
    const char *word;
    const char *found;  // null: no match
    int positive;
  };
  // An exact name wins even when a longer one starts the same way, so "structure" is found while
  // "struc" fits two rows and finds none. A leading "no" is accepted only for rows with
  // CMS_FLAG_NO_FORM and sets positive to 0: "nover" finds "verify", but "noshow" finds nothing.
  const Case cases[] = {
      {"set", "set", 1},          {"SET", "set", 1},
      {"sh", "show", 1},          {"s", nullptr, 1},
      {"so", "source", 1},        {"structure", "structure", 1},
      {"struc", nullptr, 1},      {"nostructure", "structure", 0},
      {"NoVerify", "verify", 0},  {"nover", "verify", 0},
      {"ver", "verify", 1},       {"noshow", nullptr, 1},
      {"structure_d", "structure_depth", 1}, {"", nullptr, 1},
      {"setx", nullptr, 1},
  };
  for (const Case &c : cases) {
    int positive = -1;
    const RX_CMS_KEYWORD *row = cms_keyword_find(c.word, table, &positive);
    if (!c.found) {
      EXPECT_EQ(row, nullptr) << c.word;
      // Nothing is said about positive when no row is found, so that column is not compared for
      // these words.
      continue;
    }
    ASSERT_NE(row, nullptr) << c.word;
    EXPECT_STREQ(row->name, c.found) << c.word;
    EXPECT_EQ(positive, c.positive) << c.word;
  }
}

TEST_F(CommandLanguage, ValueParsersRequireTheWholeText) {
  int i = 0;
  float f[3] = {};
  EXPECT_EQ(cms_parse_int(" 42 ", &i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(cms_parse_int("42x", &i), -1);
  // Text that is no number is looked up as a variable, and the result again: KRV_A leads to KRV_B,
  // which leads to 7.
  setenv("KRV_A", "KRV_B", 1);
  setenv("KRV_B", "7", 1);
  EXPECT_EQ(cms_parse_int("KRV_A", &i), 0);
  EXPECT_EQ(i, 7);
  unsetenv("KRV_B");
  EXPECT_EQ(cms_parse_float3("(1, 2.5 ,3)", f), 0);
  EXPECT_FLOAT_EQ(f[1], 2.5f);
  // Three values are required, and text after the closing bracket is refused as well.
  EXPECT_EQ(cms_parse_float3("(1,2)", f), -1);
  EXPECT_EQ(cms_parse_float3("(1,2,3) z", f), -1);
  int v = -1;
  EXPECT_EQ(cms_control_value("on_always", &v), 0);
  EXPECT_EQ(v, RX_CTL_ON_ALWAYS);
  EXPECT_EQ(cms_control_value("maybe", &v), -1);
  EXPECT_STREQ(cms_control_name(3), "off_always");
  // A number outside the known values gives a printable name, not null.
  EXPECT_STREQ(cms_control_name(9), "unknown");
}

TEST_F(CommandLanguage, WordsGroupQuotesBracketsAndBlanksAroundEquals) {
  CMS_Cursor c;
  // Blanks around an equals sign do not end a word, so "a=  (1, 2)" stays whole. Quotes and
  // brackets are still on the words at this stage.
  cms_cursor_init(&c, "  a=  (1, 2) \"x y\" file = 'q r' {u v} last");
  const char *expect[] = {"a=  (1, 2)", "\"x y\"", "file = 'q r'", "{u v}", "last"};
  for (const char *e : expect) {
    char *w = cms_next_arg(&c);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, e);
  }
  EXPECT_EQ(cms_next_arg(&c), nullptr);
  cms_cursor_free(&c);
  // An array and not a literal, because the split writes into the text: afterwards word ends after
  // "file", and value leads to the part behind the equals sign with its quotes removed.
  char word[] = "file = 'q r'";
  char *end = nullptr, *value = nullptr;
  cms_split_value(word, &end, &value);
  EXPECT_STREQ(word, "file");
  EXPECT_STREQ(value, "q r");
}

TEST_F(CommandLanguage, SemicolonsSplitAndHashEndsTheText) {
  EXPECT_EQ(Run("echo a;echo b # c"), "a\nb\n");
  // A bracketed comment vanishes, and echo joins its words with single blanks however far apart
  // they were typed.
  EXPECT_EQ(Run("echo /* gone */ kept;  echo   spaced    out  "), "kept\nspaced out\n");
}

TEST_F(CommandLanguage, CaseInsensitiveCommandsAbbreviationsAndGarbage) {
  int rc = 0;
  std::string err;
  Run("SET VERIFY 2", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(RXI_cmd_inq_verify(), 2);
  // The "no" form stores 0 and the bare keyword stores 1, whatever number was set before.
  Run("set nover", &rc);
  EXPECT_EQ(RXI_cmd_inq_verify(), 0);
  Run("set ver", &rc);
  EXPECT_EQ(RXI_cmd_inq_verify(), 1);
  Run("set noverify", &rc);
  EXPECT_EQ(Run("echo x extra"), "x extra\n");
  Run("quit now", &rc, &err);  // must not end the test program
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("garbage at end of command\n"), std::string::npos);
  Run("frobnicate", &rc, &err);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("unrecognized keyword \"frobnicate\" in command \"frobnicate\"\n"),
            std::string::npos);
  Run("s x", &rc, &err);  // ambiguous
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(Run("version 7"), "version: arg = 7\n");
}

TEST_F(CommandLanguage, DefineIsVisibleToGetenvAndToExpansion) {
  int rc = -1;
  // The quotes keep the two words together as one value and are not stored with it.
  Run("define KRV_A \"hello world\"", &rc);
  EXPECT_EQ(rc, 0);
  ASSERT_NE(getenv("KRV_A"), nullptr);
  EXPECT_STREQ(getenv("KRV_A"), "hello world");
  EXPECT_EQ(Run("if defined KRV_A echo yes"), "yes\n");
  EXPECT_EQ(Run("if ! defined KRV_A echo no"), "");
  Run("def KRV_A one");
  // Both spellings expand to the same value, which is now the one the shortened "def" has put in
  // place of the first.
  EXPECT_EQ(Run("echo $KRV_A ${KRV_A}"), "one one\n");
  Run("undefine KRV_A", &rc);
  EXPECT_EQ(getenv("KRV_A"), nullptr);
  EXPECT_EQ(Run("if ! defined KRV_A echo missing"), "missing\n");
  // "not" and "!" cancel out, leaving "defined KRV_A", which is false since the variable has just
  // been removed.
  EXPECT_EQ(Run("if not !defined KRV_A echo twice-negated"), "");
  std::string err;
  Run("define", &rc, &err);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("not enough parameters\n"), std::string::npos);
}

TEST_F(CommandLanguage, IfExistsTestsTheFile) {
  dir_.Write("here.txt", "x");
  EXPECT_EQ(Run("if exists here.txt echo found"), "found\n");
  EXPECT_EQ(Run("if !exists here.txt echo found"), "");
  EXPECT_EQ(Run("if exists nothere.txt echo found"), "");
}

TEST_F(CommandLanguage, CommandFilesContinueLinesNestAndEnd) {
  // "end" leaves only the file it stands in, so the outer file goes on. $0 gives the name of the
  // running file as it was written in the command that started it.
  dir_.Write("inner.cmd", "echo inner $0\nend\necho never\n");
  dir_.Write("outer.cmd",
             "# a comment line\n"
             "echo one \\\n"
             "  two   # comment after the joined line\n"
             "source inner.cmd\n"
             "@inner.cmd\n"
             "echo after\n"
             "exit\n"
             "echo not reached\n");
  int rc = -1;
  std::string out = Run("source outer.cmd", &rc);
  EXPECT_EQ(rc, 0);
  // The inner line appears twice, once for "source" and once for "@". The continued line comes out
  // as "one two", with the blanks at the join reduced to one.
  EXPECT_EQ(out, "one two\ninner inner.cmd\ninner inner.cmd\nafter\n");
  // No file may remain current once the outermost one is done.
  EXPECT_EQ(RXI_cmd_current_file(), nullptr);
}

TEST_F(CommandLanguage, AbortStopsEveryFileBackToTheTop) {
  // Unlike "end", "abort" also leaves the files that called this one, so neither i2 nor o2 is
  // printed.
  dir_.Write("inner.cmd", "echo i1\nabort\necho i2\n");
  dir_.Write("outer.cmd", "source inner.cmd\necho o2\n");
  EXPECT_EQ(Run("source outer.cmd"), "i1\n");
  EXPECT_EQ(Run("echo fresh"), "fresh\n");  // the abort ended with its run
}

TEST_F(CommandLanguage, FailuresInAFileDoNotStopIt) {
  dir_.Write("f.cmd", "bogus\necho still\n");
  int rc = 0;
  std::string err;
  EXPECT_EQ(Run("source f.cmd", &rc, &err), "still\n");
  // The failure of the first line is still reported at the end, although the command after it
  // succeeded.
  EXPECT_EQ(rc, -1);
  Run("source missing.cmd", &rc, &err);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("process_file:  error opening input file missing.cmd: "), std::string::npos);
  Run("source", &rc, &err);
  EXPECT_NE(err.find("cms_source:  null file name illegal:\n    \"source\"\n"), std::string::npos);
}

TEST_F(CommandLanguage, InitRunsTheDefaultFilesQuietlyOrTheNamedOne) {
  int rc = -1;
  std::string err;
  // Default files that do not exist are passed over without a message or an error result.
  EXPECT_EQ(Run("init", &rc, &err), "");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(err, "");
  dir_.Write("rxsinit.rxc", "echo rxc\n");
  dir_.Write("rxsinit.cmd", "echo cmd\n");
  // When both default files exist both run, the .rxc one first.
  EXPECT_EQ(Run("init"), "rxc\ncmd\n");
  dir_.Write("mine.cmd", "echo mine\n");
  dir_.Write("pre.cmd", "echo pre\n");
  setenv("RX_CMD_FILE", "mine.cmd", 1);
  setenv("RXS_CMD_FILE_PRE", "pre.cmd", 1);
  // Naming a main file replaces the defaults: rxsinit.rxc and rxsinit.cmd are still there but
  // print nothing.
  EXPECT_EQ(Run("init", &rc), "pre\nmine\n");
  EXPECT_EQ(rc, 0);
  // A named file that is missing is reported.
  setenv("RX_CMD_FILE", "gone.cmd", 1);
  Run("init", &rc, &err);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(err.find("error opening input file gone.cmd"), std::string::npos);
  unsetenv("RX_CMD_FILE");
  unsetenv("RXS_CMD_FILE_PRE");
}

TEST_F(CommandLanguage, InitRunsThePostFileAfterTheMainOne) {
  // "init" runs $RXS_CMD_FILE_PRE, $RX_CMD_FILE and
  // $RXS_CMD_FILE_POST in this order, each expanded into its alternatives,
  // and stops when a file aborts.
  dir_.Write("rxsinit.rxc", "echo rxc\n");
  dir_.Write("pre.cmd", "echo pre\n");
  dir_.Write("post.cmd", "echo post\n");
  dir_.Write("post2.cmd", "echo post2\n");
  dir_.Write("stop.cmd", "echo stop\nabort\necho unreached\n");
  // Braces list several files to run in turn, and a variable inside the text is expanded before
  // the file is opened. A missing named file gives -1 without undoing the output of the others,
  // whereas an abort counts as a normal end with 0, even in the first file, where it keeps the
  // main one from running too.
  const struct {
    const char *pre, *main, *post;  // null: unset
    std::string out;
    int rc;
    const char *err;  // a piece of the error output, or null for none
  } cases[] = {
      {nullptr, nullptr, "post.cmd", "rxc\npost\n", 0, nullptr},
      {"pre.cmd", nullptr, "post.cmd", "pre\nrxc\npost\n", 0, nullptr},
      {nullptr, nullptr, "{post.cmd,post2.cmd}", "rxc\npost\npost2\n", 0, nullptr},
      {nullptr, nullptr, "$(KRV_A)", "rxc\npost2\n", 0, nullptr},  // KRV_A=post2.cmd
      // A named post file that is missing is reported; the others still run.
      {"pre.cmd", nullptr, "gone.cmd", "pre\nrxc\n", -1, "error opening input file gone.cmd"},
      // An abort in the main file stops the post file from running.
      {nullptr, "stop.cmd", "post.cmd", "stop\n", 0, nullptr},
      {"stop.cmd", nullptr, "post.cmd", "stop\n", 0, nullptr},
  };
  setenv("KRV_A", "post2.cmd", 1);
  for (const auto &c : cases) {
    const char *names[] = {"RXS_CMD_FILE_PRE", "RX_CMD_FILE", "RXS_CMD_FILE_POST"};
    const char *values[] = {c.pre, c.main, c.post};
    // Null entries are unset explicitly, or a value from the row before would still be in force.
    for (int i = 0; i < 3; i++) {
      if (values[i]) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    }
    int rc = 99;
    std::string err;
    EXPECT_EQ(Run("init", &rc, &err), c.out) << c.post;
    EXPECT_EQ(rc, c.rc) << c.post;
    if (c.err) EXPECT_NE(err.find(c.err), std::string::npos) << c.post << "\n" << err;
    else EXPECT_EQ(err, "") << c.post;
  }
  for (const char *v : {"RXS_CMD_FILE_PRE", "RX_CMD_FILE", "RXS_CMD_FILE_POST"}) unsetenv(v);
}

TEST_F(CommandLanguage, LongCommandStringsRunWhole) {
  // Neither a command string nor a line of a file may be cut at this length, and the command after
  // the semicolon must still run.
  std::string word(1500, 'w');
  EXPECT_EQ(Run("echo " + word + ";echo tail"), word + "\ntail\n");
  dir_.Write("long.cmd", "echo " + word + " end\n");
  EXPECT_EQ(Run("source long.cmd"), word + " end\n");
}

TEST_F(CommandLanguage, VerifyEchoesFileCommands) {
  dir_.Write("v.cmd", "echo hi\n");
  std::string out = Run("set verify 1;source v.cmd");
  // With verify on, a file is framed by a start and an end line, and each command is printed
  // before its own output, hence "hi" right after "echo hi".
  EXPECT_NE(out.find("[ processing file v.cmd ]\n"), std::string::npos);
  EXPECT_NE(out.find("echo hi\nhi\n"), std::string::npos);
  EXPECT_NE(out.find("[ end of file for v.cmd ]\n\n"), std::string::npos);
}

TEST_F(CommandLanguage, SelfSourcingFilesStopAtTheNestingLimit) {
  // Through "$0" and through each other: both end with an error, not a crash.
  dir_.Write("self.cmd", "echo level\n@$0\n");
  dir_.Write("ping.cmd", "source pong.cmd\n");
  dir_.Write("pong.cmd", "source ping.cmd\n");
  // self.cmd prints once per level and then calls itself, so 32 levels print 32 lines and the next
  // one is refused. The ping and pong files contain no echo, so for them only the error shows that
  // the limit was reached.
  const struct {
    const char *command;
    size_t levels;  // echoes printed
  } cases[] = {{"source self.cmd", 32}, {"source ping.cmd", 0}};
  for (const auto &c : cases) {
    int rc = 0;
    std::string err;
    std::string out = Run(c.command, &rc, &err);
    EXPECT_EQ(rc, -1) << c.command;
    size_t echoes = 0;
    for (size_t p = out.find("level\n"); p != std::string::npos; p = out.find("level\n", p + 1))
      echoes++;
    EXPECT_EQ(echoes, c.levels) << c.command;
    EXPECT_NE(err.find("process_file:  command files nested more than 32 deep: "),
              std::string::npos)
        << c.command;
    // The refusal must unwind all the open levels and leave no stop state behind, or the next
    // command would not run.
    EXPECT_EQ(RXI_cmd_current_file(), nullptr);
    EXPECT_EQ(Run("echo fresh"), "fresh\n");
  }
}

TEST_F(CommandLanguage, OverlongFileLinesAreRefusedAndTheFileGoesOn) {
  // One line with no end longer than the cap, joined from continuations too.
  std::string huge = "echo " + std::string(70000, 'x');
  // Each half would fit alone; joined they come to about 80000 characters, so the length has to be
  // checked on the whole command and not on each line read.
  std::string joined = "echo " + std::string(40000, 'y') + "\\\n" + std::string(40000, 'z');
  dir_.Write("huge.cmd", huge + "\necho after\n");
  dir_.Write("joined.cmd", joined + "\necho after\n");
  for (const char *file : {"huge.cmd", "joined.cmd"}) {
    int rc = 0;
    std::string err;
    // The output is exactly "after": the long command prints nothing, no rest of it is run as a
    // command, and reading goes on at the next line. The result is -1 all the same.
    EXPECT_EQ(Run(std::string("source ") + file, &rc, &err), "after\n") << file;
    EXPECT_EQ(rc, -1) << file;
    EXPECT_NE(err.find("command too long - unable to allocate dynamic memory\n"),
              std::string::npos)
        << file;
  }
  // Just below the cap still runs.
  std::string fits = "echo " + std::string(65000, 'f');
  dir_.Write("fits.cmd", fits + "\n");
  EXPECT_EQ(Run("source fits.cmd"), std::string(65000, 'f') + "\n");
}

// Starts at -1 so that the 0 checked below can only come from a call of RecordExit.
int g_exit_status = -1;
void RecordExit(int status) { g_exit_status = status; }

TEST_F(CommandLanguage, QuitCallsTheExitFunctionAndStopsLikeAbort) {
  // RecordExit returns, unlike a real exit, so control comes back to the interpreter. Quit must
  // then stop the rest of the file and also the "echo outer" waiting behind the semicolon.
  RXI_cmd_set_exit_fn(RecordExit);
  dir_.Write("q.cmd", "echo before\nquit\necho after\n");
  EXPECT_EQ(Run("source q.cmd;echo outer"), "before\n");
  EXPECT_EQ(g_exit_status, 0);
  // With null the program really ends again, which the child process below depends on to finish
  // with status 0. There "qu" is enough to name quit.
  RXI_cmd_set_exit_fn(nullptr);
  EXPECT_EXIT(RX_cmd_execute("echo bye;qu"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
