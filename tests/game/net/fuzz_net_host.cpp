// The host's leaving as a guest or the host meets it: game messages from
// each player, DirectPlay system messages (create, destroy, host; whole,
// short and of odd sizes), a player leaving through the connection, the
// host records of the player next in line before and after the host's
// leaving, and the clock going on past the hold. The session runs on a
// DirectPlay object whose roster is given outright (no sockets, no keys),
// so every run goes the same way.
//
// An input: two set-up bytes, then operations until the input ends.
//   byte 0: bit 0 the set-up dialog (else in play), bits 1..7 % 5 the local
//           player (player 0 hosts)
//   byte 1: % 24 the join orders of players 1..4 (a permutation of 2..5;
//           the roster lists them 0..4 whatever their order), >> 5 the
//           slot the block gives player 0 (the others follow it round)
//   op: bits 0..2 what, bits 3..7 % 5 which player k
//     0 k sends a message: n (a byte), then n bytes
//     1 a system message of the bytes given: n, then n bytes
//     2 a system message about k: c, kind c & 3 (create, destroy, host,
//       create), cut short by c >> 2 bytes
//     3 k leaves through the connection; the game receives what it queued
//     4 the clock goes on n / 20 seconds (n a byte), the held records judged
//     5 a host record from k: c, kind c & 7 (session block naming k host,
//       heartbeat, team scores, kill table, game over, clock reply; 6 and 7
//       the first two again), c >> 3 its value
//     6 a message from a sender outside the session: n, then n bytes
//     7 the host the block names talks while the clock goes on 2.5 s: his
//       heartbeat each half second, the held records judged each time
// The session block stays valid and the out buffer in its bounds; the
// connection hands the session to the player it named next beforehand;
// nothing stays held once the host talked on past the hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dplay_testhooks.h"
#include "net_public.h"

namespace {

constexpr int kPlayers = 5;
constexpr DPID kOutsider = 0x1FF;
DPID id_of(int k) { return DPID(0x100 + k); }

struct Input {
  const uint8_t *at;
  size_t left;
  bool byte(uint8_t *out) {
    if (!left) return false;
    *out = *at++;
    left--;
    return true;
  }
  // Up to n bytes, as many as are left.
  std::vector<uint8_t> bytes(size_t n) {
    n = std::min(n, left);
    std::vector<uint8_t> b(at, at + n);
    at += n;
    left -= n;
    return b;
  }
};

IDirectPlay3A *open_session(uint8_t setup, uint8_t orders) {
  static const char *const kNames[kPlayers] = {"ANNA", "BOB", "CAROL", "DORA", "EVE"};
  uint32_t order[kPlayers] = {1, 2, 3, 4, 5};
  std::vector<uint32_t> rest = {2, 3, 4, 5};
  for (int i = 0; i < orders % 24; i++) std::next_permutation(rest.begin(), rest.end());
  std::copy(rest.begin(), rest.end(), order + 1);
  DPLAY_TestPlayer roster[kPlayers];
  for (int k = 0; k < kPlayers; k++) roster[k] = {id_of(k), order[k], k == 0, kNames[k]};
  IDirectPlay3A *dp = nullptr;
  if (DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp)) != DP_OK)
    abort();
  const int local = (setup >> 1) % kPlayers;
  if (DPLAY_test_open_roster(dp, roster, kPlayers, id_of(local)) != DP_OK) abort();
  // The block as the host sent it: every player in a slot of his own.
  NetSession = NetSessionBlock{};
  NetSession.level = 13;
  NetSession.mode = 5;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 9;
  NetSession.sequence = 5;
  NetSession.started = 1;
  for (int k = 0; k < kPlayers; k++) {
    const int slot = (k + (orders >> 5)) % NET_MAX_PLAYER;
    NetSession.players[slot] = {int8_t(k == 0 ? 2 : 1), id_of(k), {}, int8_t(slot)};
    memcpy(NetSession.players[slot].name, kNames[k], strlen(kNames[k]));
    NetSession.teams[slot] = {1, {uint8_t(slot)}};
  }
  NetLocalId = id_of(local);
  NetIsHost = local == 0;
  NetSettings = NetSettingsRec{};
  NetHooks = NetGameHooks{};
  NetResetTables();
  NetCheckClock = 100.0f;
  NetResetChecks();
  const bool in_play = !(setup & 1);
  if (in_play) {
    NetSyncPlayers(1);
    NetSyncPlayers(0);
  }
  NetSession.local_state = in_play ? 2 : 0;
  NetResetOut();
  return dp;
}

std::vector<uint8_t> bytes_of(const void *p, size_t n) {
  const uint8_t *b = static_cast<const uint8_t *>(p);
  return std::vector<uint8_t>(b, b + n);
}

void message(DPID from, std::vector<uint8_t> m) {
  const size_t size = m.size();
  m.insert(m.end(), 3, 0);
  NetHandleMessage(from, m.data(), size);
}

void framed(DPID from, std::vector<uint8_t> rec) {
  rec.insert(rec.begin(), uint8_t(rec.size()));
  message(from, rec);
}

// A host record of player k's: what a successor sends once he hosts.
void host_record(int k, uint8_t c) {
  const uint8_t value = c >> 3;
  std::vector<uint8_t> r;
  switch ((c & 7) % 6) {
    case 0: {
      NetSessionBlock b = NetSession;
      b.sequence = uint8_t(b.sequence + 1 + value);
      int free_slot = -1;
      bool named = false;
      for (int i = 0; i < NET_MAX_PLAYER; i++) {
        NetSessionPlayer &p = b.players[i];
        if (p.state == 2 && p.id != id_of(k)) p = NetSessionPlayer{};  // the host he follows
        if (p.state && p.id == id_of(k)) {
          p.state = 2;
          named = true;
        }
        if (!p.state && free_slot < 0) free_slot = i;
      }
      if (!named && free_slot >= 0) b.players[free_slot] = {2, id_of(k), "NEW", int8_t(free_slot)};
      for (NetTeamList &t : b.teams) {
        int n = 0;
        for (int m = 0; m < t.count && m < NET_MAX_PLAYER; m++)
          if (b.players[t.slot[m]].state) t.slot[n++] = t.slot[m];
        t.count = uint8_t(n);
      }
      r.assign(252, 0);
      r[0] = NET_REC_SESSION;
      NetSessionEncode(b, &r[4]);
      break;
    }
    case 1: r = {NET_REC_HEARTBEAT, value, 0, 0}; break;
    case 2: r = {NET_REC_TEAM_SCORES, value, 1, 2, 3, 4, 5, 6, 7}; break;
    case 3: r.assign(65, value); r[0] = NET_REC_KILL_TABLE; break;
    case 4: r.assign(65, value); r[0] = NET_REC_GAME_OVER; break;
    default: {
      r.assign(8, 0);
      r[0] = NET_REC_CLOCK_REPLY;
      const float remaining = float(value) * 10.0f;
      memcpy(&r[4], &remaining, 4);
      break;
    }
  }
  framed(id_of(k), r);
}

// A system message about player k, cut short by `cut` bytes.
void system_about(int k, uint8_t c) {
  std::vector<uint8_t> m;
  switch ((c & 3) % 3) {
    case 0: {
      DPMSG_CREATEPLAYERORGROUP create{};
      create.dwType = DPSYS_CREATEPLAYERORGROUP;
      create.dwPlayerType = DPPLAYERTYPE_PLAYER;
      create.dpId = id_of(k);
      create.dpnName.dwSize = sizeof(DPNAME);
      m.assign(sizeof create + 8, 0);
      memcpy(m.data() + sizeof create, "NEWCOMER", 8);  // no NUL: the name ends with the message
      create.dpnName.lpszShortNameA = reinterpret_cast<char *>(m.data() + sizeof create);
      memcpy(m.data(), &create, sizeof create);
      break;
    }
    case 1: {
      DPMSG_DESTROYPLAYERORGROUP destroy{};
      destroy.dwType = DPSYS_DESTROYPLAYERORGROUP;
      destroy.dwPlayerType = DPPLAYERTYPE_PLAYER;
      destroy.dpId = id_of(k);
      m = bytes_of(&destroy, sizeof destroy);
      break;
    }
    default: {
      DPMSG_HOST host{DPSYS_HOST};
      m = bytes_of(&host, sizeof host);
      break;
    }
  }
  m.resize(m.size() - std::min(m.size(), size_t(c >> 2)));
  NetHandleSystem(m.empty() ? nullptr : m.data(), m.size());
}

// Player k leaves through the connection: its host the one it named next
// beforehand, should k have hosted.
void leaves(IDirectPlay3A *dp, int k) {
  const DPID host = DPLAY_host_id(dp), next = DPLAY_next_host_id(dp);
  DPLAY_test_leave(dp, id_of(k));
  const DPID now = DPLAY_host_id(dp);
  if (id_of(k) == NetLocalId) {
    if (now != host) abort();
  } else if (id_of(k) == host) {
    if (now != next) abort();
  } else if (now != host) {
    abort();
  }
  NetReceiveWith(NetHandleMessage, NetHandleSystem);
}

// The host the block names (when another player) talks for 2.5 s of the
// clock, a heartbeat each half second; returns the records still held.
int host_talks() {
  int held = 0;
  for (int i = 0; i < 5; i++) {
    NetCheckClock += 0.5f;
    const DPID host = NetHostId();
    if (host && host != NetLocalId) message(host, {4, NET_REC_HEARTBEAT, NetSession.sequence, 0, 0});
    held = NetJudgeHeldRecords();
  }
  return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  DPLAY_test_reset();
  IDirectPlay3A *dp = open_session(data[0], data[1]);
  gpDirectPlay3A = dp;
  Input in{data + 2, size - 2};
  uint8_t op, n;
  while (in.byte(&op)) {
    const int k = (op >> 3) % kPlayers;
    switch (op & 7) {
      case 0: if (in.byte(&n)) message(id_of(k), in.bytes(n)); break;
      case 1:
        if (in.byte(&n)) {
          std::vector<uint8_t> m = in.bytes(n);
          NetHandleSystem(m.empty() ? nullptr : m.data(), m.size());
        }
        break;
      case 2: if (in.byte(&n)) system_about(k, n); break;
      case 3: leaves(dp, k); break;
      case 4:
        if (in.byte(&n)) {
          NetCheckClock += float(n) / 20.0f;
          NetJudgeHeldRecords();
        }
        break;
      case 5: if (in.byte(&n)) host_record(k, n); break;
      case 6: if (in.byte(&n)) message(kOutsider, in.bytes(n)); break;
      default:
        // Held records are taken or refused once the host had his time to
        // be seen leaving: nothing stays held.
        if (host_talks() != 0) abort();
        break;
    }
    uint8_t block[NET_SESSION_BYTES];
    NetSessionEncode(NetSession, block);
    if (!NetSessionValid(block)) abort();
    if (NetOutPending > NET_OUT_BUFFER) abort();
  }
  gpDirectPlay3A = nullptr;
  dp->Release();
  NetResetOut();
  return 0;
}
