/*
 * Tests start-up in three ways: the option parser and the language choice called directly, WinMain
 * run inside the test process, and the built program run as a child through the shell. Settings,
 * language, environment and the exit hook belong to the whole process, so tests that change them
 * also put them back. Where an exit is expected in this process, a hook records the status and
 * returns, and the code after the exit call keeps running.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fe_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "win32.h"

namespace {

// The exit hooks below are lambdas without captures, so the statuses they receive are kept in this
// static list. Tests clear it before use.
std::vector<int> &Exits() {
  static std::vector<int> e;
  return e;
}

// One command line and the settings expected after it. A level of -1 means that no option chose
// one.
struct ParseCase {
  std::vector<const char *> args;
  int level;
  float zoom;
  float msx, msy, myf;
  int port, arcade, record;
};

// Puts a stand-alone first argument in the program name's place, so the options start at index 1
// as they do in main. The casts only drop const: the arguments are string literals, and the parser
// must not write to them.
int Parse(std::vector<const char *> args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>("--"));
  for (const char *a : args) argv.push_back(const_cast<char *>(a));
  return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(GameCommandLine, OptionsTable) {
  // Zoom is given in hundredths and held to 10..999: 5 becomes 0.10 and 5000 becomes 9.99. "-w"
  // taken as a number is 0, hence 0.10 as well. A negative mouse value divides: -4 gives 1/4 =
  // 0.25 and -10 gives 0.1, while 30 is cut to 10. After "-p -c" the level is 2, that of the later
  // option. "-P", "x" and "w" change nothing, so case and the dash both count.
  const ParseCase cases[] = {
      {{}, -1, 1.0f, 1.0f, 1.0f, 1.0f, 0x3F8, 0, 0},
      {{"-zoom", "5"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0},
      {{"-zoom", "5000"}, -1, 9.99f, 1, 1, 1, 0x3F8, 0, 0},
      {{"-zoom"}, -1, 1.0f, 1, 1, 1, 0x3F8, 0, 0},
      {{"-msx", "-4", "-msy", "0"}, -1, 1, 0.25f, 0.0f, 1, 0x3F8, 0, 0},
      {{"-msx", "30", "-msy", "-10"}, -1, 1, 10.0f, 0.1f, 1, 0x3F8, 0, 0},
      {{"-p", "-c"}, 2, 1, 1, 1, 1, 0x3F8, 0, 0},
      {{"-P", "x", "w"}, -1, 1, 1, 1, 1, 0x3F8, 0, 0},
      {{"-h", "-com2", "-minvert"}, 3, 1, 1, 1, -1.0f, 0x2F8, 0, 0},
      {{"-t", "-com3", "-brannoc", "-record"}, 1, 1, 1, 1, 1, 0x3E8, 1, 1},
      // A value is taken as the value even when it looks like an option.
      {{"-zoom", "-w"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0},
  };
  for (const ParseCase &c : cases) {
    GAME_reset_settings();
    // Both start at the opposite of what is expected, so even the empty command line must be seen
    // to set them.
    CdMusicOn = 1;
    SoundOn = 0;
    EXPECT_EQ(Parse(c.args), 0);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(StartLevel, c.level) << what;
    EXPECT_FLOAT_EQ(ZoomFactor, c.zoom) << what;
    EXPECT_FLOAT_EQ(MouseSensitivityX, c.msx) << what;
    EXPECT_FLOAT_EQ(MouseSensitivityY, c.msy) << what;
    EXPECT_FLOAT_EQ(MouseYFactor, c.myf) << what;
    EXPECT_EQ(MotionPortBase, c.port) << what;
    EXPECT_EQ(ArcadeMode, c.arcade) << what;
    EXPECT_EQ(RecordMode, c.record) << what;
    EXPECT_EQ(CdMusicOn, 0);
    EXPECT_EQ(SoundOn, 1);
  }
  GAME_reset_settings();
  Parse({"-sbflip", "-right", "-mmx", "-lobby", "-gci", "-debug"});
  EXPECT_EQ(StickFlip, 1);
  EXPECT_EQ(ScreenPosition, 3);
  EXPECT_EQ(BillboardMode, 3);
  EXPECT_EQ(LobbyStart, 1);
  EXPECT_EQ(InputKind, 2);
  EXPECT_EQ(DebugPrints, 1);
  GAME_reset_settings();
}

TEST(GameCommandLine, QuestionMarkPrintsUsageAndEnds) {
  Exits().clear();
  // The hook returns instead of ending the process, so Parse comes back and the printed text can
  // be read.
  GAME_set_exit([](int s) { Exits().push_back(s); });
  krv_test::CaptureStreams cap;
  Parse({"-?"});
  // Stopped before the checks, so that a failure message goes to the real streams and not into the
  // captured text.
  cap.Stop();
  GAME_set_exit(nullptr);
  ASSERT_EQ(Exits(), std::vector<int>{0});
  EXPECT_EQ(cap.Out(),
            " USAGE : ravik [options]\n\t-? : help\n\t-bilboard : play the Krovane bilboard\n"
            "\t-brannoc : motion base control for Brannoc Inc.\n\t-gci    : gci arcade joystick "
            "control\n \t-com1-3\t: select com port (motion base)\n\t-debug  : additional prints "
            "for debug\n\t-zoom [nb]: ( nb = 10 -> 999 ) Change zoom setting ( 100 = default ) \n"
            "\t-minvert: Invert mouse Y\n\t-mxs [-10.0 to 10.0] : Mouse sensitivity in X\n"
            "\t-mys [-10.0 to 10.0] : Mouse sensitivity in Y\n");
}

TEST(GameLanguage, ChoiceAndTexts) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  game_test::CwdGuard cwd;
  // The program works from the bin directory of the data tree, so the test moves there; the guard
  // is declared after the scratch directory and thus ends before it.
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  ASSERT_EQ(ChooseLanguage(), 1);
  EXPECT_EQ(GetLanguage(), 1);
  ASSERT_EQ(TextCount(), 2);
  EXPECT_STREQ(TextByIndex(0), "START");
  EXPECT_STREQ(TextByIndex(1), "LINE\r\nTWO");
  // An index equal to the count and a negative one both give null.
  EXPECT_EQ(TextByIndex(2), nullptr);
  EXPECT_EQ(TextByIndex(-1), nullptr);
  FreeLanguage();

  // An unknown letter fails just like a known language without its texts, and no language is left
  // chosen.
  root.Write("junk/kvchoice.lgn", "X");
  krv_test::CaptureStreams cap;
  EXPECT_EQ(ChooseLanguage(), 0);
  root.Write("junk/kvchoice.lgn", "F");  // French texts are not there
  EXPECT_EQ(ChooseLanguage(), 0);
  cap.Stop();
  EXPECT_NE(cap.Err().find("kv_fre.lgn"), std::string::npos);
  EXPECT_EQ(GetLanguage(), 0);
}

TEST(GameStart, MissingChoiceFileOrComEndsWithStatusZero) {
  krv_test::ScratchDir root;
  // Built without the choice file, which the first WinMain call must report.
  game_test::MakeDataDir(root, false);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  Exits().clear();
  GAME_set_exit([](int s) { Exits().push_back(s); });
  krv_test::CaptureStreams cap;
  EXPECT_EQ(WinMain(nullptr, nullptr, "-p", 1), 0);
  // With the choice in place the second run gets past the language and reaches the failing COM
  // start. The unclosed quote on its command line must not end it sooner.
  root.Write("junk/kvchoice.lgn", "E");
  W32_test_fail_co_initialize(true);
  EXPECT_EQ(WinMain(nullptr, nullptr, "\"unbalanced", 1), 0);
  W32_test_fail_co_initialize(false);
  cap.Stop();
  GAME_set_exit(nullptr);
  FreeLanguage();
  // One exit with status 0 from each run.
  EXPECT_EQ(Exits(), (std::vector<int>{0, 0}));
  EXPECT_NE(cap.Err().find("kvchoice.lgn is missing"), std::string::npos);
  EXPECT_NE(cap.Err().find("COM could not be started"), std::string::npos);
  // A COM start that failed must not be undone as well; that would leave the depth at other than
  // 0.
  EXPECT_EQ(W32_test_com_depth(), 0);
}

// The whole program in this process: start-up, three frames, shutdown.
TEST(GameStart, InitFramesAndShutdownInOrder) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  krv_test::FakeClock fake;
  // WinMain does not return between frames, so the test cannot move the fake clock itself; it
  // steps on by 1000000 ns, one millisecond, at a time.
  PLAT_clock_set_auto_step(1000000);
  // Makes the main loop end by itself. It is unset after the run, or later tests would be cut
  // short too.
  PLAT_env_set("KROVANE_MAX_FRAMES", "3");
  W32_test_reset_debug_output();
  game_test::StartTrace();
  krv_test::CaptureStreams cap;
  int status = WinMain(nullptr, nullptr, "-c -zoom 150", 1);
  cap.Stop();
  game_test::StopTrace();
  PLAT_env_set("KROVANE_MAX_FRAMES", nullptr);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(StartLevel, 2);
  EXPECT_FLOAT_EQ(ZoomFactor, 1.5f);
  // The GL library has eight light slots and the sun holds one: the light
  // loop stops at the first local light that cannot be made.
  EXPECT_EQ(LocalLightCount, 7);
  EXPECT_GE(FrameCount, 3);
  const std::vector<std::string> order = {
      "UserInit", "channel", "camera", "lights", "InitLevelTable", "BuildBindingLabels",
      "LoadCommonJunk", "InitVehicleA", "InitCountDownObject", "InitHud3D", "UpdateFieldOfView",
      "EffectsInit", "AnisListReset", "BuildPcNodes", "InitKeyNames", "UserInit done",
      // first frame
      "SoundInit", "LoadSoundBank", "ForceFeedbackInit", "ForceEffectPlay 8 0.0",
      "level Begin", "Load Canyon", "LoadMetatracks",
      // shutdown
      "UserShutdown", "level Reset", "Reset Canyon", "ResetLevelScene", "ForceFeedbackShutdown",
      "StopCd", "SoundShutdown", "level Unload", "Unload Canyon", "FreeMetatracks",
      "PurgeLevelTextures", "PurgeLevelMaterials", "BankFreeAll", "UnloadCommonJunk",
      "UnloadSoundBanks", "HallOfFameSave", "OptionsFile", "SetCdVolume", "CoUninitialize",
      "GlideActivate 0"};
  // Each search begins one past the previous match, so the steps must appear in this order, with
  // other trace entries allowed between them. The assertion has to be fatal: going on from -1
  // would set the start back to 0 and let later steps match earlier entries.
  int at = 0;
  for (const std::string &step : order) {
    int i = game_test::Find(step, at);
    ASSERT_GE(i, 0) << step << " missing or out of order";
    at = i + 1;
  }
  EXPECT_EQ(game_test::Find("level Init"), -1);  // the tracks could not be loaded
  EXPECT_NE(cap.Out().find("Krovane V1.2"), std::string::npos);
  EXPECT_NE(std::string(W32_test_debug_output()).find("Exiting..."), std::string::npos);
  // Both counts are back at 0, so each COM start and cursor change made on the way in was undone
  // on the way out.
  EXPECT_EQ(W32_test_com_depth(), 0);
  EXPECT_EQ(W32_test_cursor_count(), 0);
}

// Runs the built program in `dir` with the display off and the extra NAME=value settings. Its
// error output goes through stderr.txt in that directory into *err. Returns the exit status, or -1
// if the program did not exit normally, for instance when a signal ended it. Paths and settings
// stand in single quotes in the shell command, so spaces are fine but they must not contain a
// single quote.
int RunProgram(const std::string &dir, const std::vector<std::string> &env, std::string *err) {
  std::string cmd = "cd '" + dir + "' && env KROVANE_DISPLAY=0";
  for (const std::string &e : env) cmd += " '" + e + "'";
  cmd += " '" KRV_GAME_PROGRAM "' 2>'" + dir + "/stderr.txt' >/dev/null";
  int rc = std::system(cmd.c_str());
  *err = krv_test::ReadFile(dir + "/stderr.txt");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Counts the frames an independent decoder reads as whole 640x480 images;
// a frame it cannot read, or of another size, fails the test.
int CountFiles(const std::string &dir) {
  int n = 0;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      // The length is tested first because size() - 4 would wrap round for shorter names such as
      // "." and "..".
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
      int w = 0, h = 0;
      std::string rgb;
      std::string why = krv_test::DecodePng(dir + "/" + name, &w, &h, &rgb);
      EXPECT_EQ(why, "");
      EXPECT_EQ(w, 640) << name;
      EXPECT_EQ(h, 480) << name;
      if (why.empty() && w == 640 && h == 480) n++;
    }
    closedir(d);
  }
  return n;
}

TEST(GameProgram, RunsHeadlessForSomeFramesAndDumpsThem) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  std::string frames = root.File("frames");
  ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
  std::string err;
  EXPECT_EQ(RunProgram(root.File("bin"),
                       {"KROVANE_MAX_FRAMES=4", "KROVANE_FRAME_DUMP=" + frames}, &err), 0)
      << err;
  EXPECT_GE(CountFiles(frames), 4);
  EXPECT_NE(err.find("burn.flt"), std::string::npos);  // missing data is named
}

TEST(GameProgram, WithoutDataSaysWhatIsMissingAndEnds) {
  krv_test::ScratchDir root;
  std::string err;
  // The scratch directory is empty, so the start fails at the choice file; the status is 0 even
  // so, and only the error text tells the cases apart.
  EXPECT_EQ(RunProgram(root.Path(), {}, &err), 0);
  EXPECT_NE(err.find("kvchoice.lgn is missing"), std::string::npos) << err;
}

}  // namespace
