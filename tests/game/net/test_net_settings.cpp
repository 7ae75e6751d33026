// The settings of a network game from the session's choices.
#include <gtest/gtest.h>

#include <vector>

#include "net_public.h"

// Checks how the session's choices become game settings, and when the periodic records go out. The
// first test fills NetSession from a table, calls NetApplySettings and compares NetSettings. The
// second steps NetPeriodicRecords along a game clock and reads the record types from the out
// buffer. Both work on the global session and settings, so each sets the state it depends on
// first.
TEST(NetApplySettings, EveryChoiceGivesItsValue) {
  // The winning choice sets a time limit or a frag limit, or neither for 12. Weapon bits are
  // translated one by one over a base of 0x10000: 0x04 adds 0x20000, 0x01 adds 0x40000, and 0x02
  // adds nothing. The first row has all the others set, which gives 0x80070019.
  const struct {
    uint8_t level, mode, tick, radar, bonus, winning;
    uint16_t weapons;
    int32_t want_level, want_team;
    float want_tick;
    int32_t want_radar;
    float want_bonus, want_time;
    int32_t want_frags;
    uint32_t want_weapons;
  } cases[] = {
      {13, 4, 26, 18, 21, 9, 0x7D, 0, 0, 0.3f, 1, 15, 0, 10, 0x80070019},
      {14, 5, 23, 17, 20, 6, 0x00, 2, 1, 0.1f, 0, 30, 300, 0, 0x10000},
      {15, 5, 25, 19, 22, 7, 0x04, 3, 1, 0.2f, 2, 5, 600, 0, 0x30000},
      {16, 4, 27, 18, 21, 8, 0x01, 4, 0, 0.4f, 1, 15, 1200, 0, 0x50000},
      {29, 4, 28, 18, 21, 30, 0x10, 6, 0, 0.5f, 1, 15, 1800, 0, 0x10001},
      {13, 4, 26, 18, 21, 10, 0x40, 0, 0, 0.3f, 1, 15, 0, 20, 0x10010},
      {13, 4, 26, 18, 21, 11, 0x20, 0, 0, 0.3f, 1, 15, 0, 30, 0x10008},
      {13, 4, 26, 18, 21, 31, 0x08, 0, 0, 0.3f, 1, 15, 0, 50, 0x80010000},
      {13, 4, 26, 18, 21, 32, 0x02, 0, 0, 0.3f, 1, 15, 0, 75, 0x10000},
      {13, 4, 26, 18, 21, 33, 0, 0, 0, 0.3f, 1, 15, 0, 100, 0x10000},
      {13, 4, 26, 18, 21, 12, 0, 0, 0, 0.3f, 1, 15, 0, 0, 0x10000},
  };
  for (const auto &c : cases) {
    NetSession = NetSessionBlock{};
    NetSession.level = c.level;
    NetSession.mode = c.mode;
    NetSession.tick = c.tick;
    NetSession.radar = c.radar;
    NetSession.bonus = c.bonus;
    NetSession.winning = c.winning;
    NetSession.weapons = c.weapons;
    // Stale values, so that the reset to 0 can be seen.
    NetSettings.game_state = 3;
    NetSettings.game_clock = 99;
    NetApplySettings();
    EXPECT_EQ(NetSettings.level, c.want_level);
    EXPECT_EQ(NetSettings.team_play, c.want_team);
    EXPECT_FLOAT_EQ(NetSettings.tick, c.want_tick);
    EXPECT_EQ(NetSettings.radar, c.want_radar);
    EXPECT_FLOAT_EQ(NetSettings.bonus, c.want_bonus);
    EXPECT_FLOAT_EQ(NetSettings.time_limit, c.want_time);
    EXPECT_EQ(NetSettings.frag_limit, c.want_frags) << int(c.winning);
    EXPECT_EQ(NetSettings.weapons, c.want_weapons) << c.weapons;
    EXPECT_EQ(NetSettings.game_state, 0);
    EXPECT_EQ(NetSettings.game_clock, 0);
  }
}

TEST(NetPeriodicRecords, HostAndGuestTimersOnTheGameClock) {
  // Empties the buffer after reading it, so each expectation sees only the records queued since
  // the last one.
  auto types = [] {
    std::vector<int> t;
    size_t pos = 0;
    NetRecordView r;
    while (NetNextRecord(NetOutBuffer, NetOutPending, &pos, &r)) t.push_back(r.type);
    NetResetOut();
    return t;
  };
  NetResetTables();
  NetResetOut();
  NetHooks = NetGameHooks{};
  NetSession = NetSessionBlock{};
  NetSettings = NetSettingsRec{};
  NetIsHost = 1;
  NetSession.local_state = 1;  // not yet in play: nothing
  NetPeriodicRecords(5.0f);
  EXPECT_EQ(types(), std::vector<int>{});
  NetSession.local_state = 2;
  // The clock steps back from 5.0 here; the call made out of play has not delayed the heartbeat,
  // which still goes at 1.0.
  NetPeriodicRecords(0.5f);
  EXPECT_EQ(types(), std::vector<int>{});
  NetPeriodicRecords(1.0f);
  EXPECT_EQ(types(), std::vector<int>{18});
  NetPeriodicRecords(1.9f);
  EXPECT_EQ(types(), std::vector<int>{});
  NetSettings.game_state = 2;
  NetPeriodicRecords(2.0f);
  EXPECT_EQ(types(), (std::vector<int>{18, 26}));
  NetSettings.game_state = 0;
  // Record 17 goes every 30 on the clock, apart from the heartbeat's interval of 1; record 26
  // stops once game_state is back at 0.
  NetPeriodicRecords(30.0f);
  EXPECT_EQ(types(), (std::vector<int>{18, 17}));
  NetPeriodicRecords(59.5f);
  EXPECT_EQ(types(), std::vector<int>{18});
  NetPeriodicRecords(60.0f);  // the heartbeat went half a second ago
  EXPECT_EQ(types(), std::vector<int>{17});

  // A guest asks for the clock only with a time limit, the game on, and the
  // mission started.
  NetResetTables();
  // local_state 2 and game_state 0 carry over from the host's part.
  NetIsHost = 0;
  NetPeriodicRecords(10.0f);
  EXPECT_EQ(types(), std::vector<int>{});  // no time limit
  NetSettings.time_limit = 300;
  NetPeriodicRecords(11.0f);
  EXPECT_EQ(types(), std::vector<int>{});  // mission not started (no hook)
  NetHooks.mission_started = [] { return 1; };
  NetPeriodicRecords(12.0f);
  EXPECT_EQ(types(), std::vector<int>{24});
  NetPeriodicRecords(12.5f);
  EXPECT_EQ(types(), std::vector<int>{});
  // At 14.0 the last request is 2 old, so only the changed state can hold the next one back.
  NetSettings.game_state = 1;  // the clock already comes from the host
  NetPeriodicRecords(14.0f);
  EXPECT_EQ(types(), std::vector<int>{});
  // The hooks are global; clearing them keeps mission_started out of later tests.
  NetHooks = NetGameHooks{};
}
