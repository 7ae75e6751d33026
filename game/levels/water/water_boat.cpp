// Level Water's tank boats: a "BOATTNK" that wanders the open water
// between random points, keeping out of six areas, rocks on the waves with
// its mast upright, and shells the player from its turret when near.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_launcher.h"
#include "g_math.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "svc_public.h"
#include "water_local.h"

namespace {

// x-z rectangles: minimum x, minimum z, maximum x, maximum z.
const float boat_no_go[6][4] = {
    {-176438, -80000, -119530, -23474}, {-159239, -6000, -136308, 14989},
    {-182219, 20826, -163478, 52292},   {-141716, 37155, -136457, 45950},
    {-78887, 25176, -60628, 48813},     {-85393, -50221, -45000, -6407},
};

// The difference is wrapped before it is clamped, so a turn takes the short way round: from 3.1 to
// -3.1 the raw -6.2 becomes about +0.08. The sum itself is not wrapped.
float clamp_step(float current, float target, float step) {
  float d = target - current;
  WrapAngle(&d);
  if (d > step) d = step;
  if (d < -step) d = -step;
  return current + d;
}

}  // namespace

// The block is a view of the record's own behaviour bytes, so it has no allocation of its own and
// goes when the record goes.
TankBoatBlock *TankBoatOf(ActorRecord *r) {
  return r ? reinterpret_cast<TankBoatBlock *>(r->Behaviour.Bytes) : nullptr;
}

// Samples the straight way about every 1000 units and counts the samples inside a rectangle; edges
// count as outside. The start is not sampled, the end is. A way shorter than 1000 gives n = 0, so
// the loop with its division is skipped and the result is 0.
int WaterBoatAreaHits(const float from[2], const float to[2]) {
  const float dx = to[0] - from[0], dz = to[1] - from[1];
  const int n = int(FastDistance2(dx, dz) / 1000.0f);
  int hits = 0;
  for (int step = 1; step <= n; step++) {
    const float x = from[0] + dx * float(step) / float(n), z = from[1] + dz * float(step) / float(n);
    for (const auto &a : boat_no_go)
      if (x > a[0] && x < a[2] && z > a[1] && z < a[3]) hits++;
  }
  return hits;
}

// Draws points on a 100-unit grid until one has a clear way. Hits add up over the draws, and each
// rejected draw adds at least one, so the loop ends after 20 draws at the latest: draws with 8, 7
// and 6 hits make 21, and the third is kept although its way crosses an area.
void WaterBoatPickTarget(const float from[2], const float bounds[6], float out[2]) {
  int total = 0;
  for (;;) {
    const int sx = int((bounds[1] - bounds[0]) * 0.01f), sz = int((bounds[5] - bounds[4]) * 0.01f);
    out[0] = bounds[0] + float(RandomInt(sx)) * 100.0f;
    out[1] = bounds[4] + float(RandomInt(sz)) * 100.0f;
    const int hits = WaterBoatAreaHits(from, out);
    if (hits == 0) return;
    total += hits;
    if (total >= 20) return;  // the last target drawn stays
  }
}

float WaterBoatTurn(float heading, float desired, float dt) {
  return clamp_step(heading, desired, 2.0f * dt);
}

// The limits apply after the step, so the barrel stays between level and 1.2217305 (70 degrees)
// even when the target lies outside.
float WaterBoatBarrelPitch(float pitch, float target, float step) {
  float p = clamp_step(pitch, target, step);
  if (p < 0.0f) p = 0.0f;
  if (p > 1.2217305f) p = 1.2217305f;
  return p;
}

RX_OBI *CreateTankBoat(float x, float z) {
  ActorRecord *r = static_cast<ActorRecord *>(std::calloc(1, sizeof(ActorRecord)));
  if (!r) return nullptr;
  r->Header = GAME_ACTOR_MARK;
  r->HitPoints = r->MaxHitPoints = 1000;
  r->Damage = 400;
  r->Zone = 1;
  TankBoatBlock *b = TankBoatOf(r);
  b->BurstLeft = 0;
  // A larger option value means slower fire: 1 gives 0.9 seconds between shots, 2 gives 1.8.
  b->ShotInterval = OptionDifficulty * 0.9f;
  b->PitchRate = b->YawRate = 1.0f;
  b->Start[0] = x;
  b->Start[1] = 6139.9f;
  b->Start[2] = z;
  // The target starts at the boat's own place, so the first active callback finds it within 1500
  // and draws a real one.
  b->Target[0] = x;
  b->Target[1] = z;
  const float muzzle[3] = {10, 3, 0};
  std::memcpy(b->MuzzleOffset, muzzle, sizeof muzzle);
  RX_OBI *boat = nullptr;
  RX_obi_instance_by_name("BOATTNK", &boat);
  if (!boat) {
    std::free(r);
    return nullptr;
  }
  RX_obi_set_position(boat, x, 6139.9f, z);
  RX_obi_set_callback_data(boat, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(boat, TankBoatCallback);
  RX_obi_set_draw_callback(boat, TankBoatTargetable);
  RX_obi_set_user_data(boat, ACTOR_RECORD_SIZE, r);
  if (MainScene) RX_scn_add_object(MainScene, boat);
  RX_obi_find_child(boat, ".../barrel", &b->AimPart);
  RX_obi_find_child(boat, ".../trt", &b->SidePart);
  return boat;
}

int TankBoatTargetable(RX_OBI *boat, void *data) {
  ActorRecord *r = static_cast<ActorRecord *>(data);
  if (r && r->Zone == PlayerState.Zone) MarkTargetable(boat);
  return 0;
}

void WaterBoatAimAngles(RX_OBI *boat, RX_OBI *turret, const float point[3], float *pitch,
                        float *heading) {
  // From the turret's place in the world, in the hull's own frame (rocking
  // included): the turret's heading and the barrel's pitch that point at it.
  float hull[3] = {0, 0, 0}, at[3] = {0, 0, 0}, m[9], unused[3];
  RX_obi_inq_world_placement(boat, hull, unused);
  RX_obi_inq_world_placement(turret, nullptr, at);
  const float d[3] = {point[0] - at[0], point[1] - at[1], point[2] - at[2]};
  RX_mat3_from_euler_t(hull, m);
  float local[3], length = 0;
  RX_vec_mul_mat3(d, m, local);
  float h = 0;
  RX_vec_to_heading_pitch(local, pitch, &h, &length);
  // That heading is the one whose half turn faces the point.
  *heading = 3.14159265f - h;
  WrapAngle(heading);
}

// The offset is turned by the barrel's world rotation, then moved to its world position. The aim
// keeps the barrel's pitch and heading but drops its roll.
void WaterBoatMuzzle(RX_OBI *barrel, const float offset[3], float muzzle[3], float aim[3]) {
  float rot[3] = {0, 0, 0}, at[3] = {0, 0, 0}, m[9];
  RX_obi_inq_world_placement(barrel, rot, at);
  RX_mat3_from_euler(rot, m);
  RX_vec_mul_mat3(offset, m, muzzle);
  for (int a = 0; a < 3; a++) muzzle[a] += at[a];
  aim[0] = rot[0];
  aim[1] = rot[1];
  aim[2] = 0.0f;
}

int TankBoatCallback(RX_OBI *boat, void *data) {
  ActorRecord *r = static_cast<ActorRecord *>(data);
  if (!r || PauseFlag || r->Passive) return 0;
  if (ExplodeAllShots) {
    // The kill-all switch: gone, and nothing more of this boat is touched.
    ExplodeObject(boat, 3, 7, 1, 0);
    return 0;
  }
  TankBoatBlock *b = TankBoatOf(r);
  float pos[3];
  RX_obi_inq_position(boat, pos);
  r->Zone = ZoneAt(pos);
  if (r->Zone == PlayerState.Zone) RadarAddObject(boat, 0);
  const float dt = GameClock - PreviousGameClock;
  const float here[2] = {pos[0], pos[2]};
  if (FastDistance2(b->Target[0] - pos[0], b->Target[1] - pos[2]) < 1500.0f) {
    WaterBoatPickTarget(here, Water.saved_bounds, b->Target);
    b->RetargetTime = GameClock + 2.0f + float(RandomInt(5));
  }
  // Heading 0 faces -z, hence both signs are negated here and the thrust below is negative. A
  // target due -x gives +pi/2, whose sine of 1 drives x down.
  const float desired = SafeAtan2(-(b->Target[0] - pos[0]), -(b->Target[1] - pos[2]));
  b->Heading = WaterBoatTurn(b->Heading, desired, dt);
  // Drift is the distance moved per frame, not a speed. On a steady course it settles at 130 * dt
  // / 0.03, about 4333 units a second; at dt 0.02 that is some 87 a frame.
  b->Drift[0] = std::sin(b->Heading) * (-130.0f * dt) + b->Drift[0] * 0.97f;
  b->Drift[1] = std::cos(b->Heading) * (-130.0f * dt) + b->Drift[1] * 0.97f;
  pos[0] += b->Drift[0];
  pos[2] += b->Drift[1];
  const float rock = std::sin(GameClock * 1.5f) * 0.1f;
  RX_obi_set_position(boat, pos[0], pos[1], pos[2]);
  RX_obi_set_rotation(boat, rock, b->Heading, 0);
  RX_OBI *mast = nullptr;
  RX_obi_find_child(boat, ".../mst", &mast);
  // The mast inherits the hull's rocking, so the opposite angle cancels it.
  if (mast) RX_obi_set_rotation_x(mast, -rock);
  const float *p = PlayerState.Position;
  if (FastDistance3(p[0] - pos[0], p[1] - pos[1], p[2] - pos[2]) < 30000.0f && b->AimPart &&
      b->SidePart) {
    float want_pitch = 0, want_yaw = 0;
    WaterBoatAimAngles(boat, b->SidePart, p, &want_pitch, &want_yaw);
    b->Yaw = clamp_step(b->Yaw, want_yaw, b->YawRate * dt);
    b->Pitch = WaterBoatBarrelPitch(b->Pitch, want_pitch, b->PitchRate * dt);
    RX_obi_set_rotation_y(b->SidePart, b->Yaw);
    RX_obi_set_rotation_x(b->AimPart, b->Pitch);
    // Measured after this frame's step and against the unclamped wish: a wanted pitch of -0.3
    // leaves the barrel at 0, outside the 0.1745 tolerance, and no shot is fired.
    float dyaw = want_yaw - b->Yaw, dpitch = want_pitch - b->Pitch;
    WrapAngle(&dyaw);
    const bool on_target = std::fabs(dyaw) <= 0.1745f && std::fabs(dpitch) <= 0.1745f;
    // Mode bit 1 lets the boat fire across zones.
    const bool zone_ok = r->Zone == PlayerState.Zone || (r->ModeFlags & 1);
    if (on_target && zone_ok && GameClock - b->LastShot >= b->ShotInterval) {
      float muzzle[3], aim[3];
      WaterBoatMuzzle(b->AimPart, b->MuzzleOffset, muzzle, aim);
      RX_OBI *shot = FireBoatBullet(muzzle, aim, boat, 12000.0f, 30000.0f, r->Damage, "MORTAR2",
                                    1000);
      // Guards the division below against a zero or negative option value.
      const float f = OptionDifficulty > 0 ? OptionDifficulty : 1.0f;
      if (shot) SetProjectileParams(shot, 0.5f / f, -1.0f, -1.0f, -1.0f, nullptr);
      // The interval restarts even if no projectile was created, so a failed shot is not retried
      // on the next frame.
      b->LastShot = GameClock;
      b->Shots++;
    }
  }
  SetZoneMask(boat);
  return 0;
}
