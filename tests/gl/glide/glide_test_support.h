// Shared set-up of the Glide back-end tests: emulated boards, fake time, a
// clean environment and library state for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glide_local.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_local.h"

namespace glide_test {

// Every variable the back end reads; each test starts with all unset.
inline const char *const kEnvNames[] = {
    "PRISMEL_VERBOSITY", "RX_ENV_TEXTURE_LOD_BLEND", "RX_ENV_TEXTURE_MIPMAP",
    "RX_ENV_PRL_VERTEX_POOLING", "RX_ENV_SINGLE_BUFFER", "RX_ENV_MIPMAP_DITHER",
    "RX_ENV_SPECULAR_DISABLE", "RX_ENV_PRL_DETAIL_VIA_IA", "RX_ENV_TEXTURE_ONE_TMU_EACH",
    "RX_ENV_GAMMA", "RX_ENV_GLIDE_TMU_MIN", "RX_ENV_GLIDE_TMU_COUNT", "RX_ENV_REFRESH_DEFAULT",
    "RX_ENV_RESOLUTION_DEFAULT", "RX_ENV_DUMP_CONFIG", "RX_ENV_PRL_MAIN_WINDOW",
    "RX_ENV_COLOR_BUFFERS", "RX_ENV_SST_DUALHEAD", "SST_DUALHEAD", "SSTV2_DUALHEAD",
    "RX_ENV_PASSTHRU_IGNORE", "KROVANE_FRAME_DUMP", "RX_ENV_PRL_PRINT_VERSION",
    "KROVANE_SWAP_INTERVAL",
};

class GlideBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *n : kEnvNames) PLAT_env_set(n, nullptr);
    KRV_glide_reset();
    KRV_glide_log_enable(1);
  }
  void TearDown() override {
    RXP_prl_library_shutdown();
    RXI_prl_set_main_window(nullptr);
    RXI_prl_set_main_window_callback(nullptr);
    KRV_glide_reset();
    for (const char *n : kEnvNames) PLAT_env_set(n, nullptr);
  }
  // Emulates the boards and starts the library on them.
  int Start(std::vector<KRV_glide_board_profile> boards) {
    EXPECT_EQ(KRV_glide_set_profile((int)boards.size(), boards.data()), 0);
    return RXI_prl_init();
  }
  int Start1(KRV_glide_board_profile board) { return Start({board}); }

  // Log entries named `function`, in order.
  static std::vector<std::string> Calls(const char *function) {
    std::vector<std::string> out;
    std::string all = KRV_glide_log_find(function);
    size_t p = 0;
    while (!all.empty() && p <= all.size()) {
      size_t e = all.find('\n', p);
      if (e == std::string::npos) e = all.size();
      out.push_back(all.substr(p, e - p));
      p = e + 1;
    }
    return out;
  }
  static int Count(const char *function) { return (int)Calls(function).size(); }
  // The whole log from `first` on, one entry a line.
  static std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (int i = 0; i < KRV_glide_log_count(); i++) out.push_back(KRV_glide_log_entry(i));
    return out;
  }

  krv_test::FakeClock clock_;
};

}  // namespace glide_test
