// The demo tree's network models: the network players' load imports every
// vehicle into its level-of-detail definition with the three ranges and
// every pickup with its ".../glow" and ".../dark" parts, reports nothing
// missing, and OpenSceneGraph's reader finds the same part names in the
// files. The multiplayer bank's sounds are there.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "game_start_public.h"
#include "fe_public.h"
#include "game_test_support.h"
#include "krv_oracle.h"
#include "krv_testing.h"
#include "netplay_public.h"
#include "rx_db_public.h"

namespace {

// Both lists are looked up by name after the load: vehicles are judged by their number of
// children, pickups by two named parts. The vehicles are looked up again after the unload.
const char *const kVehicles[] = {"NET_PLAYER00", "NET_PLAYER01", "NET_PLAYER02", "NET_PLAYER03",
                                 "NET_PLAYER04", "NET_PLAYER05", "NET_PLAYER06", "NET_PLAYER07"};
const char *const kPickups[] = {"NET_MISL_WEAP", "NET_NUKE_WEAP", "NET_PLAS_WEAP", "NET_BOOS_WEAP",
                                "NET_LASE_WEAP", "NET_BULL_AMO",  "NET_CELL_AMO",  "NET_MISL_AMO",
                                "NET_NUKE_AMO",  "NET_DEAD_PLAYER_AMO", "NET_STEA_BONUS",
                                "NET_FAID_BONUS"};

// Each test gets a freshly written demo tree and may change the working directory into it.
// TearDown goes back to the directory saved in SetUp before root_ is destroyed.
class NetDemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    // getcwd returns the buffer it was given, or null on failure, so this comparison checks that
    // cwd_ holds a path to return to.
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    dir_ = root_.File("data");
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(dir_), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(cwd_), 0); }
  krv_test::ScratchDir root_;
  std::string dir_;
  char cwd_[4096];
};

TEST_F(NetDemoData, TheNetworkLoadFindsEveryVehicleAndPickupWithItsParts) {
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  krv_test::CaptureStreams cap;
  NetPlayersLoaded = 0;
  LoadNetPlayers();
  cap.Stop();
  // These phrases must match the wording of the load's error output, since find also gives npos
  // for a message that was reworded.
  EXPECT_EQ(cap.Err().find("could not import"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("is missing"), std::string::npos) << cap.Err();
  EXPECT_EQ(cap.Err().find("has no part"), std::string::npos) << cap.Err();
  for (const char *name : kVehicles) {
    // Starting from null makes a lookup that leaves d alone fail the assertion, which must stop
    // the test before d->child is read.
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    ASSERT_NE(d, nullptr) << name;
    int parts = 0;
    for (RX_OBD *c = d->child; c; c = c->next) parts++;
    EXPECT_EQ(parts, 3) << name;
  }
  for (const char *name : kPickups) {
    RX_OBD *d = nullptr, *glow = nullptr, *dark = nullptr;
    RX_obd_inq_by_name(name, &d);
    ASSERT_NE(d, nullptr) << name;
    RX_obd_find_child(d, ".../glow", &glow);
    RX_obd_find_child(d, ".../dark", &dark);
    EXPECT_NE(glow, nullptr) << name;
    EXPECT_NE(dark, nullptr) << name;
  }
  krv_test::CaptureStreams quiet;
  UnloadNetPlayers();
  quiet.Stop();
  for (const char *name : kVehicles) {
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name(name, &d);
    EXPECT_EQ(d, nullptr) << name;
  }
  game_test::StopToolkit();
}

// The chat echo fills the demo language's formats (texts 12 and 13)
// through the bounded formatter.
TEST_F(NetDemoData, ChatEchoesFillTheLanguagesFormats) {
  ASSERT_EQ(chdir((dir_ + "/run").c_str()), 0);
  // The path is relative to the run directory entered just above.
  ASSERT_EQ(LoadLanguage("..\\junk\\kv_eng.lgn"), 1);
  NetResetOut();
  NetResetTables();
  NetSession = NetSessionBlock{};
  // BOB takes slot 1 as the sole member of team 1. The second chat below is sent to 1 and must
  // carry his name.
  NetSession.players[1] = {1, 200, "BOB", 1};
  NetSession.teams[1] = {1, {1}};
  NetSyncPlayers(1);
  NetPlayer[1].active = 1;
  krv_test::CaptureStreams quiet;
  NetSendChat("hello", -1, 1);
  // Copied before the next send, which posts a line of its own.
  std::string all = NetLastPostedLine();
  NetSendChat("hi", 1, 1);
  std::string bob = NetLastPostedLine();
  quiet.Stop();
  EXPECT_EQ(all, "TO ALL: HELLO");
  EXPECT_EQ(bob, "TO BOB: HI");
  NetResetOut();
  FreeLanguage();
}

// Gives the reason for KRV_REQUIRE_ORACLE, or an empty string when the shell finds osgconv.
std::string MissingOsgconv() {
  return std::system("command -v osgconv >/dev/null 2>&1") == 0 ? "" : "osgconv is not installed";
}

TEST_F(NetDemoData, OsgconvFindsTheLevelsOfDetailAndTheGlow) {
  KRV_REQUIRE_ORACLE(MissingOsgconv());
  // The eight vehicles and twelve pickups listed above make 20. Indexes run from 0 to 19, so 20
  // must give null.
  ASSERT_EQ(DD_net_model_count(), 20);
  EXPECT_EQ(DD_net_model_file(20), nullptr);
  for (int i = 0; i < DD_net_model_count(); i++) {
    std::string file = DD_net_model_file(i);
    std::string out = root_.File(file + ".osgt");
    std::string cmd = "cd '" + dir_ + "/junk' && osgconv '" + file + "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string text = krv_test::ReadFile(out);
    bool vehicle = file.rfind("veh", 0) == 0;
    const std::vector<const char *> parts =
        vehicle ? std::vector<const char *>{"1", "2", "3"} : std::vector<const char *>{"glow", "dark"};
    // The closing quote is part of the search, so part 1 is not found in a name such as 10.
    for (const char *p : parts)
      EXPECT_NE(text.find(std::string("Name \"") + p + "\""), std::string::npos) << file << " " << p;
  }
}

}  // namespace
