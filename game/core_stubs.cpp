// The game-core services that the start-up, the frame and the level switch
// call and that are built with their own modules. Here each does what those
// calls need and no more; what cannot happen says so.

#include <cstdio>

#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"

// A trail leaves the world as every object does.
int TrailDelete(RX_OBI *obi) {
  GAME_trace("TrailDelete");
  return RemoveObject(obi);
}

