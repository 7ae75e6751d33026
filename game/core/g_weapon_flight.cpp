// The per-frame flight of bullets and missiles: near misses of enemy
// bullets, homing, the speed ramp, the move, a hit test every second frame
// and the end of the range.

#include <cmath>

#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "rx_math_public.h"
#include "game_start_public.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRampRate = 8000.0f;  // units/s^2 toward the cruise speed
constexpr float kNearMiss = 2000.0f;

float distance(const float *a, const float *b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// An enemy bullet close to the player hurts now and then without a hit.
bool near_miss(RX_OBI *obi, ActorRecord *r, const float *at) {
  const ActorShotBlock &s = r->Behaviour.Shot;
  if (!(s.Kind & ACTOR_KIND_BULLET_BIT) || IsPlayerVehicle(s.Shooter)) return false;
  if (!WeaponHooks.FsmExplosionIdle()) return false;
  const float d = distance(at, PlayerState.Position);
  if (d >= kNearMiss || RandomInt(10) != 0) return false;
  WeaponHooks.StartFsmExplosion(at);
  const float h = float(r->Damage / 2);
  RX_OBI *shooter = GameInstanceLive(s.Shooter, s.ShooterId);
  WeaponHooks.DamagePlayer(&PlayerState, int(h + (kNearMiss - d) * h / kNearMiss), shooter);
  RemoveObject(obi);
  return true;
}

}  // namespace

int WeaponBoxCentre(RX_OBI *obi, float *centre) {
  float box[6];
  int state = 0;
  if (RX_obi_inq_bound_world(obi, box, &state) != 0) return -1;
  for (int k = 0; k < 3; k++) centre[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
  return 0;
}

int WeaponAimAt(RX_OBI *target, uint32_t target_id, const float *from, float *direction) {
  RX_OBI *live = GameInstanceLive(target, target_id);
  float centre[3];
  if (!live || WeaponBoxCentre(live, centre) != 0) return 0;
  float d[3] = {centre[0] - from[0], centre[1] - from[1], centre[2] - from[2]};
  float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A target whose centre is the shot's own position gives no direction:
  // the shot keeps its heading.
  if (!(length > 0.0f)) return 0;
  for (int k = 0; k < 3; k++) direction[k] = d[k] / length;
  return 1;
}

void WeaponTurnToward(float *angle, float wanted, float limit) {
  float diff = wanted - *angle;
  WrapAngle(&diff);
  if (diff > limit) diff = limit;
  if (diff < -limit) diff = -limit;
  *angle += diff;
}

int ShotFlight(RX_OBI *obi, void *data) {
  if (BehaviourFreeze) return 0;
  if (!IsActorRecord(data)) return 0;
  auto *r = static_cast<ActorRecord *>(data);
  ActorShotBlock &s = r->Behaviour.Shot;
  if (ExplodeAllShots) {
    WeaponHooks.ExplodeObject(obi, 3, 5.0f, 1, 0);
    return 0;
  }
  if (!IsPlayerVehicle(s.Shooter)) RadarAddObject(obi, (s.Kind & 0x8) ? 16 : 4);

  const float dt = GameClock - s.LastStepTime;
  if (dt == 0.0f) return 0;
  float at[3], rot[3];
  RX_obi_inq_position(obi, at);
  RX_obi_inq_rotation(obi, rot);
  s.LastStepTime = GameClock;
  for (int k = 0; k < 3; k++) r->LastPosition[k] = at[k];

  if (near_miss(obi, r, at)) return 0;

  float dir[3] = {0, 0, 0};
  const bool aimed = WeaponAimAt(s.Target, s.TargetId, at, dir);
  if (!GameInstanceLive(s.Target, s.TargetId)) s.Target = nullptr;

  if (r->Speed < r->CruiseSpeed) r->Speed = std::fmin(r->Speed + kRampRate * dt, r->CruiseSpeed);
  else if (r->Speed > r->CruiseSpeed)
    r->Speed = std::fmax(r->Speed - kRampRate * dt, r->CruiseSpeed);
  const float step = r->Speed * dt;

  // Enemy launchers' homing missiles use the opposite pitch and heading
  // convention and a fixed turn rate.
  const bool homing = (s.Kind & 0xFFFF) == 2;
  if (aimed) {
    float limit_p = homing ? 0.9f * dt : s.PitchRate * dt;
    float limit_y = homing ? 0.9f * dt : s.YawRate * dt;
    float dy = std::fmax(-1.0f, std::fmin(1.0f, dir[1]));
    float want_p = homing ? std::asin(-dy) : std::asin(dy);
    float want_y = homing ? std::atan2(dir[0], dir[2]) : std::atan2(-dir[0], -dir[2]);
    WeaponTurnToward(&rot[0], want_p, limit_p);
    WeaponTurnToward(&rot[1], want_y, limit_y);
  }

  const float h = std::cos(rot[0]) * step;
  if (homing) {
    at[1] -= std::sin(rot[0]) * step;
    at[0] += std::sin(rot[1]) * h;
    at[2] += std::cos(rot[1]) * h;
  } else {
    at[1] += std::sin(rot[0]) * step;
    at[0] += std::sin(-rot[1]) * h;
    at[2] -= std::cos(-rot[1]) * h;
  }
  if (s.Kind & ACTOR_KIND_NUKE_ROLL_BIT) rot[2] += 4.0f * kPi * dt;
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);

  // A hit test every second frame, over the way since the last one (the
  // first from the muzzle).
  if (ProbeWayFlown(obi, r, at, 0)) return 0;
  if (r->ProbeCount == 0)
    for (int k = 0; k < 3; k++) r->ProbeStart[k] = at[k];
  r->ProbeCount++;

  s.Distance += step;
  if (s.Distance > s.Range) {
    // The way flown since the last hit test is tested before the shot ends:
    // on a long frame (a busy machine) a shot's whole flight can fall
    // between two tests, and it would pass through what it should hit.
    if (ProbeWayFlown(obi, r, at, 0)) return 0;
    if (s.BlastRadius > 0.0f)
      CollideAround(at, s.BlastRadius, 1.5f, float(r->Damage), s.Kind, 3,
                    GameInstanceLive(s.Shooter, s.ShooterId), 1);
    RemoveObject(obi);
  }
  return 0;
}

int ProbeWayFlown(RX_OBI *shot, ActorRecord *r, const float *at, int ball) {
  if (r->ProbeCount != 2) return 0;
  r->ProbeCount = 0;
  const float from[3] = {r->ProbeStart[0], r->ProbeStart[1], r->ProbeStart[2]};
  return ProjectileHitTest(from, at, shot, r, ball);
}

int WeaponMuzzle(RX_OBI *shooter, const float *offset, float *position, float *rotation) {
  float rot[3], pos[3], m[9], turned[3];
  if (RX_obi_inq_world_placement(shooter, rot, pos) != 0) return -1;
  RX_mat3_from_euler(rot, m);
  RX_vec_mul_mat3(offset, m, turned);
  for (int k = 0; k < 3; k++) {
    position[k] = pos[k] + turned[k];
    rotation[k] = rot[k];
  }
  return 0;
}

void WeaponForward(const float *rotation, float *direction) {
  const float h = std::cos(rotation[0]);
  direction[0] = std::sin(-rotation[1]) * h;
  direction[1] = std::sin(rotation[0]);
  direction[2] = -std::cos(-rotation[1]) * h;
}
