// Placeholders of the services the weapons call that their own modules do
// not provide yet (see g_weapon_callees.h).

#include "g_weapon_callees.h"

#include "game_public.h"
#include "game_start_public.h"

int SpawnBlastAt(const char *, const float *, float, float, float) {
  GAME_not_built("blast billboards: not built yet, the nuke's blast is not shown");
  return 0;
}
int BigSplash(const float *) {
  GAME_not_built("splashes: not built yet, water shows no splash");
  return 0;
}

int NukeWhiteout(float) {
  GAME_not_built("the nuke's whiteout: not built yet, the screen does not flash");
  return 0;
}

int NetSendFireBullet(RX_OBI *) {
  GAME_not_built("network fire records: not built yet, the others do not see the shot");
  return 0;
}
int NetSendFireLaser() { return NetSendFireBullet(nullptr); }
int NetSendFireMissile(RX_OBI *) { return NetSendFireBullet(nullptr); }
int NetSendFirePlasma() { return NetSendFireBullet(nullptr); }
int NetSendFireNuke(RX_OBI *) { return NetSendFireBullet(nullptr); }
int NetSendDropBuoy() { return NetSendFireBullet(nullptr); }
// The network hit notification does nothing by design.
int NetReportHit(RX_OBI *, int) { return 0; }

// Until the options keep a detail level, effects are made at the middle one.
int GetDetailLevel() { return 2; }
