// Stand-ins for the tunnel's dressing, end room, hazards and incinerator
// until their modules are built: each says once what is missing and
// reports that nothing was done.

#include "tunnel_needs.h"

#include "game_start_public.h"

float PlayerPush[3];
float PlayerSpeedCap = -1.0f;

namespace {
int missing(const char *what) {
  GAME_not_built(what);
  return 0;
}
}  // namespace

int CreateTunnelEnd() { return missing("tunnel end room: not built yet"); }
int BuildSpotCone() { return missing("tunnel light cones: not built yet"); }
int FreeSpotCone() { return 0; }
int BuildIncineratorPath() { return missing("tunnel incinerator: not built yet"); }
int DeleteIncineratorPath() { return 0; }
int BuildSparkAnim() { return missing("tunnel sparks: not built yet"); }
int FreeSparkAnim() { return 0; }
