// The effects of other modules that the explosions call: until those
// modules come, they say what is missing. (PlaceOnGround is the units'.)

#include "fe_fx_public.h"
#include "game_start_public.h"
#include "rx_geo_public.h"

int SmallSplash(const float *, float) {
  GAME_not_built("water splashes: not built yet, falling debris makes no splash");
  return 0;
}

RX_OBI *SpawnBlastOn(const float *, float, float, float) {
  GAME_not_built("blast billboards: not built yet, the underwater blast is not shown");
  return nullptr;
}
