// Level Chicago: the zone and water queries, the network pickups by the
// item settings, the TIME pickups' touch, the moving scenery's rules on an
// injected clock, the boost icon, and on the demo tree's generated city
// Load, Init and Unload with their import log, the detail changes and the
// ground under every fixed point.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_anis.h"
#include "fe_clock_local.h"
#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_items.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "levels/chicago/chicago_bonus.h"
#include "levels/chicago/chicago_local.h"
#include "levels/chicago/chicago_public.h"
#include "levels/prairie/prairie_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "units/unit_heli.h"
#include "units/unit_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_lsr_public.h"
#include "rx_public.h"

namespace {

constexpr float PI = 3.14159265358979f;

// ---------------------------------------------------------------------------
// Zones and water
// ---------------------------------------------------------------------------

TEST(ChicagoZone, WaterSurfaceAndTheDryBox) {
  struct Case {
    float x, y, z;
    int zone;
    float water;
  };
  const Case cases[] = {
      {0, -534.7f, 0, 1, -1000000.0f},          // the surface itself is air
      {0, 5000, 0, 1, -1000000.0f},
      {0, -535, 0, 2, -534.7f},                 // under the lake
      {-20000, -600, 0, 4, -1000000.0f},        // below it inside the box
      {-39400, -600, 0, 2, -534.7f},            // the box's edges are outside
      {-6700, -600, 0, 2, -534.7f},
      {-20000, -600, -13000, 2, -534.7f},
      {-20000, -600, 20000, 2, -534.7f},
      {-39399, -600, 19999, 4, -1000000.0f},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(ChicagoZoneAt(p), c.zone) << c.x << " " << c.y << " " << c.z;
    EXPECT_FLOAT_EQ(ChicagoWaterLevelAt(p), c.water) << c.x << " " << c.y << " " << c.z;
  }
  // The game core asks level 3's functions.
  const int saved = CurrentLevel;
  CurrentLevel = 3;
  const float under[3] = {0, -1000, 0};
  EXPECT_EQ(ZoneAt(under), 2);
  EXPECT_FLOAT_EQ(WaterLevelAt(under), -534.7f);
  CurrentLevel = saved;
}

// ---------------------------------------------------------------------------
// Rules on the clock and the player's position
// ---------------------------------------------------------------------------

TEST(ChicagoActors, ParkAndCafeBlinkDarkFourSixteenths) {
  EXPECT_EQ(ParkBlinkState(0.0f), 0);
  EXPECT_EQ(ParkBlinkState(3.0f / 16), 0);
  EXPECT_EQ(ParkBlinkState(4.0f / 16), 1);
  EXPECT_EQ(ParkBlinkState(15.0f / 16), 1);
  EXPECT_EQ(ParkBlinkState(1.0f), 0);
  int dark = 0;
  for (int k = 0; k < 160; k++) dark += ParkBlinkState((float(k) + 0.5f) / 16) == 0;
  EXPECT_EQ(dark, 40);
}

TEST(ChicagoActors, StreetLightPhases) {
  // ".../lit01": the fifth character '0'; ".../lit02" ... '0' too, but the
  // character is the name's, so lit11's '1' runs a step ahead.
  EXPECT_EQ(StreetLightPhase(0.0f, '0'), 0);
  EXPECT_EQ(StreetLightPhase(0.0f, '1'), 1);
  EXPECT_EQ(StreetLightPhase(0.5f, '1'), 5);  // 4 + 49 = 53: down (-500)
  EXPECT_EQ(StreetLightPhase(0.5f, '0'), 4);  // 4 + 48 = 52: up
  EXPECT_EQ(StreetLightPhase(1.0f, '0'), 0);  // a second is a whole turn
}

TEST(ChicagoActors, ClockHandsAtLocalTimes) {
  struct Case {
    int hour, minute;
    float m, h;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {3, 0, 0, -PI / 2},
      {15, 30, -PI, -PI / 12 - PI / 2},
      {12, 45, -1.5f * PI, -1.5f * PI / 12},
      {23, 59, -59 * PI / 30, -59 * PI / 30 / 12 - 11 * PI / 6},
  };
  for (const Case &c : cases) {
    float m = 1, h = 1;
    ClockHands(c.hour, c.minute, &m, &h);
    EXPECT_NEAR(m, c.m, 1e-5) << c.hour << ":" << c.minute;
    EXPECT_NEAR(h, c.h, 1e-5) << c.hour << ":" << c.minute;
  }
}

TEST(ChicagoActors, SearchlightRunsItsFiveStates) {
  SearchlightRecord r{};
  r.State = 0;
  r.StartTime = 10.0f;
  r.AmplitudeX = 0.8f;
  r.AmplitudeZ = 0.4f;
  float x = 0, z = 0;
  int sx = 0, sz = 0;
  // State 0 at t = pi/4: sin 2t = 1, cos 2t = 0.
  SearchlightStep(&r, 10.0f + PI / 4, &x, &z, &sx, &sz);
  EXPECT_EQ(r.State, 0);
  EXPECT_TRUE(sx && sz);
  EXPECT_NEAR(x, (0.8f + 0.4f) * 0.25f, 1e-5);
  EXPECT_NEAR(z, (0.4f - 0.8f) * 0.25f, 1e-5);
  // Each state ends after its own length; the next starts at that clock.
  const float lengths[5] = {4 * PI, 2 * PI, 4 * PI, PI, PI};
  float now = 10.0f;
  for (int s = 0; s < 5; s++) {
    ASSERT_EQ(r.State, s);
    SearchlightStep(&r, now + lengths[s] - 0.01f, &x, &z, &sx, &sz);
    EXPECT_EQ(r.State, s) << "state " << s << " ended early";
    EXPECT_EQ(sx, s != 4) << s;  // state 3 turns x only, state 4 z only
    EXPECT_EQ(sz, s != 3) << s;
    now += lengths[s] + 0.01f;
    SearchlightStep(&r, now, &x, &z, &sx, &sz);
    EXPECT_FLOAT_EQ(r.StartTime, now);
  }
  EXPECT_EQ(r.State, 0);
  // State 3 at t = pi/4: cos 4t = -1.
  r.State = 3;
  r.StartTime = 0;
  SearchlightStep(&r, PI / 4, &x, &z, &sx, &sz);
  EXPECT_NEAR(x, 1.6f * 0.4f, 1e-5);
}

TEST(ChicagoActors, LaneTable) {
  struct Case {
    float x;
    int draw;
    int lane;
    int allowed;
  };
  const Case cases[] = {
      {0, 0, -2, 1},       {0, 4, 2, 1},        {6562, 4, 3, 0},   // above 2
      {-19686, 0, -5, 0},  {-19686, 1, -4, 1},  {-19686, 2, -3, 0},
      {-6562 * 6.5f, 0, -8, 1},                                      // -8.5 truncates to -8
      {-6562 * 7.5f, 0, -9, 0},                                      // below -8
      {-100, 2, 0, 1},     {-6562 * 5, 0, -7, 0}, {-6562 * 5, 1, -6, 0},
  };
  for (const Case &c : cases) {
    int lane = 99;
    EXPECT_EQ(ChicagoLane(c.x, c.draw, &lane), c.allowed) << c.x << " " << c.draw;
    EXPECT_EQ(lane, c.lane) << c.x << " " << c.draw;
  }
}

TEST(ChicagoActors, BeamFlashEdges) {
  const float p[3] = {0, 400, 0};
  const float ends[2] = {0.0f, PI};
  struct Case {
    float q[3];
    float r;
    bool flashes;
  };
  const Case cases[] = {
      {{0, 400, -4000}, 0.19f, true},   // h = 0: within 0.2
      {{0, 400, -4000}, -0.19f, true},
      {{0, 400, -4000}, 0.21f, false},
      {{0, 400, -4000}, PI + 0.1f, true},       // the other beam points back at it
      {{0, 400, -4000}, 2 * PI + 0.1f, true},   // a turn further
      {{0, 1599, -4000}, 0, true},              // inside the height band
      {{0, 1600, -4000}, 0, false},
      {{0, -800, -4000}, 0, false},
      {{0, 400, -8000}, 0, false},              // at the range
      {{0, 400, 4000}, PI, true},               // behind: the beam's far end
  };
  for (const Case &c : cases) {
    const float k = BeamFlash(p, c.q, c.r, p[1] - 1200, p[1] + 1200, 8000, ends, 2);
    EXPECT_EQ(k > 0.0f, c.flashes) << c.q[1] << " " << c.q[2] << " r " << c.r;
  }
  const float q[3] = {0, 400, -4000};
  EXPECT_NEAR(BeamFlash(p, q, 0, -800, 1600, 8000, ends, 2), 0.5f, 0.05f);
  // The traffic lights' beams point at r - pi/2 and r + pi/2.
  const float sides[2] = {-PI / 2, PI / 2};
  EXPECT_GT(BeamFlash(p, q, PI / 2, 300, 560, 5000, sides, 2), 0.0f);
  EXPECT_EQ(BeamFlash(p, q, 0, 300, 560, 5000, sides, 2), 0.0f);
}

TEST(ChicagoActors, TrafficOddsByDetail) {
  EXPECT_EQ(ChicagoTrafficOdds(0), 200);
  EXPECT_EQ(ChicagoTrafficOdds(1), 170);
  EXPECT_EQ(ChicagoTrafficOdds(4), 80);
  EXPECT_EQ(ChicagoTrafficOdds(9), 50);
}

// ---------------------------------------------------------------------------
// With the toolkit: pickups, touches, vehicles, the boost icon
// ---------------------------------------------------------------------------

class ChicagoToolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    PlayerTestReset();
    ChicagoTestReset();
    ClearTriggers();
    ClearObjectRegistry();
    GameClock = PreviousGameClock = 100.0f;
    RunningScore = 0;
    for (const char *name : {"HUD3D", "TIME", "BSTICON", "CHTRAIN", "FTRUCK2", "NET_BULL_AMO",
                             "NET_MISL_WEAP", "NET_MISL_AMO", "NET_PLAS_WEAP", "NET_CELL_AMO",
                             "NET_LASE_WEAP", "NET_NUKE_WEAP", "NET_NUKE_AMO", "NET_BOOS_WEAP",
                             "NET_FAID_BONUS", "NET_STEA_BONUS"})
      Define(name);
  }
  void TearDown() override {
    {
      krv_test::CaptureStreams quiet;
      ResetLevelScene();
    }
    ClearTriggers();
    ClearObjectRegistry();
    ChicagoTestReset();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    NetSettings = NetSettingsRec{};
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  static void Define(const char *name) {
    RX_OBD *d = nullptr;
    if (RX_obd_open(name, &d) == 0) RX_obd_close(d);
  }
  // The pickups' triggers: index -> kind.
  static std::vector<int> PickupKinds() {
    std::vector<int> kinds(250, -1);
    for (int i = 0; i < TriggerCount; i++)
      if (Triggers[i].User[1] < 250) kinds[Triggers[i].User[1]] = int(Triggers[i].User[0]);
    return kinds;
  }
};

TEST_F(ChicagoToolkit, PickupRowsByTheTwoItemBits) {
  const uint32_t weapons = 0x10000 | 0x20000 | 0x1 | 0x10 | 0x8;
  struct Case {
    uint32_t extra;
    int count;
    int first_aid_from, stealth_from;
  };
  const Case cases[] = {
      {0, 96, -1, 90},
      {CHICAGO_BOOST_BIT, 101, -1, 95},
      {CHICAGO_FIRST_AID_BIT, 134, 90, 128},
      {CHICAGO_BOOST_BIT | CHICAGO_FIRST_AID_BIT, 139, 95, 133},
  };
  for (const Case &c : cases) {
    ClearTriggers();
    NetSettings.weapons = weapons | c.extra;
    EXPECT_EQ(PlaceChicagoPickups(), c.count) << std::hex << c.extra;
    const std::vector<int> kinds = PickupKinds();
    int n = 0;
    for (int k : kinds) n += k >= 0;
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(kinds[0], NET_PICKUP_BULLETS);
    EXPECT_EQ(kinds[19], NET_PICKUP_BULLETS);
    EXPECT_EQ(kinds[20], NET_PICKUP_MISSILE_LAUNCHER);
    EXPECT_EQ(kinds[89], NET_PICKUP_NUKES);
    EXPECT_EQ(kinds[90], c.extra & CHICAGO_BOOST_BIT ? NET_PICKUP_BOOSTER
                         : c.first_aid_from >= 0     ? NET_PICKUP_ENERGY
                                                     : NET_PICKUP_BUOY);
    if (c.first_aid_from >= 0) {
      EXPECT_EQ(kinds[size_t(c.first_aid_from)], NET_PICKUP_ENERGY);
      EXPECT_EQ(kinds[size_t(c.first_aid_from + 37)], NET_PICKUP_ENERGY);
    }
    for (int i = c.stealth_from; i < c.stealth_from + 6; i++)
      EXPECT_EQ(kinds[size_t(i)], NET_PICKUP_BUOY) << i;
    EXPECT_EQ(kinds[size_t(c.stealth_from + 6)], -1);
  }
  // The surveyed rows stand where they were measured.
  ClearTriggers();
  NetSettings.weapons = weapons | CHICAGO_BOOST_BIT | CHICAGO_FIRST_AID_BIT;
  PlaceChicagoPickups();
  const struct {
    int index;
    float at[3];
  } rows[] = {{0, {-33712, 506, -5420}},
              {20, {-42597, 2108, -2795}},
              {95 + 36, {13246, 1193, 0}},
              {138, {-15509, 425, -36532}}};
  for (const auto &r : rows)
    for (int i = 0; i < TriggerCount; i++)
      if (int(Triggers[i].User[1]) == r.index) {
        float p[3];
        RX_obi_inq_position(Triggers[i].Object, p);
        EXPECT_FLOAT_EQ(p[0], r.at[0]) << r.index;
        EXPECT_FLOAT_EQ(p[2], r.at[2]) << r.index;
      }
}

TEST_F(ChicagoToolkit, RefusedRowIsSkippedAndTheIndexesStay) {
  NetSettings.weapons = 0x10000 | 0x20000 | 0x1 | 0x10 | 0x8;
  FreeObjectDef("NET_PLAS_WEAP");  // its six rows cannot be made
  EXPECT_EQ(PlaceChicagoPickups(), 90);
  const std::vector<int> kinds = PickupKinds();
  for (int i = 59; i < 65; i++) EXPECT_EQ(kinds[size_t(i)], -1) << i;
  EXPECT_EQ(kinds[65], NET_PICKUP_CELLS);
  EXPECT_EQ(kinds[95], NET_PICKUP_BUOY);
}

TEST_F(ChicagoToolkit, BonusTouchTakesTheTimePickupOnce) {
  const float at[3] = {11050, -1269, -31486}, zero[3] = {0, 0, 0};
  RX_OBI *time = SpawnPickup("TIME", at, zero, OnBonusTouch, 20);
  ASSERT_NE(time, nullptr);
  int index = -1;
  ASSERT_EQ(FindTriggerByObject(time, &index), 1);
  TriggerRecord t = Triggers[index];
  // Before the level has started: nothing, the trigger stays.
  BonusSwitch = 0;
  EXPECT_EQ(OnBonusTouch(&t, index), 1);
  EXPECT_EQ(BonusTaken, 0);
  EXPECT_EQ(RunningScore, 0);
  // Switched off: taken flag set, the trigger stays.
  BonusSwitch = 1;
  RX_obi_set_state(time, 0);
  EXPECT_EQ(OnBonusTouch(&t, index), 1);
  EXPECT_EQ(BonusTaken, 1);
  EXPECT_EQ(RunningScore, 0);
  RX_obi_set_state(time, 1);
  const float bonus_before = MissionClock.bonus_total;
  EXPECT_EQ(OnBonusTouch(&t, index), 0);
  EXPECT_EQ(RunningScore, 2000);
  EXPECT_FLOAT_EQ(MissionClock.bonus_total - bonus_before, 20.0f);  // the trigger's value, on the clock
  EXPECT_EQ(GameInstanceId(time), 0u);  // removed
}

TEST_F(ChicagoToolkit, VehiclesLeavePast100000) {
  for (float direction : {1.0f, -1.0f}) {
    RX_OBI *train = nullptr;
    ASSERT_EQ(RX_obi_instance_by_name("CHTRAIN", &train), 0);
    RX_scn_add_object(MainScene, train);
    auto *r = static_cast<TrainRecord *>(NewGameStateRecord(sizeof(TrainRecord)));
    r->Direction = direction;
    RX_obi_set_callback_data(train, int(sizeof(TrainRecord)), r);
    RX_obi_set_position(train, 0, 2500, 99000 * direction);
    PreviousGameClock = 100.0f;
    GameClock = 100.1f;  // 500 units
    TrainCallback(train, r);
    float p[3];
    RX_obi_inq_position(train, p);
    EXPECT_NEAR(p[2], 99500 * direction, 1.0f);
    PreviousGameClock = GameClock;
    GameClock += 0.2f;
    TrainCallback(train, r);  // past 100000: removed with its record
    EXPECT_EQ(GameInstanceId(train), 0u) << direction;
  }
  RX_OBI *truck = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("FTRUCK2", &truck), 0);
  RX_scn_add_object(MainScene, truck);
  RX_obi_set_position(truck, 0, 1596, 99900);
  PreviousGameClock = 100.0f;
  GameClock = 100.02f;  // 70 units
  FireTruckCallback(truck, nullptr);
  EXPECT_NE(GameInstanceId(truck), 0u);
  GameClock = 100.1f;
  PreviousGameClock = 100.02f;
  FireTruckCallback(truck, nullptr);
  EXPECT_EQ(GameInstanceId(truck), 0u);
}

TEST_F(ChicagoToolkit, PartRoutinesRunFromTheirOwnersCallback) {
  RX_OBI *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("CHTRAIN", &a), 0);
  ASSERT_EQ(RX_obi_instance_by_name("FTRUCK2", &b), 0);
  RX_scn_add_object(MainScene, a);
  RX_scn_add_object(MainScene, b);
  static int runs;
  runs = 0;
  auto count = [](RX_OBI *) { return ++runs; };
  ASSERT_EQ(ChicagoSetPartRoutine(a, a, count), 1);
  ASSERT_EQ(ChicagoSetPartRoutine(a, b, count), 1);
  EXPECT_EQ(ChicagoPartsCallback(b, nullptr), 0);
  EXPECT_EQ(runs, 0);
  ChicagoPartsCallback(a, nullptr);
  EXPECT_EQ(runs, 2);
  // A removed owner's routines never run again and their slots are reused.
  RemoveObject(a);
  for (int i = 0; i < CHICAGO_PART_SLOTS; i++) EXPECT_EQ(ChicagoSetPartRoutine(b, b, count), 1);
  EXPECT_EQ(ChicagoSetPartRoutine(b, b, count), 0);  // all live: full
}

namespace {

// Icons standing: their trigger lasts until the trigger pass ends it, the
// icon itself goes at once.
int BoostIcons() {
  int icons = 0;
  for (int i = 0; i < TriggerCount; i++)
    icons += Triggers[i].Callback == OnBoostIconTouch &&
             GameInstanceLive(Triggers[i].Object, Triggers[i].ObjectId) != nullptr;
  return icons;
}

}  // namespace

TEST_F(ChicagoToolkit, BoostIconAppearsOnceAndRewardsOnce) {
  Chicago.BoostIconState = 0;
  SharedCounter(-1);
  SharedCounter(1);  // a police car counted itself: withheld
  EXPECT_EQ(BoostIconFrame(), 0);
  EXPECT_EQ(Chicago.BoostIconState, 0);
  SharedCounter(-1);
  EXPECT_EQ(BoostIconFrame(), 1);
  ASSERT_EQ(Chicago.BoostIconState, 1);
  RX_OBI *icon = nullptr;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == OnBoostIconTouch) icon = Triggers[i].Object;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(BoostIconFrame(), 1);
  EXPECT_EQ(Chicago.BoostIconState, 1);
  EXPECT_EQ(BoostIcons(), 1);
  int index = -1;
  ASSERT_EQ(FindTriggerByObject(icon, &index), 1);
  TriggerRecord t = Triggers[index];
  EXPECT_EQ(OnBoostIconTouch(&t, index), 0);
  EXPECT_EQ(Chicago.BoostIconState, 2);
  PlayerState.OwnedItems = ITEM_GUN;
  BoostIconFrame();
  EXPECT_EQ(Chicago.BoostIconState, 3);
  EXPECT_EQ(RunningScore, 5000);
  EXPECT_TRUE(PlayerState.OwnedItems & ITEM_BOOST);
  EXPECT_TRUE(PlayerState.SelectedItems & ITEM_BOOST);
  for (int k = 0; k < 3; k++) BoostIconFrame();
  EXPECT_EQ(Chicago.BoostIconState, 3);
  EXPECT_EQ(RunningScore, 5000);
  EXPECT_EQ(BoostIcons(), 0);  // taken
  SharedCounter(-1);
}

// Police cars counted in the frame hold the icon back in every state: the
// state goes to 0 and a waiting icon is withdrawn, so that when the road is
// clear again one icon, and only one, appears.
TEST_F(ChicagoToolkit, BoostIconIsHeldBackInEveryState) {
  for (int state : {0, 1, 2, 3}) {
    SCOPED_TRACE(state);
    SharedCounter(-1);
    Chicago.BoostIconState = 0;
    BoostIconFrame();  // the icon waits
    ASSERT_EQ(Chicago.BoostIconState, 1);
    Chicago.BoostIconState = state;
    SharedCounter(1);  // a police car on the road
    EXPECT_EQ(BoostIconFrame(), 0);
    EXPECT_EQ(Chicago.BoostIconState, 0);
    SharedCounter(-1);
    EXPECT_EQ(BoostIcons(), 0);  // withdrawn
    EXPECT_EQ(BoostIconFrame(), 1);
    EXPECT_EQ(Chicago.BoostIconState, 1);
    EXPECT_EQ(BoostIcons(), 1);
    // Withdraw it for the next case.
    SharedCounter(1);
    BoostIconFrame();
    SharedCounter(-1);
  }
}

// ---------------------------------------------------------------------------
// On the generated city
// ---------------------------------------------------------------------------

using game_test::HeldDefinitions;

const char *const kSingleLog[28] = {
    "import file=chiedge.flt name=CHIEDGE structure=on geometry=on lighting=off shading=on",
    "import file=chi.flt name=CHI structure=on geometry=on lighting=off shading=on",
    "import file=chlite.flt name=CHLITE structure=on geometry=on lighting=off shading=on",
    "import file=chliteon.flt name=CHLITEON structure=on geometry=on lighting=off shading=on",
    "import file=park.flt name=PARK lighting=off",
    "import file=cgt005.flt name=CGT005",
    "import file=search.flt name=SEARCH structure=on lighting=off shading=on",
    "import file=clock.flt name=CLOCK structure=on lighting=off",
    "import file=chtraf.flt name=CHTRAF structure=on geometry=on lighting=off shading=on",
    "import file=meg.flt name=MEG structure=on geometry=on lighting=off shading=on",
    "import file=car1.flt name=CAR1 shading=on",
    "import file=car2.flt name=CAR2 shading=on",
    "import file=car3.flt name=CAR3 shading=on",
    "import file=chblock.flt name=CHBLOCK structure=on",
    "import file=chiwater.flt name=CHIWATER lighting=off shading=on",
    "import file=teleport.flt name=TELEPORT structure=on",
    "import file=chcafe.flt name=CHCAFE structure=on mtl_retain=on",
    "import file=chtrain.flt name=CHTRAIN",
    "import file=FTRUCK.flt name=FTRUCK structure=on",
    "import file=FTRUCK2.flt name=FTRUCK2 structure=on",
    "import file=POCAR.flt name=POCAR structure=on",
    "import file=747.flt name=747 structure=on mtl_retain=on lighting=on shading=on",
    "import file=lasgun.flt name=LASGUN structure=on",
    "import file=supercar.flt name=SUPERCAR structure=on geometry=on",
    "import file=plasring.flt name=PORTRING structure=on geometry=on",
    "import file=poheli.flt name=HELI structure=on geometry=on ",
    "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
    "import file=..\\junk\\bsticon.flt name=BSTICON structure=on scale=(6.0,6.0,6.0)",
};

// The demo tree, the toolkit, a common "HELI" as the common load leaves
// it, and level 3 current; each test loads as it needs.
class ChicagoCity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
    }
    game_test::StartToolkit();
    ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
    RX_scn_create(&MainScene);
    PlayerTestReset();
    ChicagoTestReset();
    InitLevelTable();
    for (const char *name : {"HUD3D", "HELI"}) {
      RX_OBD *d = nullptr;
      if (RX_obd_open(name, &d) == 0) RX_obd_close(d);
    }
    RX_obd_inq_by_name("HELI", &common_heli_);
    saved_detail_ = EffectsDetailLevel;
    CurrentLevel = 3;
  }
  void TearDown() override {
    {
      krv_test::CaptureStreams quiet;
      ResetLevelScene();
      if (loaded_) UnloadChicago();
      PurgeLevelTextures();
      BankFreeAll();
    }
    ChicagoTestReset();
    GroupTreesByCell(nullptr, 0);
    EffectsDetailLevel = saved_detail_;
    NetGameActive = 0;
    CurrentLevel = -1;
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  void Load() {
    int r = 0;
    {
      krv_test::CaptureStreams cap;
      r = BeginLevel();
      cap.Stop();
      load_err_ = cap.Err();
    }
    loaded_ = true;
    ASSERT_EQ(r, 0) << load_err_;  // BeginLevel gives 0
  }
  void Init() {
    int r = 0;
    {
      krv_test::CaptureStreams quiet;
      r = InitChicago();
    }
    ASSERT_EQ(r, 1);
  }
  void Unload() {
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
    UnloadChicago();
    loaded_ = false;
  }
  krv_test::ScratchDir root_;
  std::string dir_, load_err_;
  char cwd_[4096];
  RX_OBD *common_heli_ = nullptr;
  int saved_detail_ = 0;
  bool loaded_ = false;
};

TEST_F(ChicagoCity, SinglePlayerLoadImportsTwentyEightAndKeepsTheCommonHeli) {
  NetGameActive = 0;
  Load();
  EXPECT_EQ(load_err_.find("could not"), std::string::npos) << load_err_;
  ASSERT_EQ(ChicagoImportCount, 28);
  for (int i = 0; i < 28; i++) EXPECT_STREQ(ChicagoImportLog[i], kSingleLog[i]) << i;
  ASSERT_NE(Chicago.PoliceHeli, nullptr);
  EXPECT_NE(Chicago.PoliceHeli, common_heli_);
  RX_OBD *child = nullptr;
  RX_obd_find_child(Chicago.PoliceHeli, ".../hblade", &child);
  EXPECT_NE(child, nullptr);
  for (const char *name : {"CHI", "CHIEDGE", "POCAR", "747", "BSTICON", "TIME", "PORTRING"}) {
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    EXPECT_NE(d, nullptr) << name;
  }
  EXPECT_EQ(ChicagoPolicePathCount(), CHICAGO_POLICE_CARS);
  Unload();
  RX_OBD *heli = nullptr;
  RX_obd_inq_by_name("HELI", &heli);
  EXPECT_EQ(heli, common_heli_);
  const std::set<std::string> left = HeldDefinitions();
  for (const char *name : {"CHI", "CHIEDGE", "POCAR", "747", "BSTICON", "TIME", "PORTRING"})
    EXPECT_EQ(left.count(name), 0u) << name;
  EXPECT_EQ(ChicagoPolicePathCount(), 0);
}

TEST_F(ChicagoCity, NetworkLoadImportsSeventeen) {
  NetGameActive = 1;
  Load();
  ASSERT_EQ(ChicagoImportCount, 17);
  for (int i = 0; i < 17; i++) EXPECT_STREQ(ChicagoImportLog[i], kSingleLog[i]) << i;
  EXPECT_EQ(Chicago.NoTraffic, 1);
  EXPECT_EQ(Chicago.PoliceHeli, nullptr);
  EXPECT_EQ(Chicago.Anims[CA_ENG], nullptr);
  Unload();
  RX_OBD *heli = nullptr;
  RX_obd_inq_by_name("HELI", &heli);
  EXPECT_EQ(heli, common_heli_);
}

TEST_F(ChicagoCity, IgniteFollowsTheDetailBetweenLoadInitAndUnload) {
  struct Case {
    int load, init;
    bool loaded_after_load, loaded_after_init;
  };
  const Case cases[] = {{1, 3, false, true}, {3, 0, true, false}, {4, 2, true, true},
                        {0, 1, false, false}};
  for (const Case &c : cases) {
    EffectsDetailLevel = c.load;
    Load();
    EXPECT_EQ(Chicago.Anims[CA_IGNITE] != nullptr, c.loaded_after_load) << c.load;
    EffectsDetailLevel = c.init;
    Init();
    EXPECT_EQ(Chicago.Anims[CA_IGNITE] != nullptr, c.loaded_after_init) << c.init;
    EXPECT_EQ(Chicago.LoadDetail, c.init);
    EffectsDetailLevel = c.load;  // the options changed again before Unload
    Unload();
    EXPECT_EQ(Chicago.Anims[CA_IGNITE], nullptr) << c.load << " " << c.init;
  }
}

TEST_F(ChicagoCity, InitTreesAndFogByDetail) {
  EffectsDetailLevel = 0;
  Load();
  Init();
  EXPECT_EQ(PrairieTreeCount, 12 + 3);
  EXPECT_FLOAT_EQ(LevelTable[3].Fog[0].Range, LevelTable[3].Fog[0].BaseRange);
  EXPECT_EQ(Chicago.LastFogZone, 1);  // the start is in the air
  Unload();
  GroupTreesByCell(nullptr, 0);
  EffectsDetailLevel = 4;
  Load();
  Init();
  EXPECT_EQ(PrairieTreeCount, 12 + 7 + 27);
  EXPECT_FLOAT_EQ(LevelTable[3].Fog[0].Range, LevelTable[3].Fog[0].BaseRange + 20000.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], -2020.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], 22375.0f);
  // The fog follows the zone once per change and darkens with height.
  const float before = LevelTable[3].Fog[0].Color[0];
  PlayerState.Position[1] = 31516.0f;
  EXPECT_EQ(ChicagoFogByZone(0), 1);
  EXPECT_NEAR(LevelTable[3].Fog[0].Color[0], 0.01f, 1e-5);
  EXPECT_LT(LevelTable[3].Fog[0].Color[0], before);
  PlayerState.Position[1] = -2000.0f;
  EXPECT_EQ(ChicagoFogByZone(0), 2);
  EXPECT_EQ(Chicago.LastFogZone, 2);
}

// Init switches the toolkit's fog system on, whatever state it was left
// in, and sets the haze to the level's first fog record.
TEST_F(ChicagoCity, InitSwitchesTheFogSystemOn) {
  RX_Fog *const saved_haze = HazeFog;
  ASSERT_EQ(RX_fog_create(&HazeFog), 0);
  EffectsDetailLevel = 2;
  for (int before : {0, 1}) {
    SCOPED_TRACE(before);
    Load();
    ASSERT_EQ(RX_sys_set_system_state(0, before), 0);
    Init();
    int on = -1;
    ASSERT_EQ(RX_sys_inq_system_state(0, &on), 0);
    EXPECT_EQ(on, 1);
    float end = 0.0f;
    ASSERT_EQ(RX_fog_inq_end(HazeFog, &end), 0);
    EXPECT_FLOAT_EQ(end, LevelTable[3].Fog[0].BaseRange + 5000.0f);
    Unload();
    GroupTreesByCell(nullptr, 0);
  }
  RX_fog_free(HazeFog);
  HazeFog = saved_haze;
}

// The police helicopter flies its beat round and round: it leaves its first
// point for the next and, past the last, starts the beat again.
TEST_F(ChicagoCity, PoliceHelicopterFliesItsBeatRound) {
  NetGameActive = 0;
  Load();
  Init();
  RX_OBI *heli = nullptr;
  for (RX_OBI *o : game_test::SceneObjects(MainScene)) {
    RX_OBD *d = nullptr;
    RX_obi_inq_definition(o, &d);
    if (d == Chicago.PoliceHeli) heli = o;
  }
  ASSERT_NE(heli, nullptr);
  ActorRecord *record = ActorRecordOf(heli);
  ASSERT_NE(record, nullptr);
  AircraftBlock &air = HeliBlockOf(record)->Air;
  ASSERT_EQ(air.WaypointCount, 12);
  for (int i = 0; i < 11; i++) EXPECT_EQ(air.Waypoints[i].Flags, WP_KIND_TRAVEL | WP_ADVANCE) << i;
  EXPECT_EQ(air.Waypoints[11].Flags, WP_JUMP);
  auto frame = [] {
    PreviousGameClock = GameClock;
    GameClock += 0.1f;
    RXI_obi_run_callbacks();
  };
  const uint32_t id = GameInstanceId(heli);
  for (int i = 0; i < 5; i++) frame();
  ASSERT_NE(GameInstanceLive(heli, id), nullptr);
  EXPECT_EQ(air.WaypointIndex, 1);
  // On the last point of the beat: the next is the first again.
  const float *last = air.Waypoints[10].Target;
  air.WaypointIndex = 10;
  RX_obi_set_position(heli, last[0], last[1], last[2]);
  frame();
  ASSERT_NE(GameInstanceLive(heli, id), nullptr);
  EXPECT_EQ(air.WaypointIndex, 0);
}

TEST_F(ChicagoCity, CollisionBankHasItsTwentyRows) {
  EXPECT_EQ(ChicagoCollisionBank(), 1);
  int index = -1;
  CollisionBank *bank = BankFind("ICHC_BANK", &index);
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(bank->Count, 20);
  EXPECT_STREQ(bank->Classes[0].Name, "HELI");
  EXPECT_EQ(bank->Classes[0].Points, 15000);
  EXPECT_STREQ(bank->Classes[2].Name, "CHI");
  EXPECT_EQ(bank->Classes[2].Flags, 0x840001u);
  EXPECT_STREQ(bank->Classes[18].Name, "PORTRING");
  EXPECT_EQ(bank->Classes[18].Flags, 0xC2009u);
  EXPECT_EQ(bank->Classes[18].Points, 150000);
  EXPECT_STREQ(bank->Classes[19].Name, "TELEPORT");
  // Built again, it replaces the first.
  EXPECT_EQ(ChicagoCollisionBank(), 1);
  EXPECT_EQ(BankFind("ICHC_BANK", &index)->Count, 20);
}

// Every fixed point of the level has the city's ground under it, the
// lake's bed and water under the TIME pickups.
TEST_F(ChicagoCity, EveryFixedPointHasGroundUnderIt) {
  Load();
  ASSERT_NE(LevelTable[3].Terrain, nullptr);
  int n = 0;
  const DD_GroundPoint *points = DD_chicago_points(&n);
  ASSERT_GT(n, 40);
  for (int i = 0; i < n; i++) {
    RX_GeoFace *face = nullptr;
    const float probe[3] = {points[i].x, 100000.0f, points[i].z};
    ASSERT_EQ(RX_geo_inq_face(LevelTable[3].Terrain, probe, &face), 0) << points[i].what;
    ASSERT_NE(face, nullptr) << points[i].what;
    float h = 1e9f;
    RX_geo_face_inq_height(face, points[i].x, points[i].z, &h);
    EXPECT_LE(h, points[i].y + 0.5f) << points[i].what;
  }
  // The buildings stand up from the streets; the lake bed lies below them.
  RX_OBD *chi = nullptr;
  RX_obd_inq_by_name("CHI", &chi);
  ASSERT_NE(chi, nullptr);
  float city[6] = {0, 0, 0, 0, 0, 0};
  int city_state = 0;
  RX_obd_inq_bound_computed(chi, city, &city_state);
  EXPECT_NEAR(city[2], float(DD_CHICAGO_LAKE_BED), 1.0f);
  EXPECT_GE(city[3], float(DD_CHICAGO_TOWER_Y));
  // The lake's sheet (drawn only: the water level is the level's query)
  // lies at -534.7 over the TIME pickups.
  RX_OBD *water = nullptr;
  RX_obd_inq_by_name("CHIWATER", &water);
  ASSERT_NE(water, nullptr);
  float box[6] = {0, 0, 0, 0, 0, 0};
  int state = 0;
  RX_obd_inq_bound_computed(water, box, &state);
  // min x, max x, min y, max y, min z, max z
  EXPECT_NEAR(box[2], -534.7f, 1.0f);
  EXPECT_NEAR(box[3], -534.7f, 1.0f);
  EXPECT_LT(box[0], 8438.0f);
  EXPECT_GT(box[1], 11050.0f);
  EXPECT_LT(box[4], -31486.0f);
  EXPECT_GT(box[5], -28876.0f);
  EXPECT_NE(LevelTable[3].ExtraSurfaces[0], nullptr);  // CHLITEON
}

// A network game places its variant of the city's second group: the
// roadblocks and the parked cars of the table, each on the open street.
TEST_F(ChicagoCity, NetworkInitPlacesItsVariantOnTheStreets) {
  NetGameActive = 1;
  Load();
  Init();
  ASSERT_NE(LevelTable[3].Terrain, nullptr);
  const std::vector<RX_OBI *> objects = game_test::SceneObjects(MainScene);
  for (const ChicagoNetRow &row : ChicagoNetRows) {
    SCOPED_TRACE(row.name);
    RX_OBD *def = nullptr;
    ASSERT_EQ(RX_obd_inq_by_name(row.name, &def), 0);
    ASSERT_NE(def, nullptr);
    int found = 0;
    for (RX_OBI *o : objects) {
      RX_OBD *d = nullptr;
      RX_obi_inq_definition(o, &d);
      float p[3] = {0, 0, 0};
      RX_obi_inq_position(o, p);
      found += d == def && p[0] == row.at[0] && p[1] == row.at[1] && p[2] == row.at[2];
    }
    EXPECT_EQ(found, 1);
    RX_GeoFace *face = nullptr;
    const float probe[3] = {row.at[0], 100000.0f, row.at[2]};
    ASSERT_EQ(RX_geo_inq_face(LevelTable[3].Terrain, probe, &face), 0);
    ASSERT_NE(face, nullptr);
    float h = 1e9f;
    RX_geo_face_inq_height(face, row.at[0], row.at[2], &h);
    // The street, not a roof: the ground there is the street or the
    // pavement, which lies a few units below it.
    EXPECT_NEAR(h, row.at[1], 5.0f);
  }
}

// The tower's ".../uplight" takes the first local light after the
// viewer's: on, at the lamp on the roof, shining up, until the level resets.
// The street clock's hands tell the time of day of the platform clock: on
// the frame clock a run shows the same hands at the same frame whenever it
// runs, rather than the machine's wall clock of the moment.
TEST_F(ChicagoCity, StreetClockTellsThePlatformClocksTimeOfDay) {
  Load();
  const float at[3] = {-11700, 380, 17500}, turn[3] = {0, 0, 0};
  RX_OBI *clock = PlaceClock(at, turn);
  ASSERT_NE(clock, nullptr);
  RX_OBI *min = nullptr, *hour = nullptr;
  ASSERT_EQ(RX_obi_find_child(clock, ".../min", &min), 0);
  ASSERT_EQ(RX_obi_find_child(clock, ".../hour", &hour), 0);
  ASSERT_NE(min, nullptr);
  ASSERT_NE(hour, nullptr);
  struct Case {
    int hour, minute, second;
  } cases[] = {{15, 30, 59}, {0, 0, 0}, {23, 59, 1}, {6, 15, 30}};
  for (const Case &c : cases) {
    const unsigned long long seconds = c.hour * 3600ull + c.minute * 60ull + c.second;
    krv_test::FakeClock fake(seconds * PLAT_CLOCK_FREQUENCY);
    // The clock's routine runs from its own per-frame callback.
    RX_obi_set_rotation_x(min, 7.0f);
    RX_obi_set_rotation_x(hour, 7.0f);
    EXPECT_EQ(ChicagoPartsCallback(clock, nullptr), 0);
    float want_m = 0, want_h = 0, m = 0, h = 0;
    ClockHands(c.hour, c.minute, &want_m, &want_h);
    RX_obi_inq_rotation_x(min, &m);
    RX_obi_inq_rotation_x(hour, &h);
    EXPECT_FLOAT_EQ(m, want_m) << c.hour << ":" << c.minute;
    EXPECT_FLOAT_EQ(h, want_h) << c.hour << ":" << c.minute;
  }
}

TEST_F(ChicagoCity, UplightLightsTheTowerRoof) {
  RXI_lsr_init();
  RX_Lsr *made[3] = {};
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(RX_lsr_create(&made[i]), 0);
    RX_lsr_set_state(made[i], 0);
    LocalLights[i] = made[i];
  }
  LocalLightCount = 3;
  Load();
  Init();
  const int want_on[3] = {0, 1, 0};
  for (int i = 0; i < 3; i++) {
    int state = -1;
    RX_lsr_inq_state(made[i], &state);
    EXPECT_EQ(state, want_on[i]) << i;
  }
  float at[4] = {0, 0, 0, 0};
  RX_lsr_inq_position(made[1], at);
  EXPECT_NEAR(at[0], 11482.0f, 1.0f);
  EXPECT_NEAR(at[1], float(DD_CHICAGO_TOWER_Y) + 60.0f, 1.0f);
  EXPECT_NEAR(at[2], 1386.0f, 1.0f);
  EXPECT_EQ(at[3], 1.0f);
  float cutoff = 0;
  RX_lsr_inq_spot_cutoff(made[1], &cutoff);
  EXPECT_FLOAT_EQ(cutoff, LEVEL_LAMP_CUTOFF);
  Unload();  // the level's reset puts it out
  int state = -1;
  RX_lsr_inq_state(made[1], &state);
  EXPECT_EQ(state, 0);
  // Lit again by the next Init, from the same first light.
  Load();
  Init();
  RX_lsr_inq_state(made[1], &state);
  EXPECT_EQ(state, 1);
  RX_lsr_inq_state(made[2], &state);
  EXPECT_EQ(state, 0);
  LocalLightsOff();
  LocalLightCount = 0;
  for (int i = 0; i < 3; i++) {
    LocalLights[i] = nullptr;
    RX_lsr_free(made[i]);
  }
  RXI_lsr_exit();
}

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

TEST_F(ChicagoCity, OsgconvReadsEveryModelWithItsParts) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  const struct {
    const char *file;
    std::vector<const char *> parts;
  } wanted[] = {
      {"chi.flt", {"uplight"}},
      {"chiedge.flt", {"moon"}},
      {"chlite.flt", {"lit01", "lit02", "lit12"}},
      {"search.flt", {"beam"}},
      {"clock.flt", {"min", "hour"}},
      {"chtraf.flt", {"bem"}},
      {"FTRUCK.flt", {"bem"}},
      {"FTRUCK2.flt", {"bem"}},
      {"chtrain.flt", {"beam"}},
      {"chcafe.flt", {"cafe", "cafe2"}},
      {"teleport.flt", {"rotate"}},
      {"plasring.flt", {"sec01", "sec02", "sec03", "sec04", "sec05"}},
      {"poheli.flt", {"hblade"}},
  };
  ASSERT_EQ(DD_chicago_model_count(), 27);
  for (int i = 0; i < DD_chicago_model_count(); i++) {
    const std::string file = DD_chicago_model_file(i);
    const std::string in = dir_ + "/chicago/" + file, out = root_.File(file + ".osgt");
    ASSERT_EQ(std::system(("osgconv '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()), 0)
        << in;
    const std::string text = krv_test::ReadFile(out);
    for (const auto &w : wanted) {
      if (file != w.file) continue;
      for (const char *part : w.parts)
        EXPECT_NE(text.find("Name \"" + std::string(part) + "\""), std::string::npos)
            << file << " " << part;
    }
  }
}

}  // namespace

namespace {

// Thunder's lightning flickers the haze for the flash's whole length (0.75 s
// of flashes and a 0.4 s tail) from the night sky's colour to a lit sky and
// back: the lit colour stays well below white, so the towers within the
// flash's haze keep their shapes, and the haze ends on the sky's colour
// and range. Nothing starts while the game is paused.
TEST_F(ChicagoToolkit, ThunderLightsTheSkyForTheFlashesLength) {
  const int saved = CurrentLevel;
  CurrentLevel = CHICAGO_LEVEL_INDEX;
  ChicagoWeatherMode = 1;
  const FogSetting &sky = LevelTable[CHICAGO_LEVEL_INDEX].Fog[0];
  FogFlash = FogFlashRecord{};
  PauseFlag = 1;
  EXPECT_EQ(ChicagoThunder(), 0);
  EXPECT_EQ(FogFlash.active, 0);
  PauseFlag = 0;
  EXPECT_EQ(ChicagoThunder(), 1);
  ASSERT_EQ(FogFlash.active, 1);
  EXPECT_FLOAT_EQ(FogFlash.total, 1.15f);
  EXPECT_FLOAT_EQ(FogFlash.end[0], 7000.0f);
  EXPECT_FLOAT_EQ(FogFlash.end[1], -1.0f);
  EXPECT_FLOAT_EQ(FogFlash.end[2], sky.Range);
  float brightest = 0.0f, colour[4], end = 0.0f;
  const float start = FogFlash.start;
  for (float t = 0.0f; t < 1.1f; t += 0.01f) {
    ASSERT_EQ(FogFlashStep(start + t, colour, &end), 1) << t;
    for (int c = 0; c < 3; c++) {
      EXPECT_GE(colour[c], sky.Color[c] - 1e-5f) << t;
      brightest = std::max(brightest, colour[c]);
    }
  }
  EXPECT_GT(brightest, 0.4f) << "the sky lights up";
  EXPECT_LT(brightest, 0.6f) << "not a white screen";
  EXPECT_EQ(FogFlashStep(start + 1.2f, colour, &end), 0);
  for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(colour[c], sky.Color[c]);
  EXPECT_FLOAT_EQ(end, sky.Range);
  FogFlash = FogFlashRecord{};
  CurrentLevel = saved;
}

// The moon lights the city from above: a face that looks up (a roof, a
// car's top) is brighter than by the ambient alone. A direction pointing
// down put the moon below the horizon and left such faces to the ambient.
// Nor does it wash every face toward it pale with an even highlight.
TEST_F(ChicagoCity, MoonLightsFacesThatLookUp) {
  RXI_lsr_init();
  ASSERT_EQ(RX_lsr_create(&SunLight), 0);
  Load();
  Init();
  const double added = game_test::LightOnUpFacingFace(SunLight);
  EXPECT_GT(added, 0.5 * game_test::AmbientLuminance(SunLight));
  EXPECT_LT(game_test::HighlightOnPlainFace(SunLight), 0.02);
  RX_lsr_free(SunLight);
  SunLight = nullptr;
  RXI_lsr_exit();
}

}  // namespace
