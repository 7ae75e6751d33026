// Force feedback as the force log shows it: the start-up steps and each
// one failing, the first frame's effects from the demo project, the
// strength rules, activation, and effect calls on slots without an effect.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "dinput_testhooks.h"
#include "fe_menu_public.h"
#include "game_start_public.h"
#include "gd_force.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

// Each test drives the force functions against a test DirectInput and checks the text log it
// leaves, besides return values and globals. SetUp names the log file in an environment variable
// and writes the demo project to a scratch directory; a test then runs the start-up alone, or
// FirstFrame for the whole sequence, and picks its lines out with Log and Calls. The force state
// and the DirectInput state are global, so both are reset before and after every test. Clearing
// the log variable before start-up also takes the joystick away, which is how the tests without a
// device are made.
class Force : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceTestReset();
    DI_test_reset();
    log_path = dir.File("force.log");
    PLAT_env_set("KROVANE_FORCE_LOG", log_path.c_str());
    int count = 0;
    const GD_ForceEffect *demo = GD_demo_force_effects(&count);
    std::string text;
    // A fatal failure here makes gtest skip the test body, so no test runs with an empty project
    // path.
    ASSERT_EQ(GD_write_ifr(demo, count, &text), 0);
    project = dir.File("krovane.ifr");
    dir.Write("krovane.ifr", text);
  }
  void TearDown() override {
    ForceTestReset();
    // The count is taken between the two resets: the force code has let go of its objects by then,
    // and the DirectInput state has not yet been cleared.
    EXPECT_EQ(DI_test_live_objects(), 0) << "a DirectInput object was not released";
    DI_test_reset();
    PLAT_env_set("KROVANE_FORCE_LOG", nullptr);
  }
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::string all = krv_test::ReadFile(log_path);
    size_t at = 0, nl;
    // Only lines ended by a newline are returned, so "a\nb" gives just "a". The file is read
    // afresh on each call, which lets a test compare the log before and after one action.
    while ((nl = all.find('\n', at)) != std::string::npos) {
      lines.push_back(all.substr(at, nl - at));
      at = nl + 1;
    }
    return lines;
  }
  // Log lines from index `from` that start with `call` ("Start ", "Release effect").
  std::vector<std::string> Calls(const std::string &call, size_t from = 0) {
    std::vector<std::string> out;
    std::vector<std::string> all = Log();
    // The index counts all log lines, not matches, so a test can take Log().size() before an
    // action and pass it here. rfind at position 0 can match only at the start of a line, which
    // makes it a prefix test.
    for (size_t i = from; i < all.size(); i++)
      if (all[i].rfind(call, 0) == 0) out.push_back(all[i]);
    return out;
  }
  // The game's first frame, as the game's start runs it.
  int FirstFrame(float level) {
    // The results of start-up and loading are ignored on purpose: the failure test needs the
    // remaining calls to run after a step has failed.
    ForceFeedbackInit();
    ForceLoadProject(project.c_str());
    const char *names[9] = {"MGun", "Missile", "Spring", "Bounce", "Chainsaw",
                            "Exp1", "Exp2",    "BigBoom", "Water"};
    // The array index is the slot. The log numbers effects from 1, so Spring in slot 2 appears as
    // effect=3 and Water in slot 8 as effect=9.
    for (int i = 0; i < 9; i++) ForceCreateEffect(names[i], i);
    ForceReleaseProject();
    ForceEffectStart(2);
    ForceEffectStart(8);
    ForceEffectPlay(8, 0.0f);
    // The level is applied last, so both starts and the play above run at the strength that was
    // set before this call.
    return SetForceStrength(level);
  }
  krv_test::ScratchDir dir;
  std::string log_path, project;
};

bool Has(const std::string &line, const std::string &part) {
  return line.find(part) != std::string::npos;
}

TEST_F(Force, StartUpOpensTheJoystickInOrder) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(ForceFeedbackInit(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ForceFeedback OK.\n");
  // The whole log is compared, so an extra, missing or reordered call fails. Cooperative flags 0x5
  // ask for exclusive foreground access. Releasing the first interface leaves refs=1, the
  // reference that QueryInterface added.
  const std::vector<std::string> want = {
      "DirectInputCreate version=0x0500 -> 0",
      "EnumDevices type=4 flags=0x1 devices=1 -> 0",
      "CreateDevice device=1 -> 0",
      "QueryInterface device=1 iid=2 -> 0",
      "Release device=1 refs=1",  // the first interface
      "SetDataFormat device=1 format=joystick -> 0",
      "SetCooperativeLevel device=1 flags=0x5 -> 0",
      "Acquire device=1 -> 0",
      "GetCapabilities device=1 flags=0x101 -> 0",
  };
  EXPECT_EQ(Log(), want);
  EXPECT_EQ(ForceDevicePresent, 1);
  EXPECT_EQ(ForceActive, 1);
}

TEST_F(Force, EachFailingStepPrintsItsMessageAndTurnsForceOff) {
  struct Case {
    DI_FailPoint fail;
    // no_force makes a joystick without force feedback, found only after the device is open;
    // no_log leaves no joystick to enumerate.
    bool no_force, no_log;
    const char *message;
  };
  const Case cases[] = {
      {DI_FAIL_CREATE, false, false,
       "ERROR: DirectInput -> no force feedback support\nDirectX 5 or later required.\n"},
      {DI_FAIL_ENUM, false, false, "ERROR: EnumDevices()\n"},
      {DI_FAIL_NONE, false, true,
       "ERROR: EnumDevices(): no force-feedback joystick attached\n"},
      {DI_FAIL_CREATE_DEVICE, false, false, "ERROR: CreateDevice()\n"},
      {DI_FAIL_QUERY_INTERFACE, false, false, "ERROR: QuerryInterface()\n"},
      {DI_FAIL_DATA_FORMAT, false, false, "ERROR: SetDataFormat()\n"},
      {DI_FAIL_COOPERATIVE_LEVEL, false, false, "ERROR: SetCooperativeLevel()\n"},
      {DI_FAIL_NONE, true, false, "ForceFeedback absent\n"},
  };
  // All cases share one process, so each turn resets both sides and sets every switch again. The
  // log is deleted at the end of a turn, so Calls sees the lines of one case only.
  for (const Case &c : cases) {
    ForceTestReset();
    DI_test_reset();
    PLAT_env_set("KROVANE_FORCE_LOG", c.no_log ? nullptr : log_path.c_str());
    DI_test_fail(c.fail);
    DI_test_no_force_feedback(c.no_force);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FirstFrame(0.7f), -1) << c.message;  // the strength cannot be raised
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(ForceDevicePresent, 0) << c.message;
    EXPECT_EQ(ForceStrength, 0.0f) << c.message;
    // This covers the late failures too, where a device already exists and has to be released.
    EXPECT_EQ(DI_test_live_objects(), 0) << c.message;
    // Nothing after the failure reaches the device.
    if (!c.no_log) {
      EXPECT_TRUE(Calls("CreateEffect").empty()) << c.message;
      EXPECT_TRUE(Calls("Start ").empty()) << c.message;
    }
    // Strength 0 is accepted even without a device; only raising it is refused.
    EXPECT_EQ(SetForceStrength(0), 0);
    ::remove(log_path.c_str());
  }
}

TEST_F(Force, FirstFrameMakesTheNineEffectsAndStartsSpringAndWater) {
  EXPECT_EQ(FirstFrame(1.0f), 0);
  std::vector<std::string> made = Calls("CreateEffect");
  // Fatal, because the lines below index into the vector.
  ASSERT_EQ(made.size(), 9u);
  EXPECT_TRUE(Has(made[2], "effect=3 type=spring"));
  EXPECT_TRUE(Has(made[8], "effect=9 type=damper"));
  std::vector<std::string> started = Calls("Start ");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], "Start effect=3 type=spring iterations=1 flags=0x0 -> 0");
  EXPECT_EQ(started[1], "Start effect=9 type=damper iterations=1 flags=0x0 -> 0");
  std::vector<std::string> set = Calls("SetParameters");
  // One call comes from each start and one from the play; creating effects and setting the
  // strength send none. Flags 0x104 are gain (0x4) with the condition block (0x100), and a play
  // sends the condition block alone.
  ASSERT_EQ(set.size(), 3u);
  // Start: gain and both positive coefficients at full strength.
  EXPECT_TRUE(Has(set[0], "effect=3 type=spring flags=0x104 gain=10000 "
                          "cond0=0,10000,10000,10000,10000,500 cond1=0,10000,10000,10000,10000,500"));
  EXPECT_TRUE(Has(set[1], "effect=9 type=damper flags=0x104 gain=10000 "
                          "cond0=0,10000,0,10000,10000,0 cond1=0,10000,0,10000,10000,0"));
  // The water then plays at 0.
  EXPECT_TRUE(Has(set[2], "effect=9 type=damper flags=0x100 cond0=0,0,0,10000,10000,0 "
                          "cond1=0,0,0,10000,10000,0 -> 0"));
  // FirstFrame has already released the project, and the effects made from it live on until
  // shutdown.
  EXPECT_EQ(Calls("Release effect").size(), 0u);
  ForceFeedbackShutdown();
  EXPECT_EQ(Calls("Release effect").size(), 9u);
  EXPECT_EQ(Calls("Unacquire").size(), 1u);
}

TEST_F(Force, StrengthScalesPlayGainAndDirection) {
  ASSERT_EQ(FirstFrame(0.5f), 0);
  struct Case {
    float strength, amount;
    const char *cond;
  };
  const Case cases[] = {
      {0.5f, 1.0f, "cond0=0,5000,0,"},
      {-0.5f, 1.0f, "cond0=0,5000,0,"},  // below the middle: 5000 whatever the amount
      {-0.5f, 0.1f, "cond0=0,5000,0,"},
      {0.5f, 0.25f, "cond0=0,1250,0,"},
      {0.0f, 1.0f, "cond0=0,0,0,"},
  };
  // Above 0 the coefficient is 10000 * strength * amount: 0.5 * 0.25 gives 1250. At strength 0 a
  // play still sends its call, with coefficient 0.
  for (const Case &c : cases) {
    EXPECT_EQ(SetForceStrength(c.strength), 0);
    // Taken after the strength is set, so only lines from the play are counted.
    size_t from = Log().size();
    EXPECT_EQ(ForceEffectPlay(8, c.amount), 0);
    std::vector<std::string> set = Calls("SetParameters", from);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_TRUE(Has(set[0], c.cond)) << c.strength << " " << c.amount << ": " << set[0];
  }
  // The last case left the strength at 0, where the next two calls would send nothing.
  SetForceStrength(0.5f);
  size_t from = Log().size();
  // Directions are sent in hundredths of a degree, so pi/2 becomes 9000, and the strength does not
  // scale them. The gain does scale: 10000 * 0.5 * 0.5 = 2500.
  EXPECT_EQ(ForceEffectDirection(3, float(M_PI / 2)), 0);
  EXPECT_EQ(ForceEffectGain(3, 0.5f), 0);
  std::vector<std::string> set = Calls("SetParameters", from);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_TRUE(Has(set[0], "flags=0x40 dir=9000,0 -> 0")) << set[0];
  EXPECT_TRUE(Has(set[1], "flags=0x4 gain=2500 -> 0")) << set[1];
  // At strength 0 or below, start, gain and direction do nothing.
  SetForceStrength(0);
  // Slot 0 holds an effect, so the silence comes from the strength and not from an empty slot.
  from = Log().size();
  ForceEffectStart(0);
  ForceEffectGain(0, 1);
  ForceEffectDirection(0, 1);
  EXPECT_EQ(Log().size(), from);
}

TEST_F(Force, StrengthWithoutADevice) {
  // SetUp has set the variable, so it must be cleared before start-up looks for a joystick.
  PLAT_env_set("KROVANE_FORCE_LOG", nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ForceFeedbackInit(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(SetForceStrength(0.3f), -1);
  EXPECT_EQ(ForceStrength, 0.0f);
  EXPECT_EQ(SetForceStrength(0), 0);
  // Negative levels count as not raised: they are accepted and stored as given without a device.
  EXPECT_EQ(SetForceStrength(-0.4f), 0);
  EXPECT_EQ(ForceStrength, -0.4f);
  EXPECT_EQ(ForceEffectPlay(8, 1), 0);  // absent: nothing, 0
}

// The game's own first frame (the project from ..\junk): with a device the
// options' force level stays and sets the strength; without one the level
// goes back to 0, the middle of the option's range.
TEST_F(Force, TheFirstFrameKeepsTheForceLevelOnlyWithADevice) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // Writing a file creates the directory; the test runs from "run" so that ..\junk leads to the
  // project copy.
  dir.Write("run/.keep", "");
  dir.Write("junk/krovane.ifr", krv_test::ReadFile(project));
  ASSERT_EQ(chdir(dir.File("run").c_str()), 0);
  const int8_t before = OptionBlock[OPT_FORCE];
  struct Case {
    bool device;
    int8_t option, kept;
    float strength;
    size_t effects;
  };
  // The strength is (option - 3) / 3: option 6 gives 1, option 1 gives -2/3 and the middle, 3,
  // gives 0. A negative strength still creates all nine effects.
  const Case cases[] = {{true, 6, 6, 1.0f, 9}, {true, 1, 1, -2.0f / 3.0f, 9}, {false, 6, 3, 0.0f, 0}};
  for (const Case &c : cases) {
    ForceTestReset();
    DI_test_reset();
    PLAT_env_set("KROVANE_FORCE_LOG", c.device ? log_path.c_str() : nullptr);
    // The log is not deleted between cases, so each one counts from where the last ended.
    const size_t from = Log().size();
    OptionBlock[OPT_FORCE] = c.option;
    testing::internal::CaptureStdout();
    LoadForceEffects();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(OptionBlock[OPT_FORCE], c.kept) << int(c.option) << " device " << c.device;
    EXPECT_FLOAT_EQ(ForceStrength, c.strength);
    EXPECT_EQ(Calls("CreateEffect", from).size(), c.effects);
  }
  OptionBlock[OPT_FORCE] = before;
  // The working directory belongs to the process, so later tests would otherwise start inside the
  // scratch directory.
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(Force, SlotsWithoutAnEffectAreSkipped) {
  // A device but no project: the first frame's starts find empty slots.
  testing::internal::CaptureStderr();
  ForceFeedbackInit();
  EXPECT_EQ(ForceLoadProject(dir.File("missing.ifr").c_str()), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
  for (int i = 0; i < 9; i++) EXPECT_EQ(ForceCreateEffect("MGun", i), 0);
  size_t from = Log().size();
  // An empty slot returns 0, so the return value alone proves little; the unchanged log length
  // shows that no device call was made.
  EXPECT_EQ(ForceEffectStart(2), 0);
  EXPECT_EQ(ForceEffectPlay(8, 0), 0);
  EXPECT_EQ(Log().size(), from);
  // A project that lacks an effect, and slots outside 0..31.
  dir.Write("small.ifr", "KROVANE IFR 1\neffect MGun damper 100 10000 0 1 1 1 1 0 0 1 1 1 1 0\n");
  EXPECT_EQ(ForceLoadProject(dir.File("small.ifr").c_str()), 1);
  EXPECT_EQ(ForceCreateEffect("MGun", 0), 1);
  EXPECT_EQ(ForceCreateEffect("Spring", 2), 0);
  // Slot 32 is the first above the range and -1 the first below it, and both are refused although
  // the project has this effect.
  EXPECT_EQ(ForceCreateEffect("MGun", 32), 0);
  EXPECT_EQ(ForceCreateEffect("MGun", -1), 0);
  ForceReleaseProject();
  from = Log().size();
  // Slot 2 is in range but empty, since Spring was not in the project. The results are joined with
  // OR, so the sum is 0 only if all four calls return 0.
  for (int slot : {2, -1, 32, 1000})
    EXPECT_EQ(ForceEffectStart(slot) | ForceEffectPlay(slot, 1) | ForceEffectGain(slot, 1) |
                  ForceEffectDirection(slot, 1),
              0);
  EXPECT_EQ(Log().size(), from);
  // The counter-check: a filled slot does reach the device, so the silence above is not due to a
  // dead device or a strength of 0.
  EXPECT_EQ(ForceEffectStart(0), 0);
  EXPECT_EQ(Calls("Start ", from).size(), 1u);
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(Force, ActivationAcquiresAndReleasesTheJoystick) {
  W32_test_reset();
  W32_test_reset_windows();
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = "force test";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "force test", "f", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  W32_test_set_focus(w);
  // The window exists, has focus and is stored before start-up, which asks for foreground access
  // to the joystick.
  MainWindow = w;
  ForceFeedbackInit();
  struct Step {
    unsigned message;
    uintptr_t wparam;
    int active;
    const char *call;  // the device call it makes, or null
  };
  // The steps share one device and build on each other, so their order matters. The result 1 means
  // the joystick was already acquired. After the size move ends, force is active again, but the
  // joystick is acquired only by the reapply message.
  const Step steps[] = {
      {0x0006, 0, 0, "Unacquire device=1 -> 0"},       // WM_ACTIVATE, WA_INACTIVE
      {0x0006, 2, 1, "Acquire device=1 -> 0"},         // WA_CLICKACTIVE
      {0x0006, 0x10001, 1, "Acquire device=1 -> 1"},  // WA_ACTIVE (minimised word above): already
      {0x0231, 0, 0, "Unacquire device=1 -> 0"},       // WM_ENTERSIZEMOVE
      {0x0232, 0, 1, nullptr},                         // WM_EXITSIZEMOVE: posts, no call
      {FORCE_WM_REAPPLY, 0, 1, "Acquire device=1 -> 0"},
      {0x0100, 0, 1, nullptr},                         // other messages: nothing
  };
  for (const Step &s : steps) {
    size_t from = Log().size();
    ForceActivate(w, s.message, s.wparam);
    EXPECT_EQ(ForceActive, s.active) << std::hex << s.message;
    std::vector<std::string> lines = Log();
    if (s.call) {
      ASSERT_EQ(lines.size(), from + 1) << std::hex << s.message;
      EXPECT_EQ(lines.back(), s.call);
    } else {
      EXPECT_EQ(lines.size(), from) << std::hex << s.message;
    }
    if (s.message == 0x0232) {
      MSG m;
      // Takes the posted message off the queue; the next step passes the same message to
      // ForceActivate by hand.
      ASSERT_TRUE(PeekMessageA(&m, w, FORCE_WM_REAPPLY, FORCE_WM_REAPPLY, PM_REMOVE));
      EXPECT_EQ(m.message, FORCE_WM_REAPPLY);
    }
  }
  // The game's window hook hands every message on and leaves it unhandled.
  int handled = -1;
  // Both outputs start at -1, so reading 0 afterwards proves that the hook wrote them.
  intptr_t result = -1;
  size_t from = Log().size();
  WindowMessageHook(w, 0x0006, 0, 0x1234, &handled, &result);  // WA_INACTIVE
  EXPECT_EQ(ForceActive, 0);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(Log().size(), from + 1);
  EXPECT_EQ(Log().back(), "Unacquire device=1 -> 0");
  // The hook accepts null for both outputs and still passes the message on.
  WindowMessageHook(w, 0x0006, 1, 0, nullptr, nullptr);  // WA_ACTIVE
  EXPECT_EQ(ForceActive, 1);
  EXPECT_EQ(Log().back(), "Acquire device=1 -> 0");
  ForceTestReset();
  MainWindow = nullptr;
  W32_test_reset_windows();
}

}  // namespace
