// Applying received records and system messages: which records apply in
// which local state and role, the answers to requests, the session block's
// guard, hostile senders, and the system messages' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dplay_testhooks.h"
#include "net_public.h"
#include "win32.h"

namespace {

typedef std::vector<uint8_t> Bytes;

int hook_calls;
float remaining_answer = 42.5f;
void count_i(int) { hook_calls++; }
void count_v() { hook_calls++; }
void count_kill(int, DPID) { hook_calls++; }
void count_sample(int, const float *, const float *) { hook_calls++; }
void count_fire(int, uint32_t, DPID) { hook_calls++; }
void count_chat(int, const char *) { hook_calls++; }
void count_ii(int, int) { hook_calls++; }
void count_rec(const uint8_t *) { hook_calls++; }
void count_id(DPID) { hook_calls++; }
void count_value(int, int, DPID) { hook_calls++; }
int started_yes() { return 1; }
float remaining() { return remaining_answer; }
void count_f(float) { hook_calls++; }
void count_dchat(DPID, const char *) { hook_calls++; }

constexpr DPID kLocal = 0x10000001, kOther = 0x10000002, kThird = 0x10000003;

void put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

void putf(Bytes &b, size_t at, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(b, at, v);
}

// A framed record: length, then the record (type first) of that length.
Bytes framed(Bytes rec) {
  Bytes b;
  if (rec.size() <= 255) {
    b.push_back(uint8_t(rec.size()));
  } else {
    b = {0, uint8_t(rec.size()), uint8_t(rec.size() >> 8)};
  }
  b.insert(b.end(), rec.begin(), rec.end());
  return b;
}

// Three players: slot 0 the host (kOther), slot 1 us, slot 2 kThird.
void setup_session(int local_state, int host) {
  NetSession = NetSessionBlock{};
  NetSession.level = 13;
  NetSession.mode = 5;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 9;
  NetSession.sequence = 5;
  NetSession.started = 1;
  DPID ids[3] = {host ? kLocal : kOther, host ? kOther : kLocal, kThird};
  const char *names[3] = {"HOST", "GUEST", "THIRD"};
  for (int i = 0; i < 3; i++) {
    NetSession.players[i] = {int8_t(i == 0 ? 2 : 1), ids[i], {}, int8_t(i)};
    strcpy(NetSession.players[i].name, names[i]);
    NetSession.teams[i] = {1, {uint8_t(i)}};
  }
  NetLocalId = kLocal;
  NetIsHost = host;
  NetSettings = NetSettingsRec{};
  NetResetTables();
  NetSyncPlayers(1);
  NetSyncPlayers(0);
  NetSession.local_state = int8_t(local_state);
  NetResetOut();
  hook_calls = 0;
  NetHooks = NetGameHooks{count_i, count_kill, count_sample, count_fire, count_chat, count_ii,
                          count_ii, count_v, count_i, count_i, count_v, count_id, count_v,
                          count_rec, count_value, started_yes, remaining, count_f, count_dchat,
                          nullptr, nullptr, nullptr};
}

// Everything applying a record can change.
Bytes snapshot() {
  Bytes s;
  auto add = [&](const void *p, size_t n) {
    s.insert(s.end(), (const uint8_t *)p, (const uint8_t *)p + n);
  };
  uint8_t block[NET_SESSION_BYTES];
  NetSessionEncode(NetSession, block);
  add(block, sizeof block);
  for (const NetPlayerRec &p : NetPlayer) {
    add(&p.active, 1);
    add(&p.id, 4);
    add(p.name, NET_NAME_BYTES);
    add(&p.team, 1);
    add(&p.radar_hide, 4);
    add(&p.stats_flag, 1);
  }
  for (const NetTeamRec &t : NetTeam) {
    add(&t.count, 1);
    add(t.members, NET_MAX_PLAYER);
    add(&t.score, 1);
  }
  add(KillTable, sizeof KillTable);
  add(&NetSettings.game_state, 4);
  add(&NetIsHost, sizeof NetIsHost);
  add(&NetOutPending, sizeof NetOutPending);
  add(&hook_calls, sizeof hook_calls);
  return s;
}

// One record of each type, from the other player, that has an effect when
// it applies.
Bytes record_of(int type) {
  static const uint8_t sizes[29] = {0, 0, 0, 12, 8, 28, 8, 1, 8, 1, 8, 0, 2, 9, 4,
                                    8, 252, 65, 4, 1, 1, 24, 8, 1, 1, 8, 65, 1, 0};
  Bytes r;
  if (type == NET_REC_CHAT || type == NET_REC_DIALOG_CHAT) {
    r.assign(14, 0);
    r[8] = 3;
    r[9] = 'H';
    r[10] = 'I';
  } else {
    r.assign(sizes[type], 0);
  }
  r[0] = uint8_t(type);
  switch (type) {
    case NET_REC_DAMAGE: put32(r, 4, kLocal); r[8] = 10; break;
    case NET_REC_ENERGY: r[1] = 50; break;
    case NET_REC_TEAM_SCORES: r[1] = 3; break;
    case NET_REC_TARGET: put32(r, 4, kLocal); break;
    case NET_REC_SESSION: {
      NetSessionBlock b = NetSession;
      b.sequence = 9;
      b.winning = 10;
      NetSessionEncode(b, &r[4]);
      break;
    }
    case NET_REC_KILL_TABLE: case NET_REC_GAME_OVER: r[1] = 1; break;
    case NET_REC_HEARTBEAT: r[1] = 77; break;
    case NET_REC_DEAD_AMMO: put32(r, 4, kOther); break;  // in the sender's own name
    case NET_REC_CLOCK_REPLY: putf(r, 4, 100.0f); break;
    default: break;
  }
  return framed(r);
}

}  // namespace

TEST(NetHandle, WhichRecordsApplyInWhichStateAndRole) {
  // From the game's rules: the local states each record applies in ("2"
  // only in play, "2+" from play on, "*" always, "0" in the set-up
  // dialogs) and who applies it.
  const struct {
    int type;
    const char *states;
    const char *who;  // "any", "host", "guest"
  } rules[] = {
      {3, "2", "any"},      {4, "2+", "any"},     {5, "2+", "any"},    {6, "2", "any"},
      {7, "2", "any"},      {8, "2", "any"},      {9, "2", "any"},     {10, "2", "any"},
      {11, "2", "any"},     {12, "2", "any"},     {13, "2+", "guest"}, {14, "2+", "any"},
      {15, "2", "any"},     {16, "*", "guest"},   {17, "2+", "guest"}, {18, "2+", "guest"},
      {19, "*", "host"},    {20, "2+", "host"},   {21, "2+", "any"},   {22, "2+", "any"},
      {23, "2", "any"},     {24, "2+", "host"},   {25, "2+", "guest"}, {26, "*", "guest"},
      {27, "2+", "host"},   {28, "0", "any"},
  };
  for (const auto &r : rules) {
    for (int state = 0; state <= 4; state++) {
      for (int host = 0; host <= 1; host++) {
        std::string s = r.states;
        bool state_ok = s == "*" || (s == "2" && state == 2) || (s == "2+" && state >= 2) ||
                        (s == "0" && state == 0);
        std::string w = r.who;
        bool who_ok = w == "any" || (w == "host") == bool(host);
        setup_session(state, host);
        Bytes msg = record_of(r.type);
        if (r.type == NET_REC_DAMAGE) {
          // Damage counts only against a shot that could hit this player:
          // a laser shot of the sender's, all three standing together.
          for (NetPlayerRec &p : NetPlayer) p.posed = 1;
          Bytes shot = framed({NET_REC_FIRE_LASER});
          msg.insert(msg.begin(), shot.begin(), shot.end());
        }
        Bytes before = snapshot();
        msg.insert(msg.end(), 3, 0);
        NetHandleMessage(kOther, msg.data(), msg.size() - 3);
        EXPECT_EQ(snapshot() != before, state_ok && who_ok)
            << "record " << r.type << " state " << state << " host " << host;
      }
    }
  }
}

TEST(NetHandle, AnswersToRequests) {
  auto out = [] { return Bytes(NetOutBuffer, NetOutBuffer + NetOutPending); };
  auto handle = [](const Bytes &m) { NetHandleMessage(kOther, m.data(), m.size()); };
  // 18 on a guest: 19 when the sequence differs, 20 when the score sum does.
  setup_session(2, 0);
  NetTeam[0].score = 4;
  NetTeam[1].score = 2;
  handle(framed({18, 5, 6, 0}));
  EXPECT_EQ(out(), Bytes{});
  handle(framed({18, 6, 6, 0}));
  EXPECT_EQ(out(), (Bytes{1, 19}));
  NetResetOut();
  handle(framed({18, 5, 7, 0}));
  EXPECT_EQ(out(), (Bytes{1, 20}));
  // 19 on the host: the session block, only once the session has started.
  setup_session(0, 1);
  NetSession.started = 0;
  handle(framed({19}));
  EXPECT_EQ(NetOutPending, 0u);
  NetSession.started = 1;
  handle(framed({19}));
  ASSERT_EQ(NetOutPending, 253u);
  EXPECT_EQ(NetOutBuffer[1], 16);
  EXPECT_EQ(NetOutBuffer[5 + 12], 5);
  // 20 on the host: the eight team scores.
  setup_session(2, 1);
  NetTeam[2].score = -3;
  handle(framed({20}));
  EXPECT_EQ(out(), (Bytes{9, 13, 0, 0, 0xFD, 0, 0, 0, 0, 0}));
  // 24 on the host: the remaining time, once the mission has started.
  setup_session(2, 1);
  handle(framed({24}));
  EXPECT_EQ(out(), (Bytes{8, 25, 0, 0, 0, 0, 0, 0x2A, 0x42}));
  NetResetOut();
  NetHooks.mission_started = [] { return 0; };
  handle(framed({24}));
  EXPECT_EQ(NetOutPending, 0u);
  // 26 on a guest: the kill table, game over, and the acknowledgement.
  setup_session(2, 0);
  Bytes over(65, 0);
  over[0] = 26;
  over[1 + 8 * 2 + 1] = 3;
  handle(framed(over));
  EXPECT_EQ(KillTable[2][1], 3);
  EXPECT_EQ(NetSettings.game_state, 2);
  EXPECT_EQ(out(), (Bytes{1, 27}));
  // 27 on the host: statistics once every other player acknowledged.
  setup_session(2, 1);
  handle(framed({27}));
  EXPECT_EQ(NetSettings.game_state, 0);
  NetHandleMessage(kThird, Bytes{1, 27}.data(), 2);
  EXPECT_EQ(NetSettings.game_state, 3);
}

TEST(NetHandle, SessionBlocksTakenOnlyNewWholeAndValid) {
  setup_session(2, 0);
  NetSessionBlock b = NetSession;
  b.winning = 10;
  Bytes rec(252, 0);
  rec[0] = 16;
  NetSessionEncode(b, &rec[4]);  // same sequence byte: ignored
  Bytes before = snapshot();
  NetHandleMessage(kOther, framed(rec).data(), framed(rec).size());
  EXPECT_EQ(snapshot(), before);
  rec[4 + 12] = 6;
  rec[4 + 13] = 9;  // a member count past the table
  NetHandleMessage(kOther, framed(rec).data(), framed(rec).size());
  EXPECT_EQ(snapshot(), before);
  rec[4 + 13] = 1;
  rec[4 + 0] = 0;  // the sender's local state is not taken
  NetHandleMessage(kOther, framed(rec).data(), framed(rec).size());
  EXPECT_EQ(NetSession.winning, 10);
  EXPECT_EQ(NetSession.sequence, 6);
  EXPECT_EQ(NetSession.local_state, 2);
}

TEST(NetHandle, AHostileSenderChangesNothing) {
  setup_session(2, 0);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Bytes pos_inf(28, 0), pos_nan(28, 0), clock_nan(8, 0), long_name(252, 0);
  pos_inf[0] = pos_nan[0] = 5;
  putf(pos_inf, 8, inf);
  putf(pos_nan, 20, nan);
  clock_nan[0] = 25;
  putf(clock_nan, 4, nan);
  long_name[0] = 16;
  {
    NetSessionBlock b = NetSession;
    b.sequence = 99;
    NetSessionEncode(b, &long_name[4]);
    memset(&long_name[4 + 88 + 8], 'X', 8);  // a name without its NUL
  }
  Bytes past(10, 0);
  past[0] = 28;  // says 28, has 9
  past[1] = 5;
  Bytes chat_long = {40, 11, 0, 0, 0, 0, 0, 0, 0, 200};
  chat_long.resize(41, 'A');
  const struct {
    const char *what;
    Bytes msg;
  } cases[] = {
      {"zero length", {0, 0, 0, 9}},
      {"wrong lengths", {2, 17, 1, 4, 13, 1}},
      {"types outside 3..28", {3, 29, 1, 2, 3, 2, 1, 200, 1, 2}},
      {"length past the message", past},
      {"position with infinity", framed(pos_inf)},
      {"position with NaN", framed(pos_nan)},
      {"clock reply with NaN", framed(clock_nan)},
      {"session block with a name without NUL", framed(long_name)},
      {"chat text length past its record", chat_long},
  };
  Bytes before = snapshot();
  for (const auto &c : cases) {
    Bytes m = c.msg;
    m.insert(m.end(), 3, 0);
    NetHandleMessage(kOther, m.data(), m.size() - 3);
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // Records from a sender without an active slot.
  for (int type : {4, 5, 6, 7, 8, 9, 10, 11, 12, 27}) {
    Bytes m = record_of(type);
    NetHandleMessage(0x0BADF00D, m.data(), m.size());
    EXPECT_EQ(snapshot(), before) << "absent sender, record " << type;
  }
  // A 32001-byte message of unknown records, and a flood.
  Bytes big;
  while (big.size() < 32001) {
    Bytes r = framed(Bytes(250, 29));
    big.insert(big.end(), r.begin(), r.end());
  }
  big.resize(32001);
  NetHandleMessage(kOther, big.data(), big.size());
  for (int i = 0; i < 2000; i++) NetHandleMessage(kOther, past.data(), past.size());
  EXPECT_EQ(snapshot(), before);
}

TEST(NetHandle, SystemMessages) {
  setup_session(0, 1);
  auto create = [](DPID id, const char *name) {
    Bytes m(sizeof(DPMSG_CREATEPLAYERORGROUP) + 16, 0);
    DPMSG_CREATEPLAYERORGROUP c{};
    c.dwType = DPSYS_CREATEPLAYERORGROUP;
    c.dwPlayerType = DPPLAYERTYPE_PLAYER;
    c.dpId = id;
    strcpy((char *)m.data() + sizeof c, name);
    memcpy(m.data(), &c, sizeof c);
    reinterpret_cast<DPMSG_CREATEPLAYERORGROUP *>(m.data())->dpnName.lpszShortNameA =
        (char *)m.data() + sizeof c;
    NetHandleSystem(m.data(), m.size());
  };
  auto destroy = [](DPID id) {
    DPMSG_DESTROYPLAYERORGROUP d{};
    d.dwType = DPSYS_DESTROYPLAYERORGROUP;
    d.dwPlayerType = DPPLAYERTYPE_PLAYER;
    d.dpId = id;
    NetHandleSystem((const uint8_t *)&d, sizeof d);
  };
  // A new player: the first free entry and the first team without members.
  create(0x20, "NEWCOMER");
  EXPECT_EQ(NetSession.players[3].id, 0x20u);
  EXPECT_STREQ(NetSession.players[3].name, "NEWCOME");
  EXPECT_EQ(NetSession.players[3].team, 3);
  EXPECT_EQ(NetSession.sequence, 6);
  EXPECT_EQ(NetOutBuffer[1], 16);
  // Put the newcomer and the third player in team 2 to see members move up.
  NetSession.players[3].team = 2;
  NetSession.teams[3] = {};
  NetSession.teams[2] = {3, {2, 3, 5}};
  destroy(kThird);
  EXPECT_EQ(NetSession.players[2].state, 0);
  EXPECT_EQ(NetSession.teams[2].count, 2);
  EXPECT_EQ(NetSession.teams[2].slot[0], 3);
  EXPECT_EQ(NetSession.teams[2].slot[1], 5);
  EXPECT_EQ(NetSession.sequence, 7);
  // Unknown ids, short messages, and a full session change nothing.
  Bytes before = snapshot();
  destroy(0x999);
  NetHandleSystem((const uint8_t *)"\x03\x00", 2);
  NetHandleSystem(nullptr, 0);
  Bytes short_create(sizeof(DPMSG_CREATEPLAYERORGROUP) - 1, 0);
  short_create[0] = 3;
  NetHandleSystem(short_create.data(), short_create.size());
  EXPECT_EQ(snapshot(), before);
  for (DPID id = 0x30; id < 0x40; id++) create(id, "P");
  int entries = 0;
  for (const NetSessionPlayer &p : NetSession.players) entries += p.state != 0;
  EXPECT_EQ(entries, 8);
  EXPECT_EQ(NetSessionValid([] {
    static uint8_t b[NET_SESSION_BYTES];
    NetSessionEncode(NetSession, b);
    return b;
  }()), 1);

  // Host migration in play: the old host's destroy (ignored: not host yet),
  // then DPSYS_HOST, which removes the old host once.
  setup_session(2, 0);
  NetSession.teams[0] = {2, {0, 2}};
  NetSession.teams[2] = {};
  NetSession.players[2].team = 0;
  destroy(kOther);
  EXPECT_EQ(NetSession.players[0].state, 2);
  DPMSG_HOST h{DPSYS_HOST};
  NetHandleSystem((const uint8_t *)&h, sizeof h);
  EXPECT_EQ(NetSession.players[0].state, 0);
  EXPECT_EQ(NetSession.players[1].state, 2);
  EXPECT_EQ(NetSession.teams[0].count, 1);
  EXPECT_EQ(NetSession.teams[0].slot[0], 2);
  EXPECT_EQ(NetSession.sequence, 15);
  EXPECT_EQ(NetSession.started, 1);
  EXPECT_EQ(NetIsHost, 1);
  EXPECT_EQ(NetPlayer[0].active, 0);  // synchronised in play
  before = snapshot();
  NetHandleSystem((const uint8_t *)&h, sizeof h);  // already host
  EXPECT_EQ(snapshot(), before);
}

TEST(NetHandle, APlayerLeavingClearsHisKillTableRowAndColumn) {
  setup_session(2, 0);
  memset(KillTable, 1, sizeof KillTable);
  NetTeam[2].score = 5;
  int freed = -1;
  static int *freed_at;
  freed_at = &freed;
  NetHooks.slot_freed = [](int slot) { *freed_at = slot; };
  NetSession.players[2] = {};
  NetSession.teams[2] = {};
  EXPECT_EQ(NetSyncPlayers(0), 8);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(NetPlayer[2].active, 0);
  EXPECT_EQ(NetTeam[2].score, 0);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(KillTable[2][i], 0);
    EXPECT_EQ(KillTable[i][2], 0);
  }
  EXPECT_EQ(KillTable[1][0], 1);
  // Once the game is over nothing changes.
  NetSettings.game_state = 2;
  NetSession.players[1] = {};
  EXPECT_EQ(NetSyncPlayers(0), 0);
  EXPECT_EQ(NetPlayer[1].active, 1);
}

TEST(NetLookups, PlayersTeamsAndModels) {
  NetResetTables();
  int m0, m1, m2;
  NetPlayer[0] = {1, 0x10, &m0, {}, {}, {}, 0, 0, 0, {}, 0, "A", 2, 0, 0};
  NetPlayer[4] = {2, 0x14, &m1, {}, {}, {}, 0, 0, 0, {}, 0, "B", 0, 0, 0};
  NetPlayer[6] = {0, 0x16, &m2, {}, {}, {}, 0, 0, 0, {}, 0, "C", 1, 0, 0};  // left
  NetTeam[0] = {{}, 1, {4}, -2};
  NetTeam[2] = {{}, 2, {0, 6}, 3};
  NetTeam[5] = {{}, 0, {}, 9};  // no members: its score does not count
  EXPECT_EQ(NetSlotOfModel(&m1), 4);
  EXPECT_EQ(NetSlotOfModel(&m2), -1);
  EXPECT_EQ(NetSlotOfModel(nullptr), -1);
  EXPECT_EQ(NetModelOfId(0x16), &m2);  // active or not
  EXPECT_EQ(NetModelOfId(0x99), nullptr);
  EXPECT_EQ(NetTeamOfObject(&m0), &NetTeam[2]);
  EXPECT_EQ(NetTeamOfObject(&m2), nullptr);
  EXPECT_EQ(NetTopTeamScore(), 3);
  EXPECT_EQ(NetScoreSum(), 1);
  NetTeam[2].score = -1;
  EXPECT_EQ(NetTopTeamScore(), 0);  // all below 0
  // List order: team 0's members, then team 2's.
  const int want[] = {4, 0, 6, -1, -1, -1, -1, -1, -1};
  for (int n = 0; n <= 8; n++) EXPECT_EQ(NetPlayerByListIndex(n), want[n]) << n;
  EXPECT_EQ(NetPlayerByListIndex(-1), -1);
  NetSetRadarHide(4, 3);
  NetSetRadarHide(-1, 3);
  NetSetRadarHide(8, 3);
  EXPECT_EQ(NetGetRadarHide(4), 3);
  EXPECT_EQ(NetGetRadarHide(-1), 0);
  EXPECT_EQ(NetGetRadarHide(8), 0);
}

namespace {

int kills_told, fires, damages, drops;
void note_kill(int, DPID) { kills_told++; }
void note_fire(int, uint32_t, DPID) { fires++; }
void note_damage(int) { damages++; }
void note_drop(const uint8_t *) { drops++; }

Bytes repeat(const Bytes &one, int times) {
  Bytes m;
  for (int i = 0; i < times; i++) m.insert(m.end(), one.begin(), one.end());
  return m;
}

void send_from(DPID from, Bytes m) {
  m.insert(m.end(), 3, 0);
  NetHandleMessage(from, m.data(), m.size() - 3);
}

Bytes kill_by(DPID killer) {
  Bytes r(8, 0);
  r[0] = NET_REC_KILL;
  put32(r, 4, killer);
  return framed(r);
}

Bytes drop_of(DPID owner) {
  Bytes r(24, 0);
  r[0] = NET_REC_DEAD_AMMO;
  put32(r, 4, owner);
  r[8] = 20;
  return framed(r);
}

}  // namespace

// What a sender may say: the host's records only from the host, a kill as
// the victim's word about himself once a life, a drop in his own name once
// a death, damage within a weapon's and shots at the weapon's rate, one
// answer a request interval. Each refusal is counted for its sender.
TEST(NetChecks, RecordsASenderMayNotSayAreRefused) {
  auto refused = [](int slot, int kind) { return NetRefused[slot][kind]; };
  // A guest (slot 1) hears the host (kOther, slot 0) and the third (slot 2).
  setup_session(2, 0);
  NetHooks.kill = note_kill;
  NetHooks.fire = note_fire;
  NetHooks.damage_local = note_damage;
  NetHooks.dead_ammo = note_drop;
  kills_told = fires = damages = drops = 0;
  Bytes before = snapshot();
  for (int type : {13, 16, 17, 18, 25, 26}) send_from(kThird, record_of(type));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(refused(2, NET_REFUSE_HOST_ONLY), 6u);
  EXPECT_EQ(NetOutPending, 0u);  // and nothing answered
  {
    // The host's own block must name it host: one making the third host is
    // refused even from the host.
    NetSessionBlock b = NetSession;
    b.sequence = 40;
    b.players[0].state = 1;
    b.players[2].state = 2;
    Bytes r(252, 0);
    r[0] = NET_REC_SESSION;
    NetSessionEncode(b, &r[4]);
    send_from(kOther, framed(r));
    EXPECT_EQ(NetSession.sequence, 5);
    EXPECT_EQ(refused(0, NET_REFUSE_HOST_ONLY), 1u);
  }
  // 130 kills in one message: the first is the sender's word, the rest
  // come before any new life. After a pose another, however soon; the one
  // after it again waits for a pose.
  send_from(kThird, repeat(kill_by(kThird), 130));
  EXPECT_EQ(kills_told, 1);
  EXPECT_EQ(refused(2, NET_REFUSE_KILL), 129u);
  Bytes pose(28, 0);
  pose[0] = NET_REC_POSITION;
  send_from(kThird, framed(pose));
  send_from(kThird, repeat(kill_by(kThird), 2));
  EXPECT_EQ(kills_told, 2);
  EXPECT_EQ(refused(2, NET_REFUSE_KILL), 130u);
  NetCheckClock += 1.0f;
  // Drops: in another's name never; in his own once a death.
  send_from(kThird, drop_of(kOther));
  EXPECT_EQ(drops, 0);
  send_from(kThird, repeat(drop_of(kThird), 5));
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(refused(2, NET_REFUSE_DROP), 5u);
  // Damage: none past the largest a weapon deals (and none without a shot,
  // below).
  Bytes damage(12, 0);
  damage[0] = NET_REC_DAMAGE;
  put32(damage, 4, kLocal);
  damage[8] = 0xFF;
  damage[9] = 0xFF;
  send_from(kThird, framed(damage));
  EXPECT_EQ(damages, 0);
  EXPECT_EQ(refused(2, NET_REFUSE_DAMAGE), 1u);
  // Shots: 3500 nukes in one message fire only what a player has in hand;
  // the rest come back with the weapon's rate.
  Bytes nuke(8, 0);
  nuke[0] = NET_REC_FIRE_NUKE;
  send_from(kThird, repeat(framed(nuke), 3500));
  EXPECT_EQ(fires, 2);
  NetCheckClock += 1.6f;
  send_from(kThird, repeat(framed(nuke), 3500));
  EXPECT_EQ(fires, 3);
  EXPECT_EQ(refused(2, NET_REFUSE_RATE) >= 6997u, true);
  // Heartbeats with a wrong sequence: one request an interval.
  send_from(kOther, repeat(framed({18, 99, 0, 0}), 1000));
  EXPECT_EQ(NetOutPending, 2u);

  // The host answers 16000 session requests from one sender once; past the
  // three repeats an honest player's requests may bunch into, the rest are
  // refused.
  setup_session(2, 1);
  send_from(kThird, repeat(framed({19}), 16000));
  EXPECT_EQ(NetOutPending, 253u);
  EXPECT_EQ(refused(2, NET_REFUSE_REQUEST), 15996u);
  NetCheckClock += NET_REQUEST_INTERVAL;
  send_from(kThird, framed({19}));
  EXPECT_EQ(NetOutPending, 2u * 253u);
  NetResetTables();
  EXPECT_EQ(refused(2, NET_REFUSE_REQUEST), 0u);
}

// An honest player's session requests may come close together at the
// host: one crossing the answer, a dialog's timer and a heartbeat asking at
// once, a few held up while a join storm keeps the host busy (its clock
// standing still through a level load). Those are left unanswered, not
// refused; only more of them within one interval are a flood.
TEST(NetChecks, AnHonestPlayersRequestsComingCloseTogetherAreNoOffence) {
  setup_session(2, 1);
  const struct {
    const char *what;
    float later;  // seconds after the step before
    int requests;
    size_t answers;  // session blocks sent so far
    uint32_t refused;
  } steps[] = {
      {"the first is answered", 0.0f, 1, 1, 0},
      {"one crossing the answer", 0.0f, 1, 1, 0},
      {"a timer's and a heartbeat's at once, late", 0.49f, 2, 1, 0},
      {"the next interval's is answered", 0.01f, 1, 2, 0},
      {"four held up in one interval: the fourth is one too many", 0.1f, 4, 2, 1},
      {"and so on", 0.0f, 2, 2, 3},
      {"a new interval: answered, and its repeats counted afresh", 0.5f, 4, 3, 3},
  };
  NetResetOut();
  for (const auto &c : steps) {
    NetCheckClock += c.later;
    send_from(kThird, repeat(framed({19}), c.requests));
    EXPECT_EQ(NetOutPending, 253u * c.answers) << c.what;
    EXPECT_EQ(NetRefused[2][NET_REFUSE_REQUEST], c.refused) << c.what;
  }
  NetResetOut();
  NetResetTables();
}

// A guest takes the session block of whoever the session names host only
// from that host; once the host it knew has left, the next host's block.
TEST(NetChecks, TheNextHostsBlockIsTakenOnceTheHostLeft) {
  setup_session(2, 0);
  NetSessionBlock b = NetSession;
  b.sequence = 15;
  b.players[0] = {};
  b.teams[0] = {};
  b.players[2].state = 2;
  Bytes r(252, 0);
  r[0] = NET_REC_SESSION;
  NetSessionEncode(b, &r[4]);
  send_from(kThird, framed(r));
  EXPECT_EQ(NetSession.sequence, 5);  // the host is still there
  DPMSG_DESTROYPLAYERORGROUP d{};
  d.dwType = DPSYS_DESTROYPLAYERORGROUP;
  d.dwPlayerType = DPPLAYERTYPE_PLAYER;
  d.dpId = kOther;
  NetHandleSystem(reinterpret_cast<const uint8_t *>(&d), sizeof d);
  // Before his block, the successor's heartbeat is not refused: it asks
  // for the block.
  EXPECT_EQ(NetRefused[2][NET_REFUSE_HOST_ONLY], 1u);
  send_from(kThird, framed({18, 99, 0, 0}));
  EXPECT_EQ(NetRefused[2][NET_REFUSE_HOST_ONLY], 1u);
  EXPECT_EQ(NetOutPending, 2u);
  send_from(kThird, framed(r));
  EXPECT_EQ(NetSession.sequence, 15);
  EXPECT_EQ(NetHostId(), kThird);
}

// Each kind of refusal is said once a sender, in the sender's name, however
// many records it refuses; a second sender, or another kind, is said again.
TEST(NetChecks, EachRefusalKindIsSaidOnceASenderInItsName) {
  setup_session(2, 0);
  NetResetChecks();
  W32_test_reset_debug_output();
  for (int i = 0; i < 3; i++) send_from(kThird, repeat(record_of(NET_REC_TEAM_SCORES), 50));
  send_from(kThird, repeat(kill_by(kThird), 3));  // one told, two refused
  send_from(kThird, record_of(NET_REC_TEAM_SCORES));  // said already, before the kills
  send_from(0x0ABC, record_of(NET_REC_TEAM_SCORES));  // no slot, no name in any session
  send_from(0x0ABC, record_of(NET_REC_TEAM_SCORES));
  std::string said = W32_test_debug_output();
  auto lines = [&](const std::string &what) {
    size_t n = 0;
    for (size_t at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(lines("network slot 2 (THIRD) sends records it may not (host-only)"), 1u) << said;
  EXPECT_EQ(lines("network slot 2 (THIRD) sends records it may not (kill)"), 1u) << said;
  EXPECT_EQ(lines("a sender outside the game (id 2748) sends records it may not (host-only)"), 1u) << said;
  EXPECT_EQ(lines("sends records it may not"), 3u) << said;
  EXPECT_EQ(NetRefused[2][NET_REFUSE_HOST_ONLY], 151u);
}

namespace {

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Where a slot's player is as this machine shows him (his newest pose the
// same), turned to heading (radians; heading 0 goes toward -z).
void place_slot(int slot, float x, float z, float heading = 0.0f) {
  NetPlayerRec &p = NetPlayer[slot];
  p.posed = 1;
  const float pos[3] = {x, 0.0f, z}, ori[3] = {0.0f, heading, 0.0f};
  memcpy(p.shown.pos, pos, sizeof pos);
  memcpy(p.s3.pos, pos, sizeof pos);
  memcpy(p.shown.ori, ori, sizeof ori);
  memcpy(p.s3.ori, ori, sizeof ori);
}

Bytes shot_of(int type, DPID target = 0) {
  Bytes r(type == NET_REC_FIRE_LASER || type == NET_REC_FIRE_PLASMA ? 1 : 8, 0);
  r[0] = uint8_t(type);
  if (r.size() == 8) put32(r, 4, target);
  return framed(r);
}

Bytes damage_to(DPID victim, int amount) {
  Bytes r(12, 0);
  r[0] = NET_REC_DAMAGE;
  put32(r, 4, victim);
  r[8] = uint8_t(amount);
  r[9] = uint8_t(amount >> 8);
  return framed(r);
}

}  // namespace

// Damage to this player counts only against a shot of the sender's that
// could have hit him: of that weapon, fired toward him from where the
// sender was, within its reach and flight; each shot licenses one hit.
// The guest (slot 1) stands at the origin; the third (slot 2) fires.
TEST(NetChecks, OneShotLicensesOneHitAndOnlyTowardItsVictim) {
  const float kPi = 3.14159265f;
  struct Case {
    const char *what;
    int shot;         // record type, 0 none
    DPID target;      // the shot's named target
    float x, z, heading;  // the shooter's place and heading
    float later;      // seconds from the shot to the damage
    int amount;
    int applied;      // damage records taken of two sent
  } cases[] = {
      {"a laser toward him licenses one hit", NET_REC_FIRE_LASER, 0, 0, 10000, 0, 0.1f, 3000, 1},
      {"no shot, no hit", 0, 0, 0, 10000, 0, 0.1f, 200, 0},
      {"a laser fired away from him", NET_REC_FIRE_LASER, 0, 0, 10000, kPi, 0.1f, 3000, 0},
      {"a laser from 900000 away", NET_REC_FIRE_LASER, 0, 0, 900000, 0, 0.1f, 3000, 0},
      {"a laser hit past one frame's share", NET_REC_FIRE_LASER, 0, 0, 10000, 0, 0.1f, 3001, 0},
      {"the old cap, more than any one hit", NET_REC_FIRE_NUKE, 0, 0, 10000, 0, 0.1f, 12000, 0},
      {"a laser hit after the beam is gone", NET_REC_FIRE_LASER, 0, 0, 10000, 0, 1.5f, 3000, 0},
      {"a machine-gun shot past the gun's hit", NET_REC_FIRE_BULLET, 0, 0, 10000, 0, 0.1f, 201, 0},
      {"a machine-gun shot turning toward him as its target", NET_REC_FIRE_BULLET, kLocal, 0, 10000, kPi,
       0.1f, 200, 1},
      {"a machine-gun shot fired away at another", NET_REC_FIRE_BULLET, kOther, 0, 10000, kPi, 0.1f, 200, 0},
      {"a machine-gun shot beyond the gun's reach", NET_REC_FIRE_BULLET, kLocal, 0, 40000, 0, 0.1f, 200, 0},
      {"a nuke passing near: its blast", NET_REC_FIRE_NUKE, 0, 6000, 10000, 0, 2.0f, 3000, 1},
      {"a missile turning toward him from behind", NET_REC_FIRE_MISSILE, kLocal, 0, -30000, 0, 6.0f, 400, 1},
      {"plasma fired aside, sweeping over him", NET_REC_FIRE_PLASMA, 0, 0, 10000, 1.2f, 0.5f, 2000, 1},
  };
  for (const Case &c : cases) {
    setup_session(2, 0);
    NetHooks.damage_local = note_damage;
    damages = 0;
    place_slot(1, 0, 0);
    place_slot(2, c.x, c.z, c.heading);
    if (c.shot) send_from(kThird, shot_of(c.shot, c.target));
    NetCheckClock += c.later;
    send_from(kThird, damage_to(kLocal, c.amount));
    NetCheckClock += 0.5f;  // past the damage rate: a second hit needs a second shot
    send_from(kThird, damage_to(kLocal, c.amount));
    EXPECT_EQ(damages, c.applied) << c.what;
    EXPECT_EQ(NetRefused[2][NET_REFUSE_DAMAGE], unsigned(2 - c.applied)) << c.what;
    NetCheckClock += 20.0f;
  }
  // Two shots license two hits; damage to another player is not ours.
  setup_session(2, 0);
  NetHooks.damage_local = note_damage;
  damages = 0;
  place_slot(1, 0, 0);
  place_slot(2, 0, 5000);
  send_from(kThird, shot_of(NET_REC_FIRE_BULLET) + shot_of(NET_REC_FIRE_BULLET));
  NetCheckClock += 0.3f;
  send_from(kThird, damage_to(kOther, 200) + damage_to(kLocal, 200));
  NetCheckClock += 0.3f;
  send_from(kThird, damage_to(kLocal, 200));
  NetCheckClock += 0.3f;
  send_from(kThird, damage_to(kLocal, 200));
  EXPECT_EQ(damages, 2);
  NetCheckClock += 20.0f;
}

// A kill counts once a life of the victim, and in another's name only when
// that player could have hurt him in the seconds before: a shot of his
// that reached toward him (this machine's own shots too), or his vehicle
// close enough to ram. The third (slot 2) dies; the host (slot 0) and this
// guest (slot 1) are the killers he names.
TEST(NetChecks, AKillCountsOnceALifeAndOnlyByOneWhoCouldHaveHurtHim) {
  setup_session(2, 0);
  NetHooks.kill = note_kill;
  kills_told = 0;
  Bytes pose(28, 0);
  pose[0] = NET_REC_POSITION;
  auto new_life = [&]() {
    NetCheckClock += 1.0f;
    send_from(kThird, framed(pose));
  };
  place_slot(2, 0, 0);
  place_slot(0, 0, 8000);    // facing him
  place_slot(1, 50000, 0);   // far off
  // Named by one who never fired: refused, and his life goes on.
  send_from(kThird, kill_by(kOther));
  EXPECT_EQ(kills_told, 0);
  EXPECT_EQ(NetRefused[2][NET_REFUSE_KILL], 1u);
  // The host fires a machine-gun shot his way: a kill in his name holds,
  // once; another needs a life between.
  send_from(kOther, shot_of(NET_REC_FIRE_BULLET));
  NetCheckClock += 0.5f;
  EXPECT_EQ(NetShotLicensed(0, 2, 2.0f), 1);
  EXPECT_EQ(NetShotLicensed(0, 2, 0.25f), 0);  // fired longer ago than that
  EXPECT_EQ(NetShotLicensed(0, 1, 2.0f), 0);   // not toward this player, far off
  send_from(kThird, kill_by(kOther) + kill_by(kOther));
  EXPECT_EQ(kills_told, 1);
  send_from(kThird, kill_by(kOther));  // still no life between
  EXPECT_EQ(kills_told, 1);
  // His new life's pose, and at once another death by the host's shot:
  // under fire a life may last a frame.
  send_from(kThird, framed(pose) + kill_by(kOther));
  EXPECT_EQ(kills_told, 2);
  // Past the shot's flight and the seconds after it: no longer his.
  new_life();
  NetCheckClock += 6.0f;
  send_from(kThird, kill_by(kOther));
  EXPECT_EQ(kills_told, 2);
  // By his own hand always (a fall).
  send_from(kThird, kill_by(kThird));
  EXPECT_EQ(kills_told, 3);
  // This player's own shot, noted as it was written, fired his way.
  new_life();
  place_slot(1, 0, -9000, 3.14159265f);
  send_from(kThird, kill_by(kLocal));
  EXPECT_EQ(kills_told, 3);
  NetWriteFireLaser();
  send_from(kThird, kill_by(kLocal));
  EXPECT_EQ(kills_told, 4);
  // Rammed: the host's vehicle beside his.
  new_life();
  NetCheckClock += 10.0f;
  place_slot(0, 0, 2000);
  send_from(kThird, kill_by(kOther));
  EXPECT_EQ(kills_told, 5);
  EXPECT_EQ(NetRefused[2][NET_REFUSE_KILL], 5u);
  NetCheckClock += 20.0f;
}

// A player's deaths come no faster than lives can be taken, on this
// machine's clock: of a message of deaths each after a new life's pose
// (beside the host, who could have rammed him, or by his own hand) the
// first NET_DEATH_BURST are taken and the rest refused, and after that one
// more each NET_DEATH_INTERVAL, however many he tells.
TEST(NetChecks, APlayersDeathsComeNoFasterThanLivesCanBeTaken) {
  struct Case {
    const char *what;
    int deaths;
    DPID killer;
  } cases[] = {
      {"50 in the host's name", 50, kOther},
      {"400 by his own hand", 400, kThird},
  };
  Bytes pose(28, 0);
  pose[0] = NET_REC_POSITION;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setup_session(2, 0);
    NetHooks.kill = note_kill;
    kills_told = 0;
    place_slot(2, 0, 0);
    place_slot(0, 0, 2000);
    const Bytes life_and_death = framed(pose) + kill_by(c.killer);
    send_from(kThird, repeat(life_and_death, c.deaths));
    EXPECT_EQ(kills_told, NET_DEATH_BURST);
    EXPECT_EQ(NetRefused[2][NET_REFUSE_KILL], unsigned(c.deaths - NET_DEATH_BURST));
    NetCheckClock += 2 * NET_DEATH_INTERVAL;
    send_from(kThird, repeat(life_and_death, 10));
    EXPECT_EQ(kills_told, NET_DEATH_BURST + 2);
    NetCheckClock += 20.0f;
  }
}

// The heaviest honest fire kills a player about once a second, now and
// then again the frame he is back, and a machine kept busy for seconds
// reads the deaths of several of his lives at once: 330 deaths in 300 s
// of this machine's clock, each told as his machine tells it (the pose
// where his life ended, his drop, whose kill, his new life's pose), by the
// host's shots and by his own hand, are all taken, and nothing of his or
// of the host's is refused.
TEST(NetChecks, AnHonestPlayerDyingAsFastAsTheGameAllowsHasNothingRefused) {
  setup_session(2, 0);
  NetHooks.kill = note_kill;
  NetHooks.dead_ammo = note_drop;
  kills_told = drops = 0;
  place_slot(2, 0, 0);
  place_slot(0, 0, 8000);  // the host, facing him
  Bytes pose(28, 0);
  pose[0] = NET_REC_POSITION;
  struct Death {
    float at;
    DPID killer;
  };
  // In each 300/110 s: killed by the host, again a frame after he came
  // back, and by his own hand 1.4 s on.
  const float start = NetCheckClock, period = 300.0f / 110.0f;
  std::vector<Death> deaths;
  for (int p = 0; p < 110; p++) {
    const float t = start + period * float(p);
    deaths.push_back({t, kOther});
    deaths.push_back({t + 1.0f / 60.0f, kOther});
    deaths.push_back({t + 1.4f, kThird});
  }
  // Every fifth period this machine is busy for 4 s: what came meanwhile
  // is read at its end.
  const float busy = 4.0f;
  for (const Death &d : deaths) {
    const float since = d.at - start;
    const float window = float(int(since / (5.0f * period))) * 5.0f * period;
    NetCheckClock = since - window < busy ? start + window + busy : d.at;
    if (d.killer == kOther) send_from(kOther, shot_of(NET_REC_FIRE_BULLET, kThird));
    send_from(kThird, framed(pose) + drop_of(kThird) + kill_by(d.killer) + framed(pose));
  }
  EXPECT_EQ(kills_told, 330);
  EXPECT_EQ(drops, 330);
  for (int k = 0; k < NET_REFUSE_KINDS; k++) {
    EXPECT_EQ(NetRefused[2][k], 0u) << NetRefusalName(k);
    EXPECT_EQ(NetRefused[0][k], 0u) << NetRefusalName(k);
  }
  NetCheckClock += 20.0f;
}

// A host silent for seconds has gone, though no one has said so yet:
// another player's host records are then his successor's, not taken and
// not refused, and the session block is asked for.
TEST(NetChecks, AfterTheHostFellSilentAnotherPlayersHostRecordsAskForTheBlock) {
  setup_session(2, 0);
  send_from(kOther, framed({18, 5, 0, 0}));  // the host's heartbeat: nothing to ask
  send_from(kThird, framed({18, 99, 0, 0}));
  EXPECT_EQ(NetRefused[2][NET_REFUSE_HOST_ONLY], 1u);
  EXPECT_EQ(NetOutPending, 0u);
  NetCheckClock += 3.0f;
  send_from(kThird, framed({18, 99, 0, 0}) + framed({18, 99, 0, 0}));
  EXPECT_EQ(NetRefused[2][NET_REFUSE_HOST_ONLY], 1u);
  EXPECT_EQ(NetOutPending, 2u);  // one session request
  EXPECT_EQ(NetSession.sequence, 5);
  NetCheckClock += 20.0f;
}

namespace {

// ANNA hosts; MALLORY joined before BOB, but the roster and the block list
// BOB first (he took the slot a player who left had); we are DORA.
constexpr DPID kAnna = 0x20000001, kBob = 0x20000002, kMallory = 0x20000003, kDora = 0x20000004;

// A block naming `host` host, with the others of ANNA's session but ANNA.
Bytes block_from(DPID host, uint8_t sequence) {
  NetSessionBlock b = NetSession;
  b.sequence = sequence;
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (b.players[i].state) b.players[i].state = b.players[i].id == host ? 2 : 1;
  b.players[0] = {};
  b.teams[0] = {};
  Bytes r(252, 0);
  r[0] = NET_REC_SESSION;
  NetSessionEncode(b, &r[4]);
  return framed(r);
}

uint32_t host_only_refusals() {
  uint32_t n = 0;
  for (int row = 0; row <= NET_MAX_PLAYER; row++) n += NetRefused[row][NET_REFUSE_HOST_ONLY];
  return n;
}

}  // namespace

// The host's successor is the one the connection hands the session to,
// the oldest of the others, though the roster and the block list another
// first. His records that come before the host's leaving does are held,
// neither taken nor refused, and taken once it comes, in play and in the
// set-up alike; another player's are refused.
TEST(NetChecks, TheHostsSuccessorsRecordsBeforeHisLeavingAreHeldThenTaken) {
  struct Case {
    const char *what;
    int local_state;
    bool scores;  // his team scores are records of play
  };
  const Case cases[] = {{"in play", 2, true}, {"in the set-up", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const DPLAY_TestPlayer roster[] = {{kAnna, 1, true, "ANNA"},
                                       {kBob, 3, false, "BOB"},
                                       {kMallory, 2, false, "MALLORY"},
                                       {kDora, 4, false, "DORA"}};
    IDirectPlay3A *dp = nullptr;
    ASSERT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp)),
              DP_OK);
    ASSERT_EQ(DPLAY_test_open_roster(dp, roster, 4, kDora), DP_OK);
    gpDirectPlay3A = dp;
    setup_session(c.local_state, 0);
    const DPID ids[4] = {kAnna, kBob, kMallory, kDora};
    for (int i = 0; i < 4; i++) {
      NetSession.players[i] = {int8_t(i == 0 ? 2 : 1), ids[i], {}, int8_t(i)};
      strcpy(NetSession.players[i].name, roster[i].name);
      NetSession.teams[i] = {1, {uint8_t(i)}};
    }
    NetLocalId = kDora;
    NetResetTables();
    if (c.local_state >= 2) {
      NetSyncPlayers(1);
      NetSyncPlayers(0);
    }
    ASSERT_EQ(DPLAY_next_host_id(dp), kMallory);

    send_from(kMallory, block_from(kMallory, 42) + framed({NET_REC_TEAM_SCORES, 0, 0, 7, 0, 0, 0, 0, 0}));
    send_from(kBob, block_from(kBob, 43));
    EXPECT_EQ(NetHostId(), kAnna);
    EXPECT_EQ(host_only_refusals(), 1u);  // BOB's: he is not next

    DPLAY_test_leave(dp, kAnna);
    ASSERT_EQ(DPLAY_host_id(dp), kMallory);  // the connection's handover
    NetReceiveWith(NetHandleMessage, NetHandleSystem);
    EXPECT_EQ(NetHostId(), kMallory);
    EXPECT_EQ(NetSession.sequence, 42);
    if (c.scores) {
      EXPECT_EQ(NetTeam[2].score, 7);
    }
    NetCheckClock += 10.0f;
    NetJudgeHeldRecords();
    EXPECT_EQ(host_only_refusals(), 1u);
    gpDirectPlay3A = nullptr;
    dp->Release();
  }
}
