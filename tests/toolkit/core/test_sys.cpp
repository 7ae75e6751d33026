/*
 * Runs the toolkit's init, frame and shutdown sequences and compares the step names they report
 * with lists built here. The list builders take flags for the optional callbacks, so the same
 * lists serve filled and empty slots. The fixture resets the toolkit before and after a test; the
 * test then fills hooks, starts the trace where it needs one, and runs the main loop or single
 * steps. Application callbacks write to the same trace, so their place among the toolkit's own
 * steps is checked too. The later tests check keys, switches, floating-point traps and the banner
 * by their effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "glide_testhooks.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_seq_local.h"
#include "rx_sys_local.h"
#include "tk_support.h"
#include "win32.h"

namespace {

using Steps = std::vector<std::string>;

// Reported from inside RXI_sys_init_settings, so InitSteps splices these in directly after that
// name.
const Steps kSettings = {"run state 0",     "stdout line buffered", "binary file mode",
                         "floating-point control", "RXI_sys_banner", "RXI_env_init",
                         "RXI_env_report"};

// A filled init slot gives two entries, the slot's own step and then the name the application
// callback records, while a filled setup slot gives one.
Steps InitSteps(bool setup, bool init) {
  Steps s = {"RXI_prl_init", "RXI_frame_stats_init", "init command", "RXI_sys_init_settings"};
  s.insert(s.end(), kSettings.begin(), kSettings.end());
  Steps rest = {"RXI_fbf_init", "RXI_win_init", "RXI_scn_init", "RXI_fnt_init",
                "tam_init_tst_controls", "RXI_mtl_init", "RXI_lsr_init", "RXI_obd_init",
                "RXI_cam_init", "RXI_kbd_init", "RXI_geo_init", "RXI_txr_init", "RXI_fog_init",
                "RXI_win_nop"};
  s.insert(s.end(), rest.begin(), rest.end());
  if (setup) s.push_back("setup callback");
  s.push_back("RXI_imp_initial_requests");
  if (init) {
    s.push_back("init callback");
    s.push_back("UserInit");
  }
  s.push_back("post-init");
  // The running state comes last, so an init callback still sees state 0.
  s.push_back("run state 1");
  return s;
}

// Messages are pumped before the frame callback, so a quit found by the pump does not keep that
// frame's callback from running.
Steps FrameSteps(bool frame) {
  Steps s = {"RXI_frame_stats_update", "RXI_sys_load_factor", "RXI_sys_pump_messages",
             "RXI_kbd_poll", "RXI_fog_frame"};
  if (frame) {
    s.push_back("frame callback");
    s.push_back("AppFrame");
  }
  Steps rest = {"RXI_obi_frame_callbacks", "RXI_pat_frame", "RXI_cam_frame",
                "RXI_chn_frame_callbacks", "RXI_trl_frame", "RXI_win_nop", "RXI_chn_frame",
                "RXI_win_nop"};
  s.insert(s.end(), rest.begin(), rest.end());
  return s;
}

// State 2 is reported twice, before the exit callback and again just before the GL library is shut
// down. A string with a comma in it is one trace entry, not two.
Steps ShutdownSteps(bool exit_cb) {
  Steps s = {"run state 2"};
  if (exit_cb) {
    s.push_back("exit callback");
    s.push_back("UserShutdown");
  }
  Steps rest = {"RXI_imp_exit, RXI_mgl_exit", "RXI_pat_free_all", "RXI_win_nop",
                "RXI_geo_free_all, RXI_gec_free_all", "RXI_obd_free_all", "RXI_scn_free_all",
                "RXI_cam_free_all", "RXI_kbd_exit", "RXI_lsr_exit", "RXI_fnt_free_all",
                "RX_mtl_free_all", "RX_txr_free_all", "RXI_chn_free_all, RXP_chn_lid_win_close",
                "RXI_fbf_free_all", "RXI_fog_free_all", "RXI_win_nop", "run state 2",
                "RXI_prl_shutdown"};
  s.insert(s.end(), rest.begin(), rest.end());
  return s;
}

Steps Concat(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override {
    tk_test::ResetToolkit();
    unsetenv("RX_CMD_FILE");
    unsetenv("RX_ENV_TRAP_FP");
  }
  void TearDown() override {
    tk_test::StopTrace();
    // Traps left unmasked would carry over into later tests in the process, where an ordinary
    // division by zero would raise a signal.
    fedisableexcept(FE_ALL_EXCEPT);
    unsetenv("RX_ENV_TRAP_FP");
    tk_test::ResetToolkit();
  }
  int State() {
    // Starts at -1 so that an inquiry that writes nothing cannot pass for a real state.
    int s = -1;
    RX_sys_inq_run_state(&s);
    return s;
  }
};

TEST_F(Sequences, MainLoopRunsInitFramesAndShutdownInOrder) {
  krv_test::FakeClock fake;
  int frames = 0;
  std::vector<int> states;
  int window_at_init = -1;
  std::string vendor_at_init;
  tk_test::Hooks().init = [&] {
    states.push_back(State());
    // The init sequence has started the GL library and selected unit 0.
    window_at_init = KRV_glide_window_open(0);
    const GLubyte *v = glGetString(GL_VENDOR);
    // Without a current context glGetString returns null; the empty string then fails the
    // assertion below instead of crashing here.
    vendor_at_init = v ? reinterpret_cast<const char *>(v) : "";
    return 0;
  };
  tk_test::Hooks().frame = [&] {
    states.push_back(State());
    // The request does not cut the frame short: the expected trace holds two complete frames
    // before the shutdown steps.
    if (++frames == 2) RXI_sys_request_exit();
    return 0;
  };
  tk_test::Hooks().shutdown = [&] {
    states.push_back(State());
    return 0;
  };
  tk_test::StartTrace();
  krv_test::CaptureStreams cap;
  char arg0[] = "krovane";
  char *argv[] = {arg0, nullptr};
  EXPECT_EQ(RX_sys_main_loop(1, argv), 0);
  cap.Stop();
  Steps expect = Concat({{"ParseCommandLine"}, InitSteps(true, true), FrameSteps(true),
                         FrameSteps(true), ShutdownSteps(true)});
  EXPECT_EQ(tk_test::Trace(), expect);
  // Init sees 0, the two frames see 1, and shutdown sees 2. The second frame notes its state
  // before it asks for the exit.
  EXPECT_EQ(states, (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(State(), RX_RUN_EXIT);
  EXPECT_NE(cap.Out().find("initial import request processing complete\n"), std::string::npos);
  EXPECT_EQ(window_at_init, 1);
  ASSERT_NE(vendor_at_init, "");
  EXPECT_NE(cap.Out().find("Graphics Vendor is \"" + vendor_at_init + "\"\n"), std::string::npos);
}

TEST_F(Sequences, EmptyCallbackSlotsAreSkippedInEverySequence) {
  krv_test::FakeClock fake;
  RX_sys_set_setup_callback(nullptr);
  RX_sys_set_init_callback(nullptr);
  RX_sys_set_frame_callback(nullptr);
  RX_sys_set_exit_callback(nullptr);
  tk_test::StartTrace();
  krv_test::CaptureStreams cap;
  // The sequences are called directly rather than through the main loop, so no ParseCommandLine
  // entry leads the trace.
  RXI_sys_init();
  RXI_sys_frame();
  RX_sys_shutdown();
  cap.Stop();
  EXPECT_EQ(tk_test::Trace(),
            Concat({InitSteps(false, false), FrameSteps(false), ShutdownSteps(false)}));
}

TEST_F(Sequences, AQuitMessageEndsTheLoopAfterTheCurrentFrame) {
  krv_test::FakeClock fake;
  int frames = 0;
  tk_test::Hooks().frame = [&] {
    ++frames;
    return 0;
  };
  // Posted before the loop starts, so the message waits through init and is taken by the pump step
  // of the first frame.
  PostQuitMessage(0);
  krv_test::CaptureStreams cap;
  EXPECT_EQ(RX_sys_main_loop(0, nullptr), 0);
  EXPECT_EQ(frames, 1);  // the frame step that pumped the quit finishes
  EXPECT_EQ(State(), RX_RUN_EXIT);
}

TEST_F(Sequences, AnotherRunStateEndsTheLoopWithoutShutdown) {
  krv_test::FakeClock fake;
  // State 7 is neither running nor exit. The loop stops after this frame and leaves the state at
  // 7, and since no shutdown step has run, the fixture's reset has to close the GL library.
  tk_test::Hooks().frame = [] { return RXI_sys_set_run_state(7); };
  tk_test::StartTrace();
  krv_test::CaptureStreams cap;
  RX_sys_main_loop(0, nullptr);
  cap.Stop();
  const Steps &t = tk_test::Trace();
  EXPECT_EQ(std::count(t.begin(), t.end(), "AppFrame"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "UserShutdown"), 0);
  EXPECT_EQ(std::count(t.begin(), t.end(), "RXI_prl_shutdown"), 0);
  EXPECT_EQ(State(), 7);
}

TEST_F(Sequences, EscapeKeyRequestsExit) {
  krv_test::CaptureStreams cap;
  RXI_kbd_init();
  // No init sequence runs here, so the test sets the running state itself to make the change to
  // exit visible.
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  EXPECT_EQ(RX_kbd_dispatch(27), 0);
  EXPECT_EQ(State(), RX_RUN_EXIT);
  int seen = 0;
  tk_test::Hooks().raw_key = [&](int code, int value) {
    // Packs both arguments into one number, so a swapped or lost argument shows: 513 and 'k' (107)
    // give 513107.
    seen = code * 1000 + value;
    return 0;
  };
  RX_kbd_call_hook(513, 'k');
  EXPECT_EQ(seen, 513 * 1000 + 'k');
}

TEST_F(Sequences, SystemSwitchesAndUnits) {
  int on = -1;
  EXPECT_EQ(RX_sys_set_system_state(0, 0), 0);
  EXPECT_EQ(RX_sys_inq_system_state(0, &on), 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(RX_sys_set_system_state(1, 1), 0);
  EXPECT_EQ(RX_sys_inq_system_state(1, &on), 0);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(RX_sys_set_system_state(2, 1), -1);
  // The refused inquiry still writes its output: the variable held 1 from switch 1 and must now
  // read 0.
  EXPECT_EQ(RX_sys_inq_system_state(2, &on), -1);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(RX_sys_inq_system_state(0, &on), 0);
  EXPECT_EQ(on, 0);  // unchanged by the refused call
  RX_sys_set_system_state(0, 1);
  float factor = 0;
  int code = 0;
  RX_sys_inq_units(&factor, &code);
  EXPECT_EQ(factor, 1.0f);
  EXPECT_EQ(code, 1);
}

TEST_F(Sequences, FloatingPointTrapsFollowTheSetting) {
  ASSERT_EQ(tk_test::StartGl(), 0);  // the settings read the GL library
  // The three traps are unmasked when RX_ENV_TRAP_FP is set and
  // its first character is not "0"; otherwise all stay masked. Only the first
  // character counts, so a set but empty value, and even "off", trap.
  const int traps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  const struct {
    const char *value;  // null: unset
    int enabled;
  } cases[] = {
      {nullptr, 0}, {"1", traps}, {"0", 0},     {"", traps},
      {"01", 0},    {"0x1", 0},   {"yes", traps}, {"off", traps},
  };
  for (const auto &c : cases) {
    const char *what = c.value ? c.value : "(unset)";
    if (c.value) setenv("RX_ENV_TRAP_FP", c.value, 1);
    else unsetenv("RX_ENV_TRAP_FP");
    // Comes after the variable changes and before the settings step, so that a value read for the
    // previous case cannot decide this one.
    RXI_env_reset();
    krv_test::CaptureStreams cap;
    // Clears leftovers first, so that the next line alone fixes the starting mask. A case
    // expecting 0 starts with all three traps on, and a case expecting the traps starts with none.
    fedisableexcept(FE_ALL_EXCEPT);
    feenableexcept(traps & ~c.enabled);  // the opposite state: the step must set it
    RXI_sys_init_settings();
    const int enabled = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);  // before anything else runs
    cap.Stop();
    EXPECT_EQ(enabled, c.enabled) << what;
    // The environment report follows the floating-point step, so the vendor line shows that the
    // settings went on to the report with the new mask in force.
    EXPECT_NE(cap.Out().find("Graphics Vendor is"), std::string::npos) << what;
  }
}

TEST_F(Sequences, TheBannerIsSuppressedByTheIntroFlag) {
  ASSERT_EQ(tk_test::StartGl(), 0);
  // Held without the "Varnel: " prefix because the flags act on the two separately:
  // SUPPRESS_PREFIX drops the prefix alone, SUPPRESS_INTRO drops the whole line.
  const std::string banner = "Varnel scene toolkit, Krovane build 0.1\n";
  // R_ENV_MSG_FLAGS: the SUPPRESS_INTRO flag, by either name and
  // with any of the prefixes, keeps the banner out; the other flags do not.
  const struct {
    const char *flags;  // null: unset
    std::string out;
  } cases[] = {
      {nullptr, "Varnel: " + banner},
      {"NONE", "Varnel: " + banner},
      {"SUPPRESS_INTRO", ""},
      {"suppress_introduction", ""},
      {"R_MSG_FLAG_SUPPRESS_INTRO", ""},
      {"MSG_FLAG_SUPPRESS_INTRODUCTION", ""},
      {"FLAG_SUPPRESS_INTRO", ""},
      {"SUPPRESS_PREFIX", banner},
      {"", banner},  // empty: SUPPRESS_PREFIX
      {"FORCE", "Varnel: " + banner},
  };
  for (const auto &c : cases) {
    const char *what = c.flags ? c.flags : "(unset)";
    if (c.flags) setenv("R_ENV_MSG_FLAGS", c.flags, 1);
    else unsetenv("R_ENV_MSG_FLAGS");
    RI_msg_reset();  // the message state reads the flags again
    krv_test::CaptureStreams cap;
    EXPECT_EQ(RXI_sys_banner(), 0) << what;
    cap.Stop();
    EXPECT_EQ(cap.Out(), c.out) << what;
    EXPECT_EQ(cap.Err(), "") << what;
  }
  // The same inside the settings step of the init sequence: the banner goes,
  // the environment report stays.
  setenv("R_ENV_MSG_FLAGS", "SUPPRESS_INTRO", 1);
  RI_msg_reset();
  krv_test::CaptureStreams cap;
  RXI_sys_init_settings();
  cap.Stop();
  // The fixture does not unset this variable, so the test does, and the reset after it makes the
  // message state read the flags without it.
  unsetenv("R_ENV_MSG_FLAGS");
  RI_msg_reset();
  EXPECT_EQ(cap.Out().find("scene toolkit"), std::string::npos) << cap.Out();
  // The prefix is still expected here, since SUPPRESS_INTRO silences the banner and not the prefix
  // of other messages.
  EXPECT_NE(cap.Out().find("Varnel: Graphics Vendor is"), std::string::npos) << cap.Out();
}

}  // namespace
