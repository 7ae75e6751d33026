// The guns: the machine gun (also hung upside down), the heavy machine gun
// and the laser gun with its one beam.
#include <cmath>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_beam.h"
#include "g_collide.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "units/unit_local.h"

namespace {

// Builds and runs three kinds of gun that turn toward the player and fire. Each Create function
// fills a new actor record and gives it to unit_spawn, which sets it as the data of the matching
// behaviour; that behaviour then tests pause, activity and distance, turns the ".../mov" part and
// shoots when the interval has passed. The guns share the Behaviour.Gun block but do not use its
// fields alike. The laser gun also registers itself and its beam, so that the removal of either
// clears the link between them.
constexpr float kPi = 3.14159265358979f;
// About 10 degrees in radians, allowed in pitch and in yaw separately, so the beam can start
// before the gun points exactly at the player.
constexpr float kLaserTolerance = 0.1745f;

void set_scale(RX_OBI *obi, float s) { RX_obi_set_scale(obi, s, s, s); }

// The heavy and the laser gun's draw hooks: in the player's zone (the laser
// gun also with UNIT_SHOW_ANY_ZONE) while active.
int big_gun_hook(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (r && !r->Passive && UnitInPlayerZone(r)) MarkTargetable(instance);
  return 0;
}

int laser_gun_hook(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (r && !r->Passive) UnitOffer(instance, r);
  return 0;
}

// The mount-frame aim of the heavy gun and the dish: current angles
// (-pitch, heading - pi) of the part, which then takes (-pitch, heading + pi, 0).
void aim_in_mount(UnitGunBlock *b, const float muzzle[3], float dt) {
  float wanted[2];
  UnitAimAngles(muzzle, unit_player(), b->MountMatrix, wanted);
  float local[3];
  RX_obi_inq_rotation(b->AimPart, local);
  // This must stay the exact inverse of the write below, or the part would shift even with no turn
  // to make: a part at (-0.2, pi + 0.5) reads as (0.2, 0.5) and is written back as (-0.2, 0.5 +
  // pi).
  float cur[2] = {-local[0], local[1] - kPi};
  TurnToward(wanted, cur, b->PitchRate, b->YawRate, dt, nullptr);
  RX_obi_set_rotation(b->AimPart, -cur[0], cur[1] + kPi, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Machine gun
// ---------------------------------------------------------------------------

RX_OBI *CreateMachineGun(const float *position, const float *rotation, float scale, int active) {
  ActorRecord *r = unit_new_record(500, 0);
  // active must be 0 or 1: the exclusive or turns 1 into 0, but a value such as 2 becomes 3 and
  // leaves the gun passive.
  r->Passive = active ^ 1;
  UnitGunBlock *b = &r->Behaviour.Gun;
  RX_OBI *obi = unit_spawn("MGUN", r, position, rotation, MachineGunBehaviour, nullptr);
  if (!obi) return nullptr;
  RX_obi_set_sort_class(obi, 101);
  set_scale(obi, scale);
  b->AimPart = unit_part(obi, ".../mov");
  b->SidePart = unit_part(obi, ".../mov2");
  // The flash turns with the barrel: it moves under ".../mov" with its own
  // local placement. The toolkit's detach gives a part its world placement
  // (its place in the world is kept while it is a root); under the barrel
  // that would count the gun's placement twice and carry the flash, and the
  // gun's box with it, far from the gun. So its own position, rotation and
  // scale are put back once it hangs under the barrel.
  if (RX_OBI *flash = unit_part(obi, ".../flash")) {
    if (b->AimPart) {
      float pos[3], rot[3], scl[3];
      RX_obi_inq_position(flash, pos);
      RX_obi_inq_rotation(flash, rot);
      RX_obi_inq_scale(flash, scl);
      RX_obi_detach(flash);
      RX_obi_attach_child(b->AimPart, flash);
      RX_obi_set_position(flash, pos[0], pos[1], pos[2]);
      RX_obi_set_rotation(flash, rot[0], rot[1], rot[2]);
      RX_obi_set_scale(flash, scl[0], scl[1], scl[2]);
    }
    RX_obi_set_state(flash, 0);
    b->Flash = flash;
  }
  b->ShotInterval = 0.3f;
  // For this gun ReloadTime and BurstEnd hold lengths, the muzzle's drop and sideways reach, not
  // times. UnitBurstReload and UnitBurstShot must therefore not be used on its block.
  b->ReloadTime = 55.0f * scale;
  b->BurstEnd = 15.0f * scale;
  b->PitchRate = 0.8f;
  b->YawRate = 1.57f;
  SetZoneMaskTree(obi);
  return obi;
}

int MachineGunBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  if (PauseFlag) return 0;
  // Counted before the Passive test, so passive machine guns count too; the other two guns count
  // only while active.
  UnitCount();
  if (r->Passive) {
    // A gun switched off in the middle of a flash would otherwise stay lit, as the timed
    // switch-off below is not reached.
    if (b->Flash) RX_obi_set_state(b->Flash, 0);
    return 0;
  }
  if (UnitKillAll(instance, 3, 7)) return 0;
  float p[3], rot[3];
  RX_obi_inq_position(instance, p);
  RX_obi_inq_rotation(instance, rot);
  const float d = UnitFarBit(instance, p);
  const float dt = UnitFrameTime();
  if (!(d < UNIT_TRACK_RANGE) || dt == 0.0f || !b->AimPart) return 0;
  const bool hung = rot[2] != 0.0f;
  const float *pl = unit_player();
  float dir[3] = {pl[0] - p[0], pl[1] - p[1], pl[2] - p[2]};
  // A gun hung by a half turn about z sees x and y reversed: a player at (100, -50, 0) from it is
  // at (-100, 50, 0) in its own frame.
  if (hung) {
    dir[0] = -dir[0];
    dir[1] = -dir[1];
  }
  float wanted[2];
  UnitAimDirection(dir, nullptr, wanted);
  float part[3];
  RX_obi_inq_rotation(b->AimPart, part);
  float cur[2] = {part[0], part[1]};
  TurnToward(wanted, cur, b->PitchRate, b->YawRate, dt, nullptr);
  RX_obi_set_rotation(b->AimPart, cur[0], cur[1], part[2]);
  if (b->SidePart) RX_obi_set_rotation(b->SidePart, cur[0], cur[1], part[2]);
  // Zero means no flash is pending. The test comes before the shot, so a new flash lasts at least
  // until a later frame even when a frame is longer than 0.01.
  if (b->FlashOff != 0.0f && GameClock >= b->FlashOff) {
    if (b->Flash) RX_obi_set_state(b->Flash, 0);
    b->FlashOff = 0.0f;
  }
  // Difficulty stretches the interval: at 2 the 0.3 becomes 0.6. The tolerance of -1 drops the aim
  // test, so the gun also fires while still turning.
  if (!UnitShotDue(r, &b->LastShot, b->ShotInterval * UnitDifficulty(), d, UNIT_FIRE_RANGE,
                   nullptr, -1.0f))
    return 0;
  float aim[3] = {cur[0], cur[1], 0.0f};
  const float drop = b->ReloadTime, reach = b->BurstEnd;
  float muzzle[3];
  if (hung) {
    // Undoes the reversal made for the hung gun: negating pitch and yaw flips x and y of the
    // direction back to the world's.
    aim[0] = -aim[0];
    aim[1] = -aim[1];
    const float yaw = aim[1];
    muzzle[0] = p[0] - reach * std::cos(yaw);
    muzzle[1] = p[1] + drop;
    muzzle[2] = p[2] + reach * std::sin(yaw);
  } else {
    const float yaw = aim[1];
    // The reach is at right angles to the line of fire. At scale 1 and yaw 0 the shot goes along
    // -z from a muzzle 15 along +x and 55 below the gun; hung, both offsets change sign.
    muzzle[0] = p[0] + reach * std::cos(yaw);
    muzzle[1] = p[1] - drop;
    muzzle[2] = p[2] - reach * std::sin(yaw);
  }
  FireBullet(muzzle, aim, instance, 10000.0f, 15000.0f, 300, "MGUN03", 5000);
  if (unit_may_engage() && b->Flash) {
    RX_obi_set_state(b->Flash, 1);
    b->FlashOff = GameClock + 0.01f;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Heavy machine gun
// ---------------------------------------------------------------------------

RX_OBI *CreateBigMachineGun(const float *position, const float *rotation, float scale, int active,
                            int with_hook) {
  ActorRecord *r = unit_new_record(1000, 0);
  r->Passive = active ^ 1;
  UnitGunBlock *b = &r->Behaviour.Gun;
  RX_OBI *obi = unit_spawn("BIGMGUN", r, position, rotation, BigMachineGunBehaviour,
                           with_hook ? big_gun_hook : nullptr);
  if (!obi) return nullptr;
  set_scale(obi, scale);
  b->AimPart = unit_part(obi, ".../mov");
  b->PitchRate = 0.8f;
  b->YawRate = 1.57f;
  b->ShotInterval = 0.45f;
  b->MuzzleOffset[0] = scale * -43.2f;
  b->MuzzleOffset[1] = scale * -165.6f;
  b->MuzzleOffset[2] = scale * 84.0f;
  // Taken once from the placement rotation, so a gun turned later needs a new matrix or it would
  // aim in the old frame.
  unit_mount_matrix(rotation, b->MountMatrix);
  SetZoneMaskTree(obi);
  return obi;
}

int BigMachineGunBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  if (PauseFlag || r->Passive) return 0;
  if (UnitKillAll(instance, 3, 7)) return 0;
  UnitCount();
  float p[3];
  RX_obi_inq_position(instance, p);
  const float d = UnitFarBit(instance, p);
  if (!(d < UNIT_TRACK_RANGE) || !b->AimPart) return 0;
  float muzzle[3];
  unit_muzzle(b->AimPart, b->MuzzleOffset, muzzle, nullptr);
  const float dt = UnitFrameTime();
  if (dt != 0.0f) aim_in_mount(b, muzzle, dt);
  // This gun fires only in the player's zone, whatever its ModeFlags.
  if (!(d < UNIT_FIRE_RANGE) || !UnitInPlayerZone(r)) return 0;
  if (!(GameClock - b->LastShot > b->ShotInterval * UnitDifficulty())) return 0;
  b->LastShot = GameClock;
  float world[3], unused[3];
  // Read again after the turn so that the bullet follows the barrel's new direction; the starting
  // point stays the muzzle measured before it.
  unit_muzzle(b->AimPart, b->MuzzleOffset, unused, world);
  // Turns the part's mirrored angles back into an aim, as aim_in_mount does; adding pi or taking
  // it away gives the same heading.
  const float aim[3] = {-world[0], world[1] + kPi, world[2]};
  FireBullet(muzzle, aim, instance, 10000.0f, 15000.0f, 400, "MGUN03", 4000);
  return 0;
}

// ---------------------------------------------------------------------------
// Laser gun
// ---------------------------------------------------------------------------

int LaserBeamDeath(RegistryEntry *entry, int index) {
  if (ActorRecord *r = unit_record(entry->Owner)) {
    // Clearing the link tells the gun that its beam is gone, so it may fire again.
    r->Behaviour.Gun.Flash = nullptr;
    r->Behaviour.Gun.FlashId = 0;
  }
  UnregisterObjectAt(index);
  return 0;
}

int LaserGunRemoved(RegistryEntry *entry, int index) {
  RX_OBI *gun = entry->Object;
  ActorRecord *r = unit_record(entry->Owner);
  // The object and owner are read first, because the entry must not be relied on once it is
  // unregistered.
  UnregisterObjectAt(index);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  if (RX_OBI *beam = GameInstanceLive(b->Flash, b->FlashId)) {
    int at = -1;
    // The beam's own entry goes before RemoveObject, so LaserBeamDeath is no longer registered for
    // it when the beam is taken away.
    if (FindObjectEntry(beam, &at)) UnregisterObjectAt(at);
    b->Flash = nullptr;
    b->FlashId = 0;
    RemoveObject(beam);
  }
  // The level that kept a pointer to the gun hears that it went.
  if (b->LevelFn) b->LevelFn(gun);
  return 0;
}

RX_OBI *CreateLaserGun(const float *position, const float *rotation, float scale,
                       float pitch_rate, float yaw_rate, int damage, int active, int with_hook) {
  static const float kCore[4] = {0.1f, 0.1f, 1.0f, 0.1f};
  static const float kGlow[4] = {0.2f, 0.5f, 1.0f, 0.4f};
  BuildBeamModel("LGN_LASER", 6, kCore, kGlow);
  ActorRecord *r = unit_new_record(500, 0);
  r->Passive = active ^ 1;
  r->Damage = damage ? damage : 2520;
  UnitGunBlock *b = &r->Behaviour.Gun;
  RX_OBI *obi = unit_spawn("LASGUN", r, position, rotation, LaserGunBehaviour,
                           with_hook ? laser_gun_hook : nullptr);
  if (!obi) return nullptr;
  set_scale(obi, scale);
  b->AimPart = unit_part(obi, ".../mov");
  b->PitchRate = pitch_rate == -1.0f ? 0.3f : pitch_rate;
  b->YawRate = yaw_rate == -1.0f ? 0.3f : yaw_rate;
  b->ShotInterval = 2.0f;
  b->MuzzleOffset[1] = -70.0f * scale;
  unit_mount_matrix(rotation, b->MountMatrix);
  if (RegistryEntry *e = RegisterObject(obi, "LGN", LaserGunRemoved)) e->Owner = r;
  SetZoneMaskTree(obi);
  return obi;
}

int LaserGunBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  if (PauseFlag || r->Passive) return 0;
  if (UnitKillAll(instance, 3, 7)) return 0;
  UnitCount();
  float p[3];
  RX_obi_inq_position(instance, p);
  const float d = UnitFarBit(instance, p);
  if (!(d < UNIT_TRACK_RANGE) || !b->AimPart) return 0;
  float muzzle[3];
  unit_muzzle(b->AimPart, b->MuzzleOffset, muzzle, nullptr);
  const float dt = UnitFrameTime();
  if (dt == 0.0f) return 0;
  float wanted[2];
  UnitAimAngles(muzzle, unit_player(), b->MountMatrix, wanted);
  float part[3];
  RX_obi_inq_rotation(b->AimPart, part);
  float cur[2] = {part[0], part[1]};
  TurnToward(wanted, cur, b->PitchRate, b->YawRate, dt, nullptr);
  RX_obi_set_rotation(b->AimPart, cur[0], cur[1], 0.0f);
  float err[2];
  for (int i = 0; i < 2; i++) {
    // Measured after the turn, so the tolerance judges where the gun points now. With wanted yaw
    // 0.5, current 0.3, rate 0.3 and dt 0.1, the gun reaches 0.33 and the error of 0.17 passes;
    // the 0.2 before the turn would not.
    err[i] = wanted[i] - cur[i];
    WrapAngle(&err[i]);
  }
  // One beam at a time. This comes before UnitShotDue because that call stamps LastShot, and a
  // living beam would otherwise use up shots that are not fired.
  if (GameInstanceLive(b->Flash, b->FlashId)) return 0;
  if (!UnitShotDue(r, &b->LastShot, b->ShotInterval * UnitDifficulty(), d, UNIT_FIRE_RANGE, err,
                   kLaserTolerance))
    return 0;
  float world[3], unused[3], scale[3];
  unit_muzzle(b->AimPart, b->MuzzleOffset, unused, world);
  RX_obi_inq_scale(instance, scale);
  RX_OBI *beam = CreateProjectile("LGN_LASER", p, world, b->AimPart, b->MuzzleOffset, r->Damage,
                                  1.0f, 15000.0f, 30.0f * scale[1], 2, 0);
  // LastShot is already stamped, so after a failure the next try waits a full interval.
  if (!beam) return 0;
  b->Flash = beam;
  b->FlashId = GameInstanceId(beam);
  if (RegistryEntry *e = RegisterObject(beam, "LGN_DEATH", LaserBeamDeath)) e->Owner = r;
  return 0;
}

// An active of -1 or a null fn keeps the present setting, so a LevelFn can be replaced here but
// not cleared. The instance must be a gun, since fn is written into the Gun block without a check
// of the unit's kind.
int SetGunState(RX_OBI *instance, int active, UnitGunFn fn) {
  ActorRecord *r = instance ? ActorRecordOf(instance) : nullptr;
  if (!r) return -1;
  if (active != -1) r->Passive = active ^ 1;
  if (fn) r->Behaviour.Gun.LevelFn = fn;
  return 0;
}
