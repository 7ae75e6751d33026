// The front end's part of the common load: the countdown digits come with the
// front end's own modules; until then each says what the player misses.

#include "fe_public.h"
#include "lvl_public.h"
#include "game_start_public.h"

int LoadCountDownDigits() {
  GAME_trace("LoadCountDownDigits");
  GAME_not_built("countdown: not built yet, no countdown is shown");
  return 0;
}
int FreeCountDownDigits() { return 0; }
