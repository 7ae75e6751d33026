// Launchers of the enemy units: gun and boat shells, Patriot missiles,
// projectiles from tubes and from the barrels of a ring.

#include "g_launcher.h"

#include <cmath>

#include "g_file.h"
#include "g_trigger.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_math_public.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Far enough in the past that the first launch of a game passes the 0.2 s test.
float g_last_patriot = -1e6f;

// Water trigger of a gun shell. It returns 1 on every path and splashes only if the shell's
// recorded zone has the water bit and the computed entry point lies in water too.
int gun_bullet_water(TriggerRecord *t, int) {
  RX_OBI *obi = GameInstanceLive(t->Object, t->ObjectId);
  auto *r = IsActorRecord(t->Data) ? static_cast<ActorRecord *>(t->Data) : nullptr;
  if (!obi || !r || !(r->Zone & 2)) return 1;
  float now[3], point[3];
  RX_obi_inq_position(obi, now);
  WaterEntryPoint(r, now, point);
  if (ZoneAt(point) & 2) WeaponHooks.BigSplash(point);
  return 1;
}

// Common path of both shells: the record is made first because PlaceShot ties it to the object,
// and the water trigger comes last because it needs both. The caller has already checked whether
// the shooter may fire.
RX_OBI *shell(const float *position, const float *rotation, RX_OBI *shooter, float speed,
              float range, int damage, const char *sound, int spread, float audible,
              int (*water)(TriggerRecord *, int)) {
  if (!position || !rotation) return nullptr;
  ActorRecord *r = NewShotRecord(ACTOR_KIND_BULLET, shooter, speed, range, damage, position);
  RX_OBI *obi = PlaceShot("BULET", r, position, rotation, ShotFlight);
  if (!obi) return nullptr;
  if (sound) {
    float hertz = 22050.0f;
    // The pitch varies around 22050: a spread of 1000 adds RandomInt(2000) - 1000. A spread of 0
    // skips the draw and keeps the pitch fixed.
    if (spread != 0) hertz += float(RandomInt(2 * spread) - spread);
    WeaponHooks.Sound(sound, position, 8, hertz, audible);
  }
  AddShotWaterTrigger(obi, r, water);
  return obi;
}

}  // namespace

// Without this reset, a clock that starts again from a lower value would make the elapsed time
// negative and block launches until it caught up.
void LaunchersGameStart() { g_last_patriot = -1e6f; }

RX_OBI *FireGunBullet(const float *position, const float *rotation, RX_OBI *shooter, float speed,
                      float range, int damage, const char *sound, int spread) {
  if (EnemyFireHold || !WeaponMayFire(shooter)) return nullptr;
  return shell(position, rotation, shooter, speed, range, damage, sound, spread, 200000.0f,
               gun_bullet_water);
}

RX_OBI *FireBoatBullet(const float *position, const float *rotation, RX_OBI *shooter, float speed,
                       float range, int damage, const char *sound, int spread) {
  if (!WeaponMayFire(shooter)) return nullptr;
  return shell(position, rotation, shooter, speed, range, damage, sound, spread, 30000.0f,
               BulletWaterTrigger);
}

// Unlike the other launchers here, this one places no new object: it gives the standing missile a
// shot record and the flight callback, and returns that same object.
RX_OBI *LaunchPatriotMissile(RX_OBI *missile, RX_OBI *launcher, int damage, float pitch_turn,
                             float yaw_turn) {
  if (!GameInstanceId(missile) || !WeaponMayFire(launcher)) return nullptr;
  if (GameClock - g_last_patriot < 0.2f) return nullptr;
  // A missile already in flight is not launched again (its record and its
  // water trigger would be lost).
  RX_ObiCallbackFn flight = nullptr;
  RX_obi_inq_callback(missile, &flight);
  if (flight == ShotFlight) return nullptr;
  float at[3], rot[3];
  // The world pose is read while the missile may still hang on its launcher; the record, the
  // placement in the scene, the explosion and the smoke all use it.
  RX_obi_inq_world_placement(missile, rot, at);
  ActorRecord *r = NewShotRecord(ACTOR_KIND_HOMING_MISSILE, launcher, 6000.0f, 25000.0f, damage, at);
  if (!r) return nullptr;
  // The time is stored only once a record exists, so a refused attempt does not hold back the next
  // one.
  g_last_patriot = GameClock;
  // The missile starts at a quarter of the 6000 given to the record.
  r->Speed = 1500.0f;
  ActorShotBlock &s = r->Behaviour.Shot;
  GameKeepInstance(&s.Target, &s.TargetId, PlayerVehicle());
  s.PitchRate = pitch_turn != 0.0f ? pitch_turn : 0.9f;
  s.YawRate = yaw_turn != 0.0f ? yaw_turn : 0.9f;
  // A missile standing on its launcher leaves it for the main scene.
  RX_OBI *parent = nullptr;
  RX_obi_inq_parent(missile, &parent);
  // Once detached, the missile's position no longer counts from its parent, so the saved world
  // pose is written back; without that it would jump away from the launcher.
  if (parent) {
    RX_obi_detach(missile);
    RX_obi_set_position(missile, at[0], at[1], at[2]);
    RX_obi_set_rotation(missile, rot[0], rot[1], rot[2]);
    RX_scn_add_object(MainScene, missile);
  }
  RX_obi_set_user_tag(missile, GAME_TAG_NOT_SOLID);
  // This callback also marks the missile as in flight for the test above.
  RX_obi_set_callback(missile, ShotFlight);
  RX_obi_set_callback_data(missile, ACTOR_RECORD_SIZE, r);
  WeaponHooks.SpawnAnimExplosion(at, 500.0f, 0);
  WeaponHooks.SpawnSmokeColumn(at[0], at[1], at[2], 3.0f, 4.0f);
  AttachTrailOffset(missile, -400.0f);
  AddShotWaterTrigger(missile, r, MissileWaterTrigger);
  return missile;
}

RX_OBI *LaunchProjectile(const float *position, const float *rotation, RX_OBI *launcher,
                         RX_OBI *target, const float *scale, float speed, float range, int damage,
                         float pitch_turn, float yaw_turn, const char *model) {
  if (!position || !rotation || !WeaponMayFire(launcher)) return nullptr;
  ActorRecord *r = NewShotRecord(ACTOR_KIND_MISSILE, launcher, speed, range, damage, position);
  if (!r) return nullptr;
  r->Speed = speed / 2.0f;
  ActorShotBlock &s = r->Behaviour.Shot;
  GameKeepInstance(&s.Target, &s.TargetId, target);
  s.PitchRate = pitch_turn != 0.0f ? pitch_turn : ACTOR_DEFAULT_TURN_RATE;
  s.YawRate = yaw_turn != 0.0f ? yaw_turn : ACTOR_DEFAULT_TURN_RATE;
  // Water at the muzzle overrides the caller's model: the shot becomes a torpedo, with the
  // torpedo's sound.
  const bool wet = (ZoneAt(position) & 2) != 0;
  RX_OBI *obi = PlaceShot(wet ? "TORPEDO" : model ? model : "MISSILE", r, position, rotation,
                          ShotFlight);
  if (!obi) return nullptr;
  // A null scale leaves the object at the size PlaceShot gave it.
  if (scale) RX_obi_set_scale(obi, scale[0], scale[1], scale[2]);
  WeaponHooks.Sound(wet ? "TORPEDO" : "MISSIL05", position, 8, 0.0f, 0.0f);
  AttachTrail(obi);
  AddShotWaterTrigger(obi, r, MissileWaterTrigger);
  return obi;
}

RX_OBI *LaunchFromTube(RX_OBI *launcher, int tube, RX_OBI *target, float speed, float range,
                       int damage, float turn) {
  if (tube < 0 || tube > 3 || !GameInstanceId(launcher)) return nullptr;
  float scale[3];
  RX_obi_inq_scale(launcher, scale);
  // Bit 0 of the tube picks the side in y, and tubes 2 and 3 lie at the opposite end in z. At
  // scale 1, tube 0 is at (-180, -130, -3250) and tube 3 at (-180, 130, 3250).
  const float offset[3] = {-180.0f * scale[0], -130.0f * scale[1] * ((tube & 1) ? -1.0f : 1.0f),
                           -3250.0f * scale[2] * (tube > 1 ? -1.0f : 1.0f)};
  float at[3], rot[3];
  if (WeaponMuzzle(launcher, offset, at, rot) != 0) return nullptr;
  return LaunchProjectile(at, rot, launcher, target, nullptr, speed, range, damage, turn, turn,
                          nullptr);
}

RX_OBI *FireRingSection(RX_OBI *ring, int barrel, RX_OBI *target, float distance, float speed,
                        float range, int damage, float turn) {
  if (barrel < 0 || barrel > 9 || !GameInstanceId(ring)) return nullptr;
  // Two barrels share a section, and sections lie 2 pi / 5 apart. Barrel 3 is in section 1: 1.257
  // + 0.06 = 1.317 radians, which at distance 100 gives an offset of about (25.1, 96.8).
  const float section = float(barrel / 2) * 2.0f * kPi * 0.2f;
  const float angle = section + ((barrel & 1) ? 0.06f : -0.06f);
  // The barrels lie on a circle about the ring's axis; the shots leave
  // the ring's back, its heading turned by half a turn.
  const float offset[3] = {std::cos(angle) * distance, std::sin(angle) * distance, 0.0f};
  float at[3], rot[3];
  if (WeaponMuzzle(ring, offset, at, rot) != 0) return nullptr;
  rot[1] += kPi;
  return LaunchProjectile(at, rot, ring, target, nullptr, speed, range, damage, turn, turn,
                          nullptr);
}
