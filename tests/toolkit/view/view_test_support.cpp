/*
 * Builds the fixture each view test runs in, with helpers that make images and count lines of the
 * recorded GL log. SetUp clears the settings, makes a context current and only then starts the
 * toolkit modules; TearDown stops the modules before the GL library. Restart repeats that cycle in
 * mid-test under new settings. SetUp and Restart both clear the log last, so counts leave out
 * start-up calls.
 */
#include "view_test_support.h"

#include <cstdlib>
#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_env_local.h"
#include "rx_imp_local.h"
#include "rx_public.h"
#include "rx_sys_local.h"

namespace view_test {

RX_Image MakeImage(int w, int h, int components, int (*fn)(int x, int y, int c)) {
  RX_Image im{};
  im.size = int32_t(sizeof(RX_Image));
  // Rounds up to a multiple of 4: 7 pixels of 3 components need 21 bytes and take 24.
  int row = (w * components + 3) & ~3;
  im.width = w;
  im.height = h;
  im.byte_count = row * h;
  im.format = components;
  // Zeroed, so the padding bytes are defined; comes from calloc, so it goes back through
  // FreeImage, not R_free.
  uint8_t *p = static_cast<uint8_t *>(calloc(size_t(im.byte_count), 1));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int c = 0; c < components; c++) p[y * row + x * components + c] = uint8_t(fn(x, y, c));
  im.pixels = p;
  return im;
}

void FreeImage(RX_Image *image) {
  free(image->pixels);
  image->pixels = nullptr;
}

int CountLog(const std::string &prefix) { return int(PRL_rec_find(prefix).size()); }

}  // namespace view_test

namespace {

// A variable passed to Restart but not listed here would stay set for later tests.
const char *const kSettings[] = {
    "RX_ENV_TEXTURE_STATE",        "RX_ENV_TEXTURE_SIZE_MAX",     "RX_ENV_TEXTURE_MIP_MAP_STATE",
    "RX_ENV_TEXTURE_PWR2_STATE",   "RX_ENV_TEXTURE_SQUARE_STATE", "RX_ENV_TEXTURE_OBJECT_EXT",
    "RX_ENV_SGIS_DETAIL_TEXTURE",  "RX_ENV_TEXTURE_RETAIN",       "RX_ENV_TEXTURE_BIND_BACK_TO_0",
    "RX_ENV_FOG_STATE",            "RX_ENV_TEXTURE_MIPMAP",       "TXTPATH",
    "RX_ROOT",
};

void StartModules() {
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_lsr_init();
  RXI_fog_init();
}

void StopModules() {
  RX_txr_free_all();
  RX_mtl_free_all();
  RXI_lsr_exit();
  RXI_fog_free_all();
  RXI_imp_exit();
}

}  // namespace

void ViewTest::SetUp() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  PLAT_env_set("R_ENV_MSG_VERBOSITY", "4");
  for (const char *name : kSettings) PLAT_env_set(name, nullptr);
  RI_msg_reset();
  R_msg_set_verbosity(4);
  RXI_sys_reset_record();
  prl_list_compile_reset_warnings();
  prl_query_reset_notices();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  tk_seam::Reset();
  StartModules();
  PRL_rec_clear();
}

void ViewTest::TearDown() {
  StopModules();
  RXP_prl_library_shutdown();
  PRL_rec_clear();
  RXI_env_reset();
  for (const char *name : kSettings) PLAT_env_set(name, nullptr);
}

// Variables not named in env keep what an earlier call set, so a loop over cases must pass every
// one that varies.
void ViewTest::Restart(const std::map<std::string, const char *> &env) {
  StopModules();
  for (const auto &kv : env) PLAT_env_set(kv.first.c_str(), kv.second);
  // The GL core reads its own settings when a library starts.
  RXP_prl_library_shutdown();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  StartModules();
  PRL_rec_clear();
}
