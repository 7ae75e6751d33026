// Enemy aircraft and mini submarines, the import strings of the units of
// this family, Canyon's water surface and the blast billboard.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "fe_fx_bubble.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_common.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "unit_air.h"
#include "unit_portring.h"
#include "unit_sub.h"
#include "unit_test_support.h"

using weapon_test::RecordOf;
using weapon_test::wlog;

namespace {

class Aircraft : public unit_test::Units {
 protected:
  void SetUp() override {
    Units::SetUp();
    ASSERT_EQ(InDir(ImportF22), 1);
    ASSERT_EQ(InDir(ImportMiniSub), 1);
    PlayerState.Zone = 1;  // the player at y 1000: open air
  }
  RX_OBI *Plane(float x, float y, float z, float heading = 0.0f) {
    const float p[3] = {x, y, z}, r[3] = {0, heading, 0};
    return CreatePlane(p, r);
  }
  static Waypoint Travel(float x, float y, float z, uint32_t extra = WP_ADVANCE) {
    Waypoint w{};
    w.Flags = WP_KIND_TRAVEL | extra;
    w.Target[0] = x;
    w.Target[1] = y;
    w.Target[2] = z;
    return w;
  }
  int Missiles() { return CountInstances("MISSILE"); }
  static float Z(RX_OBI *o) {
    float p[3];
    RX_obi_inq_position(o, p);
    return p[2];
  }
  RX_OBI *LastMissile() {
    RX_OBI *o = nullptr, *found = nullptr;
    RX_scn_inq_first_object(MainScene, &o);
    while (o) {
      RX_OBD *d = nullptr;
      char name[256] = "";
      RX_obi_inq_definition(o, &d);
      if (d) RX_obd_inq_name(d, name);
      if (std::string(name) == "MISSILE") found = o;
      RX_OBI *next = nullptr;
      RX_scn_inq_next_object(MainScene, o, &next);
      o = next;
    }
    return found;
  }
};

// --- import strings --------------------------------------------------------

struct ImportCase {
  const char *what;
  int (*fn)();
  const char *file;        // the file it must read
  const char *definition;  // the definition it must make
};

TEST_F(Aircraft, ImportStringsReadTheirFilesUnderTheirNames) {
  const ImportCase cases[] = {
      {"mini sub", [] { return ImportMiniSub(); }, "submini.flt", "MINI_SUB"},
      {"port ring", [] { return ImportPortRing(); }, "portring.flt", "PORTRING"},
      {"canyon sub", [] { return ImportSub(1); }, "sub.flt", "SUB"},
      {"water sub", [] { return ImportSub(2); }, "subwat.flt", "SUB"},
  };
  for (const ImportCase &c : cases) {
    SCOPED_TRACE(c.what);
    FreeObjectDef(c.definition);
    RX_OBD *d = nullptr;
    ASSERT_EQ(InDir(c.fn), 1);
    EXPECT_EQ(RX_obd_inq_by_name(c.definition, &d), 0);
    EXPECT_NE(d, nullptr);
    // Without its file the import fails: it read that file.
    FreeObjectDef(c.definition);
    ASSERT_EQ(unlink(dir_.File(c.file).c_str()), 0);
    EXPECT_EQ(InDir(c.fn), 0);
  }
  EXPECT_EQ(UnloadMiniSub(), FreeObjectDef("MINI_SUB"));
}

// --- Canyon's water and the blast billboard ----------------------------------

TEST(CanyonWater, SurfaceByRegion) {
  struct Case {
    float x, z, want;
  } cases[] = {
      {0, -59267.0f, 757.0f},      // north lake
      {40000, -59000.0f, 757.0f},  // the lake wins over the river's x
      {35500, -59268.0f, 2636.1f}, // river from x 35500
      {35499, -59268.0f, 689.0f},  // basin
      {-90000, -90000.0f, 689.0f},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, 5.0f, c.z};
    EXPECT_FLOAT_EQ(CanyonWaterLevelAt(p), c.want) << c.x << " " << c.z;
  }
  // The offsets raise the lake and the river, never the basin.
  CanyonWaterOffset[0] = 10.0f;
  CanyonWaterOffset[1] = 20.0f;
  const float lake[3] = {0, 0, 0}, river[3] = {36000, 0, -70000}, basin[3] = {0, 0, -70000};
  EXPECT_FLOAT_EQ(CanyonWaterLevelAt(lake), 767.0f);
  EXPECT_FLOAT_EQ(CanyonWaterLevelAt(river), 2656.1f);
  EXPECT_FLOAT_EQ(CanyonWaterLevelAt(basin), 689.0f);
  CanyonWaterOffset[0] = CanyonWaterOffset[1] = 0.0f;
  // Level Canyon's water is that surface.
  CurrentLevel = 2;
  EXPECT_FLOAT_EQ(WaterLevelAt(river), 2636.1f);
  CurrentLevel = 0;
}

TEST_F(Aircraft, BlastBillboardWaitsBurnsAndGoes) {
  const float at[3] = {100, 200, 300};
  EXPECT_EQ(SpawnBlastOn(at, 2.0f, 1.0f, 0.5f), nullptr);  // no AEX002 in the level
  EXPECT_EQ(CountInstances("AEX002"), 0);
  auto import_blast = [] { return GAME_import("import file=aex002.flt name=AEX002"); };
  ASSERT_EQ(InDir(import_blast), 1);
  RX_OBI *b = SpawnBlastOn(at, 2.0f, 1.0f, 0.5f);
  ASSERT_NE(b, nullptr);
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(b, &size, &data);
  ASSERT_TRUE(IsGameStateRecord(data));
  const auto *t = static_cast<const BlastTimerRecord *>(data);
  EXPECT_FLOAT_EQ(t->Size, 2.0f);
  EXPECT_FLOAT_EQ(t->StartTime, 100.0f);
  EXPECT_FLOAT_EQ(t->BeginTime, 101.0f);
  EXPECT_FLOAT_EQ(t->EndTime, 101.5f);
  int tag = 0, state = -1;
  RX_obi_inq_user_tag(b, &tag);
  EXPECT_EQ(tag, 0x10000);
  float p[3];
  RX_obi_inq_position(b, p);
  EXPECT_FLOAT_EQ(p[1], 200.0f);
  const uint32_t id = GameInstanceId(b);
  Frame(0.5f);
  RX_obi_inq_draw_state(b, &state);
  EXPECT_EQ(state, 0);  // waiting
  Frame(0.6f);
  RX_obi_inq_draw_state(b, &state);
  EXPECT_EQ(state, 1);  // burning
  Frame(0.5f);
  EXPECT_EQ(GameInstanceLive(b, id), nullptr);  // gone
}

// --- aircraft ---------------------------------------------------------------

TEST_F(Aircraft, CreationValues) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  const float at[3] = {0, -500, -20000};
  RX_OBI *sub = CreateMiniSub(at, nullptr);
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(sub, nullptr);
  struct Case {
    RX_OBI *obi;
    float speed, missile_param, fire_interval, fire_range, scatter;
    int medium, emitters;
  } cases[] = {{plane, 2900, 5.0f, 2.0f, 20000, 0, 0, 0},
               {sub, 1200, 2.5f, 0.0f, 0, 100000, 1, 1}};
  for (const Case &c : cases) {
    ActorRecord *r = UnitRecordOf(c.obi);
    AircraftBlock *b = AircraftBlockOf(r);
    EXPECT_EQ(r->HitPoints, 1000);
    EXPECT_EQ(r->MaxHitPoints, 1000);
    EXPECT_EQ(r->Damage, 1000);
    EXPECT_EQ(r->DamageEffects, 1);
    EXPECT_FLOAT_EQ(r->Speed, c.speed);
    EXPECT_FLOAT_EQ(r->MissileParam, c.missile_param);
    EXPECT_FLOAT_EQ(b->FireInterval, c.fire_interval);
    EXPECT_FLOAT_EQ(b->FireRange, c.fire_range);
    EXPECT_FLOAT_EQ(b->ScatterOffset[0], c.scatter);
    EXPECT_FLOAT_EQ(b->LastTurn[0], 32000.0f);
    EXPECT_EQ(b->Medium, c.medium);
    EXPECT_EQ(r->AttachmentsAreEmitters, c.emitters);
    EXPECT_NE(r->Attachment[0], nullptr);
    EXPECT_NE(r->Attachment[1], nullptr);
    EXPECT_GT(b->Extent[2], 0.0f);
  }
  char name[256] = "";
  RX_obi_inq_name(UnitRecordOf(plane)->Attachment[0], name);
  EXPECT_STREQ(name, "TRAIL_L");
  RX_obi_inq_name(UnitRecordOf(plane)->Attachment[1], name);
  EXPECT_STREQ(name, "TRAIL_R");
  // The bubbles' ceiling is the water under the sub.
  void *data = nullptr;
  int size = 0;
  RX_obi_inq_callback_data(UnitRecordOf(sub)->Attachment[0], &size, &data);
  EXPECT_FLOAT_EQ(static_cast<BubbleEmitterState *>(data)->ceiling, 0.0f);
}

// The first frame applies no inertia; later frames carry a tenth of the
// last frame's turn.
TEST_F(Aircraft, InertiaOnlyAfterTheFirstFrame) {
  for (float last_yaw : {32000.0f, 0.2f}) {
    RX_OBI *plane = Plane(0, 5000, -20000);
    AircraftBlock *b = AircraftBlockOf(UnitRecordOf(plane));
    const Waypoint w = Travel(0, 5000, -90000);  // straight ahead
    SetPlaneWaypoints(plane, &w, 1);
    if (last_yaw != 32000.0f) {
      b->LastTurn[0] = 0.0f;
      b->LastTurn[1] = last_yaw;
      b->LastTurn[2] = 0.0f;
    }
    Frame(0.05f);
    float rot[3];
    RX_obi_inq_rotation(plane, rot);
    if (last_yaw == 32000.0f)
      EXPECT_FLOAT_EQ(rot[1], 0.0f);
    else
      EXPECT_NEAR(rot[1], 0.02f - 0.0698f * 0.0698f / 1.3963f, 1e-3f);
    RemoveObject(plane);
  }
}

// With Speed 0 a travel waypoint is passed on at once, and past the last
// waypoint the plane explodes with its trails.
TEST_F(Aircraft, StoppedPlanePassesWaypointsAndExplodesAtTheEnd) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  const uint32_t id = GameInstanceId(plane);
  ActorRecord *r = UnitRecordOf(plane);
  RX_OBI *trail = r->Attachment[0];
  const uint32_t trail_id = r->AttachmentIds[0];
  r->Speed = 0.0f;
  const Waypoint list[2] = {Travel(0, 5000, -90000), Travel(9000, 5000, -90000)};
  SetPlaneWaypoints(plane, list, 2);
  Frame(0.05f);
  EXPECT_EQ(AircraftBlockOf(r)->WaypointIndex, 1);
  Frame(0.05f);
  EXPECT_EQ(GameInstanceLive(plane, id), nullptr);
  EXPECT_EQ(GameInstanceLive(trail, trail_id), nullptr);
  EXPECT_EQ(CountInstances("TRL"), 0);
}

// A jump waypoint with HoldTime 0 loops the list; a long timed waypoint
// holds.
TEST_F(Aircraft, JumpLoopsAndTimedWaypointHolds) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  ActorRecord *r = UnitRecordOf(plane);
  r->Speed = 0.0f;
  Waypoint list[3] = {Travel(0, 5000, -90000), Travel(100, 5000, -90000), Waypoint{}};
  list[2].Flags = WP_JUMP | WP_KIND_TRAVEL | WP_ADVANCE;
  list[2].HoldTime = 0.0f;
  SetPlaneWaypoints(plane, list, 3);
  AircraftBlock *b = AircraftBlockOf(r);
  for (int want : {1, 0, 1, 0}) {
    Frame(0.05f);
    EXPECT_EQ(b->WaypointIndex, want);
  }
  Waypoint timed = Travel(0, 5000, -90000, WP_ADVANCE | WP_TIMED);
  timed.HoldTime = 1000.0f;
  Waypoint pair[2] = {Travel(0, 5000, -90000), timed};
  SetPlaneWaypoints(plane, pair, 2);
  Frame(0.05f);  // enters the timed one
  ASSERT_EQ(b->WaypointIndex, 1);
  EXPECT_FLOAT_EQ(b->Waypoints[1].ArrivalTime, GameClock);
  for (int i = 0; i < 20; i++) Frame(0.5f);
  EXPECT_EQ(b->WaypointIndex, 1);
  EXPECT_NE(UnitRecordOf(plane), nullptr);
}

// The shared sequencing: jumps, a jump out of the list, jumps that only
// lead to jumps (the list ends rather than spinning), waypoints without
// the advance bit.
TEST(WaypointAdvance, Table) {
  auto wp = [](uint32_t flags, float hold) {
    Waypoint w{};
    w.Flags = flags;
    w.HoldTime = hold;
    return w;
  };
  const uint32_t T = WP_KIND_TRAVEL | WP_ADVANCE;
  struct Case {
    const char *what;
    Waypoint list[3];
    int count, start, result, index;
  } cases[] = {
      {"next", {wp(T, 0), wp(T, 0), wp(T, 0)}, 3, 0, 1, 1},
      {"end", {wp(T, 0), wp(T, 0), wp(T, 0)}, 3, 2, 0, 2},
      {"jump back", {wp(T, 0), wp(T, 0), wp(T | WP_JUMP, 0.0f)}, 3, 1, 1, 0},
      {"jump out", {wp(T, 0), wp(T | WP_JUMP, 7.0f), wp(T, 0)}, 3, 0, 0, 0},
      {"jump to a jump", {wp(T, 0), wp(T | WP_JUMP, 2.0f), wp(T | WP_JUMP, 1.0f)}, 3, 0, 0, 0},
      {"no advance bit", {wp(WP_KIND_TRAVEL, 0), wp(T, 0), wp(T, 0)}, 3, 0, 1, 0},
      {"empty", {}, 0, 0, 0, 0},
  };
  for (Case &c : cases) {
    int32_t index = c.start;
    EXPECT_EQ(AirWaypointAdvance(c.list, &index, c.count), c.result) << c.what;
    EXPECT_EQ(index, c.index) << c.what;
  }
}

// Missiles: with the player ahead, in range and in the cone; a failed aim
// still uses up the interval; the cone is twice as wide in level 4.
TEST_F(Aircraft, FireRulesAndMissileValues) {
  RX_OBI *plane = Plane(0, 1000, -10000);
  const Waypoint w = Travel(0, 1000, -90000, 0);  // away from the player
  SetPlaneWaypoints(plane, &w, 1);
  // The player is behind the plane: the aim fails, the interval is used.
  Frame(0.05f);
  EXPECT_EQ(Missiles(), 0);
  AircraftBlock *b = AircraftBlockOf(UnitRecordOf(plane));
  EXPECT_FLOAT_EQ(b->LastFire, GameClock);
  // Now ahead of it, but within the interval: no shot yet.
  PlayerState.Position[2] = -18000.0f;
  RX_obi_set_position(vehicle_, 0, 1000, -18000);
  Frame(1.0f);
  EXPECT_EQ(Missiles(), 0);
  Frame(1.1f);
  ASSERT_EQ(Missiles(), 1);
  ActorRecord *m = RecordOf(LastMissile());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Damage, 700);
  EXPECT_FLOAT_EQ(m->WaterFactor, 5.0f);  // the plane's missile parameter
  EXPECT_FLOAT_EQ(m->Behaviour.Shot.Range, 20000.0f);
  EXPECT_FLOAT_EQ(m->Behaviour.Shot.PitchRate, 0.8f);
  EXPECT_EQ(m->Behaviour.Shot.Target, vehicle_);
}

TEST_F(Aircraft, FireConeByLevel) {
  struct Case {
    int level;
    float off;  // bearing of the player from the nose, rad
    int fires;
  } cases[] = {{4, 0.5f, 1}, {2, 0.5f, 0}, {2, 0.2f, 1}, {4, 0.8f, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    CurrentLevel = c.level;
    PlayerState.Zone = ZoneAt(PlayerState.Position);
    RX_OBI *plane = Plane(0, 1000, 0);
    const Waypoint w = Travel(0, 1000, -90000, 0);
    SetPlaneWaypoints(plane, &w, 1);
    AircraftBlockOf(UnitRecordOf(plane))->LastFire = -100.0f;
    UnitRecordOf(plane)->Speed = 0.0f;
    // The player 8000 away at that bearing (heading 0 looks along -z).
    PlayerState.Position[0] = -8000.0f * std::sin(c.off);
    PlayerState.Position[1] = 1000.0f;
    PlayerState.Position[2] = -8000.0f * std::cos(c.off);
    const int before = Missiles();
    Frame(0.05f);
    EXPECT_EQ(Missiles() - before, c.fires);
    RemoveObject(plane);
  }
  CurrentLevel = 4;
}

TEST_F(Aircraft, MiniSubFiresOnlyOnceGivenARange) {
  PlayerState.Position[1] = -500.0f;
  PlayerState.Position[2] = -8000.0f;
  PlayerState.Zone = 2;
  const float at[3] = {0, -500, 0};
  RX_OBI *sub = CreateMiniSub(at, nullptr);
  UnitRecordOf(sub)->Speed = 0.0f;
  const Waypoint w = Travel(0, -500, -90000, 0);
  SetMiniSubWaypoints(sub, &w, 1);
  for (int i = 0; i < 10; i++) Frame(0.5f);
  EXPECT_EQ(Missiles(), 0);
  EXPECT_EQ(SetPlaneParams(sub, -1.0f, -1, 1.0f, 20000.0f), 0);
  Frame(1.5f);
  ASSERT_EQ(Missiles(), 1);
  EXPECT_FLOAT_EQ(RecordOf(LastMissile())->WaterFactor, 2.5f);
  // -1 leaves the values; hit points set both strengths.
  SetPlaneParams(sub, 800.0f, 3000, -1.0f, -1.0f);
  ActorRecord *r = UnitRecordOf(sub);
  EXPECT_FLOAT_EQ(r->CruiseSpeed, 800.0f);
  EXPECT_EQ(r->HitPoints, 3000);
  EXPECT_EQ(r->MaxHitPoints, 3000);
  EXPECT_FLOAT_EQ(AircraftBlockOf(r)->FireInterval, 1.0f);
  EXPECT_EQ(SetPlaneParams(vehicle_, 1, 1, 1, 1), -1);  // no record: nothing
}

// The bubble emitters by distance and by the level's second fog range.
TEST_F(Aircraft, MiniSubEmittersByFogAndDistance) {
  struct Case {
    float distance, fog;
    int before, after;
  } cases[] = {
      {10000, 5000, 0, 1},   // within 25000: on whatever the fog
      {30000, 20000, 1, 0},  // beyond the fog: off
      {30000, 40000, 1, 1},  // beyond 25000 but inside the fog: left
      {30000, 40000, 0, 0},
  };
  PlayerState.Zone = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    LevelTable[4].Fog[1].Range = c.fog;
    PlayerState.Position[1] = -500.0f;
    PlayerState.Position[2] = -c.distance;
    const float at[3] = {0, -500, 0};
    RX_OBI *sub = CreateMiniSub(at, nullptr);
    ActorRecord *r = UnitRecordOf(sub);
    r->Speed = 0.0f;
    for (RX_OBI *e : r->Attachment) RX_obi_set_state(e, c.before);
    Frame(0.05f);
    for (RX_OBI *e : r->Attachment) {
      int state = -1;
      RX_obi_inq_state(e, &state);
      EXPECT_EQ(state, c.after);
    }
    RemoveObject(sub);
  }
  // Out of the player's zone both go off.
  PlayerState.Zone = 1;
  const float at[3] = {0, -500, 0};
  RX_OBI *sub = CreateMiniSub(at, nullptr);
  Frame(0.05f);
  int state = -1;
  RX_obi_inq_state(UnitRecordOf(sub)->Attachment[0], &state);
  EXPECT_EQ(state, 0);
}

// Collision sampling every second frame; a wall ahead explodes the plane.
TEST_F(Aircraft, CollisionEverySecondFrameAndAWallExplodes) {
  RX_OBI *plane = Plane(0, 5000, 0);
  const uint32_t id = GameInstanceId(plane);
  const Waypoint w = Travel(0, 5000, -90000, 0);
  SetPlaneWaypoints(plane, &w, 1);
  const int tests0 = wlog.tests;
  Frame(0.05f);
  EXPECT_EQ(wlog.tests, tests0);
  Frame(0.05f);
  ASSERT_EQ(wlog.tests, tests0 + 1);
  // The segment runs from the position two frames ago to the new one.
  EXPECT_FLOAT_EQ(wlog.segments.back()[2], 0.0f);
  EXPECT_NEAR(wlog.segments.back()[5], -2 * 2900 * 0.05f, 1.0f);
  Frame(0.05f);
  EXPECT_EQ(wlog.tests, tests0 + 1);
  Place("THING", 0, 5000, -800, 100);
  for (int i = 0; i < 6 && GameInstanceLive(plane, id); i++) Frame(0.05f);
  EXPECT_EQ(GameInstanceLive(plane, id), nullptr);
  EXPECT_EQ(CountInstances("TRL"), 0);
}

// Two planes on attack runs pass on the same side of the player.
TEST_F(Aircraft, AttackSideIsShared) {
  AttackSide = -1;
  GameClock = 101.5f;  // odd whole seconds: below the player
  RX_OBI *a = Plane(0, 5000, -3000), *c = Plane(500, 5000, -3000);
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL | WP_ATTACK;
  w.Stage = 1;
  SetPlaneWaypoints(a, &w, 1);
  SetPlaneWaypoints(c, &w, 1);
  ActorRecord *ra = UnitRecordOf(a), *rc = UnitRecordOf(c);
  ra->Zone = rc->Zone = PlayerState.Zone;
  UpdatePlaneWaypoint(a, ra, AircraftBlockOf(ra), 0);
  EXPECT_EQ(AttackSide, 1);
  GameClock = 102.5f;
  UpdatePlaneWaypoint(c, rc, AircraftBlockOf(rc), 0);
  EXPECT_FLOAT_EQ(AircraftBlockOf(ra)->Waypoints[0].Target[1], 1000.0f - 1300.0f);
  EXPECT_FLOAT_EQ(AircraftBlockOf(rc)->Waypoints[0].Target[1], 1000.0f - 1300.0f);
}

// The stages of the run against a player who moves.
TEST_F(Aircraft, AttackRunStages) {
  AttackSide = 0;
  RX_OBI *plane = Plane(0, 1000, -9000);
  ActorRecord *r = UnitRecordOf(plane);
  AircraftBlock *b = AircraftBlockOf(r);
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL | WP_ATTACK;
  w.BoxMin[0] = -1000;
  w.BoxMax[0] = 1000;
  w.BoxMin[1] = 2000;
  w.BoxMax[1] = 3000;
  w.BoxMin[2] = -30000;
  w.BoxMax[2] = -28000;
  SetPlaneWaypoints(plane, &w, 1);
  r->Zone = PlayerState.Zone;
  Waypoint &cur = b->Waypoints[0];
  struct Step {
    float plane[3];
    int stage;
  } steps[] = {
      {{0, 1000, -9000}, 0},  // far: heads for the player
      {{0, 1000, -5000}, 1},  // within 6000: stage 1
      {{0, 2000, -3000}, 2},  // within 4000 of the point above: stage 2
      {{0, 0, -200}, 3},      // within 1500 of the point below: past the player
  };
  for (const Step &s : steps) {
    RX_obi_set_position(plane, s.plane[0], s.plane[1], s.plane[2]);
    UpdatePlaneWaypoint(plane, r, b, 0);
    EXPECT_EQ(cur.Stage, s.stage);
  }
  // The player faces -z and the plane is in front (quadrant 1 or 2 is
  // behind): 4000 past him along his forward vector.
  EXPECT_NEAR(std::fabs(cur.Target[2]), 4000.0f, 1.0f);
  // Stage 3 ends in the box, stage 4 back to 0.
  RX_obi_set_position(plane, cur.Target[0], cur.Target[1], cur.Target[2]);
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 4);
  EXPECT_GE(cur.Target[0], -1000.0f);
  EXPECT_LE(cur.Target[0], 1000.0f);
  EXPECT_GE(cur.Target[1], 2000.0f);
  EXPECT_LE(cur.Target[1], 3000.0f);
  RX_obi_set_position(plane, cur.Target[0], cur.Target[1], cur.Target[2]);
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 0);
  // A player who runs more than 6000 away in stage 1 sends the plane 10000
  // ahead of him.
  cur.Stage = 1;
  PlayerState.Position[2] = -20000.0f;
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 4);
  EXPECT_NEAR(cur.Target[2], -30000.0f, 1.0f);
  // Out of the player's zone a run goes home (stage 3).
  cur.Stage = 0;
  r->Zone = 2;
  RX_obi_set_position(plane, 0, 1000, -9000);
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 3);
}

// Flying at a hill: when the ground ahead is within the clearance the
// plane climbs by PitchRate t from its start pitch.
TEST_F(Aircraft, ClimbsWhenTheGroundAheadIsTooNear) {
  struct Case {
    float ground;
    bool climbs;
  } cases[] = {{-5000.0f, false}, {900.0f, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ground);
    Ground(c.ground);
    RX_OBI *plane = Plane(0, 1000, -20000);
    const float depth = AircraftBlockOf(UnitRecordOf(plane))->Extent[2];
    ASSERT_GT(c.ground + depth, c.climbs ? 1000.0f : -1e9f);
    const Waypoint w = Travel(0, 1000, -90000, 0);
    SetPlaneWaypoints(plane, &w, 1);
    // The target is raised to the ground plus the clearance first.
    Frame(0.05f);
    float rot[3], p[3];
    RX_obi_inq_rotation(plane, rot);
    RX_obi_inq_position(plane, p);
    if (c.climbs) {
      EXPECT_NEAR(rot[0], 1.3963f * 0.05f, 1e-4f);
      EXPECT_GT(p[1], 1000.0f);
    } else {
      EXPECT_FLOAT_EQ(rot[0], 0.0f);
      EXPECT_FLOAT_EQ(p[1], 1000.0f);
    }
    RemoveObject(plane);
  }
}

// In level Canyon a target is kept above the water surface.
TEST_F(Aircraft, CanyonTargetsStayAboveTheWater) {
  CurrentLevel = 2;
  PlayerState.Zone = ZoneAt(PlayerState.Position);
  RX_OBI *plane = Plane(0, 3000, -20000);
  const Waypoint w = Travel(0, 0, -40000, 0);
  SetPlaneWaypoints(plane, &w, 1);
  Frame(0.05f);
  AircraftBlock *b = AircraftBlockOf(UnitRecordOf(plane));
  EXPECT_FLOAT_EQ(b->Waypoints[0].Target[1], 757.0f + b->Extent[2]);
  CurrentLevel = 4;
}

// Every unit of this family goes at a level reset with all it owns.
TEST_F(Aircraft, LevelResetFreesEverything) {
  ASSERT_EQ(InDir(ImportPortRing), 1);
  ASSERT_EQ(InDir([] { return ImportSub(1); }), 1);
  ASSERT_EQ(InDir([] { return GAME_import("import file=lasgun.flt name=LASGUN"); }), 1);
  ASSERT_EQ(InDir([] { return GAME_import("import file=shield.flt name=SUB_SHIELD"); }), 1);
  Plane(0, 5000, -20000);
  const float at[3] = {0, -500, -20000};
  CreateMiniSub(at, nullptr);
  RX_OBI *ring = CreatePortRing(at, nullptr, 0, 1.0f);
  PortRingBlock *b = PortRingBlockOf(UnitRecordOf(ring));
  b->State = RING_FIRE | RING_ARM_LASER;
  b->StateStart = GameClock;
  b->StateTime = 5.0f;
  CreateSub(at, nullptr, 1, 1, 1, "CAVITATE");
  Frame(0.05f);
  ResetLevelScene();
  EXPECT_EQ(CountInstances("F22") + CountInstances("MINI_SUB") + CountInstances("PORTRING") +
                CountInstances("SUB") + CountInstances("LASGUN") + CountInstances("TRL"),
            0);
}

// Out of the player's zone a plane is hidden and passive (no collision
// test); it shows again when the zones match.
TEST_F(Aircraft, PlaneOutOfTheZoneIsHiddenAndPassive) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  const Waypoint w = Travel(0, 5000, -90000, 0);
  SetPlaneWaypoints(plane, &w, 1);
  ActorRecord *r = UnitRecordOf(plane);
  PlayerState.Zone = 2;
  const int tests0 = wlog.tests;
  for (int i = 0; i < 4; i++) Frame(0.05f);
  int drawn = -1;
  RX_obi_inq_draw_state(plane, &drawn);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(r->Passive, 1);
  EXPECT_EQ(wlog.tests, tests0);
  EXPECT_LT(Z(plane), -20000.0f);  // it flies on
  PlayerState.Zone = 1;
  Frame(0.05f);
  RX_obi_inq_draw_state(plane, &drawn);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(r->Passive, 0);
}

// The target rules: chase, hunt, roam and the guarded box, in and out of
// the player's zone.
TEST_F(Aircraft, TargetRules) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  ActorRecord *r = UnitRecordOf(plane);
  AircraftBlock *b = AircraftBlockOf(r);
  Waypoint w{};
  w.BoxMin[0] = 10000;
  w.BoxMax[0] = 12000;
  w.BoxMin[1] = 3000;
  w.BoxMax[1] = 4000;
  w.BoxMin[2] = -12000;
  w.BoxMax[2] = -10000;
  w.RetargetPeriod = 2.0f;
  auto in_box = [&](const float *t) {
    return t[0] >= 10000 && t[0] <= 12000 && t[1] >= 3000 && t[1] <= 4000 && t[2] >= -12000 &&
           t[2] <= -10000;
  };
  auto near_player = [](const float *t) {
    for (int k = 0; k < 3; k++)
      if (std::fabs(t[k] - PlayerState.Position[k]) > 1000.0f) return false;
    return true;
  };
  Waypoint &cur = b->Waypoints[0];
  // Chase: the player in his zone; elsewhere a box point every period.
  w.Flags = WP_KIND_TRAVEL | WP_CHASE;
  SetPlaneWaypoints(plane, &w, 1);
  r->Zone = PlayerState.Zone;
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_FLOAT_EQ(cur.Target[1], PlayerState.Position[1]);
  r->Zone = 2;
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_TRUE(in_box(cur.Target));
  EXPECT_FLOAT_EQ(cur.RetargetTime, GameClock);
  const float kept = cur.Target[0];
  GameClock += 1.0f;
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_FLOAT_EQ(cur.Target[0], kept);  // within the period
  // Hunt: within 1000 of the player on each axis, every period.
  w.Flags = WP_KIND_TRAVEL | WP_HUNT;
  w.RetargetTime = 0.0f;
  SetPlaneWaypoints(plane, &w, 1);
  r->Zone = PlayerState.Zone;
  for (int i = 0; i < 5; i++) {
    GameClock += 2.5f;
    UpdatePlaneWaypoint(plane, r, b, 0);
    EXPECT_TRUE(near_player(cur.Target));
  }
  // Roam: only an advancing update draws a point.
  w.Flags = WP_KIND_TRAVEL | WP_ROAM | WP_ADVANCE;
  Waypoint two[2] = {w, w};
  SetPlaneWaypoints(plane, two, 2);
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_FLOAT_EQ(cur.Target[0], 0.0f);
  UpdatePlaneWaypoint(plane, r, b, 1);
  EXPECT_EQ(b->WaypointIndex, 1);
  EXPECT_TRUE(in_box(b->Waypoints[1].Target));
  // Guarded box: the player outside gives box points on every update
  // with the run reset; inside, the scattered attack run.
  w.Flags = WP_KIND_TRAVEL | WP_GUARD_BOX;
  w.Stage = 2;
  SetPlaneWaypoints(plane, &w, 1);
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 0);
  EXPECT_TRUE(in_box(cur.Target));
  EXPECT_FLOAT_EQ(b->ScatterOffset[0], 100000.0f);
  PlayerState.Position[0] = 11000.0f;
  PlayerState.Position[1] = 3500.0f;
  PlayerState.Position[2] = -11000.0f;
  UpdatePlaneWaypoint(plane, r, b, 0);
  EXPECT_EQ(cur.Stage, 0);  // still 20000 away: heading for the player
  for (int k = 0; k < 3; k++) {
    EXPECT_NE(b->ScatterOffset[k], 100000.0f);
    EXPECT_LE(std::fabs(b->ScatterOffset[k]), 600.0f);
    EXPECT_FLOAT_EQ(cur.Target[k], PlayerState.Position[k] + b->ScatterOffset[k]);
  }
}

TEST_F(Aircraft, KillAllExplodesAndPausedDoesNothing) {
  RX_OBI *plane = Plane(0, 5000, -20000);
  const uint32_t id = GameInstanceId(plane);
  PauseFlag = 1;
  ExplodeAllShots = 1;
  Frame(0.05f);
  EXPECT_NE(GameInstanceLive(plane, id), nullptr);
  PauseFlag = 0;
  Frame(0.05f);
  EXPECT_EQ(GameInstanceLive(plane, id), nullptr);
  ExplodeAllShots = 0;
}

}  // namespace
