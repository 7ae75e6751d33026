#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dd_public.h"
#include "g_track.h"
#include "fe_public.h"
#include "g_t97.h"
#include "krv_testing.h"

namespace {

class CwdGuard {
 public:
  CwdGuard() {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) saved_ = buf;
  }
  ~CwdGuard() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
    }
  }

 private:
  std::string saved_;
};

TEST(DemoLanguage, ScramblingMatchesLiteralBytes) {
  std::vector<uint8_t> out;
  DD_scramble_language("A\r\n*", &out);
  // 'A' 0x41 -> 0x41 -> ~ = 0xBE; CR 0x0D -> bit 3 to 7: 0x85 -> 0x7A;
  // LF 0x0A -> 0x82 -> 0x7D; '*' 0x2A -> 0xA2 -> 0x5D.
  EXPECT_EQ(out, (std::vector<uint8_t>{0xBE, 0x7A, 0x7D, 0x5D}));
  DD_scramble_language("A", &out);  // the end mark is added when missing
  EXPECT_EQ(out, (std::vector<uint8_t>{0xBE, 0x5D}));
  DD_scramble_language(std::string("\xff\x08\x80", 3), &out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x7F, 0xF7, 0x5D}));
}

// The tree read back through the game's own language and bank readers.
TEST(DemoTree, GameReadsTheLanguageAndTheBank) {
  krv_test::ScratchDir root;
  std::string dir = root.File("demo/data");  // a missing parent is created
  ASSERT_EQ(DD_write_tree(dir.c_str()), 0);
  CwdGuard cwd;
  ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
  ASSERT_EQ(ChooseLanguage(), 1);
  EXPECT_EQ(GetLanguage(), 1);
  ASSERT_EQ(TextCount(), DD_english_text_count());
  EXPECT_STREQ(TextByIndex(0), "TIME BONUS");
  EXPECT_STREQ(TextByIndex(1), "+%d SECONDS");
  EXPECT_STREQ(TextByIndex(2), "TEXT 2");
  // The mission texts name what wins the level: Prairie's buoys and the
  // portal they open, Water's nuke tokens; the tokens' own messages exist.
  EXPECT_STREQ(TextByIndex(42), "PRAIRIE:\r\nCOLLECT THE FIVE BUOYS,\r\nTHEN REACH THE PORTAL");
  EXPECT_STREQ(TextByIndex(46), "WATER:\r\nCOLLECT THE FIVE NUKE TOKENS\r\nTO ARM THE NUKE");
  for (int token = 34; token <= 41; token++) {
    ASSERT_NE(TextByIndex(token), nullptr);
    EXPECT_NE(std::string(TextByIndex(token)), "TEXT " + std::to_string(token));
  }
  EXPECT_STREQ(TextByIndex(148), "HALL OF FAME");
  EXPECT_EQ(TextByIndex(149), nullptr);
  // Each level's mission text (42 + level) and hall-of-fame title (143 +
  // level) name that level, and the level menu's network names agree.
  const char *const level_names[5] = {"PRAIRIE", "TUNNEL", "CANYON", "CHICAGO", "WATER"};
  for (int level = 0; level < 5; level++) {
    const std::string mission = TextByIndex(42 + level);
    EXPECT_EQ(mission.rfind(std::string(level_names[level]) + ":", 0), 0u) << mission;
    EXPECT_STREQ(TextByIndex(143 + level), level_names[level]);
  }
  EXPECT_STREQ(TextByIndex(131), "WATER");
  FreeLanguage();

  // Prairie's tour: the camera and one PLAYER track.
  Metatrack *tour = LoadMetatrack("..\\track\\PRATRK00.mtk");
  ASSERT_NE(tour, nullptr);
  EXPECT_EQ(tour->TrackCount, 2);
  EXPECT_EQ(tour->Tracks[1].KindLevel, TRACK_KIND_PLAYER);
  MetatrackFree(tour);
  std::free(tour);

  struct Seen {
    std::vector<std::string> names;
    std::vector<int> sizes;
  } seen;
  FILE *f = fopen((dir + "/junk/junk.t97").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int n = T97ReadBank(f, "junk.t97",
                      [](const char *name, const RX_Image *image, void *user) {
                        auto *s = static_cast<Seen *>(user);
                        s->names.push_back(name);
                        s->sizes.push_back(int(image->width) * int(image->height));
                        return 0;
                      },
                      &seen);
  fclose(f);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"checker", "ramp", "camo", "ALPHABET", "FSM000",
                                                  "TRACER", "SCORCH", "FLAME", "BEAM"}));
  EXPECT_EQ(seen.sizes, (std::vector<int>{64 * 64, 64 * 64, 32 * 32, 128 * 128, 32 * 32, 32 * 32,
                                          32 * 32, 32 * 32, 32 * 32}));
}

TEST(DemoTree, UnwritablePlaceIsReported) {
  krv_test::ScratchDir root;
  root.Write("file", "x");
  krv_test::CaptureStreams cap;
  EXPECT_EQ(DD_write_tree(root.File("file/below").c_str()), -1);
  cap.Stop();
  EXPECT_NE(cap.Err().find("cannot create"), std::string::npos);
}

int RunShell(const std::string &cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The builder program, then the game program on its tree, as the demo
// script runs them.
TEST(DemoTree, GameProgramRunsOnTheTree) {
  krv_test::ScratchDir root;
  std::string dir = root.File("data"), frames = root.File("frames");
  ASSERT_EQ(RunShell("'" KRV_MAKE_DEMO_DATA "' '" + dir + "' >/dev/null"), 0);
  ASSERT_EQ(RunShell("mkdir -p '" + frames + "'"), 0);
  std::string err_file = root.File("stderr.txt");
  int rc = RunShell("cd '" + dir + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50 KROVANE_MAX_FRAMES=660 "
               "KROVANE_INPUT_SCRIPT='" KRV_DEMO_INPUT "' "
               "'KROVANE_FRAME_DUMP=" + frames + "' '" KRV_GAME_PROGRAM "' >/dev/null 2>'" +
               err_file + "'");
  std::string err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_GE(krv_test::CountGameFrames(frames), 650) << err;
  EXPECT_EQ(err.find("kvchoice.lgn is missing"), std::string::npos) << err;
  EXPECT_EQ(err.find("kv_eng.lgn is missing"), std::string::npos) << err;
  EXPECT_EQ(err.find("junk.t97"), std::string::npos) << err;  // the bank loads
  // Prairie, chosen in the level menu by the run command's script, is in
  // play: its frames show its world, not the clear colour (ImageMagick
  // counts a frame's colours). The most colourful of several frames of the
  // drive is taken. The game runs on the frame clock (20 frames a second of
  // game time), so a busy machine reaches the same frames.
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    std::string count_file = root.File("colours.txt");
    int most = 0;
    for (const char *frame : {"000500", "000550", "000600", "000650"}) {
      ASSERT_EQ(RunShell("identify -format %k '" + frames + "/glide_board0_frame" + frame +
                         ".png' >'" + count_file + "'"),
                0);
      most = std::max(most, std::atoi(krv_test::ReadFile(count_file).c_str()));
    }
    EXPECT_GT(most, 20);
  }
}

// The Chicago run of the demo script: the level menu's last cell, opened by
// the typed code, then driving; a frame in play shows the city. On the
// frame clock, like the run before.
TEST(DemoTree, GameProgramPlaysChicago) {
  krv_test::ScratchDir root;
  std::string dir = root.File("data"), frames = root.File("frames");
  ASSERT_EQ(RunShell("'" KRV_MAKE_DEMO_DATA "' '" + dir + "' >/dev/null"), 0);
  ASSERT_EQ(RunShell("mkdir -p '" + frames + "'"), 0);
  std::string err_file = root.File("stderr.txt");
  int rc = RunShell("cd '" + dir + "/run' && env KROVANE_DISPLAY=0 KROVANE_FRAME_CLOCK=50 KROVANE_MAX_FRAMES=460 "
                    "KROVANE_INPUT_SCRIPT='" KRV_CHICAGO_INPUT "' "
                    "'KROVANE_FRAME_DUMP=" + frames + "' '" KRV_GAME_PROGRAM "' >/dev/null 2>'" +
                    err_file + "'");
  std::string err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_GE(krv_test::CountGameFrames(frames), 450) << err;
  for (const char *bad : {"could not import", "is missing", "has no part"})
    EXPECT_EQ(err.find(bad), std::string::npos) << bad << "\n" << err;
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    std::string count_file = root.File("colours.txt");
    int most = 0;  // the most colourful of several frames of the drive
    for (const char *frame : {"000250", "000300", "000350", "000400", "000450"}) {
      ASSERT_EQ(RunShell("identify -format %k '" + frames + "/glide_board0_frame" + frame +
                         ".png' >'" + count_file + "'"),
                0);
      most = std::max(most, std::atoi(krv_test::ReadFile(count_file).c_str()));
    }
    EXPECT_GT(most, 20);
  }
}

// The game program with "-debug" on the tree: the common load runs through
// the bank and every shared model, and nothing is named missing.
TEST(DemoTree, DebugRunLoadsTheCommonData) {
  krv_test::ScratchDir root;
  std::string dir = root.File("data");
  ASSERT_EQ(RunShell("'" KRV_MAKE_DEMO_DATA "' '" + dir + "' >/dev/null"), 0);
  std::string out_file = root.File("stdout.txt"), err_file = root.File("stderr.txt");
  int rc = RunShell("cd '" + dir + "/run' && env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=2 '"
                    KRV_GAME_PROGRAM "' -debug >'" + out_file + "' 2>'" + err_file + "'");
  std::string out = krv_test::ReadFile(out_file), err = krv_test::ReadFile(err_file);
  EXPECT_EQ(rc, 0) << err;
  size_t load = out.find("LOAD COMMON JUNK"), bank = out.find("BANK junk.t97"),
         ok = out.find("LoadCommon OK");
  ASSERT_NE(load, std::string::npos) << out;
  ASSERT_NE(bank, std::string::npos) << out;
  ASSERT_NE(ok, std::string::npos) << out << err;
  EXPECT_LT(load, bank);
  EXPECT_LT(bank, ok);
  for (const char *bad : {"could not import", "is missing", "has no part", "cannot be"})
    EXPECT_EQ(err.find(bad), std::string::npos) << bad << "\n" << err;
}

TEST(DemoTool, NoDirectoryIsAUsageError) {
  EXPECT_EQ(RunShell("'" KRV_MAKE_DEMO_DATA "' 2>/dev/null"), 2);
}

}  // namespace
