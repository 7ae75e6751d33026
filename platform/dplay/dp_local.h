// Internals of the DirectPlay stand-in: the datagram format between
// processes and the session record shared by the caller and the I/O thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dplay.h"

// ---------------------------------------------------------------------------
// Datagrams. All little-endian:
//   +0  magic "KDP1"   +4 kind (byte)   +5..+7 zero
//   +8  GUID (16 bytes): the application for DPW_ENUM_REQ, else the session
//   +24 sender's player id (0 before it has one)   +28 sequence number
//   +32 payload of the kind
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

constexpr size_t DPW_HEADER = 32;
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
  char name[DPW_PLAYER_NAME];
};

struct DPW_Datagram {
  uint8_t kind;
  GUID guid;
  DPID from;
  uint32_t seq;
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
};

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
  // Replies the caller waits for.
  bool join_done = false;
  HRESULT join_result = DP_OK;
  uint32_t add_nonce = 0;
  bool add_done = false;
  HRESULT add_result = DP_OK;
  DPID add_id = 0;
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
