/*
 * Runs the shared-model load and unload from a scratch directory that holds no model files, so the
 * checks are on the sequence of steps, the result codes and the definitions and textures left
 * behind. The fixture starts the toolkit, hooks Record into the game's trace and moves into the
 * scratch bin directory. Tests then read the recorded steps and inspect the toolkit through Find
 * and Children. The level-of-detail tests build small trees with Define instead of importing
 * files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "g_common.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"

namespace {

// Record is handed over as a plain function with no context argument, so the log it fills has to
// live at namespace scope.
std::vector<std::string> steps;
void Record(const char *step) { steps.push_back(step); }

// Opening and closing at once yields an empty definition, which is enough for tests that only look
// at names and links.
RX_OBD *Define(const char *name, RX_OBD *parent = nullptr) {
  RX_OBD *d = nullptr;
  RX_obd_open(name, &d);
  RX_obd_close(d);
  if (parent) RX_obd_attach_child(parent, d);
  return d;
}

// The pointer starts as null, so a lookup that writes nothing for an unknown name still reads as
// not found.
RX_OBD *Find(const char *name) {
  RX_OBD *d = nullptr;
  RX_obd_inq_by_name(name, &d);
  return d;
}

// Lists direct children only, in sibling order. A null definition gives an empty list, so a failed
// Find shows up in the caller's size check instead of as a crash.
std::vector<RX_OBD *> Children(RX_OBD *d) {
  std::vector<RX_OBD *> out;
  for (RX_OBD *c = d ? d->child : nullptr; c; c = c->next) out.push_back(c);
  return out;
}

class CommonLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    steps.clear();
    GAME_set_trace(Record);
    mkdir(root_.File("bin").c_str(), 0755);
    mkdir(root_.File("junk").c_str(), 0755);
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(root_.File("bin").c_str()), 0);
    // While this flag is set LoadNetPlayers does no work, so a value left by another test would
    // hide the load.
    NetPlayersLoaded = 0;
  }
  void TearDown() override {
    GAME_set_trace(nullptr);
    NetPlayersLoaded = 0;
    // The working directory belongs to the whole process, so it is restored for whatever test runs
    // next.
    EXPECT_EQ(chdir(cwd_), 0);
    game_test::StopToolkit();
  }
  int Count(const std::string &step) {
    int n = 0;
    for (const std::string &s : steps) n += s == step;
    return n;
  }
  krv_test::ScratchDir root_;
  char cwd_[4096];
  krv_test::CaptureStreams quiet_;
};

// Every step of the common load runs, in order, even when the models are
// missing; without the player model the load reports failure, and the
// unload frees what was made.
TEST_F(CommonLoad, EveryStepInOrderAndFailureWithoutThePlayer) {
  // The weapons' two SGI textures, written by ImageMagick.
  for (const char *name : {"rx_trail.rgb", "rx_smoke.rgb"}) {
    std::string cmd = "convert -size 8x8 xc:gray50 sgi:" + root_.File(std::string("junk/") + name);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  EXPECT_EQ(LoadCommonJunk(), 0);
  // A result of 0 does not mean that nothing was loaded: the weapon textures are held until
  // UnloadCommonJunk, so the unload is needed after a failed load too.
  for (const char *name : {WEAPON_TRAIL_TEXTURE, WEAPON_SMOKE_TEXTURE}) {
    RX_Txr *t = nullptr;
    RX_txr_inq_by_name(name, &t);
    EXPECT_NE(t, nullptr) << name;
  }
  const char *const order[] = {
      "LoadCommonJunk", "LoadWeapons", "ImportTank", "LoadExplosionAnims", "ImportF22",
      "ImportHeli", "LoadPatriot", "ImportParabola", "LoadKorvate", "LoadFsmExplosion",
      "ImportVehicleA", "LoadCountDownDigits", "ImportBurn", "HallOfFameLoad", "LoadOptions",
      "InitFontGlyphs", "ImportHudModel", "ImportPortals", "ImportPlayerModel"};
  // The index only moves forward, so extra steps between the listed ones are accepted but a swap
  // is not. With steps A, X, B the order A, B stops at 0 and 2; the order B, A stops at 2, then
  // runs to 3, the size, and fails.
  size_t at = 0;
  for (const char *step : order) {
    while (at < steps.size() && steps[at] != step) at++;
    ASSERT_LT(at, steps.size()) << step << " missing or out of order";
  }
  // The flat definitions and the empty trail exist all the same.
  for (const char *name : {"GLASS_B", "LASER_H", "PLASMA_H", "TRL"})
    EXPECT_NE(Find(name), nullptr) << name;
  quiet_.Stop();
  EXPECT_NE(quiet_.Err().find("could not import file=racep.flt name=PLAYER"), std::string::npos);
  EXPECT_EQ(UnloadCommonJunk(), 0);
  for (const char *name : {"GLASS_B", "LASER_H", "PLASMA_H", "TRL"})
    EXPECT_EQ(Find(name), nullptr) << name;
  for (const char *name : {WEAPON_TRAIL_TEXTURE, WEAPON_SMOKE_TEXTURE}) {
    RX_Txr *t = nullptr;
    RX_txr_inq_by_name(name, &t);
    EXPECT_EQ(t, nullptr) << name;
  }
}

// A detailed model with a simpler ".../box" becomes a two-level
// definition: the model near, the box (renamed for the Korvate) far.
TEST_F(CommonLoad, LevelOfDetailFromTheBox) {
  // The call below names only KORVATE; the detailed model is found under that name plus _HIGH. The
  // box sits two levels down, so a search of direct children would miss it.
  RX_OBD *high = Define("KORVATE_HIGH");
  RX_OBD *body = Define("body", high);
  Define("box", body);
  ASSERT_EQ(GAME_lod_from_box("KORVATE", 15000, 45000, "mov2"), 1);
  RX_OBD *lod = Find("KORVATE");
  ASSERT_NE(lod, nullptr);
  std::vector<RX_OBD *> kids = Children(lod);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0], high);
  EXPECT_STREQ(kids[1]->name, "mov2");
  EXPECT_FLOAT_EQ(kids[0]->lod_near, 0);
  EXPECT_FLOAT_EQ(kids[0]->lod_far, 15000);
  // The far level starts at the distance where the near one ends, 15000, so no distance below
  // 45000 is left without a model.
  EXPECT_FLOAT_EQ(kids[1]->lod_near, 15000);
  EXPECT_FLOAT_EQ(kids[1]->lod_far, 45000);
  EXPECT_EQ(kids[0]->lod_state, 1);
  EXPECT_EQ(kids[1]->lod_state, 1);
  EXPECT_EQ(lod->draw_all_children, 0);
  EXPECT_TRUE(Children(body).empty());  // the box left the model
  // With no NOTHING_HIGH to start from the call returns 0, and it must not leave an empty parent
  // definition behind.
  EXPECT_EQ(GAME_lod_from_box("NOTHING", 1, 2, nullptr), 0);
  EXPECT_EQ(Find("NOTHING"), nullptr);
}

TEST_F(CommonLoad, NetPlayerLodHasTheThreeRanges) {
  RX_OBD *model = Define("NVEH00");
  RX_OBD *parts[3] = {Define("1", model), Define("2", model), Define("3", model)};
  ASSERT_EQ(MakeNetPlayerLod("NVEH00", "NET_PLAYER00", 1), 0);
  EXPECT_EQ(Find("NVEH00"), nullptr);  // the source went
  std::vector<RX_OBD *> kids = Children(Find("NET_PLAYER00"));
  ASSERT_EQ(kids.size(), 3u);
  const float ranges[3][2] = {{0, 3000}, {3000, 24000}, {24000, 1000000}};
  for (int i = 0; i < 3; i++) {
    // Comparing pointers shows that the parts themselves were moved under the new parent, which is
    // how they outlive the freed source model.
    EXPECT_EQ(kids[size_t(i)], parts[i]);
    EXPECT_FLOAT_EQ(kids[size_t(i)]->lod_near, ranges[i][0]);
    EXPECT_FLOAT_EQ(kids[size_t(i)]->lod_far, ranges[i][1]);
    EXPECT_EQ(kids[size_t(i)]->lod_state, 1);
  }
  // Without free-source the model stays; a missing model is reported.
  RX_OBD *keep = Define("NVEH01");
  // Only part 1 exists here, yet the call below returns 0: absent parts 2 and 3 do not count as a
  // failure.
  Define("1", keep);
  EXPECT_EQ(MakeNetPlayerLod("NVEH01", "NET_PLAYER01", 0), 0);
  EXPECT_EQ(Find("NVEH01"), keep);
  EXPECT_EQ(MakeNetPlayerLod("NVEH09", "NET_PLAYER09", 1), -1);
}

TEST_F(CommonLoad, NetPlayersLoadOnceAndUnload) {
  EXPECT_EQ(LoadNetPlayers(), 0);
  EXPECT_EQ(LoadNetPlayers(), 0);
  EXPECT_EQ(NetPlayersLoaded, 1);
  EXPECT_EQ(Count("LoadNetPlayers"), 1);
  EXPECT_EQ(Count("LoadNuke"), 1);
  // Each vehicle's definition exists, empty without its model file.
  EXPECT_NE(Find("NET_PLAYER05"), nullptr);
  EXPECT_EQ(UnloadNetPlayers(), 1);
  EXPECT_EQ(NetPlayersLoaded, 0);
  EXPECT_EQ(Find("NET_PLAYER05"), nullptr);
  // Unloading when nothing is loaded also returns 1, so callers need not check the flag first.
  EXPECT_EQ(UnloadNetPlayers(), 1);
  // Definitions already there are not made again.
  Define("NET_PLAYER00");
  // Emptying the log limits the count below to the next load. NET_PLAYER00 alone is enough to skip
  // the work, and the flag is still set to 1.
  steps.clear();
  EXPECT_EQ(LoadNetPlayers(), 0);
  EXPECT_EQ(Count("LoadNuke"), 0);
  EXPECT_EQ(NetPlayersLoaded, 1);
  UnloadNetPlayers();
}

}  // namespace
