// F22 planes and mini submarines: creation, the per-frame behaviour, the
// pilot that banks and turns toward the waypoint's target while keeping
// clear of the ground, the collision sampling and the missile fire.

#include "unit_air.h"

#include <cmath>
#include <cstring>

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_math.h"
#include "g_scene.h"
#include "g_segment.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

// Creates planes and mini submarines and flies them from waypoint to waypoint. Creation places an
// instance, fills an actor record whose behaviour bytes hold the AircraftBlock, and installs
// AircraftBehaviour as the frame callback. That callback settles zone and visibility, advances the
// waypoint list and calls FlyTowardWaypoint, which steers, avoids the ground, tests for
// collisions, moves the instance and may fire. The block carries turn, timing and waypoint state
// between frames, and a collision or the end of the list explodes the unit.
int AttackSide = -1;

namespace {

constexpr float kHalfPi = 1.5707963f;

// Rates are radians per unit of game clock and limits are radians. A plane's 1.3963 is 80 degrees
// and its pitch limit 90; a submarine yaws at 60 degrees and has 30 for the rest.
struct AircraftRates {
  float pitch, yaw, roll, max_pitch, max_roll;
};
const AircraftRates kPlaneRates = {1.3963f, 1.3963f, 1.3963f, 1.5708f, 1.3963f};
const AircraftRates kSubRates = {0.5236f, 1.0472f, 0.5236f, 0.5236f, 0.5236f};

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The box holds a minimum and maximum pair per axis. Without a valid bound the extent keeps its
// old contents.
void measure_extent(RX_OBI *obi, float *extent) {
  float box[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
    for (int a = 0; a < 3; a++) extent[a] = box[2 * a + 1] - box[2 * a];
}

ActorRecord *air_record(RX_OBI *obi, const AircraftRates &rates, int medium) {
  ActorRecord *r = NewActorRecord();
  AircraftBlock *b = AircraftBlockOf(r);
  b->Medium = medium;
  b->PitchRate = rates.pitch;
  b->YawRate = rates.yaw;
  b->RollRate = rates.roll;
  b->MaxPitch = rates.max_pitch;
  b->MaxRoll = rates.max_roll;
  // Only the first word is tested for the marker, so the other two need no value until the first
  // flown frame writes all three.
  b->LastTurn[0] = AIR_NO_TURN;
  b->LastFrame = GameClock;
  measure_extent(obi, b->Extent);
  r->MaxHitPoints = r->HitPoints = 1000;
  r->Damage = 1000;
  r->DamageEffects = ACTOR_DAMAGE_SMOKE;
  return r;
}

void install(RX_OBI *obi, ActorRecord *r) {
  RX_obi_set_callback(obi, AircraftBehaviour);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  // The same record goes in as callback data and as user data, the two places UnitRecordOf looks.
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_draw_callback(obi, AircraftDrawHook);
}

RX_OBI *place(const char *definition, const float *position, const float *rotation) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) return nullptr;
  if (position) RX_obi_set_position(obi, position[0], position[1], position[2]);
  if (rotation) RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

RX_OBI *plane_trail(RX_OBI *plane, const char *name, float x) {
  RX_OBI *t = nullptr;
  if (TrailCreate(&t) != 0 || !t) return nullptr;
  RX_obi_set_name(t, name);
  TrailSetHalfWidth(t, 11.0f);
  TrailSetRoll(t, 0.0f);
  TrailSetOffset(t, x, -6.0f, 150.0f);
  TrailSetColour(t, 1.0f, 0.9f, 1.0f, 1.0f);
  TrailAttach(t, plane);
  return t;
}

void set_emitters(ActorRecord *r, int on) {
  for (int i = 0; i < 2; i++) {
    // The stored id is checked along with the pointer, so an attachment that has gone is passed
    // over.
    RX_OBI *e = GameInstanceLive(r->Attachment[i], r->AttachmentIds[i]);
    if (e) RX_obi_set_state(e, on);
  }
}

float dist3(const float *a, const float *b) {
  return FastDistance3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// AircraftCollision reads this bit: for some collision classes an object tagged as far from the
// player does not count as hit.
void set_far_bit(RX_OBI *obi, const float *position) {
  int tag = 0;
  RX_obi_inq_user_tag(obi, &tag);
  if (dist3(position, PlayerState.Position) > AIR_VIEW_RANGE)
    tag |= AIR_FAR_BIT;
  else
    tag &= ~AIR_FAR_BIT;
  RX_obi_set_user_tag(obi, tag);
}

// The ground plus the clearance under a probe point (step 7: no level-2
// raise).
float probe_floor(const AircraftBlock *b, const float *p) {
  // AirGroundUnder writes the height into the point it is given, so it gets a copy.
  float q[3] = {p[0], p[1], p[2]};
  return AirGroundUnder(q, b->Medium == 1, b->Medium == 1) + b->Extent[2];
}

void aircraft_fire(RX_OBI *obi, ActorRecord *r, AircraftBlock *b, const float *pos,
                   const float *rot) {
  if (GameClock - b->LastFire <= b->FireInterval) return;
  if (dist3(pos, PlayerState.Position) >= b->FireRange) return;
  // Stamped before the aim is checked, so a player outside the cone still costs the unit a full
  // interval before it tries again.
  b->LastFire = GameClock;
  float d[3] = {PlayerState.Position[0] - pos[0], PlayerState.Position[1] - pos[1],
                PlayerState.Position[2] - pos[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len <= 0.0f) return;
  for (float &v : d) v /= len;
  // Pitch and heading errors from the unit's nose to the player. The clamp keeps a rounding excess
  // over 1 from making asin return NaN, and wrapping takes the short way round: 3.0 minus -3.0 is
  // 6.0, which becomes about -0.28.
  float ep = std::asin(clampf(d[1], -1.0f, 1.0f)) - rot[0];
  float eh = SafeAtan2(-d[0], -d[2]) - rot[1];
  WrapAngle(&ep);
  WrapAngle(&eh);
  // Half-angles of about 40 degrees on level 4 and 20 elsewhere, tested separately for pitch and
  // heading.
  const float cone = CurrentLevel == 4 ? 0.698f : 0.349f;
  if (std::fabs(ep) >= cone || std::fabs(eh) >= cone) return;
  RX_OBI *m = FireMissile(pos, rot, obi, PlayerState.Vehicle, 7000.0f, 0.0f, 700, 0.0f, 0.0f);
  if (m) SetProjectileParams(m, r->MissileParam, b->FireRange, -1.0f, -1.0f, nullptr);
}

}  // namespace

// The block is a view of bytes inside the record, so it lives exactly as long as the record. Null
// passes through, which lets SetPlaneWaypoints check record and block in one test.
AircraftBlock *AircraftBlockOf(ActorRecord *record) {
  return record ? reinterpret_cast<AircraftBlock *>(record->Behaviour.Bytes) : nullptr;
}
static_assert(sizeof(AircraftBlock) <= ACTOR_BEHAVIOUR_BYTES, "the block fits the record");

// Callback data is tried first, then user data, and either counts only if IsActorRecord accepts
// it. Callers must handle null for other objects.
ActorRecord *UnitRecordOf(RX_OBI *obi) {
  void *data = nullptr;
  int size = 0;
  if (obi && RX_obi_inq_callback_data(obi, &size, &data) == 0 && IsActorRecord(data))
    return static_cast<ActorRecord *>(data);
  if (obi && RX_obi_inq_user_data(obi, &size, &data) == 0 && IsActorRecord(data))
    return static_cast<ActorRecord *>(data);
  return nullptr;
}

int ImportMiniSub() { return GAME_import("import file=submini.flt name=MINI_SUB structure=on"); }
int UnloadMiniSub() { return FreeObjectDef("MINI_SUB"); }

RX_OBI *CreatePlane(const float *position, const float *rotation) {
  RX_OBI *obi = place("F22", position, rotation);
  if (!obi) return nullptr;
  ActorRecord *r = air_record(obi, kPlaneRates, 0);
  AircraftBlock *b = AircraftBlockOf(r);
  r->Speed = 2900.0f;
  r->MissileParam = 5.0f;
  b->FireInterval = 2.0f;
  b->FireRange = 20000.0f;
  // The two trails sit mirrored about the plane's centre line.
  const float names_x[2] = {18.0f, -18.0f};
  const char *names[2] = {"TRAIL_L", "TRAIL_R"};
  for (int i = 0; i < 2; i++) {
    r->Attachment[i] = plane_trail(obi, names[i], names_x[i]);
    r->AttachmentIds[i] = GameInstanceId(r->Attachment[i]);
  }
  r->Zone = ZoneAt(position);
  install(obi, r);
  const int voice = LoopSoundOn("PLANE11", obi, 5);
  if (voice >= 0) SetVoiceRange(voice, 30000.0f);
  return obi;
}

RX_OBI *CreateMiniSub(const float *position, const float *rotation) {
  RX_OBI *obi = place("MINI_SUB", position, rotation);
  if (!obi) return nullptr;
  ActorRecord *r = air_record(obi, kSubRates, 1);
  AircraftBlock *b = AircraftBlockOf(r);
  r->Speed = 1200.0f;
  r->MissileParam = 2.5f;
  b->ScatterOffset[0] = AIR_RENEW_SCATTER;
  // Both emitters get the water level found at the creation point.
  const float ceiling = WaterLevelAt(position);
  const float offsets[2][3] = {{140.0f, -6.0f, 170.0f}, {-140.0f, -6.0f, 170.0f}};
  r->AttachmentsAreEmitters = 1;
  for (int i = 0; i < 2; i++) {
    RX_OBI *e = BubbleEmitterFollow(obi, ceiling, offsets[i]);
    if (!e) continue;
    BubbleEmitterSetSize(e, 3.0f);
    if (EffectsDetailLevel == 0) BubbleEmitterSetBubbleLife(e, 0.5f);
    if (EffectsDetailLevel == 1) BubbleEmitterSetBubbleLife(e, 0.8f);
    r->Attachment[i] = e;
    r->AttachmentIds[i] = GameInstanceId(e);
  }
  r->Zone = ZoneAt(position);
  install(obi, r);
  return obi;
}

int SetPlaneWaypoints(RX_OBI *obi, const Waypoint *table, int count) {
  AircraftBlock *b = AircraftBlockOf(UnitRecordOf(obi));
  if (!b) return -1;
  return AirCopyWaypoints(b->Waypoints, &b->WaypointIndex, &b->WaypointCount, table, count);
}
int SetMiniSubWaypoints(RX_OBI *obi, const Waypoint *table, int count) {
  return SetPlaneWaypoints(obi, table, count);
}

// A value of -1 leaves that setting alone. New hit points also refill the current ones, and
// FlyTowardWaypoint moves by Speed, not by the CruiseSpeed set here.
int SetPlaneParams(RX_OBI *obi, float cruise_speed, int hit_points, float fire_interval,
                   float fire_range) {
  ActorRecord *r = UnitRecordOf(obi);
  if (!r) return -1;
  AircraftBlock *b = AircraftBlockOf(r);
  if (cruise_speed != -1.0f) r->CruiseSpeed = cruise_speed;
  if (hit_points != -1) r->MaxHitPoints = r->HitPoints = hit_points;
  if (fire_interval != -1.0f) b->FireInterval = fire_interval;
  if (fire_range != -1.0f) b->FireRange = fire_range;
  return 0;
}

int ExplodeUnit(RX_OBI *obi) { return ExplodeObject(obi, 5, 12, 1, 0); }

int AircraftDrawHook(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  if (static_cast<ActorRecord *>(data)->Zone == PlayerState.Zone) MarkTargetable(obi);
  return 0;
}

int AircraftBehaviour(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(data);
  AircraftBlock *b = AircraftBlockOf(r);
  float pos[3], rot[3];
  RX_obi_inq_position(obi, pos);
  RX_obi_inq_rotation(obi, rot);
  r->Zone = ZoneAt(pos);
  const int in_zone = r->Zone == PlayerState.Zone;
  if (b->Medium == 0) {
    if (in_zone) {
      RadarAddObject(obi, 2);
      // Passive marks a plane hidden for being in another zone; FlyTowardWaypoint also skips its
      // collision test while it is set.
      if (r->Passive) {
        r->Passive = 0;
        RX_obi_set_draw_state(obi, 1);
      }
    } else {
      // Hidden but still running, so that it shows again when the
      // player's zone matches.
      r->Passive = 1;
      RX_obi_set_draw_state(obi, 0);
    }
  } else {
    if (!in_zone) {
      // Unlike a plane, a submarine outside the player's zone stops completely: it neither moves
      // nor advances its waypoints.
      set_emitters(r, 0);
      return 0;
    }
    RadarAddObject(obi, 2);
    const float d = dist3(pos, PlayerState.Position);
    const float fog = CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS
                          ? LevelTable[CurrentLevel].Fog[1].Range
                          : 0.0f;
    if (d > fog) set_emitters(r, 0);
    if (d > AIR_VIEW_RANGE) return 0;
    set_emitters(r, 1);
  }
  const float t = GameClock - PreviousGameClock;
  // With no time passed there is nothing to move.
  if (t == 0.0f) return 0;
  b->LastFrame = GameClock;
  if (PauseFlag) return 0;
  if (ExplodeAllShots) {
    ExplodeUnit(obi);
    return 0;
  }
  if (CurrentLevel != 3) SharedCounter(1);

  UpdatePlaneWaypoint(obi, r, b, 0);
  Waypoint *w = b->WaypointCount > 0 ? &b->Waypoints[b->WaypointIndex] : nullptr;
  if (w) {
    int more = 1;
    // A timed waypoint ends when its hold is over, but if it is also a travel waypoint, arrival
    // can end it sooner. Arrival means closer than AIR_ARRIVAL; a unit with zero speed counts as
    // arrived, since it would never get there.
    if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime >= w->HoldTime)
      more = UpdatePlaneWaypoint(obi, r, b, 1);
    else if ((w->Flags & WP_KIND_MASK) == WP_KIND_TRAVEL &&
             (dist3(pos, w->Target) < AIR_ARRIVAL || r->Speed == 0.0f))
      more = UpdatePlaneWaypoint(obi, r, b, 1);
    if (!more) {
      ExplodeUnit(obi);
      return 0;
    }
    // The update may have moved the index, so the pointer is taken again.
    w = &b->Waypoints[b->WaypointIndex];
    // Lifts the stored target itself above the ground plus clearance. With ground at 400 and a
    // clearance of 120, a target at 450 becomes 520 and one at 600 stays.
    float g[3] = {w->Target[0], w->Target[1], w->Target[2]};
    float floor = AirGroundUnder(g, b->Medium == 1, b->Medium == 1);
    if (CurrentLevel == 2) floor = std::fmax(floor, CanyonWaterLevelAt(g));
    floor += b->Extent[2];
    if (w->Target[1] < floor) w->Target[1] = floor;
    AircraftHandlerFn fn = nullptr;
    PickPlaneHandler(w->Flags & WP_KIND_MASK, &fn);
    // A kind without a handler leaves the unit where it is, and it does not fire either, as firing
    // happens inside the flight handler.
    if (fn) fn(obi, r, b, rot, pos, t);
  }
  return 0;
}

// For kinds other than travel the output is not written, so the caller has to set it to null
// beforehand.
int PickPlaneHandler(uint32_t kind, AircraftHandlerFn *out) {
  if (kind == WP_KIND_TRAVEL && out) *out = FlyTowardWaypoint;
  return 0;
}

int FlyTowardWaypoint(RX_OBI *obi, ActorRecord *r, AircraftBlock *b, float *rot, float *pos,
                      float t) {
  // A tenth of the last frame's turn carries over to smooth the motion. The start angles are taken
  // after this, so LastTurn records only the new steering and the carried part does not feed
  // itself.
  if (b->LastTurn[0] != AIR_NO_TURN)
    for (int a = 0; a < 3; a++) rot[a] += 0.1f * b->LastTurn[a];
  const float start[3] = {rot[0], rot[1], rot[2]};
  const Waypoint &w = b->Waypoints[b->WaypointIndex];
  float d[3] = {w.Target[0] - pos[0], w.Target[1] - pos[1], w.Target[2] - pos[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0.0f)
    for (float &v : d) v /= len;
  float ep = std::asin(clampf(d[1], -1.0f, 1.0f)) - rot[0];
  float eh = SafeAtan2(-d[0], -d[2]) - rot[1];
  WrapAngle(&ep);
  WrapAngle(&eh);
  // The allowed bank grows with the heading error, from 10 degrees up to MaxRoll. For a plane an
  // error of 45 degrees allows 0.785 * 1.3963 / 1.5708, about 0.698 or 40 degrees. It has to use
  // the error before it is cut to one frame's step below.
  const float bank = clampf(std::fabs(eh) * b->MaxRoll / kHalfPi, 0.17453292f, b->MaxRoll);
  rot[0] += clampf(ep, -b->PitchRate * t, b->PitchRate * t);
  rot[0] = clampf(rot[0], -b->MaxPitch, b->MaxPitch);
  const float s = b->YawRate * t;
  eh = clampf(eh, -s, s);
  // The cut error over the step lies between -1 and 1, so the wanted roll is at most a quarter
  // turn either way; the roll rate and the bank limit then hold it back.
  const float want_roll = s > 0.0f ? kHalfPi * eh / s : 0.0f;
  rot[2] += clampf(want_roll - rot[2], -b->RollRate * t, b->RollRate * t);
  rot[2] = clampf(rot[2], -bank, bank);
  // Heading changes only through the bank: full roll gives the whole yaw step. At a frame time of
  // 0.02 a plane's step is 0.0279, so a roll of 0.698 turns it by 0.014.
  rot[1] += rot[2] * s / b->MaxRoll;

  auto forward = [](const float *a, float *f) {
    f[0] = -std::cos(a[0]) * std::sin(a[1]);
    f[1] = std::sin(a[0]);
    f[2] = -std::cos(a[0]) * std::cos(a[1]);
  };
  float f[3];
  forward(rot, f);
  const float travel = r->Speed * t;
  // Two probes along the new heading: a fixed 500 units ahead to see rising ground early, and the
  // spot this frame's travel would reach.
  const float p1[3] = {pos[0] + 500.0f * f[0], pos[1] + 500.0f * f[1], pos[2] + 500.0f * f[2]};
  const float p2[3] = {pos[0] + travel * f[0], pos[1] + travel * f[1], pos[2] + travel * f[2]};
  float next[3];
  if (probe_floor(b, p1) < pos[1] && probe_floor(b, p2) < pos[1]) {
    std::memcpy(next, p2, sizeof next);
  } else {
    // If either floor is level with the unit or above it, the waypoint's pitch is dropped for a
    // full-rate climb from the starting pitch. Yaw and roll keep their new values.
    rot[0] = clampf(start[0] + b->PitchRate * t, -b->MaxPitch, b->MaxPitch);
    forward(rot, f);
    for (int a = 0; a < 3; a++) next[a] = pos[a] + travel * f[a];
  }

  // Collisions are tested every second flown frame over both steps together. Flying A to B to C,
  // the first frame stores A and the second tests A to C, so no stretch is left out. It must run
  // before pos is overwritten below.
  if (r->ProbeCount == 0) std::memcpy(r->ProbeStart, pos, sizeof r->ProbeStart);
  r->ProbeCount++;
  if (r->ProbeCount >= 2) {
    r->ProbeCount = 0;
    // The unit has exploded when this returns 1, so nothing after it may touch the instance.
    if (!r->Passive && AircraftCollision(r->ProbeStart, next, obi, r)) return 1;
  }

  std::memcpy(pos, next, sizeof next);
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);
  for (int a = 0; a < 3; a++) b->LastTurn[a] = rot[a] - start[a];
  set_far_bit(obi, pos);
  SetZoneMask(obi);
  if (r->Zone == PlayerState.Zone) aircraft_fire(obi, r, b, pos, rot);
  return 0;
}

int AircraftCollision(const float *from, const float *to, RX_OBI *obi, ActorRecord *r) {
  SegmentHit hit{};
  CollisionClass *cls = WeaponHooks.CollisionTest(&hit, from, to, obi, 0, 0, 1);
  if (!cls || !hit.HitFlag) return 0;
  // Null when the object that was hit is no longer live; the code below allows for that.
  RX_OBI *other = GameInstanceLive(hit.Object, hit.ObjectId);
  // The unit's own parts that go with it (a submarine's shield and guns)
  // are no obstacle to it.
  if (other && r) {
    for (int i = 0; i < 4; i++)
      if (GameInstanceLive(r->Missiles[i], r->MissileIds[i]) == other) return 0;
    for (int i = 0; i < 2; i++)
      if (GameInstanceLive(r->Attachment[i], r->AttachmentIds[i]) == other) return 0;
  }
  // Classes with this bit count as a hit only if the object is live, has a nonzero state and is
  // not tagged as far away.
  if (cls->Flags & 0x100000) {
    int tag = 0, state = 0;
    if (other) {
      RX_obi_inq_user_tag(other, &tag);
      RX_obi_inq_state(other, &state);
    }
    if (!other || !state || (tag & AIR_FAR_BIT)) return 0;
  }
  if (cls->Flags & 0x10000) {
    DamagePlayer(&PlayerState, r->Damage, obi);
  } else {
    const uint32_t f = cls->Flags;
    // With this combination of bits no damage is dealt and the hit effect is applied directly.
    const bool skip_damage = (f & 0x20000) && (f & 0x40000) && !(f & 0x80000);
    int apply = 1;
    if (!skip_damage) {
      ActorRecord *o = other ? UnitRecordOf(other) : nullptr;
      const int before = o ? o->HitPoints : 0;
      const int killed = o ? CollisionDamage(cls, other, &hit, o, r->Damage, obi) : 0;
      // The effect follows only if the damage killed the target or lowered its hit points; 300
      // before and 300 after gives none. The target is checked as live again before its record is
      // read, because the damage may have removed it.
      apply = o && (killed || (GameInstanceLive(other, hit.ObjectId) && o->HitPoints < before));
    }
    if (apply && other) CollisionApply(other, cls, &hit, obi);
  }
  // Past the early returns the unit is destroyed, even when the target took no damage.
  ExplodeUnit(obi);
  return 1;
}

// Takes pitch then yaw and ignores roll. Zero angles give (0, 0, -1), and a yaw of a quarter turn
// gives (-1, 0, 0).
void AircraftAxes(const float *a, float *f) {
  f[0] = -std::cos(a[0]) * std::sin(a[1]);
  f[1] = std::sin(a[0]);
  f[2] = -std::cos(a[0]) * std::cos(a[1]);
}

int PlayerQuadrant(const float *position) {
  const float dx = position[0] - PlayerState.Position[0];
  const float dz = position[2] - PlayerState.Position[2];
  float diff = SafeAtan2(-dx, -dz) - PlayerState.Orientation[1];
  WrapAngle(&diff);
  // Shifts the bearing from -pi..pi to 0..4 and cuts it to a whole number. Dead ahead falls on the
  // border between 1 and 2: a bearing of 0.5 gives 2.32, so 2, and -0.5 gives 1.68, so 1. The
  // remainder folds exactly pi, which gives 4, back to 0.
  return int((diff + 3.14159265f) * 2.0f / 3.14159265f) % 4;
}
