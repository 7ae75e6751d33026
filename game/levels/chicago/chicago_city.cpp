// Level Chicago's second group of actors: the four signals at the river
// crossing, three teleport pairs, the cafe's blinking signs, the port
// rings, the police cars on their traffic paths, the boost icon and its
// reward, the airliner, the parked cars, the police helicopter and the
// city's own record.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "chicago_local.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_collide.h"
#include "g_items.h"
#include "g_math.h"
#include "g_path.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"
#include "units/unit_heli.h"
#include "units/unit_portring.h"
#include "units/unit_public.h"

// Three pairs over the city: the lake front and the river mouth, the west
// park and the rail yard, the south roofs and the tower plaza.
TeleportRow ChicagoTeleports[CHICAGO_TELEPORTS] = {
    {{-4000, 900, 16000}, {0, 1.57f, 0}, 1, 1, 1},
    {{-30000, 900, 9000}, {0, -1.57f, 0}, 1, 1, 0},
    {{-20000, 900, -20000}, {0, 0, 0}, 1, 1, 3},
    {{-46000, 900, -6000}, {0, 3.14f, 0}, 1, 1, 2},
    {{2000, 900, -12000}, {0, 0.8f, 0}, 1, 1, 5},
    {{-12000, 900, 26000}, {0, -2.3f, 0}, 1, 1, 4},
};

// Port rings: x, y, z over the streets and the lake, and their heading.
const float ChicagoPortRingTable[CHICAGO_PORT_RINGS][4] = {
    {-9843, 4200, -3281, 0},      {-16405, 4600, 3281, 0.5f},   {-22967, 4800, -9843, 1.0f},
    {-29529, 5000, 9843, 1.5f},   {-36091, 5200, -16405, 2.0f}, {-42653, 5400, 16405, 2.5f},
    {3281, 4200, -22967, 3.0f},   {9843, 3800, -26248, -0.5f},  {-3281, 4400, 22967, -1.0f},
    {-19686, 5600, 26248, -1.5f}, {-26248, 6000, -26248, -2.0f}, {-49215, 5800, -29529, -2.5f},
    {-13124, 6200, -13124, 0.25f}, {-32810, 6400, 0, 0.75f},    {6562, 4000, 13124, 1.25f},
    {-45934, 4600, 6562, 1.75f},
};

// Released is both the number of cars let out and the index of the next car's path, so it may only
// advance when a release succeeds.
PoliceState ChicagoPolice;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float POLICE_FIRST = 15.0f;   // seconds after Init
constexpr float POLICE_APART = 50.0f;
// Limits when a car opens fire, and is also passed on to the shot it creates.
constexpr float POLICE_RANGE = 15000.0f;
constexpr float POLICE_SHOT_INTERVAL = 3.0f;
constexpr float POLICE_SPEED = 2500.0f;  // units per second along the streets

// Filled by ChicagoLoadPolicePaths and deleted by ChicagoFreePolicePaths; null marks a slot
// without a path.
PathFollower *police_paths[CHICAGO_POLICE_CARS];

RX_OBI *child_of(RX_OBI *o, const char *path) {
  RX_OBI *c = nullptr;
  if (o) RX_obi_find_child(o, path, &c);
  return c;
}

// The traffic loops: rectangles of blocks, x0, z0, x1, z1 on lane lines.
const float police_loops[3][4] = {
    {-6 * CHICAGO_LANE, -3 * CHICAGO_LANE, -2 * CHICAGO_LANE, 1 * CHICAGO_LANE},
    {-4 * CHICAGO_LANE, -4 * CHICAGO_LANE, 0 * CHICAGO_LANE, -1 * CHICAGO_LANE},
    {-7 * CHICAGO_LANE, 0 * CHICAGO_LANE, -3 * CHICAGO_LANE, 3 * CHICAGO_LANE},
};

// Does nothing while the HUD is hidden or there is no message window; a missing text is posted as
// an empty one.
void post_text(int index) {
  if (!HudShown || !MessageWindow) return;
  const char *t = TextByIndex(index);
  MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), t ? t : "", 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Signals, teleports, cafe
// ---------------------------------------------------------------------------

int PlaceSignal(int, const float position[3], float face_x, float face_z) {
  RX_OBI *s = CreateSceneObject("CHTRAF");
  if (!s) return 0;
  RX_obi_set_position(s, position[0], position[1], position[2]);
  // Only the ratio and signs of the facing vector count, so it need not have unit length: (1, 0)
  // gives pi / 2.
  RX_obi_set_rotation_y(s, std::atan2(face_x, face_z));
  RX_obi_set_user_tag(s, 0x40000);
  if (RX_OBI *bem = child_of(s, ".../bem")) {
    RX_obi_set_user_tag(bem, 0x10000);
    // Shares the routine of the ordinary traffic lights, so the player is flashed here by the same
    // rules.
    ChicagoSetPartRoutine(s, bem, TrafficLightRoutine);
  }
  RX_obi_set_callback(s, ChicagoPartsCallback);
  SetZoneMaskTree(s);
  return 1;
}

// Always returns 1, which keeps the trigger, so a teleport can be used again.
int ChicagoTeleportTouched(TriggerRecord *trigger, int) {
  TeleportRowTouched(ChicagoTeleports, CHICAGO_TELEPORTS, trigger);
  return 1;
}

int PlaceChicagoTeleports() {
  return PlaceTeleportRows(ChicagoTeleports, CHICAGO_TELEPORTS, ChicagoTeleportTouched);
}

// Uses the park sign's function on the same clock, so both blink in step.
int CafeRoutine(RX_OBI *part) {
  RX_obi_set_draw_state(part, ParkBlinkState(GameClock));
  return 0;
}

// Returns the number of signs hooked up, at most two; a sign that isn't found is skipped.
int StartCafe(RX_OBI *cafe) {
  int n = 0;
  for (const char *path : {".../cafe", ".../cafe2"})
    if (RX_OBI *c = child_of(cafe, path)) n += ChicagoSetPartRoutine(cafe, c, CafeRoutine);
  RX_obi_set_callback(cafe, ChicagoPartsCallback);
  return n;
}

// ---------------------------------------------------------------------------
// Port rings, helicopter, parked cars, the city's record
// ---------------------------------------------------------------------------

int PlaceChicagoPortRing(int row) {
  // Rows outside the table place nothing.
  if (row < 0 || row >= CHICAGO_PORT_RINGS) return 0;
  // The row's first three floats serve directly as the position and the fourth as the heading.
  const float *r = ChicagoPortRingTable[row];
  const float turn[3] = {0, r[3], 0};
  return CreatePortRing(r, turn, 0, 1.0f) ? 1 : 0;
}

// Returns 0 if the helicopter cannot be created. The first and last points of the beat are its
// starting position, so the route closes on itself.
int ChicagoPlaceHeli() {
  static const float start[3] = {-20000, 6000, 12000}, turn[3] = {0, 0, 0};
  static const float beat[11][3] = {
      {-20000, 6000, 12000}, {-12000, 6500, 6000},   {-4000, 7000, 0},
      {2000, 6500, -8000},   {-6000, 6000, -16000},  {-16000, 5500, -22000},
      {-26000, 6000, -16000}, {-32000, 6500, -6000}, {-30000, 7000, 4000},
      {-24000, 6500, 10000}, {-20000, 6000, 12000},
  };
  RX_OBI *h = CreateHeliFrom(Chicago.PoliceHeli, start, turn);
  if (!h) return 0;
  RX_obi_set_scale(h, 2, 2, 2);
  SetHeliParams(h, 2800.0f, -1, -1.0f, -1.0f);
  // The helicopter flies its beat round and round: each point passed leads
  // on to the next, and past the last the beat begins again.
  Waypoint path[12] = {};
  // Eleven travel points fill slots 0 to 10 and the jump takes slot 11. Adding a point means
  // changing the array sizes, this bound, the jump's index and the count passed on together.
  for (int i = 0; i < 11; i++) {
    path[i].Flags = WP_KIND_TRAVEL | WP_ADVANCE;
    std::memcpy(path[i].Target, beat[i], sizeof path[i].Target);
  }
  path[11].Flags = WP_JUMP;
  path[11].HoldTime = 0.0f;
  SetHeliWaypoints(h, path, 12);
  return 1;
}

int PlaceParkedCars() {
  static const struct {
    const char *name;
    float at[3];
    float yaw;
  } cars[2] = {{"CAR1", {-42409, 0, -30135}, 0}, {"CAR2", {-41787, 0, -33036}, PI}};
  int n = 0;
  for (const auto &c : cars) {
    RX_OBI *o = CreateSceneObject(c.name);
    // A car that cannot be created is left out, and the returned count shows how many were placed.
    if (!o) continue;
    RX_obi_set_position(o, c.at[0], c.at[1], c.at[2]);
    RX_obi_set_rotation_y(o, c.yaw);
    SetZoneMaskTree(o);
    n++;
  }
  return n;
}

int ChicagoRefuseDamage(RX_OBI *, CollisionClass *, void *, SegmentHit *, int, RX_OBI *) {
  return 0;
}

// A network game has no traffic, rings or helicopter: the players meet
// among roadblocks at four crossings and the three parked cars, the things
// a network load still imports, each blown up by a hit (its class).
const ChicagoNetRow ChicagoNetRows[CHICAGO_NET_ROWS] = {
    {"CHBLOCK", {-1 * CHICAGO_LANE, 0, -1 * CHICAGO_LANE}, 0},
    {"CHBLOCK", {-3 * CHICAGO_LANE, 0, 1 * CHICAGO_LANE}, 0},
    {"CHBLOCK", {-5 * CHICAGO_LANE, 0, -2 * CHICAGO_LANE}, 0},
    {"CHBLOCK", {-7 * CHICAGO_LANE, 0, 2 * CHICAGO_LANE}, 0},
    {"CAR1", {-2 * CHICAGO_LANE, 0, 0.5f * CHICAGO_LANE}, 0},
    {"CAR2", {-4.5f * CHICAGO_LANE, 0, -1 * CHICAGO_LANE}, PI / 2},
    {"CAR3", {-6 * CHICAGO_LANE, 0, 1.5f * CHICAGO_LANE}, PI},
};

// Returns how many rows were placed; one that cannot be created is passed over without stopping
// the rest.
int ChicagoNetVariant() {
  int n = 0;
  for (const ChicagoNetRow &row : ChicagoNetRows) {
    RX_OBI *o = CreateSceneObject(row.name);
    if (!o) continue;
    RX_obi_set_position(o, row.at[0], row.at[1], row.at[2]);
    RX_obi_set_rotation_y(o, row.yaw);
    SetZoneMaskTree(o);
    n++;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Police cars
// ---------------------------------------------------------------------------

int ChicagoLoadPolicePaths() {
  // Frees earlier paths first, so loading again doesn't leak them.
  ChicagoFreePolicePaths();
  int n = 0;
  for (int i = 0; i < CHICAGO_POLICE_CARS; i++) {
    PathFollower *p = nullptr;
    // Stopping at the first failure keeps the filled slots in one run from 0. PoliceCarGenerator
    // depends on that, since it compares the number of paths with the next slot index.
    if (NewPath(&p) != 0 || !p) break;
    char name[32];
    std::snprintf(name, sizeof name, "POLICE%d", i);
    SetPathName(p, name);
    // Cars 3 and 4 reuse loops 0 and 1.
    const float *l = police_loops[i % 3];
    // Around the loop clockwise from above, a key at each corner; the
    // fourth and fifth cars start half way round.
    const float corners[5][2] = {{l[0], l[1]}, {l[2], l[1]}, {l[2], l[3]}, {l[0], l[3]},
                                 {l[0], l[1]}};
    const int first = i >= 3 ? 2 : 0;
    float time = 0;
    // Five keys close the loop, the last at the same corner as the first. With first at 2 the
    // corners are 2, 3, 0, 1 and 2.
    for (int k = 0; k < 5; k++) {
      const float *a = corners[(first + k) % 4];
      const float *b = corners[(first + k + 1) % 4];
      // Keys stand 120 units off the lane lines on both axes.
      const float at[3] = {a[0] + 120.0f, 0.0f, a[1] + 120.0f};
      // Faces the next corner. Both differences are negated to suit the model's forward direction:
      // a side towards +x gives -pi / 2, the yaw the airliner also uses to fly that way.
      const float turn[3] = {0, std::atan2(-(b[0] - a[0]), -(b[1] - a[1])), 0};
      AddPathKey(p, at, turn, time, 0);
      // Time grows with the length of the side, so a car keeps one speed on sides of three and
      // four lanes. It is added after the key is stored, which leaves the last key holding the
      // time of a whole lap.
      time += FastDistance2(b[0] - a[0], b[1] - a[1]) / POLICE_SPEED;
    }
    police_paths[i] = p;
    n++;
  }
  return n;
}

int ChicagoFreePolicePaths() {
  for (PathFollower *&p : police_paths) {
    if (p) DeletePath(p);
    // Clearing the slot makes a second call harmless and keeps the path count right.
    p = nullptr;
  }
  return 0;
}

int ChicagoPolicePathCount() {
  int n = 0;
  for (PathFollower *p : police_paths) n += p != nullptr;
  return n;
}

// Handles the shooting only; the path follower moves the car.
int PoliceCarCallback(RX_OBI *car, void *data) {
  if (!IsActorRecord(data)) return 0;
  // Counted before the freeze check, so a frozen car still counts as being on the road when
  // BoostIconFrame reads the counter.
  SharedCounter(1);
  if (BehaviourFreeze) return 0;
  // The car's own state lives inside the record's behaviour bytes, so PoliceCarBlock must fit in
  // them.
  auto *b = reinterpret_cast<PoliceCarBlock *>(static_cast<ActorRecord *>(data)->Behaviour.Bytes);
  float p[3] = {0, 0, 0};
  RX_obi_inq_position(car, p);
  const float *q = PlayerState.Position;
  const float d = FastDistance3(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
  // A car has one beam in flight at most, and none is fired from 15000 units or more.
  if (d >= POLICE_RANGE || GameInstanceLive(b->Beam, b->BeamId)) return 0;
  if (GameClock - b->LastShot < POLICE_SHOT_INTERVAL) return 0;
  const float flat = FastDistance2(q[0] - p[0], q[2] - p[2]);
  // Pitch comes from the height difference over the flat distance: a player 1000 units higher and
  // 1000 away gives pi / 4. Yaw uses the same negated differences as the path keys.
  const float aim[3] = {std::atan2(q[1] - p[1], flat), std::atan2(-(q[0] - p[0]), -(q[2] - p[2])),
                        0};
  static const float muzzle[3] = {0, 250, 0};
  const float from[3] = {p[0], p[1] + 250.0f, p[2]};
  RX_OBI *beam = CreateProjectile("LGN_LASER", from, aim, car, muzzle, 20, 1.0f, POLICE_RANGE,
                                  30.0f, 2, 0);
  // Set even if no beam was created, so a failed shot also waits the full interval.
  b->LastShot = GameClock;
  if (beam) {
    b->Beam = beam;
    // The id is kept beside the pointer so that GameInstanceLive can tell this beam from a later
    // instance.
    b->BeamId = GameInstanceId(beam);
  }
  return 0;
}

namespace {

// Puts the next car on its path, or returns null and leaves Released alone, so a later call tries
// the same slot again.
RX_OBI *release_police_car() {
  const int slot = ChicagoPolice.Released;
  PathFollower *path = slot < CHICAGO_POLICE_CARS ? police_paths[slot] : nullptr;
  if (!path) return nullptr;
  RX_OBI *car = nullptr;
  if (RX_obi_instance_by_name("POCAR", &car) != 0 || !car) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) {
    // The car is not in the scene yet, so it is freed directly.
    RX_obi_free(car);
    return nullptr;
  }
  r->MaxHitPoints = r->HitPoints = 300;
  auto *b = reinterpret_cast<PoliceCarBlock *>(r->Behaviour.Bytes);
  b->Path = slot;
  // Counts as a shot just fired, which holds a new car's fire for its first three seconds.
  b->LastShot = GameClock;
  RX_obi_set_user_tag(car, 0x40000);
  RX_obi_set_callback_data(car, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(car, PoliceCarCallback);
  RX_scn_add_object(MainScene, car);
  SetPathObject(path, car);
  SetPathLoop(path, 1000000);
  SetPathPlaying(path, 1);
  LoopSoundOn("SIREN2", car, 2);
  ChicagoPolice.Released++;
  return car;
}

}  // namespace

// Op 0 resets the state, a negative op only asks, 1 releases a car when its time has come and 2
// releases one at once. Except after a reset, the result tells whether cars remain to be released.
int PoliceCarGenerator(int op) {
  if (op == 0) {
    ChicagoPolice = PoliceState{};
    return 0;
  }
  const int remain = ChicagoPolice.Released < CHICAGO_POLICE_CARS &&
                     ChicagoPolice.Released < ChicagoPolicePathCount();
  if (op < 0) return remain;
  // The first call with a positive op starts the schedule. If that is at clock 100, op 1 releases
  // the first car from 115 on, and the next no sooner than 50 seconds after it.
  if (!ChicagoPolice.Running) {
    ChicagoPolice.Running = 1;
    ChicagoPolice.NextTime = GameClock + POLICE_FIRST;
  }
  if (!remain) return 0;
  if (op == 2 || (op == 1 && GameClock >= ChicagoPolice.NextTime)) {
    if (release_police_car()) ChicagoPolice.NextTime = GameClock + POLICE_APART;
    else return 0;  // nothing can be released: say none remain
  }
  // Worked out again because a release may have used up the last car.
  return ChicagoPolice.Released < CHICAGO_POLICE_CARS &&
         ChicagoPolice.Released < ChicagoPolicePathCount();
}

// ---------------------------------------------------------------------------
// The boost icon
// ---------------------------------------------------------------------------

int OnBoostIconTouch(TriggerRecord *trigger, int) {
  if (!trigger || !trigger->Object) return 1;
  int state = 0;
  // An object that isn't in state 1 is not taken, and its trigger stays.
  if (RX_obi_inq_state(trigger->Object, &state) != 0 || state != 1) return 1;
  NotePickupTaken(trigger->Object);
  RemoveObject(trigger->Object);
  PlaySoundOn("BUOY", PlayerVehicle(), 8);
  // Records the pickup; the reward itself is paid by the next BoostIconFrame that finds the road
  // clear.
  if (Chicago.BoostIconState == 1) Chicago.BoostIconState = 2;
  return 0;
}

int BoostReward() {
  // Ownership is recorded before the item is activated.
  PlayerState.OwnedItems |= ITEM_BOOST;
  ActivateItem(ITEM_BOOST);
  post_text(17);
  post_text(3);
  AddScore(5000);
  return 1;
}

int RadarObjectCallback(RX_OBI *object, void *) {
  RadarAddObject(object, 64);
  return 0;
}

namespace {

// Police cars on the road hold the icon back in every state: a waiting
// icon is withdrawn, so the next one spawned is the only one there.
int boost_icon_hold() {
  Chicago.BoostIconState = 0;
  // Checked by pointer and id, so an icon already taken or gone is not removed again.
  if (RX_OBI *icon = GameInstanceLive(Chicago.BoostIcon, Chicago.BoostIconId)) RemoveObject(icon);
  Chicago.BoostIcon = nullptr;
  Chicago.BoostIconId = 0;
  return 0;
}

}  // namespace

// Runs the icon through its states: 0 spawns it, 1 waits for the touch, 2 pays the reward and 3 is
// finished. None of them is reached until the police cars are released and off the road.
int BoostIconFrame() {
  if (SharedCounter(0) != 0) return boost_icon_hold();
  if (PoliceCarGenerator(-1)) {
    // With the road empty and cars still to come, the next one is sent at once, without waiting
    // for its scheduled time.
    PoliceCarGenerator(2);
    return boost_icon_hold();
  }
  switch (Chicago.BoostIconState) {
    case 0: {
      static const float at[3] = {-16295, 949, 16274}, zero[3] = {0, 0, 0};
      RX_OBI *icon = SpawnPickup("BSTICON", at, zero, OnBoostIconTouch, 0);
      if (!icon) return 0;
      ActorRecord *r = NewActorRecord();
      if (!r) return 0;
      RX_obi_set_callback_data(icon, ACTOR_RECORD_SIZE, r);
      RX_obi_set_callback(icon, RadarObjectCallback);
      GameKeepInstance(&Chicago.BoostIcon, &Chicago.BoostIconId, icon);
      Chicago.BoostIconState = 1;
      return 1;
    }
    case 1:
      // The animation advances only while the icon is waiting.
      if (Chicago.Anims[CA_ENG]) AnisUpdate(Chicago.Anims[CA_ENG]);
      return 1;
    case 2:
      BoostReward();
      // Moving on at once keeps the reward from being paid again on the next frame.
      Chicago.BoostIconState = 3;
      return 1;
    default:
      return 1;
  }
}

// ---------------------------------------------------------------------------
// The airliner
// ---------------------------------------------------------------------------

namespace {

int airliner_fly(RX_OBI *plane, void *) {
  if (BehaviourFreeze) return 0;
  float p[3] = {0, 0, 0};
  RX_obi_inq_position(plane, p);
  // Flies towards +x at 6000 units a second.
  p[0] += (GameClock - PreviousGameClock) * 6000.0f;
  RX_obi_set_position(plane, p[0], p[1], p[2]);
  if (p[0] > 100000.0f) {
    // Flown out, not destroyed: the crossings go on.
    UnregisterObject(plane, nullptr);
    RemoveObject(plane);
  }
  return 0;
}

}  // namespace

// Called through the entry that LaunchAirliner registers. A plane that flies out is unregistered
// before it is removed, so it doesn't set this flag.
int AirlinerDestroyed(RegistryEntry *, int) {
  Chicago.AirlinerStopped = 1;
  return 0;
}

RX_OBI *LaunchAirliner(const float position[3]) {
  RX_OBI *plane = nullptr;
  if (RX_obi_instance_by_name("747", &plane) != 0 || !plane) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) {
    // Nothing else holds the plane yet, so it is freed here instead of being removed from the
    // scene.
    RX_obi_free(plane);
    return nullptr;
  }
  r->MaxHitPoints = r->HitPoints = 2000;
  RX_obi_set_position(plane, position[0], position[1], position[2]);
  // Turns the nose towards +x, the direction airliner_fly moves it; the two must change together.
  RX_obi_set_rotation_y(plane, -PI / 2);
  RX_obi_set_user_tag(plane, 0x40000);
  RX_obi_set_callback_data(plane, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(plane, airliner_fly);
  RX_scn_add_object(MainScene, plane);
  RegisterObject(plane, "CHI747", AirlinerDestroyed);
  LoopSoundOn("PLANE", plane, 2);
  return plane;
}
