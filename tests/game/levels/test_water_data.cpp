// The sea level's generated data: the surfaces imported with the level's
// own commands stand under the level's fixed points at the heights the
// level expects, every model the level imports reads in OpenSceneGraph with
// the parts the level looks up, and the banks, animations and paths are
// there for the game's readers.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "g_registry.h"
#include "g_segment.h"
#include "levels/water/water_needs.h"
#include "fe_fx_public.h"
#include "fe_fx_zone.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "g_bank.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/water/water_local.h"
#include "levels/water/water_scenery.h"
#include "lvl_public.h"
#include "svc_public.h"
#include "units/unit_public.h"
#include "fe_anis.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_public.h"

namespace {

class WaterData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(cwd_), 0); }
  // Water switched in as a single game on the generated tree, in a scene of
  // its own; with_sun gives it the sun its light set-up takes.
  void LoadWater(bool with_sun) {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    if (with_sun) {
      RXI_lsr_init();
      RX_lsr_create(&SunLight);
      ASSERT_NE(SunLight, nullptr);
    }
    ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
    saved_net_ = NetGameActive;
    NetGameActive = 0;
    GAME_reset_level_state();
    InitLevelTable();
    {
      krv_test::CaptureStreams quiet;
      SwitchLevel(4, 0);
    }
    ASSERT_EQ(CurrentLevel, 4);
  }
  // Everything LoadWater made, freed.
  void UnloadWater() {
    {
      krv_test::CaptureStreams quiet;
      LevelTable[4].Reset();
      LevelTable[4].Unload();
    }
    FreeLevelMetatracks(4);
    CurrentLevel = -1;
    BankFreeAll();
    NetGameActive = saved_net_;
    GAME_reset_level_state();
    if (SunLight) {
      RX_lsr_free(SunLight);
      SunLight = nullptr;
      RXI_lsr_exit();
    }
    RX_scn_free(MainScene);
    MainScene = nullptr;
    game_test::StopToolkit();
  }
  int saved_net_ = 0;
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
};

// The height of the named surface's face under (x, z), or NAN when no face.
float HeightOn(const char *surface, float x, float z) {
  RX_Geo *g = nullptr;
  RX_geo_inq_by_name(surface, &g);
  if (!g) return NAN;
  const float probe[3] = {x, 100000.0f, z};
  RX_GeoFace *f = nullptr;
  RX_geo_inq_face(g, probe, &f);
  float h = NAN;
  if (!f || RX_geo_face_inq_height(f, x, z, &h) != 0) return NAN;
  return h;
}

struct FixedPoint {
  const char *what;
  float x, y, z;
};

// The level's fixed points above the water: each has water and sea floor
// under it.
const FixedPoint kSeaPoints[] = {
    {"player start", -145803, 6262, -29124},
    {"tank boat", -157143, 6139.9f, 39649},
    {"random tank boats", -59925, 6139.9f, -141809},
    {"teleport 0", -64264, 9773, -26045},
    {"teleport 1", -69033, 8661, -16623},
    {"teleport 2", -79480, 8643, 52951},
    {"teleport 3", -68056, 9039, 46766},
    {"teleport 4", -162127, 8968, -42167},
    {"teleport 5", -154229, 9781, -44855},
    {"teleport 6", -156306, 6359, 3016},
    {"teleport 7", -146718, 6231, 5768},
    {"HIN032", -98413, 6153, 38313},
    {"HIN031", -70032, 7472, -17432},
    {"first net pickup", -78190, 5293, -22377},
    {"net pickup 115", -175777, 5504, 35200},
    {"net pickup 116", -67558, 8662, 46535},
};

// The level's commands for the surfaces, as it runs them.
const char *const kSurfaceImports[] = {
    "import file=watflr.flt name=WATFLR structure=on geometry=on lighting=on shading=on",
    "import file=water.flt name=WATER structure=on geometry=on lighting=off shading=on",
    "import file=island.flt name=ISLAND structure=on geometry=on shading=on lighting=on",
    "import file=watcave.flt name=WATCAVE structure=on geometry=on shading=on lighting=on",
    "import file=wbuild.flt name=WBUILD structure=on geometry=on lighting=off shading=on",
    "import file=oilrig.flt name=OILRIG structure=on geometry=on lighting=off shading=on",
};

TEST_F(WaterData, SurfacesStandUnderTheFixedPoints) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/water").c_str()), 0);
  {
    krv_test::CaptureStreams quiet;
    for (const char *c : kSurfaceImports) ASSERT_EQ(RX_obd_import(c), 0) << c;
  }
  for (const FixedPoint &p : kSeaPoints) {
    EXPECT_TRUE(std::isnan(HeightOn("WATER", p.x, p.z))) << p.what;  // nothing holds the craft there
    EXPECT_FLOAT_EQ(HeightOn("WATFLR", p.x, p.z), float(DD_WATER_FLOOR_Y)) << p.what;
  }
  // The cave: below 3100 west of x -135000, deep enough for the second
  // hint (below -2100), and nowhere east of that line.
  EXPECT_LT(HeightOn("WATCAVE", -160000, -40000), -2100.0f);
  EXPECT_LT(HeightOn("WATCAVE", -136000, 0), 3100.0f);
  EXPECT_TRUE(std::isnan(HeightOn("WATCAVE", -120000, 0)));
  // The network game moves the cave by (300000, 15388, 0): teleport 10
  // stands over it there, and the cave's teleports 8 and 9 over it here.
  EXPECT_FALSE(std::isnan(HeightOn("WATCAVE", 145492 - 300000, 27281)));
  EXPECT_LT(HeightOn("WATCAVE", -147975, 3786), 4105.0f);
  EXPECT_LT(HeightOn("WATCAVE", -154413, 3299), 4340.0f);
  // HIN028 lies in the deep water by the base.
  EXPECT_LT(HeightOn("WATFLR", -103058, -44611), 951.0f + 100.0f);
  // The raised flats stand above the water.
  EXPECT_GT(HeightOn("ISLAND", -115000, -10000), 5919.9f);
  EXPECT_GT(HeightOn("WBUILD", -148027, -47422), 5919.9f);  // the laser gun's spot
  EXPECT_GT(HeightOn("OILRIG", -89000, 17000), 5919.9f);
  EXPECT_TRUE(std::isnan(HeightOn("ISLAND", -145803, -29124)));  // the start is open water
  // The wave frames ".../01" to ".../28" and the floor gate are parts.
  RX_OBD *water = nullptr;
  RX_obd_inq_by_name("WATER", &water);
  ASSERT_NE(water, nullptr);
  for (int i = 0; i <= 29; i++) {
    char path[16];
    std::snprintf(path, sizeof path, ".../%02d", i);
    RX_OBD *child = nullptr;
    RX_obd_find_child(water, path, &child);
    EXPECT_EQ(child != nullptr, i >= 1 && i <= 28) << path;
  }
  game_test::StopToolkit();
}

// The level places neither the base's halls (WINTNOT) nor its target
// complex (WINTTRGT) and shows them only while the player is inside the
// halls, so both stand there in their own coordinates: every face of
// theirs lies over the halls, and the halls have their floor and ceiling
// over all of them.
TEST_F(WaterData, BaseHallsStandWhereTheLevelShowsThem) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/water").c_str()), 0);
  {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(RX_obd_import("import file=wintnot.flt name=WINTNOT geometry=on structure=on lighting=off"), 0);
    ASSERT_EQ(RX_obd_import("import file=winttrgt.flt name=WINTTRGT structure=on geometry=on lighting=off "
                            "shading=on mtl_retain=on"),
              0);
  }
  int halls = 0, inside = 0, targets = 0;
  for (float x = -166000; x < -144000; x += 200) {
    for (float z = -58000; z < -42000; z += 200) {
      const float p[3] = {x, 7000.0f, z};
      const bool in_halls = WaterBaseZone(p) == 1;
      inside += in_halls;
      const float hall = HeightOn("WINTNOT", x, z);
      if (!std::isnan(hall)) {
        halls++;
        EXPECT_TRUE(in_halls) << "WINTNOT over " << x << ", " << z;
        EXPECT_GE(hall, 5919.9f);
        EXPECT_LE(hall, 8774.0f);
      }
      if (in_halls) {
        EXPECT_FALSE(std::isnan(hall)) << "no floor or ceiling over " << x << ", " << z;
      }
      if (!std::isnan(HeightOn("WINTTRGT", x, z))) {
        targets++;
        EXPECT_TRUE(in_halls) << "WINTTRGT over " << x << ", " << z;
      }
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(halls, inside);
  EXPECT_GT(targets, 0);
  game_test::StopToolkit();
}

struct ModelParts {
  const char *file;
  std::vector<const char *> parts;
};

std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

// Every model the level imports, in both games, reads in OpenSceneGraph
// and has the parts the level finds.
TEST_F(WaterData, OsgconvReadsEveryModelWithItsParts) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  const std::vector<ModelParts> models = {
      {"watflr.flt", {"not", "floor", "rocks", "cave", "caverim"}},
      {"water.flt", {"01", "14", "28"}},
      {"wattop.flt", {"cloud", "usun", "sky"}},
      {"island.flt", {"top", "shore"}},
      {"wint.flt", {"black", "waterer", "core"}},
      {"winttrgt.flt", {"tnk01", "exp04", "good02", "r03", "a01"}},
      {"watcave.flt", {"floor", "columns"}},
      {"surface.flt", {"up", "down", "hilite", "uhilite0"}},
      {"ship.flt", {"hull", "t0", "t4", "g1", "g4", "d1", "d4"}},
      {"wshiprfl.flt", {}}, {"wbuild.flt", {"whatslef", "cment", "c01", "c12", "rd1", "rd2"}},
      {"wreflect.flt", {}}, {"wreflsky.flt", {}}, {"oilrig.flt", {"twr", "topout", "botout", "pyl", "badpyl", "chn", "dck", "pmp", "drill"}},
      {"wrefloil.flt", {"twr", "topout", "botout", "pyl", "badpyl", "dck", "pmp", "drill"}},
      {"sglanim.flt", {"sgl00", "sgl07"}}, {"splbig.flt", {"splash"}}, {"splbigr.flt", {}},
      {"wgun.flt", {"off", "base", "xro", "yro", "flash", "yy1", "yy2", "recoil"}},
      {"particle.flt", {"speck"}}, {"aex002.flt", {}}, {"palm.flt", {"palm"}}, {"dingy.flt", {"boat"}},
      {"teleport.flt", {"rotate"}}, {"multiblk.flt", {}},
      {"float.flt", {}}, {"wshield.flt", {"sh0", "sh3"}}, {"shield.flt", {}},
      {"sharkani.flt", {"shark00", "shark07"}}, {"747WAT.flt", {"bac", "bod", "box"}}, {"boattnk.flt", {"barrel", "trt", "mst"}},
      {"wintnot.flt", {"nn", "CELING", "FLOOR", "XTENSHUN", "ee", "e", "ss", "w", "ww", "n"}},
      {"subwat.flt", {}}, {"submini.flt", {}}, {"lasgun.flt", {}}, {"time.flt", {}},
      {"nukeico1.flt", {}}, {"nukeico2.flt", {}}, {"nukeico3.flt", {}}, {"nukeico4.flt", {}},
      {"nukeico5.flt", {}}, {"torp.flt", {}}, {"wed.flt", {"frond"}},
      {"fish01.flt", {"FISH0000", "FISH0009"}}, {"fish06.flt", {"FISH0100"}},
      {"fish08.flt", {"FISH0205"}}, {"fish12.flt", {"FISH0309"}}, {"fish14.flt", {"FISH0400"}},
      {"fish15.flt", {"FISH0501"}}, {"fish18.flt", {"FISH0602"}}, {"fish21.flt", {"FISH0709"}},
  };
  EXPECT_EQ(size_t(DD_water_model_count()), models.size());
  for (const ModelParts &m : models) {
    std::string out = root_.File(std::string(m.file) + ".osgt");
    std::string cmd = "cd '" + dir_ + "/water' && osgconv '" + m.file + "' '" + out +
                      "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string text = krv_test::ReadFile(out);
    ASSERT_FALSE(text.empty()) << m.file;
    for (const char *p : m.parts)
      EXPECT_NE(text.find(std::string("Name \"") + p + "\""), std::string::npos)
          << m.file << " " << p;
  }
}

// The animations load through the game's reader, and the paths stop where
// the level's reading stops.
TEST_F(WaterData, AnimationsAndPathsAreThere) {
  for (const char *name : {"WTL", "WAV", "BTP", "MST", "PRP", "WFL", "SPL", "GLO", "FW4", "WED"}) {
    AnisRecord *r = nullptr;
    krv_test::CaptureStreams quiet;
    AnisLoad(&r, (std::string(name) + "000").c_str(),
             (dir_ + "/water/" + name + ".t97").c_str());
    quiet.Stop();
    ASSERT_NE(r, nullptr) << name;
    EXPECT_GT(r->frames_stored, 1) << name;
    AnisFree(r);
  }
  auto exists = [&](const std::string &f) { return access((dir_ + f).c_str(), R_OK) == 0; };
  for (int i = 0; i < DD_WATER_SHARK_PATHS; i++) {
    char f[32];
    std::snprintf(f, sizeof f, "/water/watshk%02d.mmm", i);
    EXPECT_TRUE(exists(f)) << f;
  }
  EXPECT_FALSE(exists("/water/watshk03.mmm"));
  EXPECT_TRUE(exists("/water/watsgl03.mmm"));
  EXPECT_FALSE(exists("/water/watsgl04.mmm"));
  for (const char *f : {"/water/water.t97", "/water/water.s97", "/water/wat_hint.s97",
                        "/track/WATTRK00.mtk"})
    EXPECT_TRUE(exists(f)) << f;
}

bool HasDefinition(const char *name) {
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name(name, &d);
  return d != nullptr;
}

bool Shown(const char *name) {
  RX_OBI *o = nullptr;
  RX_obi_inq_by_name(name, &o);
  int state = 0;
  if (o) RX_obi_inq_state(o, &state);
  return o && state != 0;
}

// The level switched to on the generated sea, in both games: Load brings
// the surfaces the level record finds, Init builds the bank and starts
// the player above the water, diving switches the view, and Unload takes
// the level's definitions away again.
TEST_F(WaterData, LevelLoadsRunsAndUnloadsOnTheGeneratedSea) {
  game_test::StartToolkit();
  RX_scn_create(&MainScene);
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  const int saved_net = NetGameActive;
  struct Case {
    int net, rows;
  };
  for (const Case c : {Case{0, 58}, Case{1, 59}}) {
    NetGameActive = c.net;
    GAME_reset_level_state();
    InitLevelTable();
    krv_test::CaptureStreams cap;
    SwitchLevel(4, 0);
    cap.Stop();
    ASSERT_EQ(CurrentLevel, 4) << cap.Err();
    // Every import of the level finds its file and parts; what is said is
    // only the modules not built yet.
    EXPECT_EQ(cap.Err().find("could not"), std::string::npos) << cap.Err();
    EXPECT_EQ(cap.Err().find("cannot"), std::string::npos) << cap.Err();
    EXPECT_EQ(cap.Out().find("Error loading anis"), std::string::npos) << cap.Out();
    EXPECT_NE(cap.Out().find("INIT WATER------"), std::string::npos);
    LevelRecord &level = LevelTable[4];
    for (int i = 0; i < 5; i++) EXPECT_NE(level.ExtraSurfaces[i], nullptr) << i;
    for (const char *name : {"WATER", "WATFLR", "WATTOP", "SURFACE", "FISH00", "FISH07", "PALM"})
      EXPECT_TRUE(HasDefinition(name)) << name;
    EXPECT_EQ(HasDefinition("TELEPORT"), c.net == 1);
    EXPECT_EQ(HasDefinition("BOATTNK"), c.net == 0);
    EXPECT_EQ(HasDefinition("NUKEICO5"), c.net == 0);
    int bank_index = -1;
    CollisionBank *bank = BankFind("IWC_BANK", &bank_index);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Count, c.rows);
    for (int i = 0; i < 6; i++) EXPECT_NE(Water.saved_bounds[i], 0.0f) << i;
    // The network game's eleven teleports, each with its trigger of
    // radius 3800 at its row's position, and its model.
    int teleports = 0;
    for (int i = 0; i < TriggerCount; i++) {
      if (Triggers[i].Callback != WaterTeleportTouched) continue;
      EXPECT_EQ(Triggers[i].Extent[0], 3800.0f);
      EXPECT_EQ(Triggers[i].Point[0], WaterTeleports[Triggers[i].User[0]].position[0]);
      teleports++;
    }
    EXPECT_EQ(teleports, c.net ? 11 : 0);
    int models = 0;
    RX_OBI *o = nullptr;
    for (RX_obi_inq_first(&o); o; RX_obi_inq_next(o, &o)) {
      RX_OBD *d = nullptr;
      RX_obi_inq_definition(o, &d);
      models += d && std::strcmp(d->name, "TELEPORT") == 0;
    }
    EXPECT_EQ(models, c.net ? 11 : 0);
    if (c.net) {
      // The spinning part turns 5 radians a second of drawn time.
      const float where[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
      RX_OBI *t = CreateTeleport(where, turn, 2.0f);
      ASSERT_NE(t, nullptr);
      RX_OBI *spin = nullptr;
      RX_obi_find_child(t, ".../rotate", &spin);
      ASSERT_NE(spin, nullptr);
      const float clock = GameClock, previous = PreviousGameClock;
      PreviousGameClock = 10.0f;
      GameClock = 10.1f;
      TeleportSpinCallback(spin, nullptr);
      TeleportSpinCallback(spin, nullptr);
      float z = 0;
      RX_obi_inq_rotation_z(spin, &z);
      EXPECT_NEAR(z, 1.0f, 1e-4f);
      GameClock = clock;
      PreviousGameClock = previous;
    }
    // The player starts above the water (placed after Init's first
    // switch): the first frame shows the surface set.
    EXPECT_FLOAT_EQ(PlayerState.Position[1], 6262.0f);
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(Water.medium, 1);
    EXPECT_TRUE(Shown("WATTOP"));
    EXPECT_FALSE(Shown("WATFLR"));
    // Diving below 5919.9 switches to the view from under the water.
    PlayerState.Position[1] = 3500.0f;
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(Water.medium, 0);
    EXPECT_TRUE(Shown("WATFLR"));
    EXPECT_FALSE(Shown("WATTOP"));
    // The haze under water follows the depth.
    EXPECT_FLOAT_EQ(level.Fog[1].Color[0], 3500.0f / 5000.0f * level.Fog[1].BaseColor[0]);
    EXPECT_FLOAT_EQ(level.Fog[1].Color[2], 3500.0f / 6000.0f * level.Fog[1].BaseColor[2]);
    // The paths were read up to the first missing file.
    for (int i = 0; i < 4; i++) EXPECT_NE(Water.glide_paths[i], nullptr) << i;
    EXPECT_EQ(Water.glide_paths[4], nullptr);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Water.shark_paths[i] != nullptr, c.net == 0) << i;
    EXPECT_EQ(Water.shark_paths[3], nullptr);
    if (!c.net) {
      // Into the cave: the set is built with the no-shake flag saved and
      // set, two hints on the way down, then taken away on leaving.
      NoShakeFlag = 0;
      const float steps[4][3] = {{-150000, 1000, -40000}, {-165000, 500, -38000},
                                 {-168000, -2500, -36000}, {-120000, 1000, -40000}};
      const int active[4] = {1, 1, 1, 0}, hints[4] = {0, 1, 2, 2}, flag[4] = {1, 1, 1, 0};
      for (int k = 0; k < 4; k++) {
        std::memcpy(PlayerState.Position, steps[k], sizeof steps[k]);
        {
          krv_test::CaptureStreams quiet;
          WaterFrame();
        }
        EXPECT_EQ(Water.cave_active, active[k]) << k;
        EXPECT_EQ(Water.cave_hints, hints[k]) << k;
        EXPECT_EQ(NoShakeFlag, flag[k]) << k;
        int index = -1;
        if (HasDefinition("HUD3D")) {  // the seaweed's holder comes with the common load
          EXPECT_EQ(FindObjectByName("CAVE_SEAWEED", &index) != nullptr, active[k] == 1) << k;
        }
      }
      for (RX_OBI *z : Water.cave_zones) EXPECT_EQ(z, nullptr);
      PlayerState.Position[0] = -145803.0f;
      PlayerState.Position[1] = 3500.0f;
    }
    // HIN023 plays once, in the first frame with the shield below 1250
    // (single-player game only).
    Water.hint_023 = 0;
    PlayerState.Energy = 1300;
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(Water.hint_023, 0);
    PlayerState.Energy = 1249;
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(Water.hint_023, c.net ? 0 : 1);
    PlayerState.Position[1] = 6300.0f;
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(Water.medium, 1);
    {
      krv_test::CaptureStreams quiet;
      level.Reset();
      level.Unload();
    }
    FreeLevelMetatracks(4);
    for (const char *name : {"WATER", "WATFLR", "FISH03", "TELEPORT", "BOATTNK", "SURFACE"})
      EXPECT_FALSE(HasDefinition(name)) << name;
    for (AnisRecord *a : Water.anims) EXPECT_EQ(a, nullptr);
    CurrentLevel = -1;
    BankFreeAll();
  }
  NetGameActive = saved_net;
  GAME_reset_level_state();
  RX_scn_free(MainScene);
  MainScene = nullptr;
  game_test::StopToolkit();
}

// The sun lights the sea's faces from above, both above the water and in
// the dimmer light under it, but spreads no even highlight over faces
// without a material of their own (the island, the ships, the floor),
// which washed them pale.
TEST_F(WaterData, TheSunLightsFacesThatLookUpWithoutAHighlight) {
  ASSERT_NO_FATAL_FAILURE(LoadWater(true));
  struct Case {
    const char *where;
    float height;
    int medium;
  };
  for (const Case c : {Case{"above", 6300.0f, 1}, Case{"below", 3500.0f, 0}, Case{"above again", 6300.0f, 1}}) {
    PlayerState.Position[1] = c.height;
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    ASSERT_EQ(Water.medium, c.medium) << c.where;
    EXPECT_GT(game_test::LightOnUpFacingFace(SunLight), 0.5 * game_test::AmbientLuminance(SunLight)) << c.where;
    EXPECT_LT(game_test::HighlightOnPlainFace(SunLight), 0.02) << c.where;
  }
  UnloadWater();
}

// The sky's clouds are scenery the lowest detail leaves out: WATTOP's
// ".../cloud" is switched off at detail 0 and stays on at every detail
// above it, also after a dive under the water and back, whose medium
// switch turns the whole sky off and on again.
TEST_F(WaterData, CloudsHiddenAtDetailZeroAndShownAboveIt) {
  const int saved_detail = EffectsDetailLevel;
  for (const int detail : {1, 0, 4}) {
    EffectsDetailLevel = detail;
    ASSERT_NO_FATAL_FAILURE(LoadWater(false));
    RX_OBI *top = nullptr;
    RX_obi_inq_by_name("WATTOP", &top);
    ASSERT_NE(top, nullptr) << detail;
    RX_OBI *cloud = WaterPart(top, ".../cloud");
    ASSERT_NE(cloud, nullptr) << detail;
    for (const float height : {6300.0f, 3500.0f, 6300.0f}) {
      PlayerState.Position[1] = height;
      {
        krv_test::CaptureStreams quiet;
        WaterFrame();
      }
      int state = -1;
      ASSERT_EQ(RX_obi_inq_state(cloud, &state), 0);
      EXPECT_EQ(state != 0, detail != 0) << "detail " << detail << " at height " << height;
    }
    EXPECT_TRUE(Shown("WATTOP")) << detail;
    UnloadWater();
  }
  EffectsDetailLevel = saved_detail;
}

// The craft has no gravity and dives where its nose points: under the
// water the level shows WATER (its wave frames), and nothing there may hold
// the craft at the surface, neither on its way down nor on its way up, in
// the wave frames' water round the start or in open sea; the sea floor
// still stops it.
TEST_F(WaterData, TheCraftDivesAndSurfacesThroughTheSea) {
  ASSERT_NO_FATAL_FAILURE(LoadWater(false));
  PlayerState.Position[1] = 3500.0f;
  {
    krv_test::CaptureStreams quiet;
    WaterFrame();
  }
  ASSERT_EQ(Water.medium, 0);
  RX_OBI *water = nullptr;
  RX_obi_inq_by_name("WATER", &water);
  ASSERT_NE(water, nullptr);
  int state = 0;
  RX_obi_inq_state(water, &state);
  ASSERT_EQ(state, 1);  // shown under the water
  struct Spot {
    const char *what;
    float x, z;
  };
  // A point under a ripple of the wave frames, found on their own surface.
  Spot ripple{"a ripple", NAN, NAN};
  for (float x = -152000; x < -126000 && std::isnan(ripple.x); x += 500)
    for (float z = -36000; z < -20000 && std::isnan(ripple.x); z += 500)
      if (!std::isnan(HeightOn("WATER_RIPPLES", x, z))) ripple = Spot{"a ripple", x, z};
  EXPECT_FALSE(std::isnan(ripple.x)) << "no ripple of the wave frames round the start";
  std::vector<Spot> spots = {{"start", -145803, -29124}, {"open sea", -100000, 0}, {"HIN031", -70032, -17432}};
  if (!std::isnan(ripple.x)) spots.push_back(ripple);
  for (const Spot &p : spots) {
    for (const float dir : {-1.0f, 1.0f}) {  // down, then up
      const float a[3] = {p.x, 5919.9f - dir * 300.0f, p.z}, b[3] = {p.x, 5919.9f + dir * 300.0f, p.z};
      SegmentHit hit{};
      CollisionClass *cls = CollisionTest(&hit, a, b, nullptr, 0, 1, 0);
      EXPECT_EQ(hit.HitFlag, 0) << p.what << (dir < 0 ? " down" : " up");
      EXPECT_EQ(cls, nullptr) << p.what << (dir < 0 ? " down" : " up");
    }
    const float a[3] = {p.x, float(DD_WATER_FLOOR_Y) + 2000.0f, p.z}, b[3] = {p.x, float(DD_WATER_FLOOR_Y) - 200.0f, p.z};
    SegmentHit hit{};
    CollisionClass *cls = CollisionTest(&hit, a, b, nullptr, 0, 1, 0);
    EXPECT_TRUE(hit.HitFlag || cls) << p.what << ": the sea floor";
  }
  UnloadWater();
}

// A single player's cave set stands in the cave that the sea floor's data
// carries: its seaweed grows on the cave's floor under the sea floor, and
// each of its force zones has the cave's floor or the trench's ramp under
// its foot. The trench and the tunnel are open along the way through,
// their rock is solid, and the tunnel reaches the hints' depth and west.
TEST_F(WaterData, TheCaveSetStandsInTheGeneratedCave) {
  ASSERT_NO_FATAL_FAILURE(LoadWater(false));
  // The zones and the seaweed's holder are instances of the game's empty
  // carrier, which the common load brings.
  RX_OBD *carrier = nullptr;
  if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
  const float inside[3] = {-155000, -2000, -20000};
  std::memcpy(PlayerState.Position, inside, sizeof inside);
  {
    krv_test::CaptureStreams quiet;
    WaterFrame();
  }
  ASSERT_EQ(Water.cave_active, 1);
  ASSERT_EQ(Water.medium, 0);  // the sea floor is shown
  RX_Geo *floor = nullptr;
  RX_geo_inq_by_name("WATFLR", &floor);
  ASSERT_NE(floor, nullptr);
  // The height of the highest face of the floor at or below the point.
  const auto ground = [&](float x, float y, float z) {
    const float p[3] = {x, y, z};
    RX_GeoFace *f = nullptr;
    float h = NAN;
    if (RX_geo_inq_face(floor, p, &f) != 0 || !f || RX_geo_face_inq_height(f, x, z, &h) != 0) return NAN;
    return h;
  };
  const float sea_floor = float(DD_WATER_FLOOR_Y);
  int index = -1;
  RegistryEntry *weed = FindObjectByName("CAVE_SEAWEED", &index);
  ASSERT_NE(weed, nullptr);
  ASSERT_NE(weed->Object, nullptr);
  int fronds = 0;
  RX_OBI *w = nullptr;
  for (RX_obi_inq_child(weed->Object, &w); w; RX_obi_inq_sibling(w, &w), fronds++) {
    float p[3] = {0, 0, 0};
    RX_obi_inq_position(w, p);
    // Each frond as CreateSeaweed makes it: at its row's point with its
    // row's scale, not solid, turning to the player.
    const WaterSeaweedRow *row = nullptr;
    for (const WaterSeaweedRow &r : WaterSeaweed)
      if (r.point[0] == p[0] && r.point[1] == p[1] && r.point[2] == p[2]) row = &r;
    ASSERT_NE(row, nullptr) << p[0] << " " << p[1] << " " << p[2];
    float scale[3] = {0, 0, 0};
    RX_obi_inq_scale(w, scale);
    for (int a = 0; a < 3; a++) EXPECT_FLOAT_EQ(scale[a], row->scale) << fronds;
    int tag = 0;
    RX_obi_inq_user_tag(w, &tag);
    EXPECT_EQ(tag, GAME_TAG_NOT_SOLID) << fronds;
    EXPECT_EQ(w->pre_draw_cb, FacePlayerCallback) << fronds;
    EXPECT_LT(p[1], sea_floor - 1000.0f) << fronds;
    EXPECT_NEAR(ground(p[0], p[1] + 100.0f, p[2]), p[1], 100.0f) << fronds << " at " << p[0] << " " << p[2];
  }
  EXPECT_EQ(fronds, 15);
  int zones = 0;
  for (RX_OBI *z : Water.cave_zones) {
    ASSERT_NE(z, nullptr);
    RX_ObiCallbackFn fn = nullptr;
    void *data = nullptr;
    RX_obi_inq_callback(z, &fn);
    RX_obi_inq_callback_data(z, nullptr, &data);
    ASSERT_NE(data, nullptr);
    float foot[3];
    if (fn == CylinderZoneCallback) {
      const auto *c = static_cast<const CylinderZoneState *>(data);
      foot[0] = c->centre[0], foot[1] = c->low_y, foot[2] = c->centre[2];
    } else {
      ASSERT_EQ(fn, BoxZoneCallback);
      const auto *b = static_cast<const BoxZoneState *>(data);
      foot[0] = b->centre[0], foot[1] = b->min[1], foot[2] = b->centre[2];
    }
    const float h = ground(foot[0], foot[1] + 200.0f, foot[2]);
    EXPECT_LT(h, sea_floor - 100.0f) << "zone " << zones << " at " << foot[0] << " " << foot[2];
    zones++;
  }
  EXPECT_EQ(zones, 7);
  EXPECT_LT(ground(-161000, -2200, -20000), -2100.0f);
  // Open: down into the trench, along the tunnel. Solid: the tunnel's
  // ceiling and sides, and the rock over its mouth.
  struct Way {
    const char *what;
    float a[3], b[3];
    bool open;
  };
  const Way ways[] = {
      {"down the trench", {-142000, 3000, -20000}, {-142000, -500, -20000}, true},
      {"along the tunnel", {-149000, -1500, -20000}, {-165000, -1500, -20000}, true},
      {"up the chimney", {-168500, -2500, -20000}, {-168500, 3000, -20000}, true},
      {"the ceiling", {-155300, -1500, -20300}, {-155300, 500, -20300}, false},
      {"the ceiling where its faces meet", {-155000, -1500, -20000}, {-155000, 500, -20000}, false},
      {"the floor", {-155000, -1500, -20000}, {-155000, -3500, -20000}, false},
      {"a side", {-155000, -1500, -20000}, {-155000, -1500, -25000}, false},
      {"the rock over the mouth", {-146000, 500, -20000}, {-150000, 500, -20000}, false},
  };
  for (const Way &way : ways) {
    SegmentHit hit{};
    CollisionClass *cls = CollisionTest(&hit, way.a, way.b, nullptr, 0, 1, 0);
    EXPECT_EQ(!(hit.HitFlag || cls), way.open) << way.what;
  }
  UnloadWater();
}

// What points the player to the nuke tokens is the message window: while
// fewer than five are in, the number left more than 30 s of game clock
// after the last such line, and only while the player is in play; none
// once all five are collected.
TEST_F(WaterData, TheTokensLeftAreRemindedEveryThirtySeconds) {
  ASSERT_NO_FATAL_FAILURE(LoadWater(false));
  ASSERT_EQ(ChooseLanguage(), 1);
  static const float colour[4] = {1, 1, 1, 1};
  FeMessageWindow *window =
      MessageWindowCreate("WATREMIND", 0.5f, 0.1f, 0, 0, 1, colour, 0, 0, 30.0f, 3.0f, 0.5f, 80, 15, nullptr);
  ASSERT_NE(window, nullptr);
  void *saved_window = MessageWindow;
  MessageWindow = window;
  const int saved_active = PlayerState.Active;
  Water.last_reminder = GameClock = PreviousGameClock = 100.0f;
  struct Step {
    float t;
    int tokens, active, posted;
  };
  const Step steps[] = {{130.0f, 2, 1, 0}, {130.1f, 2, 1, 1}, {150.0f, 2, 1, 0}, {160.2f, 2, 1, 1},
                        {200.0f, 2, 0, 0},  // out of play
                        {200.1f, 4, 1, 1},  // back in play, 40 s after the last
                        {240.0f, 5, 1, 0}, {300.0f, 5, 1, 0}};
  for (const Step &s : steps) {
    PreviousGameClock = GameClock;
    GameClock = s.t;
    Water.tokens = s.tokens;
    PlayerState.Active = s.active;
    const int before = MessageWindowLineCount(window);
    {
      krv_test::CaptureStreams quiet;
      WaterFrame();
    }
    EXPECT_EQ(MessageWindowLineCount(window) - before, s.posted) << s.t;
  }
  PlayerState.Active = saved_active;
  MessageWindow = saved_window;
  MessageWindowFree(window);
  UnloadWater();
}

// The reminder of the tokens left: text 39 with the number, text 40 for
// the last one, none when all five are in.
TEST_F(WaterData, ReminderTextsByTokensCollected) {
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  ASSERT_EQ(ChooseLanguage(), 1);
  char text[128];
  ASSERT_EQ(WaterReminderText(0, text, sizeof text), 1);
  EXPECT_STREQ(text, "5 NUKE TOKENS LEFT TO COLLECT");
  ASSERT_EQ(WaterReminderText(3, text, sizeof text), 1);
  EXPECT_STREQ(text, "2 NUKE TOKENS LEFT TO COLLECT");
  ASSERT_EQ(WaterReminderText(4, text, sizeof text), 1);
  EXPECT_STREQ(text, "ONE NUKE TOKEN LEFT TO COLLECT");
  EXPECT_EQ(WaterReminderText(5, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  // A short buffer cuts the text, never overruns it.
  char small[6];
  ASSERT_EQ(WaterReminderText(0, small, sizeof small), 1);
  EXPECT_STREQ(small, "5 NUK");
}

}  // namespace
