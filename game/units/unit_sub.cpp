// The submarine actor.

#include "unit_sub.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

// Offsets of the two guns and the shield from the submarine's position. SubPlaceAttached
// multiplies them by the submarine's scale and adds them along the world axes.
const float SubGunOffset[2][3] = {{0.0f, 250.0f, -900.0f}, {0.0f, 250.0f, 900.0f}};
const float SubShieldOffset[3] = {0.0f, 0.0f, 0.0f};

namespace {

const char *const kGunNames[2] = {"0", "1"};

// A gun's entry goes with the gun.
int gun_gone(RegistryEntry *, int index) {
  UnregisterObjectAt(index);
  return 0;
}

// The gun keeps the one entry its creator made (whose removal also takes
// its beam), under the name the levels look it up by; only the first
// entry of an object hears of its removal, so a second one would outlive
// the gun.
void name_gun(RX_OBI *gun, const char *name) {
  int at = -1;
  if (RegistryEntry *e = FindObjectEntry(gun, &at)) {
    // Changing the name in place leaves the rest of the entry, including its removal callback, as
    // the creator set it. A name too long for the field is cut.
    std::snprintf(e->Name, sizeof e->Name, "%s", name);
    return;
  }
  RegisterObject(gun, name, gun_gone);
}

int sub_destroyed(RegistryEntry *entry, int index) {
  if (!entry) return 0;
  UnregisterObjectAt(index);
  RX_OBI *sub = GameInstanceLive(entry->Object, entry->ObjectId);
  SubBlock *b = SubBlockOf(UnitRecordOf(sub));
  if (!b || b->Destroyed) return 0;
  // Set before the callback runs, so a removal reported again from inside it cannot call OnDestroy
  // twice.
  b->Destroyed = 1;
  if (b->OnDestroy) b->OnDestroy(sub);
  return 0;
}

// Moves the attached objects, not the submarine: callers set or read back its position first.
void hold(RX_OBI *obi, const float *pos) {
  SubPlaceAttached(obi, pos);
  SetZoneMask(obi);
}

}  // namespace

// The block lies inside the record's own behaviour bytes, so it needs no allocation or release and
// lasts as long as the record. A null record gives a null block.
SubBlock *SubBlockOf(ActorRecord *record) {
  return record ? reinterpret_cast<SubBlock *>(record->Behaviour.Bytes) : nullptr;
}
// Fields added to SubBlock beyond the record's room stop the build here instead of overwriting
// what follows.
static_assert(sizeof(SubBlock) <= ACTOR_BEHAVIOUR_BYTES, "the block fits the record");

// Both models are imported under the name SUB, so CreateSub and UnloadSub work without knowing the
// variant. A value other than 1 selects the second model.
int ImportSub(int variant) {
  return GAME_import(variant == 1 ? "import file=sub.flt name=SUB structure=on geometry=on"
                                  : "import file=subwat.flt name=SUB structure=on geometry=on");
}
int UnloadSub() { return FreeObjectDef("SUB"); }

RX_OBI *CreateSub(const float *position, const float *rotation, int gun, int shield, int kind,
                  const char *sound) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("SUB", &obi) != 0 || !obi) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) {
    RX_obi_free(obi);
    return nullptr;
  }
  SubBlock *b = SubBlockOf(r);
  AircraftBlock *a = &b->Air;
  a->Medium = 1;
  // These angles are in radians: 0.5236 is 30 degrees and 1.0472 is 60.
  a->PitchRate = 0.5236f;
  a->YawRate = 1.0472f;
  a->RollRate = 0.5236f;
  a->MaxPitch = 0.5236f;
  a->MaxRoll = 0.5236f;
  a->LastTurn[0] = AIR_NO_TURN;
  a->LastFrame = GameClock;
  a->ScatterOffset[0] = AIR_RENEW_SCATTER;
  r->CruiseSpeed = 1000.0f;
  b->SpeedFactor = 5.0f;
  // A factor of 5 means plain cruise speed: 1000 x 5 / 5 = 1000, while a factor of 10 would give
  // 2000.
  r->Speed = r->CruiseSpeed * b->SpeedFactor / 5.0f;
  r->MaxHitPoints = r->HitPoints = 5000;
  r->Damage = 1000;
  b->Kind = kind;
  // Without waypoints the submarine stays in place; SetSubWaypoints releases it.
  b->Held = 1;
  b->Voice = -1;
  float p[3] = {0, 0, 0};
  if (position) std::memcpy(p, position, sizeof p);
  if (kind == 1) {
    // The wanted height is saved before the start is lowered by SUB_RISE_DEPTH; SubBehaviour then
    // lifts the submarine back to it.
    b->GoalHeight = p[1];
    p[1] -= SUB_RISE_DEPTH;
    b->Rising = 1;
  }
  RX_obi_set_position(obi, p[0], p[1], p[2]);
  if (rotation) RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  float box[6];
  int state = -1;
  // The box holds a low and high pair for each axis, so a size is box[1] - box[0] and so on. If
  // the bound is not valid, Extent is left as it was.
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
    for (int k = 0; k < 3; k++) a->Extent[k] = box[2 * k + 1] - box[2 * k];
  r->Zone = ZoneAt(p);
  if (gun) {
    // Two guns at difficulty option 1.0, one at other settings.
    const int guns = OptionDifficulty == 1.0f ? 2 : 1;
    // The gun's mount follows the submarine's placement; none given is level.
    static const float kLevel[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < guns; i++) {
      RX_OBI *g = CreateLaserGun(p, rotation ? rotation : kLevel, 1.0f, -1.0f, -1.0f, 0, 1, 1);
      if (!g) continue;
      name_gun(g, kGunNames[i]);
      r->Attachment[i] = g;
      // The id is kept beside the pointer so that GameInstanceLive can tell whether the gun is
      // still the same live instance before it is moved.
      r->AttachmentIds[i] = GameInstanceId(g);
    }
  }
  if (shield) {
    RX_OBI *s = nullptr;
    if (RX_obi_instance_by_name("SUB_SHIELD", &s) == 0 && s) {
      if (MainScene) RX_scn_add_object(MainScene, s);
      b->Shield = s;
      b->ShieldId = GameInstanceId(s);
      // Kept in the record's first sub-instance slot, so that it goes with
      // the submarine.
      r->Missiles[0] = s;
      r->MissileIds[0] = b->ShieldId;
    }
  }
  RX_obi_set_callback(obi, SubBehaviour);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  RX_obi_set_draw_callback(obi, AircraftDrawHook);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  RegisterObject(obi, "SUB", sub_destroyed);
  // Has to follow the attaching of the record, through which the guns and shield are found. Until
  // here the guns stand at the submarine's own position.
  SubPlaceAttached(obi, p);
  if (sound) {
    b->Voice = LoopSoundOn(sound, obi, 5);
    if (b->Voice >= 0) SetVoiceRange(b->Voice, 60000.0f);
  }
  return obi;
}

int SetSubWaypoints(RX_OBI *sub, const Waypoint *table, int count) {
  SubBlock *b = SubBlockOf(UnitRecordOf(sub));
  if (!b) return -1;
  AirCopyWaypoints(b->Air.Waypoints, &b->Air.WaypointIndex, &b->Air.WaypointCount, table, count);
  // Tested on the count kept by the copy: an empty list holds the submarine, a filled one also
  // frees one that had stopped at the end of an earlier list.
  b->Held = b->Air.WaypointCount <= 0;
  return 0;
}

// A null callback, a zero factor or a zero strength leaves the present value alone. A new strength
// also refills the hit points, and Speed is worked out again from the factor: 2.5 at cruise speed
// 1000 gives 500.
int SetSubParams(RX_OBI *sub, SubDestroyFn callback, float speed_factor, int strength) {
  ActorRecord *r = UnitRecordOf(sub);
  SubBlock *b = SubBlockOf(r);
  if (!b) return -1;
  if (callback) b->OnDestroy = callback;
  if (speed_factor != 0.0f) b->SpeedFactor = speed_factor;
  r->Speed = r->CruiseSpeed * b->SpeedFactor / 5.0f;
  if (strength != 0) r->MaxHitPoints = r->HitPoints = strength;
  return 0;
}

int SubPlaceAttached(RX_OBI *sub, const float *position) {
  ActorRecord *r = UnitRecordOf(sub);
  SubBlock *b = SubBlockOf(r);
  if (!b || !position) return -1;
  float s[3] = {1, 1, 1};
  // At scale 2 the first gun sits 500 above and 1800 toward negative z.
  RX_obi_inq_scale(sub, s);
  auto put = [&](RX_OBI *o, const float *off) {
    if (!o) return;
    const float p[3] = {position[0] + off[0] * s[0], position[1] + off[1] * s[1],
                        position[2] + off[2] * s[2]};
    RX_obi_set_position(o, p[0], p[1], p[2]);
    ActorRecord *g = UnitRecordOf(o);
    // An attached unit's zone follows its own position, which may lie in a different zone from the
    // submarine's centre.
    if (g) g->Zone = ZoneAt(p);
  };
  for (int i = 0; i < 2; i++) put(GameInstanceLive(r->Attachment[i], r->AttachmentIds[i]), SubGunOffset[i]);
  put(GameInstanceLive(b->Shield, b->ShieldId), SubShieldOffset);
  return 0;
}

int SubBehaviour(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  ActorRecord *r = static_cast<ActorRecord *>(data);
  SubBlock *b = SubBlockOf(r);
  AircraftBlock *a = &b->Air;
  float pos[3], rot[3];
  RX_obi_inq_position(obi, pos);
  RX_obi_inq_rotation(obi, rot);
  r->Zone = ZoneAt(pos);
  // Done before the pause test, so the submarine stays on the radar while the game is paused.
  if (r->Zone == PlayerState.Zone) RadarAddObject(obi, 2);
  const float t = GameClock - PreviousGameClock;
  if (t == 0.0f || PauseFlag) return 0;
  if (ExplodeAllShots) {
    ExplodeUnit(obi);
    return 0;
  }
  if (b->Rising) {
    // Clamped so that a long frame cannot carry it past the goal. Waypoints wait until the rise is
    // finished.
    pos[1] = std::fmin(pos[1] + r->Speed * t, b->GoalHeight);
    if (pos[1] >= b->GoalHeight) b->Rising = 0;
    RX_obi_set_position(obi, pos[0], pos[1], pos[2]);
    hold(obi, pos);
    return 0;
  }
  if (b->Held || a->WaypointCount <= 0) {
    hold(obi, pos);
    return 0;
  }
  UpdatePlaneWaypoint(obi, r, a, 0);
  Waypoint *w = &a->Waypoints[a->WaypointIndex];
  int more = 1;
  // A timed waypoint ends when its hold has passed; a travel waypoint ends within AIR_ARRIVAL of
  // the target, or at once when Speed is zero, since it could not be reached.
  if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime >= w->HoldTime)
    more = UpdatePlaneWaypoint(obi, r, a, 1);
  else if ((w->Flags & WP_KIND_MASK) == WP_KIND_TRAVEL &&
           (FastDistance3(w->Target[0] - pos[0], w->Target[1] - pos[1], w->Target[2] - pos[2]) <
                AIR_ARRIVAL ||
            r->Speed == 0.0f))
    more = UpdatePlaneWaypoint(obi, r, a, 1);
  if (!more) {
    // Past its last waypoint the submarine stays where it is.
    b->Held = 1;
    hold(obi, pos);
    return 0;
  }
  // Read again because the update may have moved the index on.
  w = &a->Waypoints[a->WaypointIndex];
  if ((w->Flags & WP_KIND_MASK) != WP_KIND_TRAVEL) {
    hold(obi, pos);
    return 0;
  }
  float g[3] = {w->Target[0], w->Target[1], w->Target[2]};
  // Under water the floor is the sea bed (no raise to Canyon's surface).
  const float floor = AirGroundUnder(g, 1, 1) + a->Extent[2];
  // Keeps the target above the bed by the submarine's z extent: with the bed at -3000 and an
  // extent of 800, a target at -2900 is raised to -2200. The waypoint itself is changed, so the
  // raise lasts.
  if (w->Target[1] < floor) w->Target[1] = floor;
  // Taken before the flight step, which may remove the submarine. In that case its record must not
  // be touched afterwards, hence the return.
  const uint32_t id = GameInstanceId(obi);
  FlyTowardWaypoint(obi, r, a, rot, pos, t);
  if (!GameInstanceLive(obi, id)) return 0;
  // Read back from the instance so that the guns and shield are placed where the flight step left
  // it.
  RX_obi_inq_position(obi, pos);
  hold(obi, pos);
  return 0;
}
