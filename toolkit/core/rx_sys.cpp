// The toolkit's control flow: the main-loop driver, the init sequence, one
// frame step and the shutdown sequence. Each sequence is a table of steps run
// in order; the steps belong to the modules named in them.

#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "r_public.h"
#include "rx_cmd_local.h"
#include "rx_env_local.h"
#include "rx_imp_local.h"
#include "rx_seq_local.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"

namespace {

// The values are positional, so they must stay in the field order of AppCallbackRecord. The raw
// key callback is installed from here alone, because RX_sys_main_loop assigns the other four slots
// but not that one.
const AppCallbackRecord rxp_sys_initial = {
    RXI_win_nop, UserInit, AppFrame, UserShutdown, RawKeyCallback, RX_RUN_INIT, 0, 1, 1.0f, 0.0f,
    {0.0f, 15.0f, 20.0f, 60.0f}, 0.0f};

AppCallbackRecord rxp_sys = rxp_sys_initial;
// Kept outside the record, so RXI_sys_reset_record leaves an installed observer in place.
RXI_SysTraceFn rxp_trace;

// One step of a sequence: a module function, or an application callback
// slot that is skipped when empty.
struct RXP_SysStep {
  const char *name;
  int (*run)();
  // A pointer to member rather than a copied function: the slot is read when its step is reached.
  // An init callback set from within the setup callback is therefore the one that runs later in
  // the same sequence.
  RX_AppFn AppCallbackRecord::*slot;
};

// Runs a table up to the entry with a null name. Step results are ignored, so a failing step does
// not stop the ones after it, and neither does a change of run state.
void rxp_run_steps(const RXP_SysStep *steps) {
  for (const RXP_SysStep *s = steps; s->name; s++) {
    RX_AppFn fn = s->slot ? rxp_sys.*(s->slot) : s->run;
    if (!fn) continue;
    // Reported before the call, so the steps of a nested table appear after the name of the step
    // that runs them.
    if (rxp_trace) rxp_trace(s->name);
    fn();
  }
}

int rxp_run_state_0() { return RXI_sys_set_run_state(RX_RUN_INIT); }
int rxp_run_state_1() { return RXI_sys_set_run_state(RX_RUN_RUNNING); }
int rxp_run_state_2() { return RXI_sys_set_run_state(RX_RUN_EXIT); }
int rxp_cmd_init() { return RX_cmd_execute("init"); }

// Runs after the init callback, so it works on whatever the application set up there. The results
// of the four calls are dropped.
int rxp_post_init() {
  RXI_obd_inq_open(1);
  RXI_fnt_ensure_default();
  RX_txr_define_all();
  RXL_chn_lid_open();
  return 0;
}

int rxp_stdout_line_buffered() {
  // Line buffering lets each finished line out even when stdout goes to a file or pipe, which
  // would otherwise be fully buffered.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  return 0;
}

// Files on this platform carry no text/binary distinction: every file the
// toolkit opens is read byte for byte, which is what binary mode asks for.
int rxp_binary_file_mode() { return 0; }

// Invalid operation, divide by zero and overflow trap when RX_ENV_TRAP_FP
// is set and its first character is not "0": a set but empty
// value traps too; denormal, underflow and inexact stay masked.
int rxp_fp_control() {
  const char *v = getenv("RX_ENV_TRAP_FP");
  // Flags left from earlier arithmetic are cleared before any trap is enabled; on the x87 unit a
  // flag still raised would trap at the next floating-point instruction.
  feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
  // Unset or "0" leaves all traps off, while "1" turns the three on. Trap control is a glibc
  // extension, so elsewhere the variable has no effect.
  if (v && v[0] != '0') feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
  return 0;
}

// Run as one step inside the init table, after the init command.
const RXP_SysStep rxp_settings_steps[] = {
    {"run state 0", rxp_run_state_0, nullptr},
    {"stdout line buffered", rxp_stdout_line_buffered, nullptr},
    {"binary file mode", rxp_binary_file_mode, nullptr},
    {"floating-point control", rxp_fp_control, nullptr},
    {"RXI_sys_banner", RXI_sys_banner, nullptr},
    {"RXI_env_init", RXI_env_init, nullptr},
    {"RXI_env_report", RXI_env_report, nullptr},
    {nullptr, nullptr, nullptr},
};

// Setup runs before the initial import requests and init after them, so only init can count on
// those having been handled. Run state 1 comes last: both callbacks are called while the state is
// still the 0 set by the settings steps.
const RXP_SysStep rxp_init_steps[] = {
    {"RXI_prl_init", RXI_prl_init, nullptr},
    {"RXI_frame_stats_init", RXI_frame_stats_init, nullptr},
    {"init command", rxp_cmd_init, nullptr},
    {"RXI_sys_init_settings", RXI_sys_init_settings, nullptr},
    {"RXI_fbf_init", RXI_fbf_init, nullptr},
    {"RXI_win_init", RXI_win_init, nullptr},
    {"RXI_scn_init", RXI_scn_init, nullptr},
    {"RXI_fnt_init", RXI_fnt_init, nullptr},
    {"tam_init_tst_controls", tam_init_tst_controls, nullptr},
    {"RXI_mtl_init", RXI_mtl_init, nullptr},
    {"RXI_lsr_init", RXI_lsr_init, nullptr},
    {"RXI_obd_init", RXI_obd_init, nullptr},
    {"RXI_cam_init", RXI_cam_init, nullptr},
    {"RXI_kbd_init", RXI_kbd_init, nullptr},
    {"RXI_geo_init", RXI_geo_init, nullptr},
    {"RXI_txr_init", RXI_txr_init, nullptr},
    {"RXI_fog_init", RXI_fog_init, nullptr},
    {"RXI_win_nop", RXI_win_nop, nullptr},
    {"setup callback", nullptr, &AppCallbackRecord::setup},
    {"RXI_imp_initial_requests", RXI_imp_initial_requests, nullptr},
    {"init callback", nullptr, &AppCallbackRecord::init},
    {"post-init", rxp_post_init, nullptr},
    {"run state 1", rxp_run_state_1, nullptr},
    {nullptr, nullptr, nullptr},
};

// Messages and keys are handled before the frame callback, and the object, path, camera, trail and
// channel steps follow it, so they work on what the application changed in this frame. A quit
// message only sets the run state; the rest of the table still runs.
const RXP_SysStep rxp_frame_steps[] = {
    {"RXI_frame_stats_update", RXI_frame_stats_update, nullptr},
    {"RXI_sys_load_factor", RXI_sys_load_factor, nullptr},
    {"RXI_sys_pump_messages", RXI_sys_pump_messages, nullptr},
    {"RXI_kbd_poll", RXI_kbd_poll, nullptr},
    {"RXI_fog_frame", RXI_fog_frame, nullptr},
    {"frame callback", nullptr, &AppCallbackRecord::frame},
    {"RXI_obi_frame_callbacks", RXI_obi_frame_callbacks, nullptr},
    {"RXI_pat_frame", RXI_pat_frame, nullptr},
    {"RXI_cam_frame", RXI_cam_frame, nullptr},
    {"RXI_chn_frame_callbacks", RXI_chn_frame_callbacks, nullptr},
    {"RXI_trl_frame", RXI_trl_frame, nullptr},
    {"RXI_win_nop", RXI_win_nop, nullptr},
    {"RXI_chn_frame", RXI_chn_frame, nullptr},
    {"RXI_win_nop", RXI_win_nop, nullptr},
    {nullptr, nullptr, nullptr},
};

int rxp_imp_and_loader_exit() {
  RXI_imp_exit();
  RXI_mgl_exit();
  return 0;
}

int rxp_surfaces_exit() {
  RXI_geo_free_all();
  RXI_gec_free_all();
  return 0;
}

int rxp_chn_exit() {
  RXI_chn_free_all();
  RXP_chn_lid_win_close();
  return 0;
}

int rxp_prl_shutdown() { return RXI_prl_shutdown(); }

// The exit callback comes before every freeing step, so the application can still use its toolkit
// objects there. The run state is set again near the end, which overrides any change made by the
// steps between.
const RXP_SysStep rxp_shutdown_steps[] = {
    {"run state 2", rxp_run_state_2, nullptr},
    {"exit callback", nullptr, &AppCallbackRecord::exit},
    {"RXI_imp_exit, RXI_mgl_exit", rxp_imp_and_loader_exit, nullptr},
    {"RXI_pat_free_all", RXI_pat_free_all, nullptr},
    {"RXI_win_nop", RXI_win_nop, nullptr},
    {"RXI_geo_free_all, RXI_gec_free_all", rxp_surfaces_exit, nullptr},
    {"RXI_obd_free_all", RXI_obd_free_all, nullptr},
    {"RXI_scn_free_all", RXI_scn_free_all, nullptr},
    {"RXI_cam_free_all", RXI_cam_free_all, nullptr},
    {"RXI_kbd_exit", RXI_kbd_exit, nullptr},
    {"RXI_lsr_exit", RXI_lsr_exit, nullptr},
    {"RXI_fnt_free_all", RXI_fnt_free_all, nullptr},
    {"RX_mtl_free_all", RX_mtl_free_all, nullptr},
    {"RX_txr_free_all", RX_txr_free_all, nullptr},
    {"RXI_chn_free_all, RXP_chn_lid_win_close", rxp_chn_exit, nullptr},
    {"RXI_fbf_free_all", RXI_fbf_free_all, nullptr},
    {"RXI_fog_free_all", RXI_fog_free_all, nullptr},
    {"RXI_win_nop", RXI_win_nop, nullptr},
    {"run state 2", rxp_run_state_2, nullptr},
    {"RXI_prl_shutdown", rxp_prl_shutdown, nullptr},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Hands out the live record, not a copy: writes through the pointer take effect at once, and it
// stays valid across a reset, which assigns in place.
AppCallbackRecord *RXI_sys_record() { return &rxp_sys; }

void RXI_sys_reset_record() { rxp_sys = rxp_sys_initial; }

void RXI_sys_set_trace(RXI_SysTraceFn fn) { rxp_trace = fn; }

// Also serves as the default setup callback. Unlike a null slot, it counts as a step and is
// reported to the observer.
int RXI_win_nop() { return 0; }

int RX_sys_main_loop(int argc, char **argv) {
  ParseCommandLine(argc, argv);
  // These assignments replace callbacks set before the main loop, including any set by
  // ParseCommandLine. To last, a change must come later, for example from the setup callback.
  rxp_sys.init = UserInit;
  rxp_sys.setup = RXI_win_nop;
  rxp_sys.frame = AppFrame;
  rxp_sys.exit = UserShutdown;
  RXI_sys_init();
  RXI_sys_set_run_state(RX_RUN_RUNNING);
  int state = 0;
  RX_sys_inq_run_state(&state);
  // The state is checked only between frames, so an exit requested in mid-frame lets that frame
  // finish.
  while (state == RX_RUN_RUNNING) {
    RXI_sys_frame();
    RX_sys_inq_run_state(&state);
  }
  if (state == RX_RUN_EXIT) RX_sys_shutdown();
  return 0;
}

int RXI_sys_init() {
  rxp_run_steps(rxp_init_steps);
  return 0;
}

int RXI_sys_init_settings() {
  rxp_run_steps(rxp_settings_steps);
  return 0;
}

int RXI_sys_frame() {
  rxp_run_steps(rxp_frame_steps);
  return 0;
}

int RX_sys_shutdown() {
  rxp_run_steps(rxp_shutdown_steps);
  return 0;
}

// Null is accepted here and in the three setters below; the step is then skipped.
int RX_sys_set_setup_callback(RX_AppFn fn) {
  rxp_sys.setup = fn;
  return 0;
}

int RX_sys_set_init_callback(RX_AppFn fn) {
  rxp_sys.init = fn;
  return 0;
}

int RX_sys_set_frame_callback(RX_AppFn fn) {
  rxp_sys.frame = fn;
  return 0;
}

int RX_sys_set_exit_callback(RX_AppFn fn) {
  rxp_sys.exit = fn;
  return 0;
}

int RXI_sys_set_run_state(int state) {
  rxp_sys.run_state = state;
  return 0;
}

int RX_sys_inq_run_state(int *state) {
  if (state) *state = rxp_sys.run_state;
  return 0;
}

int RXI_sys_request_exit() { return RXI_sys_set_run_state(RX_RUN_EXIT); }

namespace {

struct RXP_SystemSwitch {
  int (*set)(int on);
  int (*inq)(int *on);
};

// The selector is the row index: 0 is fog, 1 is texture. Reordering rows changes what callers
// switch.
const RXP_SystemSwitch rxp_system_switches[] = {
    {RX_fog_set_state_system, RX_fog_inq_state_system},
    {RX_txr_set_state_system, RX_txr_inq_state_system},
};

// Derived from the table, so an added row widens the accepted selector range by itself.
constexpr int RXP_SYSTEM_SWITCHES = int(sizeof rxp_system_switches / sizeof rxp_system_switches[0]);

}  // namespace

int RX_sys_set_system_state(int selector, int on) {
  // With two rows, -1 and 2 are both refused; otherwise the module's own result is passed on.
  if (selector < 0 || selector >= RXP_SYSTEM_SWITCHES) return -1;
  return rxp_system_switches[selector].set(on);
}

int RX_sys_inq_system_state(int selector, int *on) {
  if (selector < 0 || selector >= RXP_SYSTEM_SWITCHES) {
    if (on) *on = 0;
    return -1;
  }
  return rxp_system_switches[selector].inq(on);
}

int RX_sys_inq_units(float *factor, int *code) {
  if (factor) *factor = rxp_sys.unit_factor;
  if (code) *code = rxp_sys.unit_code;
  return 0;
}

int RX_sys_set_load_management(int state) {
  rxp_sys.load_management = state;
  return 0;
}

// Each out-parameter may be null, so a caller can ask for just one value. Factor and frame rate
// read 0 in a freshly reset record.
int RX_sys_inq_load(int *state, float *factor, float *frame_rate) {
  if (state) *state = rxp_sys.load_management;
  if (factor) *factor = rxp_sys.load_factor;
  if (frame_rate) *frame_rate = rxp_sys.frame_rate;
  return 0;
}
