/*
 * Checks the level table, the switch from one level to another and the load of what the levels
 * share, with fake scripts in the level rows. ScriptRows fills LevelScripts and InitLevelTable
 * then carries the callbacks into LevelTable, so a row must be filled before the table is built.
 * The fakes add one letter per call to a shared string, from which the LevelSwitch tests read the
 * course of a switch. The last test brings up the software Glide board and purges real textures
 * and materials against a snapshot.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "g_bank.h"
#include "game_public.h"
#include "game_start_public.h"
#include "start_test_support.h"
#include "krv_testing.h"
#include "glide_testhooks.h"
#include "prl_public.h"
#include "rx_draw_public.h"
#include "rx_env_local.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "lvl_public.h"

namespace {

// Declared ahead because Fill needs their addresses, while the bodies wait for the counters and
// the string they write to.
int FakeLoad();
int FakeUnload();
int FakeReset();
int FakeInit();

// Puts a script in a level's row for the test's time and the table back
// after it.
class ScriptRows {
 public:
  ScriptRows() { std::memcpy(saved_, LevelScripts, sizeof saved_); }
  ~ScriptRows() { std::memcpy(LevelScripts, saved_, sizeof saved_); }
  void Fill(int level) {
    // Init stands before Reset in the row, although a switch calls Reset first.
    LevelScripts[level] = {FakeLoad, FakeUnload, FakeInit, FakeReset, nullptr};
  }

 private:
  LevelScript saved_[LEVEL_SCRIPT_ROWS];
};

TEST(GameLevelTable, Rows) {
  ScriptRows scripts;
  // Level 5 is left out: its row in the level table stays empty, as checked at the end of this
  // test.
  for (int i : {0, 1, 2, 3, 4, 6}) scripts.Fill(i);
  InitLevelTable();
  struct Row {
    int index;
    const char *terrain, *track;
    float min_x, max_z, fog0_range, fog1_range, fog2_range;
  };
  const Row rows[] = {
      {0, "PRATER", "PRATRK", -10000, 10000, 225000, 0, 10600},
      {1, "TUNNEL", "TUNTRK", -200000, -61554, 12000, 3500, 50000},
      {2, "CANTER", "CANTRK", -10000, 26000, 1600000, 11000, 30000},
      {3, "CHI", "CHITRK", -53422, 33933, 24000, 4000, 8000},
      {4, "WATER", "WATTRK", -220000, 82726, 160000, 11500, 0},
      {6, "F1", "PRATRK", -82000, 82000, 250000, 11500, 10600},
  };
  for (const Row &r : rows) {
    const LevelRecord &l = LevelTable[r.index];
    EXPECT_STREQ(l.TerrainName, r.terrain);
    EXPECT_STREQ(l.TrackName, r.track);
    EXPECT_FLOAT_EQ(l.Min[0], r.min_x);
    EXPECT_FLOAT_EQ(l.Max[2], r.max_z);
    EXPECT_FLOAT_EQ(l.Fog[0].Range, r.fog0_range);
    // The middle fog is compared by BaseRange, the other two by Range.
    EXPECT_FLOAT_EQ(l.Fog[1].BaseRange, r.fog1_range);
    EXPECT_FLOAT_EQ(l.Fog[2].Range, r.fog2_range);
    // Scales the level's width in x to 4 units: a width of 20000 would give 0.0002.
    EXPECT_FLOAT_EQ(l.ZoneScaleX, 4.0f / (l.Max[0] - l.Min[0]));
    EXPECT_EQ(l.Begin, BeginLevel);
    EXPECT_NE(l.Load, nullptr);
    EXPECT_EQ(l.Terrain, nullptr);
  }
  // Colour parts are held as fractions of 255, so 32 reads about 0.125.
  EXPECT_FLOAT_EQ(LevelTable[6].Fog[1].Color[1], 32.0f / 255.0f);
  EXPECT_EQ(LevelTable[0].Reset, FakeReset);
  const LevelRecord &empty = LevelTable[5];
  EXPECT_EQ(empty.Begin, nullptr);
  EXPECT_EQ(empty.TerrainName[0], '\0');
  EXPECT_FLOAT_EQ(empty.Fog[0].Range, 0.0f);
}

// A level whose script is not built keeps its extent and names but no
// callbacks, and a switch there is refused like level 5.
TEST(GameLevelTable, LevelWithoutScriptHasNoCallbacksAndIsRefused) {
  ScriptRows scripts;
  // Clears each row first, so that the result does not depend on which level scripts are built in.
  for (int i = 0; i < LEVEL_SCRIPT_ROWS; i++) LevelScripts[i] = {};
  scripts.Fill(3);
  GAME_reset_level_state();
  InitLevelTable();
  // Leaves out 3, which has a script, and 5, which has no name to keep.
  for (int i : {0, 1, 2, 4, 6}) {
    const LevelRecord &l = LevelTable[i];
    EXPECT_NE(l.TerrainName[0], '\0') << i;
    EXPECT_EQ(l.Begin, nullptr) << i;
    EXPECT_EQ(l.Load, nullptr) << i;
    EXPECT_EQ(l.Reset, nullptr) << i;
  }
  krv_test::CaptureStreams quiet;
  game_test::StartTrace();
  EXPECT_EQ(SwitchLevel(0, 0), 0);
  game_test::StopTrace();
  EXPECT_EQ(CurrentLevel, -1);
  EXPECT_EQ(LevelLoadCount, 0);
  // Refused before anything is torn down.
  EXPECT_EQ(game_test::Find("ForceEffectPlay 8 0.0"), -1);
  quiet.Stop();
  EXPECT_NE(quiet.Err().find("there is no level 0"), std::string::npos);
  GAME_reset_level_state();
}

int calls_reset, calls_init, calls_load, calls_unload;
std::string order;
int FakeLoad() { order += "L"; calls_load++; return 0; }
int FakeUnload() { order += "U"; calls_unload++; return 0; }
int FakeReset() { order += "R"; calls_reset++; return 0; }
int FakeInit() { order += "I"; calls_init++; return 0; }

// Runs in <scratch>/bin beside <scratch>/track, where the levels' metatracks
// are looked for.
class LevelSwitch : public ::testing::Test {
 protected:
  // The rows are filled before InitLevelTable, which copies the callbacks. The letters and
  // counters are globals and would otherwise carry over from the test before.
  void SetUp() override {
    game_test::MakeDataDir(root_);
    ASSERT_EQ(chdir(root_.File("bin").c_str()), 0);
    GAME_reset_level_state();
    scripts_.Fill(0);
    scripts_.Fill(3);
    InitLevelTable();
    order.clear();
    calls_reset = calls_init = calls_load = calls_unload = 0;
  }
  void TearDown() override {
    for (int l = 0; l < GAME_LEVELS; l++) FreeLevelMetatracks(l);
    GAME_reset_level_state();
  }
  // Members are destroyed in reverse, so cwd_ leaves the scratch directory while root_ still
  // exists. cwd_ is also built before SetUp changes directory, which makes the saved path the
  // original one.
  krv_test::ScratchDir root_;
  game_test::CwdGuard cwd_;
  ScriptRows scripts_;
  krv_test::CaptureStreams quiet_;
};

TEST_F(LevelSwitch, FailedTracksStopBeforeResetAndInit) {
  // The length is given because the bytes begin with a zero, at which a plain C string would end
  // and leave the file empty.
  root_.Write("track/PRATRK00.mtk", std::string("\0\0\0\0\x09\0\0\0", 8));
  EXPECT_EQ(CurrentLevel, -1);
  EXPECT_EQ(SwitchLevel(0, 0), 0);
  EXPECT_EQ(CurrentLevel, 0);  // stays current
  EXPECT_EQ(order, "L");
  EXPECT_EQ(LevelTable[0].MetatrackCount, 0);
  EXPECT_EQ(LevelLoadCount, 0);
}

// The demo tree's tour of Prairie loads, and the switch runs on to the
// level's Reset and Init.
TEST_F(LevelSwitch, DemoTourLoadsAndTheSwitchCompletes) {
  std::vector<uint8_t> tour;
  DD_prairie_tour(&tour);
  root_.Write("track/PRATRK00.mtk", std::string(tour.begin(), tour.end()));
  EXPECT_EQ(SwitchLevel(0, 0), 1);
  EXPECT_EQ(order, "LRI");
  EXPECT_EQ(LevelTable[0].MetatrackCount, 1);
  EXPECT_EQ(LevelLoadCount, 1);
}

// With no file in the track directory the first switch completes, which makes level 0 current and
// loaded.
TEST_F(LevelSwitch, SameLevelAgainResetsAndInitialisesWithoutReloading) {
  SwitchLevel(0, 0);
  order.clear();
  EXPECT_EQ(SwitchLevel(0, 0), 1);
  EXPECT_EQ(order, "RI");
  // Only order was cleared, so this 1 is the load of the first switch.
  EXPECT_EQ(calls_load, 1);
  EXPECT_EQ(calls_unload, 0);
}

// The old level's unload must come before the new level's load, and the texture purge before its
// Begin. Tracing starts after the first switch, so the steps found belong to the second one.
TEST_F(LevelSwitch, AnotherLevelUnloadsTheCurrentOneFirst) {
  SwitchLevel(0, 0);
  order.clear();
  game_test::StartTrace();
  SwitchLevel(3, 0);
  game_test::StopTrace();
  EXPECT_EQ(order, "RULRI");  // Chicago has no metatracks: the switch completes
  EXPECT_EQ(CurrentLevel, 3);
  int purge = game_test::Find("PurgeLevelTextures");
  int begin = game_test::Find("level Begin");
  ASSERT_GE(purge, 0);
  // A Begin that never ran gives -1 and fails here too, since purge is at least 0.
  EXPECT_GT(begin, purge);
}

TEST_F(LevelSwitch, NoSuchLevelChangesNothing) {
  // 5 is the empty row. -1 equals CurrentLevel at this point, so it must be refused as out of
  // range and not taken for a switch to the same level.
  for (int level : {-1, 5, 7, 1000}) {
    EXPECT_EQ(SwitchLevel(level, 0), 0) << level;
    EXPECT_EQ(CurrentLevel, -1);
  }
  EXPECT_EQ(order, "");
}

TEST(GameLevelCommon, MissingJunkDirectoryIsFatal) {
  krv_test::ScratchDir root;
  game_test::CwdGuard cwd;
  ASSERT_EQ(chdir(root.Path().c_str()), 0);
  // Static, so that the lambda needs no capture and can be passed as a plain function. It starts
  // at 1 to show that the -1 came through the hook.
  static int status = 1;
  GAME_set_exit([](int s) { status = s; });
  krv_test::CaptureStreams cap;
  // The exit hook returns here instead of ending the process, so the call comes back and its 0 can
  // be checked.
  EXPECT_EQ(LoadCommonJunk(), 0);
  cap.Stop();
  GAME_set_exit(nullptr);
  EXPECT_EQ(status, -1);
  EXPECT_NE(cap.Out().find("Error in function LoadCommonJunk."), std::string::npos);
}

TEST(GameLevelCommon, CommonBankHasItsRowsAndIsRebuiltOnce) {
  EXPECT_EQ(LoadCommonBank(), 1);
  // The second call must not add the rows again: the count below stays 20, not 40.
  EXPECT_EQ(LoadCommonBank(), 1);
  int index = -1;
  CollisionBank *bank = BankFind("IJC_BANK", &index);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->Count, 20);
  EXPECT_STREQ(bank->Classes[19].Name, "NET_PLAYER");
  EXPECT_EQ(bank->Classes[19].Flags, 0x460009u);
  BankFreeAll();
}

TEST(GameLevelCommon, SnapshotLookups) {
  FreeTextureSnapshot();
  EXPECT_EQ(InTextureSnapshot("SKY"), 0);
  // A null name is accepted and counts as not found.
  EXPECT_EQ(InMaterialSnapshot(nullptr), 0);
  EXPECT_EQ(TextureSnapshotCount, 0);
}

std::vector<std::string> TextureNames() {
  std::vector<std::string> names;
  RX_Txr *t = nullptr;
  for (RX_txr_inq_first(&t); t; RX_txr_inq_next(t, &t)) {
    char name[RX_NAME_SIZE] = "";
    RX_txr_inq_name(t, name);
    names.push_back(name);
  }
  // Sorted so that the comparison does not depend on the order in which the library lists them.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MaterialNames() {
  std::vector<std::string> names;
  RX_Mtl *m = nullptr;
  for (RX_mtl_inq_first(&m); m; RX_mtl_inq_next(m, &m)) {
    char name[RX_NAME_SIZE] = "";
    RX_mtl_inq_name(m, name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the common load made stays; what the level made after the snapshot
// goes, including names that share their first characters with a kept one.
TEST(GameLevelCommon, PurgeFreesOnlyWhatCameAfterTheSnapshot) {
  // Textures need a graphics context: the software Glide board's.
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
  ASSERT_EQ(RXI_prl_init(), 0);
  RXI_fbf_init();
  RX_FBF *fbf = nullptr;
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, 640, 480), 0);
  RXI_txr_init();
  RXI_mtl_init();
  for (const char *name : {"ALPHA", "BRAVO"}) {
    RX_Txr *t = nullptr;
    ASSERT_EQ(RX_txr_create(&t), 0);
    RX_txr_set_name(t, name);
    RX_Mtl *m = nullptr;
    ASSERT_EQ(RX_mtl_create(&m), 0);
    RX_mtl_set_name(m, name);
  }
  // The dividing line of the test: the two names made so far are to stay, those made from here on
  // are to go.
  SnapshotTextures();
  SnapshotMaterials();
  EXPECT_EQ(TextureSnapshotCount, 2);
  EXPECT_EQ(InTextureSnapshot("ALPHA"), 1);
  // Asked before a texture of this name exists: a lookup that compared only the first five
  // characters would answer 1.
  EXPECT_EQ(InTextureSnapshot("ALPHA2"), 0);
  EXPECT_EQ(InMaterialSnapshot("BRAVO"), 1);
  // ALPHA2 extends a kept name and BR is the start of one, so a comparison cut to the length of
  // either name would keep one of them wrongly.
  for (const char *name : {"CHARLIE", "ALPHA2", "BR"}) {
    RX_Txr *t = nullptr;
    ASSERT_EQ(RX_txr_create(&t), 0);
    RX_txr_set_name(t, name);
    RX_Mtl *m = nullptr;
    ASSERT_EQ(RX_mtl_create(&m), 0);
    RX_mtl_set_name(m, name);
  }
  PurgeLevelTextures();
  PurgeLevelMaterials();
  const std::vector<std::string> kept = {"ALPHA", "BRAVO"};
  // Of ALPHA, ALPHA2, BR, BRAVO and CHARLIE the first and fourth remain.
  EXPECT_EQ(TextureNames(), kept);
  EXPECT_EQ(MaterialNames(), kept);
  // The snapshots, objects and board are global state that later tests would see. Textures and
  // materials are freed before the frame buffer, and the library is shut down after them.
  FreeTextureSnapshot();
  FreeMaterialSnapshot();
  RX_txr_free_all();
  RX_mtl_free_all();
  RXI_fbf_free_all();
  RXP_prl_library_shutdown();
  KRV_glide_reset();
  RXI_env_reset();
}

}  // namespace
