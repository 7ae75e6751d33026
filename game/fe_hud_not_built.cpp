// What the HUD calls that other modules have not built yet: each says so
// once and reports nothing it did not do.

#include "fe_hud_local.h"
#include "game_start_public.h"

// The vehicle's input code keeps the throttle; until then the needle rests.
int PlayerThrottleInput() {
  GAME_not_built("throttle input: not built yet, the throttle needle rests");
  return 0;
}

// The network's target message: nothing is sent.
int NetSendTarget(RX_OBI *) {
  GAME_not_built("network target message: not built yet, other players do not see the lock");
  return -1;
}
