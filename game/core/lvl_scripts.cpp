// The level scripts' rows of the level table: each level's load, unload,
// init, reset and frame functions, from its own module (its models,
// actors, pickups and triggers). Index 5 has no level and no functions.

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "g_player.h"
#include "levels/canyon/canyon_public.h"
#include "levels/chicago/chicago_public.h"
#include "levels/falls/falls_public.h"
#include "levels/prairie/prairie_public.h"
#include "levels/water/water_public.h"
#include "lvl_public.h"

static_assert(LEVEL_SCRIPT_ROWS == GAME_LEVELS, "one script row per level index");

// By level index: 0 Prairie, 1 Tunnel, 2 Canyon, 3 Chicago, 4 Water,
// 5 none, 6 Falls.
LevelScript LevelScripts[LEVEL_SCRIPT_ROWS] = {
    {LoadPrairie, UnloadPrairie, InitPrairie, ResetLevelScene, PrairieFrame},
    {LoadTunnel, UnloadTunnel, InitTunnel, TunnelReset, TunnelFrame},
    {LoadCanyon, UnloadCanyon, InitCanyon, CanyonReset, CanyonFrame},
    {LoadChicago, UnloadChicago, InitChicago, ResetLevelScene, ChicagoFrame},
    {LoadWater, UnloadWater, InitWater, WaterReset, WaterFrame},
    {},
    {LoadFalls, UnloadFalls, InitFalls, ResetLevelScene, FallsFrame},
};

// The per-level zone and water functions; a level without one gives zone
// 0 and no water.
LevelZoneFn LevelZoneFns[LEVEL_SCRIPT_ROWS] = {PrairieZoneAt, TunnelZoneAt, CanyonZoneAt, ChicagoZoneAt,
                                               WaterZoneAt,   nullptr,      FallsZoneAt};
// Prairie has no water.
LevelWaterFn LevelWaterFns[LEVEL_SCRIPT_ROWS] = {nullptr,           TunnelWaterLevelAt, CanyonWaterLevelAt,
                                                 ChicagoWaterLevelAt, WaterWaterLevelAt, nullptr,
                                                 FallsWaterLevelAt};

int ZoneAt(const float *point) {
  LevelZoneFn fn = CurrentLevel >= 0 && CurrentLevel < LEVEL_SCRIPT_ROWS ? LevelZoneFns[CurrentLevel]
                                                                         : nullptr;
  if (fn) return fn(point);
  if (MenuSceneShown) PlayerState.Zone = 8;
  return 0;
}

float WaterLevelAt(const float *point) {
  LevelWaterFn fn = CurrentLevel >= 0 && CurrentLevel < LEVEL_SCRIPT_ROWS
                        ? LevelWaterFns[CurrentLevel]
                        : nullptr;
  return fn ? fn(point) : -1e6f;
}
