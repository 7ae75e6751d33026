// The port ring's creation, setters, link, per-frame behaviour, waypoint
// rules, travel and damage hook. Its combat states are in
// unit_portring_combat.cpp.

#include "unit_portring.h"

#include <cmath>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_beam.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_file.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "svc_public.h"
#include "unit_air.h"

namespace {

// A travel waypoint counts as reached within this distance.
constexpr float kRingArrival = 500.0f;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float dist3(const float *a, const float *b) {
  return FastDistance3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// Full world sizes per axis, so they depend on the current scale and rotation: call it again after
// a rescale. A box that is not valid leaves extent as it was.
void measure_extent(RX_OBI *obi, float *extent) {
  float box[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
    for (int a = 0; a < 3; a++) extent[a] = box[2 * a + 1] - box[2 * a];
}

// Returns the ground height and leaves the caller's point alone, since PlaceOnGround can write to
// the point it is given.
float ground_no_water(const float *p) {
  float q[3] = {p[0], p[1], p[2]};
  return PlaceOnGround(q, 0.0f);
}

constexpr float kBoxProbeHeight = 100000.0f;

// Dividing by 32767 rather than 32768 lets a draw of 32767 reach hi exactly.
float rand_between(float lo, float hi) { return lo + (hi - lo) * float(RandomInt(32768)) / 32767.0f; }

// Picks x and z first, because the ground height depends on them. With ground at 300 and an extent
// of 200 the lowest height is 500: a box from 0 to 2000 gives 500 to 2000, while one ending at 400
// gives 500, above the box.
void ring_box_point(const PortRingBlock *b, const Waypoint *w, float *out) {
  out[0] = rand_between(w->BoxMin[0], w->BoxMax[0]);
  out[2] = rand_between(w->BoxMin[2], w->BoxMax[2]);
  // The ground under the point is sought from high above, not from the old
  // target's height (the Water level's rule reads the point's height).
  out[1] = kBoxProbeHeight;
  const float h = ground_no_water(out) + b->Extent[2];
  out[1] = w->BoxMax[1] > h ? rand_between(std::fmax(h, w->BoxMin[1]), w->BoxMax[1]) : h;
}

// The current waypoint becomes a station at the ring's place.
void make_station(Waypoint *w, const float *pos) {
  // Dropping WP_TIMED and WP_ADVANCE along with the old kind keeps the hold timer and the arrival
  // test from asking for another advance.
  w->Flags = (w->Flags & ~(WP_KIND_MASK | WP_ADVANCE | WP_TIMED)) | WP_KIND_STATION;
  std::memcpy(w->Target, pos, sizeof w->Target);
}

int live_section(const PortRingBlock *b, int i) {
  return b->SectionHitPoints[i] > 0 && GameInstanceLive(b->Sections[i], b->SectionIds[i]);
}

// Searches onward from the current section and round to itself: from 3 it tries 4, 0, 1, 2, 3.
// With none alive CurrentSection keeps its value, so users must still check that the section is
// live.
void next_current(PortRingBlock *b) {
  for (int k = 1; k <= 5; k++) {
    const int i = (b->CurrentSection + k) % 5;
    if (live_section(b, i)) {
      b->CurrentSection = i;
      return;
    }
  }
}

// The live section a hit met: the part itself when it is one; when the hit
// names the ring, whose surface holds the sections' faces, the section
// whose definition made the face met. -1: none.
int hit_section(RX_OBI *ring, const PortRingBlock *b, RX_OBI *part, const RX_GeoFace *face) {
  for (int i = 0; i < 5; i++)
    if (b->Sections[i] == part && live_section(b, i)) return i;
  if (part != ring || !face) return -1;
  RX_OBD *d = face->definition;
  // Climbs from the face's definition through its parents until one is a live section's own
  // definition, so a face on a section's child part counts for that section. The depth limit ends
  // the walk even if the parents form a loop.
  for (int depth = 0; d && depth < 64; depth++) {
    for (int i = 0; i < 5; i++) {
      RX_OBD *own = nullptr;
      if (live_section(b, i) && RX_obi_inq_definition(b->Sections[i], &own) == 0 && own == d) return i;
    }
    RX_OBD *parent = nullptr;
    if (RX_obd_inq_parent(d, &parent) != 0) break;
    d = parent;
  }
  return -1;
}

// The slot is cleared before the explosion, so the section already reads as gone while
// ExplodeObject runs.
void explode_section(PortRingBlock *b, int i) {
  RX_OBI *s = GameInstanceLive(b->Sections[i], b->SectionIds[i]);
  b->Sections[i] = nullptr;
  b->SectionIds[i] = 0;
  if (s) ExplodeObject(s, 5, 12, 1, 0);
}

// Forgets the handle first, then unregisters the laser before removing it, so the registry is not
// left with an entry for a removed object. Does nothing when there is no live laser.
void remove_laser(PortRingBlock *b) {
  RX_OBI *l = GameInstanceLive(b->Laser, b->LaserId);
  b->Laser = nullptr;
  b->LaserId = 0;
  if (l) {
    UnregisterObject(l, nullptr);
    RemoveObject(l);
  }
}

// Cleans up around the ring but does not explode the ring itself. The callback gets null for a
// linked object that no longer exists.
void ring_dies(RX_OBI *ring, PortRingBlock *b) {
  remove_laser(b);
  if (b->LinkCallback) b->LinkCallback(ring, GameInstanceLive(b->Linked, b->LinkedId));
}

}  // namespace

PortRingBlock *PortRingBlockOf(ActorRecord *record) {
  return record ? reinterpret_cast<PortRingBlock *>(record->Behaviour.Bytes) : nullptr;
}
// The block is laid over the record's raw bytes; a larger one would write past them.
static_assert(sizeof(PortRingBlock) <= ACTOR_BEHAVIOUR_BYTES, "the block fits the record");

// Rises from 1.0 at full strength to 2.0 at none, in whole percent steps: 2500 of 5000 gives 1.5.
// The 64-bit product avoids overflow for large hit points, and a maximum of zero or less returns
// 1.0 instead of dividing by it.
float PortRingAnger(const ActorRecord *r) {
  if (r->MaxHitPoints <= 0) return 1.0f;
  const int p = int(int64_t(r->HitPoints) * 100 / r->MaxHitPoints);
  return 2.0f - float(p) / 100.0f;
}

// Linear up to the cap: a spin of 1 gives about 16643, and 14 is where it reaches 90000.
float PortRingSpinHertz(float spin) { return std::fmin(spin * 79000.0f / 14.0f + 11000.0f, 90000.0f); }

int ImportPortRing() { return GAME_import(PORTRING_IMPORT); }

RX_OBI *CreatePortRing(const float *position, const float *rotation, int total, float scale) {
  // A total below 5 would give sections of nothing and a ring without
  // strength: it takes the default.
  if (total < 5) total = 5000;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("PORTRING", &obi) != 0 || !obi) return nullptr;
  ActorRecord *r = NewActorRecord();
  PortRingBlock *b = PortRingBlockOf(r);
  int sum = 0;
  for (int i = 0; i < 5; i++) {
    char path[32];
    std::snprintf(path, sizeof path, ".../sec%02d", i + 1);
    RX_obi_find_child(obi, path, &b->Sections[i]);
    b->SectionIds[i] = GameInstanceId(b->Sections[i]);
    // Whole-number division, so a remainder is lost: a total of 5003 gives five sections of 1000.
    // The ring's strength is the sum of the sections, 5000, not the total asked for.
    b->SectionHitPoints[i] = total / 5;
    sum += total / 5;
  }
  r->MaxHitPoints = r->HitPoints = sum;
  r->Speed = r->CruiseSpeed = 1500.0f;
  // Damage is shared out over the sections by this hook, which keeps their points in step with the
  // ring's total.
  r->DamageHook = PortRingDamage;
  r->SpawnTime = GameClock;
  b->State = RING_IDLE;
  b->StateStart = GameClock;
  b->StateTime = 3.0f;
  b->Spin = 1.0f;
  b->Barrel = -1;
  b->SpinVoice = -1;
  // The direction of flight is kept apart from the ring's rotation and just starts out equal to
  // it. PortRingTravel steers these angles and leaves the rotation alone.
  if (rotation) {
    b->TravelPitch = rotation[0];
    b->TravelHeading = rotation[1];
    b->TravelRoll = rotation[2];
  }
  b->SectionParam = 570.0f * scale;
  b->TravelPitchRate = b->TravelYawRate = 1.0f;
  b->VolleyBase = 15;
  b->BallBase = 10;
  b->Weapons = 1;
  b->BallsLeft = b->VolleyLeft = -1;
  b->SoundRange = 100000.0f;
  b->IdleTime = 3.0f;
  b->SpinUpTime = 5.0f;
  b->AlignTime = 1.5f;
  b->RealignTime = 0.75f;
  b->PauseTime = 1.5f;
  b->FireTime = 2.0f;
  b->RefireTime = 1.25f;
  if (position) RX_obi_set_position(obi, position[0], position[1], position[2]);
  if (rotation) RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_scale(obi, scale, scale, scale);
  // Measured after rotation and scale are set, because both change the world box.
  measure_extent(obi, b->Extent);
  if (position) r->Zone = ZoneAt(position);
  BuildBeamModel("RING_LASER", 6, nullptr, nullptr);
  RX_obi_set_callback(obi, PortRingBehaviour);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_draw_callback(obi, PortRingDrawHook);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

RX_OBI *SetPortRingWaypoints(RX_OBI *obi, const Waypoint *table, int count) {
  PortRingBlock *b = PortRingBlockOf(UnitRecordOf(obi));
  if (!b) return obi;
  AirCopyWaypoints(b->Waypoints, &b->WaypointIndex, &b->WaypointCount, table, count);
  return obi;
}

// Remembers the other object with its id, optionally scales the ring to fit it, then brings the
// two together. A null callback keeps an earlier one, and a null other clears the link.
int LinkPortRing(RX_OBI *ring, RX_OBI *other, int fit, PortRingLinkFn callback) {
  PortRingBlock *b = PortRingBlockOf(UnitRecordOf(ring));
  if (!b) return -1;
  b->Linked = other;
  b->LinkedId = GameInstanceId(other);
  if (callback) b->LinkCallback = callback;
  float rb[6], ob[6];
  int rs = -1, os = -1;
  if (fit && other && RX_obi_inq_bound_world(ring, rb, &rs) == 0 && rs == RX_BOUND_VALID &&
      RX_obi_inq_bound_world(other, ob, &os) == 0 && os == RX_BOUND_VALID) {
    float rsize = 0, osize = 0;
    for (int a = 0; a < 3; a++) {
      rsize = std::fmax(rsize, rb[2 * a + 1] - rb[2 * a]);
      osize = std::fmax(osize, ob[2 * a + 1] - ob[2 * a]);
    }
    // The fit compares this share of the ring's largest side with the other's largest side. A ring
    // of 1000 counts as about 697, so an object of 1394 doubles its scale.
    rsize *= 0.6969697f;
    if (rsize > 0.0f) {
      float s[3];
      RX_obi_inq_scale(ring, s);
      const float k = osize / rsize;
      RX_obi_set_scale(ring, s[0] * k, s[1] * k, s[2] * k);
      // Extent and SectionParam both depend on the scale and would be stale without this.
      // SectionParam repeats the creation formula with the new scale.
      measure_extent(ring, b->Extent);
      b->SectionParam = 570.0f * s[0] * k;
    }
  }
  if (!other) return 0;
  float p[3];
  // On an attached waypoint the ring goes to the other object; otherwise the other object is
  // brought to the ring.
  if (b->WaypointCount > 0 && (b->Waypoints[b->WaypointIndex].Flags & WP_KIND_ATTACHED)) {
    RX_obi_inq_position(other, p);
    RX_obi_set_position(ring, p[0], p[1], p[2]);
  } else {
    RX_obi_inq_position(ring, p);
    RX_obi_set_position(other, p[0], p[1], p[2]);
  }
  return 0;
}

int SetPortRingSoundRange(RX_OBI *obi, float value) {
  PortRingBlock *b = PortRingBlockOf(UnitRecordOf(obi));
  if (!b) return -1;
  b->SoundRange = value;
  return 0;
}

// A value of -1 leaves that setting alone. Speed changes the current and the cruise speed
// together, whereas SetPortRingParams2 changes the cruise speed alone.
int SetPortRingParams(RX_OBI *obi, float speed, float pitch_rate, float yaw_rate, int volley_base,
                      int ball_base, int weapons, int aim) {
  ActorRecord *r = UnitRecordOf(obi);
  PortRingBlock *b = PortRingBlockOf(r);
  if (!b) return -1;
  if (speed != -1.0f) r->Speed = r->CruiseSpeed = speed;
  if (pitch_rate != -1.0f) b->TravelPitchRate = pitch_rate;
  if (yaw_rate != -1.0f) b->TravelYawRate = yaw_rate;
  if (volley_base != -1) b->VolleyBase = volley_base;
  if (ball_base != -1) b->BallBase = ball_base;
  if (weapons != -1) b->Weapons = weapons;
  if (aim != -1) b->AimAtPlayer = aim;
  return 0;
}

int SetPortRingParams2(RX_OBI *obi, float cruise_speed, float idle, float spin_up, float align,
                       float realign, float pause, float fire, float refire) {
  ActorRecord *r = UnitRecordOf(obi);
  PortRingBlock *b = PortRingBlockOf(r);
  if (!b) return -1;
  // The two arrays are paired by index, so a new time must go into the same place in both.
  const float in[7] = {idle, spin_up, align, realign, pause, fire, refire};
  float *out[7] = {&b->IdleTime,  &b->SpinUpTime, &b->AlignTime, &b->RealignTime,
                   &b->PauseTime, &b->FireTime,   &b->RefireTime};
  if (cruise_speed != -1.0f) r->CruiseSpeed = cruise_speed;
  for (int i = 0; i < 7; i++)
    if (in[i] != -1.0f) *out[i] = in[i];
  return 0;
}

int PortRingDrawHook(RX_OBI *, void *data) {
  if (!IsActorRecord(data)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(data);
  PortRingBlock *b = PortRingBlockOf(r);
  const uint32_t s = b->State & RING_STATE_MASK;
  // Marks the current section as targetable from RING_ALIGN to RING_REFIRE. The range test relies
  // on the order of the state values.
  if (r->Zone != PlayerState.Zone || s < RING_ALIGN || s > RING_REFIRE) return 0;
  RX_OBI *section = GameInstanceLive(b->Sections[b->CurrentSection], b->SectionIds[b->CurrentSection]);
  if (section) MarkTargetable(section);
  return 0;
}

// Compares for equality, so the caller must mask the flags down to the kind first. An unknown kind
// leaves out untouched, which is why PortRingBehaviour presets it to null.
int PickPortRingHandler(uint32_t kind, PortRingHandlerFn *out) {
  if (!out) return 0;
  if (kind == WP_KIND_TRAVEL) *out = PortRingTravel;
  if (kind == WP_KIND_STATION) *out = PortRingCombat;
  if (kind == WP_KIND_ATTACHED) *out = PortRingAttached;
  return 0;
}

// Without advance it refreshes the current target; with advance it steps to the next waypoint
// first. Zero means the list has ended, and an empty list returns 1.
int UpdatePortRingWaypoint(RX_OBI *obi, ActorRecord *r, PortRingBlock *b, int advance) {
  if (b->WaypointCount <= 0) return 1;
  Waypoint *w = &b->Waypoints[b->WaypointIndex];
  if (!advance && (w->Flags & (WP_KIND_STATION | WP_ROAM))) return 1;
  if (advance) {
    if (!AirWaypointAdvance(b->Waypoints, &b->WaypointIndex, b->WaypointCount)) return 0;
    w = &b->Waypoints[b->WaypointIndex];
  }
  const int in_zone = r->Zone == PlayerState.Zone;
  // The target follows the linked object each time; when that is gone, the last target stays.
  if (w->Flags & WP_KIND_ATTACHED) {
    RX_OBI *l = GameInstanceLive(b->Linked, b->LinkedId);
    if (l) RX_obi_inq_position(l, w->Target);
  } else if (w->Flags & WP_CHASE) {
    // In the player's zone the target is the player's position on each call. Outside it, a new
    // point in the box is drawn once per RetargetPeriod.
    if (in_zone) {
      std::memcpy(w->Target, PlayerState.Position, sizeof w->Target);
    } else if (GameClock - w->RetargetTime >= w->RetargetPeriod) {
      ring_box_point(b, w, w->Target);
      w->RetargetTime = GameClock;
    }
  } else if (w->Flags & WP_HUNT) {
    // Unlike the chase, this waits out the period in both cases. In the player's zone it picks a
    // point up to 1000 off the player on each axis, so the ring circles about rather than homing
    // in.
    if (GameClock - w->RetargetTime >= w->RetargetPeriod) {
      if (in_zone)
        for (int a = 0; a < 3; a++)
          w->Target[a] = PlayerState.Position[a] + float(RandomInt(2001) - 1000);
      else
        ring_box_point(b, w, w->Target);
      w->RetargetTime = GameClock;
    }
  }
  (void)obi;
  return 1;
}

int PortRingBehaviour(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(data);
  PortRingBlock *b = PortRingBlockOf(r);
  RadarAddObject(obi, 2);
  const float t = GameClock - PreviousGameClock;
  if (t == 0.0f || PauseFlag) return 0;
  if (ExplodeAllShots) {
    // The laser and the link callback come first, while the ring still exists. After ExplodeObject
    // nothing here may use obi or b.
    ring_dies(obi, b);
    ExplodeObject(obi, 10, 15, 1, 0);
    return 0;
  }
  float pos[3], rot[3];
  RX_obi_inq_position(obi, pos);
  RX_obi_inq_rotation(obi, rot);
  r->Zone = ZoneAt(pos);
  // Moving targets are refreshed before the arrival test below, so the distance is measured to
  // where the target is now.
  UpdatePortRingWaypoint(obi, r, b, 0);
  if (b->WaypointCount <= 0) return PortRingCombat(obi, r, b, rot, pos, t);
  Waypoint *w = &b->Waypoints[b->WaypointIndex];
  int more = 1;
  if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime >= w->HoldTime) {
    more = UpdatePortRingWaypoint(obi, r, b, 1);
  } else if ((w->Flags & WP_KIND_MASK) == WP_KIND_TRAVEL &&
             (dist3(pos, w->Target) < kRingArrival || r->Speed == 0.0f)) {
    more = UpdatePortRingWaypoint(obi, r, b, 1);
  } else if ((w->Flags & WP_KIND_ATTACHED) && !GameInstanceLive(b->Linked, b->LinkedId)) {
    b->Linked = nullptr;
    b->LinkedId = 0;
    make_station(w, pos);
  }
  if (!more) {
    // The list has ended: the ring holds its place and fights on.
    make_station(&b->Waypoints[b->WaypointIndex], pos);
    return 0;
  }
  // Fetched again because an advance may have changed the index. The target is then lifted clear
  // of the ground before a handler steers by it.
  w = &b->Waypoints[b->WaypointIndex];
  const float floor = ground_no_water(w->Target) + b->Extent[2];
  if (w->Target[1] < floor) w->Target[1] = floor;
  PortRingHandlerFn fn = nullptr;
  PickPortRingHandler(w->Flags & WP_KIND_MASK, &fn);
  // The id is taken before the handler runs, because the ring may be gone when it returns; the
  // zone mask is set just for a ring that still lives.
  const uint32_t id = GameInstanceId(obi);
  if (fn) fn(obi, r, b, rot, pos, t);
  if (GameInstanceLive(obi, id)) SetZoneMask(obi);
  return 0;
}

// Steers the travel angles toward the target at limited rates and always moves the full step along
// them, so the ring flies curves instead of turning on the spot.
int PortRingTravel(RX_OBI *obi, ActorRecord *r, PortRingBlock *b, float *rot, float *pos,
                   float t) {
  const Waypoint &w = b->Waypoints[b->WaypointIndex];
  float d[3] = {w.Target[0] - pos[0], w.Target[1] - pos[1], w.Target[2] - pos[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0.0f) {
    for (float &v : d) v /= len;
    float ep = std::asin(clampf(d[1], -1.0f, 1.0f)) - b->TravelPitch;
    float eh = SafeAtan2(-d[0], -d[2]) - b->TravelHeading;
    WrapAngle(&ep);
    WrapAngle(&eh);
    b->TravelPitch += clampf(ep, -b->TravelPitchRate * t, b->TravelPitchRate * t);
    b->TravelHeading += clampf(eh, -b->TravelYawRate * t, b->TravelYawRate * t);
  }
  // Matches the angles computed above: pitch and heading 0 give (0, 0, -1), and a heading of a
  // quarter turn gives (-1, 0, 0).
  auto forward = [](float p, float h, float *f) {
    f[0] = std::cos(p) * std::sin(-h);
    f[1] = std::sin(p);
    f[2] = -std::cos(p) * std::cos(-h);
  };
  float f[3];
  forward(b->TravelPitch, b->TravelHeading, f);
  const float travel = r->Speed * t;
  const float p1[3] = {pos[0] + 500.0f * f[0], pos[1] + 500.0f * f[1], pos[2] + 500.0f * f[2]};
  const float p2[3] = {pos[0] + travel * f[0], pos[1] + travel * f[1], pos[2] + travel * f[2]};
  // Looks 500 ahead and at the end of this step; at both, ground plus extent must lie below the
  // ring's present height. Otherwise the ring pitches up by a full turn step and moves that way
  // without testing again.
  if (ground_no_water(p1) + b->Extent[2] < pos[1] && ground_no_water(p2) + b->Extent[2] < pos[1]) {
    std::memcpy(pos, p2, sizeof p2);
  } else {
    b->TravelPitch += b->TravelPitchRate * t;
    forward(b->TravelPitch, b->TravelHeading, f);
    for (int a = 0; a < 3; a++) pos[a] += travel * f[a];
  }
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  RX_OBI *l = GameInstanceLive(b->Linked, b->LinkedId);
  if (l) RX_obi_set_position(l, pos[0], pos[1], pos[2]);
  return PortRingCombat(obi, r, b, rot, pos, t);
}

// Copies the target outright, with no speed limit or turning. The target was refreshed from the
// linked object and raised above the ground earlier in the same frame.
int PortRingAttached(RX_OBI *obi, ActorRecord *r, PortRingBlock *b, float *rot, float *pos,
                     float t) {
  std::memcpy(pos, b->Waypoints[b->WaypointIndex].Target, 3 * sizeof(float));
  RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
  return PortRingCombat(obi, r, b, rot, pos, t);
}

// A hit on a known part damages one section, and a hit without a part is spread over the live
// ones. Returns 0 when the part belongs to no live section, otherwise 1.
int PortRingDamage(RX_OBI *ring, CollisionClass *, void *record, SegmentHit *hit, int amount,
                   RX_OBI *) {
  if (!IsActorRecord(record)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(record);
  PortRingBlock *b = PortRingBlockOf(r);
  RX_OBI *part = hit ? GameInstanceLive(hit->Part, hit->PartId) : nullptr;
  if (hit && hit->Part && !part) part = hit->Part;  // no id given: the handle alone
  if (part) {
    const int i = hit_section(ring, b, part, hit->Cell);
    if (i < 0) return 0;
    b->SectionHitPoints[i] -= amount;
    if (b->SectionHitPoints[i] < 1) {
      // Gives the excess back to the total, which then falls by just what the section had. A hit
      // of 300 on a section with 200 adds 100 here, so taking off the 300 makes a net loss of 200.
      if (b->SectionHitPoints[i] < 0) r->HitPoints -= b->SectionHitPoints[i];
      b->SectionHitPoints[i] = 0;
      explode_section(b, i);
      if (i == b->CurrentSection) next_current(b);
    }
  } else {
    // The sections absorb the damage in order and pass the rest on. With 1000 each, 1500 destroys
    // the first and leaves the second with 500.
    int left = amount;
    for (int i = 0; i < 5 && left > 0; i++) {
      if (!live_section(b, i)) continue;
      b->SectionHitPoints[i] -= left;
      left = 0;
      if (b->SectionHitPoints[i] <= 0) {
        left = -b->SectionHitPoints[i];
        b->SectionHitPoints[i] = 0;
        explode_section(b, i);
      }
    }
    if (!live_section(b, b->CurrentSection)) next_current(b);
  }
  // The total has not been lowered by amount yet, so the test looks at what would remain. Below 1
  // the laser and the link are dealt with now, while the ring still exists.
  if (r->HitPoints - amount >= 1) return 1;
  ring_dies(ring, b);
  return 1;
}

int RingLaserDeath(RegistryEntry *entry, int index) {
  if (!entry) return 0;
  UnregisterObjectAt(index);
  RX_OBI *ring = GameInstanceLive(static_cast<RX_OBI *>(entry->Owner), entry->Word);
  PortRingBlock *b = PortRingBlockOf(UnitRecordOf(ring));
  // The ring forgets the laser, so a later remove_laser finds nothing to remove.
  if (b) {
    b->Laser = nullptr;
    b->LaserId = 0;
  }
  return 0;
}
