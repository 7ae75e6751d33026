/*
 * Builds the state a test runs on and takes it down again: settings and message state first, then
 * the clock and frame statistics, a current GL context, and last the toolkit's modules. The fake
 * clock goes in before the time and statistics resets and outlives the resets in TearDown. In
 * between, a test moves time with Step, or with Frame to run the per-frame passes too.
 */
#include "fx_support.h"

#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_env_local.h"
#include "rx_fnt_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_pat_local.h"
#include "rx_seq_local.h"
#include "rx_sys_local.h"
#include "rx_time_local.h"
#include "rx_trl_public.h"
#include "rx_txr_public.h"

namespace {

constexpr const char *kSettings[] = {"RX_ENV_TEXTURE_STATE", "TXTPATH", "RX_ROOT",
                                     "RXU_ENV_SMOKE_TEXTURE"};

}  // namespace

void FxTest::SetUp() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  for (const char *name : kSettings) PLAT_env_set(name, nullptr);
  RI_msg_reset();
  R_msg_set_verbosity(4);
  RXI_sys_reset_record();
  clock_ = std::make_unique<krv_test::FakeClock>(PLAT_CLOCK_FREQUENCY);
  RXI_time_reset();
  RXI_frame_stats_reset();
  RXI_frame_stats_init();
  RXI_frame_stats_update();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_obd_init();
  // Drops the calls recorded by the set-up itself, so that Log starts with the test's own.
  PRL_rec_clear();
}

void FxTest::TearDown() {
  RXI_trl_free_all();
  RXI_pat_free_all();
  RXI_obi_free_all();
  RXI_obd_free_all();
  RXI_obd_release_all();
  RXI_fnt_free_all();
  RX_mtl_free_all();
  RX_txr_free_all();
  RXI_imp_exit();
  RXP_prl_library_shutdown();
  PRL_rec_clear();
  RXI_env_reset();
  RXI_frame_stats_reset();
  RXI_time_reset();
  clock_.reset();
}

void FxTest::Step(double seconds) {
  // The added 0.5 rounds to the nearest tick: a product of 99.9999 advances 100 ticks, not 99.
  // Seconds must not be negative, as the count is unsigned.
  PLAT_clock_advance(uint64_t(seconds * double(PLAT_CLOCK_FREQUENCY) + 0.5));
  RXI_frame_stats_update();
}

void FxTest::Frame(double seconds) {
  Step(seconds);
  RXI_obi_frame_callbacks();
  RXI_pat_frame();
}

std::vector<std::string> FxTest::Log(const std::string &prefix) { return PRL_rec_find(prefix); }
