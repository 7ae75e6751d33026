// Prairie's objective and its traffic: the five buoys with their slow
// markers and beeper, the hints, the port ring with its portal that the
// last buoy opens, the random planes and the network pickups.

#include <cstdio>
#include <cstring>

#include "fe_anis.h"
#include "fe_hud_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_common.h"
#include "g_file.h"
#include "g_math.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "prairie_local.h"
#include "prairie_needs.h"
#include "prairie_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "units/unit_air.h"

namespace {

// Drives the level's objective from the buoys to the exit. PlaceSlowZones gives the buoys a
// trigger and a draw callback; BuoyTriggerCallback sounds the beeper, takes a buoy and counts
// Prairie.BuoysLeft down, and at zero calls OpenPortals, whose ring starts the final trigger
// through StartObjectiveHint. The models and the animation of LoadSlowZones have to be there
// before the buoys are placed. Beside this, LaunchRandomPlane keeps at most two planes in the air,
// and PrairiePickups serves network games.
constexpr float BUOY_TRIGGER_RADIUS = 2200.0f;
// Smaller than the trigger's radius on purpose: in the 500 units between the two,
// BuoyTriggerCallback switches the beeper off for a player who is leaving.
constexpr float BUOY_BEEP_RANGE = 1700.0f;
constexpr float BUOY_PICK_RANGE = 300.0f;
// The End time of the triggers, so far beyond the mission's length that they do not run out during
// play.
constexpr float TRIGGER_LIFE = 1000000.0f;

// A buoy's behaviour block in its actor record.
struct BuoyBlock {
  // GameClock when the buoy was placed, the zero point of its bobbing.
  float Start;
  // Random, in hundredths up to about 6, so that buoys placed at the same moment do not bob in
  // step.
  float Phase;
  // The height from the table. The bobbing is measured from here and not from the current height,
  // so it does not drift.
  float Base;
};
static_assert(sizeof(BuoyBlock) <= sizeof(ActorRecord::Behaviour), "the block fits the record");

// Checks the data before it is read as a block. Null means it is no actor record, and
// BuoyGlowCallback then leaves out the bobbing.
BuoyBlock *buoy_block(void *data) {
  if (!IsActorRecord(data)) return nullptr;
  return reinterpret_cast<BuoyBlock *>(static_cast<ActorRecord *>(data)->Behaviour.Bytes);
}

// The buoys: position, rotation, a word of their own (unused). They stand
// on the way from the start west along the railway, then south through
// the fields to the village; the first lies straight ahead of the start.
struct BuoyRow {
  float at[3];
  float turn[3];
  int32_t word;
};
const BuoyRow kBuoys[PRAIRIE_BUOYS] = {
    {{26500, -700, 1650}, {0, 0, 0}, 0},
    {{17000, -900, -3000}, {0, 0, 0}, 0},
    {{21000, -700, -9000}, {0, 0, 0}, 0},
    {{14000, -800, -16000}, {0, 0, 0}, 0},
    {{8000, -900, -20500}, {0, 0, 0}, 0},
};

// The port ring over the finish, and its one waypoint: it holds its place.
const float kRingAt[3] = {236, -1000, -21860};
const float kRingTurn[3] = {0, 0, 0};

// A random plane crosses the level from the north-west corner to the
// south-east one, under the level's ceiling: far from the start in the
// north-east, where a player who waits there comes back after each death
// (the death carries the vehicle north, up to the level's northern edge).
const float kPlaneAt[3] = {-9500, -100, 9500};
// The yaw is the heading of the flight: the target lies 41000 away in x and -38000 in z, and the
// arc tangent of 41000 / 38000 is 0.823. Moving either end means working it out again.
const float kPlaneTurn[3] = {0, -0.823f, 0};
const float kPlaneTarget[3] = {31500, -100, -28500};

// Without an object or a main scene nothing is added, and the caller is not told.
void add_to_main(RX_OBI *obi) {
  if (obi && MainScene) RX_scn_add_object(MainScene, obi);
}

void set_part_state(RX_OBI *buoy, const char *path, int on) {
  RX_OBI *part = nullptr;
  RX_obi_find_child(buoy, path, &part);
  if (part) RX_obi_set_state(part, on);
}

// A trigger around an object (type 1, subtype 3: the sphere follows the
// object's bound centre).
int object_trigger(RX_OBI *object, float radius, TriggerFn fn, uint32_t user) {
  // Starts zeroed, so the fields not set below, such as the start time, are 0.
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 0x80000000u | 3u;
  t.End = TRIGGER_LIFE;
  t.Object = object;
  t.WithObject = 1;
  t.User[0] = user;
  t.Callback = fn;
  t.Extent[0] = radius;
  return AddTrigger(&t);
}

// Wraps the hint as a trigger callback. In these callbacks 0 ends the trigger and 1 keeps it, so
// the hint runs once.
int last_buoy_hint(TriggerRecord *, int) {
  LastBuoyHintCallback();
  return 0;
}

}  // namespace

int PrairieBuoysLeftText(int left, char *out, size_t size) {
  if (!out || size == 0) return 0;
  // Emptied before the other checks, so a caller who ignores a result of 0 still holds a valid,
  // empty string.
  out[0] = 0;
  const char *format = TextByIndex(left == 1 ? 28 : 27);
  if (!format || left <= 0) return 0;
  if (left == 1) {
    // The text for one buoy has no number to fill in, so it is copied as it stands and a percent
    // sign in it does no harm.
    std::snprintf(out, size, "%s", format);
  } else {
    const TextFormatArg arg = TextArgInt(left);
    TextFormatBounded(out, size, format, &arg, 1);
  }
  return 1;
}

int PrairiePostBuoysLeft() {
  // Noted before the checks, so a call that posts nothing also restarts the wait for the next
  // message.
  Prairie.LastMessage = GameClock;
  char text[128];
  if (!MessageWindow || !PrairieBuoysLeftText(Prairie.BuoysLeft, text, sizeof text)) return 0;
  MessageWindowPost(static_cast<FeMessageWindow *>(MessageWindow), text, 0);
  return 1;
}

// The buoys and their slow markers: the buoy model BOU and the marker
// SLOW, with the SLO animation.
int LoadSlowZones() {
  PrairieImport("import file=fuela.flt name=BOU structure=on scale=(0.2, 0.2, 0.2)");
  PrairieImport("import file=slow.flt name=SLOW scale=(0.85, 0.80, 0.85)");
  PrairieAnisLoad(&PrairieSlow, "SLO000", "SLO.t97");
  return 1;
}

// Clears PrairieSlow too, since PrairieFrame and PlaceSlowZones take a non-null pointer as a
// loaded animation.
int FreeSlowZones() {
  FreeObjectDef("BOU");
  FreeObjectDef("SLOW");
  if (PrairieSlow) AnisFree(PrairieSlow);
  PrairieSlow = nullptr;
  return 1;
}

int PlaceSlowZones() {
  Prairie.BuoysLeft = PRAIRIE_BUOYS;
  Prairie.BuoysAtEntry = PRAIRIE_BUOYS;
  Prairie.HintGiven = 0;
  Prairie.Beeper = -1;
  for (int i = 0; i < PRAIRIE_BUOYS; i++) {
    const BuoyRow &row = kBuoys[i];
    RX_OBI *buoy = nullptr;
    if (RX_obi_instance_by_name("BOU", &buoy) != 0 || !buoy) continue;
    RX_obi_set_position(buoy, row.at[0], row.at[1], row.at[2]);
    RX_obi_set_rotation(buoy, row.turn[0], row.turn[1], row.turn[2]);
    RX_obi_set_user_tag(buoy, GAME_TAG_NOT_SOLID);
    add_to_main(buoy);
    RX_OBI *slow = nullptr;
    if (RX_obi_instance_by_name("SLOW", &slow) == 0 && slow) {
      RX_obi_set_user_tag(slow, GAME_TAG_NOT_SOLID);
      // As a child of the buoy the marker moves, turns and goes with it.
      RX_obi_attach_child(buoy, slow);
    }
    // The row number travels in User[0]; BuoyTriggerCallback uses it to recognise the buoy of row
    // 2.
    object_trigger(buoy, BUOY_TRIGGER_RADIUS, BuoyTriggerCallback, uint32_t(i));
    // The block is filled before it is hung on the buoy as user data, which the draw callback then
    // receives. Without a record the buoy still blinks and turns.
    ActorRecord *record = NewActorRecord();
    if (record) {
      BuoyBlock *b = buoy_block(record);
      b->Start = GameClock;
      b->Phase = float(RandomInt(601)) * 0.01f;
      b->Base = row.at[1];
      RX_obi_set_user_data(buoy, ACTOR_RECORD_SIZE, record);
    }
    RX_obi_set_draw_callback(buoy, BuoyGlowCallback);
  }
  if (PrairieSlow) {
    AnisSetRate(PrairieSlow, 15.0f);
    AnisSetPlaying(PrairieSlow, 1);
  }
  return 1;
}

int BuoyGlowCallback(RX_OBI *buoy, void *data) {
  if (PauseFlag) return 0;
  const float dt = GameClock - PreviousGameClock;
  // No time has passed since the last step, so there is nothing to move.
  if (dt == 0.0f) return 0;
  // Changes four times a second: at 10.30 the product is 41, odd, and the buoy is lit; at 10.50 it
  // is 42 and the buoy is dark.
  const int on = int(GameClock * 4.0f) % 2 != 0;
  set_part_state(buoy, ".../lit", on);
  set_part_state(buoy, ".../glow", on);
  set_part_state(buoy, ".../dark", !on);
  float r[3] = {0, 0, 0};
  RX_obi_inq_rotation(buoy, r);
  // In radians, 3.5 a second, or one turn in about 1.8 seconds; wrapped so that the angle does not
  // grow without end.
  float yaw = r[1] + dt * 3.5f;
  WrapAngle(&yaw);
  RX_obi_set_rotation(buoy, r[0], yaw, r[2]);
  if (BuoyBlock *b = buoy_block(data)) {
    float p[3] = {0, 0, 0};
    RX_obi_inq_position(buoy, p);
    RX_obi_set_position(buoy, p[0], b->Base + 100.0f * TimeCurve(b->Phase, 2.0f, b->Start), p[2]);
  }
  // The debug key's flag opens the portals once.
  if (PortalDebugFlag) {
    // Cleared before the call, because the other buoys run this same callback and would open
    // further portals.
    PortalDebugFlag = 0;
    OpenPortals();
  }
  return 0;
}

int BuoyTriggerCallback(TriggerRecord *trigger, int) {
  // Returns 1 so that the trigger waits on and works again once the flag is cleared.
  if (BuoyDisableFlag) return 1;
  // The object may have been removed by other means; the trigger then ends.
  RX_OBI *buoy = GameInstanceLive(trigger->Object, trigger->ObjectId);
  if (!buoy) return 0;
  float p[3] = {0, 0, 0};
  RX_obi_inq_position(buoy, p);
  const float *me = PlayerState.Position;
  const float d = FastDistance3(p[0] - me[0], p[1] - me[1], p[2] - me[2]);
  if (d > BUOY_BEEP_RANGE) {
    Prairie.Beeper = -1;
    return 1;
  }
  // Maps the distance to 1 to 50, lowest when nearest: 0 gives 1, 850 gives 25 and 1700 gives 50.
  Prairie.Beeper = int(d * 49.0f / BUOY_BEEP_RANGE) + 1;
  Prairie.BeeperSet = 1;
  if (!NoShakeFlag) ShakeCamera(&PlayerState, 1.0f, 0.01f, 0.03f);
  int shown = 0;
  RX_obi_inq_state(buoy, &shown);
  // A buoy that is switched off still beeps but cannot be taken.
  if (d > BUOY_PICK_RANGE || !shown) return 1;

  // Picked up.
  if (trigger->User[0] == 2) Prairie.HintGiven = 1;
  // The count before this buoy is taken off, so 2 below means that one is left. Taking the buoy of
  // row 2 has already set HintGiven, which keeps the last-buoy hint from playing.
  const int before = Prairie.BuoysLeft;
  // Has to come before RemoveObject, while the buoy still exists.
  NotePickupTaken(buoy);
  RemoveObject(buoy);
  trigger->Object = nullptr;
  trigger->ObjectId = 0;
  PlaySoundOn("BUOY", PlayerVehicle(), 8);
  Prairie.BuoysLeft--;
  if (Prairie.BuoysLeft <= 0) {
    OpenPortals();
    if (PrairieSlow) AnisSetPlaying(PrairieSlow, 0);
  } else if (before == 2 && !Prairie.HintGiven) {
    TriggerRecord hint{};
    hint.Type = 2;
    // Trigger times count from the start of the mission: with GameClock at 130 and a start at 100,
    // the hint comes at 32, two seconds from now.
    hint.Start = GameClock - MissionStartTime + 2.0f;
    hint.End = TRIGGER_LIFE;
    hint.Callback = last_buoy_hint;
    AddTrigger(&hint);
  }
  // Runs after the count has gone down, so the text gives the buoys still to find; after the last
  // one nothing is posted.
  PrairiePostBuoysLeft();
  // The time added and the bonus shown on the next line are separate numbers and have to be
  // changed together.
  MissionAddTime(10.0f);
  HudTimeBonus(10);
  AddScore(10000);
  // This trigger ends here and will not switch the beeper off later.
  Prairie.Beeper = -1;
  return 0;
}

int LastBuoyHintCallback() {
  if (Prairie.HintGiven) return 0;
  Prairie.HintGiven = 1;
  PlayMenuSound("HIN001");
  return 1;
}

int SpinCallback(RX_OBI *obi, void *) {
  const float dt = GameClock - PreviousGameClock;
  static const float rate[3] = {1.0f, 1.57f, 0.5f};
  float r[3] = {0, 0, 0};
  RX_obi_inq_rotation(obi, r);
  // Three different rates in radians a second make the portal tumble instead of turning about one
  // axis.
  for (int k = 0; k < 3; k++) {
    r[k] += dt * rate[k];
    WrapAngle(&r[k]);
  }
  RX_obi_set_rotation(obi, r[0], r[1], r[2]);
  return 0;
}

int ObjectiveReachedCallback(TriggerRecord *trigger, int) {
  // Reached once: the trigger goes with the target.
  EndOfLevelReached = 1;
  PlaySoundOn("THUNDER", PlayerVehicle(), 8);
  // The level counts as reached even when the target is already gone.
  if (RX_OBI *target = GameInstanceLive(trigger->Object, trigger->ObjectId)) RemoveObject(target);
  return 0;
}

int StartObjectiveHint(RX_OBI *, RX_OBI *target) {
  PlayMenuSound("HIN000");
  if (!target) return 0;
  // Starts at 1, so the radius is 550 when the scale cannot be read; a target scaled 1.5 in height
  // gets 825.
  float s[3] = {1, 1, 1};
  RX_obi_inq_scale(target, s);
  return object_trigger(target, 550.0f * s[1], ObjectiveReachedCallback, 0);
}

int PortalHintCallback(TriggerRecord *, int) {
  PlayMenuSound("HIN003");
  return 0;
}

RX_OBI *OpenPortals() {
  // A larger OptionDifficulty lowers the total: 1.5 gives 25000. Zero or less is taken as 1, which
  // avoids dividing by zero.
  const int total = int(37500.0f / (OptionDifficulty > 0.0f ? OptionDifficulty : 1.0f));
  RX_OBI *ring = CreatePortRing(kRingAt, kRingTurn, total, 1.0f);
  if (!ring) return nullptr;
  // One station waypoint at the ring's own place keeps it there.
  Waypoint hold{};
  hold.Flags = WP_KIND_STATION;
  std::memcpy(hold.Target, kRingAt, sizeof hold.Target);
  SetPortRingWaypoints(ring, &hold, 1);
  RX_OBI *portal = nullptr;
  if (RX_obi_instance_by_name("PORTALS", &portal) == 0 && portal) {
    RX_obi_set_draw_callback(portal, SpinCallback);
    RX_obi_set_user_tag(portal, GAME_TAG_NOT_SOLID);
    add_to_main(portal);
  }
  // The portal is null here when its model could not be made; StartObjectiveHint accepts a null
  // target and then sets no trigger.
  LinkPortRing(ring, portal, 1, StartObjectiveHint);
  SetPortRingParams(ring, 2000, 2, 2, 16, 10, 1, -1);
  object_trigger(ring, 10000.0f, PortalHintCallback, 0);
  return ring;
}

int RandomPlaneRemoved(RegistryEntry *, int index) {
  UnregisterObjectAt(index);
  // The test keeps the count from going below zero, as when a plane outlives the reset in
  // InitPrairie.
  if (Prairie.PlanesAlive > 0) Prairie.PlanesAlive--;
  return 1;
}

int RandomPlaneOdds() {
  if (Prairie.PlanesAlive >= 2) return 0;
  // The result is the bound of a draw with one winning number: at difficulty 1 a launch has 1
  // chance in 400 with no plane up and 1 in 900 with one. A higher OptionDifficulty makes launches
  // rarer.
  return int(OptionDifficulty * (Prairie.PlanesAlive == 0 ? 400.0f : 900.0f));
}

int LaunchRandomPlane() {
  const int bound = RandomPlaneOdds();
  // The bound is tested first, so RandomInt is not asked for a number below zero or less.
  if (bound <= 0 || RandomInt(bound) != 0) return 0;
  RX_OBI *plane = CreatePlane(kPlaneAt, kPlaneTurn);
  if (!plane) return 0;
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL;
  std::memcpy(w.Target, kPlaneTarget, sizeof w.Target);
  SetPlaneWaypoints(plane, &w, 1);
  // Registered with its removal callback, which takes the plane off the count again; without it
  // launches would stop after two planes.
  RegisterObject(plane, "RANDOM_PLANE", RandomPlaneRemoved);
  Prairie.PlanesAlive++;
  return 1;
}

int PrairiePickups() {
  struct Pickup {
    const char *name;
    int kind;
    float at[3];
  };
  // Ammunition along the tracks, the weapons at the farms, energy in the
  // fields and the stealth bonus in the tunnel world.
  static const Pickup kPickups[24] = {
      {"NET_BULL_AMO", 13, {14000, -789, 1226}},     {"NET_BULL_AMO", 13, {26000, -700, -4000}},
      {"NET_BULL_AMO", 13, {3000, -1300, -15000}},   {"NET_BULL_AMO", 13, {-6000, -1500, -6000}},
      {"NET_MISL_WEAP", 1, {16500, -1000, -23000}},  {"NET_MISL_AMO", 10, {20000, -900, -12000}},
      {"NET_MISL_AMO", 10, {9000, -1000, -8000}},    {"NET_MISL_AMO", 10, {-3000, -1500, -20000}},
      {"NET_MISL_AMO", 10, {28000, -1100, -20000}},  {"NET_PLAS_WEAP", 2, {5500, -1300, -19000}},
      {"NET_CELL_AMO", 11, {12000, -1000, -20000}},  {"NET_CELL_AMO", 11, {-8000, -1700, 0}},
      {"NET_LASE_WEAP", 3, {24000, -4600, 1100}},    {"NET_NUKE_WEAP", 4, {18000, -4700, 1100}},
      {"NET_NUKE_AMO", 12, {21000, -4650, 1100}},    {"NET_NUKE_AMO", 12, {27000, -4550, 1100}},
      {"NET_BOOS_WEAP", 5, {30000, -700, -8000}},    {"NET_FAID_BONUS", 20, {22000, -700, 0}},
      {"NET_FAID_BONUS", 20, {10000, -900, -14000}}, {"NET_FAID_BONUS", 20, {0, -1400, -10000}},
      {"NET_FAID_BONUS", 20, {-5000, -1600, -25000}}, {"NET_FAID_BONUS", 20, {15000, -900, -27000}},
      {"NET_FAID_BONUS", 20, {25000, -1100, -26000}}, {"NET_STEA_BONUS", 21, {16000, -4750, 1100}},
  };
  const float turn[3] = {0, 0, 0};
  int made = 0;
  // The index is the row's place in the table, also when an earlier row could not be made; only
  // pickups really made are counted. The item mask is not looked at here.
  for (int i = 0; i < 24; i++)
    made += CreateNetPickup(kPickups[i].name, i, kPickups[i].at, turn, OnNetPickup,
                            kPickups[i].kind) != nullptr;
  return made;
}
