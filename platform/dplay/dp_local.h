// Internals of the DirectPlay stand-in: the datagram format between
// processes and the session record shared by the caller and the I/O thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dplay.h"

// ---------------------------------------------------------------------------
// Datagrams. All little-endian:
//   +0  magic "KDP1"   +4 kind (byte)   +5..+7 zero
//   +8  GUID (16 bytes): the application for DPW_ENUM_REQ, else the session
//   +24 sender's player id (0 before it has one)   +28 sequence number
//   +32 token: the secret the host gave this pair of players when the later
//       of them joined (0 before the sender has joined); a datagram whose
//       token is not the pair's is dropped, whatever its source port
//   +36 payload of the kind
// ENUM_REQ and JOIN_REQ carry a nonce in their sequence number, which the
// reply gives back: only an answer to our own question counts.
// ---------------------------------------------------------------------------

enum DPW_Kind : uint8_t {
  DPW_ENUM_REQ = 1,   // no payload
  DPW_ENUM_REPLY,     // session info
  DPW_JOIN_REQ,       // no payload
  DPW_JOIN_REPLY,     // result, session info
  DPW_ADD_REQ,        // nonce, name
  DPW_ADD_REPLY,      // result, nonce, new id, roster
  DPW_ADD,            // one roster entry (host to members)
  DPW_DATA,           // the application's message
  DPW_PING,           // no payload
  DPW_LEAVE,          // no payload
  DPW_KIND_COUNT
};

constexpr size_t DPW_HEADER = 36;
constexpr size_t DPW_MAX_DATA = 65000;  // the largest application message
constexpr size_t DPW_MAX_DATAGRAM = DPW_HEADER + DPW_MAX_DATA;
constexpr size_t DPW_SESSION_NAME = 64;  // with its NUL
constexpr size_t DPW_PLAYER_NAME = 32;   // with its NUL

struct DPW_SessionInfo {
  GUID application;
  DWORD max_players;
  DWORD current_players;
  DWORD flags;
  char name[DPW_SESSION_NAME];
};

struct DPW_Entry {
  DPID id;
  uint16_t port;
  uint32_t order;  // join order: the smallest hosts after a migration
  uint8_t is_host;
  uint32_t token;  // the pair's token between this entry and the receiver
  char name[DPW_PLAYER_NAME];
};

struct DPW_Datagram {
  uint8_t kind;
  GUID guid;
  DPID from;
  uint32_t seq;
  uint32_t token;
  HRESULT result;
  uint32_t nonce;
  DPID new_id;
  DPW_SessionInfo info;
  int entry_count;
  DPW_Entry entries[NET_DPLAY_MAX_PLAYERS];
  char name[DPW_PLAYER_NAME];
  const uint8_t *data;  // DPW_DATA: points into the parsed buffer
  size_t data_size;
};

// The one reader of datagrams: 0 when the whole datagram is well formed,
// -1 otherwise (out is then unspecified).
int DPW_parse(const uint8_t *bytes, size_t size, DPW_Datagram *out);
// Writes d (data from d.data/d.data_size for DPW_DATA) into out; returns the
// datagram's size, or 0 when it would not fit.
size_t DPW_write(const DPW_Datagram &d, uint8_t *out, size_t capacity);

bool DPW_guid_equal(const GUID &a, const GUID &b);

// ---------------------------------------------------------------------------
// Session record.
// ---------------------------------------------------------------------------

struct DP_Player {
  DPW_Entry entry;
  bool local;
  int missed_rounds;  // keep-alive rounds since we last heard from it
  uint32_t last_seq;
  bool seq_seen;
  uint32_t token;  // this pair's secret: every datagram between us carries it
  // Host only: a joiner is pending until its first datagram with its token
  // comes; until then no one else hears of it and the game does not see
  // it, and it is freed after a few rounds or when a joiner needs its slot.
  bool confirmed = true;
  std::vector<std::pair<DPID, uint32_t>> pairs;  // the tokens handed out with its roster
};

// Why a datagram was dropped (counted per source port).
enum DP_DropKind : uint8_t {
  DP_DROP_MALFORMED,   // not a datagram of ours
  DP_DROP_FOREIGN,     // not from this machine
  DP_DROP_STRANGER,    // no player of the session at that port
  DP_DROP_TOKEN,       // a player's id and port without the pair's token
  DP_DROP_SEQUENCE,    // an old, repeated or wildly new sequence number
  DP_DROP_UNASKED,     // a reply to a question we did not ask
  DP_DROP_RATE,        // a request answered a moment ago
  DP_DROP_QUEUE,       // past the receive queue's bounds
  DP_DROP_KINDS
};
extern const char *const DP_drop_names[DP_DROP_KINDS];

struct DP_Message {
  DPID from;
  DPID to;
  std::vector<uint8_t> bytes;
};

struct DP_FoundSession {
  GUID instance;
  uint16_t port;
  DPW_SessionInfo info;
  double seen;  // clock time of the last answer
};

struct DP_Session {
  IDirectPlay3A iface;
  std::atomic<int> refs{1};
  std::mutex mu;
  std::condition_variable cv;
  int fd = -1;
  uint16_t port = 0;
  bool connection_ready = false;
  bool open = false;
  bool is_host = false;
  GUID instance{};
  DPW_SessionInfo info{};
  uint16_t host_port = 0;
  std::vector<DP_Player> players;  // join order
  uint32_t next_order = 1;
  DPID local_id = 0;
  uint32_t send_seq = 0;
  std::deque<DP_Message> queue;
  size_t queue_bytes = 0;
  std::vector<DP_FoundSession> found;
  // Replies the caller waits for, each to our own question only.
  uint32_t enum_nonce = 0;
  double enum_until = 0;  // real time: replies count until then
  bool join_waiting = false;
  uint32_t join_nonce = 0;
  bool join_done = false;
  HRESULT join_result = DP_OK;
  uint32_t add_nonce = 0;
  bool add_done = false;
  HRESULT add_result = DP_OK;
  DPID add_id = 0;
  bool add_waiting = false;
  bool add_acked = false;  // the host heard our confirmation
  // Host: when each source port was last answered (real time), so that a
  // flood of requests gets at most one answer per interval per port.
  std::vector<std::pair<uint32_t, double>> answered;  // (port and kind, time)
  // Drops by source port and kind (port 0 collects the ports past the
  // table's size), and whether the first was reported.
  std::vector<std::pair<uint16_t, std::array<uint32_t, DP_DROP_KINDS>>> drops;
  bool drop_reported = false;
  // I/O thread.
  std::thread io;
  std::atomic<bool> stop{false};
  uint64_t rounds = 0;
  double next_round = 0;
};

// Shared between the modules.
extern std::atomic<uint64_t> dp_dropped;
void DP_log(const std::string &line);
bool DP_fail(const char *method, HRESULT *code);
int DP_port_range(uint16_t *first, uint16_t *last);
DP_Session *DP_session_new();

// The connection data EnumConnections hands out and InitializeConnection
// accepts.
extern const uint8_t DP_connection_data[16];
HRESULT DP_logged(const std::string &call, HRESULT hr);
