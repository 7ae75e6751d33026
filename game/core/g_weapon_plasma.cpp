// Plasma: an emitter that lets bolts leave its shooter's muzzle at a
// period for a while; each bolt flies straight, fades, and blasts what is
// near it every second frame.

#include <cmath>
#include <cstring>

#include "fe_public.h"
#include "g_collide.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "r_public.h"
#include "svc_public.h"

namespace {

// Fires plasma in two stages, each an object with its own record and callback. FirePlasma creates
// an emitter, PlasmaEmitterFrame calls make_bolt at the set period until the duration is over, and
// PlasmaBoltFrame moves each bolt and tests for hits around it. A bolt copies what it needs from
// the emitter, so it can outlive it. Both callbacks stand still while BehaviourFreeze is set.
constexpr uint32_t kBoltKind = 0x10000010u;
const float kDefaultColours[2][4] = {{0.4f, 0.6f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};

// Creates the object that runs the given callback on the record. On failure it returns null and
// leaves the record alone, so the caller must free it.
RX_OBI *hud3d_instance(const char *name, void *record, int size, RX_ObiCallbackFn fn) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) return nullptr;
  if (name) RX_obi_set_name(obi, name);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_callback(obi, fn);
  RX_obi_set_callback_data(obi, size, record);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

void make_bolt(PlasmaEmitter *e, RX_OBI *shooter) {
  float at[3], rot[3];
  // A fixed pose takes precedence over the muzzle, which is why such an emitter can fire without a
  // live shooter.
  if (e->FixedPose) {
    std::memcpy(at, e->FixedPosition, sizeof at);
    std::memcpy(rot, e->FixedRotation, sizeof rot);
  } else if (WeaponMuzzle(shooter, e->Offset, at, rot) != 0) {
    return;
  }
  auto *b = static_cast<PlasmaBolt *>(NewGameStateRecord(sizeof(PlasmaBolt)));
  if (!b) return;
  b->StartTime = GameClock;
  b->LastStep = GameClock;
  b->Speed = e->Speed;
  // The shooter's pointer and id are copied as a pair; the bolt checks them again at each hit
  // test.
  b->Shooter = e->Shooter;
  b->ShooterId = e->ShooterId;
  b->BoltLife = e->BoltLife;
  b->Damage = e->Damage;
  b->Alpha = 1.0f;
  std::memcpy(b->Scale, e->Scale, sizeof b->Scale);
  std::memcpy(b->Colour, e->Colour, sizeof b->Colour);
  RX_OBI *obi = hud3d_instance(nullptr, b, int(sizeof(PlasmaBolt)), PlasmaBoltFrame);
  if (!obi) {
    R_free(b);
    return;
  }
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);
  RX_obi_set_scale(obi, e->Scale[0], e->Scale[1], e->Scale[2]);
  // Counted only once the bolt exists. While the count is zero PlasmaEmitterFrame ignores the
  // period, so a failed first bolt is tried again on the next frame.
  e->BoltCount++;
  if (IsPlayerVehicle(shooter)) WeaponCountStat(WEAPON_STATS_PLASMA);
}

}  // namespace

RX_OBI *FirePlasma(RX_OBI *shooter, const float *fixed_position, const float *fixed_rotation,
                   const float *offset, const float *scale, float speed, int damage,
                   float duration, float bolt_life, float period, const float *colours,
                   int caller_word) {
  if (!WeaponMayFire(shooter)) return nullptr;
  auto *e = static_cast<PlasmaEmitter *>(NewGameStateRecord(sizeof(PlasmaEmitter)));
  if (!e) return nullptr;
  GameKeepInstance(&e->Shooter, &e->ShooterId, shooter);
  // Both position and rotation are needed for a fixed pose; with only one the emitter follows the
  // shooter's muzzle.
  if (fixed_position && fixed_rotation) {
    e->FixedPose = 1;
    std::memcpy(e->FixedPosition, fixed_position, sizeof e->FixedPosition);
    std::memcpy(e->FixedRotation, fixed_rotation, sizeof e->FixedRotation);
  }
  e->StartTime = GameClock;
  // Zero or negative times fall back to defaults. This also keeps BoltLife above zero, which
  // PlasmaBoltFrame divides by.
  e->Period = period > 0.0f ? period : 0.1f;
  e->Duration = duration > 0.0f ? duration : 0.7f;
  e->BoltLife = bolt_life > 0.0f ? bolt_life : 1.0f;
  e->Speed = speed;
  e->Damage = damage;
  for (int k = 0; k < 3; k++) {
    e->Offset[k] = offset ? offset[k] : 0.0f;
    e->Scale[k] = scale ? scale[k] : 1.0f;
  }
  // The caller's array must hold as many floats as the Colour field, since the whole field is
  // copied.
  std::memcpy(e->Colour, colours ? colours : &kDefaultColours[0][0], sizeof e->Colour);
  e->CallerWord = caller_word;
  const char *name = IsPlayerVehicle(shooter) ? "FIRE_PLASMA" : "PLASMA";
  RX_OBI *obi = hud3d_instance(name, e, int(sizeof(PlasmaEmitter)), PlasmaEmitterFrame);
  if (!obi) R_free(e);
  return obi;
}

int PlasmaEmitterFrame(RX_OBI *obi, void *data) {
  if (BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  auto *e = static_cast<PlasmaEmitter *>(data);
  RX_OBI *shooter = GameInstanceLive(e->Shooter, e->ShooterId);
  // A fixed pose outlives its shooter; a muzzle that is gone ends the emitter.
  if (!shooter && !e->FixedPose) {  // nothing left to fire from
    RemoveObject(obi);
    return 0;
  }
  // The first bolt leaves at once, the others a period apart.
  if (e->BoltCount == 0 || GameClock - e->LastBolt > e->Period) {
    // The next period counts from this frame, not from the moment the bolt was due: with a period
    // of 0.1 and frames of 0.04 seconds, bolts leave 0.12 apart.
    e->LastBolt = GameClock;
    make_bolt(e, shooter);
  }
  // Checked after firing, so the emitter's last frame can still release a bolt.
  if (GameClock - e->StartTime > e->Duration) RemoveObject(obi);
  return 0;
}

int PlasmaBoltFrame(RX_OBI *obi, void *data) {
  if (BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  auto *b = static_cast<PlasmaBolt *>(data);
  // Share of the bolt's life used up, 0 at the start and 1 at the end.
  const float t = (GameClock - b->StartTime) / b->BoltLife;
  // Full until half the life is over, then down to zero in a straight line: at t = 0.75 it is 0.5.
  b->Alpha = t <= 0.5f ? 1.0f : std::fmax(0.0f, 2.0f - 2.0f * t);
  // Stays at 0 for the first quarter of the life, then climbs to 200 at t = 0.5 and 600 at t = 1.
  b->ColourValue = std::fmax(0.0f, 800.0f * t - 200.0f);
  const float dt = GameClock - b->LastStep;
  b->LastStep = GameClock;
  float at[3], rot[3], dir[3];
  RX_obi_inq_position(obi, at);
  RX_obi_inq_rotation(obi, rot);
  WeaponForward(rot, dir);
  // Scaling by the time since the last step keeps the speed independent of the frame rate.
  for (int k = 0; k < 3; k++) at[k] += dir[k] * b->Speed * dt;
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  if ((++b->FrameCounter & 1) == 0) {
    RX_OBI *shooter = GameInstanceLive(b->Shooter, b->ShooterId);
    // A scale of 2 gives a radius of 300, or 400 in a net game.
    const float radius = b->Scale[1] * (NetGameActive ? 200.0f : 150.0f);
    if (CollideAround(at, radius, 0.0f, float(b->Damage), kBoltKind, 0, shooter, 0)) {
      if (IsPlayerVehicle(shooter)) WeaponCountStat(WEAPON_STATS_HITS);
      WeaponHooks.SpawnLaserHitDebris(at, WeaponHooks.DetailLevel() * 15 + 15);
      WeaponHooks.Sound("LASERHIT", at, 5, 0.0f, 40000.0f);
      RemoveObject(obi);
      // Leaves at once, so that the lifetime check below cannot remove the same object a second
      // time.
      return 0;
    }
  }
  if (t > 1.0f) RemoveObject(obi);
  return 0;
}
