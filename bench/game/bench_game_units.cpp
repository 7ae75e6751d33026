// One game frame of 100 tanks and 100 machine guns: each tank drives its
// roaming waypoint over a flat ground of 8,192 triangles, following it
// with its three probes, and aims at the player; each gun turns toward the
// player. Weapons are held, so no shots pile up between frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "glide_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_txr_public.h"
#include "units/unit_public.h"

namespace {

constexpr int kSide = 64;
constexpr float kCell = 500.0f;

void Model(const char *name, std::initializer_list<const char *> parts) {
  const float box[6] = {-100, 100, -50, 50, -150, 150};
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  for (const char *p : parts) {
    RX_OBD *c = nullptr;
    RX_obd_open(p, &c);
    RX_obd_close(c);
    RX_obd_set_bound(c, box);
  }
  RX_obd_close(d);
  RX_obd_set_bound(d, box);
}

void World() {
  static bool made = false;
  if (made) return;
  made = true;
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  RXI_prl_init();
  RXI_obd_init();
  RXI_txr_init();
  RXI_geo_init();
  RX_scn_create(&MainScene);
  RX_OBD *ground = nullptr;
  RX_obd_open("GROUND", &ground);
  RX_obd_close(ground);
  RX_Geo *g = nullptr;
  RX_geo_create(&g);
  RX_geo_set_obd(g, ground);
  const float h = -16000.0f;
  for (int i = 0; i < kSide; i++)
    for (int j = 0; j < kSide; j++) {
      const float x0 = h + i * kCell, x1 = x0 + kCell, z0 = h + j * kCell, z1 = z0 + kCell;
      const float p[4][3] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
      static const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const int *tri : kTris) {
        RXI_geo_begin(g);
        for (int k = 0; k < 3; k++) RXI_geo_add_vertex(g, p[tri[k]]);
        RXI_geo_end(g);
      }
    }
  RXI_geo_surface_prepare(g);
  CurrentLevel = 0;
  LevelTable[0].Terrain = g;
  Model("TANK", {"trt", "barrel"});
  Model("MGUN", {"mov", "mov2", "flash"});
  PlayerState.Position[1] = 200.0f;
  PlayerState.WeaponsEnabled = 0;
  GameClock = PreviousGameClock = 1.0f;
  // Across the ground and back, for ever.
  Waypoint w[3] = {};
  w[0].Flags = w[1].Flags = WP_KIND_TRAVEL | WP_ADVANCE;
  w[2].Flags = WP_JUMP;
  for (int i = 0; i < 100; i++) {
    const float a = float(i) * 6.2831853f / 100.0f;
    const float at[3] = {8000 * std::cos(a), 0, 8000 * std::sin(a)};
    const float rot[3] = {0, a, 0};
    RX_OBI *t = CreateTank(at, rot, 600.0f);
    w[0].Target[0] = -at[0];
    w[0].Target[2] = -at[2];
    w[1].Target[0] = at[0];
    w[1].Target[2] = at[2];
    SetTankWaypoints(t, w, 3);
    const float gp[3] = {5000 * std::cos(a), 100, 5000 * std::sin(a)};
    CreateMachineGun(gp, rot, 1.0f, 1);
  }
}

void BM_UnitsFrame(benchmark::State &state) {
  World();
  for (auto _ : state) {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    RXI_obi_run_callbacks();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_UnitsFrame);

}  // namespace
