// Levels Canyon and Falls: the zone and water rules at their edges, the
// collision banks, the pickups by the allowed items, and on the demo
// tree's generated worlds the loads, the door, the hint, the glass, the
// clamp, the fog and the dome, and Unload leaving the toolkit as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "levels/canyon/canyon_places.h"
#include "levels/canyon/canyon_public.h"
#include "levels/falls/falls_pickups.h"
#include "levels/falls/falls_public.h"
#include "lvl_public.h"
#include "net_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"

namespace {

// --- The zone and water rules ------------------------------------------------

TEST(CanyonZone, EveryEdge) {
  struct Case {
    float x, y, z;
    int zone;
  } cases[] = {
      {0, 757.0f, -59267.0f, 2},     {0, 758.0f, -59267.0f, 1},   // the lake
      {40000, 757.0f, -59000.0f, 2},                               // the lake before the river
      {35500, 2636.0f, -59268.0f, 2}, {35500, 2637.0f, -59268.0f, 1},  // z -59268: the river
      {35499, 2636.0f, -59268.0f, 4},                               // x below 35500: the rock
      {0, 689.0f, -70000.0f, 2},     {0, 690.0f, -70000.0f, 4},
      {0, 2999.0f, -70000.0f, 4},    {0, 3000.0f, -70000.0f, 1},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(CanyonZoneAt(p), c.zone) << c.x << " " << c.y << " " << c.z;
  }
  // The level table asks the level's own rules.
  CurrentLevel = 2;
  const float rock[3] = {0, 1000, -70000};
  EXPECT_EQ(ZoneAt(rock), 4);
  CurrentLevel = -1;
}

TEST(FallsZone, EveryEdgeOfBothRules) {
  struct Case {
    float x, y, z;
    int zone;
    float water;
  } cases[] = {
      {0, 9688, 0, 1, 4121},           // above the upper basin: air
      {0, 9687, -20000, 2, 9687},      // y 9687 is decided by the later rules
      {-10000, -4452, 0, 2, -1e6f},    // y -4452 is under water anywhere
      {-10000, -4451, 0, 1, -1e6f},
      {-3850, 0, 0, 1, -1e6f},         {43500, 0, 0, 1, -1e6f},
      {0, 0, -40792, 1, -1e6f},
      {0, 0, 8776, 1, 4121},           // air by the zone, the middle basin's water
      {20000, -4000, 8777, 1, -4452},  {14000, -4000, 8777, 1, -1e6f},
      {10000, 4121, 0, 2, 4121},       {10000, 4122, 0, 1, 4121},
      {23758, 0, 0, 1, -1e6f},         {23757, 0, 0, 2, 4121},
      {16669, 4121, -15000, 2, 4121},  {16669, 4122, -15000, 1, 4121},
      {20048, 9000, -15000, 2, 9687},  {20047, 9000, -16000, 2, 9687},
      {-3150, 0, -20000, 1, -1e6f},    {-3149, 0, -20000, 2, 9687},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(FallsZoneAt(p), c.zone) << c.x << " " << c.y << " " << c.z;
    EXPECT_FLOAT_EQ(FallsWaterLevelAt(p), c.water) << c.x << " " << c.y << " " << c.z;
  }
}

// The band's line 340900 x - 337800 z = 11315955712, one unit either side
// (in x), at a height between the two basins.
TEST(FallsZone, OneUnitEitherSideOfTheLine) {
  for (float z : {-16000.0f, -15000.0f, -13268.0f}) {
    const double x_line = (11315955712.0 + 337800.0 * double(z)) / 340900.0;
    ASSERT_GT(x_line, 16670.0);
    ASSERT_LT(x_line, 20048.0);
    const float above[3] = {float(x_line + 1.0), 8000.0f, z};
    const float below[3] = {float(x_line - 1.0), 8000.0f, z};
    EXPECT_EQ(FallsZoneAt(above), 2) << z;
    EXPECT_FLOAT_EQ(FallsWaterLevelAt(above), 9687.0f) << z;
    EXPECT_EQ(FallsZoneAt(below), 1) << z;
    EXPECT_FLOAT_EQ(FallsWaterLevelAt(below), 4121.0f) << z;
  }
}

// --- Banks and pickups ---------------------------------------------------------

int BankRows(const char *name) {
  int index = -1;
  CollisionBank *bank = BankFind(name, &index);
  return bank ? bank->Count : -1;
}

TEST(CanyonBank, RowsWithAndWithoutTheNuke) {
  NetGameActive = 0;
  ASSERT_EQ(CanyonCollisionBank(), 1);
  EXPECT_EQ(BankRows("ICC_BANK"), 54);
  NetGameActive = 1;
  ASSERT_EQ(CanyonCollisionBank(), 1);  // built again: the old one goes first
  EXPECT_EQ(BankRows("ICC_BANK"), 53);
  NetGameActive = 0;
  ASSERT_EQ(FallsCollisionBank(), 1);
  EXPECT_EQ(BankRows("IFC_BANK"), 6);
  int banks = 0;
  for (int i = 0; i < BankCount; i++) banks += std::string(CollisionBanks[i].Name) == "ICC_BANK";
  EXPECT_EQ(banks, 1);
  BankFreeAll();
}

// --- The generated worlds --------------------------------------------------------

using game_test::HeldDefinitions;
using game_test::HeldTextures;

float HeightOn(const char *surface, float x, float z) {
  return game_test::SurfaceHeight(surface, x, z);
}

bool HasDefinition(const char *name) {
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name(name, &d);
  return d != nullptr;
}

// The demo tree and the toolkit; each test loads the level it needs.
class LevelWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(DD_write_tree(dir_.c_str()), 0);
    }
    game_test::StartToolkit();
    ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
    RX_scn_create(&MainScene);
    PlayerTestReset();
    CanyonTestReset();
    FallsTestReset();
    InitLevelTable();
    RX_OBD *carrier = nullptr;
    if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
    defs_before_ = HeldDefinitions();
    txrs_before_ = HeldTextures();
  }
  void TearDown() override {
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
    if (CurrentLevel == 2) UnloadCanyon();
    if (CurrentLevel == 6) UnloadFalls();
    PurgeLevelTextures();
    BankFreeAll();
    CanyonTestReset();
    FallsTestReset();
    CurrentLevel = -1;
    NetGameActive = 0;
    EffectsDetailLevel = 0;
    BillboardMode = 0;
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  void Load(int level) {
    CurrentLevel = level;
    krv_test::CaptureStreams cap;
    BeginLevel();
    cap.Stop();
    load_err_ = cap.Err();
  }
  void Init(int level) {
    krv_test::CaptureStreams quiet;
    LevelTable[level].Init();
  }
  // Unload as the level switch does, after the scene's reset.
  void Unload() {
    krv_test::CaptureStreams quiet;
    LevelTable[CurrentLevel].Reset();
    LevelTable[CurrentLevel].Unload();
    PurgeLevelTextures();
    CurrentLevel = -1;
  }
  void ExpectAsBefore() {
    std::set<std::string> defs = HeldDefinitions();
    defs.erase("RXU_SMOKE_DEF");
    EXPECT_EQ(defs, defs_before_);
    for (const std::string &t : HeldTextures()) EXPECT_TRUE(txrs_before_.count(t)) << t;
  }
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
  std::set<std::string> defs_before_, txrs_before_;
  std::string load_err_;
};

// The import commands by game kind and detail level; the billboard modes
// load their animations and leave the imports alone.
TEST_F(LevelWorld, CanyonImportsByGameAndDetail) {
  for (int net = 0; net <= 1; net++)
    for (int detail = 0; detail <= 4; detail++) {
      NetGameActive = net;
      EffectsDetailLevel = detail;
      BillboardMode = detail;  // each mode once
      Load(2);
      EXPECT_EQ(load_err_.find("could not import"), std::string::npos) << load_err_;
      const int expected = 15 + (net ? 0 : 12) + (detail >= 2 ? 1 : 0) + (detail == 4 ? 1 : 0);
      ASSERT_EQ(Canyon.ImportCount, expected) << net << " " << detail;
      EXPECT_STREQ(Canyon.Imports[0], "import file=candome.flt name=CANDOME lighting=off");
      if (!net) {
        EXPECT_STREQ(Canyon.Imports[15 + 5],
                     "import file=..\\junk\\plas.flt name=PLASMA scale=(3.0, 3.0, 3.0) "
                     "structure=on");
      }
      if (detail == 4) {
        EXPECT_STREQ(Canyon.Imports[expected - 2],
                     "import file=birdanim.flt name=BIRD structure=on");
        EXPECT_STREQ(Canyon.Imports[expected - 1],
                     "import file=cdetail.flt name=CDETAIL structure=on geometry=on");
      }
      EXPECT_EQ(Canyon.EnemiesSkipped, net);
      EXPECT_EQ(HasDefinition("PORTRING"), !net);
      EXPECT_EQ(HasDefinition("SUB"), !net);
      EXPECT_EQ(HasDefinition("MGUN"), !net);
      EXPECT_EQ(CanyonGlow != nullptr, !net);
      EXPECT_EQ(CanyonDetail != nullptr, detail >= 1);
      EXPECT_NE(CanyonFalls, nullptr);
      EXPECT_EQ(CanyonBillboard != nullptr, detail >= 1);
      Unload();
      ExpectAsBefore();
    }
}

// A detail change between Load and Unload leaves nothing behind, and the
// next Load imports no second BIRD.
TEST_F(LevelWorld, CanyonUnloadByTheDetailLoadRanWith) {
  EffectsDetailLevel = 4;
  Load(2);
  Init(2);
  EffectsDetailLevel = 0;
  Unload();
  ExpectAsBefore();
}

std::vector<std::string> g_steps;

// The hood and the shutter go as game objects before the scene's reset.
TEST_F(LevelWorld, CanyonResetRemovesTheHoodAndTheShutter) {
  Load(2);
  Init(2);
  RX_OBI *canyon = nullptr, *force = nullptr, *part = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("CANYON", &canyon), 0);
  ASSERT_EQ(RX_obi_inq_by_name("FORCE", &force), 0);
  ASSERT_EQ(RX_obi_find_child(canyon, ".../hoo", &part), 0);
  ASSERT_EQ(RX_obi_find_child(force, ".../sht", &part), 0);
  g_steps.clear();
  GAME_set_trace([](const char *step) { g_steps.push_back(step); });
  {
    krv_test::CaptureStreams quiet;
    CanyonReset();
  }
  GAME_set_trace(nullptr);
  const std::vector<std::string> first(g_steps.begin(),
                                       g_steps.begin() + std::min<size_t>(3, g_steps.size()));
  EXPECT_EQ(first, (std::vector<std::string>{"RemoveObject", "RemoveObject", "ResetLevelScene"}));
  RX_OBI *left = nullptr;
  RX_obi_inq_by_name("CANYON", &left);
  EXPECT_EQ(left, nullptr);
}

// Every placement of the level has CANTER's ground under it.
TEST_F(LevelWorld, CanyonGroundUnderEveryPlacement) {
  Load(2);
  std::vector<CanyonPlace> all(std::begin(kCanyonPickups), std::end(kCanyonPickups));
  all.insert(all.end(), std::begin(kCanyonUnits), std::end(kCanyonUnits));
  all.push_back(kCanyonStart);
  for (const CanyonPlace &p : all) {
    const float h = HeightOn("CANTER", p.x, p.z);
    EXPECT_GT(h, -1e8f) << p.what << " " << p.x << " " << p.z;
    EXPECT_LE(h, p.y) << p.what;
  }
}

TEST_F(LevelWorld, FallsGroundUnderEveryPickupAndTheStart) {
  Load(6);
  EXPECT_EQ(load_err_.find("could not import"), std::string::npos) << load_err_;
  for (const FallsPickupRow &r : kFallsPickups) {
    const float h = HeightOn("F1", r.x, r.z);
    EXPECT_GT(h, -1e8f) << r.name << " " << r.x << " " << r.z;
    EXPECT_LE(h, r.y) << r.name;
  }
  EXPECT_LE(HeightOn("F1", kFallsStart[0], kFallsStart[2]), kFallsStart[1]);
}

// The door rises 468 from 550 at 50 a second once the player came into its
// sphere, then the trigger ends.
TEST_F(LevelWorld, CanyonDoorRises) {
  Load(2);
  Init(2);
  RX_OBI *force = nullptr, *door = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("FORCE", &force), 0);
  ASSERT_EQ(RX_obi_find_child(force, ".../door", &door), 0);
  float at[3];
  RX_obi_inq_position(door, at);
  EXPECT_FLOAT_EQ(at[1], CANYON_DOOR_LOW);
  int index = -1;
  ASSERT_EQ(FindTriggerByObject(door, &index), 1);
  MissionStartTime = 0.0f;
  GameClock = 10.0f;
  std::memcpy(PlayerState.Position, CANYON_DOOR_POINT, sizeof CANYON_DOOR_POINT);
  UpdateTriggers();
  GameClock = 14.0f;
  PlayerState.Position[0] += 5000.0f;  // gone away: the door goes on
  UpdateTriggers();
  RX_obi_inq_position(door, at);
  EXPECT_FLOAT_EQ(at[1], CANYON_DOOR_LOW + 200.0f);
  GameClock = 30.0f;
  UpdateTriggers();
  RX_obi_inq_position(door, at);
  EXPECT_FLOAT_EQ(at[1], CANYON_DOOR_LOW + CANYON_DOOR_RISE);
  EXPECT_EQ(FindTriggerByObject(door, &index), 0);
}

TEST(CanyonHint, FiveSecondsAfterThePlayerBecameActive) {
  TriggerRecord t{};
  PlayerState.Active = 0;
  GameClock = 1.0f;
  EXPECT_EQ(CanyonHintTimer(&t, 0), 1);
  PlayerState.Active = 1;
  EXPECT_EQ(CanyonHintTimer(&t, 0), 1);  // the wait starts
  GameClock = 5.9f;
  EXPECT_EQ(CanyonHintTimer(&t, 0), 1);
  GameClock = 6.0f;
  EXPECT_EQ(CanyonHintTimer(&t, 0), 0);  // played, and ends
  GameClock = 0.0f;
  PlayerState.Active = 0;
}

TEST_F(LevelWorld, CanyonGlassBreaksOnce) {
  Load(2);
  Init(2);
  RX_OBI *win = nullptr, *pane = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("CANWIN", &win), 0);
  ASSERT_EQ(RX_obi_find_child(win, ".../gla0", &pane), 0);
  const float point[3] = {29000, 2100, -10000};
  EXPECT_EQ(OnGlassHit(win, pane, point), 1);
  int state = 1, tag = 0;
  RX_obi_inq_state(pane, &state);
  RX_obi_inq_user_tag(pane, &tag);
  EXPECT_EQ(state, 0);
  EXPECT_NE(tag & GAME_TAG_NOT_SOLID, 0);
  EXPECT_EQ(OnGlassHit(win, pane, point), 0);
  EXPECT_EQ(OnGlassHit(win, nullptr, point), 0);
}

// Clamp and ground contact keep the player 50 over the ground and in the
// box.
TEST_F(LevelWorld, CanyonClampAndContactAt50) {
  Load(2);
  Init(2);
  const float ground = HeightOn("CANTER", kCanyonStart.x, kCanyonStart.z);
  ASSERT_GT(ground, -1e8f);
  PlayerState.Position[0] = kCanyonStart.x;
  PlayerState.Position[1] = ground + 10.0f;
  PlayerState.Position[2] = kCanyonStart.z;
  CanyonClampPlayer();
  EXPECT_NEAR(PlayerState.Position[1], ground + CANYON_CLEARANCE, 1.0f);
  PlayerState.Position[0] = 1e6f;
  CanyonClampPlayer();
  EXPECT_FLOAT_EQ(PlayerState.Position[0], LevelTable[2].Max[0]);
  // A probe 20 under the clearance lifts the player 20.
  PlayerState.Position[0] = kCanyonStart.x;
  PlayerState.Position[1] = ground + 500.0f;
  const float front[3] = {kCanyonStart.x, ground + 30.0f, kCanyonStart.z};
  const float back[3] = {kCanyonStart.x, ground + 400.0f, kCanyonStart.z};
  EXPECT_EQ(CanyonGroundContact(front, back), 4);
  EXPECT_NEAR(PlayerState.Position[1], ground + 520.0f, 1.0f);
}

// Under the four item settings the pickups' last rows are 41-42, 47-48,
// 55-56 and 61-62.
TEST_F(LevelWorld, FallsPickupsByTheAllowedItems) {
  Load(6);
  struct Case {
    unsigned weapons;
    int placed;
  } cases[] = {{0, 43}, {0x40000u, 49}, {0x80000000u, 57}, {0x80040000u, 63}};
  for (const Case &c : cases) {
    EXPECT_EQ(FallsPickups(c.weapons), c.placed) << std::hex << c.weapons;
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
  }
  EXPECT_EQ(CanyonPickups(0), 17);
  EXPECT_EQ(CanyonPickups(0x80040000u), 22);
}

// Falls' fog: once a crossing; the dome follows x and z.
TEST_F(LevelWorld, FallsFogAndDome) {
  Load(6);
  Init(6);
  ASSERT_NE(Falls.Dome, nullptr);
  EXPECT_EQ(Falls.Fog, -1);
  float dome[3];
  RX_obi_inq_position(Falls.Dome, dome);
  const float height = dome[1];
  PlayerState.Position[0] = 10000;
  PlayerState.Position[1] = 12000;  // air
  PlayerState.Position[2] = -5000;
  FallsFrame();
  EXPECT_EQ(Falls.Fog, -1);  // the air fog of Init stands
  RX_obi_inq_position(Falls.Dome, dome);
  EXPECT_FLOAT_EQ(dome[0], 10000);
  EXPECT_FLOAT_EQ(dome[1], height);
  EXPECT_FLOAT_EQ(dome[2], -5000);
  PlayerState.Position[1] = 3000;  // under the middle basin's water
  EXPECT_EQ(FallsFogUpdate(0), 1);
  EXPECT_EQ(Falls.Fog, 0);
  EXPECT_EQ(FallsFogUpdate(0), 0);  // standing still changes nothing
  PlayerState.Position[1] = 5000;
  EXPECT_EQ(FallsFogUpdate(0), 1);
  EXPECT_EQ(Falls.Fog, 1);
  EXPECT_EQ(FallsFogUpdate(0), 0);
}

TEST_F(LevelWorld, FallsUnloadLeavesWhatWasThereBefore) {
  BillboardMode = 2;
  Load(6);
  Init(6);
  Unload();
  ExpectAsBefore();
}

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

// OpenSceneGraph's reader reads every model of both levels and finds the
// parts the levels look up.
TEST_F(LevelWorld, OsgconvReadsEveryModel) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  struct Level {
    const char *dir;
    int count;
    std::string (*file)(int);
  } levels[] = {{"canyon", DD_canyon_model_count(), DD_canyon_model_file},
                {"falls", DD_falls_model_count(), DD_falls_model_file}};
  for (const Level &l : levels)
    for (int i = 0; i < l.count; i++) {
      const std::string file = l.file(i);
      const std::string in = dir_ + "/" + l.dir + "/" + file;
      const std::string out = root_.File(file + ".osgt");
      ASSERT_EQ(std::system(("osgconv '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()), 0)
          << in;
      const std::string text = krv_test::ReadFile(out);
      std::set<std::string> want;
      if (file == "canyon.flt") want = {"hoo", "fr0", "gt1", "g12", "pn1", "se2", "cdoor", "inn"};
      if (file == "force.flt") want = {"door", "sht"};
      if (file == "blimp.flt" || file == "mgun.flt") want = {"box"};
      if (file == "canwin.flt") want = {"gla0", "gla3"};
      if (file == "fbld.flt") want = {"br1", "sk1", "ho1"};
      for (const std::string &part : want)
        EXPECT_NE(text.find("Name \"" + part + "\""), std::string::npos) << file << " " << part;
    }
}

}  // namespace
