// Enemy launchers: Patriot missiles, gun and boat shells, projectiles from
// tubes and ring barrels, the ball weapon, the staged silo missile, and the
// beam model.

#include <gtest/gtest.h>

#include <cmath>

#include "g_beam.h"
#include "g_collide.h"
#include "g_launcher.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_public.h"
#include "r_public.h"
#include "game_start_public.h"
#include "weapon_test_support.h"

// Drives the enemy launch functions in a simulated world and checks what each call leaves behind:
// the returned object, its actor record, its placement, and the sounds and effects gathered in
// wlog. Time moves when a test calls Frame or adds to GameClock, so the checks between steps
// depend on the exact sums of those steps. The tests also share globals such as EnemyFireHold,
// TriggerCount and PlayerState, which is why some set or clear what they need first. The silo
// tests extend the common fixture with a launcher whose parts and clock start in a known state.
extern "C" unsigned char prlIsListNonEmpty(unsigned int list);

using weapon_test::Distance;
using weapon_test::RecordOf;
using weapon_test::wlog;

namespace {

const float kLevel[3] = {0, 0, 0};

class Launchers : public weapon_test::World {
 protected:
  // Puts a bare object into the main scene and attaches no actor record. The Patriot test relies
  // on that: a record found later must have come from the launch.
  RX_OBI *Instance(const char *definition, float x, float y, float z) {
    RX_OBI *o = nullptr;
    RX_obi_instance_by_name(definition, &o);
    RX_obi_set_position(o, x, y, z);
    RX_scn_add_object(MainScene, o);
    return o;
  }
};

TEST_F(Launchers, PatriotLaunchesAtMostOnceInAFifthOfASecond) {
  RX_OBI *launcher = Place("THING", 0, 0, -20000, 100);
  RX_OBI *m1 = Instance("MISSILE", 0, 100, -20000);
  RX_OBI *m2 = Instance("MISSILE", 50, 100, -20000);
  EXPECT_EQ(LaunchPatriotMissile(m1, launcher, 400, 0, 0), m1);
  // The clock is moved by hand, without Frame, so the launch interval passes while the missiles
  // stay where they are.
  GameClock += 0.1f;
  EXPECT_EQ(LaunchPatriotMissile(m2, launcher, 400, 0, 0), nullptr);
  EXPECT_EQ(RecordOf(m2), nullptr);  // still standing
  // Now 0.225 s after the first launch but only 0.125 s after the refusal. The launch succeeds, so
  // a refused attempt must not restart the interval.
  GameClock += 0.125f;
  EXPECT_EQ(LaunchPatriotMissile(m2, launcher, 400, 0.5f, 0), m2);
  // A quarter second is longer than the interval, so the refusal that follows can only be due to
  // m1 already being in flight.
  GameClock += 0.25f;
  EXPECT_EQ(LaunchPatriotMissile(m1, launcher, 400, 0, 0), nullptr);  // already flying
  ActorRecord *r = RecordOf(m1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Behaviour.Shot.Kind, ACTOR_KIND_HOMING_MISSILE);
  EXPECT_FLOAT_EQ(r->Speed, 1500.0f);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 6000.0f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.Range, 25000.0f);
  // m1 was launched with a rate of 0 and gets 0.9 in its place; m2 asked for 0.5 and keeps it.
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.PitchRate, 0.9f);
  EXPECT_FLOAT_EQ(RecordOf(m2)->Behaviour.Shot.PitchRate, 0.5f);
  EXPECT_EQ(r->Damage, 400);
  EXPECT_EQ(r->Behaviour.Shot.Target, vehicle_);
  // Four attempts, two launches: one explosion, one smoke and one trail for each success, and
  // nothing for a refusal.
  EXPECT_EQ(wlog.Count("explosion"), 2);
  EXPECT_EQ(wlog.Count("smoke"), 2);
  EXPECT_EQ(wlog.trails, 2);
}

// The homing missile closes on the player, turning at most 0.9 rad/s.
TEST_F(Launchers, HomingMissileTurnsTowardThePlayer) {
  RX_OBI *launcher = Place("THING", 0, 0, -20000, 100);
  RX_OBI *m = Instance("MISSILE", 10000, 1000, -10000);
  ASSERT_EQ(LaunchPatriotMissile(m, launcher, 400, 0, 0), m);
  float at[3], rot0[3], rot1[3];
  RX_obi_inq_position(m, at);
  const float start = Distance(at, PlayerState.Position);
  for (int i = 0; i < 40; i++) {
    RX_obi_inq_rotation(m, rot0);
    Frame(0.05f);
    RX_obi_inq_rotation(m, rot1);
    float turn = rot1[1] - rot0[1];
    // Folds the yaw difference into -pi to pi. Without it a missile crossing from just under pi to
    // just over -pi would seem to have turned almost a full circle. The limit per frame is 0.9 *
    // 0.05 = 0.045 rad, plus a small rounding allowance.
    turn = std::remainder(turn, 2.0f * 3.14159265f);
    ASSERT_LE(std::fabs(turn), 0.9f * 0.05f + 1e-4f);
  }
  RX_obi_inq_position(m, at);
  // The 40 frames of 0.05 s make 2 s of flight, in which the distance must shrink by more than
  // 3000 units.
  EXPECT_LT(Distance(at, PlayerState.Position), start - 3000.0f);
}

TEST_F(Launchers, GunAndBoatShellsUnderTheHoldFlag) {
  RX_OBI *enemy = Place("THING", 0, 0, -20000, 100);
  const float at[3] = {0, 500, 0};
  // The hold flag stops gun shells from either shooter, but boat shells only from the enemy: with
  // the flag set, vehicle_ still gets its boat shell.
  struct Case {
    bool gun;
    RX_OBI *shooter;
    int hold;
    bool made;
  } cases[] = {{true, vehicle_, 1, false}, {true, enemy, 1, false}, {true, enemy, 0, true},
               {false, vehicle_, 1, true}, {false, enemy, 1, false}, {false, enemy, 0, true}};
  for (const Case &c : cases) {
    EnemyFireHold = c.hold;
    // Emptied for each case, so that the size check below counts this shot's sound alone.
    wlog.sounds.clear();
    RX_OBI *s = c.gun ? FireGunBullet(at, kLevel, c.shooter, 57000, 200000, 20000, "MORTAR2", 1000)
                      : FireBoatBullet(at, kLevel, c.shooter, 12000, 30000, 400, "MORTAR2", 1000);
    EXPECT_EQ(s != nullptr, c.made) << c.gun << c.hold;
    if (!s) continue;
    ASSERT_EQ(wlog.sounds.size(), 1u);
    EXPECT_FLOAT_EQ(wlog.sounds[0].range, c.gun ? 200000.0f : 30000.0f);
    EXPECT_EQ(RecordOf(s)->Behaviour.Shot.Kind, ACTOR_KIND_BULLET);
    EXPECT_EQ(RecordOf(s)->Damage, c.gun ? 20000 : 400);
  }
  // A gun shell makes the big splash in water.
  EnemyFireHold = 0;
  const float down[3] = {-1.2f, 0, 0};
  const float low[3] = {0, 30, 0};
  FireGunBullet(low, down, enemy, 1000, 0, 1, nullptr, 0);
  // Stops at the first splash, or after 0.1 s without one, in which case the count below fails.
  for (int i = 0; i < 10 && !wlog.Count("big_splash"); i++) Frame(0.01f);
  ASSERT_EQ(wlog.Count("big_splash"), 1);
  EXPECT_NEAR(wlog.Last("big_splash")->point[1], -1.0f, 1e-3);
}

TEST_F(Launchers, ProjectilesByModelAndTorpedoesUnderWater) {
  RX_OBI *enemy = Place("THING", 0, 0, -20000, 100);
  // One start point above the water and one below it. With no model name given, the start point
  // decides between MISSILE and TORPEDO.
  const float at[3] = {0, 500, 0}, wet[3] = {0, -500, 0};
  const float scale[3] = {2, 2, 2};
  RX_OBI *k = LaunchProjectile(at, kLevel, enemy, vehicle_, scale, 7000, 25000, 300, 0.3f, 0.3f,
                               "MISL_KORVATE");
  ASSERT_NE(k, nullptr);
  RX_OBD *d = nullptr;
  char name[256] = "";
  RX_obi_inq_definition(k, &d);
  RX_obd_inq_name(d, name);
  EXPECT_STREQ(name, "MISL_KORVATE");
  ActorRecord *r = RecordOf(k);
  // It leaves at half its cruise speed: 7000 / 2 = 3500.
  EXPECT_FLOAT_EQ(r->Speed, 3500.0f);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 7000.0f);
  EXPECT_EQ(r->Behaviour.Shot.Kind, ACTOR_KIND_MISSILE);
  float s[3];
  RX_obi_inq_scale(k, s);
  EXPECT_FLOAT_EQ(s[0], 2.0f);
  EXPECT_EQ(wlog.sounds.back().name, "MISSIL05");
  RX_OBI *t = LaunchProjectile(wet, kLevel, enemy, vehicle_, nullptr, 7000, 0, 300, 0, 0, nullptr);
  RX_obi_inq_definition(t, &d);
  RX_obd_inq_name(d, name);
  EXPECT_STREQ(name, "TORPEDO");
  EXPECT_EQ(wlog.sounds.back().name, "TORPEDO");
  // A turn rate of 0 was passed, so this is the rate the launcher fills in for a torpedo.
  EXPECT_FLOAT_EQ(RecordOf(t)->Behaviour.Shot.YawRate, 0.8f);
  RX_OBI *plain = LaunchProjectile(at, kLevel, enemy, nullptr, nullptr, 7000, 0, 300, 0, 0, nullptr);
  RX_obi_inq_definition(plain, &d);
  RX_obd_inq_name(d, name);
  EXPECT_STREQ(name, "MISSILE");
}

TEST_F(Launchers, TubeOffsetsInTheLaunchersFrame) {
  RX_OBI *l = Place("THING", 1000, 2000, 3000, 100);
  RX_obi_set_position(l, 1000, 2000, 3000);
  RX_obi_set_scale(l, 2.0f, 1.0f, 0.5f);
  // Bit 0 of the tube number gives the sign of y and bit 1 the sign of z, while x is the same for
  // all four. Tube 2, binary 10, is therefore at -130 and +1625.
  struct Case {
    int tube;
    float x, y, z;
  } cases[] = {{0, -360, -130, -1625}, {1, -360, 130, -1625}, {2, -360, -130, 1625},
               {3, -360, 130, 1625}};
  for (const Case &c : cases) {
    RX_OBI *m = LaunchFromTube(l, c.tube, vehicle_, 4000, 25000, 650, 0.9f);
    ASSERT_NE(m, nullptr) << c.tube;
    float p[3];
    RX_obi_inq_position(m, p);
    EXPECT_NEAR(p[0], 1000 + c.x, 1e-2) << c.tube;
    EXPECT_NEAR(p[1], 2000 + c.y, 1e-2) << c.tube;
    EXPECT_NEAR(p[2], 3000 + c.z, 1e-2) << c.tube;
  }
  // Tubes run from 0 to 3; the first number past them launches nothing.
  EXPECT_EQ(LaunchFromTube(l, 4, vehicle_, 4000, 25000, 650, 0.9f), nullptr);
  // A launcher turned half round puts tube 0 on the other side.
  RX_obi_set_rotation(l, 0, 3.14159265f, 0);
  RX_OBI *m = LaunchFromTube(l, 0, vehicle_, 4000, 25000, 650, 0.9f);
  float p[3];
  RX_obi_inq_position(m, p);
  // Half a turn about y negates x and z, so tube 0's -360 and -1625 become +360 and +1625.
  EXPECT_NEAR(p[0], 1000 + 360, 0.1);
  EXPECT_NEAR(p[2], 3000 + 1625, 0.1);
}

TEST_F(Launchers, RingBarrelsFiveSectionsTwoBarrelsEach) {
  RX_OBI *ring = Place("THING", 0, 5000, -20000, 100);
  RX_obi_set_position(ring, 0, 5000, -20000);
  const float centre[3] = {0, 5000, -20000};
  // All ten muzzle points are kept, because the spacing checks below compare barrels of different
  // sections.
  float points[10][3];
  for (int b = 0; b < 10; b++) {
    RX_OBI *m = FireRingSection(ring, b, vehicle_, 600, 4000, 25000, 650, 0.9f);
    ASSERT_NE(m, nullptr);
    RX_obi_inq_position(m, points[b]);
    EXPECT_NEAR(Distance(points[b], centre), 600.0f, 0.05f);
    float r[3];
    RX_obi_inq_rotation(m, r);
    EXPECT_NEAR(r[1], 3.14159265f, 1e-5);  // the ring's yaw turned half round
  }
  // Two points on a circle of radius r, an angle a apart, are 2 r sin(a / 2) from each other. With
  // r = 600, 0.12 rad gives about 72 units and 72 degrees about 705.
  for (int s = 0; s < 5; s++) {
    // Two barrels 0.12 rad apart; sections 72 degrees apart.
    EXPECT_NEAR(Distance(points[2 * s], points[2 * s + 1]), 2 * 600 * std::sin(0.06f), 0.05f);
    // The modulo closes the ring: section 4 is compared with section 0.
    const int n = (s + 1) % 5;
    EXPECT_NEAR(Distance(points[2 * s], points[2 * n]), 2 * 600 * std::sin(3.14159265f / 5), 0.1f);
  }
  EXPECT_EQ(FireRingSection(ring, 10, vehicle_, 600, 4000, 25000, 650, 0.9f), nullptr);
}

TEST_F(Launchers, BallChargesThenHomes) {
  RX_OBI *ring = Place("THING", 0, 0, -90000, 100);
  const float at[3] = {0, 1000, -8000};
  RX_OBI *ball = FireBall(at, 2.0f, ring, vehicle_, 3.0f, 2000, 1500, 1.1f, 1.1f, 22500);
  ASSERT_NE(ball, nullptr);
  ActorRecord *r = RecordOf(ball);
  EXPECT_EQ(r->Behaviour.Shot.Kind, 0x20000004u);
  EXPECT_FLOAT_EQ(r->Speed, 1000.0f);
  EXPECT_EQ(BallBlockOf(r)->CallerWord, 22500);
  EXPECT_EQ(wlog.sounds.back().name, "BALL");
  // The playing rate varies from shot to shot, so only its band is checked: from 17050 up to, but
  // not including, 27050.
  EXPECT_GE(wlog.sounds.back().hertz, 22050.0f - 5000.0f);
  EXPECT_LT(wlog.sounds.back().hertz, 22050.0f + 5000.0f);
  float p0[3], p1[3], s[3];
  RX_obi_inq_position(ball, p0);
  // 19 frames of 0.1 s reach 1.9 s, still inside the 2 s charge.
  for (int i = 0; i < 19; i++) {
    Frame(0.1f);
    RX_obi_inq_scale(ball, s);
    EXPECT_GE(s[0], 3.0f);  // pulsing about its base
  }
  RX_obi_inq_position(ball, p1);
  EXPECT_EQ(Distance(p0, p1), 0.0f);  // charging in place
  // Brings the total to 2.025 s. A step of 0.1 would land on 2 s itself, where rounding in the
  // summed clock could leave the charge unfinished.
  Frame(0.125f);                      // the charge ends
  RX_obi_inq_scale(ball, s);
  EXPECT_FLOAT_EQ(s[0], 3.0f);
  Frame(0.05f);
  // One frame adds 18000 * 0.05 = 900, giving 1900. The frame that ended the charge added no
  // speed.
  EXPECT_NEAR(r->Speed, 1000.0f + 18000.0f * 0.05f, 0.5f);
  Frame(0.05f);
  // Another 900 would make 2800, so the speed is held at the cruise speed of 2000.
  EXPECT_FLOAT_EQ(r->Speed, 2000.0f);
  RX_obi_inq_position(ball, p1);
  EXPECT_LT(Distance(p1, PlayerState.Position), Distance(p0, PlayerState.Position));
  // Without a charge it flies at once with "BALL2".
  RX_OBI *quick = FireBall(at, 0.0f, ring, vehicle_, 3.0f, 2000, 1500, 1.1f, 1.1f, 0);
  EXPECT_EQ(wlog.sounds.back().name, "BALL2");
  EXPECT_EQ(wlog.sounds.back().priority, 5);
  RX_obi_inq_position(quick, p0);
  Frame(0.05f);
  RX_obi_inq_position(quick, p1);
  EXPECT_GT(Distance(p0, p1), 0.0f);
}

TEST_F(Launchers, BallInWaterHalvesItsSpeed) {
  RX_OBI *ring = Place("THING", 0, 0, -90000, 100);
  const float at[3] = {0, 20, -3000};
  const float below[3] = {0, -3000, -3000};
  // Straight below the ball, so that homing on it takes the ball down through the water surface.
  RX_OBI *target = Place("THING", 0, -3000, -3000, 10);
  RX_OBI *ball = FireBall(at, 0.0f, ring, target, 1.0f, 2000, 10, 3.0f, 3.0f, 0);
  ActorRecord *r = RecordOf(ball);
  // Runs until the cruise speed changes, for 2 s at most. The exact comparison works because the
  // value stays as launched until the water halves it.
  for (int i = 0; i < 40 && r->CruiseSpeed == 2000.0f; i++) Frame(0.05f);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 1000.0f);
  EXPECT_FLOAT_EQ(wlog.Last("small_splash")->size, 1.0f);
  (void)below;
}

TEST_F(Launchers, BallTestsItsLastWayBeforeItsRangeEndsIt) {
  CollideHooks.Explode = [](RX_OBI *, int, int, int, int) { return 1; };
  RX_OBI *ring = Place("THING", 0, 0, -90000, 100);
  RX_OBI *target = Place("THING", 0, 1000, -2500, 100);
  const float at[3] = {0, 1000, -1500};
  RX_OBI *ball = FireBall(at, 0.0f, ring, target, 1.0f, 2000, 10, 1.1f, 1.1f, 0);
  ASSERT_NE(ball, nullptr);
  ActorRecord *r = RecordOf(ball);
  // Leaves one unit of range, so the next frame's flight is certain to use it up.
  r->Behaviour.Shot.Distance = r->Behaviour.Shot.Range - 1.0f;
  // One long frame flies it 2000 units, through the target and past its
  // range: the way is tested before the ball ends.
  Frame(1.0f);
  EXPECT_EQ(CountInstances("MFB"), 0);
  const weapon_test::Effect *e = wlog.Last("explosion");
  ASSERT_NE(e, nullptr);
  // The blast must be at the point of contact, 900 units from the start, and not where the 2000
  // unit step would have ended.
  EXPECT_NEAR(e->point[2], -2400.0f, 0.01f);  // the box's near face
}

// Fixture with a silo that has its own actor record and a launcher with four parts, all in state
// 0, and four launches left.
class Silo : public Launchers {
 protected:
  void SetUp() override {
    Launchers::SetUp();
    // Starting from zero makes the stage times in the tests plain sums of their frame steps.
    GameClock = PreviousGameClock = 0.0f;
    silo_ = Place("THING", 0, 0, -30000, 100);
    RX_obi_set_position(silo_, 1000, 0, -30000);
    RX_obi_set_scale(silo_, 1.0f, 2.0f, 1.0f);
    ActorRecord *r = NewActorRecord();
    // The running sequence needs this record: when it disappears, the missile is blown up, as a
    // test below shows.
    RX_obi_set_user_data(silo_, ACTOR_RECORD_SIZE, r);
    for (int i = 0; i < 4; i++) {
      RX_OBI *p = Place("PART", 0, 0, 0, 1);
      RX_obi_set_state(p, 0);
      // Pointer and id are stored together, so that a later use can tell a live instance from one
      // that has been freed.
      GameKeepInstance(&launcher_.Parts[i], &launcher_.PartIds[i], p);
    }
    GameKeepInstance(&launcher_.Silo, &launcher_.SiloId, silo_);
    launcher_.LaunchesLeft = 4;
  }
  // Gives -1 if the query writes nothing, which matches neither of the states the tests expect, 0
  // and 1.
  int State(int index) {
    int s = -1;
    RX_obi_inq_state(launcher_.Parts[index], &s);
    return s;
  }
  // Finds the missile by name, since the sequence creates it itself and hands no pointer back.
  // Null until that stage is reached.
  RX_OBI *Missile() {
    int index = -1;
    RegistryEntry *e = FindObjectByName("ICBM", &index);
    return e ? e->Object : nullptr;
  }
  RX_OBI *silo_ = nullptr;
  SiloLauncher launcher_{};
};

TEST_F(Silo, AbsentPartDoesNothing) {
  EXPECT_EQ(StartMissileSequence(silo_, &launcher_, 5), 0);
  EXPECT_EQ(StartMissileSequence(silo_, &launcher_, -1), 0);
  EXPECT_EQ(StartMissileSequence(silo_, nullptr, 0), 0);
  // A refused start must not leave a trigger behind to run later.
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(Silo, StagesOnTheClock) {
  ASSERT_EQ(StartMissileSequence(silo_, &launcher_, 3), 1);
  Frame(0.25f);
  EXPECT_EQ(State(3), 0);
  Frame(0.25f);  // 0.5 s: the part shows
  EXPECT_EQ(State(3), 1);
  EXPECT_EQ(Missile(), nullptr);
  Frame(0.0625f);  // the missile appears
  RX_OBI *m = Missile();
  ASSERT_NE(m, nullptr);
  float p[3], r[3];
  RX_obi_inq_position(m, p);
  RX_obi_inq_rotation(m, r);
  // Index 3: the second pair's offset 1150 along, the odd side -124.
  EXPECT_NEAR(p[0], 1000 - 124, 1e-2);
  EXPECT_NEAR(p[2], -30000 + 1150, 1e-2);
  // A quarter turn of pitch: the missile stands upright in the silo.
  EXPECT_FLOAT_EQ(r[0], 3.14159265f / 2);
  EXPECT_EQ(wlog.sounds.back().name, "DIE1");
  EXPECT_FLOAT_EQ(wlog.sounds.back().hertz, 14000.0f);
  // Rise over 1.4 s (difficulty 1): 0.84 s to 251, 0.252 s more to 276,
  // 0.308 s more to 264, times the silo's y scale 2.
  struct Rise {
    // Each height is the stage's value times 2. The first step is half of the 0.84 s stage, so 251
    // / 2 * 2 = 251; the stage ends at 251 * 2 = 502, then come 276 * 2 = 552 and 264 * 2 = 528.
    float dt, height;
  } rises[] = {{0.42f, 251.0f}, {0.42f, 502.0f}, {0.252f, 552.0f}, {0.308f, 528.0f}};
  for (const Rise &s : rises) {
    Frame(s.dt);
    RX_obi_inq_position(m, p);
    EXPECT_NEAR(p[1], s.height, 0.5f) << s.dt;
  }
  Frame(0.0625f);  // the rise is over: the wait of 1 s starts
  // Only 0.9375 s of the wait has passed here; the next step makes it 1.0625 s.
  Frame(0.9375f);
  Frame(0.125f);  // the wait is over
  // Again short of a full second, which is why the kind is still 0; the 0.25 s step after it goes
  // past.
  Frame(0.875f);
  EXPECT_EQ(RecordOf(m)->Behaviour.Shot.Kind, 0u);  // not launched yet
  Frame(0.25f);  // a second later it leaves
  ActorRecord *rec = RecordOf(m);
  EXPECT_EQ(rec->Behaviour.Shot.Kind, ACTOR_KIND_NUKE_MISSILE);
  EXPECT_FLOAT_EQ(rec->CruiseSpeed, 2500.0f);
  EXPECT_FLOAT_EQ(rec->Behaviour.Shot.Range, 35000.0f);
  EXPECT_FLOAT_EQ(rec->Behaviour.Shot.BlastRadius, 2500.0f);
  EXPECT_FLOAT_EQ(rec->Behaviour.Shot.PitchRate, 1.05f);
  EXPECT_FLOAT_EQ(rec->WaterFactor, 2.0f);
  EXPECT_EQ(rec->Damage, 30000);
  EXPECT_EQ(rec->Behaviour.Shot.Target, vehicle_);
  EXPECT_EQ(TriggerCount, 1);  // the sequence ended; the missile's water trigger
  Frame(0.5f);
  float q[3];
  RX_obi_inq_position(m, q);
  // p still holds the last position read during the rise, at a height of about 528.
  EXPECT_GT(q[1], p[1]);  // flying up and out
  // Its end: the silo moves on and the blast goes off.
  RemoveObject(m);
  EXPECT_EQ(State(3), 0);
  EXPECT_EQ(launcher_.LaunchesLeft, 3);
}

TEST_F(Silo, MissileBlowsUpWhenTheSiloIsGone) {
  ASSERT_EQ(StartMissileSequence(silo_, &launcher_, 0), 1);
  Frame(0.5f);
  Frame(0.1f);
  RX_OBI *m = Missile();
  ASSERT_NE(m, nullptr);
  // Taken while the missile is alive. The pointer alone could not prove later that this instance
  // is gone.
  const uint32_t id = GameInstanceId(m);
  Place("THING", 1124, 0, -31699, 100);  // near the missile: takes the blast
  void *record = nullptr;
  int size = 0;
  // The order matters: the record's address is read first, then detached from the silo, then
  // freed. Otherwise it would leak, or the silo would keep a pointer to freed memory.
  RX_obi_inq_user_data(silo_, &size, &record);
  RX_obi_set_user_data(silo_, 0, nullptr);  // the silo loses its record
  R_free(record);
  Frame(0.1f);
  EXPECT_EQ(GameInstanceLive(m, id), nullptr);
  EXPECT_GE(HitEventCount, 1);
  // The sequence ends along with its missile and leaves no trigger waiting.
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(Launchers, BeamModelDefinitionAndDefaults) {
  EXPECT_EQ(BuildBeamModel(nullptr, 6, nullptr, nullptr), -1);
  EXPECT_EQ(BuildBeamModel("RING_LASER", 2, nullptr, nullptr), -1);
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name("RING_LASER", &d);
  // The refused build must not have registered a definition under that name.
  EXPECT_EQ(d, nullptr);
  EXPECT_FLOAT_EQ(BeamDefaultCore[0], 1.0f);
  EXPECT_FLOAT_EQ(BeamDefaultCore[3], 0.1f);
  EXPECT_FLOAT_EQ(BeamDefaultGlow[1], 0.5f);
  EXPECT_FLOAT_EQ(BeamDefaultGlow[3], 0.4f);
  const float core[4] = {0.1f, 0.1f, 1.0f, 0.1f}, glow[4] = {0.2f, 0.5f, 1.0f, 0.4f};
  ASSERT_EQ(BuildBeamModel("LGN_LASER", 6, core, glow), 0);
  ASSERT_EQ(RX_obd_inq_by_name("LGN_LASER", &d), 0);
  ASSERT_NE(d, nullptr);
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(d, &o), 0);
  uint32_t list = 0;
  ASSERT_EQ(RXK_obi_inq_list_prl(o, &list), 0);
  // A definition alone proves little; the instance must also have something to draw.
  EXPECT_TRUE(prlIsListNonEmpty(list));
  // Asking again keeps the definition that exists.
  EXPECT_EQ(BuildBeamModel("LGN_LASER", 12, nullptr, nullptr), 0);
  // Comparing pointers shows that the second call, despite its different arguments, did not
  // replace the first definition.
  RX_OBD *again = nullptr;
  RX_obd_inq_by_name("LGN_LASER", &again);
  EXPECT_EQ(again, d);
  // This instance was never added to a scene, so the test frees it itself.
  RX_obi_free(o);
}

}  // namespace
