// Services the weapons call: placeholders of those whose modules do not
// provide them yet, and the network records of firing (see g_weapon_callees.h).

#include "g_weapon_callees.h"

#include "game_public.h"
#include "game_start_public.h"
#include "netplay_public.h"
#include "svc_public.h"

int SpawnBlastAt(const char *, const float *, float, float, float) {
  GAME_not_built("blast billboards: not built yet, the nuke's blast is not shown");
  return 0;
}

int NukeWhiteout(float) {
  GAME_not_built("the nuke's whiteout: not built yet, the screen does not flash");
  return 0;
}

// The shot records of a network game: the target is named by its player's
// id, 0 when it is none of the players.
namespace {
DPID target_id(RX_OBI *target) {
  int slot = NetSlotOfModel(target);
  return slot >= 0 ? NetPlayer[slot].id : 0;
}
}  // namespace

int NetSendFireBullet(RX_OBI *target) {
  if (!NetGameActive) return 0;
  NetPutFireBullet(target_id(target));
  return 1;
}
int NetSendFireLaser() {
  if (!NetGameActive) return 0;
  NetPutFireLaser();
  return 1;
}
int NetSendFireMissile(RX_OBI *target) {
  if (!NetGameActive) return 0;
  NetPutFireMissile(target_id(target));
  return 1;
}
int NetSendFirePlasma() {
  if (!NetGameActive) return 0;
  NetPutFirePlasma();
  return 1;
}
int NetSendFireNuke(RX_OBI *target) {
  if (!NetGameActive) return 0;
  NetPutFireNuke(target_id(target));
  return 1;
}
// The buoy also hides the local player from the others' radar for a while.
int NetSendDropBuoy() {
  if (!NetGameActive) return 0;
  NetPutDropBuoy();
  NetSetRadarHide(NetLocalSlot(), 4);
  return 1;
}
// The network hit notification does nothing by design.
int NetReportHit(RX_OBI *, int) { return 0; }

// Until the options keep a detail level, effects are made at the middle one
// (a test may choose another).
namespace {
int detail_level = 2;
}  // namespace
int GetDetailLevel() { return detail_level; }
void GAME_test_detail_level(int level) { detail_level = level < 0 ? 2 : level; }
