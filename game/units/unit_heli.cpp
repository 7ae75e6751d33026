// The helicopter actor.

#include "unit_heli.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_math.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

// Helicopters are named from "HELICO00" upward within one level.
int g_heli_level = -1;
// The load count seen at the last creation. Kept beside the level number, it tells a second load
// of the same level apart, so the numbering restarts there too.
int g_heli_load = -1;
int g_heli_count = 0;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Tests interval, range and cone in that order. LastFire is set before the cone test, so a try
// with the player outside the cone also uses up the interval: at 2.0 seconds the next try comes 2
// seconds later.
void heli_fire(RX_OBI *obi, ActorRecord *r, AircraftBlock *b, const float *pos, const float *rot) {
  const float *pp = PlayerState.Position;
  if (GameClock - b->LastFire <= b->FireInterval) return;
  if (FastDistance3(pp[0] - pos[0], pp[1] - pos[1], pp[2] - pos[2]) >= b->FireRange) return;
  b->LastFire = GameClock;
  float d[3] = {pp[0] - pos[0], pp[1] - pos[1], pp[2] - pos[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len <= 0.0f) return;
  for (float &v : d) v /= len;
  // Rounding can push the normalised height just past 1, where asin gives NaN, hence the clamp.
  // Heading 0 looks along -Z, so the heading to the player is taken from -d[0] and -d[2].
  float ep = std::asin(clampf(d[1], -1.0f, 1.0f)) - rot[0];
  float eh = SafeAtan2(-d[0], -d[2]) - rot[1];
  WrapAngle(&ep);
  WrapAngle(&eh);
  // Half-angles in radians, about 40 degrees on level 4 and 20 elsewhere. Pitch and heading are
  // tested separately.
  const float cone = CurrentLevel == 4 ? 0.698f : 0.349f;
  if (std::fabs(ep) >= cone || std::fabs(eh) >= cone) return;
  RX_OBI *m = FireMissile(pos, rot, obi, PlayerState.Vehicle, 7000.0f, 0.0f, 700, 0.0f, 0.0f);
  if (m) SetProjectileParams(m, r->MissileParam, b->FireRange, -1.0f, -1.0f, nullptr);
}

}  // namespace

// Views the record's raw behaviour bytes as a HeliBlock. Null passes through, so callers can chain
// it onto a record lookup and test just the block.
HeliBlock *HeliBlockOf(ActorRecord *record) {
  return record ? reinterpret_cast<HeliBlock *>(record->Behaviour.Bytes) : nullptr;
}
static_assert(sizeof(HeliBlock) <= ACTOR_BEHAVIOUR_BYTES, "the block fits the record");

RX_OBI *CreateHeli(const float *position, const float *rotation) {
  RX_OBD *definition = nullptr;
  RX_obd_inq_by_name("HELI", &definition);
  return CreateHeliFrom(definition, position, rotation);
}

// Returns null when the definition, the instance or the record is missing; an instance without a
// record is freed here, before it has entered a scene.
RX_OBI *CreateHeliFrom(RX_OBD *definition, const float *position, const float *rotation) {
  RX_OBI *obi = nullptr;
  if (!definition || RX_obi_instance(definition, &obi) != 0 || !obi) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) {
    RX_obi_free(obi);
    return nullptr;
  }
  if (g_heli_level != CurrentLevel || g_heli_load != LevelLoadCount) {
    g_heli_level = CurrentLevel;
    g_heli_load = LevelLoadCount;
    g_heli_count = 0;
  }
  char name[16];
  // The remainder keeps the number to two digits, so the 101st helicopter of a load is HELICO00
  // again.
  std::snprintf(name, sizeof name, "HELICO%02d", g_heli_count++ % 100);
  RX_obi_set_name(obi, name);
  HeliBlock *h = HeliBlockOf(r);
  AircraftBlock *b = &h->Air;
  b->LastTurn[0] = AIR_NO_TURN;
  b->LastFrame = GameClock;
  b->FireInterval = 2.0f;
  b->FireRange = 20000.0f;
  r->MaxHitPoints = r->HitPoints = 1000;
  r->Damage = 1000;
  r->DamageEffects = ACTOR_DAMAGE_SMOKE;
  r->Speed = r->CruiseSpeed = 1500.0f;
  r->MissileParam = 5.0f;
  float p[3] = {0, 0, 0};
  if (position) std::memcpy(p, position, sizeof p);
  if (rotation) RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_position(obi, p[0], p[1], p[2]);
  // The box holds a minimum and maximum per axis in world space, so it is measured after the
  // rotation is set. Extent gets full sizes, not halves.
  float box[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
    for (int k = 0; k < 3; k++) b->Extent[k] = box[2 * k + 1] - box[2 * k];
  // HELI_GROUND_PROBE as the height is a request, not a place: the helicopter is put on the
  // ground, raised by half its box height. The zone is looked up afterwards, from the final
  // position.
  if (p[1] == HELI_GROUND_PROBE) {
    p[1] = PlaceOnGround(p, 0.0f) + b->Extent[1] * 0.5f;
    RX_obi_set_position(obi, p[0], p[1], p[2]);
  }
  r->Zone = ZoneAt(p);
  RX_obi_find_child(obi, ".../hblade", &h->Rotor);
  h->RotorId = GameInstanceId(h->Rotor);
  h->Hovering = 1;
  RX_obi_set_callback(obi, HeliBehaviour);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_draw_callback(obi, AircraftDrawHook);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  h->Voice = LoopSoundOn("HELICO00", obi, 5);
  return obi;
}

int SetHeliWaypoints(RX_OBI *heli, const Waypoint *table, int count) {
  HeliBlock *h = HeliBlockOf(UnitRecordOf(heli));
  if (!h) return -1;
  AirCopyWaypoints(h->Air.Waypoints, &h->Air.WaypointIndex, &h->Air.WaypointCount, table, count);
  // Taken from the stored count, so an empty table leaves the helicopter hovering and a new one
  // wakes a helicopter that had run out of waypoints.
  h->Hovering = h->Air.WaypointCount <= 0;
  return 0;
}

// A value of -1 leaves that setting alone. A new strength also refills the hit points, and a new
// cruise speed takes effect at once.
int SetHeliParams(RX_OBI *heli, float cruise_speed, int strength, float fire_interval,
                  float fire_range) {
  ActorRecord *r = UnitRecordOf(heli);
  HeliBlock *h = HeliBlockOf(r);
  if (!h) return -1;
  if (cruise_speed != -1.0f) r->CruiseSpeed = r->Speed = cruise_speed;
  if (strength != -1) r->MaxHitPoints = r->HitPoints = strength;
  if (fire_interval != -1.0f) h->Air.FireInterval = fire_interval;
  if (fire_range != -1.0f) h->Air.FireRange = fire_range;
  return 0;
}

// Moves straight at the target while the heading turns at its own limited rate, so the nose may
// lag behind the path. Both rot and pos are updated in place.
int HeliFly(RX_OBI *obi, ActorRecord *r, HeliBlock *h, float *rot, float *pos, float t) {
  AircraftBlock *b = &h->Air;
  if (!h->Hovering && b->WaypointCount > 0) {
    const Waypoint &w = b->Waypoints[b->WaypointIndex];
    float d[3] = {w.Target[0] - pos[0], w.Target[1] - pos[1], w.Target[2] - pos[2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f) {
      float eh = SafeAtan2(-d[0], -d[2]) - rot[1];
      WrapAngle(&eh);
      rot[1] += clampf(eh, -HELI_TURN_RATE * t, HELI_TURN_RATE * t);
      // Capped at the distance left, so the target is not overshot: at speed 1500 and t 0.05 the
      // step is 75, but 40 when 40 remain.
      const float step = std::fmin(r->Speed * t, len);
      for (int a = 0; a < 3; a++) pos[a] += d[a] / len * step;
    }
  }
  rot[0] = rot[2] = 0.0f;
  // PlaceOnGround can write to its point, so it gets a copy and pos stays as flown.
  float g[3] = {pos[0], pos[1], pos[2]};
  const float floor = PlaceOnGround(g, 0.0f) + b->Extent[2];
  if (pos[1] < floor) pos[1] = floor;
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);
  int tag = 0;
  RX_obi_inq_user_tag(obi, &tag);
  const float *pp = PlayerState.Position;
  if (FastDistance3(pp[0] - pos[0], pp[1] - pos[1], pp[2] - pos[2]) > AIR_VIEW_RANGE)
    tag |= AIR_FAR_BIT;
  else
    tag &= ~AIR_FAR_BIT;
  RX_obi_set_user_tag(obi, tag);
  SetZoneMask(obi);
  if (r->Zone == PlayerState.Zone) heli_fire(obi, r, b, pos, rot);
  return 0;
}

// Zone and radar are handled before the pause test, so both stay current while the game stands
// still. Waypoints are then settled before HeliFly moves, since it steers by the current one.
int HeliBehaviour(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(data);
  HeliBlock *h = HeliBlockOf(r);
  AircraftBlock *b = &h->Air;
  float pos[3], rot[3];
  RX_obi_inq_position(obi, pos);
  RX_obi_inq_rotation(obi, rot);
  r->Zone = ZoneAt(pos);
  if (r->Zone == PlayerState.Zone) RadarAddObject(obi, 2);
  const float t = GameClock - PreviousGameClock;
  if (t == 0.0f || PauseFlag) return 0;
  if (ExplodeAllShots) {
    ExplodeUnit(obi);
    return 0;
  }
  if (CurrentLevel != 3) SharedCounter(1);
  RX_OBI *rotor = GameInstanceLive(h->Rotor, h->RotorId);
  if (rotor) {
    float rr[3];
    RX_obi_inq_rotation(rotor, rr);
    rr[1] += HELI_ROTOR_RATE * t;
    WrapAngle(&rr[1]);
    RX_obi_set_rotation(rotor, rr[0], rr[1], rr[2]);
  }
  if (!h->Hovering && b->WaypointCount > 0) {
    UpdatePlaneWaypoint(obi, r, b, 0);
    Waypoint *w = &b->Waypoints[b->WaypointIndex];
    int more = 1;
    const float d = FastDistance3(w->Target[0] - pos[0], w->Target[1] - pos[1], w->Target[2] - pos[2]);
    // The else keeps this to one advance a frame, with the hold time tested first. A speed of zero
    // counts as arrival, since such a helicopter would never get near its target.
    if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime >= w->HoldTime)
      more = UpdatePlaneWaypoint(obi, r, b, 1);
    else if ((w->Flags & WP_KIND_MASK) == WP_KIND_TRAVEL && (d < AIR_ARRIVAL || r->Speed == 0.0f))
      more = UpdatePlaneWaypoint(obi, r, b, 1);
    // The list has ended. HeliFly then skips the movement but still holds the ground clearance and
    // fires.
    if (!more) h->Hovering = 1;
  }
  return HeliFly(obi, r, h, rot, pos, t);
}
