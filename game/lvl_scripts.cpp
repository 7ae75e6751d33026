// The level scripts' rows of the level table. The scripts of the six
// levels (their models, actors, pickups and triggers) are built with their
// own modules, each filling its row here; until then a level has no
// callbacks and cannot be switched to.

#include "game_start_public.h"
#include "lvl_public.h"

static_assert(LEVEL_SCRIPT_ROWS == GAME_LEVELS, "one script row per level index");

// By level index: 0 Prairie, 1 Tunnel, 2 Canyon, 3 Chicago, 4 Water,
// 5 none, 6 Falls.
LevelScript LevelScripts[LEVEL_SCRIPT_ROWS] = {};

// The per-level zone functions come with the level scripts; until then
// every point counts as open air.
int ZoneAt(const float *) {
  GAME_not_built("zones: not built yet, every point counts as open air");
  return 1;
}
