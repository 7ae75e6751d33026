// Stand-ins for the units and pickups of other modules: each says that it
// is not built and makes nothing, so a level that calls it carries on
// without that unit.

#include "prairie_needs.h"

#include "game_start_public.h"

RX_OBI *CreatePatriot(float, float, float, float) {
  GAME_not_built("Patriot launchers: not built yet, the level places none");
  return nullptr;
}
RX_OBI *CreateParabola(float, float, float) {
  GAME_not_built("parabola dishes: not built yet, the level places none");
  return nullptr;
}
RX_OBI *CreateKorvate(float, float, float) {
  GAME_not_built("Korvate launchers: not built yet, the level places none");
  return nullptr;
}
RX_OBI *CreateTank(const float *, const float *, float) {
  GAME_not_built("tanks: not built yet, the level places none");
  return nullptr;
}
RX_OBI *CreateHeli(const float *, const float *) {
  GAME_not_built("helicopters: not built yet, the level places none");
  return nullptr;
}
int ImportPortRing() {
  GAME_not_built("the port ring: not built yet, its model is not imported");
  return 0;
}
RX_OBI *CreateNetPickup(const char *, int, const float *, const float *,
                        int (*)(TriggerRecord *, int), int) {
  GAME_not_built("network pickups: not built yet, the level places none");
  return nullptr;
}
int OnNetPickup(TriggerRecord *, int) { return 1; }
int FacePlayerCallback(RX_OBI *, void *) {
  GAME_not_built("scenery facing the player: not built yet, trees keep their heading");
  return 0;
}
