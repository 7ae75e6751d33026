// The static launchers: the Patriot with its four standing missiles, the
// parabola dish that fires plasma while it is drawn, and the KORVATE
// six-tube launcher.
#include <cmath>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_launcher.h"
#include "g_path.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "units/unit_local.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Radians, about 26 degrees.
constexpr float kMissileTilt = 0.45f;
constexpr float kMissileRise = 8.5f;

// The four missiles of a reload, standing lowered on the launcher.
void patriot_place_missiles(RX_OBI *launcher, ActorRecord *r) {
  // Works out four places in the launcher's turned frame. At heading 0, relative to the launcher,
  // they are (-45, 230, -50), (45, 230, -50), (45, 170, -20) and (-45, 170, -20): two upper, two
  // lower.
  UnitPatriotBlock *b = &r->Behaviour.Patriot;
  float p[3], rot[3];
  RX_obi_inq_position(launcher, p);
  RX_obi_inq_rotation(launcher, rot);
  const float h = rot[1];
  // (c, s) is the launcher's sideways direction in x and z, and (-s, c) the one along it. The
  // negated sine makes the offsets turn with the heading.
  const float c = std::cos(h), s = -std::sin(h);
  float m[4][3];
  m[0][0] = p[0] - (-50.0f * s + 45.0f * c);
  m[0][1] = p[1] + 230.0f;
  m[0][2] = p[2] + (-50.0f * c - 45.0f * s);
  for (int k = 0; k < 3; k++) m[1][k] = m[0][k] + 90.0f * (k == 0 ? c : k == 2 ? s : 0.0f);
  m[2][0] = m[1][0] - 30.0f * s;
  m[2][1] = m[1][1] - 60.0f;
  m[2][2] = m[1][2] + 30.0f * c;
  for (int k = 0; k < 3; k++) m[3][k] = m[2][k] - 90.0f * (k == 0 ? c : k == 2 ? s : 0.0f);
  // Not reset inside the loop: slots that still hold a live missile are passed over, so place i
  // and slot i match just when the slots were empty to begin with.
  int slot = 0;
  for (int i = 0; i < 4; i++) {
    RX_OBI *missile = nullptr;
    if (RX_obi_instance_by_name("PATRMISL", &missile) != 0 || !missile) break;
    RX_obi_set_position(missile, m[i][0], m[i][1], m[i][2]);
    RX_obi_set_rotation(missile, rot[0] - kMissileTilt, h, rot[2]);
    RX_obi_set_user_tag(missile, UNIT_FAR_BIT);
    if (MainScene) RX_scn_add_object(MainScene, missile);
    while (slot < 4 && GameInstanceLive(r->Missiles[slot], r->MissileIds[slot])) slot++;
    // No slot is free to own the new missile, so it is freed again instead of being left standing
    // in the scene.
    if (slot == 4) {
      RX_obi_free(missile);
      break;
    }
    GameKeepInstance(&r->Missiles[slot], &r->MissileIds[slot], missile);
  }
  // A step of length 8.5 along the tilt, turned by the heading. At heading 0 it is about (0, 3.70,
  // 7.65).
  b->Step[0] = kMissileRise * std::cos(kMissileTilt) * std::sin(h);
  b->Step[1] = kMissileRise * std::sin(kMissileTilt);
  b->Step[2] = kMissileRise * std::cos(kMissileTilt) * std::cos(h);
}

void move_by(RX_OBI *obi, const float step[3]) {
  float p[3];
  RX_obi_inq_position(obi, p);
  RX_obi_set_position(obi, p[0] + step[0], p[1] + step[1], p[2] + step[2]);
}

}  // namespace

// ReloadCount drives the reload and counts calls, not seconds. Zero places the missiles, the calls
// up to 70 wait, later ones raise missiles, and reaching 120 sets -1, which means ready to fire.
int PatriotReload(RX_OBI *instance, ActorRecord *r) {
  UnitPatriotBlock *b = &r->Behaviour.Patriot;
  if (b->ReloadCount == 0) {
    patriot_place_missiles(instance, r);
  } else {
    // Together with the increment at the end, the wait runs by twos: 1, 3, 5 up to 69. The 36th
    // call is the first to move a missile, and the 85th ends the reload.
    if (b->ReloadCount < 70) b->ReloadCount++;
    for (int i = 0; i < 4; i++) {
      // The break lets one missile at most move per call. Where two windows overlap the lower
      // index wins: at 85 both 0 and 1 match, and missile 0 moves.
      if (b->ReloadCount >= 70 + 10 * i && b->ReloadCount < 90 + 10 * i) {
        if (RX_OBI *m = GameInstanceLive(r->Missiles[i], r->MissileIds[i])) move_by(m, b->Step);
        break;
      }
    }
  }
  if (++b->ReloadCount >= 120) b->ReloadCount = -1;
  return 0;
}

RX_OBI *CreatePatriot(float x, float y, float z, float heading) {
  ActorRecord *r = unit_new_record(500, ACTOR_DAMAGE_SMOKE | ACTOR_DAMAGE_FIRE);
  UnitPatriotBlock *b = &r->Behaviour.Patriot;
  b->Heading = heading;
  float p[3] = {x, y, z};
  // A height of exactly 100000 asks for the ground height at x, z; other heights are used as
  // given.
  if (y == 100000.0f) PlaceOnGround(p, 0.0f);
  const float rot[3] = {0.0f, heading, 0.0f};
  RX_OBI *obi = unit_spawn("PATRIOT", r, p, rot, PatriotBehaviour, UnitTargetHook);
  // unit_spawn has already freed the record on failure, so r and b must not be touched here.
  if (!obi) return nullptr;
  // A new launcher starts loaded: the reload's first step, then the whole
  // rise at once.
  patriot_place_missiles(obi, r);
  // Twenty steps of 8.5 make a rise of 170. The enlarged Step does not leak into later reloads,
  // because placing the missiles computes it afresh.
  for (float &s : b->Step) s *= 20.0f;
  for (int i = 0; i < 4; i++)
    if (RX_OBI *m = GameInstanceLive(r->Missiles[i], r->MissileIds[i])) move_by(m, b->Step);
  b->ReloadCount = -1;
  SetZoneMaskTree(obi);
  return obi;
}

// Runs the radar, the kill-all check and the reload first, then a chain of tests on distance,
// zone, heading and time. One missile at most leaves per call.
int PatriotBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitPatriotBlock *b = &r->Behaviour.Patriot;
  UnitRadar(instance, r, 1);
  if (PauseFlag) return 0;
  if (UnitKillAll(instance, 4, 8)) return 0;
  UnitCount();
  if (!unit_may_engage()) return 0;
  float p[3];
  RX_obi_inq_position(instance, p);
  const float d = UnitFarBit(instance, p);
  // A reload starts when no slot holds a live missile. A launcher with one to three left is not
  // topped up.
  if (b->ReloadCount == -1) {
    int empty = 1;
    for (int i = 0; i < 4; i++)
      if (GameInstanceLive(r->Missiles[i], r->MissileIds[i])) empty = 0;
    if (empty) b->ReloadCount = 0;
  }
  if (b->ReloadCount != -1) PatriotReload(instance, r);
  // Written as a negated comparison so that a distance that is not a number also holds fire. A
  // running reload blocks launches until its counter is back at -1.
  if (!(d < 26000.0f) || b->ReloadCount != -1) return 0;
  if (!UnitInPlayerZone(r) && !(r->ModeFlags & UNIT_FIRE_ANY_ZONE)) return 0;
  // Compares the player's own heading with the launcher's, not the bearing from launcher to
  // player. Within 45 degrees either way passes.
  const float off = AngleDelta(PlayerState.Orientation[1], b->Heading);
  if (!(off > -kPi / 4.0f && off < kPi / 4.0f)) return 0;
  if (!(GameClock - b->LastLaunch > 1.0f)) return 0;
  for (int i = 0; i < 4; i++) {
    RX_OBI *m = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
    if (!m) continue;
    LaunchPatriotMissile(m, instance, 400, 0.0f, 0.0f);
    // The missile goes on living in flight, so its slot must be emptied here; otherwise it would
    // still count as standing and hold back the next reload.
    r->Missiles[i] = nullptr;
    r->MissileIds[i] = 0;
    b->LastLaunch = GameClock;
    break;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Parabola dish
// ---------------------------------------------------------------------------

RX_OBI *CreateParabola(float x, float z, float heading) {
  ActorRecord *r = unit_new_record(1000, ACTOR_DAMAGE_SMOKE | ACTOR_DAMAGE_FIRE);
  UnitGunBlock *b = &r->Behaviour.Gun;
  float p[3] = {x, 0.0f, z};
  // Writes the ground height into p, which the next line raises by 95.
  PlaceOnGround(p, 0.0f);
  p[1] += 95.0f;
  const float rot[3] = {0.0f, heading, 0.0f};
  RX_OBI *obi = unit_spawn("PARABOLA", r, p, rot, ParabolaBehaviour, ParabolaAim);
  if (!obi) return nullptr;
  b->AimPart = unit_part(obi, ".../xrot");
  b->SidePart = unit_part(obi, ".../yrot");
  b->PitchRate = 1.0f;
  b->YawRate = 1.0f;
  b->ShotInterval = 0.1f;
  b->ReloadTime = 3.7f;
  b->MuzzleOffset[0] = 0.0f;
  b->MuzzleOffset[1] = 200.0f;
  b->MuzzleOffset[2] = -500.0f;
  // Computed once from the creation angles; ParabolaAim passes it on each aim to get angles
  // relative to the mount.
  unit_mount_matrix(rot, b->MountMatrix);
  return obi;
}

// Does the counting and the radar alone. Turning and firing are in ParabolaAim, the draw hook
// given to unit_spawn.
int ParabolaBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  if (!PauseFlag) UnitCount();
  UnitRadar(instance, r, 1);
  return 0;
}

// Turns the dish toward the player by at most the rates times dt, then reloads and fires if a shot
// is due. Without the xrot part it neither turns nor fires.
int ParabolaAim(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  UnitOffer(instance, r);
  const float dt = UnitFrameTime();
  if (dt == 0.0f || PauseFlag) return 0;
  // Exploded and removed: nothing more may touch the dish.
  if (UnitKillAll(instance, 4, 8)) return 0;
  if (!unit_may_engage() || !b->AimPart) return 0;
  float p[3];
  RX_obi_inq_position(instance, p);
  const float d = UnitFarBit(instance, p);
  if (d > UNIT_TRACK_RANGE) return 0;
  float muzzle[3];
  unit_muzzle(b->AimPart, b->MuzzleOffset, muzzle, nullptr);
  float wanted[2];
  UnitAimAngles(muzzle, unit_player(), b->MountMatrix, wanted);
  float local[3];
  RX_obi_inq_rotation(b->AimPart, local);
  // The part stores pitch negated and yaw half a turn away from the aim angles. A part yaw of pi
  // reads as 0 here, and writing back adds pi again; the two conversions must stay a pair.
  float cur[2] = {-local[0], local[1] - kPi};
  TurnToward(wanted, cur, b->PitchRate, b->YawRate, dt, nullptr);
  RX_obi_set_rotation(b->AimPart, -cur[0], cur[1] + kPi, 0.0f);
  if (b->SidePart) RX_obi_set_rotation(b->SidePart, 0.0f, cur[1] + kPi, 0.0f);
  UnitBurstReload(b, 1, b->ReloadTime, d);
  if (b->BurstLeft <= 0) return 0;
  if (!UnitShotDue(r, &b->LastShot, b->ShotInterval, d, UNIT_FIRE_RANGE, nullptr, -1.0f))
    return 0;
  UnitBurstShot(b);
  float world[3], unused[3];
  // Asked again because the part has just been turned. This time the rotation is wanted and the
  // position is dropped: FirePlasma receives the dish's position and the muzzle offset separately.
  unit_muzzle(b->AimPart, b->MuzzleOffset, unused, world);
  const float aim[3] = {-world[0], world[1] + kPi, world[2]};
  float scale[3];
  RX_obi_inq_scale(instance, scale);
  for (float &s : scale) s *= 1.45f;
  FirePlasma(instance, p, aim, b->MuzzleOffset, scale, 10500.0f, 500, 0.0f, 0.0f, 0.0f, nullptr,
             0);
  return 0;
}

// ---------------------------------------------------------------------------
// KORVATE
// ---------------------------------------------------------------------------

RX_OBI *CreateKorvate(float x, float z, float lift) {
  ActorRecord *r = unit_new_record(1000, 0);
  UnitGunBlock *b = &r->Behaviour.Gun;
  float p[3] = {x, 0.0f, z};
  PlaceOnGround(p, 0.0f);
  p[1] += lift + 35.0f;
  const float rot[3] = {0.0f, 0.0f, 0.0f};
  RX_OBI *obi = unit_spawn("KORVATE", r, p, rot, KorvateBehaviour, UnitTargetHook);
  if (!obi) return nullptr;
  // The four parts turn together as one head in KorvateBehaviour. Of these, topbase is required
  // there, since its angles are the ones read back; the others are skipped when null.
  b->AimPart = unit_part(obi, ".../topbase");
  b->TopPart = unit_part(obi, ".../top");
  b->SidePart = unit_part(obi, ".../topholes");
  b->Flash = unit_part(obi, ".../mov2");
  b->PitchRate = 0.8f;
  b->YawRate = 1.57f;
  b->ShotInterval = 0.3f;
  b->ReloadTime = 2.5f;
  return obi;
}

// The tube of the shot that leaves k missiles in the burst.
void KorvateTube(int k, float *side, float *up) {
  *side = (k == 0 || k == 3) ? -40.0f : (k == 2 || k == 5) ? 40.0f : 0.0f;
  *up = 30.0f + (k < 3 ? 30.0f : 0.0f);
}

// Aims in world angles, turns the head at limited rates, then fires bursts whose length and timing
// follow the difficulty factor.
int KorvateBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitGunBlock *b = &r->Behaviour.Gun;
  UnitRadar(instance, r, 1);
  if (PauseFlag) return 0;
  if (UnitKillAll(instance, 4, 8)) return 0;
  UnitCount();
  float p[3], rot[3];
  RX_obi_inq_position(instance, p);
  RX_obi_inq_rotation(instance, rot);
  const float d = UnitFarBit(instance, p);
  const float dt = UnitFrameTime();
  if (!(d < UNIT_TRACK_RANGE) || dt == 0.0f || !b->AimPart) return 0;
  float part[3];
  RX_obi_inq_rotation(b->AimPart, part);
  // Part angles are relative to the launcher, so its own rotation is added for aiming and
  // subtracted again when the parts are set.
  float cur[2] = {rot[0] + part[0], rot[1] + part[1]};
  float wanted[2], err[2];
  UnitAimAngles(p, unit_player(), nullptr, wanted);
  TurnToward(wanted, cur, b->PitchRate, b->YawRate, dt, err);
  RX_OBI *parts[4] = {b->AimPart, b->SidePart, b->TopPart, b->Flash};
  for (RX_OBI *o : parts)
    if (o) RX_obi_set_rotation(o, cur[0] - rot[0], cur[1] - rot[1], -rot[2]);
  const float f = UnitDifficulty();
  // The factor shortens the burst while stretching the times. With f at 2 it gives 3 missiles, a
  // reload of 5 seconds and 0.6 seconds between shots. The cast drops the fraction.
  UnitBurstReload(b, int(6.0f / f), b->ReloadTime * f, d);
  if (b->BurstLeft <= 0) return 0;
  if (!UnitShotDue(r, &b->LastShot, b->ShotInterval * f, d, UNIT_FIRE_RANGE, err, 0.05f))
    return 0;
  // A burst of six gives k from 5 down to 0: the lower row goes first from side +40 through 0 to
  // -40, then the upper row the same way.
  const int k = UnitBurstShot(b);
  float side, up;
  KorvateTube(k, &side, &up);
  const float yaw = cur[1];
  // The sideways offset turns with the yaw: at yaw 0 it lies along x, at a quarter turn along -z.
  const float at[3] = {p[0] + std::cos(yaw) * side, p[1] + up, p[2] - std::sin(yaw) * side};
  const float aim[3] = {cur[0], cur[1], 0.0f};
  const float one[3] = {1.0f, 1.0f, 1.0f};
  // A missile of the shared model under the launcher's own name: no model
  // of that name is loaded, and a shot of a missing model is never made.
  RX_OBI *missile =
      LaunchProjectile(at, aim, instance, GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId),
                       one, 7000.0f, 25000.0f, 300, 0.3f, 0.3f, "MISSILE");
  if (missile) RX_obi_set_name(missile, "MISL_KORVATE");
  // k is 0 on the burst's last missile, so there is one puff per burst.
  if (k == 0) SpawnSmokePuff(p[0], p[1], p[2], 8.0f);
  return 0;
}
