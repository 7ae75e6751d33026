// Levels Canyon and Falls: the zone and water rules at their edges, the
// collision banks, the pickups by the allowed items, and on the demo
// tree's generated worlds Load's exact imports and animations, the door,
// the hint, the glass, the clamp, the units' rounds, the machinery, the
// fog and the dome, and Unload leaving the toolkit as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_fx_public.h"
#include "fe_anis.h"
#include "fe_hud_public.h"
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
#include "netplay_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"
#include "g_math.h"
#include "g_common.h"
#include "units/unit_public.h"
#include "units/unit_heli.h"
#include "units/unit_sub.h"

namespace {

// --- The zone and water rules ------------------------------------------------

TEST(CanyonZone, EveryEdge) {
  struct Case {
    float x, y, z;
    int zone;
    float water;
  } cases[] = {
      {0, 757.0f, -59267.0f, 2, 757},     {0, 758.0f, -59267.0f, 1, 757},  // the lake
      {40000, 757.0f, -59000.0f, 2, 757},                                  // the lake before the river
      {35500, 2636.0f, -59268.0f, 2, 2636.1f},  // z -59268: the river
      {35500, 2637.0f, -59268.0f, 1, 2636.1f},
      {35499, 2636.0f, -59268.0f, 4, 689},      // x below 35500: the rock
      {0, 689.0f, -70000.0f, 2, 689},      {0, 690.0f, -70000.0f, 4, 689},
      {0, 2999.0f, -70000.0f, 4, 689},     {0, 3000.0f, -70000.0f, 1, 689},
  };
  for (const Case &c : cases) {
    const float p[3] = {c.x, c.y, c.z};
    EXPECT_EQ(CanyonZoneAt(p), c.zone) << c.x << " " << c.y << " " << c.z;
    EXPECT_FLOAT_EQ(CanyonWaterLevelAt(p), c.water) << c.x << " " << c.y << " " << c.z;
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
      {16670, 4121, -15000, 2, 4121},  {16670, 4122, -15000, 1, 4121},  // the band, short of the line
      {20048, 9687, -16676, 2, 9687},  {20048, 9688, -16676, 1, 9687},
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
    ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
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
    for (AnisRecord *a : {CanyonFalls, CanyonSea, CanyonGlow, CanyonBillboard, CanyonDetail,
                          Falls.Waterfall, Falls.Falling, Falls.Foam, Falls.Billboard})
      EXPECT_EQ(a, nullptr);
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

// What Load imports and which animations it loads, in order: the import
// commands and "AnisLoad name file" of the trace.
std::vector<std::string> g_log;
void LogLoads(const char *step) {
  if (!std::strncmp(step, "import ", 7) || !std::strncmp(step, "AnisLoad ", 9))
    g_log.push_back(step);
}

std::vector<std::string> ExpectedCanyonLog(int net, int detail, int billboard) {
  std::vector<std::string> log = {
      "import file=candome.flt name=CANDOME lighting=off",
      "import file=canter.flt name=CANTER structure=on geometry=on shading=on lighting=off",
      "import file=canyon.flt name=CANYON structure=on geometry=on",
      "import file=cancave.flt name=CANCAVE structure=on geometry=on shading=on",
      "import file=prop.flt name=PROP geometry=on structure=on scale=(0.90, 0.90, 1.0)",
      "import file=canwat.flt name=CANWAT shading=on",
      "import file=hill.flt name=HILL geometry=on shading=on",
      "import file=lights.flt name=LIGHTS lighting=off",
      "import file=cgt005.flt name=CGT005",
      "import file=cgt011.flt name=CGT011",
      "import file=tower.flt name=TOWER",
      "import file=paa.flt name=PAA scale=(0.1,0.1,0.1)",
      "import file=canwin.flt name=CANWIN structure=on geometry=on shading=on",
      "import file=aex002.flt name=AEX002 mtl_retain=on",
      "import file=cbridge.flt name=CBRIDGE structure=on geometry=on",
  };
  if (!net)
    log.insert(log.end(), {
        "import file=grate.flt name=GRATE",
        "import file=crate.flt name=CRATE",
        "import file=blimp.flt name=BLIMP_HIGH scale=(1.5, 1.5, 1.5) structure=on",
        "import file=truck.flt name=TRUCK",
        "import file=force.flt name=FORCE structure=on geometry=on",
        "import file=..\\junk\\plas.flt name=PLASMA scale=(3.0, 3.0, 3.0) structure=on",
        "import file=mine.flt name=MINE",
        "import file=mgun.flt name=MGUN_HIGH structure=on scale=(0.63, 0.63, 0.63)",
        "import file=lasgun.flt name=LASGUN structure=on",
        "import file=shield.flt name=SUB_SHIELD mtl_retain=on",
        "import file=time.flt name=TIME structure=on scale=(0.2, 0.2, 0.2)",
        "import file=torp.flt name=TORP",
        "import file=portring.flt name=PORTRING structure=on geometry=on",
        "AnisLoad GLO000 GLO.t97",
        "import file=hovtnk.flt name=HOVTNK_HIGH geometry=on structure=on",
        "import file=sub.flt name=SUB structure=on geometry=on",
        "import file=bsw.flt name=NUKE scale=( 0.0005, 0.0005, 0.0005 )",
        "import file=mislnuke.flt name=MISLNUKE scale=(6.0, 6.0, 6.0) structure=on",
        "import file=nuke.flt name=NUKE_TEX mtl_retain=on",
        "AnisLoad BSW000 BSW.t97",
    });
  log.insert(log.end(), {"AnisLoad FAL000 FAL.t97", "AnisLoad SEA000 SEA.t97"});
  static const char *const kBillboard[5] = {nullptr, "AnisLoad INT000 BIL.t97",
                                            "AnisLoad INT000 INT.t97", "AnisLoad INT000 MMX.t97",
                                            "AnisLoad IGNITE IGN.t97"};
  if (billboard) log.push_back(kBillboard[billboard]);
  if (detail == 4) log.push_back("import file=birdanim.flt name=BIRD structure=on");
  if (detail >= 2) {
    log.push_back("import file=cdetail.flt name=CDETAIL structure=on geometry=on");
    if (billboard == 0) log.push_back("AnisLoad IGNITE IGN.t97");
  }
  if (detail >= 1) log.push_back("AnisLoad PAA000 PAA.t97");
  return log;
}

// Load's imports and animations exactly, for both game kinds, every detail
// level and every billboard mode (each game kind takes the five modes in a
// different pairing with the detail levels, so that detail 3 and 4 meet
// mode 0 and the others), and Unload leaving what was there before.
TEST_F(LevelWorld, CanyonLoadLogByGameDetailAndBillboard) {
  for (int net = 0; net <= 1; net++)
    for (int detail = 0; detail <= 4; detail++) {
      const int billboard = net ? (detail + 2) % 5 : detail;
      NetGameActive = net;
      EffectsDetailLevel = detail;
      BillboardMode = billboard;
      g_log.clear();
      GAME_set_trace(LogLoads);
      Load(2);
      GAME_set_trace(nullptr);
      EXPECT_EQ(load_err_.find("could not import"), std::string::npos) << load_err_;
      EXPECT_EQ(g_log, ExpectedCanyonLog(net, detail, billboard))
          << "net " << net << " detail " << detail << " billboard " << billboard;
      EXPECT_EQ(Canyon.EnemiesSkipped, net);
      EXPECT_EQ(Canyon.LoadDetail, detail);
      EXPECT_EQ(HasDefinition("PORTRING"), !net);
      EXPECT_EQ(HasDefinition("SUB"), !net);
      EXPECT_EQ(HasDefinition("MGUN"), !net);
      EXPECT_EQ(HasDefinition("BLIMP"), !net);
      EXPECT_EQ(CanyonGlow != nullptr, !net);
      EXPECT_EQ(CanyonDetail != nullptr, detail >= 1);
      EXPECT_NE(CanyonFalls, nullptr);
      EXPECT_NE(CanyonSea, nullptr);
      EXPECT_EQ(CanyonBillboard != nullptr, billboard != 0 || detail >= 2);
      Unload();
      ExpectAsBefore();
    }
}

TEST_F(LevelWorld, FallsLoadLogByBillboard) {
  static const char *const kBillboard[5] = {nullptr, "AnisLoad INT000 BIL.t97",
                                            "AnisLoad INT000 INT.t97", "AnisLoad INT000 MMX.t97",
                                            "AnisLoad IGNITE IGN.t97"};
  for (int billboard = 0; billboard <= 4; billboard++) {
    BillboardMode = billboard;
    g_log.clear();
    GAME_set_trace(LogLoads);
    Load(6);
    GAME_set_trace(nullptr);
    std::vector<std::string> want = {
        "import file=f1.flt name=F1 structure=on lighting=off geometry=on shading=on",
        "import file=fside.flt name=FSIDEFLT lighting=off geometry=on shading=on",
        "import file=fwat.flt lighting=off name=FWAT",
        "import file=fdome.flt lighting=off name=FDOME",
        "import file=fshad.flt lighting=off name=FSHAD",
        "import file=fbld.flt lighting=on geometry=on structure=on name=FBLD",
        "AnisLoad FWA000 FWA.t97",
        "AnisLoad WFL000 WFL.t97",
        "AnisLoad FFL000 FFL.t97",
    };
    if (billboard) want.push_back(kBillboard[billboard]);
    EXPECT_EQ(load_err_.find("could not import"), std::string::npos) << load_err_;
    EXPECT_EQ(g_log, want) << "billboard " << billboard;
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

// Canyon loaded and begun once, single player at detail 4, for the tests
// that look at its world or move its objects (loading it takes long).
class CanyonPlayed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!getcwd(cwd_, sizeof cwd_)) return;
    root_ = new krv_test::ScratchDir;
    const std::string dir = root_->File("data");
    if (game_test::WriteDemoTree(dir) != 0) return;
    game_test::StartToolkit();
    if (chdir((dir + "/run").c_str()) != 0) return;
    RX_scn_create(&MainScene);
    PlayerTestReset();
    CanyonTestReset();
    InitLevelTable();
    NetGameActive = 0;
    EffectsDetailLevel = 4;
    BillboardMode = 0;
    GameClock = PreviousGameClock = 0.0f;
    CurrentLevel = 2;
    krv_test::CaptureStreams quiet;
    // The helicopter's model comes with the game's common load.
    if (GAME_enter_directory("..\\junk") != 0 || !ImportHeli()) return;
    BeginLevel();
    LevelTable[2].Init();
    ready_ = true;
  }
  static void TearDownTestSuite() {
    {
      krv_test::CaptureStreams quiet;
      ResetLevelScene();
      UnloadCanyon();
      FreeObjectDef("HELI");
      PurgeLevelTextures();
      BankFreeAll();
      CanyonTestReset();
    }
    CurrentLevel = -1;
    EffectsDetailLevel = 0;
    PlayerState.Active = 0;
    if (MainScene) RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
    delete root_;
    root_ = nullptr;
    ready_ = false;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "Canyon did not load"; }
  static inline krv_test::ScratchDir *root_ = nullptr;
  static inline char cwd_[4096] = "";
  static inline bool ready_ = false;
};

// One frame of the game's clock: every object's callback, then the level's.
void PlayFrame(float dt) {
  PreviousGameClock = GameClock;
  GameClock += dt;
  RXI_obi_run_callbacks();
  CanyonFrame();
}

// Every placement of the level has CANTER's ground under it.
void CheckGroundUnderEveryPlacement() {
  std::vector<CanyonPlace> all(std::begin(kCanyonPickups), std::end(kCanyonPickups));
  all.insert(all.end(), std::begin(kCanyonUnits), std::end(kCanyonUnits));
  all.push_back(kCanyonStart);
  // The rounds' points have ground under them too (the units' own heights
  // are theirs: tanks hover, the submarine dives, the helicopter flies).
  for (const CanyonRoute &r : kCanyonRoutes)
    for (int i = 0; i < r.count; i++)
      EXPECT_GT(HeightOn("CANTER", r.points[i][0], r.points[i][2]), -1e8f) << r.unit << " " << i;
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
void CheckDoorRises() {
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

void CheckGlassBreaksOnce() {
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
void CheckClampAndContactAt50() {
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

// The unit of kCanyonUnits' row: the instance of its model nearest the
// row's place.
RX_OBI *UnitOfRow(int row) {
  const CanyonPlace &u = kCanyonUnits[row];
  RX_OBI *best = nullptr;
  float best_d = 1e30f;
  for (RX_OBI *o : game_test::SceneObjects(MainScene)) {
    if (game_test::DefinitionName(o) != u.what) continue;
    float p[3];
    RX_obi_inq_position(o, p);
    const float dd = std::hypot(p[0] - u.x, p[2] - u.z);
    if (dd < best_d) {
      best = o;
      best_d = dd;
    }
  }
  return best;
}

// The waypoint list a unit drives: the tanks' own, the aircraft block's
// for the submarine and the helicopter.
struct Route {
  Waypoint *points;
  int32_t *index, *count;
};
Route RouteOf(RX_OBI *unit, const char *what) {
  ActorRecord *r = ActorRecordOf(unit);
  if (!r) return {nullptr, nullptr, nullptr};
  if (!std::strcmp(what, "HOVTNK")) {
    UnitTankBlock &b = r->Behaviour.Tank;
    return {b.Waypoints, &b.WaypointIndex, &b.WaypointCount};
  }
  AircraftBlock &a = !std::strcmp(what, "SUB") ? SubBlockOf(r)->Air : HeliBlockOf(r)->Air;
  return {a.Waypoints, &a.WaypointIndex, &a.WaypointCount};
}

float Pos(RX_OBI *o, int i) {
  float p[3];
  RX_obi_inq_position(o, p);
  return p[i];
}

// The hover tanks, the submarine and the helicopter are given their rounds,
// leave their first point for the second, and after the last point start
// the round again (a tank at the end of its list would be removed).
void CheckUnitsDriveTheirRounds() {
  PlayerState.Active = 0;
  PlayerState.Position[0] = -9000;  // far from every unit
  PlayerState.Position[1] = 20000;
  PlayerState.Position[2] = 25000;
  for (const CanyonRoute &route : kCanyonRoutes) {
    const char *what = kCanyonUnits[route.unit].what;
    RX_OBI *unit = UnitOfRow(route.unit);
    ASSERT_NE(unit, nullptr) << what;
    Route r = RouteOf(unit, what);
    ASSERT_NE(r.points, nullptr) << what;
    ASSERT_EQ(*r.count, route.count + 1) << what;
    for (int i = 0; i < route.count; i++) {
      EXPECT_EQ(r.points[i].Flags, WP_KIND_TRAVEL | WP_ADVANCE) << what << " " << i;
      EXPECT_FLOAT_EQ(r.points[i].Target[0], route.points[i][0]) << what << " " << i;
      EXPECT_FLOAT_EQ(r.points[i].Target[2], route.points[i][2]) << what << " " << i;
    }
    EXPECT_EQ(r.points[route.count].Flags, WP_JUMP) << what;
    EXPECT_EQ(r.points[route.count].HoldTime, 0.0f) << what;
  }
  // Four seconds: the submarine has come up from the deep by then.
  for (int i = 0; i < 40; i++) PlayFrame(0.1f);
  for (const CanyonRoute &route : kCanyonRoutes) {
    const char *what = kCanyonUnits[route.unit].what;
    RX_OBI *unit = UnitOfRow(route.unit);
    ASSERT_NE(unit, nullptr) << what;
    Route r = RouteOf(unit, what);
    EXPECT_EQ(*r.index, 1) << what;
    // The submarine keeps under the lake's surface.
    if (!std::strcmp(what, "SUB")) {
      EXPECT_LT(Pos(unit, 1), 757.0f);
    }
    const float *to = route.points[1];
    const float before = std::hypot(to[0] - Pos(unit, 0), to[2] - Pos(unit, 2));
    for (int i = 0; i < 5; i++) PlayFrame(0.1f);
    EXPECT_LT(std::hypot(to[0] - Pos(unit, 0), to[2] - Pos(unit, 2)), before) << what;
    // On the last point: the round begins again at the first.
    const float *last = route.points[route.count - 1];
    *r.index = route.count - 1;
    RX_obi_set_position(unit, last[0], Pos(unit, 1), last[2]);
    const uint32_t id = GameInstanceId(unit);
    PlayFrame(0.1f);
    ASSERT_NE(GameInstanceLive(unit, id), nullptr) << what;
    EXPECT_EQ(*r.index, 0) << what;
  }
}

// Propellers and fans turn at their rates, the grate opens and shuts on its
// cycle with the burner alight only while it is open, and the alarm beacon
// turns and blinks only with the player near; nothing moves while paused.
void CheckMachineryRuns() {
  for (int i = 0; i < CANYON_MACHINES; i++)
    ASSERT_NE(CanyonMachines[i].Part, nullptr) << kCanyonMachineRows[i].object << " "
                                              << (kCanyonMachineRows[i].part ? kCanyonMachineRows[i].part : "");
  auto angle = [](int i) {
    float r[3];
    RX_obi_inq_rotation(CanyonMachines[i].Part, r);
    return r[kCanyonMachineRows[i].axis];
  };
  auto state = [](int i) {
    int on = -1;
    RX_obi_inq_state(CanyonMachines[i].Part, &on);
    return on;
  };
  PlayerState.Position[0] = -9000;  // far from the tower
  PlayerState.Position[1] = 20000;
  PlayerState.Position[2] = 25000;
  // The spinning parts: 0.1 s turns each by a tenth of its rate.
  float before[CANYON_MACHINES];
  for (int i = 0; i < CANYON_MACHINES; i++) before[i] = angle(i);
  PreviousGameClock = GameClock;
  GameClock += 0.1f;
  CanyonRunMachines();
  for (int i = 0; i < CANYON_MACHINES; i++) {
    if (kCanyonMachineRows[i].kind != CANYON_SPIN) continue;
    float turned = angle(i) - before[i];
    WrapAngle(&turned);
    EXPECT_NEAR(turned, kCanyonMachineRows[i].rate * 0.1f, 1e-3f) << i;
  }
  const int alarm = 7, grate = 5, burner = 6;
  EXPECT_NEAR(angle(alarm), before[alarm], 1e-6f);  // the player is far
  // Paused: nothing moves.
  PauseFlag = 1;
  for (int i = 0; i < CANYON_MACHINES; i++) before[i] = angle(i);
  PreviousGameClock = GameClock;
  GameClock += 0.1f;
  EXPECT_EQ(CanyonRunMachines(), 0);
  PauseFlag = 0;
  for (int i = 0; i < CANYON_MACHINES; i++) EXPECT_EQ(angle(i), before[i]) << i;
  // The grate over a whole cycle, in steps of a quarter second: its angle
  // follows the opening, the burner burns from half open.
  const float rest = CanyonMachines[grate].Rest[0];
  int burning = 0, shut = 0;
  for (int k = 0; k < 40; k++) {
    PreviousGameClock = GameClock;
    GameClock += 0.25f;
    CanyonRunMachines();
    const float open = CanyonGrateOpening(GameClock - CanyonMachines[grate].Started);
    EXPECT_NEAR(angle(grate), rest + open * CANYON_GRATE_SWING, 1e-4f) << GameClock;
    EXPECT_EQ(state(burner), open >= 0.5f ? 1 : 0) << GameClock;
    burning += open >= 0.5f;
    shut += open == 0.0f;
  }
  EXPECT_GT(burning, 10);
  EXPECT_GT(shut, 10);
  // The alarm: the player at the tower's lamp.
  float box[6];
  int valid = -1;
  ASSERT_EQ(RX_obi_inq_bound_world(CanyonMachines[alarm].Part, box, &valid), 0);
  for (int k = 0; k < 3; k++) PlayerState.Position[k] = (box[2 * k] + box[2 * k + 1]) / 2;
  std::vector<int> lit;
  const float start = angle(alarm);
  for (int k = 0; k < 4; k++) {
    PreviousGameClock = GameClock;
    GameClock += CANYON_ALARM_BLINK * 0.6f;
    CanyonRunMachines();
    lit.push_back(state(alarm));
  }
  EXPECT_NE(angle(alarm), start);
  EXPECT_EQ(lit, (std::vector<int>{1, 0, 0, 1}));  // 0.3, 0.6, 0.9, 1.2 s
  // The player goes: the lamp stays lit and still.
  PlayerState.Position[0] += 2 * CANYON_ALARM_RANGE;
  PreviousGameClock = GameClock;
  GameClock += 0.3f;
  CanyonRunMachines();
  EXPECT_EQ(state(alarm), 1);
  const float still = angle(alarm);
  PreviousGameClock = GameClock;
  GameClock += 0.3f;
  CanyonRunMachines();
  EXPECT_EQ(angle(alarm), still);
}

// The ground is a canyon: from the start the floor runs level north and
// south while rock rises above the rim (3000) within 15000 east and west; the
// hover tanks' rounds keep to the floor and the submarine's to the lake's
// deep water all along, with no wall across them.
void CheckCanyonGround() {
  const float floor = HeightOn("CANTER", kCanyonStart.x, kCanyonStart.z);
  EXPECT_LE(floor, 1500.0f);
  for (float side : {-1.0f, 1.0f}) {
    float top = -1e9f;
    for (float d = 500; d <= 15000; d += 500)
      top = std::max(top, HeightOn("CANTER", kCanyonStart.x + side * d, kCanyonStart.z));
    EXPECT_GE(top, 3000.0f) << "no wall " << (side < 0 ? "west" : "east") << " of the start";
  }
  // North of the falls every pickup and unit stands on the canyon's floor
  // (or over the lake), none in a pit cut into a mesa.
  std::vector<CanyonPlace> all(std::begin(kCanyonPickups), std::end(kCanyonPickups));
  all.insert(all.end(), std::begin(kCanyonUnits), std::end(kCanyonUnits));
  for (const CanyonPlace &p : all) {
    if (p.z <= -59268.0f) continue;
    EXPECT_LE(HeightOn("CANTER", p.x, p.z), 1500.0f) << p.what << " " << p.x << " " << p.z;
  }
  for (const CanyonRoute &r : kCanyonRoutes) {
    const char *what = kCanyonUnits[r.unit].what;
    const bool tank = !std::strcmp(what, "HOVTNK"), sub = !std::strcmp(what, "SUB");
    if (!tank && !sub) continue;
    for (int i = 0; i < r.count; i++) {
      const float *a = r.points[i], *b = r.points[(i + 1) % r.count];
      for (float t = 0; t <= 1.0f; t += 0.02f) {
        const float x = a[0] + t * (b[0] - a[0]), z = a[2] + t * (b[2] - a[2]);
        const float h = HeightOn("CANTER", x, z);
        EXPECT_GT(h, -1e8f) << what << " " << x << " " << z;
        EXPECT_LE(h, tank ? 1500.0f : 0.0f) << what << " " << x << " " << z;
      }
    }
  }
}

// Init's settings at detail 4 outside network games.
void CheckInitSettings() {
  EXPECT_EQ(LevelTimeLimit, 600);
  EXPECT_EQ(PlayerState.ShakeSetting, 30.0f);
  EXPECT_EQ(FieldOfViewBase, 50.0f);
  EXPECT_EQ(NoTunnelling, 1);
  EXPECT_EQ(Canyon.LoadDetail, 4);
  RX_OBI *o = nullptr;
  for (const char *name : {"CDETAIL", "BIRD", "FORCE", "GRATE", "CANDOME"}) {
    o = nullptr;
    EXPECT_EQ(RX_obi_inq_by_name(name, &o), 0) << name;
  }
}

// The checks above on one load of the level (CTest runs each test case in
// a process of its own, and a load takes long).
TEST_F(CanyonPlayed, ChecksOnOneLoad) {
  const struct {
    const char *name;
    void (*check)();
  } checks[] = {
    {"InitSettings", CheckInitSettings},
    {"GroundUnderEveryPlacement", CheckGroundUnderEveryPlacement},
    {"CanyonGround", CheckCanyonGround},
    {"DoorRises", CheckDoorRises},
    {"GlassBreaksOnce", CheckGlassBreaksOnce},
    {"ClampAndContactAt50", CheckClampAndContactAt50},
    {"UnitsDriveTheirRounds", CheckUnitsDriveTheirRounds},
    {"MachineryRuns", CheckMachineryRuns},
  };
  for (const auto &c : checks) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

TEST(CanyonGrate, OpensAndShutsOnItsCycle) {
  struct Case {
    float t, open;
  } cases[] = {{-1, 0},   {0, 0},      {3.99f, 0},  {4.5f, 0.5f}, {5, 1},
               {8.9f, 1}, {9.5f, 0.5f}, {10, 0},    {14.25f, 0.25f}};
  for (const Case &c : cases) EXPECT_NEAR(CanyonGrateOpening(c.t), c.open, 1e-4f) << c.t;
}

// Under the four item settings the pickups' last rows (the steam bonuses)
// are 41-42, 47-48, 55-56 and 61-62.
TEST_F(LevelWorld, FallsPickupsByTheAllowedItems) {
  Load(6);
  // The pickups' models come with the common load: empty ones stand in.
  for (const FallsPickupRow &r : kFallsPickups) {
    RX_OBD *model = nullptr;
    if (RX_obd_inq_by_name(r.name, &model) != 0 || !model) {
      ASSERT_EQ(RX_obd_open(r.name, &model), 0) << r.name;
      RX_obd_close(model);
    }
  }
  struct Case {
    unsigned weapons;
    int placed;
  } cases[] = {{0, 43}, {0x40000u, 49}, {0x80000000u, 57}, {0x80040000u, 63}};
  for (const Case &c : cases) {
    EXPECT_EQ(FallsPickups(c.weapons), c.placed) << std::hex << c.weapons;
    // The last two indexes are the steam bonuses, in their rows' places.
    const float steam[2][2] = {{-146, -1971}, {14429, -22952}};
    for (int k = 0; k < 2; k++) {
      RX_OBI *o = NetPickupInstance(c.placed - 2 + k);
      ASSERT_NE(o, nullptr) << c.placed - 2 + k;
      float at[3];
      RX_obi_inq_position(o, at);
      EXPECT_FLOAT_EQ(at[0], steam[k][0]) << c.placed - 2 + k;
      EXPECT_FLOAT_EQ(at[2], steam[k][1]) << c.placed - 2 + k;
    }
    EXPECT_EQ(NetPickupPresent(c.placed), 0);
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
  }
  EXPECT_EQ(CanyonPickups(0), 17);
  EXPECT_EQ(CanyonPickups(0x80040000u), 22);
}

// Falls' fog: once a crossing; the dome follows x and z.
TEST_F(LevelWorld, FallsFogAndDome) {
  EffectsDetailLevel = 0;
  Load(6);
  Init(6);
  ASSERT_NE(Falls.Dome, nullptr);
  EXPECT_EQ(Falls.Fog, -1);
  // Init's settings: 90 s, no shake, the narrow view at detail 0, the
  // player's moves checked.
  EXPECT_EQ(LevelTimeLimit, 90);
  EXPECT_EQ(PlayerState.ShakeSetting, 0.0f);
  EXPECT_EQ(FieldOfViewBase, 30.0f);
  EXPECT_EQ(NoTunnelling, 1);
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
      if (file == "canyon.flt")
        want = {"hoo", "fr0", "gt1", "g12", "pn1", "pr1", "pr2", "se2", "cdoor", "inn"};
      if (file == "force.flt") want = {"door", "sht"};
      if (file == "blimp.flt" || file == "mgun.flt") want = {"box"};
      if (file == "canwin.flt") want = {"gla0", "gla3"};
      if (file == "fbld.flt") want = {"br1", "sk1", "ho1", "hall"};
      // The valley's ground, cliffs, basins and falls, and the sky dome.
      if (file == "f1.flt") want = {"ground"};
      if (file == "fside.flt") want = {"cliffs"};
      if (file == "fwat.flt") want = {"lowbasin", "midbasin", "highbasin", "falls"};
      if (file == "fdome.flt") want = {"sky"};
      if (file == "cancave.flt") want = {"fan1", "fan2"};
      if (file == "grate.flt") want = {"lid", "brn"};
      if (file == "tower.flt") want = {"alm"};
      for (const std::string &part : want)
        EXPECT_NE(text.find("Name \"" + part + "\""), std::string::npos) << file << " " << part;
    }
}

}  // namespace
