// The port-ring turret: its states and their lengths, arming, the weapons'
// counts and intervals, close defence, the damage hook, linking and the
// spin sound's rate.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dd_props.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fltw_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_segment.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "rx_geo_public.h"
#include "rx_math_public.h"
#include "rx_db_public.h"
#include "unit_air.h"
#include "unit_portring.h"
#include "unit_test_support.h"

namespace {

int g_link_calls;
RX_OBI *g_link_ring, *g_link_other;
int link_callback(RX_OBI *ring, RX_OBI *other) {
  g_link_calls++;
  g_link_ring = ring;
  g_link_other = other;
  return 0;
}

class Ring : public unit_test::Units {
 protected:
  void SetUp() override {
    Units::SetUp();
    ASSERT_EQ(InDir(ImportPortRing), 1);
    PlayerState.Zone = 1;
    PlayerState.Position[2] = -20000.0f;  // 20000 in front, out of close range
    g_link_calls = 0;
  }
  RX_OBI *Make(int total = 0, float scale = 1.0f) {
    const float p[3] = {0, 5000, 0}, r[3] = {0, 0, 0};
    ring_ = CreatePortRing(p, r, total, scale);
    rec_ = UnitRecordOf(ring_);
    b_ = PortRingBlockOf(rec_);
    return ring_;
  }
  // Frames of dt until the combat state changes (at most limit seconds);
  // the seconds it took.
  float UntilStateChanges(float limit, float dt = 0.01f) {
    const uint32_t s = b_->State & RING_STATE_MASK;
    float spent = 0.0f;
    while ((b_->State & RING_STATE_MASK) == s && spent < limit) {
      Frame(dt);
      spent += dt;
    }
    return spent;
  }
  RX_OBI *ring_ = nullptr;
  ActorRecord *rec_ = nullptr;
  PortRingBlock *b_ = nullptr;
};

TEST_F(Ring, CreationAndTheStrengthRule) {
  struct Case {
    int total, section, max;
  } cases[] = {{0, 1000, 5000}, {4, 1000, 5000}, {5, 1, 5}, {12000, 2400, 12000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.total);
    Make(c.total, 2.0f);
    for (int i = 0; i < 5; i++) {
      EXPECT_NE(b_->Sections[i], nullptr);
      EXPECT_EQ(b_->SectionHitPoints[i], c.section);
    }
    EXPECT_EQ(rec_->MaxHitPoints, c.max);
    EXPECT_EQ(rec_->HitPoints, c.max);
    EXPECT_FLOAT_EQ(PortRingAnger(rec_), 1.0f);
    RemoveObject(ring_);
  }
  EXPECT_FLOAT_EQ(b_ ? 0.0f : 1.0f, 0.0f);
  Make(0, 2.0f);
  EXPECT_FLOAT_EQ(b_->SectionParam, 1140.0f);
  EXPECT_FLOAT_EQ(rec_->Speed, 1500.0f);
  EXPECT_FLOAT_EQ(rec_->CruiseSpeed, 1500.0f);
  EXPECT_EQ(rec_->DamageHook, &PortRingDamage);
  EXPECT_EQ(b_->State, RING_IDLE);
  EXPECT_FLOAT_EQ(b_->StateTime, 3.0f);
  EXPECT_GT(b_->Extent[2], 0.0f);
  RX_OBD *laser = nullptr;
  EXPECT_EQ(RX_obd_inq_by_name("RING_LASER", &laser), 0);
}

// The state timeline at 75 per cent strength: every length divided by
// A = 1.25.
TEST_F(Ring, StateTimelineWithTheAngerFactor) {
  Make();
  rec_->HitPoints = 3750;
  b_->IdleTime = 3.0f;
  const float a = 1.25f;
  EXPECT_NEAR(UntilStateChanges(10), 3.0f, 0.02f);  // the first idle, set at creation
  EXPECT_EQ(b_->State & RING_STATE_MASK, RING_SPIN_UP);
  EXPECT_FLOAT_EQ(b_->StateTime, 5.0f / a);
  EXPECT_FLOAT_EQ(b_->SpinTo, 7.0f * a);  // volley alone at 75 per cent
  EXPECT_NE(b_->State & RING_ARM_VOLLEY, 0u);
  EXPECT_NEAR(UntilStateChanges(10), 5.0f / a, 0.02f);
  EXPECT_FLOAT_EQ(b_->Spin, 7.0f * a);
  ASSERT_EQ(b_->State & RING_STATE_MASK, RING_ALIGN);
  const float align = b_->StateTime;
  EXPECT_GE(align, 1.5f / a);
  EXPECT_LE(align, 1.5f / a * 1.4f + 1e-4f);
  EXPECT_NEAR(UntilStateChanges(10), align, 0.02f);
  ASSERT_EQ(b_->State & RING_STATE_MASK, RING_PAUSE);
  EXPECT_FLOAT_EQ(b_->Spin, 0.0f);
  // Aligned: facing the player, who is straight ahead along -z.
  float rot[3];
  RX_obi_inq_rotation(ring_, rot);
  EXPECT_NEAR(std::fmod(rot[1] + 6.2831853f, 6.2831853f), 3.14159265f, 1e-3f);
  EXPECT_NEAR(UntilStateChanges(10), 1.5f / a, 0.02f);
  ASSERT_EQ(b_->State & RING_STATE_MASK, RING_FIRE);
  EXPECT_EQ(b_->Barrel, 0);
  EXPECT_NEAR(UntilStateChanges(10), 2.0f / a, 0.02f);
  ASSERT_EQ(b_->State & RING_STATE_MASK, RING_IDLE);
  EXPECT_FLOAT_EQ(b_->StateTime, 3.0f / a);
  EXPECT_FLOAT_EQ(b_->Spin, a);
  EXPECT_EQ(b_->State & ~RING_STATE_MASK, 0u);  // disarmed
  EXPECT_EQ(b_->Barrel, -1);
}

// Below 41 per cent each fire is followed by a re-align and a second fire
// with the laser (plasma with weapons bit 1).
TEST_F(Ring, WeakRingRealignsAndFiresAgain) {
  for (int weapons : {1, 3}) {
    Make();
    b_->Weapons = weapons;
    rec_->HitPoints = 2000;  // 40 per cent: A = 1.6
    b_->State = RING_FIRE;
    b_->StateStart = GameClock;
    b_->StateTime = 0.1f;
    UntilStateChanges(1);
    EXPECT_EQ(b_->State & RING_STATE_MASK, RING_REALIGN);
    EXPECT_FLOAT_EQ(b_->StateTime, 0.75f / 1.6f);
    EXPECT_FLOAT_EQ(b_->Spin, 1.6f);
    EXPECT_NE(b_->State & (weapons & 2 ? RING_ARM_PLASMA : RING_ARM_LASER), 0u);
    UntilStateChanges(2);
    EXPECT_EQ(b_->State & RING_STATE_MASK, RING_REFIRE);
    EXPECT_FLOAT_EQ(b_->StateTime, 1.25f / 1.6f);
    RemoveObject(ring_);
  }
}

// Arming by strength, in the player's zone only.
TEST_F(Ring, ArmingByStrength) {
  struct Case {
    int hit_points;  // of 5000
    int zone;
    std::vector<uint32_t> allowed;
  } cases[] = {
      {5000, 1, {RING_ARM_VOLLEY}},
      {3100, 1, {RING_ARM_VOLLEY}},  // 62 per cent
      {3000, 1, {RING_ARM_VOLLEY | RING_ARM_BALLS, RING_ARM_BALLS | RING_ARM_LASER}},
      {1000, 1, {RING_ARM_VOLLEY | RING_ARM_BALLS, RING_ARM_BALLS | RING_ARM_LASER}},
      {5000, 2, {0u}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hit_points);
    std::vector<uint32_t> seen;
    for (int seed = 1; seed <= 12; seed++) {
      PLAT_srand(uint32_t(seed));
      Make();
      rec_->HitPoints = c.hit_points;
      b_->StateStart = GameClock - 10.0f;
      rec_->Zone = c.zone;
      float rot[3] = {0, 0, 0}, pos[3] = {0, 5000, 0};
      PortRingCombat(ring_, rec_, b_, rot, pos, 0.01f);
      const uint32_t armed = b_->State & ~RING_STATE_MASK;
      bool ok = false;
      for (uint32_t a : c.allowed) ok = ok || a == armed;
      EXPECT_TRUE(ok) << std::hex << armed;
      if (std::find(seen.begin(), seen.end(), armed) == seen.end()) seen.push_back(armed);
      const float anger = PortRingAnger(rec_);
      EXPECT_FLOAT_EQ(b_->SpinTo, armed & RING_ARM_LASER ? 7.0f * anger * anger : 7.0f * anger);
      RemoveObject(ring_);
    }
    EXPECT_EQ(seen.size(), c.allowed.size());  // every choice is made
  }
}

// Section volleys and balls: counts by damage and difficulty, spread evenly
// over the fire time.
TEST_F(Ring, VolleyAndBallCounts) {
  struct Case {
    uint32_t weapon;
    int hit_points;
    float difficulty;
    int shots;
    const char *model;
  } cases[] = {
      {RING_ARM_VOLLEY, 5000, 1.0f, 5, "MISSILE"},  // n 10: 0 + 15 - 10
      {RING_ARM_VOLLEY, 2000, 1.0f, 11, "MISSILE"}, // 0.6 x 10 + 5
      {RING_ARM_VOLLEY, 5000, 2.0f, 2, "MISSILE"},
      {RING_ARM_BALLS, 2500, 1.0f, 5, "MFB"},       // 0.5 x 10
      {RING_ARM_BALLS, 5000, 1.0f, 1, "MFB"},       // at least one
      {RING_ARM_BALLS, 1000, 1.5f, 5, "MFB"},       // 8 / 1.5
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shots);
    OptionDifficulty = c.difficulty;
    Make();
    rec_->HitPoints = c.hit_points;
    b_->State = RING_FIRE | c.weapon;
    b_->StateStart = GameClock;
    b_->StateTime = 2.0f;
    b_->Barrel = 0;
    b_->LastNearCheck = GameClock + 100.0f;  // no close defence here
    const int before = CountInstances(c.model);
    std::vector<float> times;
    for (int i = 0; i < 200; i++) {
      const int n = CountInstances(c.model);
      Frame(0.01f);
      if (CountInstances(c.model) > n) times.push_back(GameClock);
    }
    EXPECT_EQ(CountInstances(c.model) - before, c.shots);
    for (size_t i = 1; i < times.size(); i++)
      EXPECT_NEAR(times[i] - times[i - 1], 2.0f / float(c.shots), 0.011f);
    ResetLevelScene();
  }
  OptionDifficulty = 1.0f;
}

// The laser and the plasma with their values; each fires once a fire
// state.
TEST_F(Ring, LaserAndPlasma) {
  for (float difficulty : {1.0f, 1.5f}) {
    OptionDifficulty = difficulty;
    Make(0, 2.0f);
    b_->State = RING_FIRE | RING_ARM_LASER | RING_ARM_PLASMA;
    b_->StateStart = GameClock;
    b_->StateTime = 1.6f;
    b_->LastNearCheck = GameClock + 100.0f;
    Frame(0.01f);
    EXPECT_EQ(b_->State & (RING_ARM_LASER | RING_ARM_PLASMA), 0u);
    ActorRecord *laser = weapon_test::RecordOf(b_->Laser);
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->Damage, 48000);
    EXPECT_FLOAT_EQ(laser->Behaviour.Beam.Range, 35000.0f);
    const PlasmaEmitter *plasma = nullptr;
    RX_OBI *o = nullptr;
    RX_scn_inq_first_object(MainScene, &o);
    while (o) {
      void *d = nullptr;
      int size = 0;
      RX_obi_inq_callback_data(o, &size, &d);
      if (size == int(sizeof(PlasmaEmitter)) && IsGameStateRecord(d) &&
          static_cast<PlasmaEmitter *>(d)->Shooter == ring_)
        plasma = static_cast<PlasmaEmitter *>(d);
      RX_OBI *next = nullptr;
      RX_scn_inq_next_object(MainScene, o, &next);
      o = next;
    }
    ASSERT_NE(plasma, nullptr);
    EXPECT_EQ(plasma->Damage, int(1500.0f / difficulty));
    EXPECT_FLOAT_EQ(plasma->Speed, 12000.0f);
    EXPECT_FLOAT_EQ(plasma->Scale[0], 7.0f);
    EXPECT_FLOAT_EQ(plasma->Scale[2], 21.0f);
    EXPECT_FLOAT_EQ(plasma->Offset[2], -100.0f);
    EXPECT_EQ(plasma->CallerWord, 3);
    // While the laser lives no second one comes.
    RX_OBI *first = b_->Laser;
    b_->State |= RING_ARM_LASER;
    Frame(0.01f);
    EXPECT_EQ(b_->Laser, first);
    ResetLevelScene();
  }
  OptionDifficulty = 1.0f;
}

// Barrels of a destroyed section are skipped.
TEST_F(Ring, VolleySkipsDeadSections) {
  Make();
  b_->SectionHitPoints[0] = 0;
  b_->SectionHitPoints[1] = 0;
  b_->State = RING_FIRE | RING_ARM_VOLLEY;
  b_->StateStart = GameClock;
  b_->StateTime = 2.0f;
  b_->Barrel = 0;
  Frame(0.01f);
  EXPECT_EQ(b_->Barrel, 5);  // barrel 4 fired (section 2), next is 5
}

// A player within 3500 draws four balls half a second apart every 3 s, in
// any state.
TEST_F(Ring, CloseDefence) {
  Make();
  b_->IdleTime = 100.0f;
  b_->StateTime = 100.0f;
  PlayerState.Position[1] = 5000.0f;
  PlayerState.Position[2] = -3000.0f;
  std::vector<float> times;
  for (int i = 0; i < 290; i++) {
    const int n = CountInstances("MFB");
    Frame(0.01f);
    if (CountInstances("MFB") > n) times.push_back(GameClock);
  }
  ASSERT_EQ(times.size(), 4u);
  for (size_t i = 1; i < times.size(); i++) EXPECT_NEAR(times[i] - times[i - 1], 0.5f, 0.011f);
  Frame(0.2f);  // 3 s after the first check: four more
  EXPECT_EQ(b_->NearShots, 3);
  // Beyond 3500 none.
  ResetLevelScene();
  Make();
  b_->StateTime = 100.0f;
  PlayerState.Position[2] = -3600.0f;
  for (int i = 0; i < 100; i++) Frame(0.05f);
  EXPECT_EQ(CountInstances("MFB"), 0);
}

// Damage: a hit part names the section; a destroyed section refuses; the
// total falls only by what a section had; blasts spread; death.
TEST_F(Ring, DamageHook) {
  Make();
  RX_OBI *linked = Place("THING", 0, 5000, 0, 50);
  LinkPortRing(ring_, linked, 0, link_callback);
  auto hit = [&](RX_OBI *part, int amount) {
    SegmentHit h{};
    h.Part = part;
    h.PartId = GameInstanceId(part);
    const int r = PortRingDamage(ring_, nullptr, rec_, part ? &h : nullptr, amount, vehicle_);
    if (r) rec_->HitPoints -= amount;  // as the collision code does
    return r;
  };
  RX_OBI *s0 = b_->Sections[0];
  struct Step {
    RX_OBI *part;
    int amount, result, total, current;
    int sections[5];
  } steps[] = {
      {s0, 300, 1, 4700, 0, {700, 1000, 1000, 1000, 1000}},
      {s0, 1000, 1, 4000, 1, {0, 1000, 1000, 1000, 1000}},   // overshoot of 300 not taken
      {s0, 500, 0, 4000, 1, {0, 1000, 1000, 1000, 1000}},    // refused
      {nullptr, 1500, 1, 2500, 2, {0, 0, 500, 1000, 1000}},  // blast spreads
      {vehicle_, 100, 0, 2500, 2, {0, 0, 500, 1000, 1000}},  // not a section
  };
  for (const Step &s : steps) {
    EXPECT_EQ(hit(s.part, s.amount), s.result);
    EXPECT_EQ(rec_->HitPoints, s.total);
    EXPECT_EQ(b_->CurrentSection, s.current);
    for (int i = 0; i < 5; i++) EXPECT_EQ(b_->SectionHitPoints[i], s.sections[i]) << i;
  }
  EXPECT_EQ(b_->Sections[0], nullptr);
  EXPECT_EQ(b_->Sections[1], nullptr);
  EXPECT_EQ(g_link_calls, 0);
  // The laser dies with the ring; the link callback runs once.
  b_->State = RING_FIRE | RING_ARM_LASER;
  b_->StateStart = GameClock;
  b_->StateTime = 2.0f;
  Frame(0.01f);
  ASSERT_NE(b_->Laser, nullptr);
  int index = 0;
  EXPECT_NE(FindObjectByName("RING_LASER_DEATH", &index), nullptr);
  // Overkill on one section cannot end the ring; a blast of its whole
  // strength does.
  EXPECT_EQ(hit(b_->Sections[4], 5000), 1);
  EXPECT_EQ(rec_->HitPoints, 1500);
  EXPECT_EQ(g_link_calls, 0);
  EXPECT_EQ(hit(nullptr, 1500), 1);
  EXPECT_EQ(g_link_calls, 1);
  EXPECT_EQ(g_link_ring, ring_);
  EXPECT_EQ(g_link_other, linked);
  EXPECT_EQ(b_->Laser, nullptr);
  EXPECT_EQ(FindObjectByName("RING_LASER_DEATH", &index), nullptr);
}

TEST_F(Ring, KillAllExplodesCallsTheLinkAndRemoves) {
  Make();
  RX_OBI *linked = Place("THING", 0, 5000, 0, 50);
  LinkPortRing(ring_, linked, 0, link_callback);
  const uint32_t id = GameInstanceId(ring_);
  ExplodeAllShots = 1;
  Frame(0.05f);
  ExplodeAllShots = 0;
  EXPECT_EQ(GameInstanceLive(ring_, id), nullptr);
  EXPECT_EQ(g_link_calls, 1);
}

TEST_F(Ring, AttachedRingStopsWhereItsObjectDied) {
  Make();
  RX_OBI *carrier = Place("THING", 1000, 6000, -500, 50);
  RX_obi_set_position(carrier, 1000, 6000, -500);
  Waypoint w{};
  w.Flags = WP_KIND_ATTACHED;
  SetPortRingWaypoints(ring_, &w, 1);
  LinkPortRing(ring_, carrier, 0, nullptr);
  float p[3];
  RX_obi_inq_position(ring_, p);
  EXPECT_FLOAT_EQ(p[0], 1000.0f);  // the ring went to the carrier
  RX_obi_set_position(carrier, 2000, 6000, -500);
  Frame(0.05f);
  RX_obi_inq_position(ring_, p);
  EXPECT_FLOAT_EQ(p[0], 2000.0f);
  RemoveObject(carrier);
  Frame(0.05f);
  const Waypoint &cur = b_->Waypoints[0];
  EXPECT_EQ(cur.Flags & WP_KIND_MASK, WP_KIND_STATION);
  EXPECT_FLOAT_EQ(cur.Target[0], 2000.0f);
  Frame(0.05f);
  RX_obi_inq_position(ring_, p);
  EXPECT_FLOAT_EQ(p[0], 2000.0f);
}

// A ring at the end of its list holds its place as a station.
TEST_F(Ring, ListEndMakesAStation) {
  Make();
  rec_->Speed = 0.0f;
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL | WP_ADVANCE;
  w.Target[2] = -90000.0f;
  SetPortRingWaypoints(ring_, &w, 1);
  Frame(0.05f);
  EXPECT_EQ(b_->Waypoints[0].Flags & WP_KIND_MASK, WP_KIND_STATION);
  EXPECT_NE(UnitRecordOf(ring_), nullptr);
}

TEST_F(Ring, OfferedAsATargetOnlyOnceAligning) {
  Make();
  rec_->Zone = PlayerState.Zone;
  b_->CurrentSection = 2;
  struct Case {
    uint32_t state;
    int offered;
  } cases[] = {{RING_IDLE, 0},  {RING_SPIN_UP, 0}, {RING_ALIGN, 1},  {RING_PAUSE, 1},
               {RING_FIRE, 1},  {RING_REALIGN, 1}, {RING_REFIRE, 1}};
  for (const Case &c : cases) {
    ClearTargetLists();
    b_->State = c.state;
    PortRingDrawHook(ring_, rec_);
    ASSERT_EQ(TargetableCount(), c.offered) << c.state;
    if (c.offered) {
      EXPECT_EQ(TargetableAt(0), b_->Sections[2]);
    }
  }
  ClearTargetLists();
  rec_->Zone = 2;  // another zone
  b_->State = RING_FIRE;
  PortRingDrawHook(ring_, rec_);
  EXPECT_EQ(TargetableCount(), 0);
}

TEST_F(Ring, LinkFitScalesToTheOtherObject) {
  Make();
  float rb[6];
  int st = -1;
  RX_obi_inq_bound_world(ring_, rb, &st);
  float ring_size = 0;
  for (int a = 0; a < 3; a++) ring_size = std::fmax(ring_size, rb[2 * a + 1] - rb[2 * a]);
  RX_OBI *other = Place("THING", 3000, 5000, 0, 1000);  // 2000 across
  LinkPortRing(ring_, other, 1, nullptr);
  float s[3];
  RX_obi_inq_scale(ring_, s);
  const float k = 2000.0f / (ring_size * 0.6969697f);
  EXPECT_NEAR(s[0], k, 1e-3f);
  EXPECT_NEAR(b_->SectionParam, 570.0f * k, 0.5f);
  EXPECT_NEAR(b_->Extent[0], (rb[1] - rb[0]) * k, 1.0f);
  // Without an attached waypoint the other object comes to the ring.
  float p[3];
  RX_obi_inq_position(other, p);
  EXPECT_FLOAT_EQ(p[0], 0.0f);
  EXPECT_EQ(b_->Linked, other);
}

TEST_F(Ring, SettersSkipMinusOne) {
  Make();
  SetPortRingParams(ring_, 900.0f, -1.0f, 2.0f, -1, 4, -1, 1);
  EXPECT_FLOAT_EQ(rec_->Speed, 900.0f);
  EXPECT_FLOAT_EQ(rec_->CruiseSpeed, 900.0f);
  EXPECT_FLOAT_EQ(b_->TravelPitchRate, 1.0f);
  EXPECT_FLOAT_EQ(b_->TravelYawRate, 2.0f);
  EXPECT_EQ(b_->VolleyBase, 15);
  EXPECT_EQ(b_->BallBase, 4);
  EXPECT_EQ(b_->Weapons, 1);
  EXPECT_EQ(b_->AimAtPlayer, 1);
  SetPortRingParams2(ring_, 700.0f, 9.0f, -1.0f, -1.0f, -1.0f, -1.0f, 4.0f, -1.0f);
  EXPECT_FLOAT_EQ(rec_->CruiseSpeed, 700.0f);
  EXPECT_FLOAT_EQ(b_->IdleTime, 9.0f);
  EXPECT_FLOAT_EQ(b_->SpinUpTime, 5.0f);
  EXPECT_FLOAT_EQ(b_->FireTime, 4.0f);
  SetPortRingSoundRange(ring_, 5000.0f);
  EXPECT_FLOAT_EQ(b_->SoundRange, 5000.0f);
  EXPECT_EQ(SetPortRingWaypoints(nullptr, nullptr, 0), nullptr);
}

// The ring's target rules: chase and hunt by zone, box points on the
// ground plus the clearance, stations and roaming held without advance.
TEST_F(Ring, WaypointRules) {
  Make();
  Ground(1000.0f);
  Waypoint w{};
  w.BoxMin[0] = 10000;
  w.BoxMax[0] = 12000;
  w.BoxMin[1] = 0;
  w.BoxMax[1] = 500;  // below the ground: the height is the ground's
  w.BoxMin[2] = -12000;
  w.BoxMax[2] = -10000;
  w.RetargetPeriod = 1.0f;
  Waypoint &cur = b_->Waypoints[0];
  w.Flags = WP_KIND_TRAVEL | WP_CHASE;
  SetPortRingWaypoints(ring_, &w, 1);
  rec_->Zone = PlayerState.Zone;
  UpdatePortRingWaypoint(ring_, rec_, b_, 0);
  EXPECT_FLOAT_EQ(cur.Target[2], PlayerState.Position[2]);
  rec_->Zone = 2;
  cur.Target[1] = 0.0f;  // an old target under the ground does not hide it
  GameClock += 2.0f;
  UpdatePortRingWaypoint(ring_, rec_, b_, 0);
  EXPECT_GE(cur.Target[0], 10000.0f);
  EXPECT_LE(cur.Target[0], 12000.0f);
  EXPECT_NEAR(cur.Target[1], 1000.0f + b_->Extent[2], 0.5f);
  w.Flags = WP_KIND_TRAVEL | WP_HUNT;
  SetPortRingWaypoints(ring_, &w, 1);
  rec_->Zone = PlayerState.Zone;
  GameClock += 2.0f;
  UpdatePortRingWaypoint(ring_, rec_, b_, 0);
  for (int k = 0; k < 3; k++) EXPECT_LE(std::fabs(cur.Target[k] - PlayerState.Position[k]), 1000.0f);
  EXPECT_FLOAT_EQ(cur.RetargetTime, GameClock);
  for (uint32_t held : {WP_KIND_STATION | WP_CHASE, WP_KIND_TRAVEL | WP_ROAM | WP_CHASE}) {
    w.Flags = held;
    w.Target[0] = 7.0f;
    SetPortRingWaypoints(ring_, &w, 1);
    GameClock += 2.0f;
    UpdatePortRingWaypoint(ring_, rec_, b_, 0);
    EXPECT_FLOAT_EQ(cur.Target[0], 7.0f) << held;
  }
}

TEST(RingSound, SpinRate) {
  struct Case {
    float spin, hertz;
  } cases[] = {{0.0f, 11000.0f}, {1.0f, 11000.0f + 79000.0f / 14.0f}, {7.0f, 50500.0f},
               {14.0f, 90000.0f}, {20.0f, 90000.0f}};
  for (const Case &c : cases) EXPECT_FLOAT_EQ(PortRingSpinHertz(c.spin), c.hertz) << c.spin;
}

// Travelling: the ring heads for its target and carries its linked object.
TEST_F(Ring, TravelCarriesTheLinkedObject) {
  Make();
  RX_OBI *cargo = Place("THING", 0, 5000, 0, 50);
  LinkPortRing(ring_, cargo, 0, nullptr);
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL;
  w.Target[1] = 5000.0f;
  w.Target[2] = -50000.0f;
  SetPortRingWaypoints(ring_, &w, 1);
  for (int i = 0; i < 20; i++) Frame(0.05f);
  float p[3], q[3];
  RX_obi_inq_position(ring_, p);
  RX_obi_inq_position(cargo, q);
  EXPECT_NEAR(p[2], -1500.0f, 20.0f);  // 1 s at 1500 straight ahead
  EXPECT_FLOAT_EQ(q[2], p[2]);
}

}  // namespace

namespace {

// The ring the demo data builds, written over the fixture's and imported.
class GeneratedRing : public Ring {
 protected:
  void SetUp() override {
    Ring::SetUp();
    // A surface outlives its model and a new import of the name adds to
    // it: the fixture's goes first.
    RX_Geo *old = nullptr;
    RX_geo_inq_by_name("PORTRING", &old);
    ASSERT_NE(old, nullptr);
    RX_geo_delete(old);
    FreeObjectDef("PORTRING");
    const FLTW_Model m = ddsurf::ds_port_ring("portring", 600, ddkit::Rgb{200, 200, 200});
    std::string error;
    ASSERT_EQ(fltw_write_file(&m, (dir_.Path() + "/portring.flt").c_str(), &error), 0) << error;
    ASSERT_EQ(InDir(ImportPortRing), 1);
    int capacity = 0;
    CollisionBank *bank = BankCreate("RING_BANK");
    ASSERT_NE(bank, nullptr);
    BankAdd(bank, &capacity, "PORTRING", 0xC2009, 10, 24, 0, 100000);
  }
  // A shot along the ring's axis through the point of its plane at this
  // angle and radius (its own frame), as a shot's flight tests it: the
  // section it damaged, -2 when it met nothing, -1 when it met the ring
  // but no section took the damage.
  int Shoot(float angle, float radius, int amount, int *killed) {
    float m[16];
    RX_obi_inq_matrix_world(ring_, m);
    const float a[3] = {radius * std::cos(angle), radius * std::sin(angle), -3000.0f};
    const float b[3] = {a[0], a[1], 3000.0f};
    float from[3], to[3];
    RX_vec_mul_mat4(a, m, from);
    RX_vec_mul_mat4(b, m, to);
    SegmentHit hit{};
    CollisionClass *cls = CollisionTest(&hit, from, to, nullptr, 0, 0, 0);
    if (!cls || !hit.HitFlag) return -2;
    EXPECT_EQ(hit.Object, ring_);
    int before[5];
    for (int i = 0; i < 5; i++) before[i] = b_->SectionHitPoints[i];
    *killed = CollisionDamage(cls, ring_, &hit, rec_, amount, vehicle_);
    for (int i = 0; i < 5; i++)
      if (b_->SectionHitPoints[i] != before[i]) return i;
    return -1;
  }
  int Children() {
    int n = 0;
    RX_OBI *c = nullptr;
    for (RX_obi_inq_child(ring_, &c); c; RX_obi_inq_sibling(c, &c)) n++;
    return n;
  }
};

// A shot on a section, through the scene's segment test, damages that
// section alone, whichever way the ring is turned; a destroyed section is
// removed, so a shot through its gap meets nothing; the ring dies with its
// last section.
TEST_F(GeneratedRing, ShotsDamageTheSectionTheyMeet) {
  Make(5000);
  RX_obi_set_rotation(ring_, 0.4f, 1.1f, 0.3f);
  ASSERT_EQ(Children(), 5);
  const float kStep = 2.0f * 3.14159265f / 5.0f;
  struct Shot {
    int section;
    float offset;  // radians from the section's middle
    int amount, met, killed, total;
  } shots[] = {
      {0, 0.0f, 400, 0, 0, 4600},
      {2, 0.4f, 300, 2, 0, 4300},
      {2, -0.4f, 700, 2, 0, 3600},  // destroyed
      {2, 0.0f, 500, -2, 0, 3600},  // its gap: nothing there
      {3, 0.2f, 2000, 3, 0, 2600},  // overkill takes only what it had
      {1, 0.0f, 1000, 1, 0, 1600},
      {4, -0.3f, 1000, 4, 0, 600},
      {0, 0.1f, 600, 0, 1, 0},      // the last section: the ring is done
  };
  for (const Shot &s : shots) {
    int killed = 0;
    EXPECT_EQ(Shoot(s.section * kStep + s.offset, 600.0f, s.amount, &killed), s.met) << s.section;
    EXPECT_EQ(killed, s.killed) << s.section;
    EXPECT_EQ(rec_->HitPoints, s.total) << s.section;
  }
  EXPECT_EQ(Children(), 0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(b_->Sections[i], nullptr) << i;
}

// The ring's middle is open: a shot through it meets nothing.
TEST_F(GeneratedRing, TheMiddleIsOpen) {
  Make(5000);
  int killed = 0;
  EXPECT_EQ(Shoot(0.0f, 0.0f, 400, &killed), -2);
  EXPECT_EQ(Shoot(1.0f, 300.0f, 400, &killed), -2);
  EXPECT_EQ(rec_->HitPoints, 5000);
}

}  // namespace
