// Services the weapons call: the nuke's whiteout, the network records of
// firing and the detail level (see g_weapon_callees.h).

#include "g_weapon_callees.h"

#include "fe_fx_screen.h"
#include "game_public.h"
#include "game_start_public.h"
#include "netplay_public.h"
#include "svc_public.h"

// The whiteout is a white screen flash whose peak is the strength: it
// comes at once, holds a moment and fades over two seconds.
int NukeWhiteout(float strength) {
  if (!(strength > 0.0f)) return 0;
  static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ScreenFlashStart(white, strength > 1.0f ? 1.0f : strength, 0.05f, 0.4f, 2.0f);
  return 1;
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
  NetSendFireBullet(target_id(target));
  return 1;
}
int NetSendFireLaser() {
  if (!NetGameActive) return 0;
  NetWriteFireLaser();
  return 1;
}
int NetSendFireMissile(RX_OBI *target) {
  if (!NetGameActive) return 0;
  NetSendFireMissile(target_id(target));
  return 1;
}
int NetSendFirePlasma() {
  if (!NetGameActive) return 0;
  NetWriteFirePlasma();
  return 1;
}
int NetSendFireNuke(RX_OBI *target) {
  if (!NetGameActive) return 0;
  NetSendFireNuke(target_id(target));
  return 1;
}
// The buoy also hides the local player from the others' radar for a while.
int NetSendDropBuoy() {
  if (!NetGameActive) return 0;
  NetWriteDropBuoy();
  NetSetRadarHide(NetLocalSlot(), 4);
  return 1;
}
// A hit is not sent on its own: the others learn of it from the victim's
// energy and kill records, so the hit record is never written.
int NetReportHit(RX_OBI *, int) { return 0; }

// The game's effects detail level, which the options set (0 to 4).
int GetDetailLevel() { return EffectsDetailLevel; }
