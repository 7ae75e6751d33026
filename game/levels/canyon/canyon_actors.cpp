// Level Canyon's world and actors: the zone query, the player's clamp and
// ground contact, the glass, the force field's door, the intro hint, the
// pickups and the single player's units with their rounds.

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "canyon_places.h"
#include "canyon_public.h"
#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/chicago/chicago_bonus.h"
#include "lvl_public.h"
#include "net_public.h"
#include "netplay_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "svc_public.h"
#include "units/unit_heli.h"
#include "units/unit_portring.h"
#include "units/unit_public.h"
#include "units/unit_sub.h"

namespace {

// Builds the canyon's scene and supplies the callbacks that act in it afterwards. CanyonPlaceWorld
// creates the scene objects first, since the door trigger and the machines find their parts by
// object name; then it adds units or network pickups and puts the player at the start. The trigger
// callbacks return 1 to be called again and 0 when finished, and the door keeps its progress in
// the shared Canyon state. The zone query, the clamp and the ground contact work from world
// positions and the level table's row 2.
constexpr float CANYON_CEILING = 5789.0f;

// PlaceOnGround gets a copy, so the caller's point keeps its own height.
float ground_under(const float *point) {
  float p[3] = {point[0], point[1], point[2]};
  return PlaceOnGround(p, 0.0f);
}

// Limits x and z only; the height is left to the ground and ceiling tests in CanyonClampPlayer.
void keep_in_box(float *p) {
  const LevelRecord &l = LevelTable[2];
  if (p[0] < l.Min[0]) p[0] = l.Min[0];
  if (p[0] > l.Max[0]) p[0] = l.Max[0];
  if (p[2] < l.Min[2]) p[2] = l.Min[2];
  if (p[2] > l.Max[2]) p[2] = l.Max[2];
}

// Gives null when FORCE was not created, as in a network game, or has no door.
RX_OBI *door_part() {
  RX_OBI *force = nullptr, *door = nullptr;
  if (RX_obi_inq_by_name("FORCE", &force) != 0 || !force) return nullptr;
  if (RX_obi_find_child(force, ".../door", &door) != 0) return nullptr;
  return door;
}

// The row number is the key into kCanyonRoutes, so inserting a unit in kCanyonUnits shifts the
// rounds of those after it. Row 6, the first hover tank, has five points, so n is 6 with the
// closing jump.
void place_units() {
  const float zero[3] = {0, 0, 0};
  for (int row = 0; row < int(std::size(kCanyonUnits)); row++) {
    const CanyonPlace &u = kCanyonUnits[row];
    const float at[3] = {u.x, u.y, u.z}, turn[3] = {0, u.heading, 0};
    Waypoint route[CANYON_ROUTE_POINTS + 1] = {};
    const int n = CanyonRouteWaypoints(row, route);
    if (!std::strcmp(u.what, "MGUN")) {
      CreateMachineGun(at, turn, 1.0f, 1);
    } else if (!std::strcmp(u.what, "LASGUN")) {
      CreateLaserGun(at, turn, 1.0f, 1.0f, 1.0f, 200, 1, 1);
    } else if (!std::strcmp(u.what, "PORTRING")) {
      CreatePortRing(at, turn, 5, 1.0f);
    } else if (!std::strcmp(u.what, "HOVTNK")) {
      if (RX_OBI *t = CreateHoverTank(at, turn, 800.0f)) SetTankWaypoints(t, route, n);
    } else if (!std::strcmp(u.what, "SUB")) {
      if (RX_OBI *s = CreateSub(at, turn, 1, 1, 1, nullptr)) SetSubWaypoints(s, route, n);
    } else if (!std::strcmp(u.what, "HELI")) {
      if (RX_OBI *h = CreateHeli(at, turn)) {
        SetHeliParams(h, -1.0f, 2000, 3.0f, 30000.0f);
        SetHeliWaypoints(h, route, n);
      }
    } else if (!std::strcmp(u.what, "TIME")) {
      SpawnPickup("TIME", at, zero, OnBonusTouch, 20);
    }
  }
}

// The door trigger is added only outside network games, where FORCE exists; the hint trigger is
// added in both.
void add_triggers() {
  if (!NetGameActive) {
    if (RX_OBI *door = door_part()) {
      RX_obi_set_position_y(door, CANYON_DOOR_LOW);
      TriggerRecord t{};
      t.Type = 1;
      t.Kind = 0x80000000u | 2;
      t.Start = 0;
      t.End = 1000000;
      t.Object = door;
      // The id is kept beside the pointer so that the callback can tell whether the door still
      // exists before touching it.
      t.ObjectId = GameInstanceId(door);
      t.Callback = CanyonDoorTrigger;
      std::memcpy(t.Point, CANYON_DOOR_POINT, sizeof t.Point);
      t.Extent[0] = CANYON_DOOR_RADIUS;
      AddTrigger(&t);
    }
  }
  TriggerRecord hint{};
  hint.Type = 2;
  hint.Start = 0;
  hint.End = 1000000;
  hint.Callback = CanyonHintTimer;
  AddTrigger(&hint);
}

}  // namespace

// A five-point round fills out[0] to out[4], puts the jump in out[5] and returns 6. For a row
// without a round, out is left untouched.
int CanyonRouteWaypoints(int row, Waypoint *out) {
  for (const CanyonRoute &r : kCanyonRoutes) {
    if (r.unit != row) continue;
    for (int i = 0; i < r.count; i++) {
      out[i] = Waypoint{};
      out[i].Flags = WP_KIND_TRAVEL | WP_ADVANCE;
      std::memcpy(out[i].Target, r.points[i], sizeof out[i].Target);
    }
    // Past the last point the round begins again.
    out[r.count] = Waypoint{};
    out[r.count].Flags = WP_JUMP;
    out[r.count].HoldTime = 0.0f;
    return r.count + 1;
  }
  return 0;
}

// The tests run in order: first the north by z, then the east by x, and what remains is the
// south-west. There a height of 689 gives 2, 1000 gives 4 and 3000 gives 1. The other two water
// levels move with CanyonWaterOffset.
int CanyonZoneAt(const float *point) {
  const float x = point[0], y = point[1], z = point[2];
  if (z > -59268.0f) return y <= CanyonWaterOffset[0] + 757.0f ? 2 : 1;
  if (x >= 35500.0f) return y <= CanyonWaterOffset[1] + 2636.1f ? 2 : 1;
  if (y > 689.0f) return y < 3000.0f ? 4 : 1;
  return 2;
}

int CanyonClampPlayer() {
  float *p = PlayerState.Position;
  // The box comes first, because the ground must be measured where the player will really stand.
  keep_in_box(p);
  const float ground = ground_under(p);
  if (p[1] < ground + CANYON_CLEARANCE) p[1] = ground + CANYON_CLEARANCE;
  // The ceiling is skipped where the ground itself reaches it, or the player would be pushed down
  // into the rock. Where the ground lies less than 50 below the ceiling, the ceiling wins over the
  // clearance.
  if (p[1] > CANYON_CEILING && ground < CANYON_CEILING) p[1] = CANYON_CEILING;
  return PlacePlayer();
}

int CanyonGroundContact(const float *front, const float *back) {
  const int flags = PlayerProbesOverGround(front, back, CANYON_CLEARANCE, CANYON_CEILING);
  ClampToLevelBounds();
  return flags;
}

int OnGlassHit(RX_OBI *, RX_OBI *part, const float *point) {
  if (!part) return 0;
  // Both start at 0, so a part whose state cannot be read counts as broken already.
  int tag = 0, state = 0;
  RX_obi_inq_user_tag(part, &tag);
  RX_obi_inq_state(part, &state);
  if (!state || (tag & GAME_TAG_NOT_SOLID)) return 0;
  RX_obi_set_state(part, 0);
  // The bit is added to the old tag, which keeps the part's other bits.
  RX_obi_set_user_tag(part, tag | GAME_TAG_NOT_SOLID);
  float at[3] = {0, 0, 0};
  if (point) std::memcpy(at, point, sizeof at);
  else RX_obi_inq_position(part, at);
  SpawnGlassShards(at, 8);
  PlaySoundAt("GLASBRK", at, 5);
  return 1;
}

// The force field's door rises 468 from 550 at 50 a second once the player
// came into the sphere, the door's hum looping until it is up.
int CanyonDoorTrigger(TriggerRecord *trigger, int) {
  RX_OBI *door = GameInstanceLive(trigger->Object, trigger->ObjectId);
  if (!door) return 0;
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(door, at);
  // DoorStart at 0 marks the first call, so the clock is noted and the hum started once.
  if (Canyon.DoorStart == 0.0f) {
    Canyon.DoorStart = GameClock;
    Canyon.DoorVoice = LoopSoundAt("DOOR1", CANYON_DOOR_POINT, 8);
    if (Canyon.DoorVoice >= 0) SetVoiceRange(Canyon.DoorVoice, 70000.0f);
  }
  // The height follows from the time elapsed, not from steps added up, so the frame rate does not
  // change it. After 4 s the door is 200 up, at 750; it stops after 9.36 s at 1018, and the cap
  // keeps a long frame from overshooting.
  float rise = (GameClock - Canyon.DoorStart) * CANYON_DOOR_RATE;
  const bool up = rise >= CANYON_DOOR_RISE;
  if (up) rise = CANYON_DOOR_RISE;
  RX_obi_set_position_y(door, CANYON_DOOR_LOW + rise);
  if (!up) {
    // Keep rising while the player stays away from the sphere too.
    trigger->Extent[0] = 1e9f;
    return 1;
  }
  if (Canyon.DoorVoice >= 0) StopVoice(Canyon.DoorVoice);
  Canyon.DoorVoice = -1;
  for (int i = 0; i < 3; i++) PlaySoundAt("DOOR_END", CANYON_DOOR_POINT, 8);
  return 0;
}

// The intro hint, 5 s after the player became active.
int CanyonHintTimer(TriggerRecord *trigger, int) {
  if (!PlayerState.Active) return 1;
  // User[0] marks that the wait has begun. User[1] holds the bytes of the float clock, copied
  // rather than converted so that the same value can be read back.
  if (trigger->User[0] == 0) {
    trigger->User[0] = 1;
    std::memcpy(&trigger->User[1], &GameClock, sizeof GameClock);
    return 1;
  }
  float since = 0;
  std::memcpy(&since, &trigger->User[1], sizeof since);
  if (GameClock - since < 5.0f) return 1;
  PlayMenuSound("HIN010");
  return 0;
}

// The index counts placed rows only, so skipped rows leave no gaps and a pickup's number depends
// on the mask. With a mask of 0, the two boost and three first-aid rows drop out of 22 and 17 is
// returned.
int CanyonPickups(unsigned weapons) {
  const float turn[3] = {0, 0, 0};
  int index = 0;
  for (const CanyonPlace &p : kCanyonPickups) {
    if (!std::strcmp(p.what, "NET_BOOS_WEAP") && !(weapons & 0x40000u)) continue;
    if (!std::strcmp(p.what, "NET_FAID_BONUS") && !(weapons & 0x80000000u)) continue;
    const float at[3] = {p.x, p.y, p.z};
    CreateNetPickup(p.what, index++, at, turn, OnNetPickup, p.kind);
  }
  return index;
}

int CanyonPlaceWorld() {
  const int net = NetGameActive != 0;
  static const char *const kWorld[] = {"CANDOME", "CANTER", "CANYON", "CANCAVE", "CANWAT",
                                       "HILL",    "LIGHTS", "CANWIN", "CBRIDGE", "PROP",
                                       "TOWER",   "CGT005", "CGT011"};
  for (const char *name : kWorld)
    if (RX_OBI *o = CreateSceneObject(name)) SetZoneMaskTree(o);
  if (RX_OBI *dome = nullptr; RX_obi_inq_by_name("CANDOME", &dome) == 0 && dome)
    RX_obi_set_user_tag(dome, GAME_TAG_NOT_SOLID);
  if (!net)
    for (const char *name : {"FORCE", "GRATE", "CRATE", "BLIMP", "TRUCK", "MINE"})
      if (RX_OBI *o = CreateSceneObject(name)) SetZoneMaskTree(o);
  // Uses the level Load ran with, since only the models imported then can be placed.
  if (Canyon.LoadDetail >= 2) CreateSceneObject("CDETAIL");
  if (Canyon.LoadDetail == 4) CreateSceneObject("BIRD");
  LevelRecord &l = LevelTable[2];
  // Cleared first so that a lookup that finds nothing cannot leave an earlier load's terrain here.
  l.Terrain = nullptr;
  RX_geo_inq_by_name(l.TerrainName, &l.Terrain);
  // Without this, a second Init would measure the door's rise from the earlier start time.
  Canyon.DoorStart = 0.0f;
  Canyon.DoorVoice = -1;
  add_triggers();
  CanyonStartMachines();
  if (net) CanyonPickups(NetSettings.weapons);
  else place_units();
  for (AnisRecord *a : {CanyonBillboard, CanyonDetail, CanyonGlow})
    if (a) AnisSetPlaying(a, 1);
  // Copies x, y and z in one go, so these must stay adjacent and in this order in CanyonPlace.
  std::memcpy(PlayerState.Position, &kCanyonStart.x, sizeof PlayerState.Position);
  PlayerState.Orientation[0] = 0.0f;
  PlayerState.Orientation[1] = kCanyonStart.heading;
  PlayerState.Orientation[2] = 0.0f;
  return PlacePlayer();
}
