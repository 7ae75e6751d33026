// Services of other modules that the weapons call and that are not built
// yet: explosions, debris, smoke, trails, bubbles, splashes, the nuke's
// whiteout, the camera's impact shake, the boost, the network records of
// firing, the HUD's lock and the detail option. Each placeholder says once
// that it is missing and reports nothing done; the module that builds the
// service replaces its placeholder here.
#pragma once

struct RX_OBI;
struct PlayerState;
struct CollisionClass;
struct SegmentHit;

// The swept test of the main scene (the collision module's).
CollisionClass *CollisionTest(SegmentHit *result, const float *from, const float *to, RX_OBI *tester,
                              int exclude_mask, int any_hit, int exclude_tester);

int SpawnAnimExplosion(const float *point, float size, int flags);
int StartFsmExplosion(const float *point);
int FsmExplosionIdle();
int ExplodeObject(RX_OBI *obi, int kind, float size, int remove, int fifth);
int SpawnBlastAt(const char *template_name, const float *point, float size, float t1, float t2);
int SpawnDebrisInBox(const float *box, int count);
int SpawnLaserHitDebris(const float *point, int count);
int SpawnSmokeColumn(float x, float y, float z, float size, float value);

int TrailCreate(RX_OBI **out);
int TrailSetLength(RX_OBI *trail, float length);
int TrailSetSize(RX_OBI *trail, float width);
int TrailSetOffset(RX_OBI *trail, float x, float y, float z);
int TrailSetColour(RX_OBI *trail, const float *rgba);
int TrailAttach(RX_OBI *trail, RX_OBI *obi);

RX_OBI *BubbleEmitterAttach(const float *point, float water_level, float size);
RX_OBI *BubbleEmitterFollow(RX_OBI *obi, float water_level, float offset);
int BubbleEmitterDelete(RX_OBI *emitter);
int BigSplash(const float *point);
int SmallSplash(const float *point, float size);

int NukeWhiteout(float strength);
int ShakeCameraImpact(struct PlayerState *player, float a, float b, float c, float d, float e, float f,
                      int axis);
int SetBoost(struct PlayerState *player, int on);

int NetSendFireBullet(RX_OBI *target);
int NetSendFireLaser();
int NetSendFireMissile(RX_OBI *target);
int NetSendFirePlasma();
int NetSendFireNuke(RX_OBI *target);
int NetSendDropBuoy();
int NetReportHit(RX_OBI *obi, int damage);

RX_OBI *HudLockedTarget();
int GetDetailLevel();
