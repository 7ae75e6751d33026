// Defining a 256 x 256 mipmapped texture (image copy, mipmap build and
// download to the board), and one frame of 100 smokes of 50 puffs each
// (their update and their draw).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "glide.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "rx_time_local.h"
#include "rx_txr_public.h"

namespace {

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  R_msg_set_verbosity(R_MSG_SEV_ERROR);
  PLAT_clock_set_auto_step(PLAT_CLOCK_FREQUENCY / 60);
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  KRV_glide_set_profile(1, &board);
  RXI_prl_init();
  RXI_prl_set_unit(0);
  RXI_prl_txr_set_state_system(1);
  RXI_frame_stats_init();
  RXI_txr_init();
  RXI_obd_init();
}

void BM_TextureDefine256Mipmapped(benchmark::State &state) {
  StartOnce();
  std::vector<uint8_t> pixels(256 * 256 * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + (i >> 9));
  RX_Image image{};
  image.size = int32_t(sizeof image);
  image.width = image.height = 256;
  image.byte_count = int32_t(pixels.size());
  image.pixels = pixels.data();
  image.format = 3;
  for (auto _ : state) {
    RX_Txr *t = nullptr;
    RX_txr_create(&t);
    RX_txr_set_image(t, &image);
    if (RX_txr_define(t) != 0) state.SkipWithError("definition failed");
    RX_txr_free(t);
  }
}
BENCHMARK(BM_TextureDefine256Mipmapped)->Unit(benchmark::kMicrosecond);

void BM_Smoke100x50UpdateAndDraw(benchmark::State &state) {
  StartOnce();
  // The texture the smokes look for, a small grey image.
  std::vector<uint8_t> grey(8 * 8 * 4, 128);
  RX_Image image{};
  image.size = int32_t(sizeof image);
  image.width = image.height = 8;
  image.byte_count = int32_t(grey.size());
  image.pixels = grey.data();
  image.format = 4;
  RX_Txr *texture = nullptr;
  RX_txr_create(&texture);
  RX_txr_set_name(texture, "RXU_SMOKE_TEXTURE");
  RX_txr_set_image(texture, &image);
  RX_txr_define(texture);
  // A viewer 400 units back from the 10 x 10 field of smokes, as a game
  // camera sees a battlefield.
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.75, 0.75, 1, 5000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(-90, -20, -400);
  std::vector<RX_OBI *> smokes(100);
  for (size_t i = 0; i < smokes.size(); i++) {
    RXU_smk_create(&smokes[i]);
    RXU_smk_set_lifetime(smokes[i], 1e6f);
    RXU_smk_set_source_position(smokes[i], float(i % 10) * 20.0f, 0.0f, float(i / 10) * -20.0f);
    RXU_smk_start(smokes[i]);
  }
  // Emit until every smoke holds 50 puffs, then stop emitting: the puffs
  // live on, so each frame updates and draws 5000 of them.
  for (int frame = 0; frame < 100000; frame++) {
    RXI_frame_stats_update();
    int done = 0;
    for (RX_OBI *o : smokes) {
      RX_Smo *s = nullptr;
      RXU_smk_inq_record(o, &s);
      int n = 0;
      RXU_smk_inq_puff_count(o, &n);
      if (n >= 50) {
        s->emitting = 0;
        done++;
      } else {
        RXU_smk_update(o, s);
      }
    }
    if (done == int(smokes.size())) break;
  }
  for (auto _ : state) {
    RXI_frame_stats_update();
    for (RX_OBI *o : smokes) {
      RX_Smo *s = nullptr;
      RXU_smk_inq_record(o, &s);
      RXU_smk_update(o, s);
      RXU_smk_draw(o, s);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100 * 50);
  for (RX_OBI *o : smokes) RXU_smk_free(o);
  RX_txr_free(texture);
}
BENCHMARK(BM_Smoke100x50UpdateAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// The application's callbacks, which every toolkit program supplies: this
// one runs no main loop.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int, int) { return 0; }
