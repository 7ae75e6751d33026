// Network kills: the accounting (team scores, kill table, the message),
// its limits, the local death report, the respawn, the host's game-over
// test under the game clock, the statistics screen's items, and a hostile
// sender's kill records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dd_public.h"
#include "fe_2d.h"
#include "fe_menu_public.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "netplay_local.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32.h"

namespace {

std::vector<std::vector<uint8_t>> pending() {
  std::vector<std::vector<uint8_t>> out;
  size_t pos = 0;
  NetRecordView v;
  while (NetNextRecord(NetOutBuffer, NetOutPending, &pos, &v)) out.emplace_back(v.rec, v.rec + v.size);
  return out;
}

int count_type(uint8_t type) {
  int n = 0;
  for (const auto &r : pending()) n += r[0] == type;
  return n;
}

void put_player(int slot, DPID id, const char *name, int team) {
  NetSessionPlayer &p = NetSession.players[slot];
  p = NetSessionPlayer{};
  p.state = 1;
  p.id = id;
  std::memcpy(p.name, name, strlen(name));
  p.team = int8_t(team);
  NetTeamList &t = NetSession.teams[team];
  t.slot[t.count++] = uint8_t(slot);
}

void drain_2d() {
  Display2DFlush();
}

class NetKills : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    krv_test::ScratchDir dir;
    std::vector<uint8_t> bytes;
    DD_scramble_language(DD_english_text(), &bytes);
    std::string path = dir.File("kv_eng.lgn");
    dir.Write("kv_eng.lgn", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(LoadLanguage(path.c_str()), 1);
  }
  void SetUp() override {
    gpDirectPlay3A = nullptr;
    NetResetOut();
    NetResetTables();
    NetResetPickups();
    NetSession = NetSessionBlock{};
    NetSettings = NetSettingsRec{};
    NetInstallGameHooks();
    NetLocalId = 100;
    NetIsHost = 1;
    NetGameActive = 1;
    GameClock = 10.0f;
    MissionStartTime = 0.0f;
    MissionTimeLeft = 1.0f;
    CurrentLevel = -1;
    PlayerState = PlayerStateRecord{};
    // ANN (here) plays for red; BOB and CAT for blue.
    put_player(0, 100, "ANN", 0);
    put_player(1, 200, "BOB", 1);
    put_player(2, 300, "CAT", 1);
    NetSession.local_state = 2;
    NetSettings.team_play = 1;
    NetSyncPlayers(1);
    NetSyncPlayers(0);
    // The three stand together, close enough to ram one another: a kill
    // of any by any other may be his.
    for (int i = 0; i < NET_MAX_PLAYER; i++) {
      NetPlayer[i].posed = 1;
      std::memcpy(NetPlayer[i].shown.pos, NetPlayer[0].shown.pos, sizeof NetPlayer[i].shown.pos);
      std::memcpy(NetPlayer[i].s3.pos, NetPlayer[0].shown.pos, sizeof NetPlayer[i].s3.pos);
    }
    std::snprintf(NetTeamNames[0], sizeof NetTeamNames[0], "RED");
    std::snprintf(NetTeamNames[1], sizeof NetTeamNames[1], "BLUE");
    drain_2d();
  }
  void TearDown() override {
    NetGameActive = 0;
    NetLocalId = 0;
    NetResetOut();
    drain_2d();
  }
};

struct KillCase {
  const char *what;
  int victim, killer;
  int red, blue;  // team scores after
  const char *line;
  int colour;
};

TEST_F(NetKills, AccountingByTeamsAsATable) {
  const KillCase cases[] = {
      {"another team's kill", 0, 1, 0, 1, "BOB DESTROYED ANN", 1},
      {"a team mate's kill", 1, 2, 0, -1, "CAT DESTROYED TEAM MATE BOB", 1},
      {"a fall or a self kill", 0, 0, -1, 0, "ANN DESTROYED HIMSELF", 0},
  };
  for (const KillCase &c : cases) {
    SCOPED_TRACE(c.what);
    NetTeam[0].score = NetTeam[1].score = 0;
    std::memset(KillTable, 0, sizeof KillTable);
    NetKillAccount(c.victim, c.killer);
    EXPECT_EQ(NetTeam[0].score, c.red);
    EXPECT_EQ(NetTeam[1].score, c.blue);
    EXPECT_STREQ(NetLastPostedLine(), c.line);
    EXPECT_EQ(KillTable[c.victim][c.killer], 1);
    int total = 0;
    for (auto &row : KillTable)
      for (int8_t k : row) total += k;
    EXPECT_EQ(total, 1);
  }
}

TEST_F(NetKills, ScoresAndCountsStopAtTheSignedByteLimits) {
  NetTeam[1].score = 127;
  KillTable[0][1] = 127;
  NetKillAccount(0, 1);
  EXPECT_EQ(NetTeam[1].score, 127);
  EXPECT_EQ(KillTable[0][1], 127);
  NetTeam[0].score = -128;
  NetKillAccount(0, 0);
  EXPECT_EQ(NetTeam[0].score, -128);  // not +127, which would win
}

TEST_F(NetKills, TheLocalDeathCountsSendsRecordFourAndRespawns) {
  CurrentLevel = 0;
  NetPlayer[1].model = reinterpret_cast<void *>(uintptr_t(0x1000));
  NetSendKill(static_cast<RX_OBI *>(NetPlayer[1].model));
  EXPECT_EQ(NetTeam[1].score, 1);
  EXPECT_EQ(KillTable[0][1], 1);
  auto recs = pending();
  ASSERT_EQ(count_type(NET_REC_KILL), 1);
  for (const auto &r : recs)
    if (r[0] == NET_REC_KILL) { EXPECT_EQ(NetGet32(r.data() + 4), 200u); }
  EXPECT_EQ(count_type(NET_REC_DEAD_AMMO), 0);  // he carried nothing
  // He stands on one of Prairie's spawn points.
  bool on_point = false;
  for (int n = 0; n < NET_MAX_PLAYER; n++) {
    float pos[3], ori[3];
    ASSERT_EQ(NetSpawnPose(0, n, pos, ori), 1);
    on_point = on_point || (pos[0] == PlayerState.Position[0] && pos[2] == PlayerState.Position[2]);
  }
  EXPECT_TRUE(on_point);
  EXPECT_EQ(NetPlayer[0].shown.pos[0], PlayerState.Position[0]);

  // A death with no player killer counts in his own column.
  NetResetOut();
  NetSendKill(nullptr);
  EXPECT_EQ(KillTable[0][0], 1);
  EXPECT_EQ(NetTeam[0].score, -1);
  for (const auto &r : pending())
    if (r[0] == NET_REC_KILL) { EXPECT_EQ(NetGet32(r.data() + 4), 100u); }
}

// A death's records say where the life ended, what was dropped there and
// whose kill it was, then the new life's pose, in one message: a second
// death a frame later (a player under fire dies again the moment he is
// back) comes after a life on every machine. Also where there are no
// spawn points and the player lives on where he died.
TEST_F(NetKills, EachDeathIsToldBetweenThePoseWhereItCameAndTheNewLifesPose) {
  for (int level : {0, 5}) {  // Prairie; Tunnel has no spawn points
    SCOPED_TRACE(level);
    CurrentLevel = level;
    NetResetOut();
    NetPlayer[1].model = reinterpret_cast<void *>(uintptr_t(0x1000));
    float reborn[2][3];
    for (int death = 0; death < 2; death++) {
      PlayerState.Ammo[PLAYER_AMMO_BULLETS] = 20;
      const float where[3] = {1234.0f + float(death), 50.0f, -77.0f};
      std::memcpy(PlayerState.Position, where, sizeof where);
      GameClock += 1.0f / 60.0f;
      NetSendKill(static_cast<RX_OBI *>(NetPlayer[1].model));
      std::memcpy(reborn[death], PlayerState.Position, sizeof reborn[death]);
    }
    std::vector<uint8_t> types;
    for (const auto &r : pending()) types.push_back(r[0]);
    const std::vector<uint8_t> one = {NET_REC_POSITION, NET_REC_DEAD_AMMO, NET_REC_KILL, NET_REC_POSITION};
    std::vector<uint8_t> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(types, two);
    auto recs = pending();
    for (size_t death = 0; death < 2 && recs.size() == 8; death++) {
      const auto &ended = recs[4 * death], &drop = recs[4 * death + 1], &life = recs[4 * death + 3];
      EXPECT_EQ(NetGetFloat(ended.data() + 4), 1234.0f + float(death));
      EXPECT_EQ(NetGetFloat(drop.data() + 12), 1234.0f + float(death));
      for (int i = 0; i < 3; i++) EXPECT_EQ(NetGetFloat(life.data() + 4 + 4 * i), reborn[death][i]);
    }
    // No second pose in the frame's own turn: the new one went out.
    EXPECT_EQ(NetSendPosition(PlayerState.Position, PlayerState.Orientation), 0);
  }
}

TEST_F(NetKills, WithoutALocalSlotOrOnceTheGameIsOverNothingIsCounted) {
  CurrentLevel = 0;
  NetPlayer[0].active = 0;  // dropped from the session
  NetSendKill(nullptr);
  EXPECT_EQ(count_type(NET_REC_KILL), 0);
  EXPECT_EQ(NetTeam[0].score, 0);
  for (auto &row : KillTable)
    for (int8_t k : row) EXPECT_EQ(k, 0);
  NetPlayer[0].active = 1;
  NetSettings.game_state = 2;
  PlayerState.Position[0] = 5.0f;
  NetSendKill(nullptr);
  EXPECT_EQ(count_type(NET_REC_KILL), 0);
  EXPECT_EQ(PlayerState.Position[0], 5.0f);
}

TEST_F(NetKills, RespawnAvoidsPointsWithinEightHundredAndEndsWhenAllAreBlocked) {
  CurrentLevel = 0;
  float pos[3], ori[3];
  // Slots 0..6 stand on points 0..6 (slots need not be active).
  for (int n = 0; n < 7; n++) {
    NetSpawnPose(0, n, pos, ori);
    std::memcpy(NetPlayer[n].shown.pos, pos, sizeof pos);
    NetPlayer[n].shown.pos[0] += 100.0f;  // within 800
  }
  NetPlayer[7].shown.pos[0] = 1e7f;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    PLAT_srand(seed);
    EXPECT_EQ(NetRespawn(), 7) << seed;
    NetSpawnPose(0, 7, pos, ori);
    EXPECT_EQ(PlayerState.Position[1], pos[1]);
    EXPECT_EQ(PlayerState.PreviousPose[1], pos[1]);
    for (int n = 0; n < 7; n++) {  // the move of slot 0 (the local one) is undone
      NetSpawnPose(0, n, pos, ori);
      std::memcpy(NetPlayer[n].shown.pos, pos, sizeof pos);
      NetPlayer[n].shown.pos[0] += 100.0f;
    }
  }
  // All eight blocked: one full round, the last point tried.
  NetSpawnPose(0, 7, pos, ori);
  std::memcpy(NetPlayer[7].shown.pos, pos, sizeof pos);
  PLAT_srand(9);
  int first = RandomInt(8);
  PLAT_srand(9);
  EXPECT_EQ(NetRespawn(), (first + 7) % 8);
}

TEST_F(NetKills, TunnelAndNoLevelKeepThePlayerWhereHeDied) {
  for (int level : {1, 5}) {
    CurrentLevel = level;
    NetSettings.level = level;
    PlayerState.Position[0] = 123.0f;
    PlayerState.Position[2] = -45.0f;
    EXPECT_EQ(NetRespawn(), -1);
    EXPECT_EQ(PlayerState.Position[0], 123.0f);
    EXPECT_EQ(PlayerState.Position[2], -45.0f);
  }
}

TEST_F(NetKills, AReceivedKillCountsOnlyForAPresentKiller) {
  uint8_t msg[16] = {};
  msg[0] = 8;
  msg[1] = NET_REC_KILL;
  DPID killer = 300;  // CAT
  std::memcpy(msg + 5, &killer, 4);
  NetHandleMessage(200, msg, 9);  // BOB died by his team mate
  EXPECT_EQ(NetTeam[1].score, -1);
  EXPECT_EQ(KillTable[1][2], 1);
  // Hostile: absent killers, an absent sender, after the game.
  int8_t scores[NET_MAX_PLAYER];
  int8_t table[NET_MAX_PLAYER][NET_MAX_PLAYER];
  for (int t = 0; t < NET_MAX_PLAYER; t++) scores[t] = NetTeam[t].score;
  std::memcpy(table, KillTable, sizeof table);
  for (DPID id : {0u, 1u, 999u, 0xFFFFFFFFu}) {
    std::memcpy(msg + 5, &id, 4);
    NetHandleMessage(200, msg, 9);
  }
  std::memcpy(msg + 5, &killer, 4);
  NetHandleMessage(4242, msg, 9);
  NetSettings.game_state = 2;
  NetHandleMessage(200, msg, 9);
  for (int t = 0; t < NET_MAX_PLAYER; t++) EXPECT_EQ(NetTeam[t].score, scores[t]);
  EXPECT_EQ(std::memcmp(table, KillTable, sizeof table), 0);
}

// One who puts a pose beside another before each of his deaths tells of
// them in that other's name: 400 in one datagram, and as many again every
// tenth of a second for ten seconds, score ANN, the host, no more than a
// player's deaths can come (the burst at once, then one a death's
// interval), and a game of 100 frags goes on.
TEST_F(NetKills, DeathsToldInAnothersNameScoreHimNoFasterThanLivesCanBeTaken) {
  NetSettings.team_play = 0;
  NetSettings.frag_limit = 100;
  std::vector<uint8_t> msg;
  const DPID ann = 100;
  for (int i = 0; i < 400; i++) {
    uint8_t pose[29] = {28, NET_REC_POSITION};  // beside ANN, where she stands
    std::memcpy(pose + 5, NetPlayer[0].shown.pos, 3 * sizeof(float));
    uint8_t kill[9] = {8, NET_REC_KILL};
    std::memcpy(kill + 5, &ann, 4);
    msg.insert(msg.end(), pose, pose + sizeof pose);
    msg.insert(msg.end(), kill, kill + sizeof kill);
  }
  msg.insert(msg.end(), 3, 0);
  NetCheckClock = GameClock;
  NetHandleMessage(200, msg.data(), msg.size() - 3);
  EXPECT_EQ(NetTeam[0].score, NET_DEATH_BURST);
  EXPECT_EQ(KillTable[1][0], NET_DEATH_BURST);
  EXPECT_EQ(NetCheckGameOver(), 0);
  for (int tenth = 1; tenth <= 100; tenth++) {
    NetCheckClock = GameClock + 0.1f * float(tenth);
    NetHandleMessage(200, msg.data(), msg.size() - 3);
  }
  EXPECT_LE(NetTeam[0].score, NET_DEATH_BURST + int(10.0f / NET_DEATH_INTERVAL));
  EXPECT_EQ(NetCheckGameOver(), 0);
  EXPECT_EQ(NetSettings.game_state, 0);
}

// The play log notes each other player this player killed: "kill NAME
// COUNT", his name (spaces as "_") and the players killed so far; no one
// else's kill, and no death by his own hand.
TEST_F(NetKills, AKillOfAnotherByThisPlayerGoesToThePlayLog) {
  krv_test::ScratchDir dir;
  const std::string path = dir.File("play.log");
  ASSERT_EQ(PLAT_env_set("KROVANE_PLAY_LOG", path.c_str()), 0);
  PLAT_play_log_reset();
  put_player(3, 400, "DR NO", 1);
  NetSyncPlayers(0);
  NetSettings.team_play = 0;
  struct Case {
    DPID victim, killer;
  };
  const Case kills[] = {
      {200, 100},  // BOB by ANN, this player
      {300, 200},  // CAT by BOB
      {400, 400},  // DR NO by himself
  };
  for (const Case &k : kills) {
    uint8_t msg[16] = {8, NET_REC_KILL};
    std::memcpy(msg + 5, &k.killer, 4);
    NetHandleMessage(k.victim, msg, 9);
  }
  NetCheckClock += 0.5f;
  // DR NO lives again beside ANN, and ANN kills him.
  const float *back = NetPlayer[0].shown.pos;
  uint8_t pose[32] = {28, NET_REC_POSITION};
  std::memcpy(pose + 5, back, 3 * sizeof(float));
  NetHandleMessage(400, pose, 29);
  const DPID ann = 100;
  uint8_t msg[16] = {8, NET_REC_KILL};
  std::memcpy(msg + 5, &ann, 4);
  NetHandleMessage(400, msg, 9);
  PLAT_play_log_reset();
  PLAT_env_set("KROVANE_PLAY_LOG", nullptr);
  std::vector<std::string> events;
  std::istringstream in(krv_test::ReadFile(path));
  for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(": ") + 2));
  EXPECT_EQ(events, (std::vector<std::string>{"kill BOB 1", "kill DR_NO 2"}));
  EXPECT_EQ(KillTable[1][0] + KillTable[3][0], 2);
}

TEST_F(NetKills, TheFragLimitEndsTheGameSendsTheTablesAndTheStatisticsFollow) {
  NetSettings.frag_limit = 10;
  NetTeam[1].score = 9;
  EXPECT_EQ(NetCheckGameOver(), 0);
  EXPECT_EQ(count_type(NET_REC_GAME_OVER), 0);
  NetKillAccount(0, 1);  // blue reaches 10
  EXPECT_EQ(NetCheckGameOver(), 1);
  EXPECT_EQ(NetSettings.game_state, 2);
  EXPECT_EQ(count_type(NET_REC_GAME_OVER), 1);
  EXPECT_EQ(count_type(NET_REC_TEAM_SCORES), 1);
  for (const auto &r : pending()) {
    // row ANN, column BOB
    if (r[0] == NET_REC_GAME_OVER) { EXPECT_EQ(int8_t(r[1 + 0 * 8 + 1]), 1); }
    if (r[0] == NET_REC_TEAM_SCORES) { EXPECT_EQ(int8_t(r[2]), 10); }
  }
  // Record 26 again every second of the wait, the statistics after 10 s.
  NetResetOut();
  NetHeartbeatTime = GameClock;
  for (int s = 1; s <= 10; s++) {
    GameClock = 10.0f + float(s);
    NetSession.local_state = 2;
    NetPeriodicRecords(GameClock);
    EXPECT_EQ(NetCheckGameOver(), 1) << s;
  }
  EXPECT_EQ(count_type(NET_REC_GAME_OVER), 10);
  GameClock = 20.5f;
  EXPECT_EQ(NetCheckGameOver(), 2);
  EXPECT_EQ(NetSettings.game_state, 3);
}

TEST_F(NetKills, EveryAcknowledgementBringsTheStatisticsAtOnce) {
  NetSettings.frag_limit = 1;
  NetTeam[0].score = 1;
  ASSERT_EQ(NetCheckGameOver(), 1);
  uint8_t ack[4] = {1, NET_REC_STATS_ACK};
  NetHandleMessage(200, ack, 2);
  EXPECT_EQ(NetCheckGameOver(), 1);
  NetHandleMessage(300, ack, 2);
  EXPECT_EQ(NetCheckGameOver(), 2);
}

TEST_F(NetKills, TheTimeLimitAndTheTopScoreEndTheGame) {
  struct Case {
    const char *what;
    float time_limit;
    float left;
    int frags;
    int top;
    int over;
  } cases[] = {
      {"time runs", 300.0f, 12.0f, 0, 50, 0},
      {"time is up", 300.0f, 0.0f, 0, 0, 1},
      {"no limit, 119", 0.0f, 0.0f, 0, 119, 0},
      {"no limit, 120", 0.0f, 0.0f, 0, 120, 1},
      {"frags 20 of 25", 0.0f, 0.0f, 25, 20, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NetResetOut();
    NetSettings.game_state = 0;
    NetSettings.time_limit = c.time_limit;
    NetSettings.frag_limit = c.frags;
    MissionTimeLeft = c.left;
    NetTeam[1].score = int8_t(c.top);
    EXPECT_EQ(NetCheckGameOver(), c.over);
    EXPECT_EQ(count_type(NET_REC_GAME_OVER), c.over);
    EXPECT_EQ(count_type(NET_REC_TEAM_SCORES), c.over);
  }
}

TEST_F(NetKills, AGuestLearnsOfTheEndFromTheHost) {
  NetIsHost = 0;
  NetSession.players[1].state = 2;  // BOB hosts
  NetSettings.frag_limit = 1;
  NetTeam[0].score = 5;
  EXPECT_EQ(NetCheckGameOver(), 0);
  uint8_t msg[80] = {};
  msg[0] = 65;
  msg[1] = NET_REC_GAME_OVER;
  msg[2 + 8 * 1 + 2] = 3;  // BOB killed by CAT three times
  NetHandleMessage(200, msg, 66);
  EXPECT_EQ(NetCheckGameOver(), 2);
  EXPECT_EQ(KillTable[1][2], 3);
  EXPECT_EQ(count_type(NET_REC_STATS_ACK), 1);
}

struct Item {
  std::string text;
  float px, py;  // 640 x 480 pixels, y up
  int align;     // 0 centred, 1 right
  const float *colour;
};

const float kRed[4] = {1, 0, 0, 0.8f};
const float kBlue[4] = {0, 0.68f, 1, 0.8f};
const float kBlack[4] = {0, 0, 0, 1};

TEST_F(NetKills, TheStatisticsScreenShowsTheTableAsWritten) {
  // ANN killed BOB twice; CAT killed team mate BOB once; BOB killed ANN once.
  KillTable[1][0] = 2;
  KillTable[1][2] = 1;
  KillTable[0][1] = 1;
  NetTeam[0].score = 2;
  NetTeam[1].score = 0;
  const Item want[] = {
      {"ANN", 121, 314, 0, kRed},  {"ANN", 60, 288, 0, kRed},   {"BOB", 180, 314, 0, kBlue},
      {"BOB", 60, 263, 0, kBlue},  {"CAT", 239, 314, 0, kBlue}, {"CAT", 60, 238, 0, kBlue},
      // column ANN (how often ANN was killed by each row)
      {"0", 145, 288, 1, kBlack},  {"1", 145, 263, 1, kBlack},  {"0", 145, 238, 1, kBlack},
      {"1", 145, 88, 1, kRed},
      // column BOB: a team mate's kill shows as "-1"
      {"2", 204, 288, 1, kBlack},  {"0", 204, 263, 1, kBlack},  {"-1", 204, 238, 1, kBlack},
      {"3", 204, 88, 1, kBlue},
      // column CAT
      {"0", 263, 288, 1, kBlack},  {"0", 263, 263, 1, kBlack},  {"0", 263, 238, 1, kBlack},
      {"0", 263, 88, 1, kBlue},
      // team scores on each member's row
      {"2", 617, 288, 1, kRed},    {"0", 617, 263, 1, kBlue},   {"0", 617, 238, 1, kBlue},
  };
  DrawNetStats();
  const int n = int(sizeof want / sizeof want[0]);
  ASSERT_EQ(Display2DStringCount(), n + 1);
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    int kind;
    float box[4], colour[4];
    ASSERT_EQ(Display2DStringItem(i, &kind, box, colour), 0);
    EXPECT_EQ(Display2DStringText(i), want[i].text);
    float x = want[i].px / 320.0f - 1.0f, y = want[i].py / 240.0f - 1.0f;
    if (want[i].align == 1) {
      EXPECT_EQ(kind, 1);
      EXPECT_NEAR(box[0] + box[2] * float(want[i].text.size()), x, 1e-5f);
    } else {
      EXPECT_EQ(kind, 2);
      EXPECT_NEAR(box[0], x, 1e-5f);
    }
    EXPECT_NEAR(box[1], y, 1e-5f);
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(colour[k], want[i].colour[k]);
  }
  // The game runs: red leads.
  int kind;
  float box[4], colour[4];
  Display2DStringItem(n, &kind, box, colour);
  EXPECT_STREQ(Display2DStringText(n), "TEAM RED LEADS");
  EXPECT_EQ(kind, 2);
  EXPECT_NEAR(box[0], 0.0f, 1e-6f);
  EXPECT_NEAR(box[1], 0.7f, 1e-6f);
  EXPECT_NEAR(box[2], 0.06f, 1e-6f);
  EXPECT_NEAR(box[3], 0.07f, 1e-6f);
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
}

TEST_F(NetKills, TheWinnerLineByModeStateAndTie) {
  struct Case {
    const char *what;
    int team_play;
    int game_state;
    int red, blue;
    const char *line;
  } cases[] = {
      {"team play, over", 1, 3, 1, 4, "TEAM BLUE WINS THE GAME"},
      {"team play, running", 1, 0, 1, 4, "TEAM BLUE LEADS"},
      {"death match, over", 0, 3, 1, 4, "BOB WINS THE GAME"},
      {"death match, running", 0, 0, 5, 4, "ANN LEADS"},
      {"tie", 1, 3, 4, 4, "DRAW GAME"},
  };
  // An empty team at a higher score is no winner and makes no tie.
  NetTeam[5].score = 50;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    drain_2d();
    NetSettings.team_play = c.team_play;
    NetSettings.game_state = c.game_state;
    NetTeam[0].score = int8_t(c.red);
    NetTeam[1].score = int8_t(c.blue);
    DrawNetStats();
    int last = Display2DStringCount() - 1;
    EXPECT_STREQ(Display2DStringText(last), c.line);
  }
}

}  // namespace

namespace {

// How the program was ended: the toolkit's shutdowns and the exit statuses.
int shutdowns;
std::vector<int> exit_statuses;

TEST_F(NetKills, TheResultsScreenWaitsForTheEndThenALobbyGameLeavesWithStatusZero) {
  W32_test_reset();
  ASSERT_NE(BuildPcNodes(), nullptr);
  ScreenNode *node = NodeFind("PCG_Nod_Network_Stat");
  ASSERT_NE(node, nullptr);
  shutdowns = 0;
  exit_statuses.clear();
  NODES_test_set_shutdown([] {
    shutdowns++;
    return 0;
  });
  GAME_set_exit([](int status) { exit_statuses.push_back(status); });
  NetIsHost = 0;
  NetSession.players[1].state = 2;  // BOB hosts
  LobbyStart = 1;
  ControlState = ControlStateRecord{};
  node->Enter(0, 0);
  EXPECT_EQ(NetStatExchangeState(), 1);
  node->Frame();
  EXPECT_EQ(NetStatExchangeState(), 0);  // the game still runs
  EXPECT_GE(Display2DQueueCount(), 1);   // the table is drawn meanwhile
  EXPECT_EQ(NetGameActive, 1);
  // The host's record 26 arrives: the statistics are due, network play ends.
  uint8_t msg[80] = {};
  msg[0] = 65;
  msg[1] = NET_REC_GAME_OVER;
  NetHandleMessage(200, msg, 66);
  node->Frame();
  EXPECT_EQ(NetStatExchangeState(), 3);
  EXPECT_EQ(NetGameActive, 0);
  node->Frame();
  EXPECT_TRUE(exit_statuses.empty());  // no press yet
  EXPECT_EQ(shutdowns, 0);
  // The fire key of the first keyboard profile (keypad 0): the screen reads
  // the controls itself.
  ResetControlProfiles(1);
  SelectControlProfile(0);
  InputKind = 0;
  KeyTestReset();
  SetKeyDown(0x52, 1);
  node->Frame();
  EXPECT_EQ(shutdowns, 1);  // the toolkit shut down first
  EXPECT_EQ(exit_statuses, std::vector<int>{0});
  NODES_test_set_shutdown(nullptr);
  GAME_set_exit(nullptr);
  KeyTestReset();
  ControlState = ControlStateRecord{};
  LobbyStart = 0;
  NodeTableReset();
  W32_test_reset();
}

}  // namespace

namespace {

TEST_F(NetKills, ShotRecordsNameTheTargetsPlayerAndTheBuoyHidesFromRadar) {
  NetPlayer[1].model = reinterpret_cast<void *>(uintptr_t(0x2000));
  RX_OBI *bob = static_cast<RX_OBI *>(NetPlayer[1].model);
  RX_OBI *other = reinterpret_cast<RX_OBI *>(uintptr_t(0x3000));
  struct Case {
    int (*send)(RX_OBI *);
    RX_OBI *target;
    uint8_t type;
    DPID id;  // the target field, or none for the one-byte records
    bool has_target;
  } cases[] = {
      {NetSendFireBullet, bob, NET_REC_FIRE_BULLET, 200, true},
      {NetSendFireBullet, other, NET_REC_FIRE_BULLET, 0, true},
      {NetSendFireMissile, bob, NET_REC_FIRE_MISSILE, 200, true},
      {NetSendFireNuke, nullptr, NET_REC_FIRE_NUKE, 0, true},
      {[](RX_OBI *) { return NetSendFireLaser(); }, nullptr, NET_REC_FIRE_LASER, 0, false},
      {[](RX_OBI *) { return NetSendFirePlasma(); }, nullptr, NET_REC_FIRE_PLASMA, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.type));
    NetResetOut();
    EXPECT_EQ(c.send(c.target), 1);
    auto recs = pending();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0][0], c.type);
    EXPECT_EQ(recs[0].size(), c.has_target ? 8u : 1u);
    if (c.has_target) { EXPECT_EQ(NetGet32(recs[0].data() + 4), c.id); }
  }
  NetResetOut();
  EXPECT_EQ(NetSendDropBuoy(), 1);
  EXPECT_EQ(count_type(NET_REC_DROP_BUOY), 1);
  EXPECT_EQ(NetGetRadarHide(0), 4);
  // Outside a network game nothing goes out.
  NetGameActive = 0;
  NetResetOut();
  EXPECT_EQ(NetSendFireBullet(bob), 0);
  EXPECT_EQ(NetSendDropBuoy(), 0);
  EXPECT_EQ(NetOutPending, 0u);
}

}  // namespace
