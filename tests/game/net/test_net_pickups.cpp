// Network pickups: the replacement of switched-off weapons, what each kind
// gives and says, taking one (records 14 and 22) and its return after the
// bonus interval, the dead player's ammunition, the animation, and hostile
// pickup records. A test level of its own places the pickups on the demo
// tree's models.

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_items.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/chicago/chicago_local.h"
#include "levels/water/water_local.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"

namespace {

std::vector<std::vector<uint8_t>> pending() {
  std::vector<std::vector<uint8_t>> out;
  size_t pos = 0;
  NetRecordView v;
  while (NetNextRecord(NetOutBuffer, NetOutPending, &pos, &v)) out.emplace_back(v.rec, v.rec + v.size);
  return out;
}

std::vector<uint8_t> first_of(uint8_t type) {
  for (const auto &r : pending())
    if (r[0] == type) return r;
  return {};
}

// The lines the network message window got, from the output.
std::vector<std::string> posted(const std::string &out) {
  std::vector<std::string> lines;
  const std::string mark = "Krovane: net message: ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    size_t end = out.find('\n', at);
    lines.push_back(out.substr(at + mark.size(), end - at - mark.size()));
  }
  return lines;
}

LRESULT Quiet(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct Replacement {
  uint32_t weapons;  // the settings' bits besides the gun
  int kind;
  const char *name;
  int result;
};

TEST(NetPickupNames, SwitchedOffWeaponsGiveWayInTurn) {
  const Replacement cases[] = {
      // Missiles, plasma and laser off, nukes on.
      {0x8, 1, "NET_NUKE_WEAP", 4},
      // Every weapon off: the bullets.
      {0, 1, "NET_BULL_AMO", 13},
      {0, 3, "NET_BULL_AMO", 13},
      {0, 10, "NET_BULL_AMO", 13},
      // Enabled ones and the other kinds stay.
      {0x1, 1, "KEEP", 1},
      {0, 13, "KEEP", 13},
      {0, 20, "KEEP", 20},
      {0, 5, "KEEP", 5},
  };
  for (const Replacement &c : cases) {
    NetSettings.weapons = 0x10000 | c.weapons;
    NetPickups(nullptr, 0, 0);
    char name[32] = "KEEP";
    EXPECT_EQ(NetPickups(name, sizeof name, c.kind), c.result) << c.kind;
    EXPECT_STREQ(name, c.name) << c.kind;
  }
  // Missile and nuke off: weapons cycle plasma, laser; ammunition the
  // bullets, then the plasma cells; one turn counter for both.
  NetSettings.weapons = 0x10000 | 0x10 | 0x20000;
  NetPickups(nullptr, 0, 0);
  const struct {
    int kind;
    const char *name;
  } turn[] = {{1, "NET_PLAS_WEAP"}, {4, "NET_LASE_WEAP"}, {10, "NET_BULL_AMO"},
              {12, "NET_CELL_AMO"}, {1, "NET_PLAS_WEAP"}, {10, "NET_CELL_AMO"}};
  for (auto t : turn) {
    char name[32] = "";
    NetPickups(name, sizeof name, t.kind);
    EXPECT_STREQ(name, t.name);
  }
  // Every weapon on except the missile: the order missile, plasma, laser, nuke.
  NetSettings.weapons = 0x10000 | 0x10 | 0x20000 | 0x8;
  NetPickups(nullptr, 0, 0);
  const char *order[] = {"NET_PLAS_WEAP", "NET_LASE_WEAP", "NET_NUKE_WEAP", "NET_PLAS_WEAP"};
  for (const char *want : order) {
    char name[32] = "";
    NetPickups(name, sizeof name, 1);
    EXPECT_STREQ(name, want);
  }
}

class NetPickupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new krv_test::ScratchDir;
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(root_->File("data")), 0);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(root_->File("data/run").c_str()), 0);
    ASSERT_EQ(LoadLanguage("../junk/kv_eng.lgn"), 1);
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    NetPlayersLoaded = 0;
    {
      krv_test::CaptureStreams quiet;
      LoadNetPlayers();
    }
    gpDirectPlay3A = nullptr;
    NetResetOut();
    NetResetTables();
    NetResetPickups();
    NetSession = NetSessionBlock{};
    NetSettings = NetSettingsRec{};
    NetSettings.weapons = 0xFFFFFFFF;
    NetSettings.bonus = 15.0f;
    NetPickups(nullptr, 0, 0);
    NetInstallGameHooks();
    NetLocalId = 100;
    NetIsHost = 1;
    NetGameActive = 1;
    NetPickupMessages = 1;
    GameClock = PreviousGameClock = 10.0f;
    MissionStartTime = 0.0f;
    CurrentLevel = -1;  // no level's spawn points or teleports unless a test places them
    PlayerState = PlayerStateRecord{};
    for (int k = 0; k < PLAYER_AMMO_KINDS; k++) PlayerState.AmmoLimit[k] = 100;
    PlayerState.MaxEnergy = 1000;
    PlayerState.Energy = 1000;
    PlayerState.Position[1] = 1e6f;  // far from everything
    NetSession.players[0] = NetSessionPlayer{2, 100, "ANN", 0};
    NetSession.players[1] = NetSessionPlayer{1, 200, "BOB", 1};
    NetSession.teams[0] = NetTeamList{1, {0}};
    NetSession.teams[1] = NetTeamList{1, {1}};
    NetSession.local_state = 2;
    NetSyncPlayers(1);
    NetSyncPlayers(0);
    NetForgetClaims();
  }
  void TearDown() override {
    ClearTriggers();
    NetResetPickups();
    ResetLevelScene();
    UnloadNetPlayers();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    game_test::StopToolkit();
    NetGameActive = 0;
    NetLocalId = 0;
    NetResetOut();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  // Walks the player onto the pickup and lets the triggers run once.
  void touch(RX_OBI *obi) {
    float pos[3];
    RX_obi_inq_position(obi, pos);
    std::memcpy(PlayerState.Position, pos, sizeof pos);
    UpdateTriggers();
    PlayerState.Position[1] = 1e6f;
  }
  // A position record from another player: where he says he is.
  static void pose_of(DPID from, float x, float y, float z) {
    uint8_t msg[32] = {28, NET_REC_POSITION};
    const float p[3] = {x, y, z};
    std::memcpy(msg + 5, p, sizeof p);
    NetHandleMessage(from, msg, 29);
  }
  void run_to(float clock) {
    PreviousGameClock = GameClock;
    GameClock = clock;
    UpdateTriggers();
  }
  RX_OBI *place(int index, int kind, const char *name = "NET_BULL_AMO") {
    const float pos[3] = {1000.0f * float(index), 50.0f, 0.0f}, rot[3] = {0, 0, 0};
    return CreateNetPickup(name, index, pos, rot, OnNetPickup, kind);
  }
  static krv_test::ScratchDir *root_;
  char cwd_[4096];
};

krv_test::ScratchDir *NetPickupsTest::root_;

struct GainCase {
  int kind;
  int ammo;        // -1 none
  int before;      // the count before (limit 100)
  int after;
  int item;        // the bit that comes with it (0 none)
  bool owned;      // the item is owned before
  int taken;       // 0 taken, 1 stays
  std::vector<std::string> texts;
};

TEST_F(NetPickupsTest, EveryKindsGainAndTextsAsATable) {
  const GainCase cases[] = {
      {1, PLAYER_AMMO_MISSILES, 0, 10, ITEM_MISSILE, false, 0, {"MISSILE LAUNCHER", "NEW WEAPON"}},
      {1, PLAYER_AMMO_MISSILES, 95, 100, ITEM_MISSILE, true, 0, {"MISSILE LAUNCHER"}},
      {1, PLAYER_AMMO_MISSILES, 100, 100, ITEM_MISSILE, true, 1, {}},
      {2, PLAYER_AMMO_PLASMA, 0, 40, ITEM_PLASMA, false, 0, {"PLASMA GUN", "NEW WEAPON"}},
      {3, -1, 0, 0, ITEM_LASER, false, 0, {"LASER", "NEW ITEM"}},
      {3, -1, 0, 0, ITEM_LASER, true, 1, {}},
      {4, PLAYER_AMMO_NUKES, 0, 2, ITEM_NUKE, false, 0, {"NUKE LAUNCHER", "NEW WEAPON"}},
      {5, -1, 0, 0, ITEM_BOOST, false, 0, {"BOOSTER", "NEW ITEM"}},
      {10, PLAYER_AMMO_MISSILES, 3, 13, 0, false, 0, {"MISSILES"}},
      {11, PLAYER_AMMO_PLASMA, 70, 100, 0, false, 0, {"PLASMA CELLS"}},
      {12, PLAYER_AMMO_NUKES, 1, 3, 0, false, 0, {"NUKES"}},
      {13, PLAYER_AMMO_BULLETS, 50, 80, 0, false, 0, {"BULLETS"}},
      {13, PLAYER_AMMO_BULLETS, 100, 100, 0, false, 1, {}},  // a full count leaves it
      {21, PLAYER_AMMO_BUOYS, 0, 1, ITEM_BUOY, false, 0, {"BUOY", "NEW ITEM"}},
      {21, PLAYER_AMMO_BUOYS, 100, 100, ITEM_BUOY, true, 1, {}},
      {99, -1, 0, 0, 0, false, 1, {}},
  };
  for (const GainCase &c : cases) {
    SCOPED_TRACE(c.kind * 1000 + c.before);
    NetResetOut();
    PlayerState.OwnedItems = ITEM_GUN | (c.owned ? c.item : 0);
    if (c.ammo >= 0) PlayerState.Ammo[c.ammo] = c.before;
    TriggerRecord t{};
    t.User[0] = uint32_t(c.kind);
    t.User[1] = 17;
    krv_test::CaptureStreams cap;
    EXPECT_EQ(OnNetPickup(&t, 0), c.taken);
    cap.Stop();
    EXPECT_EQ(posted(cap.Out()), c.texts);
    if (c.ammo >= 0) { EXPECT_EQ(PlayerState.Ammo[c.ammo], c.after); }
    if (c.item) { EXPECT_NE(PlayerState.OwnedItems & c.item, 0); }
    std::vector<uint8_t> rec = first_of(NET_REC_PICKUP_TAKEN);
    if (c.taken == 0) {
      ASSERT_EQ(rec.size(), 4u);
      EXPECT_EQ(NetGet16(rec.data() + 2), 17);
    } else {
      EXPECT_TRUE(rec.empty());
    }
  }
}

TEST_F(NetPickupsTest, EnergySendsTheNewPercentage) {
  PlayerState.Energy = 200;
  TriggerRecord t{};
  t.User[0] = NET_PICKUP_ENERGY;
  EXPECT_EQ(OnNetPickup(&t, 0), 0);
  EXPECT_EQ(PlayerState.Energy, 850);
  std::vector<uint8_t> rec = first_of(NET_REC_ENERGY);
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(int8_t(rec[1]), 85);
  PlayerState.Energy = 1000;
  EXPECT_EQ(OnNetPickup(&t, 0), 1);  // full: it stays
}

TEST_F(NetPickupsTest, ATakenPickupReturnsAfterTheBonusInterval) {
  for (float bonus : {30.0f, 15.0f, 5.0f}) {
    SCOPED_TRACE(bonus);
    NetSettings.bonus = bonus;
    GameClock = PreviousGameClock = 10.0f;
    RX_OBI *obi = place(3, NET_PICKUP_BULLETS);
    ASSERT_NE(obi, nullptr);
    ASSERT_TRUE(NetPickupPresent(3));
    touch(obi);
    EXPECT_FALSE(NetPickupPresent(3));
    EXPECT_EQ(NetPickupInstance(3), nullptr);
    run_to(10.0f + bonus - 0.1f);
    EXPECT_FALSE(NetPickupPresent(3));
    run_to(10.0f + bonus + 0.1f);
    EXPECT_TRUE(NetPickupPresent(3));
    RX_OBI *back = NetPickupInstance(3);
    ASSERT_NE(back, nullptr);
    float pos[3];
    RX_obi_inq_position(back, pos);
    EXPECT_EQ(pos[0], 3000.0f);
    // Gone again for the next round.
    ASSERT_EQ(NetPickupTakenBy(nullptr, 3), 1);
    ClearTriggers();
  }
}

TEST_F(NetPickupsTest, APickupTakenElsewhereVanishesHereAndReturns) {
  RX_OBI *obi = place(249, NET_PICKUP_BULLETS);
  ASSERT_NE(obi, nullptr);
  uint8_t msg[8] = {4, NET_REC_PICKUP_TAKEN, 0, 249, 0};
  pose_of(200, 249000.0f, 50.0f, 0.0f);  // BOB is there
  NetHandleMessage(200, msg, 5);
  EXPECT_FALSE(NetPickupPresent(249));
  run_to(10.0f + 15.0f + 0.1f);
  EXPECT_TRUE(NetPickupPresent(249));
}

TEST_F(NetPickupsTest, IndexesOutsideTheTableAreRefused) {
  EXPECT_EQ(place(250, NET_PICKUP_BULLETS), nullptr);
  EXPECT_EQ(place(-1, NET_PICKUP_BULLETS), nullptr);
  ASSERT_NE(place(0, NET_PICKUP_BULLETS), nullptr);
  int triggers = TriggerCount;
  for (int index : {250, 251, 1000, 32767, 65535}) {
    uint8_t msg[8] = {4, NET_REC_PICKUP_TAKEN, 0, uint8_t(index), uint8_t(index >> 8)};
    NetHandleMessage(200, msg, 5);
  }
  EXPECT_TRUE(NetPickupPresent(0));
  EXPECT_EQ(TriggerCount, triggers);
}

TEST_F(NetPickupsTest, APickupWhoseTriggerWentIsRemovedWithoutReturning) {
  RX_OBI *obi = place(5, NET_PICKUP_BULLETS);
  ASSERT_NE(obi, nullptr);
  ClearTriggers();
  EXPECT_EQ(NetPickupTakenBy(nullptr, 5), 1);
  EXPECT_FALSE(NetPickupPresent(5));
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(NetPickupsTest, NineBulletsDropAPickupWorthFour) {
  PlayerState.Ammo[PLAYER_AMMO_BULLETS] = 9;
  PlayerState.Position[0] = 77.0f;
  EXPECT_EQ(NetSendDeadAmmo(), 1);
  std::vector<uint8_t> rec = first_of(NET_REC_DEAD_AMMO);
  ASSERT_EQ(rec.size(), NET_DEAD_AMMO_BYTES);
  EXPECT_EQ(rec[1], 0);  // the local entry
  EXPECT_EQ(NetGet32(rec.data() + 4), 100u);
  EXPECT_EQ(rec[8], 4);
  EXPECT_EQ(rec[9] | rec[10] | rec[11], 0);
  EXPECT_EQ(NetGetFloat(rec.data() + 12), 77.0f);
  int index;
  DPID owner;
  RX_OBI *obi;
  ASSERT_EQ(NetDeadAmmoEntry(0, &index, &owner, &obi), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(owner, 100u);
  ASSERT_NE(obi, nullptr);
  // Another player takes it: record 22 removes it here.
  pose_of(200, 77.0f, 0.0f, 0.0f);
  uint8_t msg[12] = {8, NET_REC_PICKUP_VALUE, 0, 0, 0, 100, 0, 0, 0};
  NetHandleMessage(200, msg, 9);
  EXPECT_EQ(NetDeadAmmoEntry(0, nullptr, nullptr, nullptr), 0);
  // Nothing carried: nothing dropped.
  NetResetOut();
  PlayerState.Ammo[PLAYER_AMMO_BULLETS] = 1;
  EXPECT_EQ(NetSendDeadAmmo(), 0);
  EXPECT_TRUE(first_of(NET_REC_DEAD_AMMO).empty());
}

// A player takes what he touches: a claim from afar waits a moment for a
// pose that shows him there, and is refused when none comes; one message
// claiming every pickup takes none of them.
TEST_F(NetPickupsTest, APickupClaimedFromAfarIsTakenOnlyOnceTheClaimerIsThere) {
  const int placed[] = {0, 10, 20, 30, 40, 50};  // 10000 apart
  for (int i : placed) ASSERT_NE(place(i, NET_PICKUP_BULLETS), nullptr);
  pose_of(200, 5000.0f, 50.0f, 0.0f);  // 5000 from pickups 0 and 10
  std::vector<uint8_t> all;
  for (int i = 0; i < NET_PICKUPS; i++) {
    const uint8_t rec[5] = {4, NET_REC_PICKUP_TAKEN, 0, uint8_t(i), uint8_t(i >> 8)};
    all.insert(all.end(), rec, rec + 5);
  }
  all.insert(all.end(), 3, 0);
  NetHandleMessage(200, all.data(), all.size() - 3);
  for (int i : placed) EXPECT_TRUE(NetPickupPresent(i)) << i;
  // He comes to pickup 10 within the wait: that one goes.
  GameClock = 11.0f;
  pose_of(200, 10500.0f, 50.0f, 0.0f);
  EXPECT_FALSE(NetPickupPresent(10));
  EXPECT_TRUE(NetPickupPresent(20));
  EXPECT_TRUE(NetPickupPresent(30));
  // Past the wait the other claims are refused: his later visit takes nothing.
  GameClock = 13.0f;
  pose_of(200, 60000.0f, 50.0f, 0.0f);
  pose_of(200, 30000.0f, 50.0f, 0.0f);
  EXPECT_TRUE(NetPickupPresent(30));
  EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], 5u);  // two past the waiting room, three too late
}

// A pose sent with the claim proves nothing: the claim is measured from
// where the claimer was before its message, and he cannot have come from
// there in the time the claim waits.
TEST_F(NetPickupsTest, AClaimWithAPoseOnThePickupInItsOwnMessageIsRefused) {
  ASSERT_NE(place(30, NET_PICKUP_BULLETS), nullptr);  // at x 30000
  pose_of(200, -90000.0f, 50.0f, 0.0f);
  uint8_t msg[64] = {28, NET_REC_POSITION};
  const float at[3] = {30000.0f, 50.0f, 0.0f};
  std::memcpy(msg + 5, at, sizeof at);
  const uint8_t claim[5] = {4, NET_REC_PICKUP_TAKEN, 0, 30, 0};
  std::memcpy(msg + 29, claim, sizeof claim);
  NetHandleMessage(200, msg, 34);
  EXPECT_TRUE(NetPickupPresent(30));
  // His poses stay on it: the claim waits, and the way from -90000 is
  // longer than the wait lets him drive.
  for (float t = 10.5f; t < 12.1f; t += 0.5f) {
    GameClock = t;
    pose_of(200, 30000.0f, 50.0f, 0.0f);
    EXPECT_TRUE(NetPickupPresent(30)) << t;
  }
  EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], 1u);
  // A claim from where he now is (an earlier message put him there) holds.
  const uint8_t again[8] = {4, NET_REC_PICKUP_TAKEN, 0, 30, 0};
  NetHandleMessage(200, again, 5);
  EXPECT_FALSE(NetPickupPresent(30));
}

// A slow machine reads a fast driver's messages together: the pose before
// the claim, then the claim with the pose on the pickup, all at one time
// here. By his next pose he has driven on past the pickup; the claim holds
// once the time since lets him have come from where he was, as it would
// have had the messages come apart.
TEST_F(NetPickupsTest, AClaimReadTogetherWithTheEarlierPoseHoldsOnceHeCouldHaveComeThere) {
  ASSERT_NE(place(30, NET_PICKUP_BULLETS), nullptr);  // at x 30000
  pose_of(200, 24000.0f, 50.0f, 0.0f);                 // 6000 short of it
  uint8_t msg[64] = {4, NET_REC_PICKUP_TAKEN, 0, 30, 0, 28, NET_REC_POSITION};
  const float on[3] = {30500.0f, 50.0f, 0.0f};
  std::memcpy(msg + 10, on, sizeof on);
  NetHandleMessage(200, msg, 34);
  EXPECT_TRUE(NetPickupPresent(30));  // 6000 cannot be driven in no time
  GameClock = 10.5f;                  // 4100 at top speed, with the reach: enough
  pose_of(200, 36000.0f, 50.0f, 0.0f);
  EXPECT_FALSE(NetPickupPresent(30));
  EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], 0u);
}

// A claim counts only when the vehicle, at its top speed with the boost,
// could have come to the pickup from the claimer's pose before it, in the
// time between the two: a silence gives him no more than that time's way.
TEST_F(NetPickupsTest, AClaimBeyondTopSpeedTimesTimeIsRefusedAlsoAfterASilence) {
  for (int i : {15, 20, 60, 150}) ASSERT_NE(place(i, NET_PICKUP_BULLETS), nullptr);  // at x 1000 i
  auto claim = [](int index) {
    const uint8_t rec[5] = {4, NET_REC_PICKUP_TAKEN, 0, uint8_t(index), uint8_t(index >> 8)};
    uint8_t msg[8] = {};
    std::memcpy(msg, rec, sizeof rec);
    NetHandleMessage(200, msg, 5);
  };
  auto stay_on = [&](float x, float from, float to) {
    for (float t = from; t <= to; t += 0.25f) {
      GameClock = t;
      pose_of(200, x, 50.0f, 0.0f);
    }
  };
  pose_of(200, 0.0f, 50.0f, 0.0f);
  // One second later, 20000 away: more than two seconds' way (the second
  // and the moment the claim may be late), refused however long he stays.
  GameClock = 11.0f;
  claim(20);
  stay_on(20000.0f, 11.25f, 14.0f);
  EXPECT_TRUE(NetPickupPresent(20));
  EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], 1u);
  // From there, 5000 in a second: taken.
  GameClock = 15.0f;
  claim(15);
  stay_on(15000.0f, 15.25f, 15.5f);
  EXPECT_FALSE(NetPickupPresent(15));
  // Eight seconds of silence, then claims 45000 and 135000 away: the
  // first is within eight seconds' way, the second is not.
  GameClock = 23.5f;
  claim(60);
  claim(150);
  stay_on(60000.0f, 23.75f, 23.75f);
  EXPECT_FALSE(NetPickupPresent(60));
  stay_on(150000.0f, 24.0f, 27.0f);
  EXPECT_TRUE(NetPickupPresent(150));
  EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], 2u);
}

// One player's drops lying about hold at most his share of the table: in
// a long game the oldest of a fair player's untaken drops gives way to his
// newest, so that the others see every drop he makes; a player flooding
// drops (six a death) is held to one a death and to his share, and cannot
// crowd out another's.
TEST_F(NetPickupsTest, ADroppersShareOfTheTableIsAllHeHolds) {
  NetSession.players[2] = NetSessionPlayer{1, 300, "CAT", 2};
  NetSession.teams[2] = NetTeamList{1, {2}};
  NetSyncPlayers(0);
  auto held_by = [](DPID owner, std::vector<int> *indexes = nullptr) {
    int held = 0;
    for (int e = 0; e < NET_DEAD_PICKUPS; e++) {
      int index;
      DPID who;
      if (NetDeadAmmoEntry(e, &index, &who, nullptr) && who == owner) {
        held++;
        if (indexes) indexes->push_back(index);
      }
    }
    return held;
  };
  // A death as the network brings it: a pose of the life before, his kill
  // by his own hand, then his drops.
  auto die_and_drop = [](DPID owner, int first, int drops) {
    std::vector<uint8_t> msg = {28, NET_REC_POSITION};
    msg.resize(msg.size() + 27, 0);
    const uint8_t kill[9] = {8, NET_REC_KILL, 0, 0, 0, uint8_t(owner), uint8_t(owner >> 8), 0, 0};
    msg.insert(msg.end(), kill, kill + 9);
    for (int i = 0; i < drops; i++) {
      uint8_t rec[25] = {24, NET_REC_DEAD_AMMO, uint8_t(first + i)};
      std::memcpy(rec + 5, &owner, 4);
      rec[9] = 4;
      const float at[3] = {float(first + i) * 100.0f, 50.0f, 0.0f};
      std::memcpy(rec + 13, at, sizeof at);
      msg.insert(msg.end(), rec, rec + 25);
    }
    msg.insert(msg.end(), 3, 0);
    NetCheckClock += 1.0f;
    NetHandleMessage(owner, msg.data(), msg.size() - 3);
  };
  // BOB plays a long game: 30 deaths, none of his drops taken.
  for (int death = 0; death < 30; death++) {
    die_and_drop(200, death, 1);
    std::vector<int> indexes;
    EXPECT_EQ(held_by(200, &indexes), std::min(death + 1, NET_DEAD_SHARE)) << death;
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), death), 1) << "his newest shows " << death;
  }
  std::vector<int> indexes;
  held_by(200, &indexes);
  std::sort(indexes.begin(), indexes.end());
  std::vector<int> newest;
  for (int i = 30 - NET_DEAD_SHARE; i < 30; i++) newest.push_back(i);
  EXPECT_EQ(indexes, newest);
  EXPECT_EQ(NetRefused[1][NET_REFUSE_DROP], 0u);
  // CAT floods: six drops after each of 20 deaths.
  for (int death = 0; death < 20; death++) {
    die_and_drop(300, 6 * death, 6);
    EXPECT_LE(held_by(300), NET_DEAD_SHARE);
  }
  EXPECT_EQ(held_by(300), NET_DEAD_SHARE);
  EXPECT_EQ(NetRefused[2][NET_REFUSE_DROP], 100u);
  EXPECT_EQ(held_by(200), NET_DEAD_SHARE);  // BOB's are all still there
  // A drop under an index of his that lies here still (his entry was
  // taken and made again, the taking still to come here) is a second
  // entry within his share: his oldest gives way.
  die_and_drop(200, 29, 1);
  indexes.clear();
  EXPECT_EQ(held_by(200, &indexes), NET_DEAD_SHARE);
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 29), 2);
  EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 30 - NET_DEAD_SHARE), 0);
}

namespace {

// A message of records, as a sender's frame makes it.
struct Msg {
  std::vector<uint8_t> bytes;
  Msg &rec(std::initializer_list<uint8_t> head, const void *tail = nullptr, size_t size = 0) {
    bytes.push_back(uint8_t(head.size() + size));
    bytes.insert(bytes.end(), head);
    const uint8_t *t = static_cast<const uint8_t *>(tail);
    if (t) bytes.insert(bytes.end(), t, t + size);
    return *this;
  }
  Msg &pose(const float at[3], float heading = 0.0f) {
    float f[6] = {at[0], at[1], at[2], 0.0f, heading, 0.0f};
    return rec({NET_REC_POSITION, 0, 0, 0}, f, sizeof f);
  }
  Msg &kill(DPID killer) { return rec({NET_REC_KILL, 0, 0, 0}, &killer, 4); }
  Msg &drop(int index, DPID owner, const float at[3]) {
    uint8_t tail[20] = {};
    std::memcpy(tail, &owner, 4);
    tail[4] = 10;  // bullets
    std::memcpy(tail + 8, at, 12);
    return rec({NET_REC_DEAD_AMMO, uint8_t(index), 0, 0}, tail, sizeof tail);
  }
  Msg &claim(int index) { return rec({NET_REC_PICKUP_TAKEN, 0, uint8_t(index), uint8_t(index >> 8)}); }
  Msg &taken(int index, DPID dropper) {
    return rec({NET_REC_PICKUP_VALUE, 0, uint8_t(index), uint8_t(index >> 8)}, &dropper, 4);
  }
  Msg &fire(uint8_t type, DPID target) {
    if (type == NET_REC_FIRE_LASER || type == NET_REC_FIRE_PLASMA) return rec({type});
    return rec({type, 0, 0, 0}, &target, 4);
  }
  // A death as the player's machine tells it: where his life ended, the
  // ammunition he dropped there, whose kill it was, and his new life's pose.
  Msg &death(int drop_index, DPID self, DPID killer, const float where[3], const float spawn[3]) {
    return pose(where).drop(drop_index, self, where).kill(killer).pose(spawn);
  }
  void send(DPID from) {
    std::vector<uint8_t> m = bytes;
    m.insert(m.end(), 3, 0);
    NetHandleMessage(from, m.data(), m.size() - 3);
  }
};

}  // namespace

// A player under fire from every weapon of another, who stays within what
// the game allows (his shots at their rates, from beside his victim), dies
// again and again: deaths a frame apart, messages a busy host reads in one
// pass, deaths in his own name and in the shooter's, pickups taken on the
// spawn point he came back at and one taken a moment before a death. The
// host refuses nothing of his, counts every death, makes every drop and
// takes away every pickup he took.
TEST_F(NetPickupsTest, AnHonestPlayerDyingFastUnderFireHasNothingRefused) {
  NetSession.players[2] = NetSessionPlayer{1, 300, "MAL", 2};
  NetSession.teams[2] = NetTeamList{1, {2}};
  NetSyncPlayers(0);
  CurrentLevel = -1;
  NetSettings.level = 6;  // Falls: the spawn points of its table
  const DPID bob = 200, mal = 300;
  float s1[3], s2[3], ori[3];
  ASSERT_EQ(NetSpawnPose(6, 1, s1, ori), 1);
  ASSERT_EQ(NetSpawnPose(6, 2, s2, ori), 1);
  const float a[3] = {20000.0f, 3406.0f, 0.0f};
  auto beside = [](const float at[3], float out[3]) {  // 2000 behind, facing him
    out[0] = at[0];
    out[1] = at[1];
    out[2] = at[2] + 2000.0f;
  };
  auto at = [](float t) { GameClock = NetCheckClock = t; };
  auto volley = [&](const float victim[3], bool all) {
    float m[3];
    beside(victim, m);
    Msg v;
    v.pose(m).fire(NET_REC_FIRE_BULLET, bob);
    if (all)
      for (uint8_t t : {NET_REC_FIRE_LASER, NET_REC_FIRE_MISSILE, NET_REC_FIRE_PLASMA, NET_REC_FIRE_NUKE})
        v.fire(t, bob);
    v.send(mal);
  };
  // A pickup beside spawn point 2, one 6000 on from it, one beside point 1.
  const float zero[3] = {0, 0, 0};
  const float by_s2[3] = {s2[0] + 300.0f, s2[1], s2[2]};
  const float past_s2[3] = {s2[0], s2[1], s2[2] + 6000.0f};
  const float by_s1[3] = {s1[0] + 1500.0f, s1[1], s1[2]};
  ASSERT_NE(CreateNetPickup("NET_BULL_AMO", 40, by_s2, zero, OnNetPickup, NET_PICKUP_BULLETS), nullptr);
  ASSERT_NE(CreateNetPickup("NET_BULL_AMO", 41, past_s2, zero, OnNetPickup, NET_PICKUP_BULLETS), nullptr);
  ASSERT_NE(CreateNetPickup("NET_BULL_AMO", 42, by_s1, zero, OnNetPickup, NET_PICKUP_BULLETS), nullptr);

  at(10.0f);
  Msg().pose(a).send(bob);
  volley(a, true);
  // Killed by MAL at A and, a frame later, on spawn point 2 where he came
  // back: the host reads both deaths in one pass.
  at(10.1f);
  volley(s2, true);
  Msg().death(0, bob, mal, a, s2).send(bob);
  Msg().death(1, bob, mal, s2, s1).send(bob);
  // Two frames on, a hit MAL told him kills him in his own name on spawn
  // point 1; back on point 2 he takes the pickup there in the same frame.
  at(10.15f);
  Msg().death(2, bob, bob, s1, s2).claim(40).send(bob);
  // He drives on 6000 and takes a pickup there; before his next pose goes
  // out a hit kills him.
  at(10.5f);
  Msg().pose(s2).send(bob);
  at(11.1f);
  Msg().claim(41).death(3, bob, bob, past_s2, s1).send(bob);
  // Back on point 1: the pickup beside it, taken a frame before MAL's
  // bullet kills him.
  at(11.4f);
  Msg().pose(s1).send(bob);
  volley(s1, false);
  at(11.5f);
  Msg().claim(42).send(bob);
  Msg().death(4, bob, mal, by_s1, s2).send(bob);
  for (float t = 11.8f; t < 14.0f; t += 0.3f) {
    at(t);
    Msg().pose(s2).send(bob);
  }

  for (int k = 0; k < NET_REFUSE_KINDS; k++) EXPECT_EQ(NetRefused[1][k], 0u) << NetRefusalName(k);
  EXPECT_EQ(KillTable[1][2], 3);  // by MAL
  EXPECT_EQ(KillTable[1][1], 2);  // in his own name
  int drops = 0;
  for (int e = 0; e < NET_DEAD_PICKUPS; e++) {
    DPID owner = 0;
    if (NetDeadAmmoEntry(e, nullptr, &owner, nullptr) && owner == bob) drops++;
  }
  EXPECT_EQ(drops, 5);
  for (int i : {40, 41, 42}) EXPECT_FALSE(NetPickupPresent(i)) << i;
}

// A dropper uses an index again once his drop there was taken; the taking
// may reach this machine after his new drop. The new drop is a second
// entry, and each taking removes the drop its taker stood by: a late one
// the old drop, not the new one (which would stay on every other machine
// and vanish here), even when the new one sits in an earlier entry.
TEST_F(NetPickupsTest, ALateTakingOfAnOldDropLeavesTheDroppersNewOneAtTheSameIndex) {
  NetSession.players[2] = NetSessionPlayer{1, 300, "CAT", 2};
  NetSession.teams[2] = NetTeamList{1, {2}};
  NetSyncPlayers(0);
  const DPID bob = 200, cat = 300;
  const float x[3] = {-20000.0f, 50.0f, 0.0f}, old_at[3] = {20000.0f, 50.0f, 0.0f};
  const float new_at[3] = {60000.0f, 50.0f, 0.0f};
  struct Case {
    const char *what;
    const float *taker_by;  // where CAT stands when he takes index 3
    const float *stays;     // where BOB's index 3 lies here after
  } cases[] = {{"the late taking of the old drop", old_at, new_at},
               {"a taking of the new drop", new_at, old_at}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NetResetPickups();
    NetResetChecks();
    NetForgetClaims();
    float t = 20.0f;
    auto at = [&](float dt) { GameClock = NetCheckClock = t += dt; };
    auto take = [&](int index, const float by[3]) {
      at(0.3f);
      Msg().pose(by).send(cat);
      at(0.3f);
      Msg().taken(index, bob).send(cat);
      at(0.3f);
      Msg().pose(by).send(cat);
    };
    // His drops 5 and 3 fill entries 0 and 1, and CAT takes 5. BOB, who
    // heard of a taking of 3, drops under 3 anew: entry 0 here, before the
    // old one; only then does the taking of 3 come here.
    at(0.0f);
    Msg().death(5, bob, bob, x, x).send(bob);
    at(0.3f);
    Msg().death(3, bob, bob, old_at, x).send(bob);
    take(5, x);
    at(0.3f);
    Msg().death(3, bob, bob, new_at, x).send(bob);
    int entries[NET_DEAD_PICKUPS];
    ASSERT_EQ(NetDeadAmmoEntries(3, bob, entries), 2);
    take(3, c.taker_by);
    ASSERT_EQ(NetDeadAmmoEntries(3, bob, entries), 1);
    RX_OBI *obi = nullptr;
    ASSERT_EQ(NetDeadAmmoEntry(entries[0], nullptr, nullptr, &obi), 1);
    float pos[3] = {};
    RX_obi_inq_position(obi, pos);
    EXPECT_EQ(pos[0], c.stays[0]);
    EXPECT_EQ(NetRefused[2][NET_REFUSE_PICKUP], 0u);
  }
}

// A teleport moves a player at once from its entry to the paired exit: a
// claim made after the jump, before the first pose that shows him there,
// counts when he could have driven to the entry and on from the exit in the
// time since his pose. In Chicago the pickup of row 81 lies 3710 from the
// exit at (-46000, 900, -6000), whose entry is at (-20000, 900, -20000).
// Claims far from his pose and from every exit are still refused.
TEST_F(NetPickupsTest, AClaimCountsTheJumpOfTheLevelsTeleports) {
  CurrentLevel = 3;
  NetSettings.weapons = 0xFFFFFFFF;
  ASSERT_GT(PlaceChicagoPickups(), 0);
  PlaceChicagoTeleports();
  const DPID bob = 200;
  struct Case {
    const char *what;
    float from[3];  // his pose before the claim
    int index;
    bool taken;
  } cases[] = {
      {"the entry 20000 away", {-20000, 900, 0}, 81, false},
      {"far from his pose and from every exit", {-20000, 900, -18800}, 138, false},
      {"driven into the entry just before", {-20000, 900, -18800}, 81, true},
  };
  float t = 10.0f;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NetResetChecks();
    NetForgetClaims();
    RX_OBI *obi = NetPickupInstance(c.index);
    ASSERT_NE(obi, nullptr);
    float on[3];
    RX_obi_inq_position(obi, on);
    const float beyond[3] = {on[0], on[1], on[2] + 1000.0f};
    auto at = [&](float dt) { GameClock = NetCheckClock = t += dt; };
    at(1.0f);
    Msg().pose(c.from).send(bob);
    at(0.3f);
    Msg().claim(c.index).send(bob);
    for (int k = 0; k < 10; k++) {  // then on past the pickup
      at(0.3f);
      Msg().pose(beyond).send(bob);
    }
    EXPECT_EQ(NetPickupPresent(c.index), !c.taken);
    EXPECT_EQ(NetRefused[1][NET_REFUSE_PICKUP], c.taken ? 0u : 1u);
  }
}

TEST_F(NetPickupsTest, AFullDeadPlayerTableSendsIndexFF) {
  PlayerState.Ammo[PLAYER_AMMO_MISSILES] = 600;
  for (int i = 0; i < NET_DEAD_PICKUPS; i++) ASSERT_EQ(NetSendDeadAmmo(), 1);
  NetResetOut();
  EXPECT_EQ(NetSendDeadAmmo(), 1);
  std::vector<uint8_t> rec = first_of(NET_REC_DEAD_AMMO);
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(rec[1], 0xFF);
  EXPECT_EQ(rec[9], 255);  // half of 600, capped
}

TEST_F(NetPickupsTest, TakingADeadPlayersAmmunitionAddsItsCountsAndSendsRecord22) {
  uint8_t rec[32] = {};
  rec[0] = 24;
  rec[1] = NET_REC_DEAD_AMMO;
  rec[2] = 7;  // the dropper's index
  DPID bob = 200;
  std::memcpy(rec + 5, &bob, 4);
  rec[9] = 4;
  rec[10] = 90;
  rec[11] = 1;
  rec[12] = 2;
  NetHandleMessage(200, rec, 25);
  int index;
  DPID owner;
  RX_OBI *obi = nullptr;
  ASSERT_EQ(NetDeadAmmoEntry(0, &index, &owner, &obi), 1);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(owner, 200u);
  PlayerState.Ammo[PLAYER_AMMO_MISSILES] = 50;
  touch(obi);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_BULLETS], 4);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_MISSILES], 100);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_PLASMA], 1);
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_NUKES], 2);
  EXPECT_EQ(NetDeadAmmoEntry(0, nullptr, nullptr, nullptr), 0);
  std::vector<uint8_t> value = first_of(NET_REC_PICKUP_VALUE);
  ASSERT_EQ(value.size(), 8u);
  EXPECT_EQ(NetGet16(value.data() + 2), 7);
  EXPECT_EQ(NetGet32(value.data() + 4), 200u);
  // No respawn for a dead player's drop.
  run_to(100.0f);
  EXPECT_EQ(NetDeadAmmoEntry(0, nullptr, nullptr, nullptr), 0);
}

TEST_F(NetPickupsTest, AHostileSendersDropsAndTakesChangeNothing) {
  uint8_t rec[32] = {};
  rec[0] = 24;
  rec[1] = NET_REC_DEAD_AMMO;
  rec[9] = 4;
  // Absent owners, our own id, a place that is no number.
  for (DPID owner : {0u, 999u, 100u}) {
    std::memcpy(rec + 5, &owner, 4);
    NetHandleMessage(200, rec, 25);
  }
  DPID bob = 200;
  std::memcpy(rec + 5, &bob, 4);
  const float nan = std::nanf("");
  std::memcpy(rec + 13, &nan, 4);
  NetHandleMessage(200, rec, 25);
  for (int e = 0; e < NET_DEAD_PICKUPS; e++) EXPECT_EQ(NetDeadAmmoEntry(e, nullptr, nullptr, nullptr), 0);
  // A real one, then takes naming wrong owners and indexes.
  std::memset(rec + 13, 0, 4);
  NetHandleMessage(200, rec, 25);
  NetHandleMessage(200, rec, 25);  // the same drop twice makes one
  EXPECT_EQ(NetDeadAmmoEntry(1, nullptr, nullptr, nullptr), 0);
  for (int index : {1, 255, 65535}) {
    for (DPID owner : {200u, 300u}) {
      uint8_t msg[12] = {8, NET_REC_PICKUP_VALUE, 0, uint8_t(index), uint8_t(index >> 8)};
      std::memcpy(msg + 5, &owner, 4);
      NetHandleMessage(200, msg, 9);
    }
  }
  EXPECT_EQ(NetDeadAmmoEntry(0, nullptr, nullptr, nullptr), 1);
}

TEST_F(NetPickupsTest, TheAnimationSpinsBobsBlinksAndGrowsToFourInASecond) {
  PLAT_srand(5);
  const float phase = float(RandomInt(601)) * 0.01f;
  PLAT_srand(5);
  RX_OBI *obi = place(9, NET_PICKUP_BULLETS);
  ASSERT_NE(obi, nullptr);
  RX_ObiCallbackFn fn = nullptr;
  RX_obi_inq_callback(obi, &fn);
  EXPECT_EQ(fn, NetPickupAnimate);
  int tag = 0;
  RX_obi_inq_user_tag(obi, &tag);
  EXPECT_EQ(tag & 0x10000, 0x10000);
  void *data = nullptr;
  RX_obi_inq_callback_data(obi, nullptr, &data);
  ASSERT_NE(data, nullptr);
  struct Step {
    float clock;
    float scale;
  } steps[] = {{10.25f, 4.0f * (1.0f - std::cos(0.25f * 3.14159265f)) / 2.0f},
               {10.5f, 2.0f},
               {10.75f, 4.0f * (1.0f - std::cos(0.75f * 3.14159265f)) / 2.0f},
               {11.25f, 4.0f}};
  float yaw = 0.0f;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.clock);
    PreviousGameClock = GameClock;
    GameClock = s.clock;
    NetPickupAnimate(obi, data);
    float scale[3], rot[3], pos[3];
    RX_obi_inq_scale(obi, scale);
    RX_obi_inq_rotation(obi, rot);
    RX_obi_inq_position(obi, pos);
    EXPECT_NEAR(scale[0], s.scale, 1e-3f);
    EXPECT_NEAR(scale[1], s.scale, 1e-3f);
    yaw += 3.5f * (GameClock - PreviousGameClock);
    EXPECT_NEAR(rot[1], yaw, 1e-4f);
    // The bob: 50 x sin((clock - start - phase) x 2) about the base height.
    EXPECT_NEAR(pos[1], 50.0f + 50.0f * std::sin((s.clock - 10.0f - phase) * 2.0f), 1e-2f);
    int glow = int(GameClock * 4.0f) % 2;
    RX_OBI *g = nullptr, *d = nullptr;
    RX_obi_find_child(obi, ".../glow", &g);
    RX_obi_find_child(obi, ".../dark", &d);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(d, nullptr);
    int gs = -1, ds = -1;
    RX_obi_inq_state(g, &gs);
    RX_obi_inq_state(d, &ds);
    EXPECT_EQ(gs != 0, glow != 0);
    EXPECT_EQ(ds != 0, glow == 0);
  }
  // Grown: it moves only while drawn from now on.
  RX_obi_inq_callback(obi, &fn);
  EXPECT_EQ(fn, nullptr);
  // A frame whose clock did not move changes nothing.
  float before[3], after[3];
  RX_obi_inq_rotation(obi, before);
  PreviousGameClock = GameClock;
  NetPickupAnimate(obi, data);
  RX_obi_inq_rotation(obi, after);
  EXPECT_EQ(before[1], after[1]);
}

// Level Water places its network pickups through the real table: each index
// holds its own model at its own point, and none past the level's count.
TEST_F(NetPickupsTest, LevelWaterPlacesEveryPickupAtItsPoint) {
  ASSERT_EQ(WaterPlaceNetPickups(), WATER_NET_PICKUPS);
  for (int n = 0; n < WATER_NET_PICKUPS; n++) {
    ASSERT_TRUE(NetPickupPresent(n)) << n;
    RX_OBI *obi = NetPickupInstance(n);
    ASSERT_NE(obi, nullptr) << n;
    float want[3], pos[3];
    WaterNetPickupPoint(n, want);
    RX_obi_inq_position(obi, pos);
    EXPECT_EQ(pos[0], want[0]) << n;
    EXPECT_EQ(pos[2], want[2]) << n;
  }
  for (int n = WATER_NET_PICKUPS; n < NET_PICKUPS; n++) EXPECT_FALSE(NetPickupPresent(n)) << n;
}

// A window for the input script's events, and what reached its queue.
struct ScriptWindow {
  HWND w;
  ScriptWindow() {
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "script test";
    RegisterClassExA(&wc);
    w = CreateWindowExA(0, "script test", "s", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
  }
  ~ScriptWindow() {
    W32_input_script_reset();
    DestroyWindow(w);
    W32_test_reset();
    W32_test_reset_windows();
    PLAT_frame_reset();
  }
  // Shows frames up to n and posts the script's events that are due.
  static void frame(int n) {
    krv_test::CaptureStreams quiet;
    while (PLAT_frame_count() < n) PLAT_frame_shown();
    W32_input_script_poll();
  }
  // Whether the window was closed (WM_CLOSE, then the quit) since last asked.
  static bool closed() {
    bool close = false, quit = false;
    MSG m{};
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      close = close || m.message == WM_CLOSE;
      quit = quit || m.message == WM_QUIT;
    }
    return close && quit;
  }
};

}  // namespace

// The network demos' input scripts: "netgoto pickup N" puts the player on
// the pickup once every other player's pose has come, and only once;
// "netgoto back" returns him; "netgoto dead" finds no drop of another.
TEST_F(NetPickupsTest, TheInputScriptPutsThePlayerOnAPickupOnceAndBack) {
  ScriptWindow window;
  {
    krv_test::CaptureStreams quiet;
    const std::string bad = "0 netgoto pickup 250\n0 netgoto pickup -1\n0 netgoto sideways\n0 netgoto\n";
    EXPECT_EQ(W32_input_script_load_text(bad.data(), bad.size(), "bad"), 4);
  }
  const std::string text =
      "0 netgoto pickup 2\n1 netgoto pickup 2\n2 netgoto pickup 2\n3 netgoto back\n4 netgoto pickup 2\n"
      "5 netgoto dead\n";
  ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "netgoto"), 0);
  RX_OBI *obi = place(2, NET_PICKUP_BULLETS);
  ASSERT_NE(obi, nullptr);
  const float start[3] = {-500.0f, 1e6f, 700.0f};
  std::memcpy(PlayerState.Position, start, sizeof start);
  NetPlayer[1].t2 = 0.0f;  // BOB's pose has not come
  auto frame = [&](int n) {
    ScriptWindow::frame(n);
    UpdateTriggers();
  };
  frame(0);
  EXPECT_EQ(PlayerState.Position[1], 1e6f);  // BOB may still load the level
  EXPECT_TRUE(NetPickupPresent(2));
  NetPlayer[1].t2 = 5.0f;
  frame(1);  // from afar he comes near first, above it and out of its touch
  EXPECT_EQ(PlayerState.Position[0], 2000.0f);
  EXPECT_GT(PlayerState.Position[1], 1000.0f);
  EXPECT_TRUE(NetPickupPresent(2));
  frame(2);
  EXPECT_EQ(PlayerState.Position[0], 2000.0f);
  EXPECT_FALSE(NetPickupPresent(2));
  EXPECT_EQ(PlayerState.Ammo[PLAYER_AMMO_BULLETS], 30);
  EXPECT_EQ(NetPlayer[0].shown.pos[0], 2000.0f);  // the local slot shows the move at once
  frame(3);
  EXPECT_EQ(std::vector<float>(PlayerState.Position, PlayerState.Position + 3),
            std::vector<float>(start, start + 3));
  EXPECT_EQ(PlayerState.PreviousPose[1], 1e6f);
  run_to(10.0f + 15.0f + 0.1f);
  ASSERT_TRUE(NetPickupPresent(2));
  frame(4);  // back, and not gone to a second time
  EXPECT_EQ(PlayerState.Position[1], 1e6f);
  EXPECT_TRUE(NetPickupPresent(2));
  frame(5);
  EXPECT_EQ(PlayerState.Position[1], 1e6f);
  EXPECT_EQ(W32_input_script_pending(), 0);
}

namespace {


// A position record with the heading: where another player says he is.
void pose_with_heading(DPID from, const float pos[3], float heading) {
  uint8_t msg[32] = {28, NET_REC_POSITION};
  const float ori[3] = {0.0f, heading, 0.0f};
  std::memcpy(msg + 5, pos, 3 * sizeof(float));
  std::memcpy(msg + 17, ori, sizeof ori);
  NetHandleMessage(from, msg, 29);
}

}  // namespace

// "netgoto facing SLOT AHEAD SIDE" stands the player AHEAD units in front
// of another player and SIDE to his right, turned to face him and at rest;
// not before the other's pose has come, not in front of himself, and not
// again while he is near the spot; "back" returns him.
TEST_F(NetPickupsTest, TheInputScriptStandsThePlayerInFrontOfAnotherFacingHim) {
  ScriptWindow window;
  {
    krv_test::CaptureStreams quiet;
    const std::string bad =
        "0 netgoto facing 8 3000 0\n0 netgoto facing 1 0 0\n0 netgoto facing 1 3000 30001\n"
        "0 netgoto facing 1 3000\n0 netgoto facing x 3000 0\n0 netgoto facing 1 3000 0 0\n";
    EXPECT_EQ(W32_input_script_load_text(bad.data(), bad.size(), "bad"), 6);
  }
  const std::string text =
      "0 netgoto facing 1 3000 400\n1 netgoto facing 0 3000 0\n2 netgoto facing 1 3000 400\n"
      "3 netgoto facing 1 3000 400\n4 netgoto back\n";
  ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "facing"), 0);
  const float start[3] = {-500.0f, 1e6f, 700.0f};
  std::memcpy(PlayerState.Position, start, sizeof start);
  PlayerState.Velocity[0] = 70.0f;
  window.frame(0);  // BOB has sent no pose yet
  EXPECT_EQ(PlayerState.Position[1], 1e6f);
  // BOB at (1000, 50, -2000), heading a quarter turn: he looks along -x,
  // his right is -z.
  const float bob[3] = {1000.0f, 50.0f, -2000.0f};
  pose_with_heading(200, bob, float(M_PI / 2));
  window.frame(1);  // in front of himself: nowhere
  EXPECT_EQ(PlayerState.Position[1], 1e6f);
  window.frame(2);
  EXPECT_NEAR(PlayerState.Position[0], -2000.0f, 0.5f);
  EXPECT_NEAR(PlayerState.Position[1], 50.0f, 0.5f);
  EXPECT_NEAR(PlayerState.Position[2], -2400.0f, 0.5f);
  // He looks at BOB: a vehicle of heading h moves along (-sin h, 0, -cos h).
  const float h = PlayerState.Orientation[1], to[2] = {3000.0f, 400.0f};
  const float d = std::hypot(to[0], to[1]);
  EXPECT_NEAR(-std::sin(h), to[0] / d, 1e-4f);
  EXPECT_NEAR(-std::cos(h), to[1] / d, 1e-4f);
  EXPECT_EQ(PlayerState.Orientation[0], 0.0f);
  EXPECT_EQ(PlayerState.Velocity[0], 0.0f);
  EXPECT_EQ(NetPlayer[0].shown.pos[0], PlayerState.Position[0]);  // the others hear of it at once
  // Drifted a little: he stays where he is.
  PlayerState.Position[0] += 300.0f;
  window.frame(3);
  EXPECT_NEAR(PlayerState.Position[0], -1700.0f, 0.5f);
  window.frame(4);
  EXPECT_EQ(std::vector<float>(PlayerState.Position, PlayerState.Position + 3),
            std::vector<float>(start, start + 3));
  EXPECT_EQ(W32_input_script_pending(), 0);
}

// "netclose SLOT" closes the window once that slot's player has left the
// session, and at once when he is gone already.
TEST_F(NetPickupsTest, TheInputScriptClosesTheWindowWhenAnotherPlayerHasLeft) {
  ScriptWindow window;
  {
    krv_test::CaptureStreams quiet;
    const std::string bad = "0 netclose 8\n0 netclose\n0 netclose x\n0 netclose 1 2\n";
    EXPECT_EQ(W32_input_script_load_text(bad.data(), bad.size(), "bad"), 4);
  }
  const std::string text = "0 netclose 1\n1 netclose 5\n";
  ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "netclose"), 0);
  window.frame(0);
  EXPECT_FALSE(window.closed());  // BOB plays
  {
    krv_test::CaptureStreams quiet;
    NetHooks.slot_freed(2);  // another slot: nothing
  }
  EXPECT_FALSE(window.closed());
  {
    krv_test::CaptureStreams quiet;
    NetHooks.slot_freed(1);
  }
  EXPECT_TRUE(window.closed());
  {
    krv_test::CaptureStreams quiet;
    NetHooks.slot_freed(1);  // once only
  }
  EXPECT_FALSE(window.closed());
  window.frame(1);  // nobody in slot 5
  EXPECT_TRUE(window.closed());
}

namespace {

// The play log's events without their frames ("pickup NAME COUNT").
std::vector<std::string> play_log_events(const std::string &path) {
  std::vector<std::string> events;
  const std::string text = krv_test::ReadFile(path);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) events.push_back(line.substr(colon + 2));
    at = end + 1;
  }
  return events;
}

// The play log notes each pickup this player drives over and takes, by its
// model, and the count taken so far; not one he cannot use (it stays) nor
// one another player took.
TEST_F(NetPickupsTest, ThePlayLogNotesEachPickupThisPlayerTakes) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("play.log");
  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  PlayerState.Ammo[PLAYER_AMMO_BULLETS] = 100;  // full: the bullets stay
  RX_OBI *bullets = place(1, NET_PICKUP_BULLETS);
  RX_OBI *missiles = place(2, NET_PICKUP_MISSILES, "NET_MISL_AMO");
  RX_OBI *energy = place(3, NET_PICKUP_ENERGY, "NET_FAID_BONUS");
  ASSERT_NE(place(4, NET_PICKUP_CELLS, "NET_CELL_AMO"), nullptr);
  ASSERT_TRUE(bullets && missiles && energy);
  PlayerState.Energy = 500;
  {
    krv_test::CaptureStreams quiet;
    touch(bullets);
    touch(missiles);
    EXPECT_EQ(NetPickupTakenBy(nullptr, 4), 1);  // by another
    touch(energy);
  }
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  EXPECT_TRUE(NetPickupPresent(1));
  const std::vector<std::string> events = play_log_events(path);
  ASSERT_EQ(events.size(), 2u) << krv_test::ReadFile(path);
  const int first = std::atoi(events[0].c_str() + events[0].rfind(' ') + 1);
  EXPECT_GT(first, 0);
  EXPECT_EQ(events[0], "pickup NET_MISL_AMO " + std::to_string(first));
  EXPECT_EQ(events[1], "pickup NET_FAID_BONUS " + std::to_string(first + 1));
}

}  // namespace
