// Stand-ins for the game-core services level Water calls that this branch
// does not hold yet: each says once that it is not built and reports no
// success.

#include "water_needs.h"

#include "game_start_public.h"

int SetThrottleScale(float) {
  GAME_not_built("SetThrottleScale");
  return 0;
}

int SetMissionTimeLimit(float) {
  GAME_not_built("SetMissionTimeLimit");
  return 0;
}

int NetLevelVariant() {
  GAME_not_built("NetLevelVariant");
  return 0;
}

int32_t NoShakeFlag;

int StartObjectiveHint() {
  GAME_not_built("StartObjectiveHint");
  return 0;
}
