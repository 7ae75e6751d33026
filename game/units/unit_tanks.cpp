// Tanks drive their waypoints on the level's ground, tilting to it, turn
// turret and barrel toward the player and lob mortar shells. Hover tanks
// share the logic on water: they bob with the floating-object list instead
// of following the ground and trail a ribbon.
#include <cmath>

#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_file.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_geo_public.h"
#include "svc_public.h"
#include "units/unit_local.h"

namespace {

// Compared with the flat x,z distance to the waypoint's target; height plays no part in arriving.
constexpr float kArrival = 300.0f;
// A roaming tank farther than this from the player, or undrawn for longer than kUndrawnHold, is
// left standing where it is.
constexpr float kRoamHoldDistance = 15000.0f;
constexpr float kUndrawnHold = 2.0f;
constexpr float kAimRange = 10000.0f;
// Radians, 5 degrees. Pitch and heading must both be this close to the wanted angles before a
// shell is fired.
constexpr float kFireTolerance = 0.0872665f;
// Barrel pitch limits in radians relative to the hull, about 0.3 to 26 degrees.
constexpr float kBarrelMin = 0.005f;
constexpr float kBarrelMax = 0.45f;
constexpr float kWanderNear = 3000.0f;

UnitTankBlock *tank_block(ActorRecord *r) { return &r->Behaviour.Tank; }

// A wandering waypoint parks its original x,z in BoxMax while Target is shifted about. Putting it
// back here lets a later jump to this waypoint start from the original point, not from a shifted
// one.
void tank_leave(Waypoint *w) {
  if (w->Flags & WP_WANDER) {
    w->Target[0] = w->BoxMax[0];
    w->Target[2] = w->BoxMax[2];
  }
}

// Zero in BoxMin[2] means that wandering has not begun, so the next tank_wander saves Target
// afresh.
void tank_enter(Waypoint *w) {
  if (w->Flags & WP_WANDER) w->BoxMin[2] = 0.0f;
}

// Reuses the box fields: BoxMin[0] and BoxMin[1] are the shortest and longest time between
// swerves, BoxMin[2] the time of the last one, BoxMax the original target. With 2 and 5, nothing
// changes for 2 seconds, then each update has a small chance of a swerve, and past 5 it is
// certain.
void tank_wander(RX_OBI *instance, Waypoint *w) {
  if (w->BoxMin[2] == 0.0f) {
    w->BoxMin[2] = GameClock;
    for (int i = 0; i < 3; i++) w->BoxMax[i] = w->Target[i];
    return;
  }
  float p[3];
  RX_obi_inq_position(instance, p);
  const float d = FastDistance2(p[0] - w->Target[0], p[2] - w->Target[2]);
  const float since = GameClock - w->BoxMin[2];
  if (d > kWanderNear) {
    if (since > w->BoxMin[0] && (since > w->BoxMin[1] || RandomInt(100) == 0)) {
      // Swerves are taken from the saved point, not the current target, so they cannot add up and
      // drift away.
      w->Target[0] = w->BoxMax[0] + float(RandomInt(2000) - 1000);
      w->Target[2] = w->BoxMax[2] + float(RandomInt(2000) - 1000);
      w->BoxMin[2] = GameClock;
    }
  } else {
    // Close in, the true point is restored so that arrival is measured against it.
    w->Target[0] = w->BoxMax[0];
    w->Target[2] = w->BoxMax[2];
  }
}

RX_OBI *tank_create(const char *definition, const float *position, const float *rotation,
                    float speed, int hover) {
  ActorRecord *r = unit_new_record(2000, ACTOR_DAMAGE_SMOKE | ACTOR_DAMAGE_FIRE | ACTOR_DAMAGE_STOP);
  r->Speed = speed;
  r->CruiseSpeed = speed;
  UnitTankBlock *b = tank_block(r);
  b->Hover = hover;
  b->Created = GameClock;
  // Rates are in radians per unit of frame time: 0.3491 is 20 degrees, 0.6981 is 40 and 0.9599 is
  // 55.
  b->TurnRate = hover ? 0.3491f : 0.9599f;
  b->BarrelRate = hover ? 0.3491f : 0.6981f;
  b->TurretRate = 0.9599f;
  float p[3] = {position[0], position[1], position[2]};
  RX_OBI *obi = unit_spawn(definition, r, p, rotation, TankBehaviour, TankDrawHook);
  if (!obi) return nullptr;
  float box[6] = {0, 0, 0, 0, 0, 0};
  int state = 0;
  RX_obi_inq_bound(obi, box, &state);
  // The bounds come as low, high pairs per axis, so Extent holds full sizes. Extent[1] sets the
  // height above ground and Extent[2] the muzzle distance.
  for (int i = 0; i < 3; i++) b->Extent[i] = box[2 * i + 1] - box[2 * i];
  // Either part may be null; TankDrive tests each before using it.
  b->Turret = unit_part(obi, ".../trt");
  b->Barrel = unit_part(obi, ".../barrel");
  if (!hover && CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS) {
    // On the ground under (x, z); with none the given height stays.
    RX_GeoFace *face = nullptr;
    float h = 0.0f;
    RX_Geo *ground = LevelTable[CurrentLevel].Terrain;
    if (ground && RX_geo_inq_face_xz(ground, nullptr, p[0], p[2], &face) == 0 && face &&
        RX_geo_face_inq_height(face, p[0], p[2], &h) == 0) {
      // The origin goes one full bounding height above the ground: ground at 120 and a height of
      // 80 give y = 200. The zone is looked up again for the moved point.
      p[1] = h + b->Extent[1];
      RX_obi_set_position(obi, p[0], p[1], p[2]);
      r->Zone = ZoneAt(p);
    }
  }
  LoopSoundOn("TANK", obi, 5);
  return obi;
}

}  // namespace

// The & does not short-circuit, so the level-of-detail step runs even when the import reports 0.
int LoadHoverTank() {
  int ok = GAME_import("import file=hovtnk.flt name=HOVTNK_HIGH geometry=on structure=on");
  return ok & GAME_lod_from_box("HOVTNK", 20000.0f, 65000.0f, nullptr);
}

int UnloadHoverTank() {
  FreeObjectDef("HOVTNK");
  return 0;
}

RX_OBI *CreateTank(const float *position, const float *rotation, float speed) {
  return tank_create("TANK", position, rotation, speed, 0);
}

RX_OBI *CreateHoverTank(const float *position, const float *rotation, float speed) {
  RX_OBI *obi = tank_create("HOVTNK", position, rotation, speed, 1);
  if (!obi) return nullptr;
  // The bobbing reaches the tank through FloatOffset and FloatTurn, which TankDrive adds to the
  // pose.
  FloaterListAdd(obi, 1, 1);
  RX_OBI *trail = nullptr;
  // The ribbon is optional: if it cannot be made, the tank is still returned without one.
  if (TrailCreate(&trail) == 0 && trail) {
    RX_obi_set_name(trail, "TRAIL_L");
    TrailSetHalfWidth(trail, 39.0f);
    TrailSetRoll(trail, 0.0f);
    TrailSetOffset(trail, 15.0f, -20.0f, 200.0f);
    TrailSetColour(trail, 0.3f, 0.5f, 0.5f, 0.7f);
    TrailSetInterval(trail, 0.3f);
    TrailSetFlag(trail, 1);
    TrailAttach(trail, obi);
    if (MainScene) RX_scn_add_object(MainScene, trail);
    ActorRecord *r = ActorRecordOf(obi);
    GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], trail);
  }
  return obi;
}

// Copies the table, so retargeting changes only the tank's own list. Restarts at waypoint 0, cuts
// the list at UNIT_WAYPOINTS_MAX and returns the number kept, or -1 without a record. A null table
// leaves an empty list and the tank holds its place.
int SetTankWaypoints(RX_OBI *instance, const Waypoint *table, int count) {
  ActorRecord *r = instance ? ActorRecordOf(instance) : nullptr;
  if (!r) return -1;
  UnitTankBlock *b = tank_block(r);
  return UnitCopyWaypoints(b->Waypoints, &b->WaypointIndex, &b->WaypointCount, table, count);
}

int SetTankMode(RX_OBI *instance, int value) {
  ActorRecord *r = instance ? ActorRecordOf(instance) : nullptr;
  if (!r) return -1;
  // Replaces the whole value; flags wanted from before must be passed again.
  r->DamageEffects = value;
  return 0;
}

int TankDrawHook(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  // TankBehaviour reads this stamp to hold roaming tanks that nobody sees.
  tank_block(r)->LastDrawn = GameClock;
  if (UnitInPlayerZone(r)) MarkTargetable(instance);
  return 0;
}

// Returns 0 when the list has ended, on which TankBehaviour removes the tank, and 1 otherwise.
// With advance 0 it only refreshes the current target; with 1 it first tries to step on, which a
// timed waypoint refuses until its hold is over.
int UpdateTankWaypoint(RX_OBI *instance, ActorRecord *r, UnitTankBlock *b, int advance) {
  // A tank given no waypoints holds its place (its empty first waypoint has
  // no kind); it has no list that could end.
  if (b->WaypointCount <= 0) return 1;
  if (b->WaypointIndex < 0 || b->WaypointIndex >= b->WaypointCount) return 0;
  // A roaming point is drawn only on an advance; without this exit a new random target would be
  // picked on every update.
  if (!advance && (b->Waypoints[b->WaypointIndex].Flags & WP_ROAM)) return 1;
  if (!UnitWaypointSequence(b->Waypoints, &b->WaypointIndex, b->WaypointCount, advance,
                            tank_leave, tank_enter))
    return 0;
  Waypoint *w = &b->Waypoints[b->WaypointIndex];
  const float *pl = unit_player();
  const bool due = GameClock - w->RetargetTime > w->RetargetPeriod;
  if (w->Flags & WP_ROAM) UnitBoxPoint(w, w->Target);
  // In the player's zone the target follows the player on every update; elsewhere a box point is
  // drawn once per RetargetPeriod.
  if (w->Flags & WP_CHASE) {
    if (UnitInPlayerZone(r)) {
      w->Target[0] = pl[0];
      w->Target[2] = pl[2];
    } else if (due) {
      UnitBoxPoint(w, w->Target);
      w->RetargetTime = GameClock;
    }
  }
  // Unlike a chase, a hunt looks at the player only once per period and aims up to about 1000
  // units off on each axis.
  if ((w->Flags & WP_HUNT) && due) {
    if (UnitInPlayerZone(r)) {
      w->Target[0] = pl[0] + float(RandomInt(2001) - 1000);
      w->Target[2] = pl[2] + float(RandomInt(2001) - 1000);
    } else {
      UnitBoxPoint(w, w->Target);
    }
    w->RetargetTime = GameClock;
  }
  if (w->Flags & WP_WANDER) tank_wander(instance, w);
  return 1;
}

int TankBehaviour(RX_OBI *instance, void *data) {
  ActorRecord *r = unit_record(data);
  if (!r) return 0;
  UnitTankBlock *b = tank_block(r);
  float p[3], rot[3];
  RX_obi_inq_position(instance, p);
  RX_obi_inq_rotation(instance, rot);
  r->Zone = ZoneAt(p);
  if (UnitInPlayerZone(r)) RadarAddObject(instance, 1);
  const float dt = UnitFrameTime();
  // Zone and radar are refreshed above even while paused; everything that moves the tank waits.
  if (dt == 0.0f || PauseFlag) return 0;
  if (UnitKillAll(instance, 5, 12)) return 0;
  UnitCount();
  // Takes off the bob added last time, so driving works on the bare pose. With y at 103 and 3
  // applied, the base is 100; a new offset of 5 then gives 105, where skipping this would give
  // 108.
  for (int i = 0; i < 3; i++) {
    p[i] -= r->FloatOffsetApplied[i];
    rot[i] -= r->FloatTurnApplied[i];
  }
  if (!UpdateTankWaypoint(instance, r, b, 0)) return RemoveObject(instance), 0;
  Waypoint *w = &b->Waypoints[b->WaypointIndex];
  if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime >= w->HoldTime) {
    if (!UpdateTankWaypoint(instance, r, b, 1)) return RemoveObject(instance), 0;
    // The advance may have changed WaypointIndex, so the pointer must be fetched again.
    w = &b->Waypoints[b->WaypointIndex];
  }
  const uint32_t kind = w->Flags & WP_KIND_MASK;
  if (kind == WP_KIND_TRAVEL) {
    if (w->Flags & WP_ROAM) {
      const float *pl = unit_player();
      if (FastDistance2(pl[0] - p[0], pl[2] - p[2]) > kRoamHoldDistance ||
          GameClock - b->LastDrawn > kUndrawnHold)
        return 0;
    }
    // The speed test keeps a stopped tank from using up waypoints that lie within reach.
    if (FastDistance2(w->Target[0] - p[0], w->Target[2] - p[2]) < kArrival && r->Speed != 0.0f) {
      if (!UpdateTankWaypoint(instance, r, b, 1)) return RemoveObject(instance), 0;
      w = &b->Waypoints[b->WaypointIndex];
    }
  }
  UnitMoveFn handler = nullptr;
  // Chosen after the advances, so a newly entered waypoint is handled by its own kind in the same
  // update.
  PickTankHandler(w->Flags & WP_KIND_MASK, &handler);
  // A kind without a handler holds the tank in place.
  if (handler) handler(instance, r, b, rot, p, dt);
  return 0;
}

int TankDrive(RX_OBI *instance, ActorRecord *r, void *block, float *rot, float *p, float dt) {
  UnitTankBlock *b = static_cast<UnitTankBlock *>(block);
  const Waypoint *w = &b->Waypoints[b->WaypointIndex];
  const float dx = w->Target[0] - p[0], dz = w->Target[2] - p[2];
  float travel = r->Speed * dt;
  const float left = FastDistance2(dx, dz);
  // Never travel farther than what is left, or a fast tank would overshoot the target.
  if (travel > left) travel = left;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len > 0.0f) {
    // Forward is (-sin, -cos) of the heading, hence the negated arguments. A target straight along
    // +x gives -90 degrees, and subtracting its sine moves the tank toward +x. Wrapping the
    // difference makes it turn the shorter way.
    float err = SafeAtan2(-dx / len, -dz / len) - rot[1];
    WrapAngle(&err);
    const float step = b->TurnRate * dt;
    if (err > step) err = step;
    if (err < -step) err = -step;
    rot[1] += err;
    WrapAngle(&rot[1]);
  }
  const float s = std::sin(rot[1]), c = std::cos(rot[1]);
  p[0] -= s * travel;
  p[2] -= c * travel;
  if (!b->Hover) TankFollowGround(b, p, rot, s, c);
  // Added after steering and ground following, and recorded so that the next TankBehaviour can
  // subtract exactly this amount.
  for (int i = 0; i < 3; i++) {
    p[i] += r->FloatOffset[i];
    rot[i] += r->FloatTurn[i];
    r->FloatOffsetApplied[i] = r->FloatOffset[i];
    r->FloatTurnApplied[i] = r->FloatTurn[i];
  }
  RX_obi_set_position(instance, p[0], p[1], p[2]);
  RX_obi_set_rotation(instance, rot[0], rot[1], rot[2]);
  const float d = UnitFarBit(instance, p);
  SetZoneMask(instance);
  // Beyond aiming range the turret and barrel keep their last pose and nothing is fired.
  if (d > kAimRange) return 0;
  // Turret and barrel toward the player.
  float wanted[2];
  UnitAimAngles(p, unit_player(), nullptr, wanted);
  float trt[3] = {0, 0, 0}, bar[3] = {0, 0, 0};
  if (b->Turret) RX_obi_inq_rotation(b->Turret, trt);
  if (b->Barrel) RX_obi_inq_rotation(b->Barrel, bar);
  // Index 0 is pitch, 1 is heading. The parts' angles are relative to the hull, so its rotation is
  // added to compare them with the wanted world angles.
  float cur[2] = {bar[0] + rot[0], trt[1] + rot[1]};
  TurnToward(wanted, cur, b->BarrelRate, b->TurretRate, dt, nullptr);
  float err[2];
  for (int i = 0; i < 2; i++) {
    err[i] = wanted[i] - cur[i];
    WrapAngle(&err[i]);
  }
  if (PlayerState.WeaponsEnabled && UnitInPlayerZone(r) &&
      GameClock - b->LastShot > 2.0f / UnitDifficulty() && std::fabs(err[0]) <= kFireTolerance &&
      std::fabs(err[1]) <= kFireTolerance) {
    // The shell starts 0.6 of the tank's length ahead of its origin: 300 units for a length of
    // 500.
    const float L = 0.6f * b->Extent[2];
    const float muzzle[3] = {p[0] - std::sin(cur[1]) * L, p[1] + std::sin(cur[0]) * L,
                             p[2] - std::cos(cur[1]) * L};
    SpawnAnimExplosion(muzzle, 200.0f, 0);
    SpawnSmokePuff(muzzle[0], muzzle[1], muzzle[2], 1.0f);
    const float aim[3] = {cur[0], cur[1], 0.0f};
    FireBullet(muzzle, aim, instance, 10000.0f, 0.0f, 550, "MORTAR2", 1000);
    b->LastShot = GameClock;
  }
  // Back to hull-relative angles for the parts, with the pitch held inside the barrel's limits.
  float pitch = cur[0] - rot[0];
  if (pitch < kBarrelMin) pitch = kBarrelMin;
  if (pitch > kBarrelMax) pitch = kBarrelMax;
  const float heading = cur[1] - rot[1];
  if (b->Turret) RX_obi_set_rotation(b->Turret, trt[0], heading, trt[2]);
  // The barrel gets the turret's heading too, which keeps the two in line.
  if (b->Barrel) RX_obi_set_rotation(b->Barrel, pitch, heading, bar[2]);
  return 0;
}
