// The toolkit demo headless on an input script: every key of the script
// reaches the raw key hook, and every character the key table, at the frame
// the script names, with Shift and Caps Lock deciding the letters; the close
// button ends the run through the shutdown with status 0.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "krv_testing.h"

namespace {

// ASSERT needs a function returning void. When it fails it leaves only this helper: the test is
// marked as failed, but the caller goes on.
void WriteText(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// Returns the command's exit status, or -1 when there was no normal exit; -1 cannot be mistaken
// for a real status, which lies between 0 and 255.
int RunShell(const std::string &cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The demo's "frame N: ..." lines.
std::vector<std::string> FrameLines(const std::string &out) {
  // Other output is dropped, so the demo may print more without breaking the comparison; the order
  // of the kept lines is preserved.
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("frame ", 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace

// Each script line starts with the frame at which its event is due. Caps Lock goes on at frame 9,
// so B without Shift gives 66 (a capital) at frame 10, while C with Shift gives 99 (a small
// letter). At frame 7, before Caps Lock, Shift and A give the capital 65.
TEST(ToolkitDemo, ScriptedRunShowsEveryCallAtItsFrame) {
  krv_test::ScratchDir dir;
  std::string script = dir.File("input.txt");
  WriteText(script,
                      "3 move 10 10\n"
                      "4 button left down\n"
                      "5 button left up\n"
                      "6 button middle down\n"
                      "6 button middle up\n"
                      "7 key down Shift\n"
                      "7 key down A\n"
                      "8 key up A\n"
                      "8 key up Shift\n"
                      "9 key down CapsLock\n"
                      "9 key up CapsLock\n"
                      "10 key down B\n"
                      "10 key down Shift\n"
                      "10 key down C\n"
                      "11 key up C\n"
                      "11 key up Shift\n"
                      "11 key up B\n"
                      "12 char 233\n"
                      "13 focus out\n"
                      "14 focus in\n"
                      "15 key down Right\n"
                      "16 close\n");
  std::string out_file = dir.File("out.txt"), err_file = dir.File("err.txt");
  // The two streams go to separate files: standard output is compared line by line, and standard
  // error is searched for failures and shown when a check fails.
  int rc = RunShell("env KROVANE_DISPLAY=0 KROVANE_INPUT_SCRIPT='" + script + "' '" KRV_TOOLKIT_DEMO
                    "' >'" + out_file + "' 2>'" + err_file + "'");
  std::string err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 0) << err;
  // A key press reaches the hook first, then its character goes to the key table and to the hook
  // as 513. The bare character 233 has no key of its own, and Right has no character. The mouse
  // move and the focus changes print no line, and the close at frame 16 shows as the shutdown at
  // frame 17.
  const std::vector<std::string> expect = {
      "frame 2: toolkit demo ready",
      "frame 4: hook 103 1",
      "frame 5: hook 103 0",
      "frame 6: hook 102 1",
      "frame 6: hook 102 0",
      "frame 7: hook 6 1",
      "frame 7: hook 11 1",
      "frame 7: key table 65",
      "frame 7: hook 513 65",
      "frame 8: hook 11 0",
      "frame 8: hook 6 0",
      "frame 9: hook 4 1",
      "frame 9: hook 4 0",
      "frame 10: hook 36 1",
      "frame 10: key table 66",
      "frame 10: hook 513 66",
      "frame 10: hook 6 1",
      "frame 10: hook 28 1",
      "frame 10: key table 99",
      "frame 10: hook 513 99",
      "frame 11: hook 28 0",
      "frame 11: hook 6 0",
      "frame 11: hook 36 0",
      "frame 12: key table 233",
      "frame 12: hook 513 233",
      "frame 15: hook 80 1",
      "frame 17: shutdown",
  };
  EXPECT_EQ(FrameLines(krv_test::ReadFile(out_file)), expect) << err;
  // A failure reported on standard error counts even when the exit status is 0.
  EXPECT_EQ(err.find("failed"), std::string::npos) << err;
}

TEST(ToolkitDemo, CommittedHeadlessScriptReadsCleanly) {
  // Every line of the script the README's run uses is a good one.
  krv_test::ScratchDir dir;
  std::string err_file = dir.File("err.txt");
  std::string script = krv_test::ReadFile(KRV_DEMO_SCRIPT);
  // An empty script would pass the checks below without a single line being tried.
  ASSERT_FALSE(script.empty());
  EXPECT_NE(script.find("close"), std::string::npos);
  // A run bounded to its first frames still reads the whole file.
  int rc = RunShell("env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=6 KROVANE_INPUT_SCRIPT='" KRV_DEMO_SCRIPT
                    "' '" KRV_TOOLKIT_DEMO "' >/dev/null 2>'" + err_file + "'");
  std::string err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 0) << err;
  // The variable's name on standard error is taken as a complaint about the script.
  EXPECT_EQ(err.find("KROVANE_INPUT_SCRIPT"), std::string::npos) << err;
}

TEST(ToolkitDemo, UnknownArgumentEndsBeforeTheWindowOpens) {
  krv_test::ScratchDir dir;
  std::string err_file = dir.File("err.txt");
  // The frame limit ends the run even if the argument were accepted; the status would then not be
  // the 2 expected here.
  int rc = RunShell("env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=3 '" KRV_TOOLKIT_DEMO
                    "' --no-smoke >/dev/null 2>'" + err_file + "'");
  std::string err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 2) << err;
  EXPECT_NE(err.find("unknown argument --no-smoke (known: --no-effects)"), std::string::npos) << err;
}
