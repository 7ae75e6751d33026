// Enemy units: waypoints, aiming, the static launchers and guns firing
// through the real launchers, tanks on a terrain written by our OpenFlight
// writer, and every level's ground rule.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "fe_radar.h"
#include "fltw_public.h"
#include "g_collide.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "rx_geo_public.h"
#include "units/unit_public.h"
#include "weapon_test_support.h"

using weapon_test::RecordOf;

namespace {

constexpr float kPi = 3.14159265358979f;

// One call of the explosion hook, kept for the tests to check. When the call asked for removal the
// object is already gone by the time a test reads the entry, so obi serves for pointer comparison
// and must not be dereferenced.
struct Blast {
  RX_OBI *obi;
  int fragments, debris;
};
// Filled by explode_log and emptied in Units::SetUp, so its size is the number of explosions
// within one test.
std::vector<Blast> blasts;
// Takes the place of ExplodeObject behind UnitExplode. It notes the fragment and debris counts
// instead of building an explosion, but still removes the object when asked; without that the
// instance counts after a kill-all would not drop to 0.
int explode_log(RX_OBI *obi, int fragments, int debris, int remove, int) {
  blasts.push_back({obi, fragments, debris});
  if (remove) RemoveObject(obi);
  return 1;
}

// A definition with named parts under it and its own box.
RX_OBD *Model(const char *name, std::initializer_list<const char *> parts, float half = 50.0f) {
  // The order is low and high per axis: x, y, z. The default half of 50 gives x -50..50, y -25..25
  // and z -75..75, so the box is longest along z, the axis a unit with heading 0 looks along.
  const float box[6] = {-half, half, -half / 2, half / 2, -half * 1.5f, half * 1.5f};
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  for (const char *p : parts) {
    RX_OBD *c = nullptr;
    RX_obd_open(p, &c);  // opened inside the parent: its child
    RX_obd_close(c);
    RX_obd_set_bound(c, box);
  }
  RX_obd_close(d);
  // The parent gets its box after it is closed, the same one as its parts, so a model without
  // parts still has an extent.
  RX_obd_set_bound(d, box);
  return d;
}

int level_fn_calls;
RX_OBI *level_fn_gun;
// Handed to SetGunState as the level's callback. It keeps the number of calls and the last gun, so
// a test can tell one call from several and check which gun was meant. The gun is being removed at
// that point, so the pointer is kept for comparison alone.
int LevelForgets(RX_OBI *gun) {
  level_fn_calls++;
  level_fn_gun = gun;
  return 0;
}

// Fixture for the unit tests. It builds small models under the names the tested units use, puts
// the player at the origin, 1000 high, and sends explosions to explode_log. Tests that need other
// heights or positions overwrite PlayerState after SetUp.
class Units : public weapon_test::World {
 protected:
  void SetUp() override {
    World::SetUp();
    // Setting UNITS_VERBOSE in the environment ends the capture of the streams, so the messages
    // printed during a test reach the terminal.
    if (getenv("UNITS_VERBOSE")) quiet_.Stop();
    Model("PATRIOT", {});
    Model("PATRMISL", {});
    Model("PARABOLA", {"xrot", "yrot"});
    // The part names matter: the tests reach parts by paths such as ".../mov" and ".../barrel". A
    // renamed part here makes Part find nothing.
    Model("KORVATE", {"topbase", "top", "topholes", "mov2"});
    Model("MGUN", {"mov", "mov2", "flash"});
    Model("BIGMGUN", {"mov"});
    Model("LASGUN", {"mov"});
    // The tanks' boxes use a half of 100, twice that of the other units: x -100..100, y -50..50, z
    // -150..150. Tests read the resulting Extent from the record rather than assuming a number.
    Model("TANK", {"trt", "barrel"}, 100.0f);
    Model("HOVTNK", {"trt", "barrel"}, 100.0f);
    Model("FIRE_PLASMA", {});
    Model("LGN_LASER", {});
    PlayerState.Zone = 1;  // above the water, as the units are
    PlayerState.Position[0] = 0;
    PlayerState.Position[1] = 1000;
    PlayerState.Position[2] = 0;
    blasts.clear();
    UnitExplode = explode_log;
    level_fn_calls = 0;
    level_fn_gun = nullptr;
    // Starts the count afresh. The tests read it with an argument of 0 and expect exactly one per
    // counted unit and frame, so a remainder from an earlier test would break them.
    SharedCounter(-1);
  }
  // Puts the globals back even when an ASSERT left a test half way, for example with
  // ExplodeAllShots still 1. The terrain pointer belongs to an object in the scene, so it is
  // dropped before World::TearDown runs.
  void TearDown() override {
    UnitExplode = ExplodeObject;
    ExplodeAllShots = 0;
    LevelTable[CurrentLevel].Terrain = nullptr;
    World::TearDown();
  }
  static RX_OBI *Part(RX_OBI *o, const char *path) {
    RX_OBI *p = nullptr;
    RX_obi_find_child(o, path, &p);
    return p;
  }
  static int Tag(RX_OBI *o) {
    int t = 0;
    RX_obi_inq_user_tag(o, &t);
    return t;
  }
  // The position is relative to the parent. For a unit placed directly in the scene that is its
  // world position; for a part such as the flash under a barrel it is the offset within the unit.
  static float Pos(RX_OBI *o, int i) {
    float p[3];
    RX_obi_inq_position(o, p);
    return p[i];
  }
};

// ---------------------------------------------------------------------------
// Waypoints
// ---------------------------------------------------------------------------

Waypoint Wp(uint32_t flags, float hold = 0, float x = 0, float z = 0) {
  // The hold slot has two uses: seconds to wait for a WP_TIMED entry, and the index to go to for a
  // WP_JUMP entry. The fields not given here, among them the target's height and the box, stay
  // zero.
  Waypoint w{};
  w.Flags = flags;
  w.HoldTime = hold;
  w.Target[0] = x;
  w.Target[2] = z;
  return w;
}

// Checks how the index moves through a list. A result of 1 means there is a waypoint to follow, 0
// that the list has ended or a jump was bad. In the rows that return 0 the index stays where it
// was, even though the sequence had already looked at the next entry.
TEST(UnitWaypoints, SequencingTable) {
  GameClock = 10.0f;
  const uint32_t A = WP_KIND_TRAVEL | WP_ADVANCE;
  struct Case {
    // start is the index before the call, advance the caller's wish to move on, result and index
    // what is expected afterwards. In "jump cycle ends" entry 0 leads to entry 1, which jumps to
    // 2, which jumps back to 1; the call must notice this and return 0 with the index still 0
    // instead of looping forever.
    const char *what;
    std::vector<Waypoint> list;
    int start, advance, result, index;
  } cases[] = {
      {"no advance flag keeps", {Wp(A), Wp(A)}, 0, 0, 1, 0},
      {"advance moves on", {Wp(A), Wp(A)}, 0, 1, 1, 1},
      {"without WP_ADVANCE it stays", {Wp(WP_KIND_TRAVEL), Wp(A)}, 0, 1, 1, 0},
      {"end of the list", {Wp(A), Wp(A)}, 1, 1, 0, 1},
      {"jump to 0.0 loops", {Wp(A), Wp(A), Wp(WP_JUMP, 0.0f)}, 1, 1, 1, 0},
      {"jump to 1", {Wp(A), Wp(A), Wp(WP_JUMP, 1.0f)}, 1, 1, 1, 1},
      {"jump index not whole", {Wp(A), Wp(WP_JUMP, 0.5f)}, 0, 1, 0, 0},
      {"jump index negative", {Wp(A), Wp(WP_JUMP, -1.0f)}, 0, 1, 0, 0},
      {"jump index past the end", {Wp(A), Wp(WP_JUMP, 2.0f)}, 0, 1, 0, 0},
      {"jump cycle ends", {Wp(A), Wp(WP_JUMP, 2.0f), Wp(WP_JUMP, 1.0f)}, 0, 1, 0, 0},
  };
  for (Case &c : cases) {
    // A copy per row, because the call changes the index through the pointer.
    int32_t index = c.start;
    EXPECT_EQ(UnitWaypointSequence(c.list.data(), &index, int32_t(c.list.size()), c.advance,
                                   nullptr, nullptr),
              c.result)
        << c.what;
    EXPECT_EQ(index, c.index) << c.what;
  }
  GameClock = 0.0f;
}

// A timed entry is held for HoldTime seconds counted from its own ArrivalTime, not from the start
// of the list. The copy stamps the first entry, and moving on stamps the next.
TEST(UnitWaypoints, TimedHoldAndArrival) {
  GameClock = 5.0f;
  std::vector<Waypoint> list = {Wp(WP_KIND_TRAVEL | WP_ADVANCE | WP_TIMED, 1000.0f),
                                Wp(WP_KIND_TRAVEL | WP_ADVANCE | WP_TIMED, 2.0f)};
  Waypoint dest[UNIT_WAYPOINTS_MAX];
  // The index starts at -1 to show that the copy itself sets it to 0.
  int32_t index = -1, count = 0;
  ASSERT_EQ(UnitCopyWaypoints(dest, &index, &count, list.data(), 2), 2);
  EXPECT_EQ(index, 0);
  EXPECT_FLOAT_EQ(dest[0].ArrivalTime, 5.0f);  // entered at the copy
  GameClock = 900.0f;
  EXPECT_EQ(UnitWaypointSequence(dest, &index, count, 1, nullptr, nullptr), 1);
  EXPECT_EQ(index, 0);  // 1000 s not yet over
  // The first entry was entered at 5 and holds for 1000 seconds, so it ends at 1005. At 900 the
  // call still returned it; at 1006 it moves on and stamps the second entry with 1006.
  GameClock = 1006.0f;
  EXPECT_EQ(UnitWaypointSequence(dest, &index, count, 1, nullptr, nullptr), 1);
  EXPECT_EQ(index, 1);
  EXPECT_FLOAT_EQ(dest[1].ArrivalTime, 1006.0f);
  // The second entry holds for 2 seconds from 1006. At 1007 it is still current; at 1008.5 its
  // time is over and nothing follows, so the list ends with 0.
  GameClock = 1007.0f;
  EXPECT_EQ(UnitWaypointSequence(dest, &index, count, 1, nullptr, nullptr), 1);
  GameClock = 1008.5f;
  EXPECT_EQ(UnitWaypointSequence(dest, &index, count, 1, nullptr, nullptr), 0);
  GameClock = 0.0f;
}

TEST(UnitWaypoints, CopyKeepsAtMostFifty) {
  std::vector<Waypoint> table(80, Wp(WP_KIND_TRAVEL));
  table[49].Target[0] = 49.0f;
  // One slot more than the limit, filled with an x of -7 as a marker. A copy that followed the
  // table's 80 entries instead of stopping at 50 would overwrite it. The index starts at 3 so that
  // its reset to 0 shows.
  std::vector<Waypoint> dest(UNIT_WAYPOINTS_MAX + 1, Wp(0, 0, -7.0f));
  int32_t index = 3, count = 0;
  EXPECT_EQ(UnitCopyWaypoints(dest.data(), &index, &count, table.data(), 80), 50);
  EXPECT_EQ(count, 50);
  EXPECT_EQ(index, 0);
  EXPECT_FLOAT_EQ(dest[49].Target[0], 49.0f);
  EXPECT_FLOAT_EQ(dest[50].Target[0], -7.0f);  // the slot past the block is untouched
}

// ---------------------------------------------------------------------------
// Aiming
// ---------------------------------------------------------------------------

TEST(UnitAim, TurnTowardClampsEachAngle) {
  // The pairs are pitch, then heading. An angle moves by at most rate times dt and lands exactly
  // on the wanted value when that is nearer. In the first row the steps are 1 * 0.1 = 0.1 and 2 *
  // 0.1 = 0.2. In the seam row the difference 3 - (-3) = 6 folds to about -0.28, so the heading
  // goes down by 0.1 to -3.1.
  struct Case {
    float wanted[2], current[2], rate[2], dt, out[2];
  } cases[] = {
      {{0.5f, 1.0f}, {0, 0}, {1, 2}, 0.1f, {0.1f, 0.2f}},
      {{0.05f, -0.01f}, {0, 0}, {1, 1}, 0.1f, {0.05f, -0.01f}},
      // Across the seam: the short way round, not through zero.
      {{0, 3.0f}, {0, -3.0f}, {1, 1}, 0.1f, {0, -3.1f}},
      {{-1, 0}, {0, 0}, {0.8f, 1.57f}, 0.5f, {-0.4f, 0}},
  };
  for (const Case &c : cases) {
    // TurnToward changes the current angles in place, so it works on a copy. err receives what it
    // reports about the error and is not checked here.
    float cur[2] = {c.current[0], c.current[1]}, err[2];
    TurnToward(c.wanted, cur, c.rate[0], c.rate[1], c.dt, err);
    EXPECT_NEAR(cur[0], c.out[0], 1e-5f);
    EXPECT_NEAR(cur[1], c.out[1], 1e-5f);
  }
}

TEST(UnitAim, WantedAnglesAndTheMountFrame) {
  const float from[3] = {0, 0, 0};
  const float ahead[3] = {0, 0, -100};     // heading 0 looks along -z
  const float left[3] = {-100, 100, 0};    // heading +pi/2, pitched up 45 degrees
  // w[0] is the pitch and w[1] the heading, the same order TurnToward takes, so the result of one
  // can be fed to the other.
  float w[2];
  UnitAimAngles(from, ahead, nullptr, w);
  EXPECT_NEAR(w[0], 0.0f, 1e-6f);
  EXPECT_NEAR(w[1], 0.0f, 1e-6f);
  UnitAimAngles(from, left, nullptr, w);
  EXPECT_NEAR(w[0], kPi / 4, 1e-5f);
  EXPECT_NEAR(w[1], kPi / 2, 1e-5f);
  // A mount turned by 0.5 about y: the wanted heading in its frame is 0.5 less.
  float mount[9];
  const float turn[3] = {0, 0.5f, 0};
  float r[9];
  UnitRotationMatrix(turn, r);
  // The mount is the transpose of what UnitRotationMatrix writes. The transpose of a rotation is
  // its inverse, so handing over r itself would turn the heading the other way and give +0.5
  // instead of -0.5.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) mount[i * 3 + j] = r[j * 3 + i];
  UnitAimAngles(from, ahead, mount, w);
  EXPECT_NEAR(w[0], 0.0f, 1e-5f);
  // The remainder folds the difference into -pi..pi, so a heading returned as -0.5 or as 2 pi -
  // 0.5 passes alike.
  EXPECT_NEAR(std::remainder(w[1] + 0.5f, 2 * kPi), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Preamble and placement
// ---------------------------------------------------------------------------

TEST_F(Units, PlaceUnitKeepsWhatIsNotGiven) {
  const float p[3] = {100, 50, -100}, r[3] = {0, 1, 0};
  RX_OBI *g = CreateMachineGun(p, r, 1.0f, 1);
  ASSERT_NE(g, nullptr);
  ActorRecord *rec = RecordOf(g);
  // Null for position and rotation keeps both, and a mode of -1 keeps the flags, as the second
  // call shows. The zone is worked out again from the height: 50 gives zone 1, -50 gives zone 2.
  PlaceUnit(g, nullptr, nullptr, 2);
  EXPECT_EQ(rec->ModeFlags, 2);
  EXPECT_EQ(rec->Zone, 1);
  const float under[3] = {100, -50, -100};
  PlaceUnit(g, under, nullptr, -1);
  EXPECT_EQ(rec->Zone, 2);
  EXPECT_EQ(rec->ModeFlags, 2);
  EXPECT_FLOAT_EQ(Pos(g, 1), -50.0f);
  RX_OBI *plain = Place("THING", 0, 0, 0);
  EXPECT_EQ(PlaceUnit(plain, under, nullptr, 1), -1);  // no record: nothing happens
}

TEST_F(Units, FarBitAtTheViewRangeAndNoCountingInLevelThree) {
  // The player stands at (0, 1000, 0), so a gun at x 0 and the same height is exactly as far away
  // as its z says: 24000 here.
  const float p[3] = {0, 1000, -24000}, r[3] = {0, 0, 0};
  RX_OBI *g = CreateMachineGun(p, r, 1.0f, 1);
  Frame(0.05f);
  EXPECT_EQ(Tag(g) & UNIT_FAR_BIT, 0);
  EXPECT_EQ(SharedCounter(0), 1);
  RX_obi_set_position(g, 0, 1000, -25001);
  Frame(0.05f);
  EXPECT_NE(Tag(g) & UNIT_FAR_BIT, 0);
  // Exactly 25000 still counts as in view; the far bit needs a greater distance, such as the 25001
  // above. The bit is worked out again per frame, so it clears once the gun is back.
  RX_obi_set_position(g, 0, 1000, -25000);
  Frame(0.05f);
  EXPECT_EQ(Tag(g) & UNIT_FAR_BIT, 0);
  // Three frames, three counts: the gun counts itself on the far frame too.
  EXPECT_EQ(SharedCounter(0), 3);
  const int level = CurrentLevel;
  // Level 3 borrows the running level's record and a zone function so that a frame can run there.
  // The count must then stay at 3. Both entries are emptied afterwards, and CurrentLevel is put
  // back because TearDown indexes LevelTable with it.
  LevelTable[3] = LevelTable[level];
  CurrentLevel = 3;
  LevelZoneFns[3] = LevelZoneFns[4];
  Frame(0.05f);
  EXPECT_EQ(SharedCounter(0), 3);
  LevelZoneFns[3] = nullptr;
  LevelTable[3] = LevelRecord{};
  CurrentLevel = level;
}

TEST_F(Units, KillAllExplodesEachFamilyWithItsFragments) {
  const float p[3] = {0, 500, -3000}, r[3] = {0, 0, 0};
  RX_OBI *patriot = CreatePatriot(2000, 500, -3000, 0);
  RX_OBI *korvate = CreateKorvate(-2000, -3000, 10);
  RX_OBI *gun = CreateMachineGun(p, r, 1.0f, 1);
  const float tp[3] = {3000, 500, -3000};
  RX_OBI *tank = CreateTank(tp, r, 100.0f);
  ASSERT_TRUE(patriot && korvate && gun && tank);
  // The flag is acted on by the units' own frame, so it must stay set across one Frame and be
  // cleared at once, or units made later would blow up as well.
  ExplodeAllShots = 1;
  Frame(0.05f);
  ExplodeAllShots = 0;
  ASSERT_EQ(blasts.size(), 4u);
  // The order of the explosions is left open, so entries are matched by pointer. The exact count
  // of four above also shows that the launcher's standing missiles do not explode by themselves.
  for (const Blast &b : blasts) {
    if (b.obi == patriot || b.obi == korvate) {
      EXPECT_EQ(b.fragments, 4);
      EXPECT_EQ(b.debris, 8);
    } else if (b.obi == gun) {
      EXPECT_EQ(b.fragments, 3);
      EXPECT_EQ(b.debris, 7);
    } else {
      EXPECT_EQ(b.obi, tank);
      EXPECT_EQ(b.fragments, 5);
      EXPECT_EQ(b.debris, 12);
    }
  }
  EXPECT_EQ(CountInstances("PATRIOT") + CountInstances("KORVATE") + CountInstances("MGUN") +
                CountInstances("TANK"),
            0);
  EXPECT_EQ(CountInstances("PATRMISL"), 0);  // the standing missiles went with the launcher
}

// ---------------------------------------------------------------------------
// Patriot
// ---------------------------------------------------------------------------

TEST_F(Units, PatriotStartsLoadedWithItsMissilesInPlace) {
  RX_OBI *p = CreatePatriot(1000, 200, -5000, 0.0f);
  ASSERT_NE(p, nullptr);
  ActorRecord *r = RecordOf(p);
  EXPECT_EQ(r->HitPoints, 500);
  EXPECT_EQ(r->DamageEffects, 3);
  // A count of -1 means no reload is running; while one runs the count goes up from 1.
  EXPECT_EQ(r->Behaviour.Patriot.ReloadCount, -1);
  // Heading 0: c = 1, s = 0; the rise of 20 steps is 170 (cos 0.45, sin
  // 0.45, 0) per unit: (0, 72.8, 153.2) rounded.
  const float rise_y = 20 * 8.5f * std::sin(0.45f), rise_z = 20 * 8.5f * std::cos(0.45f);
  // The four places before the rise: 45 to either side, the upper pair 230 above the launcher's
  // base and 50 toward -z, the lower pair 170 above and 20 toward -z. With the base at y 200 this
  // gives 430 and 370. The order of the rows is the order of the Missiles slots.
  const float want[4][3] = {{1000 - 45, 430, -5000 - 50},
                            {1000 + 45, 430, -5000 - 50},
                            {1000 + 45, 370, -5000 - 20},
                            {1000 - 45, 370, -5000 - 20}};
  for (int i = 0; i < 4; i++) {
    RX_OBI *m = GameInstanceLive(r->Missiles[i], r->MissileIds[i]);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(Pos(m, 0), want[i][0], 1e-3f) << i;
    EXPECT_NEAR(Pos(m, 1), want[i][1] + rise_y, 1e-3f) << i;
    EXPECT_NEAR(Pos(m, 2), want[i][2] + rise_z, 1e-3f) << i;
    // The standing missiles carry the far bit from creation, although the launcher is only about
    // 5200 from the player; it does not come from the distance check.
    EXPECT_NE(Tag(m) & UNIT_FAR_BIT, 0);
    float rot[3];
    RX_obi_inq_rotation(m, rot);
    EXPECT_FLOAT_EQ(rot[0], -0.45f);
  }
}

TEST_F(Units, PatriotFiresOncePerSecondWithinFortyFiveDegreesThenReloads) {
  RX_OBI *p = CreatePatriot(0, 1000, -5000, 0.0f);
  ActorRecord *r = RecordOf(p);
  // The launcher lies straight ahead of a player with heading 0 and at the same height, so the
  // player's heading alone is the angle to it. A hundredth of a radian beyond pi / 4 must keep it
  // silent for three seconds; just inside the limit on the other side it may fire.
  PlayerState.Orientation[1] = kPi / 4 + 0.01f;  // outside the window
  for (int i = 0; i < 30; i++) Frame(0.1f);
  EXPECT_EQ(CountInstances("PATRMISL"), 4);
  PlayerState.Orientation[1] = -kPi / 4 + 0.01f;
  std::vector<float> launches;
  int standing = 4;
  for (int i = 0; i < 60; i++) {
    // A launch clears its slot in Missiles, so a drop in the number of filled slots marks one and
    // gives its time. The loop stops on the frame that begins the reload, so that the count can be
    // checked at its first value.
    Frame(0.1f);
    int now = 0;
    for (int k = 0; k < 4; k++) now += r->Missiles[k] != nullptr;
    if (now < standing) launches.push_back(GameClock);
    EXPECT_GE(now, standing - 1);  // one launch a frame at most
    standing = now;
    if (r->Behaviour.Patriot.ReloadCount != -1) break;
  }
  ASSERT_EQ(launches.size(), 4u);
  for (size_t i = 1; i < launches.size(); i++) EXPECT_GT(launches[i] - launches[i - 1], 1.0f);
  // 120 counts of reload, gaining 2 a frame below 70: 35 + 50 frames.
  EXPECT_EQ(r->Behaviour.Patriot.ReloadCount, 1);
  PlayerState.Orientation[1] = kPi / 2;  // no launch at the end of the reload
  // Starts at 1 for the frame that began the reload. From 1, gaining 2 a frame, the count is at 71
  // after 35 more frames, and then, gaining 1, at 120 after another 49: 1 + 35 + 49 = 85. The
  // limit of 500 ends the loop should the reload never finish.
  int frames = 1;
  while (r->Behaviour.Patriot.ReloadCount != -1 && frames < 500) {
    Frame(0.1f);
    frames++;
  }
  EXPECT_EQ(frames, 85);
  int again = 0;
  for (int k = 0; k < 4; k++) again += GameInstanceLive(r->Missiles[k], r->MissileIds[k]) != nullptr;
  EXPECT_EQ(again, 4);
}

TEST_F(Units, PatriotModeFlagsInAnotherZone) {
  struct Case {
    int mode;
    bool radar, fires;
  } cases[] = {{0, false, false}, {UNIT_SHOW_ANY_ZONE, true, false}, {UNIT_FIRE_ANY_ZONE, false, true}};
  for (const Case &c : cases) {
    // The player is in zone 1 and the launcher in zone 2, so without a flag it neither fires nor
    // shows. The two flags are independent: each row lets exactly one of the two effects through.
    RX_OBI *p = CreatePatriot(0, -500, -5000, 0.0f);  // under the water: zone 2
    PlaceUnit(p, nullptr, nullptr, c.mode);
    // The list is emptied before the hook is called by hand, so a count of 1 can only come from
    // this launcher. The clock then jumps by two seconds, more than the one-second gap between
    // launches, so the gap cannot be what holds a launch back.
    ClearTargetLists();
    GameClock += 2.0f;
    Frame(0.1f);
    UnitTargetHook(p, RecordOf(p));
    int standing = 0;
    for (int k = 0; k < 4; k++) standing += RecordOf(p)->Missiles[k] != nullptr;
    EXPECT_EQ(standing == 3, c.fires) << c.mode;
    EXPECT_EQ(TargetableCount() == 1, c.radar) << c.mode;
    // Removed before the next row, or the old launcher's flags would still act beside the new
    // one's.
    RemoveObject(p);
  }
}

// ---------------------------------------------------------------------------
// KORVATE, guns
// ---------------------------------------------------------------------------

// The launcher's missiles in the scene: the shared missile model under
// the launcher's name.
int KorvateMissiles() {
  int n = 0;
  RX_OBI *o = nullptr;
  for (RX_scn_inq_first_object(MainScene, &o); o;) {
    RX_OBD *d = nullptr;
    char definition[256] = "", name[256] = "";
    RX_obi_inq_definition(o, &d);
    if (d) RX_obd_inq_name(d, definition);
    RX_obi_inq_name(o, name);
    // Both names must match. The model alone is shared, so counting by it would take in missiles
    // of other launchers. Objects without a definition leave the first string empty and do not
    // count.
    n += std::string(definition) == "MISSILE" && std::string(name) == "MISL_KORVATE";
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(MainScene, o, &next);
    o = next;
  }
  return n;
}

TEST_F(Units, KorvateBurstsByDifficulty) {
  // The difficulty factor divides the burst and stretches the interval: 6 / 1.5 = 4 shots at 0.3 *
  // 1.5 = 0.45 seconds, and 6 / 2 = 3 shots at 0.6.
  struct Case {
    float factor;
    int burst;
    float interval;
  } cases[] = {{1.0f, 6, 0.3f}, {1.5f, 4, 0.45f}, {2.0f, 3, 0.6f}};
  for (const Case &c : cases) {
    OptionDifficulty = c.factor;
    PlayerState.Position[0] = 0;
    PlayerState.Position[1] = 0;
    PlayerState.Position[2] = -1000;
    RX_OBI *k = CreateKorvate(0, -6000, 0);  // no ground: dropped to -1e6, then raised
    PlaceUnit(k, TempVector(0, 35, -6000), nullptr, -1);
    std::vector<float> shots;
    int before = KorvateMissiles();
    for (int i = 0; i < 400; i++) {
      Frame(0.02f);
      const int n = KorvateMissiles();
      // A rise in the number of missiles in flight marks a shot. Its time is only known to the
      // frame, hence the tolerance of one step of 0.02 below.
      if (n > before) shots.push_back(GameClock);
      before = n;
      // An empty burst ends the loop only after a shot was seen, because the burst counter may
      // also read 0 before the first burst has begun.
      if (RecordOf(k)->Behaviour.Gun.BurstLeft == 0 && !shots.empty()) break;
    }
    ASSERT_EQ(int(shots.size()), c.burst) << c.factor;
    for (size_t i = 1; i < shots.size(); i++)
      EXPECT_NEAR(shots[i] - shots[i - 1], c.interval, 0.021f) << c.factor;
    RemoveObject(k);
  }
}

TEST_F(Units, KorvateTubesAndTheLaunchArguments) {
  struct Case {
    int k;
    float side, up;
  } cases[] = {{5, 40, 30}, {4, 0, 30}, {3, -40, 30}, {2, 40, 60}, {1, 0, 60}, {0, -40, 60}};
  // The tubes form two rows of three. The table fits side = 40 * (k % 3 - 1) and up = 60 - 30 * (k
  // / 3) with whole division: k = 5 gives 40 and 30, k = 0 gives -40 and 60.
  for (const Case &c : cases) {
    float side, up;
    KorvateTube(c.k, &side, &up);
    EXPECT_FLOAT_EQ(side, c.side);
    EXPECT_FLOAT_EQ(up, c.up);
  }
  PlayerState.Position[0] = 0;
  PlayerState.Position[1] = 35;
  PlayerState.Position[2] = -1000;
  RX_OBI *k = CreateKorvate(0, -6000, 0);
  PlaceUnit(k, TempVector(0, 35, -6000), nullptr, -1);
  RX_OBI *shot = nullptr;
  // Runs up to four seconds and searches the scene after each frame, so the record is read soon
  // after launch.
  for (int i = 0; i < 200 && !shot; i++) {
    Frame(0.02f);
    RX_OBI *o = nullptr;
    RX_scn_inq_first_object(MainScene, &o);
    while (o && !shot) {
      RX_OBD *d = nullptr;
      char name[256] = "";
      RX_obi_inq_definition(o, &d);
      if (d) RX_obd_inq_name(d, name);
      // The shared missile model under the launcher's name: the game
      // loads no model of that name.
      char own[256] = "";
      RX_obi_inq_name(o, own);
      if (std::string(name) == "MISSILE" && std::string(own) == "MISL_KORVATE") shot = o;
      RX_OBI *next = nullptr;
      RX_scn_inq_next_object(MainScene, o, &next);
      o = next;
    }
  }
  ASSERT_NE(shot, nullptr);
  ActorRecord *r = RecordOf(shot);
  EXPECT_EQ(r->Damage, 300);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.Range, 25000.0f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.PitchRate, 0.3f);
  EXPECT_FLOAT_EQ(r->Behaviour.Shot.YawRate, 0.3f);
  EXPECT_EQ(r->Behaviour.Shot.Target, vehicle_);
}

TEST_F(Units, HungMachineGunFiresFromAbove) {
  PlayerState.Position[0] = 0;
  PlayerState.Position[1] = 0;
  PlayerState.Position[2] = -3000;
  // A roll of pi hangs the gun upside down, and the scale is 2. The gun must still find its target
  // and fire on its very first frame.
  const float p[3] = {0, 500, 0}, hung[3] = {0, 0, kPi};
  RX_OBI *g = CreateMachineGun(p, hung, 2.0f, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(RecordOf(g)->Passive, 0);
  EXPECT_FLOAT_EQ(RecordOf(g)->Behaviour.Gun.ReloadTime, 110.0f);
  EXPECT_FLOAT_EQ(RecordOf(g)->Behaviour.Gun.BurstEnd, 30.0f);
  // The flash turns with the barrel.
  RX_OBI *flash = RecordOf(g)->Behaviour.Gun.Flash, *parent = nullptr;
  ASSERT_NE(flash, nullptr);
  RX_obi_inq_parent(flash, &parent);
  EXPECT_EQ(parent, Part(g, ".../mov"));
  int before = CountInstances("BULET");
  Frame(0.05f);
  ASSERT_EQ(CountInstances("BULET"), before + 1);
  // Bullets start 25 below the muzzle with a jitter of 2: the muzzle is
  // above the pivot (500 + 110).
  RX_OBI *o = nullptr, *bullet = nullptr;
  RX_scn_inq_first_object(MainScene, &o);
  while (o) {
    // The record is tested before its kind is read, since scene objects such as plain scenery may
    // have none.
    if (RecordOf(o) && RecordOf(o)->Behaviour.Shot.Kind == ACTOR_KIND_BULLET) bullet = o;
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(MainScene, o, &next);
    o = next;
  }
  ASSERT_NE(bullet, nullptr);
  EXPECT_GT(RecordOf(bullet)->LastPosition[1] + 0.0f, 0.0f);
  int state = -1;
  RX_obi_inq_state(flash, &state);
  EXPECT_EQ(state, 1);
  // State 0 puts the gun to sleep: one frame later the flash is hidden and Passive is 1, where
  // creation had left it 0.
  SetGunState(g, 0, nullptr);
  Frame(0.05f);
  RX_obi_inq_state(flash, &state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(RecordOf(g)->Passive, 1);
}

// A gun far from the origin, as the levels place them (Tunnel's drop gun),
// whose flash and barrel sit off the pivot: the flash hangs under the barrel
// with its own placement, so it stays at the gun's muzzle and the gun's
// world box stays the size of the gun. Given its world placement under the
// barrel instead, the flash counted the gun's placement twice: it stood tens
// of thousands of units away and the box spanned the course between.
TEST_F(Units, MachineGunFlashStaysAtTheGun) {
  RX_OBD *mgun = nullptr, *mov = nullptr, *flash_def = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("MGUN", &mgun), 0);
  RX_obd_find_child(mgun, ".../mov", &mov);
  RX_obd_find_child(mgun, ".../flash", &flash_def);
  ASSERT_NE(mov, nullptr);
  ASSERT_NE(flash_def, nullptr);
  // The offsets go onto the definitions before the gun is created, because the gun is built from
  // them; set afterwards they would not test the path that re-hangs the flash under the barrel.
  RX_obd_set_position(mov, 0, 40, 0);
  RX_obd_set_position(flash_def, 0, 30, -90);
  RX_obd_set_rotation(flash_def, 0, 0.5f, 0);
  const float p[3] = {56863, 300, -87337}, r[3] = {0, 1.2f, 0};
  RX_OBI *g = CreateMachineGun(p, r, 0.63f, 1);
  ASSERT_NE(g, nullptr);
  RX_OBI *flash = RecordOf(g)->Behaviour.Gun.Flash, *parent = nullptr;
  ASSERT_NE(flash, nullptr);
  RX_obi_inq_parent(flash, &parent);
  EXPECT_EQ(parent, Part(g, ".../mov"));
  float local[3], turn[3], scale[3];
  RX_obi_inq_position(flash, local);
  RX_obi_inq_rotation(flash, turn);
  RX_obi_inq_scale(flash, scale);
  EXPECT_FLOAT_EQ(local[0], 0.0f);
  EXPECT_FLOAT_EQ(local[1], 30.0f);
  EXPECT_FLOAT_EQ(local[2], -90.0f);
  EXPECT_FLOAT_EQ(turn[1], 0.5f);
  EXPECT_FLOAT_EQ(scale[0], 1.0f);
  float s[3], rot[3], at[3];
  // The farthest the flash can be is the sum of both offsets times the scale: (40 + 95) * 0.63,
  // about 85, well under the 150 allowed. Counting the gun's placement twice would give tens of
  // thousands.
  ASSERT_EQ(RX_obi_inq_world_transform(flash, s, rot, at), 0);
  EXPECT_LT(std::hypot(at[0] - p[0], at[1] - p[1], at[2] - p[2]), 150.0f)
      << "the flash stands at (" << at[0] << ", " << at[1] << ", " << at[2] << ")";
  EXPECT_NEAR(s[0], 0.63f, 1e-4f);
  // The whole gun's box, the switched-off flash within it, holds the gun.
  float box[6];
  int state = -1;
  ASSERT_EQ(RX_obi_inq_bound_world(g, box, &state), 0);
  ASSERT_EQ(state, RX_BOUND_VALID);
  for (int k = 0; k < 3; k++) {
    EXPECT_GT(box[2 * k], p[k] - 300.0f) << "axis " << k;
    EXPECT_LT(box[2 * k + 1], p[k] + 300.0f) << "axis " << k;
  }
}

TEST_F(Units, HeavyGunFiresOnlyInThePlayersZone) {
  PlayerState.Position[1] = 0;
  PlayerState.Position[2] = -3000;
  const float p[3] = {0, -500, 0}, r[3] = {0, 0, 0};  // under water: zone 2
  RX_OBI *g = CreateBigMachineGun(p, r, 1.0f, 1, 1);
  // The flag lets a Patriot fire across zones, but this gun must ignore it: two seconds with the
  // player in zone 1 bring no bullet. Changing just the player's zone to 2 then starts the fire.
  PlaceUnit(g, nullptr, nullptr, UNIT_FIRE_ANY_ZONE);
  const int before = CountInstances("BULET");
  for (int i = 0; i < 20; i++) Frame(0.1f);
  EXPECT_EQ(CountInstances("BULET"), before);
  PlayerState.Zone = 2;
  for (int i = 0; i < 20; i++) Frame(0.1f);
  EXPECT_GT(CountInstances("BULET"), before);
}

TEST_F(Units, LaserGunOneBeamAndItsRemoval) {
  PlayerState.Position[1] = 0;
  PlayerState.Position[2] = -3000;
  const float p[3] = {0, 10, 0}, r[3] = {0, 0, 0};
  RX_OBI *g = CreateLaserGun(p, r, 1.0f, 10.0f, 10.0f, 0, 1, 1);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(RecordOf(g)->Damage, 2520);
  // LevelForgets becomes the callback for this gun's removal. The beam's own removal further down
  // must not trigger it, which the final count of 1 proves.
  SetGunState(g, -1, LevelForgets);
  // The laser gun keeps its live beam in the Flash slot, which holds the muzzle flash on the
  // machine gun. A null slot means the gun is free to fire.
  UnitGunBlock *b = &RecordOf(g)->Behaviour.Gun;
  for (int i = 0; i < 40 && !b->Flash; i++) Frame(0.05f);
  ASSERT_NE(b->Flash, nullptr);
  RX_OBI *beam = b->Flash;
  int at = -1;
  EXPECT_NE(FindObjectByName("LGN_DEATH", &at), nullptr);
  for (int i = 0; i < 10; i++) Frame(0.05f);
  EXPECT_EQ(b->Flash, beam);  // one beam at a time
  // The beam's death frees the gun to fire again.
  RemoveObject(beam);
  // The slot and the LGN_DEATH entry are cleared by the removal itself, without a frame in
  // between, so the gun never holds a pointer to a beam that is gone.
  EXPECT_EQ(b->Flash, nullptr);
  EXPECT_EQ(FindObjectByName("LGN_DEATH", &at), nullptr);
  for (int i = 0; i < 60 && !b->Flash; i++) Frame(0.05f);
  ASSERT_NE(b->Flash, nullptr);
  // The gun's removal takes its beam and tells the level.
  RemoveObject(g);
  EXPECT_EQ(CountInstances("LGN_LASER"), 0);
  EXPECT_EQ(FindObjectByName("LGN_DEATH", &at), nullptr);
  EXPECT_EQ(FindObjectByName("LGN", &at), nullptr);
  EXPECT_EQ(level_fn_calls, 1);
  EXPECT_EQ(level_fn_gun, g);
}

// ---------------------------------------------------------------------------
// Ground
// ---------------------------------------------------------------------------

// A plane of 8 x 8 cells of 1000 through the writer and the loader:
// height = 100 + ax x + az z in world units.
struct Plane {
  double ax, az;
};

// Writes the plane to a file, imports it under the given name, adds an instance to the scene and
// returns that instance's surface. x0 and z0 are the corner with the lowest coordinates and size
// is the edge length. The surface is taken from the scene object, so callers only borrow it and
// drop their pointers before the scene is torn down.
RX_Geo *WritePlane(const char *name, double base, Plane pl, double x0, double z0, double size) {
  FLTW_Model m;
  m.name = name;
  m.units = 4;  // feet: the game's own units, read back unscaled
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "ground");
  const int cells = 8;
  const double step = size / cells;
  // The file's z is up and its y is the world's -z.
  auto h = [&](double x, double z) { return base + pl.ax * x + pl.az * z; };
  for (int j = 0; j < cells; j++)
    for (int i = 0; i < cells; i++)
      for (int half = 0; half < 2; half++) {
        FLTW_Face &f = fltw_add_face(&o, "t");
        // Splits a cell into two triangles along the diagonal from (0,0) to (1,1). With z negated
        // for the file both run counterclockwise seen from above, so their normals point up.
        // Swapping two corners would turn a face over.
        const int c[2][3][2] = {{{0, 0}, {1, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}}};
        for (const auto &k : c[half]) {
          const double x = x0 + step * (i + k[0]), z = z0 + step * (j + k[1]);
          fltw_face_vertex(&f, x, -z, h(x, z));
        }
      }
  // Local to this function, so the import has to read the file before it returns.
  krv_test::ScratchDir dir;
  std::string path = dir.File(std::string(name) + ".flt"), error;
  EXPECT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
  void *def = nullptr;
  std::string command = "import file=" + path + " name=" + name + " geometry=on";
  EXPECT_EQ(RX_obd_import_obd(command.c_str(), &def), 0);
  RX_OBI *obi = nullptr;
  EXPECT_EQ(RX_obi_instance(static_cast<RX_OBD *>(def), &obi), 0);
  RX_scn_add_object(MainScene, obi);
  void *g = nullptr;
  RX_obi_inq_surface(obi, &g);
  return static_cast<RX_Geo *>(g);
}

// Units plus real surfaces. The level's extra surface pointers lead into scene objects made by
// WritePlane, so TearDown drops them before the base classes take the scene down.
class Ground : public Units {
 protected:
  void TearDown() override {
    for (int i = 0; i < GAME_EXTRA_SURFACES; i++) LevelTable[CurrentLevel].ExtraSurfaces[i] = nullptr;
    Units::TearDown();
  }
};

TEST_F(Ground, PlaceOnGroundByLevel) {
  RX_Geo *terrain = WritePlane("TERRAIN", 100, {0, 0}, -4000, -4000, 8000);
  RX_Geo *extra[5];
  // Five squares of 1000 along x, starting at 10000, 12000 and so on, with z from -1000 to 0. An x
  // of 10500 is over the first, 14500 over the third, 18500 over the fifth, and none overlaps the
  // terrain, which ends at 4000.
  const double heights[5] = {300, 250, 200, -100, -300};
  const char *names[5] = {"EX1", "EX2", "EX3", "EX4", "EX5"};
  for (int i = 0; i < 5; i++)
    extra[i] = WritePlane(names[i], heights[i], {0, 0}, 10000.0 + 2000 * i, -1000, 1000);
  ASSERT_TRUE(terrain);
  // probe is the second argument of PlaceOnGround and want the height it must return and store in
  // p[1]. -1000000 is the answer when no ground is found, but levels differ: level 1 gives -5000
  // even over the terrain, level 2 gives -90000 far down its course, and level 4 gives -1 above
  // the water.
  struct Case {
    int level;
    float x, y, z, probe;
    float want;
  } cases[] = {
      {0, 0, 50, 0, 0, 100},            // from above, whatever the height given
      {0, 10500, 0, -500, 0, 300},      // no terrain: the first extra surface
      {0, 60000, 0, 60000, 0, -1000000},
      {3, 0, 0, 0, 0, 100},
      {6, 60000, 0, 60000, 0, -1000000},
      {0, 0, 50, 0, 1, -1000000},       // probing from 50 finds nothing at 100 below it
      {1, 0, 500, 0, 0, -5000},
      {2, 0, 500, 0, 0, 100},
      {2, 0, 500, -59269, 0, -90000},
      {2, 60000, 500, 60000, 0, -1000000},
      {4, 10500, 500, -500, 0, 300},    // above the water: surfaces 1..3
      {4, 14500, 500, -500, 0, 200},
      {4, 14500, 150, -500, 0, -1},     // Water does not probe from above
      {4, 20000, 10, 20000, 0, -1},     // none: just under the water
      {4, 16500, -10, -500, 0, -100},   // under the water: surfaces 4 and 5
      {4, 18500, -10, -500, 0, -300},
      {4, 10500, -10, -500, 0, -1000000},
  };
  for (const Case &c : cases) {
    CurrentLevel = c.level;
    LevelRecord &l = LevelTable[c.level];
    l.Terrain = terrain;
    for (int i = 0; i < 5; i++) l.ExtraSurfaces[i] = extra[i];
    // Level 4's zone and water functions are lent to the level under test so that zones can be
    // told there.
    LevelZoneFns[c.level] = LevelZoneFns[4];
    LevelWaterFns[c.level] = LevelWaterFns[4];
    float p[3] = {c.x, c.y, c.z};
    EXPECT_NEAR(PlaceOnGround(p, c.probe), c.want, 1e-2f) << c.level << " " << c.x;
    EXPECT_NEAR(p[1], c.want, 1e-2f);
    l.Terrain = nullptr;
    for (auto &e : l.ExtraSurfaces) e = nullptr;
    // Level 4 lent its own functions, so clearing them there would break the rows that follow.
    if (c.level != 4) {
      LevelZoneFns[c.level] = nullptr;
      LevelWaterFns[c.level] = nullptr;
    }
  }
  // TearDown finds the level's record through CurrentLevel, so it must not depend on which row
  // came last.
  CurrentLevel = 4;
}

TEST_F(Ground, TankFollowsATiltedPlane) {
  const Plane pl{0.05, -0.02};
  RX_Geo *g = WritePlane("SLOPE", 100, pl, -4000, -4000, 8000);
  ASSERT_NE(g, nullptr);
  LevelTable[CurrentLevel].Terrain = g;
  UnitTankBlock b{};
  // Extent[0] is the reach of the three ground probes from the tank's centre, Extent[1] the height
  // at which the tank rides above the ground.
  b.Extent[0] = 150;
  b.Extent[1] = 80;
  struct Case {
    float x, z, heading;
  } cases[] = {{0, 0, 0}, {500, -700, 0.7f}, {-1200, 300, -2.5f}, {2000, 2000, 3.1f}};
  for (const Case &c : cases) {
    float p[3] = {c.x, 0, c.z}, r[3] = {0, c.heading, 0};
    ASSERT_EQ(TankFollowGround(&b, p, r, std::sin(c.heading), std::cos(c.heading)), 1);
    // The three probes' mean height on a plane is the plane's height at
    // their centroid.
    const double k = 0.70710677, ext = 150, sn = std::sin(double(c.heading)),
                 cs = std::cos(double(c.heading));
    // Two probes stand 45 degrees to either side of the front, one straight behind, each 150 out.
    // At heading 0 their z values are -106.07, -106.07 and 150, a mean of -20.7. On this slope the
    // first row therefore expects 100 + 0.02 * 20.7 + 80, about 180.41.
    const double cx = c.x + (k * ext * (cs - sn) - k * ext * (sn + cs) + ext * sn) / 3;
    const double cz = c.z + (-k * ext * (cs - sn) - k * ext * (sn + cs) + ext * cs) / 3;
    const double want = 100 + pl.ax * cx + pl.az * cz + 80;
    EXPECT_NEAR(p[1], want, 0.05);
    // Heading h looks along (-sin h, 0, -cos h): the climb along it is the
    // pitch, the climb to the left (-cos h, 0, sin h) the roll's.
    const double fx = -std::sin(double(c.heading)), fz = -std::cos(double(c.heading));
    // At heading 0 the tank looks along -z, where the plane climbs by 0.02 per unit, so the pitch
    // is about 0.02. The roll there is about 0.05 from the x slope and is compared by size alone.
    const double pitch = std::atan(pl.ax * fx + pl.az * fz);
    EXPECT_NEAR(r[0], pitch, 1e-3);
    const double side = std::atan(pl.ax * -fz + pl.az * fx);
    EXPECT_NEAR(std::fabs(r[2]), std::fabs(side), 1e-3);
    EXPECT_NE(b.GroundFace, nullptr);
  }
  // Off the terrain the pose is kept.
  float p[3] = {90000, 123, 90000}, r[3] = {0.1f, 0.2f, 0.3f};
  EXPECT_EQ(TankFollowGround(&b, p, r, std::sin(0.2f), std::cos(0.2f)), 0);
  EXPECT_FLOAT_EQ(p[1], 123);
  EXPECT_FLOAT_EQ(r[0], 0.1f);
  EXPECT_FLOAT_EQ(r[2], 0.3f);
}

TEST_F(Ground, TankDrivesToItsTargetAndStops) {
  RX_Geo *g = WritePlane("FLAT", 100, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  PlayerState.Position[0] = 0;
  PlayerState.Position[2] = 9000;
  // The start height of 5000 is far off the ground on purpose: creation must already put the tank
  // on the plane at 100 plus its ride height.
  const float start[3] = {0, 5000, 0}, r[3] = {0, 0, 0};
  RX_OBI *t = CreateTank(start, r, 1000.0f);
  ASSERT_NE(t, nullptr);
  ActorRecord *rec = RecordOf(t);
  EXPECT_EQ(rec->HitPoints, 2000);
  EXPECT_EQ(rec->DamageEffects, 7);
  const float e = rec->Behaviour.Tank.Extent[1];
  EXPECT_NEAR(Pos(t, 1), 100 + e, 1e-3f);
  Waypoint w[2] = {Wp(WP_KIND_TRAVEL, 0, 0, -2950), Wp(WP_KIND_TRAVEL, 0, 0, -2950)};
  SetTankWaypoints(t, w, 1);
  // Ten seconds at 1000 a second would carry the tank 10000 units, so it arrives early and must
  // then stand still. A frame's step is 100, and 2950 is no multiple of it, so the last step has
  // to be cut to 50 to land on the target.
  for (int i = 0; i < 100; i++) {
    Frame(0.1f);
    ASSERT_GE(Pos(t, 2), -2950.0f - 1e-2f);  // never past the target
  }
  EXPECT_NEAR(Pos(t, 2), -2950.0f, 1e-2f);
  EXPECT_NEAR(Pos(t, 1), 100 + e, 1e-3f);
  // One travel waypoint and within 300 with speed: the list ends, the tank goes.
  (void)w[1];
}

TEST_F(Ground, ListEndRemovesTheTankButAStoppedTankStays) {
  RX_Geo *g = WritePlane("FLAT2", 0, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  const float start[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  // The target is 100 away, so both tanks count as arrived from the start. With speed the advance
  // runs off the list and the tank is removed; with speed 0 it does not advance and stays.
  Waypoint w[1] = {Wp(WP_KIND_TRAVEL | WP_ADVANCE, 0, 0, -100)};
  RX_OBI *stopped = CreateTank(start, r, 0.0f);
  SetTankWaypoints(stopped, w, 1);
  RX_OBI *moving = CreateTank(start, r, 500.0f);
  SetTankWaypoints(moving, w, 1);
  // Taken before the frame, because the object is gone afterwards. Pointer and id together then
  // tell whether this very tank still lives.
  const int id = int(GameInstanceId(moving));
  Frame(0.1f);
  EXPECT_EQ(GameInstanceLive(moving, uint32_t(id)), nullptr);
  EXPECT_EQ(CountInstances("TANK"), 1);
  EXPECT_NE(RecordOf(stopped), nullptr);
}

TEST_F(Ground, RoamingTankHoldsWhenFarOrUndrawn) {
  RX_Geo *g = WritePlane("FLAT3", 0, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  const float start[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  Waypoint w[1] = {Wp(WP_KIND_TRAVEL | WP_ROAM, 0, 0, -5000)};
  RX_OBI *t = CreateTank(start, r, 500.0f);
  SetTankWaypoints(t, w, 1);
  ActorRecord *rec = RecordOf(t);
  struct Case {
    float player_x, last_drawn_ago;
    bool moves;
  } cases[] = {{1000, 0.5f, true}, {1000, 2.5f, false}, {16000, 0.0f, false}};
  for (const Case &c : cases) {
    PlayerState.Position[0] = c.player_x;
    PlayerState.Position[2] = 0;
    // Frame moves the clock on by 0.1 first, so adding 0.1 here makes the age seen inside the
    // frame exactly the row's value.
    rec->Behaviour.Tank.LastDrawn = GameClock + 0.1f - c.last_drawn_ago;
    const float z0 = Pos(t, 2);
    Frame(0.1f);
    EXPECT_EQ(Pos(t, 2) != z0, c.moves) << c.player_x << " " << c.last_drawn_ago;
  }
}

TEST_F(Ground, TankFiresByDifficultyAndKeepsItsBarrelRange) {
  RX_Geo *g = WritePlane("FLAT4", 0, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  PlayerState.Position[0] = 0;
  PlayerState.Position[1] = 0;
  PlayerState.Position[2] = -4000;
  struct Case {
    // The interval is 2 seconds divided by the factor: 2 / 1.5 = 1.3333.
    float factor, interval;
  } cases[] = {{1.0f, 2.0f}, {1.5f, 1.3333f}, {2.0f, 1.0f}};
  for (const Case &c : cases) {
    OptionDifficulty = c.factor;
    const float start[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    RX_OBI *t = CreateTank(start, r, 0.0f);
    Waypoint w[1] = {Wp(WP_KIND_TRAVEL, 0, 0, 0)};
    SetTankWaypoints(t, w, 1);
    std::vector<float> shots;
    float last = RecordOf(t)->Behaviour.Tank.LastShot;
    for (int i = 0; i < 200; i++) {
      Frame(0.05f);
      const float now = RecordOf(t)->Behaviour.Tank.LastShot;
      // A change of LastShot marks a shot. The run of 200 frames of 0.05 lasts ten seconds, enough
      // for three shots even at the longest interval.
      if (now != last) shots.push_back(now);
      last = now;
      float bar[3];
      RX_obi_inq_rotation(Part(t, ".../barrel"), bar);
      // The barrel's pitch must stay within 0.005 to 0.45 radians on each frame, not just when it
      // fires; the small margin is for rounding.
      ASSERT_GE(bar[0], 0.005f - 1e-6f);
      ASSERT_LE(bar[0], 0.45f + 1e-6f);
    }
    ASSERT_GE(shots.size(), 3u) << c.factor;
    for (size_t i = 1; i < shots.size(); i++)
      EXPECT_NEAR(shots[i] - shots[i - 1], c.interval, 0.051f) << c.factor;
    RemoveObject(t);
  }
}

TEST_F(Ground, HoverTankKeepsTheFloatersOffsetsAndTrails) {
  // The ground lies at -500 and slopes along x, so a hover tank that followed it would show a
  // wrong height and roll at once.
  RX_Geo *g = WritePlane("FLAT5", -500, {0.1, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  const float start[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  RX_OBI *t = CreateHoverTank(start, r, 100.0f);
  ASSERT_NE(t, nullptr);
  ActorRecord *rec = RecordOf(t);
  RX_OBI *trail = GameInstanceLive(rec->Attachment[0], rec->AttachmentIds[0]);
  ASSERT_NE(trail, nullptr);
  char name[256] = "";
  RX_obi_inq_name(trail, name);
  EXPECT_STREQ(name, "TRAIL_L");
  Waypoint w[1] = {Wp(WP_KIND_TRAVEL, 0, 0, -5000)};
  SetTankWaypoints(t, w, 1);
  rec->FloatOffset[1] = 12.0f;
  rec->FloatTurn[2] = 0.05f;
  for (int i = 0; i < 5; i++) Frame(0.1f);
  // The ground is never followed: the height is the float offset alone.
  EXPECT_NEAR(Pos(t, 1), 12.0f, 1e-4f);
  float rot[3];
  RX_obi_inq_rotation(t, rot);
  EXPECT_NEAR(rot[2], 0.05f, 1e-5f);
  // Five frames of 0.1 seconds at 100 a second make 50 units toward -z, so the float offsets do
  // not disturb the drive.
  EXPECT_NEAR(Pos(t, 2), -50.0f, 1e-2f);
  RemoveObject(t);
  EXPECT_EQ(CountInstances("TRL") + CountInstances("TRAIL_L"), 0);
}

}  // namespace

namespace {

// A small model with a body and a ".../box", written as feet.
void WriteBoxModel(const std::string &path, const char *name) {
  FLTW_Model m;
  m.name = name;
  m.units = 4;
  FLTW_Node &g = fltw_add_node(&m.nodes, FLTW_GROUP, "hull");
  // One triangle per part gives the import some geometry under both names; "box" is the part that
  // becomes the far level of detail.
  for (const char *part : {"body", "box"}) {
    FLTW_Node &o = fltw_add_node(&g.children, FLTW_OBJECT, part);
    FLTW_Face &f = fltw_add_face(&o, "t");
    fltw_face_vertex(&f, 0, 0, 0);
    fltw_face_vertex(&f, 10, 0, 0);
    fltw_face_vertex(&f, 10, 10, 0);
  }
  std::string error;
  // An ASSERT in a helper leaves only the helper, not the calling test, so after a failed write
  // the test goes on to its own import check.
  ASSERT_EQ(fltw_write_file(&m, path.c_str(), &error), 0) << error;
}

TEST_F(Units, HoverTankLevelOfDetailAndItsImport) {
  FreeObjectDef("HOVTNK");  // the fixture's stand-in
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  krv_test::ScratchDir dir;
  // The loader opens hovtnk.flt by its bare name, so the test has to run in the directory where
  // the file will be written.
  ASSERT_EQ(chdir(dir.File("").c_str()), 0);
  {
    krv_test::CaptureStreams err(false, true);
    EXPECT_EQ(LoadHoverTank(), 0);  // no file yet: the exact command is named
    err.Stop();
    EXPECT_NE(err.Err().find("could not import file=hovtnk.flt name=HOVTNK_HIGH geometry=on "
                             "structure=on\n"),
              std::string::npos)
        << err.Err();
  }
  WriteBoxModel(dir.File("hovtnk.flt"), "hovtnk");
  EXPECT_EQ(LoadHoverTank(), 1);
  ASSERT_EQ(chdir(cwd), 0);
  RX_OBD *lod = nullptr, *high = nullptr;
  ASSERT_EQ(RX_obd_inq_by_name("HOVTNK", &lod), 0);
  ASSERT_NE(lod, nullptr);
  RX_OBD *kid = nullptr;
  // Walks the children in sibling order. The order matters to the checks below: the full model
  // first, the plain box second, with ranges that meet at 20000 so that no distance is left
  // without a model.
  RX_obd_inq_child(lod, &kid);
  std::vector<std::pair<float, float>> ranges;
  std::vector<std::string> names;
  while (kid) {
    float n = 0, f = 0;
    RX_obd_inq_lod_range(kid, &n, &f);
    ranges.push_back({n, f});
    char name[256] = "";
    RX_obd_inq_name(kid, name);
    names.push_back(name);
    if (names.size() == 1) high = kid;
    RX_OBD *next = nullptr;
    RX_obd_inq_sibling(kid, &next);
    kid = next;
  }
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(names[0], "HOVTNK_HIGH");
  EXPECT_EQ(names[1], "box");
  EXPECT_FLOAT_EQ(ranges[0].first, 0.0f);
  EXPECT_FLOAT_EQ(ranges[0].second, 20000.0f);
  EXPECT_FLOAT_EQ(ranges[1].first, 20000.0f);
  EXPECT_FLOAT_EQ(ranges[1].second, 65000.0f);
  (void)high;
  UnloadHoverTank();
  lod = nullptr;
  RX_obd_inq_by_name("HOVTNK", &lod);
  EXPECT_EQ(lod, nullptr);
}

// The dish acts in its draw hook: frames without a draw neither aim nor
// fire; the hook alone does both.
TEST_F(Units, UndrawnDishNeitherAimsNorFires) {
  PlayerState.Position[1] = 0;
  PlayerState.Position[2] = -3000;
  RX_OBI *dish = CreateParabola(0, 0, 0.0f);  // no ground: far below, then raised
  ASSERT_NE(dish, nullptr);
  PlaceUnit(dish, TempVector(0, 95, 0), nullptr, -1);
  RX_OBI *xrot = Part(dish, ".../xrot");
  ASSERT_NE(xrot, nullptr);
  float before[3], after[3];
  RX_obi_inq_rotation(xrot, before);
  // Shots are counted under both names together, so one made under either would show as a
  // difference.
  const int plasma = CountInstances("FIRE_PLASMA") + CountInstances("HUD3D");
  for (int i = 0; i < 30; i++) Frame(0.1f);
  RX_obi_inq_rotation(xrot, after);
  EXPECT_EQ(before[1], after[1]);
  EXPECT_EQ(CountInstances("FIRE_PLASMA") + CountInstances("HUD3D"), plasma);
  EXPECT_EQ(SharedCounter(0), 30);  // it still counts itself
  // Frame does not draw, so the hook is called by hand after it. Only now do the angles change and
  // LastShot get a time.
  for (int i = 0; i < 30; i++) {
    Frame(0.1f);
    ParabolaAim(dish, RecordOf(dish));
  }
  RX_obi_inq_rotation(xrot, after);
  EXPECT_NE(before[1], after[1]);
  EXPECT_GT(RecordOf(dish)->Behaviour.Gun.LastShot, 0.0f);
  // The kill-all inside the hook removes the dish and touches it no more.
  ExplodeAllShots = 1;
  // The frame alone must leave the dish alive, as its record is read right after it. The single
  // explosion comes from the hook.
  Frame(0.1f);
  ParabolaAim(dish, RecordOf(dish));
  ExplodeAllShots = 0;
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0].fragments, 4);
  EXPECT_EQ(blasts[0].debris, 8);
  EXPECT_EQ(CountInstances("PARABOLA"), 0);
}

}  // namespace

namespace {

// Damage through the collision code: smoke at the first hit, a stop at
// half strength (the tank then stays on its waypoint), death at zero; the
// removal frees the record, the smoke and the trail (LeakSanitizer).
TEST_F(Ground, TankDamagedStopsThenDies) {
  RX_Geo *g = WritePlane("FLAT6", 0, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  const float start[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  RX_OBI *t = CreateTank(start, r, 800.0f);
  RX_OBI *h = CreateHoverTank(start, r, 800.0f);
  Waypoint w[2] = {Wp(WP_KIND_TRAVEL | WP_ADVANCE, 0, 0, -2000), Wp(WP_KIND_TRAVEL, 0, 0, -9000)};
  SetTankWaypoints(t, w, 2);
  ActorRecord *rec = RecordOf(t);
  SegmentHit hit{};
  // A tank starts with 2000 points. 900 leave 1100, still above half, and the speed stays. 200
  // more leave 900, below 1000, and the tank stops. The last 900 bring it to 0 and the call
  // returns 1.
  EXPECT_EQ(CollisionDamage(nullptr, t, &hit, rec, 900, nullptr), 0);
  EXPECT_FLOAT_EQ(rec->Speed, 800.0f);
  EXPECT_EQ(CollisionDamage(nullptr, t, &hit, rec, 200, nullptr), 0);
  EXPECT_FLOAT_EQ(rec->Speed, 0.0f);  // half strength: stopped
  // At 100 from its target the tank would move on to the second waypoint if it had speed; at speed
  // 0 the index must stay 0.
  RX_obi_set_position(t, 0, 0, -1900);  // within 300 of its target
  for (int i = 0; i < 5; i++) Frame(0.1f);
  EXPECT_EQ(rec->Behaviour.Tank.WaypointIndex, 0);
  EXPECT_EQ(CollisionDamage(nullptr, t, &hit, rec, 900, nullptr), 1);
  RemoveObject(t);
  RemoveObject(h);
  EXPECT_EQ(CountInstances("TANK") + CountInstances("HOVTNK"), 0);
}

}  // namespace

namespace {

TEST_F(Units, FacePlayerTurnsTheObjectTowardThePlayer) {
  struct Case {
    // The expected heading is atan2(px - x, pz - z), with 0 along +z. This is the opposite of
    // UnitAimAngles, where heading 0 looks along -z. Second row: atan2(-1000, 0) = -pi / 2.
    float x, z, px, pz, heading;
  } cases[] = {{0, -1000, 0, 0, 0.0f},          // the player ahead along +z: facing +z
               {1000, 0, 0, 0, -kPi / 2},       // the player to the -x side
               {0, 1000, 0, 0, kPi},            // behind
               {500, 500, 1000, 1000, kPi / 4}};
  for (const Case &c : cases) {
    RX_OBI *o = Place("THING", 0, 0, 0);
    RX_obi_set_position(o, c.x, 0, c.z);
    // Pitch and roll are set to odd values to show that the callback changes the heading alone.
    RX_obi_set_rotation(o, 0.3f, 0, 0.2f);
    PlayerState.Position[0] = c.px;
    PlayerState.Position[2] = c.pz;
    EXPECT_EQ(FacePlayerCallback(o, nullptr), 0);
    float r[3];
    RX_obi_inq_rotation(o, r);
    EXPECT_NEAR(std::remainder(r[1] - c.heading, 2 * kPi), 0.0f, 1e-5f) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(r[0], 0.3f);
    EXPECT_FLOAT_EQ(r[2], 0.2f);
  }
}

}  // namespace

namespace {

TEST_F(Ground, TankWithoutWaypointsHoldsItsPlace) {
  RX_Geo *g = WritePlane("FLAT7", 0, {0, 0}, -8000, -8000, 16000);
  LevelTable[CurrentLevel].Terrain = g;
  const float start[3] = {100, 0, 200}, r[3] = {0, 0, 0};
  // The tank has speed but no list. That must not be taken for a list that has ended, which would
  // remove it.
  RX_OBI *t = CreateTank(start, r, 800.0f);
  for (int i = 0; i < 5; i++) Frame(0.1f);
  ASSERT_NE(RecordOf(t), nullptr);
  EXPECT_FLOAT_EQ(Pos(t, 0), 100.0f);
  EXPECT_FLOAT_EQ(Pos(t, 2), 200.0f);
}

}  // namespace

namespace {

// The rule bits of the tanks' waypoint update under a seeded generator:
// box points by the formula, chase and hunt in and out of the player's
// zone with their retarget period, the roam rule only with advance.
TEST_F(Units, TankWaypointRulesTable) {
  const float start[3] = {0, 100, 0}, rot[3] = {0, 0, 0};
  RX_OBI *t = CreateTank(start, rot, 100.0f);
  ActorRecord *r = RecordOf(t);
  UnitTankBlock *b = &r->Behaviour.Tank;
  PlayerState.Position[0] = 3000;
  PlayerState.Position[2] = -4000;
  enum Expect { SAME, BOX, PLAYER, NEAR_PLAYER };
  struct Case {
    const char *what;
    uint32_t rule;
    int advance, in_zone;
    // With a period of 5 a retarget is due at 6 and not at 4. The value is never 0, so
    // RetargetTime can equal the clock afterwards only if the update stamped it.
    float since_retarget;  // seconds since the last retarget (period 5)
    Expect expect;
    bool stamps;
  } cases[] = {
      {"roam without advance", WP_ROAM, 0, 1, 9, SAME, false},
      {"roam with advance", WP_ROAM, 1, 1, 9, BOX, false},
      {"chase in the zone", WP_CHASE, 0, 1, 1, PLAYER, false},
      {"chase elsewhere, not due", WP_CHASE, 0, 0, 1, SAME, false},
      {"chase elsewhere, due", WP_CHASE, 0, 0, 6, BOX, true},
      {"hunt in the zone, due", WP_HUNT, 0, 1, 6, NEAR_PLAYER, true},
      {"hunt in the zone, not due", WP_HUNT, 0, 1, 4, SAME, false},
      {"hunt elsewhere, due", WP_HUNT, 1, 0, 6, BOX, true},
  };
  for (const Case &c : cases) {
    // The target (111, 222) lies outside the results the other rules give here, so the SAME rows
    // can tell an untouched target.
    Waypoint w = Wp(WP_KIND_TRAVEL | c.rule, 0, 111, 222);
    w.BoxMin[0] = -500;
    w.BoxMin[2] = 1000;
    w.BoxMax[0] = 1500;
    w.BoxMax[2] = 5000;
    w.RetargetPeriod = 5.0f;
    w.RetargetTime = GameClock - c.since_retarget;
    SetTankWaypoints(t, &w, 1);
    r->Zone = c.in_zone ? PlayerState.Zone : PlayerState.Zone + 1;
    // Seeds the generator, draws the two numbers the update will use, then seeds it again so that
    // the update draws the same ones. The first goes to x and the second to z; an extra draw
    // inside the update would shift both and fail the rows that use them.
    PLAT_srand(77);
    const int r1 = PLAT_rand(), r2 = PLAT_rand();
    PLAT_srand(77);
    ASSERT_EQ(UpdateTankWaypoint(t, r, b, c.advance), 1) << c.what;
    const Waypoint &now = b->Waypoints[0];
    float x = 111, z = 222;
    if (c.expect == BOX) {
      // The lowest corner plus the box's width times the draw over 32767: a draw of 0 gives x =
      // -500 and one of 32767 gives x = 1500.
      x = -500 + 2000 * float(r1) / 32767.0f;
      z = 1000 + 4000 * float(r2) / 32767.0f;
    } else if (c.expect == PLAYER) {
      x = 3000;
      z = -4000;
    } else if (c.expect == NEAR_PLAYER) {
      // The draw modulo 2001, less 1000, moves the target by -1000 to 1000 on each axis around the
      // player.
      x = 3000 + float(r1 % 2001 - 1000);
      z = -4000 + float(r2 % 2001 - 1000);
    }
    EXPECT_NEAR(now.Target[0], x, 1e-2f) << c.what;
    EXPECT_NEAR(now.Target[2], z, 1e-2f) << c.what;
    EXPECT_EQ(now.RetargetTime == GameClock, c.stamps) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(Units, TankWanderAroundItsHome) {
  const float start[3] = {0, 100, 0}, rot[3] = {0, 0, 0};
  RX_OBI *t = CreateTank(start, rot, 100.0f);
  ActorRecord *r = RecordOf(t);
  UnitTankBlock *b = &r->Behaviour.Tank;
  Waypoint w = Wp(WP_KIND_TRAVEL | WP_WANDER, 0, 8000, 0);
  // The wander rule uses the box fields for other things: BoxMin[0] and BoxMin[1] are the
  // interval's limits, BoxMin[2] the time of the last change, and BoxMax the home point. An entry
  // cannot hold a wander and a box at the same time.
  w.BoxMin[0] = 2.0f;   // shortest interval
  w.BoxMin[1] = 10.0f;  // longest
  SetTankWaypoints(t, &w, 1);
  // A reference into the tank's own list, not to w: the list was copied, and the updates are made
  // there.
  Waypoint &now = b->Waypoints[0];
  ASSERT_EQ(UpdateTankWaypoint(t, r, b, 0), 1);
  EXPECT_FLOAT_EQ(now.BoxMin[2], GameClock);  // the wander clock starts
  EXPECT_FLOAT_EQ(now.BoxMax[0], 8000.0f);    // home is the target
  // Far from the target, past the longest interval: a new point near home.
  GameClock += 11.0f;
  PLAT_srand(5);
  const int r1 = PLAT_rand() % 2000, r2 = PLAT_rand() % 2000;
  PLAT_srand(5);
  ASSERT_EQ(UpdateTankWaypoint(t, r, b, 0), 1);
  EXPECT_FLOAT_EQ(now.Target[0], 8000.0f + float(r1 - 1000));
  EXPECT_FLOAT_EQ(now.Target[2], float(r2 - 1000));
  EXPECT_FLOAT_EQ(now.BoxMin[2], GameClock);
  // Within 3000 of the target: back to home.
  RX_obi_set_position(t, now.Target[0], 100, now.Target[2]);
  // The clock has not moved since the last change, so it is the distance that sends the tank home,
  // not the interval.
  ASSERT_EQ(UpdateTankWaypoint(t, r, b, 0), 1);
  EXPECT_FLOAT_EQ(now.Target[0], 8000.0f);
  EXPECT_FLOAT_EQ(now.Target[2], 0.0f);
}

}  // namespace
