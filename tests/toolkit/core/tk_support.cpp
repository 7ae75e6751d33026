/*
 * Feeds the toolkit's step observer and the application callbacks into one trace, and lets a test
 * replace what those callbacks do. The trace and the hooks are statics that outlive a test, so
 * ResetToolkit must run between tests to clear the hooks and connect the seam again. It leaves the
 * trace's contents alone; StartTrace empties them.
 */
#include "tk_support.h"

#include <cstdlib>

#include "glide_public.h"
#include "glide_testhooks.h"
#include "image_public.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_cmd_local.h"
#include "rx_env_local.h"
#include "rx_imp_local.h"
#include "rx_public.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "tk_test_seam.h"
#include "win32.h"

namespace tk_test {

std::vector<std::string> &Trace() {
  static std::vector<std::string> t;
  return t;
}

void StartTrace() {
  Trace().clear();
  RXI_sys_set_trace([](const char *step) { Trace().push_back(step); });
}

// Detaches only the sequences' observer; application callbacks go on adding their names.
void StopTrace() { RXI_sys_set_trace(nullptr); }

AppHooks &Hooks() {
  static AppHooks h;
  return h;
}

namespace {

// The shared seam's callbacks lead to the hooks above and to the trace.
void InstallCallbacks() {
  tk_seam::AppHooks &app = tk_seam::App();
  app = tk_seam::AppHooks{};
  app.trace = [](const char *callback) { Trace().push_back(callback); };
  // The hook is looked up at call time, so a test may fill it after the reset.
  app.init = [] { return Hooks().init ? Hooks().init() : 0; };
  app.frame = [] { return Hooks().frame ? Hooks().frame() : 0; };
  app.shutdown = [] { return Hooks().shutdown ? Hooks().shutdown() : 0; };
  app.raw_key = [](int code, int value) { return Hooks().raw_key ? Hooks().raw_key(code, value) : 0; };
}

}  // namespace

void ResetToolkit() {
  RXI_sys_reset_record();
  RXI_sys_set_trace(nullptr);
  RXI_cmd_reset();
  RXI_imp_exit();
  while (RX_ImportRequest *r = RXI_imp_queue_first()) RXI_imp_free_request(r);
  RXI_env_reset();
  RXI_time_reset();
  RXI_frame_stats_reset();
  W32_test_reset();
  // Drops lambdas that captured a finished test's locals by reference.
  Hooks() = AppHooks{};
  InstallCallbacks();
  RI_msg_reset();

  RXP_prl_library_shutdown();
  RXI_prl_set_main_window(nullptr);
  RXI_prl_set_main_window_callback(nullptr);
  KRV_glide_reset();
  PLAT_env_set("KROVANE_DISPLAY", "0");
  KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  KRV_glide_set_profile(1, &board);
  KRV_glide_log_enable(1);
}

int StartGl() { return RXI_prl_init(); }

}  // namespace tk_test
