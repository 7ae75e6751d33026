// The level scripts' callbacks. The scripts of the six levels (their
// models, actors, pickups and triggers) are built with their own modules;
// without them a level loads nothing, which its Load callback says.

#include <cstdio>

#include "game_start_public.h"
#include "lvl_public.h"

namespace {

int lvl_missing(const char *level, const char *step) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %s", step, level);
  GAME_trace(text);
  if (step[0] == 'L')
    std::fprintf(stderr, "Krovane: the %s level script is not available: nothing loaded\n", level);
  return 0;
}

}  // namespace

int LoadPrairie() { return lvl_missing("Prairie", "Load"); }
int UnloadPrairie() { return lvl_missing("Prairie", "Unload"); }
int InitPrairie() { return lvl_missing("Prairie", "Init"); }
int PrairieFrame() { return 0; }
int LoadTunnel() { return lvl_missing("Tunnel", "Load"); }
int UnloadTunnel() { return lvl_missing("Tunnel", "Unload"); }
int InitTunnel() { return lvl_missing("Tunnel", "Init"); }
int TunnelReset() {
  lvl_missing("Tunnel", "Reset");
  return ResetLevelScene();
}
int TunnelFrame() { return 0; }
int LoadCanyon() { return lvl_missing("Canyon", "Load"); }
int UnloadCanyon() { return lvl_missing("Canyon", "Unload"); }
int InitCanyon() { return lvl_missing("Canyon", "Init"); }
int CanyonReset() {
  lvl_missing("Canyon", "Reset");
  return ResetLevelScene();
}
int CanyonFrame() { return 0; }
int LoadChicago() { return lvl_missing("Chicago", "Load"); }
int UnloadChicago() { return lvl_missing("Chicago", "Unload"); }
int InitChicago() { return lvl_missing("Chicago", "Init"); }
int ChicagoFrame() { return 0; }
int LoadWater() { return lvl_missing("Water", "Load"); }
int UnloadWater() { return lvl_missing("Water", "Unload"); }
int InitWater() { return lvl_missing("Water", "Init"); }
int WaterReset() {
  lvl_missing("Water", "Reset");
  return ResetLevelScene();
}
int WaterFrame() { return 0; }
int LoadFalls() { return lvl_missing("Falls", "Load"); }
int UnloadFalls() { return lvl_missing("Falls", "Unload"); }
int InitFalls() { return lvl_missing("Falls", "Init"); }
int FallsFrame() { return 0; }

// Without a level script every point is in the open air.
// The per-level zone functions come with the level scripts; until then
// every point counts as open air.
int ZoneAt(const float *) {
  GAME_not_built("zones: not built yet, every point counts as open air");
  return 1;
}
