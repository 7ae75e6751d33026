#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fe_public.h"
#include "game_public.h"
#include "glide_testhooks.h"
#include "lvl_public.h"
#include "rx_lsr_public.h"
#include "rx_draw_public.h"
#include "game_start_public.h"
#include "start_test_support.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "r_public.h"
#include "win32.h"

namespace {

std::vector<int> &Exits() {
  static std::vector<int> e;
  return e;
}

struct ParseCase {
  std::vector<const char *> args;
  int level;
  float zoom;
  float msx, msy, myf;
  int port, arcade, record, debug;
};

int Parse(std::vector<const char *> args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>("--"));
  for (const char *a : args) argv.push_back(const_cast<char *>(a));
  return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(GameCommandLine, OptionsTable) {
  const ParseCase cases[] = {
      {{}, -1, 1.0f, 1.0f, 1.0f, 1.0f, 0x3F8, 0, 0, 0},
      {{"-zoom", "5"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-zoom", "5000"}, -1, 9.99f, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-zoom"}, -1, 1.0f, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "-4", "-msy", "0"}, -1, 1, 0.25f, 0.0f, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "30", "-msy", "-10"}, -1, 1, 10.0f, 0.1f, 1, 0x3F8, 0, 0, 0},
      {{"-p", "-c"}, 2, 1, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-P", "x", "w"}, -1, 1, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-h", "-com2", "-minvert"}, 3, 1, 1, 1, -1.0f, 0x2F8, 0, 0, 0},
      {{"-t", "-com3", "-brannoc", "-record"}, 1, 1, 1, 1, 1, 0x3E8, 1, 1, 0},
      // A value is taken as the value even when it looks like an option.
      {{"-zoom", "-w"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0, 0},
      // The value after zoom, msx or msy is only a value: its text is not
      // an option word as well ("debug" does not turn the prints on, "?"
      // prints no usage).
      {{"-zoom", "debug"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-zoom", "?"}, -1, 0.10f, 1, 1, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "debug", "-debug"}, -1, 1, 1, 1, 1, 0x3F8, 0, 0, 1},
      {{"-msy", "brannoc"}, -1, 1, 1, 1, 1, 0x3F8, 0, 0, 0},
      // A mouse value that is not a number leaves the setting unchanged.
      {{"-msx", "nan", "-msy", "-nan"}, -1, 1, 1.0f, 1.0f, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "", "-msy", "fast"}, -1, 1, 1.0f, 1.0f, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "2", "-msx", "NAN"}, -1, 1, 2.0f, 1.0f, 1, 0x3F8, 0, 0, 0},
      {{"-msx", "inf"}, -1, 1, 10.0f, 1.0f, 1, 0x3F8, 0, 0, 0},
  };
  Exits().clear();
  GAME_set_exit([](int s) { Exits().push_back(s); });
  krv_test::CaptureStreams cap;
  for (const ParseCase &c : cases) {
    GAME_reset_settings();
    CdEnabled = 1;
    SoundEnabled = 0;
    EXPECT_EQ(Parse(c.args), 0);
    std::string what;
    for (const char *a : c.args) what += std::string(a) + " ";
    EXPECT_EQ(StartLevel, c.level) << what;
    EXPECT_FLOAT_EQ(ZoomFactor, c.zoom) << what;
    EXPECT_FLOAT_EQ(MouseSensitivityX, c.msx) << what;
    EXPECT_FLOAT_EQ(MouseSensitivityY, c.msy) << what;
    EXPECT_FLOAT_EQ(MouseYFactor, c.myf) << what;
    EXPECT_EQ(MotionPortBase, c.port) << what;
    EXPECT_EQ(ArcadeMode, c.arcade) << what;
    EXPECT_EQ(RecordMode, c.record) << what;
    EXPECT_EQ(DebugPrints, c.debug) << what;
    EXPECT_EQ(CdEnabled, 0);
    EXPECT_EQ(SoundEnabled, 1);
  }
  cap.Stop();
  GAME_set_exit(nullptr);
  EXPECT_TRUE(Exits().empty());
  EXPECT_EQ(cap.Out(), "");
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

// The program entry joins its arguments into one line; the toolkit's split
// must give back exactly the same words.
TEST(GameCommandLine, JoinedLineSplitsBackIntoTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-p"},
      {"-msx", "", "-debug"},
      {"-zoom", "20'0", "-debug"},
      {"say \"hi\"", "-debug"},
      {"a b", "tab\there", "line\nend", "\"", "'", "\"'\"'", "", ""},
      {"it's \"both\" 'kinds'", "-c"},
      {"  lead", "trail  ", "\v\f\r"},
  };
  for (const auto &args : cases) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("krovane"));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    char *line = GAME_join_command_line(int(argv.size()), argv.data());
    int argc = 0;
    char **back = nullptr;
    ASSERT_EQ(RI_prs_parse_command_line(line, &argc, &back), 0) << line;
    std::vector<std::string> words;
    for (int i = 1; i < argc; i++) words.push_back(back[i]);
    EXPECT_EQ(words, args) << "line: " << line;
    R_free(back);
    R_free(line);
  }
}

TEST(GameCommandLine, QuestionMarkPrintsUsageAndEnds) {
  Exits().clear();
  GAME_set_exit([](int s) { Exits().push_back(s); });
  krv_test::CaptureStreams cap;
  Parse({"-?"});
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
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  ASSERT_EQ(ChooseLanguage(), 1);
  EXPECT_EQ(GetLanguage(), 1);
  ASSERT_EQ(TextCount(), 2);
  EXPECT_STREQ(TextByIndex(0), "START");
  EXPECT_STREQ(TextByIndex(1), "LINE\r\nTWO");
  EXPECT_EQ(TextByIndex(2), nullptr);
  EXPECT_EQ(TextByIndex(-1), nullptr);
  FreeLanguage();

  root.Write("junk/kvchoice.lgn", "X");
  krv_test::CaptureStreams cap;
  EXPECT_EQ(ChooseLanguage(), 0);
  root.Write("junk/kvchoice.lgn", "F");  // French texts are not there
  EXPECT_EQ(ChooseLanguage(), 0);
  cap.Stop();
  EXPECT_NE(cap.Err().find("kv_fre.lgn"), std::string::npos);
  EXPECT_EQ(GetLanguage(), 0);
}

// Language files as the game stores them (scrambled), with and without
// the closing '*'.
TEST(GameLanguage, FilesTable) {
  struct Case {
    const char *what;
    std::string plain;
    std::vector<std::string> texts;
  } cases[] = {
      {"no '*', CR LF", "A\r\nB", {"A", "B"}},
      {"no '*', LF at the end", "A\nB\n", {"A", "B"}},
      {"empty file", "", {}},
      {"only comments and empty lines", "//one\r\n\r\n\n//two\n*", {}},
      {"LF CR and CR line ends", "A\n\rB\rC\r\n*", {"A", "B", "C"}},
      {"single slashes are text", "x/y\n/\n*", {"x/y", "/"}},
      {"comment right before the text", "//c\r\nA\n*", {"A"}},
      {"'*' ends the text", "A\n*B\n", {"A"}},
      {"an entry cut by '*' is no text", "A\nlast*", {"A"}},
      {"backslash-n", "one\\ntwo\n*", {"one\r\ntwo"}},
  };
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  for (const Case &c : cases) {
    root.Write("junk/kv_eng.lgn", game_test::Scramble(c.plain));
    ASSERT_EQ(LoadLanguage("..\\junk\\kv_eng.lgn"), 1) << c.what;
    std::vector<std::string> got;
    for (int i = 0; i < TextCount(); i++) got.push_back(TextByIndex(i));
    EXPECT_EQ(got, c.texts) << c.what;
  }
  // Each load replaced the texts before it (the leak check sees the rest).
  EXPECT_EQ(TextCount(), 1);
  FreeLanguage();
  EXPECT_EQ(TextCount(), 0);
}

TEST(GameLanguage, UnscrambleStopsAtTheStar) {
  std::string plain = "AB*CD";
  std::string buf = game_test::Scramble(plain);
  // Bits 3 and 7 exchanged, then inverted: 'A' 0x41 is stored as 0xBE.
  EXPECT_EQ(uint8_t(buf[0]), 0xBE);
  EXPECT_EQ(UnscrambleText(buf.data(), long(buf.size())), 2);
  EXPECT_EQ(buf.substr(0, 3), "AB*");
  EXPECT_EQ(buf.substr(3), game_test::Scramble("CD"));  // left as it was
  std::string none = game_test::Scramble("ABC");
  EXPECT_EQ(UnscrambleText(none.data(), long(none.size())), -1);
  EXPECT_EQ(none, "ABC");
  const char text[] = "//x\r\nA\r\n\r\nBB\n*";
  EXPECT_EQ(CountTextLines(text, text + sizeof text - 1), 2);
  int n = 0;
  const char *p = NextTextLine(text, text + sizeof text - 1, &n);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, size_t(n)), "A");
  p = NextTextLine(p + n, text + sizeof text - 1, &n);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, size_t(n)), "BB");
  EXPECT_EQ(NextTextLine(p + n, text + sizeof text - 1, &n), nullptr);
}

TEST(GameStart, MissingChoiceFileOrComEndsWithStatusZero) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root, false);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  Exits().clear();
  GAME_set_exit([](int s) { Exits().push_back(s); });
  krv_test::CaptureStreams cap;
  EXPECT_EQ(WinMain(nullptr, nullptr, "-p", 1), 0);
  root.Write("junk/kvchoice.lgn", "E");
  W32_test_fail_co_initialize(true);
  EXPECT_EQ(WinMain(nullptr, nullptr, "\"unbalanced", 1), 0);
  W32_test_fail_co_initialize(false);
  cap.Stop();
  GAME_set_exit(nullptr);
  FreeLanguage();
  EXPECT_EQ(Exits(), (std::vector<int>{0, 0}));
  EXPECT_NE(cap.Err().find("kvchoice.lgn is missing"), std::string::npos);
  EXPECT_NE(cap.Err().find("COM could not be started"), std::string::npos);
  EXPECT_EQ(W32_test_com_depth(), 0);
}

// A Canyon script that only says what runs.
int CanyonLoadStep() { GAME_trace("Load Canyon"); return 0; }
int CanyonUnloadStep() { GAME_trace("Unload Canyon"); return 0; }
int CanyonInitStep() { GAME_trace("Init Canyon"); return 0; }
int CanyonResetStep() {
  GAME_trace("Reset Canyon");
  return ResetLevelScene();
}

// The whole program in this process: start-up, three frames, shutdown.
TEST(GameStart, InitFramesAndShutdownInOrder) {
  LevelScript saved = LevelScripts[2];
  LevelScripts[2] = {CanyonLoadStep, CanyonUnloadStep, CanyonInitStep, CanyonResetStep, nullptr};
  struct Restore {
    LevelScript row;
    ~Restore() { LevelScripts[2] = row; }
  } restore{saved};
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  krv_test::FakeClock fake;
  PLAT_clock_set_auto_step(1000000);
  PLAT_env_set("KROVANE_MAX_FRAMES", "3");
  W32_test_reset_debug_output();
  game_test::StartTrace();
  KRV_glide_log_clear();
  KRV_glide_log_enable(1);
  krv_test::CaptureStreams cap;
  int status = WinMain(nullptr, nullptr, "-c -zoom 150", 1);
  cap.Stop();
  KRV_glide_log_enable(0);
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
      "ComStart", "UserInit", "channel", "camera", "lights", "InitLevelTable", "BuildBindingLabels",
      "LoadCommonJunk", "InitVehicleA", "InitCountDownObject", "InitHud3D", "UpdateFieldOfView",
      "EffectsInit", "AnisListReset", "BuildPcNodes", "InitKeyNames", "UserInit done",
      // first frame: the films, then the main menu (no level is loaded
      // before one is chosen there)
      "SoundInit", "LoadSoundBank", "ForceFeedbackInit", "ForceEffectPlay 8 0.0",
      // shutdown
      "UserShutdown", "ForceFeedbackShutdown", "StopCd", "SoundShutdown", "BankFreeAll",
      "UnloadCommonJunk",
      "UnloadSoundBanks", "HallOfFameSave", "OptionsFile", "SetCdVolume", "ComEnd",
      "GlideActivate 0"};
  int at = 0;
  for (const std::string &step : order) {
    int i = game_test::Find(step, at);
    ASSERT_GE(i, 0) << step << " missing or out of order";
    at = i + 1;
  }
  // GlideActivate 0 is the last step of the game's shutdown; on the board it
  // is the hardware query and the deactivation, after the last frame.
  EXPECT_EQ(game_test::Find("GlideActivate 0", game_test::Find("UserShutdown")),
            int(game_test::Trace().size()) - 1);
  int last_swap = -1, last_control = -1, query_before = -1;
  for (int i = 0; i < KRV_glide_log_count(); i++) {
    std::string e = KRV_glide_log_entry(i);
    if (e.rfind("grBufferSwap(", 0) == 0) last_swap = i;
    if (e.rfind("grSstControl(", 0) == 0) last_control = i;
    if (e.rfind("grSstQueryHardware(", 0) == 0 && i > last_swap) query_before = i;
  }
  ASSERT_GE(last_control, 0);
  EXPECT_STREQ(KRV_glide_log_entry(last_control), "grSstControl(2)");
  EXPECT_GT(last_control, last_swap);
  EXPECT_GT(last_control, query_before);
  EXPECT_GT(query_before, last_swap);
  KRV_glide_log_clear();
  EXPECT_NE(cap.Out().find("Krovane V1.2"), std::string::npos);
  EXPECT_NE(std::string(W32_test_debug_output()).find("Exiting..."), std::string::npos);
  EXPECT_EQ(W32_test_com_depth(), 0);
  EXPECT_EQ(W32_test_cursor_count(), 0);
}

// What UserInit built, read back through the toolkit's own inquiries while
// the program runs (at the end of UserInit, through the step trace).
struct InitReadBack {
  bool done = false;
  std::vector<float> fov_degrees;  // the viewer camera after each update
};
InitReadBack &ReadBack() {
  static InitReadBack r;
  return r;
}

void ExpectRgba(const float *got, float r, float g, float b, float a, const char *what) {
  EXPECT_FLOAT_EQ(got[0], r) << what;
  EXPECT_FLOAT_EQ(got[1], g) << what;
  EXPECT_FLOAT_EQ(got[2], b) << what;
  EXPECT_FLOAT_EQ(got[3], a) << what;
}

float CameraDegrees() {
  float fov = -1.0f;
  EXPECT_EQ(RX_cam_inq_field_of_view(ViewerCamera, &fov), 0);
  return float(double(fov) * 180.0 / 3.14159265358979323846);
}

void CheckUserInitObjects() {
  char name[256];
  int w = 0, h = 0;
  ASSERT_EQ(RX_fbf_inq_resolution(MainFrameBuffer, &w, &h), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  // Fog "HAZE": mode 2, black, start 0.8, the fog system on, the scene's fog.
  ASSERT_EQ(RX_fog_inq_name(HazeFog, name), 0);
  EXPECT_STREQ(name, "HAZE");
  RX_Fog *by_name = nullptr;
  EXPECT_EQ(RX_fog_inq_by_name("HAZE", &by_name), 0);
  EXPECT_EQ(by_name, HazeFog);
  EXPECT_EQ(RX_fog_inq_mode(HazeFog, nullptr), -1);
  int mode = -1;
  RX_fog_inq_mode(HazeFog, &mode);
  EXPECT_EQ(mode, 2);
  float rgba[4] = {9, 9, 9, 9};
  ASSERT_EQ(RX_fog_inq_color(HazeFog, rgba), 0);
  ExpectRgba(rgba, 0, 0, 0, 1, "fog colour");
  float start = -1;
  ASSERT_EQ(RX_fog_inq_start(HazeFog, &start), 0);
  EXPECT_GE(start, 0.8f);  // the fog applies its own lower bound
  int system = 0;
  RX_fog_inq_state_system(&system);
  EXPECT_EQ(system, 1);
  void *scene_fog = nullptr;
  ASSERT_EQ(RX_scn_inq_fog(MainScene, &scene_fog), 0);
  EXPECT_EQ(scene_fog, HazeFog);

  // Channel "Krovane": clips, viewport, area, camera, scene, frame buffer.
  ASSERT_EQ(RX_chn_inq_name(MainChannel, name), 0);
  EXPECT_STREQ(name, "Krovane");
  float near_clip = 0, far_clip = 0;
  RX_chn_inq_near_clip(MainChannel, &near_clip);
  RX_chn_inq_far_clip_max(MainChannel, &far_clip);
  EXPECT_FLOAT_EQ(near_clip, 0.8f);
  EXPECT_FLOAT_EQ(far_clip, 250000.0f);
  float vp[4] = {};
  ASSERT_EQ(RX_chn_inq_viewport(MainChannel, vp), 0);
  ExpectRgba(vp, -1, 1, -1, 1, "viewport");
  // The area (-1, 1, -0.78, 0.78) is what view 4's orthographic matrix maps.
  ASSERT_EQ(RXI_chn_update_view(MainChannel, 4), 0);
  float m[16] = {};
  ASSERT_EQ(RX_chn_inq_view_matrix(MainChannel, 4, m), 0);
  EXPECT_FLOAT_EQ(m[0], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 2.0f / 1.56f);
  RX_CAM *cam = nullptr;
  RX_SCN *scn = nullptr;
  RX_FBF *fbf = nullptr;
  RX_chn_inq_camera(MainChannel, &cam);
  RX_chn_inq_scene(MainChannel, &scn);
  RX_chn_inq_frame_buffer(MainChannel, &fbf);
  EXPECT_EQ(cam, ViewerCamera);
  EXPECT_EQ(scn, MainScene);
  EXPECT_EQ(fbf, MainFrameBuffer);

  // Camera "VIEWER": item 0 at the player's pose, a second item appended.
  ASSERT_EQ(RX_cam_inq_name(ViewerCamera, name), 0);
  EXPECT_STREQ(name, "VIEWER");
  int items = 0;
  RX_cam_inq_item_count(ViewerCamera, &items);
  EXPECT_EQ(items, 2);
  float xyz[3] = {9, 9, 9}, angles[3] = {9, 9, 9};
  ASSERT_EQ(RX_cam_inq_item(ViewerCamera, 0, xyz, angles), 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(xyz[i], PlayerState.Position[i]);
    // The camera's angles come back from its matrix: a level's start
    // orientation returns within the matrix's rounding.
    EXPECT_NEAR(angles[i], PlayerState.Orientation[i], 2e-4f);
  }

  // The sun and the local lights, and which of them the scene holds.
  ASSERT_EQ(RX_lsr_inq_name(SunLight, name), 0);
  EXPECT_STREQ(name, "SUN");
  ASSERT_EQ(RX_lsr_inq_position(SunLight, rgba), 0);
  ExpectRgba(rgba, -1.0f, 0.370522f, 0.0f, 0.0f, "sun direction");
  RX_lsr_inq_ambient(SunLight, rgba);
  ExpectRgba(rgba, 0.172f, 0.176f, 0.1935f, 1.0f, "sun ambient");
  RX_lsr_inq_diffuse(SunLight, rgba);
  ExpectRgba(rgba, 0.85f, 0.6f, 0.345f, 1.0f, "sun diffuse");
  RX_lsr_inq_specular(SunLight, rgba);
  ExpectRgba(rgba, 0.85f, 0.6f, 0.345f, 1.0f, "sun specular");
  ASSERT_GE(LocalLightCount, 1);
  for (int i = 0; i < LocalLightCount; i++) {
    char want[32];
    std::snprintf(want, sizeof want, "LOCAL_LIGHT%02d", i);
    ASSERT_EQ(RX_lsr_inq_name(LocalLights[i], name), 0);
    EXPECT_STREQ(name, want);
    int state = -1;
    RX_lsr_inq_state(LocalLights[i], &state);
    EXPECT_EQ(state, 0) << want;
    RX_lsr_inq_position(LocalLights[i], rgba);
    ExpectRgba(rgba, 0, 0, 0, 1, want);
    RX_lsr_inq_diffuse(LocalLights[i], rgba);
    ExpectRgba(rgba, 1, 1, 1, 1, want);
    RX_lsr_inq_specular(LocalLights[i], rgba);
    ExpectRgba(rgba, 1, 1, 1, 1, want);
    RX_lsr_inq_ambient(LocalLights[i], rgba);
    ExpectRgba(rgba, 0, 0, 0, 1, want);
    float cutoff = 0;
    RX_lsr_inq_spot_cutoff(LocalLights[i], &cutoff);
    EXPECT_NEAR(cutoff, 3.14159265f, 1e-5f) << want;
    float attenuation[3] = {-1, -1, -1};
    ASSERT_EQ(RX_lsr_inq_attenuation(LocalLights[i], attenuation), 0);
    EXPECT_FLOAT_EQ(attenuation[0], 0.01f) << want;
    EXPECT_FLOAT_EQ(attenuation[1], 1e-5f) << want;
    EXPECT_FLOAT_EQ(attenuation[2], 0.0f) << want;
  }
  std::vector<void *> in_scene;
  RX_SCNLight *node = nullptr;
  ASSERT_EQ(RX_scn_inq_light_list(MainScene, &node), 0);
  for (; node; node = node->next) in_scene.push_back(RXI_scn_light_inq(node));
  ASSERT_EQ(int(in_scene.size()), LocalLightCount + 1);
  for (int i = 0; i < LocalLightCount; i++) EXPECT_EQ(in_scene[size_t(i)], LocalLights[i]);
  EXPECT_EQ(in_scene.back(), SunLight);  // added after the local lights
  // The menu scene exists only while a menu shows it.
  EXPECT_EQ(MenuScene, nullptr);

  int screen_w = 0, screen_h = 0;
  EXPECT_EQ(GetScreenSize(&screen_w, &screen_h), 0);
  EXPECT_EQ(screen_w, 640);
  EXPECT_EQ(screen_h, 480);

  // The statistics overlay's "TexMem" is the free texture memory of TMU 0.
  int before = Display2DTextCount();
  DrawStatsOverlay();
  char want[64];
  std::snprintf(want, sizeof want, "500,427:TexMem : %d", int(guTexMemQueryAvail(GR_TMU0)));
  EXPECT_GT(guTexMemQueryAvail(GR_TMU0), 0u);
  bool found = false;
  for (int i = before; i < Display2DTextCount(); i++)
    found = found || std::string(Display2DText(i)) == want;
  EXPECT_TRUE(found) << want;
}

// "-zoom 200": the field of view goes from 30 to 60 degrees, 3 degrees a
// call (the factor's step of 0.1), and then stays; back at zoom 1 it comes
// down 1.5 degrees a call.
void CheckZoomSteps() {
  std::vector<float> &fov = ReadBack().fov_degrees;
  fov.push_back(CameraDegrees());
  for (int i = 0; i < 12; i++) {
    UpdateFieldOfView(0);
    fov.push_back(CameraDegrees());
  }
  ZoomFactor = 1.0f;
  for (int i = 0; i < 22; i++) {
    UpdateFieldOfView(0);
    fov.push_back(CameraDegrees());
  }
  ZoomFactor = 2.0f;
}

void OnInitStep(const char *step) {
  game_test::Trace().push_back(step);
  if (std::string(step) != "UserInit done" || ReadBack().done) return;
  ReadBack().done = true;
  CheckUserInitObjects();
  CheckZoomSteps();
}

TEST(GameStart, UserInitObjectsReadBackAndZoomGlides) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.File("bin").c_str()), 0);
  krv_test::FakeClock fake;
  PLAT_clock_set_auto_step(1000000);
  PLAT_env_set("KROVANE_MAX_FRAMES", "1");
  GAME_reset_settings();
  GAME_reset_frame_state();
  KRV_glide_reset();  // a fresh board, whatever an earlier run in this process left
  FieldOfViewFactor = 0.9f;
  ReadBack() = InitReadBack{};
  game_test::Trace().clear();
  GAME_set_trace(OnInitStep);
  // The program's output is kept out of the test's; the failures of the
  // checks made during the run are told by the flag below.
  krv_test::CaptureStreams cap;
  const ::testing::TestResult *result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures_before = result->total_part_count();
  int status = WinMain(nullptr, nullptr, "-zoom 200", 1);
  cap.Stop();
  EXPECT_EQ(result->total_part_count(), failures_before)
      << "checks failed during the run:\n" << cap.Out();
  game_test::StopTrace();
  PLAT_env_set("KROVANE_MAX_FRAMES", nullptr);
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(ReadBack().done);
  const std::vector<float> &fov = ReadBack().fov_degrees;
  ASSERT_EQ(fov.size(), 35u);
  for (int i = 0; i <= 10; i++) EXPECT_NEAR(fov[size_t(i)], 30.0f + 3.0f * float(i), 1e-3f) << i;
  EXPECT_NEAR(fov[11], 60.0f, 1e-3f);
  EXPECT_NEAR(fov[12], 60.0f, 1e-3f);
  for (int i = 1; i <= 20; i++)
    EXPECT_NEAR(fov[size_t(12 + i)], 60.0f - 1.5f * float(i), 1e-3f) << i;
  EXPECT_NEAR(fov[34], 30.0f, 1e-3f);
  GAME_reset_settings();
}

int RunProgram(const std::string &dir, const std::vector<std::string> &env, std::string *err,
               const std::vector<std::string> &args = {}, std::string *out = nullptr) {
  std::string cmd = "cd '" + dir + "' && env KROVANE_DISPLAY=0";
  for (const std::string &e : env) cmd += " '" + e + "'";
  cmd += " '" KRV_GAME_PROGRAM "'";
  for (const std::string &a : args) {
    std::string quoted;
    for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd += " '" + quoted + "'";
  }
  cmd += " 2>'" + dir + "/stderr.txt' >'" + dir + "/stdout.txt'";
  int rc = std::system(cmd.c_str());
  *err = krv_test::ReadFile(dir + "/stderr.txt");
  if (out) *out = krv_test::ReadFile(dir + "/stdout.txt");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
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
  EXPECT_GE(krv_test::CountGameFrames(frames), 4);
  EXPECT_NE(err.find("burn.flt"), std::string::npos);  // missing data is named
}

TEST(GameProgram, QuestionMarkPrintsExactlyTheUsageWithStatusZero) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  std::string frames = root.File("frames");
  ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
  std::string err, out;
  EXPECT_EQ(RunProgram(root.File("bin"), {"KROVANE_FRAME_DUMP=" + frames}, &err, {"-p", "-?", "-c"},
                       &out),
            0)
      << err;
  EXPECT_EQ(out,
            " USAGE : ravik [options]\n\t-? : help\n\t-bilboard : play the Krovane bilboard\n"
            "\t-brannoc : motion base control for Brannoc Inc.\n\t-gci    : gci arcade joystick "
            "control\n \t-com1-3\t: select com port (motion base)\n\t-debug  : additional prints "
            "for debug\n\t-zoom [nb]: ( nb = 10 -> 999 ) Change zoom setting ( 100 = default ) \n"
            "\t-minvert: Invert mouse Y\n\t-mxs [-10.0 to 10.0] : Mouse sensitivity in X\n"
            "\t-mys [-10.0 to 10.0] : Mouse sensitivity in Y\n");
  EXPECT_EQ(krv_test::CountGameFrames(frames), 0);
}

TEST(GameProgram, UnknownLanguageLetterEndsWithStatusZeroBeforeAnyWindow) {
  krv_test::ScratchDir root;
  game_test::MakeDataDir(root);
  root.Write("junk/kvchoice.lgn", "Xenglish");
  std::string frames = root.File("frames");
  ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
  std::string err, out;
  EXPECT_EQ(RunProgram(root.File("bin"), {"KROVANE_FRAME_DUMP=" + frames}, &err, {}, &out), 0);
  EXPECT_NE(err.find("names no known language"), std::string::npos) << err;
  EXPECT_EQ(krv_test::CountGameFrames(frames), 0);
  EXPECT_EQ(out.find("Krovane V1.2"), std::string::npos);  // no shutdown: nothing started
}

// The program's own command line round-trips through main's joined line:
// an empty argument or a quote inside one does not swallow "-debug".
TEST(GameProgram, EmptyAndQuotedArgumentsKeepTheFollowingOption) {
  for (const char *value : {"", "20'0", "a \"b\""}) {
    krv_test::ScratchDir root;
    game_test::MakeDataDir(root);
    std::string err, out;
    EXPECT_EQ(RunProgram(root.File("bin"), {"KROVANE_MAX_FRAMES=1"}, &err,
                         {"-msx", value, "-debug"}, &out),
              0)
        << err;
    EXPECT_NE(out.find("LOAD COMMON JUNK"), std::string::npos) << "-msx [" << value << "]";
  }
}

// A fatal error names the failing function, runs the game's shutdown and
// ends the process with status -1 (255).
TEST(GameProgramDeathTest, FatalErrorRunsShutdownAndEndsWith255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the program's prints, to the stream the test reads, in order
        setvbuf(stdout, nullptr, _IONBF, 0);
        GAME_set_trace([](const char *step) { std::fprintf(stderr, "step %s\n", step); });
        FatalError("LoadCommonJunk");
      },
      ::testing::ExitedWithCode(255),
      "Error in function LoadCommonJunk\\.\n(.|\n)*step UserShutdown(.|\n)*Krovane V1\\.2"
      "(.|\n)*step GlideActivate 0");
}

// The README's run command's game run: the demo tree played under the
// committed input script, which ends by closing the window; every frame on
// disk and status 0. The frame bound only matters while no script is read.
TEST(GameProgram, DemoRunUnderItsInputScriptEndsWithStatusZero) {
  krv_test::ScratchDir root;
  std::string tree = root.File("demo");
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null").c_str()), 0);
  std::string frames = root.File("frames");
  ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
  std::string err, out;
  EXPECT_EQ(RunProgram(tree + "/run",
                       {"KROVANE_INPUT_SCRIPT=" KRV_DEMO_INPUT, "KROVANE_MAX_FRAMES=900",
                        "KROVANE_FRAME_CLOCK=50", "KROVANE_FRAME_DUMP=" + frames},
                       &err, {}, &out),
            0)
      << err;
  // The run ends by the script's closing of the window at frame 950 at the
  // latest, after Prairie was chosen in the level menu and played.
  EXPECT_GE(krv_test::CountGameFrames(frames), 800);
  EXPECT_EQ(access((frames + "/glide_board0_frame000800.png").c_str(), R_OK), 0);
  EXPECT_NE(access((frames + "/glide_board0_frame000960.png").c_str(), R_OK), 0);
  EXPECT_NE(out.find("Krovane V1.2"), std::string::npos);  // through the game's shutdown
  EXPECT_EQ(out.find("cannot be played"), std::string::npos);  // the level menu's choice plays
  // Prairie is in play: its world fills the frames of the drive, not the
  // clear colour (ImageMagick counts a frame's colours). A frame close
  // against one object can be plain, so the most colourful of several
  // frames is taken. The game runs on the frame clock (20 frames a second
  // of game time): a busy machine reaches the same frames.
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    std::string count_file = root.File("colours.txt");
    int most = 0;
    for (int frame = 550; frame <= 800; frame += 50) {
      char name[64];
      std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", frame);
      ASSERT_EQ(std::system(("identify -format %k '" + frames + name + "' >'" + count_file + "'")
                                .c_str()),
                0);
      most = std::max(most, std::atoi(krv_test::ReadFile(count_file).c_str()));
    }
    EXPECT_GT(most, 20);
  }
  // The shutdown saved the options: the whole file, with the music volume
  // the options screen raised from 5 to 6 and the sound volume as it was
  // (the run command's later levels play with what this run saved).
  std::string options = krv_test::ReadFile(tree + "/junk/options.dat");
  ASSERT_EQ(options.size(), 1048u);
  EXPECT_EQ(options[20], 6);
  EXPECT_EQ(options[21], 5);
  // The screens as the run shows them: the top rows, where no menu draws,
  // are the screen's image as ImageMagick reads its .bin (within the
  // 16-bit colour's steps), and the main menu's cursor marks its first item.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) {
    if (krv_test::UnderCI()) ADD_FAILURE() << "ImageMagick's convert is missing";
  } else {
    struct Shot {
      int frame;
      const char *bin;
    } shots[] = {{45, "main.bin"}, {95, "options.bin"}, {180, "controls.bin"}, {420, "level.bin"}};
    for (const Shot &shot : shots) {
      std::string want;
      ASSERT_EQ(krv_test::ReadScreenWithImageMagick(tree + "/junk/" + shot.bin, &want), "");
      char name[64];
      std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", shot.frame);
      int w = 0, h = 0;
      std::string got;
      ASSERT_EQ(krv_test::DecodePng(frames + name, &w, &h, &got), "") << name;
      ASSERT_EQ(got.size(), want.size()) << name;
      int off = 0;
      for (size_t i = 0; i < size_t(640 * 10 * 3); i++)
        if (std::abs(int(uint8_t(got[i])) - int(uint8_t(want[i]))) > 10) off++;
      EXPECT_EQ(off, 0) << shot.bin << " against frame " << shot.frame;
      if (shot.frame == 45) {
        // Item 0's marker: x -0.302..-0.195, y 0.476..0.561 (pixel 240, 115).
        const uint8_t *c = reinterpret_cast<const uint8_t *>(got.data()) + (115 * 640 + 240) * 3;
        EXPECT_GT(c[0], 200);
        EXPECT_GT(c[1], 90);
        EXPECT_LT(c[1], 170);
        EXPECT_LT(c[2], 60);
      }
    }
  }
  // The vehicle is made at the game's init.
  EXPECT_EQ(err.find("VEHICLEA could not be made"), std::string::npos) << err;
  // The hall of fame is built: nothing says it is missing, and the shutdown
  // saved its tables.
  EXPECT_EQ(err.find("hall of fame"), std::string::npos) << err;
  EXPECT_EQ(krv_test::ReadFile(tree + "/junk/hof.dat").size(), 71928u);
  // The HUD is built: its model loads and nothing of it is reported missing.
  EXPECT_EQ(err.find("HUD: "), std::string::npos) << err;
}

// The run command's Canyon run (chosen in the level menu) and its hosted
// one-player network game on Falls: each under its committed input script,
// status 0, and a frame in play shows the level (more than 20 colours).
TEST(GameProgram, CanyonAndFallsRunsShowTheirLevels) {
  krv_test::ScratchDir root;
  std::string tree = root.File("demo");
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null").c_str()), 0);
  struct Run {
    const char *level;
    std::vector<std::string> env, args;
    const char *banner;
  } runs[] = {
      {"canyon",
       {"KROVANE_INPUT_SCRIPT=" KRV_SCRIPTS_DIR "/demo-canyon-input.txt", "KROVANE_FRAME_CLOCK=50"},
       {},
       nullptr},
      {"falls",
       {"KROVANE_INPUT_SCRIPT=" KRV_SCRIPTS_DIR "/demo-falls-input.txt",
        // The host alone: the run command's set-up waits for BOB and CAROL.
        "KROVANE_DIALOG_SCRIPT=" KRV_SCRIPTS_DIR "/demo-falls-alone-dialog.txt",
        "KROVANE_LOBBY=create,FALLS,ALICE", "KROVANE_DPLAY_PORTS=" KRV_FALLS_PORTS,
        // The session view's reports, read below.
        "KROVANE_NET_REPORT=1"},
       {"-lobby"},
       "INIT FALLS"},
  };
  for (Run &run : runs) {
    std::string frames = root.File(std::string(run.level) + "-frames");
    ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
    run.env.push_back("KROVANE_FRAME_DUMP=" + frames);
    std::string err, out;
    EXPECT_EQ(RunProgram(tree + "/run", run.env, &err, run.args, &out), 0) << run.level << err;
    // Half a minute of play: frame 1000 was drawn.
    EXPECT_EQ(access((frames + "/glide_board0_frame001000.png").c_str(), R_OK), 0) << run.level;
    if (run.banner) {
      EXPECT_NE(out.find(run.banner), std::string::npos) << run.level;
      // The network view reports the local vehicle's position: held thrust
      // moves it, so the reports differ.
      std::set<std::string> poses;
      for (size_t at = out.find(" pos "); at != std::string::npos; at = out.find(" pos ", at + 1))
        poses.insert(out.substr(at, out.find(" model", at) - at));
      EXPECT_GT(poses.size(), 1u) << run.level << " did not move";
    }
    EXPECT_EQ(err.find("could not import"), std::string::npos) << run.level << err;
    EXPECT_EQ(err.find("could not read"), std::string::npos) << run.level << err;
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
      std::string count_file = root.File("colours.txt");
      int most = 0;  // the most colourful of several frames of the drive
      for (const char *frame : {"000500", "000600", "000700", "000800"}) {
        ASSERT_EQ(std::system(("identify -format %k '" + frames + "/glide_board0_frame" + frame +
                               ".png' >'" + count_file + "'").c_str()),
                  0);
        most = std::max(most, std::atoi(krv_test::ReadFile(count_file).c_str()));
      }
      EXPECT_GT(most, 20) << run.level;
    }
  }
}

TEST(GameProgram, WithoutDataSaysWhatIsMissingAndEnds) {
  krv_test::ScratchDir root;
  std::string err;
  EXPECT_EQ(RunProgram(root.Path(), {}, &err), 0);
  EXPECT_NE(err.find("kvchoice.lgn is missing"), std::string::npos) << err;
}

}  // namespace

namespace {

// The running game empties the 2D display queue every drawn frame: over
// many more frames than the queue holds, nothing is dropped.
TEST(GameProgram, DemoRunDrainsTheTwoDimensionalQueueEveryFrame) {
  krv_test::ScratchDir root;
  std::string tree = root.File("demo");
  ASSERT_EQ(std::system(("'" KRV_MAKE_DEMO_DATA "' '" + tree + "' >/dev/null").c_str()), 0);
  std::string frames = root.File("frames");
  ASSERT_EQ(system(("mkdir -p '" + frames + "'").c_str()), 0);
  std::string err, out;
  EXPECT_EQ(RunProgram(tree + "/run",
                       {"KROVANE_MAX_FRAMES=90", "KROVANE_DEBUG_OUTPUT=1",
                        "KROVANE_FRAME_DUMP=" + frames},
                       &err, {}, &out),
            0)
      << err;
  EXPECT_GE(krv_test::CountGameFrames(frames), 90);
  EXPECT_EQ(err.find("INCREASE 2D_DISPLAY_QUEUE"), std::string::npos) << err.substr(0, 2000);
}

}  // namespace
