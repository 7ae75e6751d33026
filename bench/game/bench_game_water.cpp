// One frame of level Water's sea at detail 4: the 29 fish schools (about
// 1,600 fish) swim, turn at their boxes and beat their tails, the player
// under water in the middle of the level.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "glide_public.h"
#include "levels/water/water_local.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"

namespace {

// Sets up just enough of the water level to run its fish without level files, then times the
// object callbacks frame by frame. World makes eight fish models through Fish, sets the level,
// player and clock, and places the schools last, since they are placed in that state. The schools
// and the clock carry on from one call of the benchmark to the next.
void Fish(int kind) {
  const float box[6] = {-40, 40, -10, 10, -20, 20};
  char name[16];
  std::snprintf(name, sizeof name, "FISH%02d", kind);
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  for (int f = 0; f < 10; f++) {
    char frame[16];
    std::snprintf(frame, sizeof frame, "FISH%02d%02d", kind, f);
    RX_OBD *c = nullptr;
    RX_obd_open(frame, &c);
    RX_obd_close(c);
    RX_obd_set_bound(c, box);
  }
  RX_obd_close(d);
  RX_obd_set_bound(d, box);
}

void World() {
  // The benchmark library may call the benchmark several times while it settles the iteration
  // count; without this the schools would be placed again each time.
  static bool made = false;
  if (made) return;
  made = true;
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  RXI_prl_init();
  RXI_obd_init();
  RXI_txr_init();
  RX_scn_create(&MainScene);
  RX_OBD *hud = nullptr;
  RX_obd_open("HUD3D", &hud);
  RX_obd_close(hud);
  for (int k = 0; k < 8; k++) Fish(k);
  CurrentLevel = WATER_LEVEL_INDEX;
  LevelTable[WATER_LEVEL_INDEX].Fog[1].Range = 30000.0f;
  PlayerState.Position[0] = -95000.0f;
  PlayerState.Position[1] = 4000.0f;
  PlayerState.Position[2] = 10000.0f;
  PlayerState.Zone = 2;
  GameClock = PreviousGameClock = 1.0f;
  // A fixed seed before the placing, so that whatever it draws from this generator repeats from
  // run to run.
  PLAT_srand(7);
  EffectsDetailLevel = 4;
  PlaceFishSchools();
}

void BM_WaterSchoolsFrame(benchmark::State &state) {
  World();
  for (auto _ : state) {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    RXI_obi_run_callbacks();
  }
  // An item is one school for one frame, not one fish.
  state.SetItemsProcessed(state.iterations() * 29);
}
BENCHMARK(BM_WaterSchoolsFrame);

}  // namespace
