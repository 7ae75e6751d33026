// The weapons' module state and the default entries of their hook table.

#include "g_weapon.h"
#include "g_launcher.h"
#include "g_weapon_local.h"

#include "g_weapon_callees.h"
#include "svc_public.h"

// Holds the weapons' shared state and the table of functions through which weapon code reaches
// effects, sound, damage and the network. Small adapters fit those services to the table's
// signatures, and the table starts as a copy of the defaults. WeaponsGameStart resets firing state
// for a new game but leaves the table alone; WeaponHooksReset restores that.
int EnemyFireHold;
// While this is nonzero, ShotFlight explodes each shot it is called for instead of moving it.
int ExplodeAllShots;
// Times far in the past let the first shot through: at clock 0 the nuke sees 1000000 seconds gone,
// well over its 1.6.
WeaponTimes WeaponLastShot = {-1e6f, -1e6f, -1e6f, -1e6f, -1e6f};
int MissileLaunchSide = 1;
int NukeLaunchSide = 1;

namespace {

// A negative voice means no sound was started and is passed back. A frequency or range of 0 or
// less leaves that setting untouched.
int sound_at(const char *name, const float *point, int priority, float hertz, float range) {
  int voice = PlaySoundAt(name, point, priority);
  if (voice < 0) return voice;
  if (hertz > 0.0f) SetVoiceFrequency(voice, hertz);
  if (range > 0.0f) SetVoiceRange(voice, range);
  return voice;
}

int sound_on(const char *name, RX_OBI *obi, int priority) { return PlaySoundOn(name, obi, priority); }

// The colour must hold four floats and the offset three; the length loses its fraction.
RX_OBI *trail_create(const char *name, float length, float width, const float *colour,
                     const float *offset, RX_OBI *follow) {
  RX_OBI *trail = nullptr;
  if (TrailCreate(&trail) != 0 || !trail) return nullptr;
  RX_obi_set_name(trail, name);
  TrailSetLength(trail, int(length));
  TrailSetHalfWidth(trail, width);
  TrailSetOffset(trail, offset[0], offset[1], offset[2]);
  TrailSetColour(trail, colour[0], colour[1], colour[2], colour[3]);
  TrailAttach(trail, follow);
  return trail;
}

// The effects as the weapons call them: a count of what was started.
int anim_explosion(const float *point, float size, int flags) {
  return SpawnAnimExplosion(point, size, flags) != nullptr;
}
int explode_object(RX_OBI *obi, int kind, float size, int remove, int fifth) {
  return ExplodeObject(obi, kind, int(size), remove, fifth);
}
int smoke_column(float x, float y, float z, float size, float value) {
  return SpawnSmokeColumn(x, y, z, size, value) != nullptr;
}
RX_OBI *bubbles_follow(RX_OBI *obi, float water_level, float height) {
  const float offset[3] = {0.0f, height, 0.0f};
  return BubbleEmitterFollow(obi, water_level, offset);
}

// Only the bullet, missile and nuke records use the target. Each sender checks for a network game
// itself and returns 0 without one.
int net_send(int record, RX_OBI *target) {
  switch (record) {
    case WEAPON_NET_BULLET: return NetSendFireBullet(target);
    case WEAPON_NET_LASER: return NetSendFireLaser();
    case WEAPON_NET_MISSILE: return NetSendFireMissile(target);
    case WEAPON_NET_PLASMA: return NetSendFirePlasma();
    case WEAPON_NET_NUKE: return NetSendFireNuke(target);
    case WEAPON_NET_BUOY: return NetSendDropBuoy();
    default: return 0;
  }
}

// The entries are matched by position, so their order must follow the members of WeaponHookTable;
// two swapped entries with the same signature would still compile.
const WeaponHookTable kDefaults = {
    CollisionTest,      DamagePlayer,        SetBoost,           ShakeCameraImpact,
    anim_explosion,     StartFsmExplosion,   FsmExplosionIdle,   explode_object,
    SpawnBlastAt,       SpawnDebrisInBox,    SpawnLaserHitDebris, smoke_column,
    trail_create,       bubbles_follow,      BubbleEmitterAttach, BubbleEmitterDelete,
    SmallSplash,        BigSplash,           NukeWhiteout,       sound_at,
    sound_on,           net_send,            NetReportHit,       HudLockedTarget,
    GetDetailLevel,
};

}  // namespace

// A copy, so replacing an entry leaves kDefaults intact for the reset.
WeaponHookTable WeaponHooks = kDefaults;

void WeaponHooksReset() { WeaponHooks = kDefaults; }

void WeaponsGameStart() {
  EnemyFireHold = 0;
  // Needed if the clock starts again: a shot booked at 300 would otherwise block that weapon until
  // the clock had passed 300 again.
  WeaponLastShot = WeaponTimes{-1e6f, -1e6f, -1e6f, -1e6f, -1e6f};
  MissileLaunchSide = 1;
  NukeLaunchSide = 1;
  WeaponsResetPresses();
  LaunchersGameStart();
}
