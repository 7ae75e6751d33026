/*
 * Exercises the path from a blast to its effects against a small scene, one level grid and a
 * five-row bank. A blast queues a hit event for each object it reaches, with damage and delay
 * worked out from the distance; the update call delivers events once GameClock is due, through the
 * damage record or straight to the response the class flags select. Most responses end in
 * CollideHooks, which the fixture points at counters, so tests read what was started from the
 * shared calls record. The fixture sets the program's globals afresh before each test and tears
 * them down after, because the queue, bank, hooks and level table outlive a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fe_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/canyon/canyon_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

using NetReportFn = int (*)(RX_OBI *, int);

// Hooks that count what the response started.
struct Calls {
  int burst, explode, glass, sub, smoke, fire, nuke, player, net;
  // Sums of the damage handed to the player and network hooks, kept apart from the call counts so
  // that a test can check the amount as well as the number of deliveries.
  int player_damage, net_damage;
  float fire_at[3];
} calls;
// What CountSmoke hands back. It is null unless a test sets it, which lets the damage test check
// that the record keeps the returned object.
RX_OBI *smoke_object;
int CountBurst(RX_OBI *, const float *, float) { return ++calls.burst; }
int CountExplode(RX_OBI *, int, int, int, int) { return ++calls.explode; }
int CountGlass(RX_OBI *, const float *) { return ++calls.glass; }
int CountSub(RX_OBI *, int, int, int, int) { return ++calls.sub; }
RX_OBI *CountSmoke(RX_OBI *, int param) {
  // The argument is checked inside the hook, so a wrong value fails whichever test started the
  // smoke.
  EXPECT_EQ(param, 20);
  calls.smoke++;
  return smoke_object;
}
int CountFire(const float *at, int a, int b) {
  EXPECT_EQ(a, 300);
  EXPECT_EQ(b, 20);
  // The point is copied so that a test can look at it after the hook has returned.
  std::memcpy(calls.fire_at, at, sizeof calls.fire_at);
  return ++calls.fire;
}
int CountNuke(const float *, float, int) { return ++calls.nuke; }
int CountPlayer(int damage, RX_OBI *) {
  calls.player_damage += damage;
  return ++calls.player;
}
int CountNet(RX_OBI *, int damage) {
  calls.net_damage += damage;
  return ++calls.net;
}

class Collide : public ::testing::Test {
 protected:
  // The toolkit has to run before the scene and the object definition can be made, and the bank
  // rows come last. TearDown undoes this, with the toolkit stopped at the end.
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    RX_obd_open("THING", &def_);
    RX_obd_close(def_);
    CurrentLevel = 1;
    // 4000 x 4000 units from (-2000, -2000): cells of 1000.
    LevelRecord &l = LevelTable[CurrentLevel];
    l.Min[0] = l.Min[2] = -2000.0f;
    l.Max[0] = l.Max[2] = 2000.0f;
    // The scale is cells per unit, 4 / 4000 = 0.001. An x of -1000 gives (-1000 + 2000) * 0.001 =
    // 1, so it is in column 1.
    l.ZoneScaleX = l.ZoneScaleZ = 4.0f / 4000.0f;
    GameClock = 0.0f;
    NetGameActive = 0;
    OptionDifficulty = 1.0f;
    RunningScore = 0;
    std::memset(LevelStats, 0, sizeof LevelStats);
    PlayerState = PlayerStateRecord{};
    calls = Calls{};
    smoke_object = nullptr;
    // The hooks are matched by position. CountExplode and CountSub have the same signature, so
    // swapping them would still compile and only show up as wrong counts.
    CollideHooks = {CountBurst, CountExplode, CountGlass, CountSub, CountSmoke,
                    CountFire,  CountNuke,    CountPlayer, CountNet};
    CollisionBank *bank = BankCreate("TEST_BANK");
    int cap = 0;
    // The last number is the row's points and the three before it are its parameters. Objects pick
    // their row by name, so the name given to Place decides the response.
    BankAdd(bank, &cap, "THING", CLASS_EXPLODE, 1, 2, 3, 100);
    BankAdd(bank, &cap, "GONE", CLASS_REMOVE | CLASS_SCORES_ALWAYS | CLASS_COUNTS_KILL, 0, 0, 0, 30);
    BankAdd(bank, &cap, "ARMOUR", CLASS_EXPLODE | CLASS_DAMAGE_RECORD | 0x08000000u, 0, 0, 0, 10);
    BankAdd(bank, &cap, "PLAYER", CLASS_PLAYER | CLASS_DAMAGE_RECORD, 0, 0, 0, 0);
    BankAdd(bank, &cap, "DECOR", 0x2000, 0, 0, 0, 0);  // no response: never queued
  }
  void TearDown() override {
    // This has to leave the queue empty, which the next line checks after each test. It runs while
    // the scene, the bank and the hooks are still in place.
    ResetLevelScene();
    EXPECT_EQ(HitEventCount, 0);
    BankFreeAll();
    // Puts the default hooks back so that no later test calls into these counters.
    CollisionHooksReset();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    LevelTable[1] = LevelRecord{};
    CurrentLevel = 0;
    NetGameActive = 0;
    GameClock = 0.0f;
    game_test::StopToolkit();
  }
  // An object named name whose world box is a cube of half size h about c.
  RX_OBI *Place(const char *name, float x, float y, float z, float h = 5.0f, int tag = 0) {
    RX_OBI *o = nullptr;
    EXPECT_EQ(RX_obi_instance(def_, &o), 0);
    RX_obi_set_name(o, name);
    // The order is low and high for x, then y, then z, the same layout as the boxes passed to
    // ObjectsInBox.
    const float box[6] = {x - h, x + h, y - h, y + h, z - h, z + h};
    RX_obi_set_bound(o, box);
    // Objects must be switched on to be found: the box query skips those with state 0.
    RX_obi_set_state(o, 1);
    RX_obi_set_user_tag(o, tag);
    RX_scn_add_object(MainScene, o);
    return o;
  }
  RX_OBD *def_ = nullptr;
  krv_test::CaptureStreams quiet_;
};

TEST_F(Collide, ZoneCellsAndMasks) {
  const LevelRecord &l = LevelTable[1];
  struct Case {
    float x;
    // Expected cell after clamping to 0..3. The far edge 2000 works out as 4 and is held to 3, and
    // -1000.01 gives 0.99999, which is still cell 0. The 1e30 cases need the clamp before the
    // conversion to int, which is undefined for a float that does not fit.
    int cell;
  } cases[] = {{2000.0f, 3}, {-2001.0f, 0}, {-2000.0f, 0}, {-1000.0f, 1}, {-1000.01f, 0},
               {1e30f, 3},   {-1e30f, 0},   {1999.9f, 3}};
  for (const Case &c : cases) EXPECT_EQ(ZoneCellOf(c.x, l.Min[0], l.ZoneScaleX), c.cell) << c.x;
  // The heights 0 and 99 are there to show that y plays no part in the mask.
  const float a[3] = {-1500, 0, -1500}, b[3] = {-1100, 99, -1900};
  EXPECT_EQ(ZoneMaskOfBox(a, b), 0x1);  // one cell
  // The mask has a bit for each cell, row * 4 + column. Columns 1 and 2 set 0x6 in a row's four
  // bits, and rows 0 to 3 repeat it to give 0x6666.
  const float c[3] = {500, 0, -1500}, d[3] = {-500, 0, 1500};
  // Columns 1..2, rows 0..3, whichever corner comes first.
  EXPECT_EQ(ZoneMaskOfBox(c, d), 0x6666);
  EXPECT_EQ(ZoneMaskOfBox(d, c), 0x6666);
  const float e[3] = {2000, 0, 2000};
  EXPECT_EQ(ZoneMaskOfBox(e, e), 0x8000);
  // No level (menus, start-up): no grid to read, every zone.
  const int level = CurrentLevel;
  // These are the first indexes outside the level table on either side.
  for (int outside : {-1, GAME_LEVELS}) {
    CurrentLevel = outside;
    EXPECT_EQ(ZoneMaskOfBox(a, b), 0xFFFF) << outside;
  }
  CurrentLevel = level;

  // The box runs from -2100 to -900 in z. The low end is off the map and is clamped to row 0, and
  // the high end falls in row 1.
  RX_OBI *o = Place("THING", 0, 0, -1500, 600, 0x10000);
  SetZoneMask(o);
  int tag = 0;
  RX_obi_inq_user_tag(o, &tag);
  EXPECT_EQ(tag, 0x10000 | 0x66);  // columns 1..2, rows 0..1; keeps its other bits
}

// Answers 2 below the surface and 1 above, so neither can be mistaken for the 0 that means no
// zone.
int Underwater(const float *p) { return p[1] < 0 ? 2 : 1; }
float Sea(const float *) { return 0.0f; }

// The zone and water queries go to the current level's row; a level
// without one is no zone and no water, and the menu scene marks the player.
TEST_F(Collide, ZoneAndWaterByLevel) {
  const float deep[3] = {0, -5, 0};
  // The two tables are program globals that the fixture does not restore, so the test saves the
  // rows it replaces and puts them back at the end.
  LevelZoneFn saved_zone = LevelZoneFns[4];
  LevelWaterFn saved_water = LevelWaterFns[4];
  LevelZoneFns[4] = Underwater;
  LevelWaterFns[4] = Sea;
  CurrentLevel = 4;
  EXPECT_EQ(ZoneAt(deep), 2);
  EXPECT_FLOAT_EQ(WaterLevelAt(deep), 0.0f);
  CurrentLevel = 0;
  EXPECT_FLOAT_EQ(WaterLevelAt(deep), -1e6f);  // Prairie has no water
  CurrentLevel = 5;
  // Starts at a value other than 0 and 8, so that a write by ZoneAt would be noticed while the
  // menu scene is off.
  PlayerState.Zone = 1;
  MenuSceneShown = 0;
  EXPECT_EQ(ZoneAt(deep), 0);
  EXPECT_EQ(PlayerState.Zone, 1);
  MenuSceneShown = 1;
  EXPECT_EQ(ZoneAt(deep), 0);
  EXPECT_EQ(PlayerState.Zone, 8);
  MenuSceneShown = 0;
  CurrentLevel = 1;
  LevelZoneFns[4] = saved_zone;
  LevelWaterFns[4] = saved_water;
}

// The query's callback receives only the object, so the list it fills has to be a global. Tests
// clear it before each query.
std::vector<RX_OBI *> visited;
int Visit(RX_OBI *o) {
  visited.push_back(o);
  // The query goes on to the next object after a 0.
  return 0;
}

TEST_F(Collide, ObjectsInBoxFiltersByTagZoneAndBox) {
  RX_OBI *in = Place("THING", 100, 0, 100);
  RX_OBI *every = Place("THING", 110, 0, 100);  // zone mask 0: every zone
  RX_OBI *wrong_zone = Place("THING", 120, 0, 100, 5.0f, 0x0001);
  // The box covers 50 to 200 in x and z, which is column 2 of row 2. That is bit 2 * 4 + 2 = 10,
  // or 0x0400, so this object shares a zone with the box and the one tagged 0x0001 does not.
  RX_OBI *right_zone = Place("THING", 130, 0, 100, 5.0f, 0x0400);
  RX_OBI *not_solid = Place("THING", 100, 0, 110, 5.0f, GAME_TAG_NOT_SOLID);
  RX_OBI *chicago = Place("THING", 100, 0, 120, 5.0f, GAME_TAG_NO_CHICAGO_BLAST);
  RX_OBI *off = Place("THING", 100, 0, 130);
  RX_obi_set_state(off, 0);
  Place("THING", 100, 50, 100);  // above the box
  SetZoneMask(in);
  const float box[6] = {50, 200, -10, 10, 50, 200};
  visited.clear();
  ObjectsInBox(box, Visit);
  // The comparison depends on order too: objects are visited in the order they were added to the
  // scene.
  std::vector<RX_OBI *> want = {in, every, right_zone, chicago};
  EXPECT_EQ(visited, want);
  visited.clear();
  ObjectsInBoxChicago(box, Visit);
  want = {in, every, right_zone};
  EXPECT_EQ(visited, want);
  (void)wrong_zone;
  (void)not_solid;
}

TEST_F(Collide, BlastDamageAndDelayAtCentreAndEdge) {
  for (int net : {0, 1}) {
    NetGameActive = net;
    RX_OBI *centre = Place("THING", 0, 0, 0);
    RX_OBI *edge = Place("THING", 400, 0, 0);
    const float at[3] = {0, 0, 0};
    GameClock = 3.0f;
    EXPECT_EQ(CollideAround(at, 400.0f, 2.0f, 100.0f, 0, 0, nullptr, 1), 1);
    ASSERT_EQ(HitEventCount, 2);
    const HitEvent &c = HitEvents[CollisionEventFind(centre)];
    const HitEvent &e = HitEvents[CollisionEventFind(edge)];
    EXPECT_FLOAT_EQ(c.Damage, 100.0f);
    EXPECT_FLOAT_EQ(c.Delay, 0.0f);
    // Damage falls off with distance to half at the radius, or to a quarter in a network game.
    // Delay grows in proportion, from 0 at the centre to the full 2 s at the edge.
    EXPECT_FLOAT_EQ(e.Damage, net ? 25.0f : 50.0f);
    EXPECT_FLOAT_EQ(e.Delay, 2.0f);
    EXPECT_FLOAT_EQ(e.QueuedAt, 3.0f);
    // Delivery on the clock: the centre now, the edge 2 s later.
    CollisionEventsUpdate();
    EXPECT_EQ(calls.explode, 1);
    GameClock = 4.9f;
    CollisionEventsUpdate();
    EXPECT_EQ(calls.explode, 1);
    // An event is due when the clock reaches QueuedAt + Delay, here 3 + 2 = 5, with the exact
    // moment included.
    GameClock = 5.0f;
    CollisionEventsUpdate();
    EXPECT_EQ(calls.explode, 2);
    EXPECT_EQ(calls.net, net ? 2 : 0);
    EXPECT_EQ(HitEventCount, 0);
    // Both objects must go before the second pass, or its blast would reach them as well and queue
    // four events instead of two.
    RemoveObject(centre);
    RemoveObject(edge);
    calls = Calls{};
  }
}

// A blast reaches its radius across and half its radius up and down.
TEST_F(Collide, TheBlastBoxIsHalfAsHighAsItIsWide) {
  const float r = 400.0f, at[3] = {0, 0, 0};
  const struct {
    float x, y, z;
    bool hit;
  } cases[] = {
      {0, 0.4f * r, 0, true},   {0, -0.4f * r, 0, true},   {0.75f * r, 0, 0, true},
      {0, 0, -0.75f * r, true}, {0, 0.75f * r, 0, false},  {0, -0.75f * r, 0, false},
      {1.2f * r, 0, 0, false},
  };
  // With r = 400 the box reaches 400 across and 200 up or down. An offset of 0.75 * r = 300 is
  // therefore a hit sideways and a miss vertically. The objects are only 2 units wide, so their
  // own size does not decide a case.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y << ", " << c.z);
    RX_OBI *o = Place("THING", c.x, c.y, c.z, 1.0f);
    CollideAround(at, r, 0.0f, 10.0f, 0, 0, nullptr, 1);
    EXPECT_EQ(CollisionEventFind(o) >= 0, c.hit);
    CollisionEventsClear();
    RemoveObject(o);
  }
}

// In a network game a delivered hit is not sent to the others: nothing is
// written to the outgoing message and nothing is reported missing.
TEST_F(Collide, NetworkHitsAreNotSentToTheOthers) {
  // The reset is needed to get hold of the default network report. It is then put back beside the
  // counters, so that the real function runs while the other responses are only counted.
  CollisionHooksReset();
  const NetReportFn report = CollideHooks.NetReportHit;
  CollideHooks = {CountBurst, CountExplode, CountGlass, CountSub, CountSmoke,
                  CountFire,  CountNuke,    CountPlayer, report};
  NetGameActive = 1;
  NetOutPending = 0;
  RX_OBI *o = Place("THING", 0, 0, 0);
  const float at[3] = {0, 0, 0};
  krv_test::CaptureStreams streams;
  EXPECT_EQ(CollideAround(at, 400.0f, 2.0f, 100.0f, 0, 0, nullptr, 1), 1);
  CollisionEventsUpdate();
  streams.Stop();
  EXPECT_EQ(calls.explode, 1);  // the hit itself lands
  EXPECT_EQ(NetOutPending, 0u);
  EXPECT_EQ(streams.Err().find("not built"), std::string::npos) << streams.Err();
  RemoveObject(o);
}

TEST_F(Collide, TwoBlastsAddIntoOneEventAndTopBitsPass) {
  RX_OBI *o = Place("THING", 0, 0, 0);
  RX_OBI *armour = Place("ARMOUR", 10, 0, 0);
  Place("DECOR", 0, 0, 10);
  const float at[3] = {0, 0, 0};
  CollideAround(at, 1000.0f, 5.0f, 100.0f, 0x08000000u, 0, nullptr, 1);
  ASSERT_EQ(HitEventCount, 1);  // armour's class shares the kind's top bit
  EXPECT_EQ(CollisionEventFind(armour), -1);
  // This blast has kind 0, which shares no top bit with ARMOUR, so ARMOUR now gets an event as
  // well. THING sits at the centre and gains the full 60 on top of its 100. The 2 is what starts
  // the nuke hook; the first blast passed 0 and did not.
  CollideAround(at, 1000.0f, 5.0f, 60.0f, 0, 2, nullptr, 1);
  EXPECT_EQ(calls.nuke, 1);
  EXPECT_EQ(HitEventCount, 2);
  EXPECT_FLOAT_EQ(HitEvents[CollisionEventFind(o)].Damage, 160.0f);
  EXPECT_EQ(HitEvents[0].Touched, 0);
  // The source is left out unless asked for.
  RX_OBI *src = Place("THING", 0, 0, 20);
  CollideAround(at, 1000.0f, 5.0f, 10.0f, 0, 0, src, 0);
  EXPECT_EQ(CollisionEventFind(src), -1);
  CollideAround(at, 1000.0f, 5.0f, 10.0f, 0, 0, src, 1);
  EXPECT_NE(CollisionEventFind(src), -1);
  // No extent, no blast.
  EXPECT_EQ(CollideAround(at, 0.0f, 5.0f, 10.0f, 0, 0, nullptr, 1), 0);
  EXPECT_EQ(CollideAround(at, -5.0f, 5.0f, 10.0f, 0, 0, nullptr, 1), 0);
  // A removed object takes its event with it.
  RemoveObject(o);
  // Before the removal there was one event each for o, armour and src.
  EXPECT_EQ(HitEventCount, 2);
}

// An object freed behind the queue's back loses its event at the next
// blast, and the new events behind it are still set up as new.
TEST_F(Collide, GoneObjectsEventLeavesTheNewOnesNew) {
  RX_OBI *old = Place("THING", 0, 0, 0);
  const float at[3] = {0, 0, 0};
  CollideAround(at, 100.0f, 4.0f, 10.0f, 0, 0, nullptr, 1);
  ASSERT_EQ(HitEventCount, 1);
  // Freeing directly bypasses RemoveObject, so the queue still holds an event for an object that
  // no longer exists.
  RX_obi_free(old);
  RX_OBI *fresh = Place("THING", 50, 0, 0);
  GameClock = 7.0f;
  EXPECT_EQ(CollideAround(at, 100.0f, 4.0f, 10.0f, 0, 0, nullptr, 1), 1);
  ASSERT_EQ(HitEventCount, 1);
  EXPECT_EQ(HitEvents[0].Object, fresh);
  // The new object is at half the radius: 10 * (1 - 0.5 * 0.5) = 7.5, and the delay is half of 4.
  // Values left over from the dropped event would show up here.
  EXPECT_FLOAT_EQ(HitEvents[0].Damage, 7.5f);
  EXPECT_FLOAT_EQ(HitEvents[0].Delay, 2.0f);
  EXPECT_FLOAT_EQ(HitEvents[0].QueuedAt, 7.0f);
}

TEST_F(Collide, QueueHoldsSeventyFiveEvents) {
  // All 80 objects lie within the blast, which is more than the queue holds. The surplus is
  // dropped and not written past the end of the array.
  for (int i = 0; i < 80; i++) Place("THING", float(i), 0, 0, 0.5f);
  const float at[3] = {40, 0, 0};
  CollideAround(at, 100.0f, 1.0f, 10.0f, 0, 0, nullptr, 1);
  EXPECT_EQ(HitEventCount, HIT_EVENT_MAX);
  CollisionEventsClear();
  EXPECT_EQ(HitEventCount, 0);
}

// Switch read by Refuse. While it is set the hook returns 0, which makes CollisionDamage leave the
// hit points alone.
int refuse;
int Refuse(RX_OBI *, CollisionClass *, void *, SegmentHit *, int, RX_OBI *) { return !refuse; }

TEST_F(Collide, DamageSmokeFireAndStop) {
  RX_OBI *o = Place("ARMOUR", 0, 0, 0);
  RX_obi_set_position(o, 10, 20, 30);
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(o, ACTOR_RECORD_SIZE, r);
  r->MaxHitPoints = r->HitPoints = 100;
  r->DamageEffects = ACTOR_DAMAGE_SMOKE;
  r->Speed = 7.0f;
  r->DamageHook = Refuse;
  CollisionClass *cls = BankFindPair("ARMOUR", "ARMOUR");
  refuse = 1;
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 10, nullptr), 0);
  EXPECT_EQ(r->HitPoints, 100);
  refuse = 0;
  // A hit of 0 damage must not count as the first one. If it started smoke, the count after the
  // next hit would be 2.
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 0, nullptr), 0);
  smoke_object = Place("SMOKE", 0, 0, 0);
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 10, nullptr), 0);
  EXPECT_EQ(calls.smoke, 1);
  EXPECT_EQ(r->Smoke, smoke_object);
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 10, nullptr), 0);
  EXPECT_EQ(calls.smoke, 1);  // only at the first hit
  // Two hits of 10 have left 80 points, so this one brings them to exactly 0, and the return value
  // 1 reports the object as destroyed.
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 80, nullptr), 1);

  // Fire and the cleared speed at half: 51 left is above half, 50 is not.
  r->HitPoints = 100;
  r->DamageEffects = ACTOR_DAMAGE_FIRE | ACTOR_DAMAGE_STOP;
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 49, nullptr), 0);
  EXPECT_EQ(calls.fire, 0);
  EXPECT_FLOAT_EQ(r->Speed, 7.0f);
  EXPECT_EQ(CollisionDamage(cls, o, nullptr, r, 1, nullptr), 0);
  EXPECT_EQ(calls.fire, 1);
  // The fire's height of 110 is 90 above the y of 20 that the object was given.
  EXPECT_FLOAT_EQ(calls.fire_at[1], 110.0f);
  EXPECT_FLOAT_EQ(r->Speed, 0.0f);
  // Through the queue: damage by the record, the response at 0.
  const float at[3] = {0, 0, 0};
  // Few enough points that a blast of 40, even after the loss over distance, uses them up in one
  // delivery.
  r->HitPoints = 30;
  CollideAround(at, 100.0f, 0.0f, 40.0f, 0, 0, nullptr, 1);
  CollisionEventsUpdate();
  EXPECT_EQ(calls.explode, 1);
}

TEST_F(Collide, ApplyByResponseWithScoreAndKills) {
  RX_OBI *vehicle = Place("VEHICLEA", 0, 0, 500);
  // Marks this object as the player's vehicle. Points for a class without CLASS_SCORES_ALWAYS are
  // given only when it is the cause of the hit.
  GameKeepInstance(&PlayerState.Vehicle, &PlayerState.VehicleId, vehicle);
  RX_OBI *thing = Place("THING", 0, 0, 0);
  CollisionClass *explode = BankFindPair("THING", "THING");
  EXPECT_EQ(CollisionApply(thing, explode, nullptr, nullptr), 0);  // not the player's
  EXPECT_EQ(calls.explode, 1);
  EXPECT_EQ(RunningScore, 0);
  OptionDifficulty = 2.0f;
  EXPECT_EQ(CollisionApply(thing, explode, nullptr, vehicle), 1);
  // Points are divided by the difficulty: 100 / 2 = 50. The row has no CLASS_COUNTS_KILL, so the
  // kill count stays at 0.
  EXPECT_EQ(RunningScore, 50);
  EXPECT_EQ(LevelStats[1][GAME_STATS_KILLS].i, 0);
  // Removal, scored whoever caused it, counted as a kill.
  RX_OBI *gone = Place("GONE", 0, 0, 0);
  // The id has to be read before the hit, because the object is gone afterwards. Pointer and id
  // together tell whether an instance is still alive.
  uint32_t id = GameInstanceId(gone);
  CollisionApply(gone, BankFindPair("GONE", "GONE"), nullptr, nullptr);
  EXPECT_EQ(GameInstanceLive(gone, id), nullptr);
  // The 50 from before plus 30 / 2 = 15. No cause was given, so the points come from
  // CLASS_SCORES_ALWAYS.
  EXPECT_EQ(RunningScore, 65);
  EXPECT_EQ(LevelStats[1][GAME_STATS_KILLS].i, 1);
  // The table of the other responses.
  struct Case {
    uint32_t flags;
    int *counter;
  } cases[] = {{CLASS_BURST_PIPE, &calls.burst}, {CLASS_GLASS, &calls.glass},
               {CLASS_SUB_EXPLOSION, &calls.sub}, {0x200, nullptr}};
  for (const Case &c : cases) {
    CollisionClass cls{};
    cls.Flags = c.flags;
    int before = c.counter ? *c.counter : 0;
    CollisionApply(thing, &cls, nullptr, nullptr);
    if (c.counter) {
      EXPECT_EQ(*c.counter, before + 1) << c.flags;
    }
  }
  // A chain blast hits its surroundings with its own record's blast, then
  // goes; without a record it explodes.
  RX_OBI *barrel = Place("GONE", 0, 0, 0);
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(barrel, ACTOR_RECORD_SIZE, r);
  r->Damage = 80;
  r->Behaviour.Shot.BlastRadius = 300.0f;
  uint32_t barrel_id = GameInstanceId(barrel);
  CollisionClass chain{};
  chain.Flags = CLASS_CHAIN_BLAST;
  int nukes = calls.nuke;
  CollisionApply(barrel, &chain, nullptr, nullptr);
  EXPECT_EQ(GameInstanceLive(barrel, barrel_id), nullptr);
  EXPECT_EQ(calls.nuke, nukes + 1);
  ASSERT_NE(CollisionEventFind(thing), -1);
  // The thing stands at the barrel's own position, so the record's damage of 80 arrives without
  // any loss over distance.
  EXPECT_FLOAT_EQ(HitEvents[CollisionEventFind(thing)].Damage, 80.0f);
  int explodes = calls.explode;
  // The thing has no actor record and so no blast of its own, which sends the same class flag to
  // the explode hook.
  CollisionApply(thing, &chain, nullptr, nullptr);
  EXPECT_EQ(calls.explode, explodes + 1);
}

TEST_F(Collide, PlayerClassDamagesThePlayer) {
  Place("PLAYER", 0, 0, 0);
  const float at[3] = {0, 0, 0};
  // With no delay the hit is due at once, and at the centre the damage is undiminished, so a
  // single update hands exactly 40 to the player hook.
  CollideAround(at, 100.0f, 0.0f, 40.0f, 0, 0, nullptr, 1);
  CollisionEventsUpdate();
  EXPECT_EQ(calls.player, 1);
  EXPECT_EQ(calls.player_damage, 40);
}

}  // namespace

namespace {

// A glass hit breaks the pane whatever the level: the part goes off and
// stops being solid, and a second hit finds nothing to break.
TEST_F(Collide, GlassBreaksInEveryLevel) {
  // The default glass hook is needed here, since the counting one would leave the pane as it is.
  CollisionHooksReset();
  for (int level : {1, 2, 3, 4}) {
    SCOPED_TRACE(level);
    CurrentLevel = level;
    RX_OBI *win = Place("WINDOW", 0, 0, 0);
    RX_OBI *pane = Place("PANE", 0, 0, 0);
    SegmentHit hit{};
    hit.HitFlag = 1;
    hit.Object = win;
    hit.Part = pane;
    hit.Point[1] = 5.0f;
    CollisionClass glass{};
    glass.Flags = CLASS_GLASS;
    CollisionApply(win, &glass, &hit, nullptr);
    // Both start at the values of an unbroken pane, so an inquiry that filled in nothing would
    // fail the checks below.
    int state = 1, tag = 0;
    RX_obi_inq_state(pane, &state);
    RX_obi_inq_user_tag(pane, &tag);
    EXPECT_EQ(state, 0);
    EXPECT_NE(tag & GAME_TAG_NOT_SOLID, 0);
    EXPECT_EQ(OnGlassHit(win, pane, hit.Point), 0);
  }
  // Returns to the level that the fixture set up, so that TearDown runs with the same level as in
  // the other tests.
  CurrentLevel = 1;
}

}  // namespace
