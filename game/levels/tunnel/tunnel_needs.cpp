// Stand-ins for the tunnel's dressing, end room, hazards and incinerator
// until their modules are built: each says once what is missing and
// reports that nothing was done.

#include "tunnel_needs.h"

#include "game_start_public.h"

namespace {
int missing(const char *what) {
  GAME_not_built(what);
  return 0;
}
}  // namespace

int DressTunnelSegment(RX_OBI *, int) {
  return missing("tunnel dressing: the doors, fans, crushers and cans are not built yet");
}
int CreateTunnelEnd() { return missing("tunnel end room: not built yet"); }
int BuildSpotCone() { return missing("tunnel light cones: not built yet"); }
int FreeSpotCone() { return 0; }
int BuildIncineratorPath() { return missing("tunnel incinerator: not built yet"); }
int DeleteIncineratorPath() { return 0; }
int ImportGear() { return missing("tunnel gears: not built yet"); }
int FreeGear() { return 0; }
int LoadFanAnims() { return missing("tunnel fan animations: not built yet"); }
int FreeFanAnims() { return 0; }
int UpdateFanAnims() { return 0; }
int BuildSparkAnim() { return missing("tunnel sparks: not built yet"); }
int FreeSparkAnim() { return 0; }
int SetSprayHeight(float) { return 0; }
int SetSpraysOn(int) { return 0; }
