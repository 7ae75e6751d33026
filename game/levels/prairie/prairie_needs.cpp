// Stand-ins for the helicopter and the port ring: each says that it is not
// built and makes nothing, so a level that calls it carries on without it.

#include "prairie_needs.h"

#include "game_start_public.h"

RX_OBI *CreateHeli(const float *, const float *) {
  GAME_not_built("helicopters: not built yet, the level places none");
  return nullptr;
}
int ImportPortRing() {
  GAME_not_built("the port ring: not built yet, its model is not imported");
  return 0;
}
