// Shots: the creator rule, the creators' records, the flight (speed ramp,
// turn limits, hit test every second frame, range end), hits, near misses,
// deflection and water.

#include <gtest/gtest.h>

#include <cmath>

#include "fe_public.h"
#include "fe_radar.h"
#include "fe_switch_public.h"
#include "g_collide.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "g_weapon_local.h"
#include "weapon_test_support.h"

using weapon_test::Distance;
using weapon_test::wlog;
using weapon_test::RecordOf;

namespace {

const float kAt[3] = {0, 1000, 0};
const float kLevel[3] = {0, 0, 0};  // pitch, yaw, roll: flying toward -z

class Shots : public weapon_test::World {};

TEST_F(Shots, CreatorRuleGatesEveryShooter) {
  RX_OBI *enemy = Place("THING", 5000, 0, 5000);
  struct Case {
    int enabled, hold;
    bool player, other;
  } cases[] = {{1, 0, true, true}, {1, 1, true, false}, {0, 0, false, false}, {0, 1, false, false}};
  for (const Case &c : cases) {
    PlayerState.WeaponsEnabled = c.enabled;
    EnemyFireHold = c.hold;
    EXPECT_EQ(SpawnBullet(kAt, kLevel, vehicle_, 1000, 0, 10, nullptr, 0) != nullptr, c.player);
    EXPECT_EQ(SpawnBullet(kAt, kLevel, enemy, 1000, 0, 10, nullptr, 0) != nullptr, c.other);
    EXPECT_EQ(FireMissile(kAt, kLevel, enemy, nullptr, 1000, 0, 10, 0, 0) != nullptr, c.other);
    EXPECT_EQ(FirePlasma(enemy, kAt, kLevel, nullptr, nullptr, 1000, 10, 0, 0, 0, nullptr, 0) !=
                  nullptr,
              c.other);
    EXPECT_EQ(CreateProjectile("VEA_LASER", kAt, kLevel, enemy, nullptr, 10, 1, 100, 1, -1, 0) !=
                  nullptr,
              c.other);
  }
  // An unknown model makes no shot and leaks nothing.
  PlayerState.WeaponsEnabled = 1;
  EnemyFireHold = 0;
  LevelRecord saved = LevelTable[4];
  EXPECT_EQ(PlaceShot("NO_SUCH_MODEL", NewActorRecord(), kAt, kLevel, ShotFlight), nullptr);
  LevelTable[4] = saved;
}

TEST_F(Shots, BulletRecordAndSound) {
  RX_OBI *b = SpawnBullet(kAt, kLevel, vehicle_, 27000, 0, 77, "MGUN02", 1000);
  ASSERT_NE(b, nullptr);
  ActorRecord *r = RecordOf(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Behaviour.Shot.Kind, ACTOR_KIND_BULLET);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.Range, 25000.0f);  // 0 means the default
  EXPECT_FLOAT_EQ(r->Speed, 27000.0f);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 27000.0f);
  EXPECT_EQ(r->Damage, 77);
  int tag = 0;
  RX_obi_inq_user_tag(b, &tag);
  EXPECT_EQ(tag, GAME_TAG_NOT_SOLID);
  int index = -1;
  EXPECT_EQ(FindTriggerByObject(b, &index), 1);  // its water-entry trigger
  EXPECT_EQ(Triggers[index].Type, 3u);
  ASSERT_EQ(wlog.sounds.size(), 1u);
  EXPECT_EQ(wlog.sounds[0].name, "MGUN02");
  EXPECT_GE(wlog.sounds[0].hertz, 22050.0f - 1000.0f);
  EXPECT_LT(wlog.sounds[0].hertz, 22050.0f + 1000.0f);
  // Under water the muzzle plays the torpedo sound.
  const float wet[3] = {0, -500, 0};
  SpawnBullet(wet, kLevel, vehicle_, 27000, 0, 77, "MGUN02", 1000);
  EXPECT_EQ(wlog.sounds.back().name, "TORPEDO");
}

// The spread: muzzle 25 below with +-2 in y and z, aim +-2/250 rad.
TEST_F(Shots, BulletSpreadFromTheSeededGenerator) {
  for (uint32_t seed : {1u, 2u, 99u}) {
    PLAT_srand(seed);
    int draws[4];
    for (int &d : draws) d = PLAT_rand() % 5 - 2;
    PLAT_srand(seed);
    RX_OBI *b = FireBullet(kAt, kLevel, vehicle_, 27000, 0, 1, nullptr, 0);
    ASSERT_NE(b, nullptr);
    float p[3], r[3];
    RX_obi_inq_position(b, p);
    RX_obi_inq_rotation(b, r);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[1], 1000.0f - 25.0f + float(draws[0]));
    EXPECT_FLOAT_EQ(p[2], float(draws[1]));
    EXPECT_FLOAT_EQ(r[0], float(draws[2]) / 250.0f);
    EXPECT_FLOAT_EQ(r[1], float(draws[3]) / 250.0f);
  }
}

TEST_F(Shots, MissilesAlternateSidesAndStartSlow) {
  const float yaw90[3] = {0, 1.5707964f, 0};
  struct Case {
    bool nuke;
    const float *rot;
    float dx, dz;
  } cases[] = {{false, kLevel, 140, 0}, {false, kLevel, -140, 0}, {false, yaw90, 0, -140},
               {true, kLevel, 140, 0},  {true, kLevel, -140, 0}};
  for (const Case &c : cases) {
    RX_OBI *m = c.nuke ? FireNukeMissile(kAt, c.rot, vehicle_, nullptr, 7000, 0, 5, 0, 0)
                       : FireMissile(kAt, c.rot, vehicle_, nullptr, 8000, 0, 5, 0, 0);
    ASSERT_NE(m, nullptr);
    float p[3];
    RX_obi_inq_position(m, p);
    EXPECT_NEAR(p[0], c.dx, 1e-3);
    EXPECT_NEAR(p[1], 975.0f, 1e-3);
    EXPECT_NEAR(p[2], c.dz, 1e-3);
    ActorRecord *r = RecordOf(m);
    const ActorShotBlock &s = r->Behaviour.Shot;
    EXPECT_FLOAT_EQ(r->Speed, c.nuke ? 3500.0f : 1600.0f);
    EXPECT_EQ(s.Kind, c.nuke ? ACTOR_KIND_NUKE_MISSILE : ACTOR_KIND_MISSILE);
    EXPECT_FLOAT_EQ(s.PitchRate, c.nuke ? 0.3f : 0.8f);
    EXPECT_FLOAT_EQ(s.BlastRadius, c.nuke ? 5000.0f : 0.0f);
    EXPECT_FLOAT_EQ(r->WaterFactor, c.nuke ? 2.0f : 0.0f);
    EXPECT_NE(r->Attachment[0], nullptr);  // the trail
  }
  EXPECT_EQ(wlog.trails, 5);
  EXPECT_EQ(wlog.sounds.back().name, "MISSIL05");
  // SetProjectileParams: -1 keeps a value, a null target keeps the target.
  RX_OBI *t = Place("THING", 0, 0, -90000);
  RX_OBI *m = FireMissile(kAt, kLevel, vehicle_, t, 8000, 0, 5, 0, 0);
  SetProjectileParams(m, 2.9f, -1, 1.2f, -1, nullptr);
  ActorRecord *r = RecordOf(m);
  EXPECT_FLOAT_EQ(r->WaterFactor, 2.9f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.Range, 25000.0f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.PitchRate, 1.2f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.YawRate, 0.8f);
  EXPECT_EQ(r->Behaviour.Shot.Target, t);
  EXPECT_EQ(SetProjectileParams(vehicle_, 1, 1, 1, 1, nullptr), -1);  // no record
}

TEST_F(Shots, SpeedRampsTowardCruiseAndTheRangeEndsTheShot) {
  RX_OBI *m = FireMissile(kAt, kLevel, vehicle_, nullptr, 8000, 30000, 5, 0, 0);
  ActorRecord *r = RecordOf(m);
  float before[3];
  RX_obi_inq_position(m, before);
  Frame(0.1f);  // 1600 + 800
  EXPECT_NEAR(r->Speed, 2400.0f, 0.05f);
  float after[3];
  RX_obi_inq_position(m, after);
  EXPECT_NEAR(before[2] - after[2], 240.0f, 0.05f);  // forward is -z
  EXPECT_NEAR(after[0], before[0], 1e-3);
  Frame(1.0f);  // capped at the cruise speed
  EXPECT_FLOAT_EQ(r->Speed, 8000.0f);
  Frame(0.0f);  // a frame without time moves nothing
  EXPECT_NEAR(r->Behaviour.Shot.Distance, 240.0f + 8000.0f, 0.1f);
  EXPECT_EQ(CountInstances("MISSILE"), 1);
  Frame(2.7f);  // 8240 + 21600 is not past 30000
  EXPECT_EQ(CountInstances("MISSILE"), 1);
  Frame(0.1f);  // past 30000: gone
  EXPECT_EQ(CountInstances("MISSILE"), 0);
  EXPECT_EQ(HitEventCount, 0);  // no blast radius: no blast
}

TEST_F(Shots, NukeMissileBlastsAtTheEndOfItsRange) {
  const float away[3] = {0, 1000, -60000};  // the player is out of the blast
  RX_OBI *n = FireNukeMissile(away, kLevel, vehicle_, nullptr, 10000, 1000, 3000, 0, 0);
  ASSERT_NE(n, nullptr);
  // Beside the way flown (140, 975, -60000 .. -64500), inside the blast of
  // radius 5000.
  Place("THING", 640, 975, -64500, 100);
  Frame(0.5f);  // speed 5000 + 4000 = 9000: 4500 > 1000
  EXPECT_EQ(CountInstances("MISLNUKE"), 0);
  ASSERT_EQ(HitEventCount, 1);
  EXPECT_EQ(HitEvents[0].Kind, ACTOR_KIND_NUKE_MISSILE);
  // 500 from the centre of a blast of radius 5000: w = 0.1.
  EXPECT_NEAR(HitEvents[0].Delay, 1.5f * 0.1f, 1e-4);
  EXPECT_NEAR(HitEvents[0].Damage, 1500.0f + 1500.0f * 0.9f, 0.5f);
}

TEST_F(Shots, TurnsAreLimitedAndATargetOnTheShotKeepsTheHeading) {
  RX_OBI *side = Place("THING", 20000, 975, 0, 10);  // due +x: yaw -pi/2 is wanted
  RX_OBI *m = FireMissile(kAt, kLevel, vehicle_, side, 8000, 0, 5, 0.5f, 0.25f);
  float r0[3], r1[3];
  RX_obi_inq_rotation(m, r0);
  Frame(0.2f);
  RX_obi_inq_rotation(m, r1);
  EXPECT_NEAR(r1[1] - r0[1], -0.25f * 0.2f, 1e-5);  // yaw limit 0.25 rad/s
  EXPECT_NEAR(r1[0], 0.0f, 1e-5);                   // level with it: no pitch
  // A homing missile whose target's centre is where it stands keeps its
  // heading.
  RX_OBI *h = FireMissile(kAt, kLevel, vehicle_, nullptr, 8000, 0, 5, 1, 1);
  float p[3];
  RX_obi_inq_position(h, p);
  RX_OBI *on = Place("GHOST_TARGET", p[0], p[1], p[2], 10, GAME_TAG_NOT_SOLID);
  SetProjectileParams(h, -1, -1, -1, -1, on);
  RX_obi_set_position(h, p[0], p[1], p[2]);
  ActorRecord *hr = RecordOf(h);
  hr->Behaviour.Shot.LastStepTime = GameClock - 0.1f;  // step at once, before it moves
  RX_obi_inq_rotation(h, r0);
  ShotFlight(h, hr);
  RX_obi_inq_rotation(h, r1);
  EXPECT_FLOAT_EQ(r1[0], r0[0]);
  EXPECT_FLOAT_EQ(r1[1], r0[1]);
  EXPECT_TRUE(std::isfinite(r1[0]) && std::isfinite(r1[1]));
}

TEST_F(Shots, HitTestEverySecondFrameCoversTheWholeWay) {
  const float clear[3] = {0, 5000, 0};  // away from the vehicle
  RX_OBI *b = SpawnBullet(clear, kLevel, vehicle_, 1000, 100000, 5, nullptr, 0);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 7; i++) Frame(0.1f);
  // Frames 1, 3 and 5 of 0..6 test; the muzzle starts the first.
  ASSERT_EQ(wlog.tests, 3);
  for (size_t i = 1; i < wlog.segments.size(); i++)
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(wlog.segments[i][k], wlog.segments[i - 1][3 + k]);
  EXPECT_NEAR(wlog.segments[0][5] - wlog.segments[0][2], -200.0f, 0.01f);
}

// A frame longer than the shot's whole flight: the way is still tested
// before the range ends the shot, so what stands in it is hit.
TEST_F(Shots, ALongFrameTestsTheWayBeforeTheRangeEndsTheShot) {
  CollideHooks.Explode = [](RX_OBI *, int, int, int, int) { return 1; };
  Place("THING", 0, 975, -3000, 100);
  RX_OBI *b = SpawnBullet(kAt, kLevel, vehicle_, 27000, 20000, 5, nullptr, 0);
  ASSERT_NE(b, nullptr);
  RX_obi_set_position(b, 0, 975, 0);
  Frame(0.8f);  // 21600 in one frame: past the range
  EXPECT_EQ(CountInstances("BULET"), 0);
  const weapon_test::Effect *e = wlog.Last("explosion");
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->point[2], -2900.0f, 0.01f);  // the box's near face
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
  // Nothing in the way: the shot ends at its range, unspent.
  RX_OBI *clear = SpawnBullet(kAt, kLevel, vehicle_, 27000, 20000, 5, nullptr, 0);
  RX_obi_set_position(clear, 5000, 975, 0);
  Frame(0.8f);
  EXPECT_EQ(CountInstances("BULET"), 0);
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
}

TEST_F(Shots, BulletHitAppliesTheClassAndIsSpent) {
  CollideHooks.Explode = [](RX_OBI *, int, int, int, int) { return 1; };
  RX_OBI *thing = Place("THING", 0, 975, -1500, 100);
  RX_OBI *b = SpawnBullet(kAt, kLevel, vehicle_, 10000, 0, 5, nullptr, 0);
  ASSERT_NE(b, nullptr);
  RX_obi_set_position(b, 0, 975, 0);
  for (int i = 0; i < 4 && CountInstances("BULET"); i++) Frame(0.1f);
  EXPECT_EQ(CountInstances("BULET"), 0);
  const weapon_test::Effect *e = wlog.Last("explosion");
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->size, 500.0f);
  EXPECT_NEAR(e->point[2], -1400.0f, 0.01f);  // the box's near face
  EXPECT_EQ(RunningScore, 100);              // the player's kill scores
  EXPECT_EQ(LevelStats[4][WEAPON_STATS_HITS].i, 1);
  (void)thing;
}

TEST_F(Shots, ShooterPassThroughAndMaskedClassesDoNotStopTheShot) {
  RX_OBI *enemy = Place("THING", 0, 5000, -300, 100);  // the shooter, in its own path
  RX_OBI *ghost = Place("GHOST", 0, 5000, -700, 50);   // a class the kind passes
  RX_OBI *door = Place("DOOR", 0, 5000, -900, 50);     // maskable and switched off
  RX_obi_set_state(door, 0);
  const float from[3] = {0, 5000, 0}, to[3] = {0, 5000, -1000};
  RX_OBI *b = SpawnBullet(kAt, kLevel, enemy, 1000, 0, 5, nullptr, 0);
  ActorRecord *r = RecordOf(b);
  EXPECT_EQ(ProjectileHitTest(from, to, b, r, 0), 0);
  int tag = -1;
  RX_obi_inq_user_tag(enemy, &tag);
  EXPECT_EQ(tag, 0);  // its tag is back
  // A missile (kind 0x20000001) passes GHOST (flag 0x20000000) too.
  RX_OBI *m = FireMissile(kAt, kLevel, enemy, nullptr, 1000, 0, 5, 0, 0);
  EXPECT_EQ(ProjectileHitTest(from, to, m, RecordOf(m), 0), 0);
  // What lies behind them is hit.
  RX_OBI *behind = Place("THING", 0, 5000, -990, 5);
  EXPECT_EQ(ProjectileHitTest(from, to, b, r, 0), 1);
  EXPECT_NEAR(wlog.Last("explosion")->point[2], -985.0f, 0.01f);
  int ghost_tag = -1;
  RX_obi_inq_user_tag(ghost, &ghost_tag);
  EXPECT_EQ(ghost_tag, 0);
  (void)behind;
}

TEST_F(Shots, RecordDamageOnArmourAndThePlayer) {
  RX_OBI *armour = Place("ARMOUR", 0, 975, -500, 50);
  ActorRecord *ar = NewActorRecord();
  ar->MaxHitPoints = ar->HitPoints = 100;
  RX_obi_set_user_data(armour, ACTOR_RECORD_SIZE, ar);
  const float from[3] = {0, 975, 0}, to[3] = {0, 975, -1000};
  RX_OBI *b = SpawnBullet(kAt, kLevel, vehicle_, 1000, 0, 30, nullptr, 0);
  EXPECT_EQ(ProjectileHitTest(from, to, b, RecordOf(b), 0), 1);
  EXPECT_EQ(ar->HitPoints, 70);
  // An enemy shot on the player's vehicle damages the player.
  RX_OBI *enemy = Place("THING", 0, 0, 9000, 10);
  RX_OBI *e = SpawnBullet(kAt, kLevel, enemy, 1000, 0, 40, nullptr, 0);
  const float a[3] = {0, 1000, 500}, z[3] = {0, 1000, -500};
  EXPECT_EQ(ProjectileHitTest(a, z, e, RecordOf(e), 0), 1);
  ASSERT_EQ(wlog.player_damage.size(), 1u);
  EXPECT_EQ(wlog.player_damage[0], 40);
}

// An enemy bullet within 2000 of the player: one chance in ten per frame,
// damage between half and all of its damage by nearness.
TEST_F(Shots, NearMissOddsAndDamage) {
  RX_OBI *enemy = Place("THING", 0, 0, 90000, 10);
  struct Case {
    float distance;
    int damage;
  } cases[] = {{0.0f, 100}, {1000.0f, 75}, {1990.0f, 50}};
  for (const Case &c : cases) {
    // A seed whose next draw makes RandomInt(10) zero.
    uint32_t seed = 1;
    for (;; seed++) {
      PLAT_srand(seed);
      if (PLAT_rand() % 10 == 0) break;
    }
    const float at[3] = {0, 1000 + c.distance, 0};
    const float up[3] = {1.5707964f, 0, 0};  // away from the player
    RX_OBI *b = SpawnBullet(at, up, enemy, 1, 0, 100, nullptr, 0);
    wlog.player_damage.clear();
    PLAT_srand(seed);
    GameClock += 0.01f;
    ShotFlight(b, RecordOf(b));
    ASSERT_EQ(wlog.player_damage.size(), 1u) << c.distance;
    EXPECT_EQ(wlog.player_damage[0], c.damage) << c.distance;
    EXPECT_EQ(CountInstances("BULET"), 0);
  }
  // One chance in ten per frame, from the seeded generator.
  PLAT_srand(77);
  int hits = 0;
  const float near[3] = {0, 1500, 0};
  const float up[3] = {1.5707964f, 0, 0};
  for (int i = 0; i < 1000; i++) {
    RX_OBI *b = SpawnBullet(near, up, enemy, 1, 0, 100, nullptr, 0);
    GameClock += 0.01f;
    size_t before = wlog.player_damage.size();
    ShotFlight(b, RecordOf(b));
    if (wlog.player_damage.size() > before) hits++;
    else RemoveObject(b);
  }
  EXPECT_GT(hits, 70);
  EXPECT_LT(hits, 130);
  // Beyond 2000, with the billboard busy, or the player's own bullet: never.
  wlog.player_damage.clear();
  const float far[3] = {0, 3001, 0};
  for (int i = 0; i < 50; i++) {
    RX_OBI *b = SpawnBullet(far, kLevel, enemy, 1, 0, 100, nullptr, 0);
    GameClock += 0.01f;
    ShotFlight(b, RecordOf(b));
    RX_OBI *own = SpawnBullet(kAt, kLevel, vehicle_, 1, 0, 100, nullptr, 0);
    ShotFlight(own, RecordOf(own));
  }
  wlog.fsm_idle = 0;
  for (int i = 0; i < 50; i++) {
    RX_OBI *b = SpawnBullet(kAt, kLevel, enemy, 1, 0, 100, nullptr, 0);
    GameClock += 0.01f;
    ShotFlight(b, RecordOf(b));
  }
  EXPECT_TRUE(wlog.player_damage.empty());
}

TEST_F(Shots, MissileDeflectedTwiceStaysVertical) {
  Place("WALL", 0, 975, -500, 50);
  RX_OBI *t = Place("THING", 0, 975, -90000, 10);
  RX_OBI *m = FireMissile(kAt, kLevel, vehicle_, t, 1000, 0, 5, 0, 0);
  ActorRecord *r = RecordOf(m);
  const float from[3] = {0, 975, 0}, to[3] = {0, 975, -1000};
  float p0[3], p1[3], rot[3];
  RX_obi_inq_position(m, p0);
  EXPECT_EQ(ProjectileHitTest(from, to, m, r, 0), 0);
  RX_obi_inq_position(m, p1);
  RX_obi_inq_rotation(m, rot);
  EXPECT_FLOAT_EQ(std::fabs(rot[0]), 1.57f);
  EXPECT_FLOAT_EQ(p1[1] - p0[1], rot[0] > 0 ? 1000.0f : -1000.0f);
  EXPECT_EQ(r->Behaviour.Shot.Target, nullptr);
  const float pitch = rot[0];
  EXPECT_EQ(ProjectileHitTest(from, to, m, r, 0), 0);
  RX_obi_inq_rotation(m, rot);
  RX_obi_inq_position(m, p0);
  EXPECT_FLOAT_EQ(rot[0], pitch);
  EXPECT_FLOAT_EQ(p0[1], p1[1]);
  // A bullet is not deflected: the wall (no response) just stops it.
  RX_OBI *b = SpawnBullet(kAt, kLevel, vehicle_, 1000, 0, 5, nullptr, 0);
  EXPECT_EQ(ProjectileHitTest(from, to, b, RecordOf(b), 0), 1);
}

TEST_F(Shots, MissileEntersAndLeavesWater) {
  const float down[3] = {-0.7853982f, 0, 0};  // 45 degrees down
  const float at[3] = {0, 100, 0};
  RX_OBI *m = FireMissile(at, down, vehicle_, nullptr, 8000, 0, 5, 0, 0);
  ActorRecord *r = RecordOf(m);
  r->Speed = r->CruiseSpeed;
  RX_OBI *trail = r->Attachment[0];
  ASSERT_NE(trail, nullptr);
  const uint32_t trail_id = GameInstanceId(trail);
  // Frames until it is under water.
  for (int i = 0; i < 10 && !r->AttachmentsAreEmitters; i++) Frame(0.01f);
  ASSERT_EQ(r->AttachmentsAreEmitters, 1);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 8000.0f / 5.0f);
  EXPECT_EQ(GameInstanceLive(trail, trail_id), nullptr);  // the trail went
  EXPECT_EQ(wlog.bubbles, 1);
  const weapon_test::Effect *s = wlog.Last("small_splash");
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->size, 1.1f);
  EXPECT_NEAR(s->point[1], -1.0f, 1e-3);  // one below the surface, on the path
  EXPECT_NEAR(s->point[2], -(100.0f - 25.0f + 1.0f), 0.05f);
  // Turn it up: leaving water puts the trail back and the speed up.
  float rot[3];
  RX_obi_inq_rotation(m, rot);
  RX_obi_set_rotation(m, 1.2f, rot[1], rot[2]);
  for (int i = 0; i < 50 && r->AttachmentsAreEmitters; i++) Frame(0.01f);
  EXPECT_EQ(r->AttachmentsAreEmitters, 0);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 8000.0f);
  EXPECT_EQ(wlog.bubble_deletes, 1);
  EXPECT_EQ(wlog.trails, 2);
  EXPECT_EQ(wlog.Count("small_splash"), 1);  // none on leaving
}

TEST_F(Shots, WaterFactorsAndTheBulletSplash) {
  struct Case {
    float factor, cruise;
  } cases[] = {{0.0f, 1600.0f}, {2.9f, 8000.0f / 2.9f}};
  for (const Case &c : cases) {
    const float at[3] = {0, 100, 0};
    const float down[3] = {-1.2f, 0, 0};
    RX_OBI *m = FireMissile(at, down, vehicle_, nullptr, 8000, 0, 5, 0, 0);
    SetProjectileParams(m, c.factor, -1, -1, -1, nullptr);
    ActorRecord *r = RecordOf(m);
    for (int i = 0; i < 10 && !r->AttachmentsAreEmitters; i++) Frame(0.01f);
    EXPECT_NEAR(r->CruiseSpeed, c.cruise, 0.01f);
    RemoveObject(m);
  }
  const float at[3] = {0, 10, 0};
  const float down[3] = {-1.0f, 0, 0};
  wlog.effects.clear();
  RX_OBI *b = SpawnBullet(at, down, vehicle_, 1000, 0, 5, nullptr, 0);
  ActorRecord *r = RecordOf(b);
  for (int i = 0; i < 10 && wlog.Count("small_splash") == 0; i++) Frame(0.01f);
  const weapon_test::Effect *s = wlog.Last("small_splash");
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->size, 0.4f);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 1000.0f);  // a bullet keeps its speed
}

TEST_F(Shots, RadarFreezeAndExplodeAll) {
  RX_OBI *enemy = Place("THING", 0, 0, 90000, 10);
  RX_OBI *b = SpawnBullet(kAt, kLevel, enemy, 1000, 0, 5, nullptr, 0);
  RX_OBI *n = FireNukeMissile(kAt, kLevel, enemy, nullptr, 1000, 0, 5, 0, 0);
  BehaviourFreeze = 1;
  float p0[3], p1[3];
  RX_obi_inq_position(b, p0);
  Frame(0.1f);
  RX_obi_inq_position(b, p1);
  EXPECT_FLOAT_EQ(p0[2], p1[2]);
  EXPECT_EQ(RadarCount(), 0);
  BehaviourFreeze = 0;
  // The radar lists objects while the HUD shows it (layouts 2 and 3); the
  // switches reach the HUD model through a hook, left out here.
  static const SwitchHooks quiet = {[] { return 0; }, [] { return 0; }, [](int) { return 0; }};
  SwitchSetHooks(&quiet);
  SetHudLayout(2);
  ShowHud(1);
  Frame(0.1f);
  EXPECT_EQ(RadarCount(), 2);  // enemy shots show on the radar
  ShowHud(0);
  SwitchSetHooks(nullptr);
  ExplodeAllShots = 1;
  Frame(0.1f);
  EXPECT_EQ(CountInstances("BULET"), 0);
  EXPECT_EQ(CountInstances("MISLNUKE"), 0);
  EXPECT_EQ(wlog.Count("explode"), 2);
  (void)n;
}

}  // namespace
