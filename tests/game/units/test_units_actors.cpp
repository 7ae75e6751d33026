// The submarine and the helicopter actors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fe_public.h"
#include "g_bank.h"
#include "g_common.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "unit_air.h"
#include "unit_heli.h"
#include "unit_sub.h"
#include "unit_test_support.h"

namespace {

// The destroy callback is a plain function pointer and can't capture a test's locals, so it
// reports through these file-level variables. SetUp clears both, and the test that destroys
// several submarines clears the counter again before each one.
int g_destroyed;
RX_OBI *g_destroyed_sub;
int on_destroy(RX_OBI *sub) {
  g_destroyed++;
  g_destroyed_sub = sub;
  return 0;
}

// Fixture for both actors. A test creates a unit, steps the game with Frame(seconds), then reads
// the result from the unit's ActorRecord or from the engine's own position, rotation and instance
// queries. Distances follow from speed times the stepped time, so changing a frame count or a step
// length also changes the expected numbers.
class Actors : public unit_test::Units {
 protected:
  void SetUp() override {
    Units::SetUp();
    // The imports come before any unit is created. A failed ASSERT here makes gtest skip the test
    // body, so no test runs with a model missing.
    ASSERT_EQ(InDir([] { return ImportSub(2); }), 1);
    ASSERT_EQ(InDir([] { return GAME_import("import file=lasgun.flt name=LASGUN"); }), 1);
    ASSERT_EQ(InDir([] { return GAME_import("import file=shield.flt name=SUB_SHIELD"); }), 1);
    ASSERT_EQ(InDir(ImportHeli), 1);
    g_destroyed = 0;
    g_destroyed_sub = nullptr;
    PlayerState.Zone = 1;
  }
  // Each submarine starts at x 0, z -20000 with no rotation; the sailing tests measure their
  // progress along -z from there.
  RX_OBI *Sub(float y, int gun, int shield, int kind) {
    const float p[3] = {0, y, -20000}, r[3] = {0, 0, 0};
    return CreateSub(p, r, gun, shield, kind, nullptr);
  }
  // The extra argument replaces WP_ADVANCE rather than adding to it, so a caller passing other
  // flags must repeat WP_ADVANCE to keep it. Fields not set here are zero.
  static Waypoint Travel(float x, float y, float z, uint32_t extra = WP_ADVANCE) {
    Waypoint w{};
    w.Flags = WP_KIND_TRAVEL | extra;
    w.Target[0] = x;
    w.Target[1] = y;
    w.Target[2] = z;
    return w;
  }
  int Missiles() { return CountInstances("MISSILE"); }
  static float Y(RX_OBI *o) {
    float p[3];
    RX_obi_inq_position(o, p);
    return p[1];
  }
  static float Z(RX_OBI *o) {
    float p[3];
    RX_obi_inq_position(o, p);
    return p[2];
  }
};

// --- submarine --------------------------------------------------------------

TEST_F(Actors, SubHeldUntilItHasWaypointsThenSails) {
  RX_OBI *sub = Sub(-2000, 0, 0, 0);
  ActorRecord *r = UnitRecordOf(sub);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 1000.0f);
  EXPECT_FLOAT_EQ(r->Speed, 1000.0f);  // factor 5 at creation
  EXPECT_EQ(r->HitPoints, 5000);
  // One second in all: at speed 1000 a submarine that was not held would be at z -21000.
  for (int i = 0; i < 20; i++) Frame(0.05f);
  EXPECT_FLOAT_EQ(Z(sub), -20000.0f);
  const Waypoint w = Travel(0, -2000, -60000);
  SetSubWaypoints(sub, &w, 1);
  // Speed is 200 per unit of factor: 5 at creation gives 1000, 6 gives 1200.
  SetSubParams(sub, nullptr, 6.0f, 0);
  EXPECT_FLOAT_EQ(r->Speed, 1200.0f);
  for (int i = 0; i < 20; i++) Frame(0.05f);
  // One second at 1200. The tolerance of 30 is half of one frame's 60.
  EXPECT_NEAR(Z(sub), -20000.0f - 1200.0f, 30.0f);
  // Past its last waypoint it holds its place and lives on.
  const Waypoint near = Travel(0, -2000, -21500);
  // The new waypoint lies about 300 ahead, five frames at 60 each, so the ten frames that follow
  // carry the submarine past it before its position is sampled.
  SetSubWaypoints(sub, &near, 1);
  for (int i = 0; i < 10; i++) Frame(0.05f);
  const float held = Z(sub);
  for (int i = 0; i < 10; i++) Frame(0.05f);
  EXPECT_FLOAT_EQ(Z(sub), held);
  EXPECT_NE(UnitRecordOf(sub), nullptr);
  EXPECT_EQ(Missiles(), 0);  // no missiles
}

TEST_F(Actors, KindOneRisesToItsGoalHeight) {
  RX_OBI *sub = Sub(-1000, 0, 0, 1);
  // It starts 3200 below the height asked for.
  EXPECT_FLOAT_EQ(Y(sub), -4200.0f);
  for (int i = 0; i < 20; i++) Frame(0.1f);
  EXPECT_NEAR(Y(sub), -2200.0f, 0.1f);  // 2 s at 1000
  // Only 1200 of the climb is left, and two more seconds would cover 2000. The exact match shows
  // that the rise stops at the goal instead of overshooting to -200.
  for (int i = 0; i < 20; i++) Frame(0.1f);
  EXPECT_FLOAT_EQ(Y(sub), -1000.0f);
  Frame(0.1f);
  EXPECT_FLOAT_EQ(Y(sub), -1000.0f);
}

TEST_F(Actors, GunsAndShieldFollowAndGoWithTheSub) {
  struct Case {
    float difficulty;
    int guns;
  } cases[] = {{1.0f, 2}, {1.5f, 1}, {2.0f, 1}};
  // The counts are of all instances in the scene, so each pass has to end with its submarine, guns
  // and shield gone or the next pass would count them too.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.difficulty);
    OptionDifficulty = c.difficulty;
    RX_OBI *sub = Sub(-2000, 1, 1, 0);
    EXPECT_EQ(CountInstances("LASGUN"), c.guns);
    EXPECT_EQ(CountInstances("SUB_SHIELD"), 1);
    int index = 0;
    EXPECT_NE(FindObjectByName("0", &index), nullptr);
    EXPECT_EQ(FindObjectByName("1", &index) != nullptr, c.guns == 2);
    const Waypoint w = Travel(0, -2000, -60000);
    SetSubWaypoints(sub, &w, 1);
    for (int i = 0; i < 10; i++) Frame(0.05f);
    ActorRecord *r = UnitRecordOf(sub);
    float sp[3], gp[3];
    RX_obi_inq_position(sub, sp);
    // By now the submarine has sailed about 500, so a gun left where it was created would be far
    // off on z.
    RX_obi_inq_position(r->Attachment[0], gp);
    for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(gp[a], sp[a] + SubGunOffset[0][a]);
    RemoveObject(sub);
    EXPECT_EQ(CountInstances("LASGUN"), 0);
    EXPECT_EQ(CountInstances("SUB_SHIELD"), 0);
    EXPECT_EQ(FindObjectByName("0", &index), nullptr);
  }
  // The difficulty is a global and would carry over into later tests.
  OptionDifficulty = 1.0f;
}

// The shield and the guns ride with the submarine inside its swept
// segment: solid as they are (Canyon's bank names them), they are no
// obstacle to their own submarine, while another solid thing in its way is.
TEST_F(Actors, SubSailsThroughItsOwnShieldAndGuns) {
  int index = -1;
  CollisionBank *bank = BankFind("TEST_BANK", &index);
  ASSERT_NE(bank, nullptr);
  int cap = bank->Capacity;
  ASSERT_EQ(BankAdd(bank, &cap, "SUB_SHIELD", 0x240001, 0, 0, 0, 0), 1);
  ASSERT_EQ(BankAdd(bank, &cap, "LASGUN", 0x42009, 3, 7, 0, 5000), 1);
  RX_OBI *sub = Sub(-2000, 1, 1, 0);
  // The id is taken while the submarine lives. Pointer and id together let GameInstanceLive tell
  // later whether this very instance still exists.
  const uint32_t id = GameInstanceId(sub);
  const Waypoint w = Travel(0, -2000, -60000);
  SetSubWaypoints(sub, &w, 1);
  for (int i = 0; i < 20; i++) Frame(0.05f);
  ASSERT_NE(GameInstanceLive(sub, id), nullptr);
  EXPECT_NEAR(Z(sub), -21000.0f, 30.0f);
  EXPECT_EQ(CountInstances("SUB_SHIELD"), 1);
  // The submarine covers 50 a frame, at most 500 in the loop below, so its origin never gets to
  // the obstacle's at 600. The hit comes from the extent of the two bodies.
  Place("THING", 0, -2000, Z(sub) - 600, 200);
  for (int i = 0; i < 10 && GameInstanceLive(sub, id); i++) Frame(0.05f);
  EXPECT_EQ(GameInstanceLive(sub, id), nullptr);
}

TEST_F(Actors, SubPlaceAttachedRenewsTheGunsZone) {
  RX_OBI *sub = Sub(-2000, 1, 0, 0);
  ActorRecord *gun = UnitRecordOf(UnitRecordOf(sub)->Attachment[0]);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->Zone, 2);  // under water
  // The scale changes after the gun was placed, so the doubled offset expected below appears only
  // if placing reads the current scale.
  RX_obi_set_scale(sub, 2, 2, 2);
  const float up[3] = {100, 5000, 0};
  // The submarine itself stays at -2000. Both the gun's position and its zone must come from the
  // point passed in, which is above the water.
  SubPlaceAttached(sub, up);
  EXPECT_EQ(gun->Zone, 1);
  float gp[3];
  RX_obi_inq_position(UnitRecordOf(sub)->Attachment[0], gp);
  for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(gp[a], up[a] + 2 * SubGunOffset[0][a]);
}

// The destroy callback runs once, whatever destroys the submarine; the
// records go by every road (LeakSanitizer watches).
TEST_F(Actors, DestroyCallbackRunsOnceByEveryRoad) {
  enum Road { REMOVE, KILL_ALL, DAMAGE, RESET };
  for (Road road : {REMOVE, KILL_ALL, DAMAGE, RESET}) {
    SCOPED_TRACE(int(road));
    g_destroyed = 0;
    RX_OBI *sub = Sub(-2000, 1, 1, 0);
    SetSubParams(sub, on_destroy, 0.0f, 50000);
    EXPECT_EQ(UnitRecordOf(sub)->MaxHitPoints, 50000);
    EXPECT_FLOAT_EQ(UnitRecordOf(sub)->Speed, 1000.0f);  // factor 0 keeps 5
    const uint32_t id = GameInstanceId(sub);
    switch (road) {
      case REMOVE:
        RemoveObject(sub);
        // The second removal must leave the callback count at 1.
        RemoveObject(sub);
        break;
      case KILL_ALL:
        // The flag acts during a frame, not when it is set. The second frame checks that the
        // callback is not run again, and the flag is cleared so that the next pass's submarine
        // survives.
        ExplodeAllShots = 1;
        Frame(0.05f);
        Frame(0.05f);
        ExplodeAllShots = 0;
        break;
      case DAMAGE:
        UnitRecordOf(sub)->HitPoints = 0;
        ExplodeUnit(sub);
        break;
      case RESET:
        ResetLevelScene();
        break;
    }
    EXPECT_EQ(GameInstanceLive(sub, id), nullptr);
    // A level reset clears the level without destroying its actors.
    EXPECT_EQ(g_destroyed, road == RESET ? 0 : 1);
    EXPECT_EQ(CountInstances("LASGUN"), 0);
  }
}

// --- helicopter -------------------------------------------------------------

TEST_F(Actors, HeliOnTheGroundAndNamedPerLevel) {
  Ground(700.0f);
  // The height 1000000 puts the helicopter on the ground, while 3000 below is taken as it stands.
  const float p[3] = {0, 1000000.0f, -5000}, r[3] = {0, 0, 0};
  RX_OBI *a = CreateHeli(p, r);
  ASSERT_NE(a, nullptr);
  float box[6];
  int st = -1;
  RX_obi_inq_bound_world(a, box, &st);
  // The box holds a low and a high value per axis, so entries 2 and 3 are the y range. The origin
  // sits half the height above the ground at 700.
  EXPECT_NEAR(Y(a), 700.0f + (box[3] - box[2]) * 0.5f, 0.5f);
  const float q[3] = {500, 3000, -5000};
  RX_OBI *b = CreateHeli(q, r);
  EXPECT_FLOAT_EQ(Y(b), 3000.0f);
  char name[256] = "";
  RX_obi_inq_name(a, name);
  EXPECT_STREQ(name, "HELICO00");
  RX_obi_inq_name(b, name);
  EXPECT_STREQ(name, "HELICO01");
  // The numbering restarts although the first two helicopters still exist, so two objects now
  // share the name HELICO00.
  LevelLoadCount++;  // the next level starts again
  RX_OBI *c = CreateHeli(q, r);
  RX_obi_inq_name(c, name);
  EXPECT_STREQ(name, "HELICO00");
  ActorRecord *rec = UnitRecordOf(a);
  EXPECT_EQ(rec->HitPoints, 1000);
  EXPECT_EQ(rec->MaxHitPoints, 1000);
  EXPECT_EQ(rec->Damage, 1000);
  EXPECT_FLOAT_EQ(rec->Speed, 1500.0f);
  // The rotor spins.
  RX_OBI *rotor = HeliBlockOf(rec)->Rotor;
  ASSERT_NE(rotor, nullptr);
  float r0[3], r1[3];
  RX_obi_inq_rotation(rotor, r0);
  Frame(0.05f);
  RX_obi_inq_rotation(rotor, r1);
  EXPECT_NE(r0[1], r1[1]);
}

TEST_F(Actors, HeliParamsSkipMinusOne) {
  const float p[3] = {0, 3000, -5000};
  RX_OBI *h = CreateHeli(p, nullptr);
  ActorRecord *r = UnitRecordOf(h);
  AircraftBlock *b = &HeliBlockOf(r)->Air;
  struct Case {
    float speed;
    int strength;
    float interval, range;
    float want_speed;
    int want_strength;
    float want_interval, want_range;
  } cases[] = {
      {-1.0f, -1, -1.0f, -1.0f, 1500.0f, 1000, 2.0f, 20000.0f},
      {2800.0f, -1, -1.0f, -1.0f, 2800.0f, 1000, 2.0f, 20000.0f},
      {-1.0f, 2000, 1.5f, 30000.0f, 2800.0f, 2000, 1.5f, 30000.0f},
  };
  // The cases build on each other: the third passes -1 for speed and expects the 2800 set by the
  // second, so their order matters.
  for (const Case &c : cases) {
    SetHeliParams(h, c.speed, c.strength, c.interval, c.range);
    EXPECT_FLOAT_EQ(r->CruiseSpeed, c.want_speed);
    EXPECT_FLOAT_EQ(r->Speed, c.want_speed);
    EXPECT_EQ(r->HitPoints, c.want_strength);
    EXPECT_EQ(r->MaxHitPoints, c.want_strength);
    EXPECT_FLOAT_EQ(b->FireInterval, c.want_interval);
    EXPECT_FLOAT_EQ(b->FireRange, c.want_range);
  }
  // The player's vehicle is no helicopter, and the call reports that with -1.
  EXPECT_EQ(SetHeliParams(vehicle_, 1, 1, 1, 1), -1);
}

TEST_F(Actors, HeliFliesItsWaypointsAndHoversAtTheEnd) {
  const float p[3] = {0, 3000, -30000};
  RX_OBI *h = CreateHeli(p, nullptr);
  const Waypoint list[2] = {Travel(0, 3000, -36000), Travel(-4000, 3000, -36000)};
  SetHeliWaypoints(h, list, 2);
  float rot0[3], rot1[3];
  for (int i = 0; i < 100; i++) {
    RX_obi_inq_rotation(h, rot0);
    Frame(0.05f);
    RX_obi_inq_rotation(h, rot1);
    // The remainder brings the difference into the range -pi to pi. A yaw going from 3.13 to -3.12
    // differs by -6.25, which becomes a turn of about 0.03 instead of nearly a full circle.
    float turn = std::remainder(rot1[1] - rot0[1], 6.2831853f);
    EXPECT_LE(std::fabs(turn), 0.05f + 1e-4f);  // at most 1 rad/s
    EXPECT_FLOAT_EQ(rot1[0], 0.0f);             // no banking
    EXPECT_FLOAT_EQ(rot1[2], 0.0f);
  }
  // Both loops together last 10 s, enough for 15000 at speed 1500. The route is 6000 plus 4000,
  // which leaves time for the slow turn.
  for (int i = 0; i < 100; i++) Frame(0.05f);
  EXPECT_TRUE(HeliBlockOf(UnitRecordOf(h))->Hovering);
  float a[3], b[3];
  RX_obi_inq_position(h, a);
  for (int i = 0; i < 20; i++) Frame(0.05f);
  RX_obi_inq_position(h, b);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(a[k], b[k]);
}

TEST_F(Actors, HeliFiresWithinRangeAndCone) {
  struct Case {
    float distance, bearing;
    int fires;
  } cases[] = {{8000, 0.0f, 1}, {8000, 0.5f, 1}, {8000, 0.8f, 0}, {21000, 0.0f, 0}};
  // Each pass uses a new helicopter, so the 2 s fire interval of an earlier one can't hold back
  // the shot. The last case fails on distance alone: 21000 is beyond the default range of 20000.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance + c.bearing);
    const float p[3] = {0, 1000, 0};
    RX_OBI *h = CreateHeli(p, nullptr);  // hovering, facing -z
    // Heading 0 looks along -z and a positive bearing lies towards -x: 8000 at 0.5 rad puts the
    // player at about x -3835, z -7021.
    PlayerState.Position[0] = -c.distance * std::sin(c.bearing);
    PlayerState.Position[1] = 1000.0f;
    PlayerState.Position[2] = -c.distance * std::cos(c.bearing);
    // Missiles from earlier passes may still be in the scene, so only the difference counts.
    const int before = Missiles();
    Frame(0.05f);
    EXPECT_EQ(Missiles() - before, c.fires);  // level 4: the cone is 0.698
    RemoveObject(h);
  }
}

TEST_F(Actors, HeliKillAllExplodes) {
  const float p[3] = {0, 3000, -5000};
  RX_OBI *h = CreateHeli(p, nullptr);
  const uint32_t id = GameInstanceId(h);
  ExplodeAllShots = 1;
  Frame(0.05f);
  // The flag is global and would destroy the units of later tests if it stayed set.
  ExplodeAllShots = 0;
  EXPECT_EQ(GameInstanceLive(h, id), nullptr);
}

}  // namespace
