// Level Prairie on the demo tree's generated world: the ground under every
// fixed point of the level, the zone query, the clamp and the ground
// contact, the collision bank, the passages between the two worlds, the
// blimp, the tree grouping, and Load, Init, Reset and Unload leaving the
// toolkit as they found it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "levels/prairie/prairie_local.h"
#include "levels/prairie/prairie_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_txr_public.h"
#include "svc_public.h"
#include "units/unit_air.h"
#include "units/unit_portring.h"
#include "g_common.h"
#include "g_registry.h"
#include "g_scene.h"
#include "plat_public.h"
#include "rx_lsr_public.h"
#include "svc_sound_local.h"
#include "units/unit_heli.h"
#include "fe_fx_screen.h"
#include "fe_radar.h"
#include "net_public.h"

namespace {

using game_test::HeldDefinitions;
using game_test::HeldMaterials;
using game_test::HeldTextures;

float HeightOn(const char *surface, float x, float z) {
  return game_test::SurfaceHeight(surface, x, z);
}

// The voices that sound the named sound now.
int VoicesPlaying(const char *name) {
  int n = 0;
  for (int v = 0; v < SND_VOICES; v++) {
    int state = VOICE_FREE;
    char got[64] = "";
    if (GetVoiceInfo(v, &state, got) >= 0 && state != VOICE_FREE && std::string(got) == name) n++;
  }
  return n;
}

// Level 0 loaded as a level switch loads it (Load through BeginLevel),
// with what the load wrote.
void LoadLevelZero(std::string *out, std::string *err) {
  CurrentLevel = 0;
  krv_test::CaptureStreams cap;
  BeginLevel();
  cap.Stop();
  *out = cap.Out();
  *err = cap.Err();
}

// The demo tree, the toolkit and level 0 loaded as a level switch loads
// it (Load through BeginLevel, which finds the terrain and the lake).
class Prairie : public ::testing::Test {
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
    PrairieTestReset();
    InitLevelTable();
    // The empty carrier that groups and effects are instances of, made at
    // start-up by the game.
    RX_OBD *carrier = nullptr;
    if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
    defs_before_ = HeldDefinitions();
    txrs_before_ = HeldTextures();
    mtls_before_ = HeldMaterials();
    anis_before_ = AnisListCount();
    sound_banks_before_ = SoundBankCount;
    // The common load ends with these: a level leave purges down to them.
    SnapshotTextures();
    SnapshotMaterials();
    LoadLevelZero(&load_out_, &load_err_);
  }
  void TearDown() override {
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
    UnloadPrairie();
    PurgeLevelTextures();
    PurgeLevelMaterials();
    FreeTextureSnapshot();
    FreeMaterialSnapshot();
    BankFreeAll();
    PrairieTestReset();
    CurrentLevel = -1;
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  void Init() {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(InitPrairie(), 1);
  }
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
  std::set<std::string> defs_before_, txrs_before_, mtls_before_;
  int anis_before_ = 0, sound_banks_before_ = 0;
  std::string load_out_, load_err_;
};

// The level loaded once for the cases that leave the load as they found
// it: each makes what it needs (with Init or by hand) and the level's reset
// takes it away again. The cases that load or unload more have their own
// load above.
class PrairieWorld : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    root_ = new krv_test::ScratchDir;
    dir_ = root_->File("data");
    const std::string &dir = dir_;
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(game_test::WriteDemoTree(dir), 0);
    }
    game_test::StartToolkit();
    ASSERT_EQ(chdir((dir + "/junk").c_str()), 0);
    {
      krv_test::CaptureStreams quiet;
      ImportHeli();
    }
    ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
    RX_scn_create(&MainScene);
    RXI_lsr_init();
    RX_fog_create(&HazeFog);
    RX_lsr_create(&SunLight);
    ASSERT_NE(HazeFog, nullptr);
    ASSERT_NE(SunLight, nullptr);
    // The DirectSound stand-in, before the level's banks: voices sound.
    SoundEnabled = 1;
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(SoundInit(), 0);
    }
    PlayerTestReset();
    PrairieTestReset();
    InitLevelTable();
    RX_OBD *carrier = nullptr;
    if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
    LoadLevelZero(&load_out_, &load_err_);
  }
  static void TearDownTestSuite() {
    {
      krv_test::CaptureStreams quiet;
      ResetLevelScene();
      UnloadPrairie();
      PurgeLevelTextures();
      BankFreeAll();
      SoundShutdown();
      UnloadSoundBanks(7);
    }
    PrairieTestReset();
    CurrentLevel = -1;
    RX_fog_free(HazeFog);
    HazeFog = nullptr;
    RX_lsr_free(SunLight);
    SunLight = nullptr;
    RXI_lsr_exit();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
    delete root_;
    root_ = nullptr;
  }
  void TearDown() override {
    krv_test::CaptureStreams quiet;
    BankFreeAll();
    ResetLevelScene();
    GroupTreesByCell(nullptr, 0);
    CurrentLevel = 0;
    PauseFlag = 0;
    NetGameActive = 0;
    GameClock = PreviousGameClock = 0.0f;
    PrairieSetWorld(1, 0);  // back on the surface
    PlayerTestReset();
  }
  void Init() {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(InitPrairie(), 1);
  }
  static krv_test::ScratchDir *root_;
  static std::string dir_, load_out_, load_err_;
  static char cwd_[4096];
};
krv_test::ScratchDir *PrairieWorld::root_;
std::string PrairieWorld::dir_, PrairieWorld::load_out_, PrairieWorld::load_err_;
char PrairieWorld::cwd_[4096];

RX_OBI *TChild(const char *path) {
  RX_OBI *o = nullptr;
  for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, n);
    if (std::string(n) != "T") continue;
    RX_OBI *child = nullptr;
    RX_obi_find_child(o, path, &child);
    return child;
  }
  return nullptr;
}

// The ground lies at or just below every fixed point that stands on it,
// and in a hollow under each passage down, deep enough that a vehicle
// hovering over its floor (100 to 200 above it) has its centre inside the
// passage's sphere (the smallest of radius 89); the tunnel floor lies under
// both arrivals and inside both exits' spheres, and the lake covers its area.
TEST_F(PrairieWorld, GroundUnderEveryFixedPoint) {
  EXPECT_EQ(load_err_.find("could not import"), std::string::npos) << load_err_;
  ASSERT_NE(LevelTable[0].Terrain, nullptr);
  ASSERT_NE(LevelTable[0].ExtraSurfaces[0], nullptr);  // LAKE
  int n = 0;
  const DD_GroundPoint *points = DD_prairie_surface_points(&n);
  ASSERT_GT(n, 15);
  for (int i = 0; i < n; i++) {
    float p[3] = {points[i].x, points[i].y, points[i].z};
    float h = PlaceOnGround(p, 0.0f);
    if (std::string(points[i].what).rfind("passage", 0) == 0) {
      EXPECT_LT(std::fabs(h + 100.0f - points[i].y), 89.0f) << points[i].what;
      EXPECT_LT(std::fabs(h + 200.0f - points[i].y), 89.0f) << points[i].what;
      continue;
    }
    EXPECT_LE(h, points[i].y) << points[i].what;
    EXPECT_GE(h, points[i].y - 100.0f) << points[i].what;
  }
  const DD_GroundPoint *placed = DD_prairie_placed_points(&n);
  for (int i = 0; i < n; i++) {
    float p[3] = {placed[i].x, 0.0f, placed[i].z};
    EXPECT_GT(PlaceOnGround(p, 0.0f), -3000.0f) << placed[i].what;
  }
  // The box's corners: a player held at the box's edge stays over ground.
  const LevelRecord &l = LevelTable[0];
  for (float x : {l.Min[0], l.Max[0]})
    for (float z : {l.Min[2], l.Max[2]}) {
      float p[3] = {x, 0.0f, z};
      EXPECT_GT(PlaceOnGround(p, 0.0f), -3000.0f) << x << " " << z;
    }
  // The tunnel: its floor is 4000 lower than the file's, as the import
  // places it.
  const DD_GroundPoint *tunnel = DD_prairie_tunnel_points(&n);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < 2; i++) {
    float h = HeightOn("PRATUN", tunnel[i].x, tunnel[i].z);
    EXPECT_LE(h, tunnel[i].y) << tunnel[i].what;
    EXPECT_GE(h, tunnel[i].y - 100.0f) << tunnel[i].what;
  }
  for (int i = 2; i < 4; i++) {  // the exits: spheres of radius 650
    float h = HeightOn("PRATUN", tunnel[i].x, tunnel[i].z);
    EXPECT_LT(std::fabs(h - tunnel[i].y), 650.0f) << tunnel[i].what;
  }
  float x0, z0, x1, z1, y;
  DD_prairie_lake(&x0, &z0, &x1, &z1, &y);
  EXPECT_FLOAT_EQ(HeightOn("LAKE", (x0 + x1) / 2, (z0 + z1) / 2), y);
  EXPECT_LT(HeightOn("PRATER", (x0 + x1) / 2, (z0 + z1) / 2), y);  // the lake's bed
}

TEST_F(PrairieWorld, LoadImportsModelsAndAnimations) {
  EXPECT_NE(load_out_.find("INIT PRAIRIE"), std::string::npos);
  for (const char *name : {"PRATER", "T", "TRAILL", "LAKE", "BLDSHAD", "TOWER", "TREE", "TREESHAD",
                           "TREE015A", "TREE009B", "RADIO", "PRATUN", "BLIMP", "BOU", "SLOW"}) {
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    EXPECT_NE(d, nullptr) << name;
  }
  RX_OBD *t = nullptr;
  RX_obd_inq_by_name("T", &t);
  ASSERT_NE(t, nullptr);
  for (const char *part : {".../cloud", ".../sun", ".../bevclou", ".../mnt", ".../mom", ".../tra",
                           ".../tralit", ".../br1", ".../chu", ".../hey", ".../ho1", ".../sk1",
                           ".../sg1", ".../bil", ".../wat"}) {
    RX_OBD *child = nullptr;
    RX_obd_find_child(t, part, &child);
    EXPECT_NE(child, nullptr) << part;
  }
  RX_OBD *bou = nullptr;
  RX_obd_inq_by_name("BOU", &bou);
  ASSERT_NE(bou, nullptr);
  for (const char *part : {".../lit", ".../glow", ".../dark"}) {
    RX_OBD *child = nullptr;
    RX_obd_find_child(bou, part, &child);
    EXPECT_NE(child, nullptr) << part;
  }
}

TEST(PrairieZone, TunnelWorldBelow2600) {
  const float tunnel[3] = {0, -2600.0f, 0}, air[3] = {0, -2599.0f, 0};
  EXPECT_EQ(PrairieZoneAt(tunnel), 4);
  EXPECT_EQ(PrairieZoneAt(air), 1);
}

// The clamp: back into the box, at least 40 over the ground, no higher than
// 200.5 over ground below it.
TEST_F(PrairieWorld, ClampKeepsThePlayerInTheBoxAndOverTheGround) {
  struct Case {
    float x, y_over_ground, z;
    float want_x, want_over;
  };
  const Case cases[] = {
      {40000, -1, 1109, 32000, -1},    // x back to 32000; from 500 down to the ceiling
      {20000, 20, -5000, 20000, 40},   // too low: ground + 40
      {20000, 60, -5000, 20000, 60},   // high enough: kept
  };
  for (const Case &c : cases) {
    float g[3] = {c.want_x, 0, c.z};
    float ground = PlaceOnGround(g, 0.0f);
    PlayerState.Position[0] = c.x;
    PlayerState.Position[1] = c.y_over_ground < 0 ? 500.0f : ground + c.y_over_ground;
    PlayerState.Position[2] = c.z;
    PrairieClampPlayer();
    EXPECT_FLOAT_EQ(PlayerState.Position[0], c.want_x);
    if (c.want_over >= 0) EXPECT_NEAR(PlayerState.Position[1], ground + c.want_over, 1e-2f);
    else EXPECT_FLOAT_EQ(PlayerState.Position[1], 200.5f);
  }
  PlayerState.Position[0] = -20000;
  PlayerState.Position[2] = 20000;
  PrairieClampPlayer();
  EXPECT_FLOAT_EQ(PlayerState.Position[0], -10000.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], 10000.0f);
}

// The contact: a probe less than 80 over the ground lifts the player and
// both probes and sets its flag (4 front, 8 back); the player above the
// level's top is brought down to it.
TEST_F(PrairieWorld, GroundContactFlagsAndTopHeight) {
  const float x = 20000, z = -5000;
  float g[3] = {x, 0, z};
  const float ground = PlaceOnGround(g, 0.0f);
  struct Case {
    float front_over, back_over;
    int flags;
  };
  for (const Case &c : {Case{50, 200, 4}, Case{200, 70, 8}, Case{10, -50, 12}, Case{100, 100, 0}}) {
    PlayerState.Position[0] = x;
    PlayerState.Position[1] = ground + 150;
    PlayerState.Position[2] = z;
    PlayerState.FallSpeed = 7.0f;
    const float front[3] = {x, ground + c.front_over, z}, back[3] = {x, ground + c.back_over, z};
    EXPECT_EQ(PrairieGroundContact(front, back), c.flags) << c.front_over << " " << c.back_over;
    if (c.flags) EXPECT_EQ(PlayerState.FallSpeed, 0.0f);
    else EXPECT_EQ(PlayerState.FallSpeed, 7.0f);
  }
  // Front 50 over: lifted by 30; then the back, lifted with it, is 200+30.
  PlayerState.Position[1] = ground + 150;
  const float front[3] = {x, ground + 50, z}, back[3] = {x, ground + 60, z};
  EXPECT_EQ(PrairieGroundContact(front, back), 4 | 0);
  EXPECT_NEAR(PlayerState.Position[1], ground + 180, 1e-2f);
  PlayerState.Position[1] = 5000;
  const float high[3] = {x, 5000, z};
  EXPECT_EQ(PrairieGroundContact(high, high), 0);
  EXPECT_FLOAT_EQ(PlayerState.Position[1], LevelTable[0].Max[1]);
}

// The bank's 26 rows in order; a network game leaves the nuke out.
TEST_F(PrairieWorld, CollisionBankRows) {
  for (int net : {0, 1}) {
    NetGameActive = net;
    ASSERT_EQ(PrairieCollisionBank(), 1);
    int index = 0;
    CollisionBank *bank = BankFind("IPC_BANK", &index);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Count, net ? 25 : 26);
    EXPECT_EQ(bank->Capacity, bank->Count);
    EXPECT_STREQ(bank->Classes[0].Name, "tra");
    EXPECT_STREQ(bank->Classes[21].Name, "PORTRING");
    EXPECT_EQ(bank->Classes[21].Flags, 0xC2009u);
    EXPECT_EQ(bank->Classes[21].Points, 100000);
    EXPECT_STREQ(bank->Classes[24].Name, "T");
    if (!net) {
      EXPECT_EQ(bank->Classes[25].Flags, 0x80022081u);
    }
  }
  NetGameActive = 0;
  EXPECT_EQ(PrairieCollisionBank(), 1);  // built again: the old one goes first
  int banks = 0;
  for (int i = 0; i < BankCount; i++) banks += std::string(CollisionBanks[i].Name) == "IPC_BANK";
  EXPECT_EQ(banks, 1);
}

// Init places the player at the start, on the surface, with the passages'
// five triggers; each passage moves the player and switches the world.
TEST_F(Prairie, PassagesMoveThePlayerAndSwitchTheWorld) {
  Init();
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 30982.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[1], -676.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], 1109.0f);
  int passages = 0;
  for (int i = 0; i < TriggerCount; i++) passages += Triggers[i].Callback == PrairiePassageCallback;
  EXPECT_EQ(passages, 5);
  struct Case {
    int code;
    float x, y, z;
    const char *terrain;
  };
  const Case cases[] = {{1, 29087, -5057, 1298, "PRATUN"},
                        {3, -1597, -1583, -21713, "PRATER"},
                        {2, 16697, -4781, 1057, "PRATUN"},
                        {4, 28715, -1306, -14288, "PRATER"},
                        {5, -1597, -1583, -21713, "PRATER"}};
  for (const Case &c : cases) {
    TriggerRecord t{};
    t.User[0] = uint32_t(c.code);
    krv_test::CaptureStreams quiet;
    EXPECT_EQ(PrairiePassageCallback(&t, 0), 1);
    quiet.Stop();
    EXPECT_FLOAT_EQ(PlayerState.Position[0], c.x) << c.code;
    EXPECT_FLOAT_EQ(PlayerState.Position[1], c.y) << c.code;
    EXPECT_FLOAT_EQ(PlayerState.Position[2], c.z) << c.code;
    EXPECT_STREQ(LevelTable[0].TerrainName, c.terrain) << c.code;
    RX_Geo *want = nullptr;
    RX_geo_inq_by_name(c.terrain, &want);
    EXPECT_EQ(LevelTable[0].Terrain, want) << c.code;
  }
}

TEST_F(PrairieWorld, BlimpAtClockZero) {
  RX_OBI *blimp = nullptr;
  ASSERT_EQ(RX_obi_instance_by_name("BLIMP", &blimp), 0);
  GameClock = 0.0f;
  BlimpCallback(blimp, nullptr);
  float p[3];
  RX_obi_inq_position(blimp, p);
  EXPECT_NEAR(p[0], 10354.0f, 1e-2f);
  EXPECT_NEAR(p[1], 150.0f, 1e-2f);
  EXPECT_NEAR(p[2], -4305.0f, 1e-2f);
  RX_obi_free(blimp);
}

// A tree on a cell border joins the first cell (row, then column); the
// 151st registered tree is placed but not in the table.
TEST_F(PrairieWorld, TreesGroupByCellAndTheTableHolds150) {
  GroupTreesByCell(nullptr, 0);
  krv_test::CaptureStreams quiet;
  for (int i = 0; i < PRAIRIE_TREE_SLOTS + 1; i++) CreateTree(11000, -9500, 1, 1, 0, "TREE", 1);
  quiet.Stop();
  EXPECT_EQ(PrairieTreeCount, PRAIRIE_TREE_SLOTS);
  // The box's middle is x 11000, z -9500: every tree is on the border of
  // all four cells and goes to the first.
  const float box[6] = {-10000, -3000, -29000, 32000, 200, 10000};
  ASSERT_EQ(GroupTreesByCell(box, 2), 1);
  int groups = 0;
  RX_OBI *group = nullptr;
  for (RX_OBI *o = nullptr; RX_obi_inq_first(&o), o;) {
    for (; o; RX_obi_inq_next(o, &o)) {
      char n[RX_NAME_SIZE] = "";
      RX_obi_inq_name(o, n);
      if (std::string(n) == "TREE_DUMMY") groups++, group = o;
    }
    break;
  }
  EXPECT_EQ(groups, 1);
  ASSERT_NE(group, nullptr);
  int children = 0;
  for (RX_OBI *c = group->child; c; c = c->next) children++;
  EXPECT_EQ(children, PRAIRIE_TREE_SLOTS);
}

// The trees Init places by the detail level: twelve trees and towers at
// every level, then one more above 0, and the detail-only trees above 1,
// 2 and 3.
TEST_F(PrairieWorld, TreesAtEachDetailLevel) {
  const int saved = EffectsDetailLevel;
  struct Tree {
    float x, z;
    int above;
  };
  const Tree detail_trees[] = {{30200, -3000, 0}, {26500, -6500, 1}, {22500, 1500, 2}, {18500, -2500, 3}};
  struct Case {
    int detail, registered;
  } cases[] = {{0, 12}, {1, 13}, {2, 14}, {3, 15}, {4, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detail);
    GroupTreesByCell(nullptr, 0);
    EffectsDetailLevel = c.detail;
    {
      krv_test::CaptureStreams quiet;
      ASSERT_EQ(PlacePrairieTrees(), 1);
    }
    EXPECT_EQ(PrairieTreeCount, c.registered);
    for (const Tree &t : detail_trees) {
      bool placed = false;
      for (int i = 0; i < PrairieTreeCount; i++) {
        float p[3] = {0, 0, 0};
        if (PrairieTrees[i]) RX_obi_inq_position(PrairieTrees[i], p);
        placed = placed || (p[0] == t.x && p[2] == t.z);
      }
      EXPECT_EQ(placed, c.detail > t.above) << t.x << " " << t.z;
    }
    krv_test::CaptureStreams quiet;
    ResetLevelScene();
  }
  GroupTreesByCell(nullptr, 0);
  EffectsDetailLevel = saved;
}

// Load, Init, Reset and Unload, followed by the level leave's purges, leave
// the definitions, textures, materials, banks, animations, registry and
// triggers as the common load left them, a detail change between them
// included.
// Init groups the trees in a 2 x 2 grid over the terrain as it stands in
// the world: every group's trees lie within one cell of PRATER's world box
// (a tree on a border joins the first cell), and every tree on the
// terrain is in a group, whatever box the level's record gives (here one
// of 1000 x 1000 off in a corner).
TEST_F(Prairie, InitGroupsTheTreesOverTheTerrainsWorldBox) {
  LevelRecord &l = LevelTable[0];
  const std::array<float, 3> min = {l.Min[0], l.Min[1], l.Min[2]}, max = {l.Max[0], l.Max[1], l.Max[2]};
  const float small_min[3] = {0, -3000, 0}, small_max[3] = {1000, 200, 1000};
  std::copy(small_min, small_min + 3, l.Min);
  std::copy(small_max, small_max + 3, l.Max);
  Init();
  std::copy(min.begin(), min.end(), l.Min);
  std::copy(max.begin(), max.end(), l.Max);
  RX_OBI *terrain = nullptr;
  std::vector<RX_OBI *> groups;
  for (RX_OBI *o : game_test::SceneObjects(MainScene)) {
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, n);
    if (std::string(n) == "TREE_DUMMY") groups.push_back(o);
    if (game_test::DefinitionName(o) == "PRATER") terrain = o;
  }
  ASSERT_NE(terrain, nullptr);
  float w[6] = {0, 0, 0, 0, 0, 0};
  int state = -1;
  ASSERT_EQ(RX_obi_inq_bound_world(terrain, w, &state), 0);
  ASSERT_EQ(state, RX_BOUND_VALID);
  const float mid_x = w[0] + (w[1] - w[0]) / 2, mid_z = w[4] + (w[5] - w[4]) / 2;
  auto cell = [&](const float *p) { return (p[0] <= mid_x ? 0 : 1) + (p[2] <= mid_z ? 0 : 2); };
  ASSERT_GE(groups.size(), 2u);
  int grouped = 0;
  for (RX_OBI *g : groups) {
    std::set<int> cells;
    for (RX_OBI *c = g->child; c; c = c->next) {
      float p[3];
      RX_obi_inq_position(c, p);
      EXPECT_TRUE(p[0] >= w[0] && p[0] <= w[1] && p[2] >= w[4] && p[2] <= w[5]) << p[0] << " " << p[2];
      cells.insert(cell(p));
      grouped++;
    }
    EXPECT_EQ(cells.size(), 1u);
  }
  EXPECT_GT(grouped, 0);
  for (RX_OBI *t : PrairieTrees) {
    if (!t) continue;
    float p[3];
    RX_obi_inq_position(t, p);
    EXPECT_FALSE(p[0] >= w[0] && p[0] <= w[1] && p[2] >= w[4] && p[2] <= w[5]) << "left out: " << p[0] << " " << p[2];
  }
}

TEST_F(Prairie, UnloadLeavesWhatWasThereBefore) {
  EXPECT_GT(SoundBankCount, sound_banks_before_);  // the level's two banks
  EffectsDetailLevel = 3;
  Init();
  EXPECT_NE(PrairieBillboard, nullptr);  // detail 3 without a mode: IGNITE
  EXPECT_GT(RegistryCount, 0);
  EXPECT_GT(TriggerCount, 0);
  EXPECT_GT(BankCount, 0);
  EffectsDetailLevel = 1;
  krv_test::CaptureStreams quiet;
  BankFreeAll();  // as a level switch does first
  ResetLevelScene();
  UnloadPrairie();
  PurgeLevelTextures();
  PurgeLevelMaterials();
  quiet.Stop();
  EXPECT_EQ(PrairieBillboard, nullptr);
  EXPECT_EQ(PrairieTalk, nullptr);
  EXPECT_EQ(PrairieLake, nullptr);
  EXPECT_EQ(PrairieSlow, nullptr);
  EXPECT_EQ(AnisListCount(), anis_before_);
  EXPECT_EQ(SoundBankCount, sound_banks_before_);
  EXPECT_EQ(RegistryCount, 0);
  EXPECT_EQ(TriggerCount, 0);
  EXPECT_EQ(BankCount, 0);
  EXPECT_EQ(HeldMaterials(), mtls_before_);
  // The smoke's shared definition is the toolkit's, made at the first puff
  // and kept until it shuts down.
  std::set<std::string> defs = HeldDefinitions();
  defs.erase("RXU_SMOKE_DEF");
  EXPECT_EQ(defs, defs_before_);
  std::set<std::string> after = HeldTextures();
  for (const std::string &t : after) EXPECT_TRUE(txrs_before_.count(t)) << t << " remains";
  EffectsDetailLevel = 0;
}

int CountInstances(const char *name) {
  int n = 0;
  RX_OBI *o = nullptr;
  for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) {
    char got[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, got);
    n += std::string(got) == name;
  }
  return n;
}

// The shared portal model, from the common tree beside the level's.
void ImportPortalModel() {
  ASSERT_EQ(chdir("../junk"), 0);
  krv_test::CaptureStreams quiet;
  ImportPortals();
  ASSERT_EQ(chdir("../prairie"), 0);
}

// The buoys under the test's clock and generator: each stands over the
// ground; the beeper runs from 50 at 1700 to 1 at the buoy; a shown buoy
// within 300 is picked up with its time bonus and score; the hint comes
// 2 s after the second-to-last; the last opens the portals.
TEST_F(Prairie, BuoysBeepArePickedUpAndTheLastOpensThePortals) {
  PLAT_srand(7);
  GameClock = PreviousGameClock = 100.0f;
  ImportPortalModel();
  Init();
  ASSERT_EQ(LoadLanguage("../junk/kv_eng.lgn"), 1);
  std::vector<TriggerRecord> buoys;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == BuoyTriggerCallback) buoys.push_back(Triggers[i]);
  ASSERT_EQ(buoys.size(), size_t(PRAIRIE_BUOYS));
  std::vector<std::array<float, 3>> at(buoys.size());
  for (size_t i = 0; i < buoys.size(); i++) {
    EXPECT_EQ(buoys[i].User[0], i);
    RX_obi_inq_position(buoys[i].Object, at[i].data());
    float g[3] = {at[i][0], 0, at[i][2]};
    const float ground = PlaceOnGround(g, 0.0f);
    EXPECT_GT(at[i][1], ground + 100.0f) << i;  // over the ground while it bobs
    EXPECT_LT(at[i][1], ground + 800.0f) << i;
  }
  auto put = [&](size_t i, float dx, float dy) {
    PlayerState.Position[0] = at[i][0] + dx;
    PlayerState.Position[1] = at[i][1] + dy;
    PlayerState.Position[2] = at[i][2];
  };
  struct Beep {
    float dx;
    int shown, kept, beeper;
  };
  for (const Beep &b : {Beep{1700, 1, 1, 50}, Beep{1701, 1, 1, -1}, Beep{0, 0, 1, 1}}) {
    TriggerRecord t = buoys[0];
    RX_obi_set_state(t.Object, b.shown);
    put(0, b.dx, 0);
    EXPECT_EQ(BuoyTriggerCallback(&t, 0), b.kept) << b.dx;
    EXPECT_EQ(::Prairie.Beeper, b.beeper) << b.dx;
  }
  RX_obi_set_state(buoys[0].Object, 1);
  BuoyDisableFlag = 1;  // the game core's switch: nothing happens
  {
    TriggerRecord t = buoys[0];
    put(0, 0, 0);
    EXPECT_EQ(BuoyTriggerCallback(&t, 0), 1);
  }
  BuoyDisableFlag = 0;
  EXPECT_EQ(::Prairie.BuoysLeft, 5);

  const int score = RunningScore;
  krv_test::CaptureStreams quiet;
  for (size_t i : {size_t(0), size_t(1), size_t(3)}) {
    TriggerRecord t = buoys[i];
    put(i, 0, 250);
    EXPECT_EQ(BuoyTriggerCallback(&t, 0), 0) << i;
    EXPECT_EQ(GameInstanceLive(buoys[i].Object, buoys[i].ObjectId), nullptr) << i;
  }
  EXPECT_EQ(::Prairie.BuoysLeft, 2);
  EXPECT_EQ(RunningScore, score + 30000);
  EXPECT_EQ(::Prairie.Beeper, -1);
  auto hint_triggers = [] {
    int n = 0;
    for (int i = 0; i < TriggerCount; i++) n += Triggers[i].Type == 2 && !Triggers[i].Name[0];
    return n;
  };
  const int hints_before = hint_triggers();
  TriggerRecord t4 = buoys[4];
  put(4, 0, 0);
  EXPECT_EQ(BuoyTriggerCallback(&t4, 0), 0);
  EXPECT_EQ(hint_triggers(), hints_before + 1);  // the hint, 2 s from now
  bool two_seconds = false;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Type == 2 && !Triggers[i].Name[0])
      two_seconds = two_seconds ||
                    std::fabs(Triggers[i].Start - (GameClock - MissionStartTime + 2.0f)) < 1e-3f;
  EXPECT_TRUE(two_seconds);
  EXPECT_EQ(LastBuoyHintCallback(), 1);
  EXPECT_EQ(LastBuoyHintCallback(), 0);  // once

  EXPECT_EQ(CountInstances("PORTRING"), 0);
  TriggerRecord t2 = buoys[2];
  put(2, 0, -200);
  EXPECT_EQ(BuoyTriggerCallback(&t2, 0), 0);
  quiet.Stop();
  EXPECT_EQ(::Prairie.BuoysLeft, 0);
  EXPECT_EQ(RunningScore, score + 50000);
  EXPECT_EQ(CountInstances("PORTRING"), 1);
  EXPECT_EQ(CountInstances("PORTALS"), 1);
  int hint = 0;
  for (int i = 0; i < TriggerCount; i++) hint += Triggers[i].Callback == PortalHintCallback;
  EXPECT_EQ(hint, 1);

  char text[128];
  EXPECT_EQ(PrairieBuoysLeftText(4, text, sizeof text), 1);
  EXPECT_STREQ(text, "4 BUOYS LEFT TO COLLECT");
  EXPECT_EQ(PrairieBuoysLeftText(1, text, sizeof text), 1);
  EXPECT_STREQ(text, "ONE BUOY LEFT TO COLLECT");
  EXPECT_EQ(PrairieBuoysLeftText(0, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

// The play log notes a buoy when it is picked up ("pickup BOU COUNT"), not
// while the player only comes near enough for the beeper.
TEST_F(Prairie, APickedUpBuoyGoesToThePlayLog) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("play.log");
  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  GameClock = PreviousGameClock = 100.0f;
  ImportPortalModel();
  Init();
  ASSERT_EQ(LoadLanguage("../junk/kv_eng.lgn"), 1);
  TriggerRecord buoy{};
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == BuoyTriggerCallback && Triggers[i].User[0] == 1) buoy = Triggers[i];
  ASSERT_NE(buoy.Object, nullptr);
  float at[3];
  RX_obi_inq_position(buoy.Object, at);
  krv_test::CaptureStreams quiet;
  for (float dx : {1000.0f, 0.0f}) {
    PlayerState.Position[0] = at[0] + dx;
    PlayerState.Position[1] = at[1];
    PlayerState.Position[2] = at[2];
    TriggerRecord t = buoy;
    EXPECT_EQ(BuoyTriggerCallback(&t, 0), dx > 0 ? 1 : 0) << dx;
  }
  quiet.Stop();
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  const std::string log = krv_test::ReadFile(path);
  EXPECT_EQ(log.find("frame "), 0u) << log;
  EXPECT_NE(log.find(": pickup BOU "), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// What points the player to the buoys is the message window: every 20 s the
// number still to collect, a line at each pick-up (which starts the 20 s
// again), and, once none remain, text 8 a single time.
TEST_F(Prairie, TheMessageWindowKeepsCountOfTheBuoysLeft) {
  GameClock = PreviousGameClock = 100.0f;
  ImportPortalModel();
  Init();
  ASSERT_EQ(LoadLanguage("../junk/kv_eng.lgn"), 1);
  static const float colour[4] = {1, 1, 1, 1};
  FeMessageWindow *window =
      MessageWindowCreate("PRATEST", 0.5f, 0.1f, 0, 0, 1, colour, 0, 0, 30.0f, 3.0f, 0.5f, 80, 15, nullptr);
  ASSERT_NE(window, nullptr);
  void *saved_window = MessageWindow;
  MessageWindow = window;
  krv_test::CaptureStreams quiet;
  const auto frame_at = [&](float t) {
    GameClock = t;
    const int before = MessageWindowLineCount(window);
    PrairieBuoyMessages();
    return MessageWindowLineCount(window) - before;
  };
  EXPECT_EQ(frame_at(119.9f), 0);  // 20 s after the level's start
  EXPECT_EQ(frame_at(120.0f), 1);
  EXPECT_EQ(frame_at(139.9f), 0);
  EXPECT_EQ(frame_at(140.0f), 1);

  std::vector<TriggerRecord> buoys;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == BuoyTriggerCallback) buoys.push_back(Triggers[i]);
  ASSERT_EQ(buoys.size(), size_t(PRAIRIE_BUOYS));
  float t = 150.0f;
  for (size_t i = 0; i < buoys.size(); i++) {
    GameClock = t;
    RX_obi_inq_position(buoys[i].Object, PlayerState.Position);
    const int before = MessageWindowLineCount(window);
    TriggerRecord b = buoys[i];
    EXPECT_EQ(BuoyTriggerCallback(&b, 0), 0) << i;
    const bool last = i + 1 == buoys.size();
    EXPECT_EQ(MessageWindowLineCount(window) - before, last ? 0 : 1) << i;
    if (!last) {
      EXPECT_EQ(frame_at(t + 19.9f), 0) << i;  // the pick-up's line started the 20 s
    }
    t += 19.95f;
  }
  EXPECT_EQ(::Prairie.BuoysLeft, 0);
  EXPECT_EQ(frame_at(t), 1);  // text 8
  EXPECT_EQ(frame_at(t + 20.0f), 0);
  EXPECT_EQ(frame_at(t + 40.0f), 0);
  quiet.Stop();
  MessageWindow = saved_window;
  MessageWindowFree(window);
}

// The ring's strength by difficulty, carrying the portal; the portal debug
// flag makes one ring however many buoys are drawn while it is set.
TEST_F(Prairie, PortalRingStrengthAndTheDebugFlag) {
  ImportPortalModel();
  const float difficulty = OptionDifficulty;
  krv_test::CaptureStreams quiet;
  for (auto [factor, strength] : {std::pair{1.0f, 37500}, {1.5f, 25000}, {2.0f, 18750}}) {
    OptionDifficulty = factor;
    RX_OBI *ring = OpenPortals();
    ASSERT_NE(ring, nullptr);
    ActorRecord *r = UnitRecordOf(ring);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MaxHitPoints, strength) << factor;
    PortRingBlock *b = PortRingBlockOf(r);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->Linked, nullptr);
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(b->Linked, name);
    EXPECT_STREQ(name, "PORTALS");
    EXPECT_EQ(b->LinkCallback, StartObjectiveHint);
  }
  OptionDifficulty = difficulty;
  const int rings = CountInstances("PORTRING");
  GameClock = PreviousGameClock = 50.0f;
  Init();
  // The debug key, in a game started with the debug option.
  const int debug = DebugPrints;
  DebugPrints = 1;
  GameKeyHandler(157, 1);
  DebugPrints = debug;
  ASSERT_EQ(PortalDebugFlag, 1);
  for (int frame = 0; frame < 3; frame++) {
    PreviousGameClock = GameClock;
    GameClock += 0.1f;
    for (int i = 0; i < TriggerCount; i++)
      if (Triggers[i].Callback == BuoyTriggerCallback) {
        void *data = nullptr;
        RX_obi_inq_user_data(Triggers[i].Object, nullptr, &data);
        BuoyGlowCallback(Triggers[i].Object, data);
      }
  }
  quiet.Stop();
  EXPECT_EQ(PortalDebugFlag, 0);
  EXPECT_EQ(CountInstances("PORTRING"), rings + 1);
}

// Once the beeper has sounded near the village the barn blows up and its
// hidden launcher wakes; the church and its own follow more than 1.5 s
// later, and the trigger goes.
TEST_F(Prairie, BarnThenChurchKorvates) {
  ASSERT_EQ(chdir("../junk"), 0);
  {
    krv_test::CaptureStreams quiet;
    RX_obd_import("import file=6misl.flt name=KORVATE");
  }
  ASSERT_EQ(chdir("../prairie"), 0);
  GameClock = PreviousGameClock = 20.0f;
  Init();
  TriggerRecord village{};
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Callback == KorvateTargetCallback) village = Triggers[i];
  ASSERT_EQ(village.Callback, KorvateTargetCallback);
  int index = 0;
  RX_OBI *launcher[2] = {nullptr, nullptr};
  uint32_t id[2] = {0, 0};
  const char *const names[2] = {"BARN_KORVATE", "CHURCH_KORVATE"};
  for (int k = 0; k < 2; k++) {
    RegistryEntry *e = FindObjectByName(names[k], &index);
    ASSERT_NE(e, nullptr) << names[k];
    launcher[k] = e->Object;
    id[k] = e->ObjectId;
    int state = 1;
    RX_obi_inq_state(launcher[k], &state);
    EXPECT_EQ(state, 0) << names[k];  // hidden
  }
  auto awake = [&](int k) {
    RX_OBI *o = GameInstanceLive(launcher[k], id[k]);
    int state = 0;
    if (o) RX_obi_inq_state(o, &state);
    return state;
  };
  ::Prairie.BeeperSet = 0;
  EXPECT_EQ(KorvateTargetCallback(&village, 0), 1);
  EXPECT_NE(FindObjectByName(names[0], &index), nullptr);  // nothing before the beeper
  ::Prairie.BeeperSet = 1;
  krv_test::CaptureStreams quiet;
  EXPECT_EQ(KorvateTargetCallback(&village, 0), 1);
  EXPECT_EQ(FindObjectByName(names[0], &index), nullptr);
  EXPECT_EQ(awake(0), 1);
  EXPECT_EQ(awake(1), 0);
  GameClock += 1.0f;
  EXPECT_EQ(KorvateTargetCallback(&village, 0), 1);
  EXPECT_NE(FindObjectByName(names[1], &index), nullptr);
  GameClock += 1.0f;
  EXPECT_EQ(KorvateTargetCallback(&village, 0), 0);
  EXPECT_EQ(FindObjectByName(names[1], &index), nullptr);
  EXPECT_EQ(awake(1), 1);
}

TEST(PrairiePlanes, OddsByDifficultyAndPlanesUp) {
  const float difficulty = OptionDifficulty;
  struct Case {
    float factor;
    int up, odds;
  };
  for (const Case &c : {Case{1.0f, 0, 400}, Case{1.5f, 0, 600}, Case{2.0f, 0, 800},
                        Case{1.0f, 1, 900}, Case{2.0f, 1, 1800}, Case{1.0f, 2, 0}}) {
    OptionDifficulty = c.factor;
    ::Prairie.PlanesAlive = c.up;
    EXPECT_EQ(RandomPlaneOdds(), c.odds) << c.factor << " " << c.up;
  }
  ::Prairie.PlanesAlive = 2;
  EXPECT_EQ(LaunchRandomPlane(), 0);  // never a third
  ::Prairie.PlanesAlive = 0;
  OptionDifficulty = difficulty;
}

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

// OpenSceneGraph's reader reads every model of the level and finds the
// parts the level looks up.
TEST_F(PrairieWorld, OsgconvReadsEveryModel) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  for (int i = 0; i < DD_prairie_model_count(); i++) {
    std::string in = dir_ + "/prairie/" + DD_prairie_model_file(i);
    std::string out = root_->File(std::string(DD_prairie_model_file(i)) + ".osgt");
    ASSERT_EQ(std::system(("osgconv '" + in + "' '" + out + "' >/dev/null 2>&1").c_str()), 0) << in;
    std::string text = krv_test::ReadFile(out);
    std::string file = DD_prairie_model_file(i);
    std::set<std::string> want;
    if (file == "t.flt")
      want = {"cloud", "sun", "bevclou", "mnt", "mom", "tra", "tralit", "br1", "chu", "hey",
              "ho1", "sk1", "sg1", "bil", "wat"};
    if (file == "fuela.flt") want = {"lit", "glow", "dark"};
    if (file == "portring.flt") want = {"sec01", "sec02", "sec03", "sec04", "sec05"};
    // The sky over the level, and the tunnel world's floor and walls.
    if (file == "bldshad.flt") want = {"sky", "shadows"};
    if (file == "pratun.flt") want = {"floor", "walls", "passage3", "passage4"};
    // The mouths of the passages down, and the lookout towers (a part
    // named apart from the village's water tower).
    if (file == "prater.flt") want = {"ground", "passage1", "passage2", "passage5"};
    if (file == "tower.flt") want = {"lookout"};
    for (const std::string &part : want)
      EXPECT_NE(text.find("Name \"" + part + "\""), std::string::npos) << file << " " << part;
  }
}

// Load's log on a light copy of the level's directory: the terrain's file
// is a small model under PRATER's name, so each load takes little time; the
// log records what Load asked for, whatever the files hold.
class PrairieLoading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    namespace fs = std::filesystem;
    root_ = new krv_test::ScratchDir;
    const std::string tree = root_->File("tree");
    ASSERT_EQ(game_test::WriteDemoTree(tree), 0);
    light_ = root_->File("light");
    fs::create_directories(light_ + "/run");
    fs::copy(tree + "/prairie", light_ + "/prairie", fs::copy_options::recursive);
    fs::copy_file(tree + "/prairie/lake.flt", light_ + "/prairie/prater.flt",
                  fs::copy_options::overwrite_existing);
    fs::remove_all(tree);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    game_test::StartToolkit();
    ASSERT_EQ(chdir((light_ + "/run").c_str()), 0);
    PrairieTestReset();
    detail_ = EffectsDetailLevel;
    mode_ = BillboardMode;
  }
  void TearDown() override {
    PrairieTestReset();
    UnloadSoundBanks(1);
    EffectsDetailLevel = detail_;
    BillboardMode = mode_;
    NetGameActive = 0;
    game_test::StopToolkit();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  static krv_test::ScratchDir *root_;
  static std::string light_;
  char cwd_[4096];
  int detail_ = 0, mode_ = 0;
};
krv_test::ScratchDir *PrairieLoading::root_;
std::string PrairieLoading::light_;

// Each case's whole log: the banks and the twelve models always; the
// blimp, the ring and the slow zones outside a network game; the talking
// head and the lake; the billboard by the mode, or IGNITE by the detail
// level without one. Unload, after a detail change, leaves the definitions,
// textures, animations and sound banks as they were before the load.
TEST_F(PrairieLoading, EveryCaseLoadsExactlyItsList) {
  const std::vector<std::string> common = {
      "bank prairie.t97",
      "sounds ..\\prairie\\prairie.s97",
      "sounds ..\\prairie\\pra_hint.s97",
      "import file=prater.flt name=PRATER structure=on geometry=on lighting=off shading=on",
      "import file=t.flt name=T structure=on geometry=on",
      "import file=trail.flt name=TRAILL structure=on geometry=on",
      "import file=lake.flt name=LAKE geometry=on",
      "import file=bldshad.flt name=BLDSHAD",
      "import file=tower.flt name=TOWER",
      "import file=tree.flt name=TREE",
      "import file=treeshad.flt name=TREESHAD",
      "import file=tree015a.flt name=TREE015A",
      "import file=tree009b.flt name=TREE009B",
      "import file=radio.flt name=RADIO structure=on scale=(0.5, 0.5, 0.5)",
      "import file=pratun.flt name=PRATUN structure=on geometry=on position=(0.0, -4000.0, 0.0)",
  };
  const std::vector<std::string> single = {
      "import file=blimp.flt name=BLIMP scale=(1.5, 1.5, 1.5)",
      "import file=portring.flt name=PORTRING structure=on geometry=on",
      "import file=fuela.flt name=BOU structure=on scale=(0.2, 0.2, 0.2)",
      "import file=slow.flt name=SLOW scale=(0.85, 0.80, 0.85)",
      "anis SLO000 SLO.t97",
  };
  const std::vector<std::string> heads = {"anis FIB000 FIB.t97", "anis LAK000 LAK.t97"};
  struct Case {
    int net, mode, detail;
    const char *billboard;  // the log's last line, or null
    int unload_detail;
  };
  const Case cases[] = {
      {0, 0, 1, nullptr, 3},                       // no mode, low detail: none
      {0, 0, 3, "anis IGNITE IGN.t97", 1},         // no mode, detail 2 to 4: IGNITE
      {1, 0, 4, "anis IGNITE IGN.t97", 0},         // a network game
      {1, 0, 0, nullptr, 0},
      {0, 1, 0, "anis INT000 BIL.t97", 0},         // -animal
      {0, 2, 0, "anis INT000 INT.t97", 3},         // -intel
      {0, 3, 1, "anis INT000 MMX.t97", 0},         // -mmx
      {1, 4, 0, "anis IGNITE IGN.t97", 2},         // -bilboard
  };
  const std::set<std::string> defs = HeldDefinitions(), txrs = HeldTextures();
  const int anis = AnisListCount(), banks = SoundBankCount;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "net " << c.net << " mode " << c.mode << " detail "
                                    << c.detail);
    NetGameActive = c.net;
    BillboardMode = c.mode;
    EffectsDetailLevel = c.detail;
    std::vector<std::string> want = common;
    if (!c.net) want.insert(want.end(), single.begin(), single.end());
    want.insert(want.end(), heads.begin(), heads.end());
    if (c.billboard) want.push_back(c.billboard);
    krv_test::CaptureStreams cap;
    ASSERT_EQ(LoadPrairie(), 1);
    cap.Stop();
    EXPECT_EQ(cap.Err().find("could not"), std::string::npos) << cap.Err();
    EXPECT_EQ(PrairieLoadLog, want);
    EXPECT_EQ(PrairieBillboard != nullptr, c.billboard != nullptr);
    RX_OBD *blimp = nullptr;
    RX_obd_inq_by_name("BLIMP", &blimp);
    EXPECT_EQ(blimp != nullptr, !c.net);
    EffectsDetailLevel = c.unload_detail;
    krv_test::CaptureStreams quiet;
    UnloadPrairie();
    PurgeLevelTextures();
    quiet.Stop();
    EXPECT_EQ(HeldDefinitions(), defs);
    EXPECT_EQ(HeldTextures(), txrs);
    EXPECT_EQ(AnisListCount(), anis);
    EXPECT_EQ(SoundBankCount, banks);
    for (AnisRecord *r : {PrairieTalk, PrairieLake, PrairieBillboard, PrairieSlow})
      EXPECT_EQ(r, nullptr);
  }
}

// The train runs along x at 3300 a second from Init's clock; "TRAIN00"
// sounds once while it is between 3500 and 5000; past 15000 the train and
// its lights go out and the carrier is removed.
TEST_F(PrairieWorld, TrainPassesOnceWithItsSound) {
  GameClock = PreviousGameClock = 30.0f;
  Init();
  RX_OBI *train = TChild(".../tra"), *lights = TChild(".../tralit");
  ASSERT_NE(train, nullptr);
  ASSERT_NE(lights, nullptr);
  RX_OBI *carrier = nullptr;
  for (RX_OBI *o = nullptr; RX_obi_inq_first(&o), o;) {
    for (; o; RX_obi_inq_next(o, &o)) {
      RX_ObiCallbackFn fn = nullptr;
      RX_obi_inq_callback(o, &fn);
      if (fn == PrairieTrainCallback) carrier = o;
    }
    break;
  }
  ASSERT_NE(carrier, nullptr);
  const uint32_t id = GameInstanceId(carrier);
  void *data = nullptr;
  RX_obi_inq_callback_data(carrier, nullptr, &data);
  const int before = VoicesPlaying("TRAIN00");
  struct Step {
    float t;
    int sounds;
    bool gone;
  };
  for (const Step &s : {Step{0.5f, 0, false}, Step{1.2f, 1, false}, Step{1.4f, 1, false},
                        Step{4.0f, 1, false}, Step{4.6f, 1, true}}) {
    GameClock = 30.0f + s.t;
    PrairieTrainCallback(carrier, data);
    float p[3], q[3];
    RX_obi_inq_position(train, p);
    RX_obi_inq_position(lights, q);
    EXPECT_NEAR(p[0], s.t * 3300.0f, 0.5f) << s.t;
    EXPECT_NEAR(q[0], s.t * 3300.0f, 0.5f) << s.t;
    EXPECT_EQ(VoicesPlaying("TRAIN00") - before, s.sounds) << s.t;
    int on_train = 1, on_lights = 1;
    RX_obi_inq_state(train, &on_train);
    RX_obi_inq_state(lights, &on_lights);
    EXPECT_EQ(on_train, s.gone ? 0 : 1) << s.t;
    EXPECT_EQ(on_lights, s.gone ? 0 : 1) << s.t;
    EXPECT_EQ(GameInstanceLive(carrier, id) == nullptr, s.gone) << s.t;
    if (s.gone) break;
  }
}

// A tree's shadow lies 5 over the ground, tilted to the slope: about z by
// the rise 460 along x, about x by the rise 30 back along z; only in level
// 0, and only when asked for.
TEST_F(PrairieWorld, TreeShadowsTiltToTheSlopeOnlyInLevelZero) {
  auto ground = [](float x, float z) {
    float p[3] = {x, 0, z};
    return PlaceOnGround(p, 0.0f);
  };
  // A sloping place: the first on a coarse walk over the fields where the
  // ground rises or falls both ways.
  float x = 0, z = 0;
  bool found = false;
  for (float gx = -9000; gx < 31000 && !found; gx += 1000)
    for (float gz = -28000; gz < 9000 && !found; gz += 1000) {
      const float g = ground(gx, gz);
      if (std::fabs(ground(gx + 460, gz) - g) > 20.0f && std::fabs(ground(gx, gz - 30) - g) > 1.0f)
        x = gx, z = gz, found = true;
    }
  ASSERT_TRUE(found);
  const float g = ground(x, z);
  RX_OBI *tree = nullptr, *shadow = nullptr;
  ASSERT_EQ(CreateTreePair(x, z, 1.0f, 1.2f, 1, "TREE", &tree, &shadow), 1);
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(shadow, nullptr);
  float p[3], r[3], sc[3];
  RX_obi_inq_position(shadow, p);
  RX_obi_inq_rotation(shadow, r);
  RX_obi_inq_scale(shadow, sc);
  EXPECT_NEAR(p[1], g + 5.0f, 1e-2f);
  EXPECT_NEAR(r[0], std::atan2(ground(x, z - 30) - g, 30.0f), 1e-4f);
  EXPECT_NEAR(r[1], 0.0f, 1e-6f);
  EXPECT_NEAR(r[2], std::atan2(ground(x + 460, z) - g, 460.0f), 1e-4f);
  EXPECT_GT(std::fabs(r[2]), 0.04f);  // the slope tilts it
  EXPECT_FLOAT_EQ(sc[0], 1.4f * 1.2f);
  EXPECT_FLOAT_EQ(sc[1], 1.2f);
  EXPECT_FLOAT_EQ(sc[2], 1.0f);
  int tag = 0;
  RX_obi_inq_user_tag(shadow, &tag);
  EXPECT_EQ(tag & GAME_TAG_NOT_SOLID, GAME_TAG_NOT_SOLID);
  // Without the flag, and in another level, no shadow.
  ASSERT_EQ(CreateTreePair(x, z, 1.0f, 1.2f, 0, "TREE", &tree, &shadow), 1);
  EXPECT_EQ(shadow, nullptr);
  CurrentLevel = 6;  // Falls: the same ground rule
  ASSERT_EQ(CreateTreePair(x, z, 1.0f, 1.2f, 1, "TREE", &tree, &shadow), 1);
  EXPECT_NE(tree, nullptr);
  EXPECT_EQ(shadow, nullptr);
  CurrentLevel = 0;
}

// Where a tree stands by level: on the ground, at 0 in level 3, and a
// pair (not a single tree) at 3140 in level 2.
TEST_F(PrairieWorld, TreeHeightsByLevel) {
  struct Case {
    int level;
    bool pair;
    float fixed;  // the height, or NAN for the ground's
  };
  const float ground = NAN;
  const float x = 12000, z = -6000;
  for (const Case c : {Case{0, true, ground}, Case{0, false, ground}, Case{2, true, 3140.0f},
                       Case{2, false, ground}, Case{3, true, 0.0f}, Case{3, false, 0.0f}}) {
    CurrentLevel = c.level;
    float p[3] = {x, 0, z};
    const float want = std::isnan(c.fixed) ? PlaceOnGround(p, 0.0f) : c.fixed;
    RX_OBI *tree = nullptr;
    if (c.pair) ASSERT_EQ(CreateTreePair(x, z, 1.0f, 1.0f, 0, "TREE", &tree, nullptr), 1);
    else tree = CreateTree(x, z, 1.0f, 1.0f, 0, "TREE", 0);
    ASSERT_NE(tree, nullptr);
    float at[3] = {0, 0, 0};
    RX_obi_inq_position(tree, at);
    EXPECT_FLOAT_EQ(at[1], want) << c.level << (c.pair ? " pair" : " single");
  }
  CurrentLevel = 0;
}

// The passages switch the world: terrain, which of PRATER, T and PRATUN
// are drawn, the light, the fog and the thunder; leaving by 3 or 4 sends a
// pair of helicopters only when a buoy was taken below.
TEST_F(PrairieWorld, PassagesSwitchTheWorldAndSendHelicopters) {
  GameClock = PreviousGameClock = 40.0f;
  Init();
  auto state = [](const char *name) {
    int on = -1;
    for (RX_OBI *o = nullptr; RX_obi_inq_first(&o), o;) {
      for (; o; RX_obi_inq_next(o, &o)) {
        char n[RX_NAME_SIZE] = "";
        RX_obi_inq_name(o, n);
        if (std::string(n) == name) RX_obi_inq_state(o, &on);
      }
      break;
    }
    return on;
  };
  auto light = [] {
    std::array<float, 4> c{};
    RX_lsr_inq_diffuse(SunLight, c.data());
    return c;
  };
  EXPECT_EQ(state("PRATUN"), 0);
  const std::array<float, 4> surface_light = light();
  auto count_helis = [] {
    int n = 0;
    for (RX_OBI *o = nullptr; RX_obi_inq_first(&o), o;) {
      for (; o; RX_obi_inq_next(o, &o)) {
        char name[RX_NAME_SIZE] = "";
        RX_obi_inq_name(o, name);
        n += std::string(name).rfind("HELICO", 0) == 0;
      }
      break;
    }
    return n;
  };
  const int helis = count_helis();
  ASSERT_GT(helis, 0);  // Init's own
  struct Case {
    int code, taken_below, surface, new_helis;
  };
  const Case cases[] = {{1, 0, 0, 0}, {3, 0, 1, 0},   // in and out, nothing taken
                        {2, 1, 0, 0}, {4, 0, 1, 2},   // a buoy taken below: a pair
                        {1, 1, 0, 0}, {3, 0, 1, 2},
                        {5, 0, 1, 0}};
  int sent = 0;
  ExplosionLightFadeOn = 1;  // code 5 leaves it so
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    TriggerRecord t{};
    t.User[0] = uint32_t(c.code);
    const int thunder = VoicesPlaying("THUNDER");
    {
      krv_test::CaptureStreams quiet;
      EXPECT_EQ(PrairiePassageCallback(&t, 0), 1);
    }
    if (c.taken_below) ::Prairie.BuoysLeft--;
    sent += c.new_helis;
    EXPECT_EQ(count_helis(), helis + sent);
    // The explosion light fade is prepared for every passage, and switched
    // on into the tunnel world, off out of it, left as it was by 5.
    EXPECT_FLOAT_EQ(ExplosionLightFade.duration, 0.3f);
    EXPECT_GT(ExplosionLightFade.start_colour[0], ExplosionLightFade.start_colour[2]);  // fire
    if (c.code != 5) {
      EXPECT_EQ(ExplosionLightFadeOn, c.surface ? 0 : 1);
    }
    EXPECT_EQ(state("PRATUN"), c.surface ? 0 : 1);
    EXPECT_EQ(state("PRATER"), c.surface);
    EXPECT_EQ(state("T"), c.surface);
    EXPECT_EQ(PrairieZoneAt(PlayerState.Position), c.surface ? 1 : 4);
    EXPECT_EQ(light() == surface_light, c.surface == 1);
    float end = 0;
    RX_fog_inq_end(HazeFog, &end);
    EXPECT_FLOAT_EQ(end, LevelTable[0].Fog[c.surface ? 0 : 2].Range);
    EXPECT_EQ(VoicesPlaying("THUNDER"), thunder + 1);
  }
  // The helicopters sent out make their runs at the player (they never
  // hold a point by him); Init's two guard their own fields: one waypoint
  // each.
  int raiders = 0, guards = 0;
  for (RX_OBI *o = nullptr; RX_obi_inq_first(&o), o;) {
    for (; o; RX_obi_inq_next(o, &o)) {
      char name[RX_NAME_SIZE] = "";
      RX_obi_inq_name(o, name);
      if (std::string(name).rfind("HELICO", 0) != 0) continue;
      const HeliBlock *h = HeliBlockOf(UnitRecordOf(o));
      ASSERT_NE(h, nullptr);
      const uint32_t flags = h->Air.WaypointCount == 1 ? h->Air.Waypoints[0].Flags : 0;
      if ((flags & WP_ATTACK_SCATTER) && !(flags & WP_HUNT)) raiders++;
      if (flags & WP_GUARD_BOX) guards++;
    }
    break;
  }
  EXPECT_EQ(raiders, sent);
  EXPECT_EQ(guards, 2);
  ExplosionLightFadeOn = 0;
}

// Init puts the open sky's haze over whatever the last level left, places
// the finish marker by the church, and sets the radar's extent and range
// in the order every level gives them: a blip shows within 0.31 of the
// extent and not beyond.
TEST_F(PrairieWorld, InitSetsTheHazeTheFinishAndTheRadar) {
  const float last_level[4] = {1, 0, 1, 1};
  RX_fog_set_color(HazeFog, last_level);
  RX_fog_set_end(HazeFog, 1234.0f);
  Init();
  const FogSetting &sky = LevelTable[0].Fog[0];
  float colour[4] = {0, 0, 0, 0}, end = 0;
  RX_fog_inq_color(HazeFog, colour);
  RX_fog_inq_end(HazeFog, &end);
  for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(colour[k], sky.Color[k]) << k;
  EXPECT_FLOAT_EQ(end, sky.Range);
  EXPECT_NE(end, 1234.0f);
  int mode = -1;
  RX_fog_inq_mode(HazeFog, &mode);
  EXPECT_EQ(mode, 2);

  RX_OBI *fini = nullptr;
  ASSERT_EQ(RX_obi_inq_by_name("FINI", &fini), 0);
  ASSERT_NE(fini, nullptr);
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(fini, at);
  EXPECT_FLOAT_EQ(at[0], 236.0f);
  EXPECT_FLOAT_EQ(at[1], -1700.0f);
  EXPECT_FLOAT_EQ(at[2], -21860.0f);

  struct Case {
    int net, setting;
    float extent;
  };
  const int saved = NetSettings.radar;
  for (const Case c : {Case{0, 0, 175000}, Case{1, 0, 22000}, Case{1, 1, 130000},
                       Case{1, 2, 200000}}) {
    NetGameActive = c.net;
    NetSettings.radar = c.setting;
    PrairieSetRadar();
    float out[2];
    int kind = 0;
    const float in[3] = {0, 0, -0.3f * c.extent}, beyond[3] = {0, 0, -0.32f * c.extent};
    EXPECT_GE(RadarPlace(in, 1, out, &kind), 0) << c.net << " " << c.setting;
    EXPECT_LT(RadarPlace(beyond, 1, out, &kind), 0) << c.net << " " << c.setting;
  }
  NetSettings.radar = saved;
  NetGameActive = 0;
}

// Init gives the haze the surface fog record's colour and end, whatever
// the fog held before (the start-up leaves it black), so the sky is not
// black.
TEST_F(PrairieWorld, InitSetsTheSurfaceFog) {
  const float black[4] = {0, 0, 0, 1};
  RX_fog_set_color(HazeFog, black);
  RX_fog_set_end(HazeFog, 1234.0f);
  Init();
  float colour[4] = {}, end = 0;
  RX_fog_inq_color(HazeFog, colour);
  RX_fog_inq_end(HazeFog, &end);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(colour[i], LevelTable[0].Fog[0].Color[i]) << i;
  EXPECT_FLOAT_EQ(end, LevelTable[0].Fog[0].Range);
}

// The sun lights the prairie from above, and the tunnel world's light
// comes from above too: a face that looks up (the ground, a roof, the
// tunnel floor) is brighter than by the ambient alone. A direction pointing
// down put the sun below the horizon and left such faces to the ambient.
// Nor does the light wash every face toward it (leaves, shadows) pale with
// an even highlight.
TEST_F(PrairieWorld, TheSunLightsFacesThatLookUp) {
  Init();
  for (int surface : {1, 0}) {
    {
      krv_test::CaptureStreams quiet;
      PrairieSetWorld(surface, 0);
    }
    const double added = game_test::LightOnUpFacingFace(SunLight);
    EXPECT_GT(added, 0.5 * game_test::AmbientLuminance(SunLight)) << (surface ? "surface" : "tunnel world");
    EXPECT_LT(game_test::HighlightOnPlainFace(SunLight), 0.02) << (surface ? "surface" : "tunnel world");
  }
}

}  // namespace
