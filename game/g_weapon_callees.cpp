// Placeholders of the services the weapons call that their own modules do
// not provide yet (see g_weapon_callees.h).

#include "g_weapon_callees.h"

#include "game_public.h"
#include "game_start_public.h"

int SpawnAnimExplosion(const float *, float, int) {
  GAME_not_built("explosion billboards: not built yet, hits show no explosion");
  return 0;
}
int StartFsmExplosion(const float *) {
  GAME_not_built("the near-miss explosion: not built yet, none is shown");
  return 0;
}
// Without the billboard there is nothing to be idle: a near miss, which
// starts it, cannot happen.
int FsmExplosionIdle() { return 0; }
int ExplodeObject(RX_OBI *, int, float, int, int) {
  GAME_not_built("object explosions: not built yet, an exploding object is not shown or removed");
  return 0;
}
int SpawnBlastAt(const char *, const float *, float, float, float) {
  GAME_not_built("blast billboards: not built yet, the nuke's blast is not shown");
  return 0;
}
int SpawnDebrisInBox(const float *, int) {
  GAME_not_built("debris: not built yet, blasts throw no debris");
  return 0;
}
int SpawnLaserHitDebris(const float *, int) {
  GAME_not_built("laser-hit debris: not built yet, beam hits throw no sparks");
  return 0;
}
int SpawnSmokeColumn(float, float, float, float, float) {
  GAME_not_built("smoke columns: not built yet, no smoke rises");
  return 0;
}

int TrailCreate(RX_OBI **out) {
  GAME_not_built("trails: not built yet, shots leave no trail");
  if (out) *out = nullptr;
  return -1;
}
int TrailSetLength(RX_OBI *, float) { return -1; }
int TrailSetSize(RX_OBI *, float) { return -1; }
int TrailSetOffset(RX_OBI *, float, float, float) { return -1; }
int TrailSetColour(RX_OBI *, const float *) { return -1; }
int TrailAttach(RX_OBI *, RX_OBI *) { return -1; }

RX_OBI *BubbleEmitterAttach(const float *, float, float) {
  GAME_not_built("bubbles: not built yet, nothing bubbles under water");
  return nullptr;
}
RX_OBI *BubbleEmitterFollow(RX_OBI *, float, float) {
  GAME_not_built("bubbles: not built yet, nothing bubbles under water");
  return nullptr;
}
int BubbleEmitterDelete(RX_OBI *) { return -1; }
int BigSplash(const float *) {
  GAME_not_built("splashes: not built yet, water shows no splash");
  return 0;
}
int SmallSplash(const float *, float) {
  GAME_not_built("splashes: not built yet, water shows no splash");
  return 0;
}

int NukeWhiteout(float) {
  GAME_not_built("the nuke's whiteout: not built yet, the screen does not flash");
  return 0;
}
int ShakeCameraImpact(struct PlayerState *, float, float, float, float, float, float, int) {
  GAME_not_built("camera impact shake: not built yet, the view does not shake");
  return 0;
}
int SetBoost(struct PlayerState *, int) {
  GAME_not_built("boost: not built yet, the booster does nothing");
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

RX_OBI *HudLockedTarget() {
  GAME_not_built("target lock: not built yet, shots fly without a target");
  return nullptr;
}
// Until the options keep a detail level, effects are made at the middle one.
int GetDetailLevel() { return 2; }
