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
//   +0  magic "KDP2"   +4 kind (byte)   +5..+7 zero
//   +8  GUID (16 bytes): the application for DPW_ENUM_REQ, else the session
//   +24 sender's player id (0 before it has one)
//   +28 sequence (u64): the sender's count of datagrams sealed for this
//       pair of players (0 in the kinds that are not sealed)
//   +36 payload of the kind
// Between two players of a session every datagram is sealed: its payload
// is encrypted and authenticated (XChaCha20-Poly1305) under the key of the
// sender's direction of the pair, with the 36-byte header as associated
// data and the sequence as the nonce, and carries the 16-byte tag after
// it. Each pair agrees its keys from the public keys (X25519) the join
// records carry. Requests and answers before the join are not sealed:
// each question carries a random nonce the answer gives back, and the
// host's answers carry a cookie (a keyed hash of the asker's port and a
// coarse time) that the next request must give back. A request is padded
// to the size of its answer, so that a forged source port gains nothing.
// ---------------------------------------------------------------------------

enum DPW_Kind : uint8_t {
  DPW_ENUM_REQ = 1,   // nonce, padding
  DPW_ENUM_REPLY,     // nonce, cookie, session info
  DPW_JOIN_REQ,       // nonce, cookie, padding
  DPW_JOIN_REPLY,     // nonce, cookie, result, host's public key, session info
  DPW_ADD_REQ,        // nonce, cookie, joiner's public key, name
  DPW_ADD_REPLY,      // sealed: result, nonce, new id, roster
  DPW_ADD,            // sealed: one roster entry (host to members)
  DPW_DATA,           // sealed: message number, the application's message
  DPW_PING,           // sealed: no payload
  DPW_LEAVE,          // sealed: no payload
  DPW_KIND_COUNT
};

constexpr size_t DPW_HEADER = 36;
constexpr size_t DPW_NONCE = 16;   // a question's nonce
constexpr size_t DPW_COOKIE = 16;  // the host's cookie for an asker's port
constexpr size_t DPW_KEY = 32;     // a public key or a pair's key
constexpr size_t DPW_TAG = 16;     // a seal's authentication tag
constexpr size_t DPW_PAD = 160;    // a request's padding: no answer is larger
constexpr size_t DPW_MAX_DATA = 65000;  // the largest application message
constexpr size_t DPW_MAX_DATAGRAM = DPW_HEADER + 4 + DPW_MAX_DATA + DPW_TAG;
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
  uint8_t key[DPW_KEY];  // the player's public key
  char name[DPW_PLAYER_NAME];
};

struct DPW_Datagram {
  uint8_t kind;
  GUID guid;
  DPID from;
  uint64_t seq;
  HRESULT result;
  uint8_t nonce[DPW_NONCE];
  uint8_t cookie[DPW_COOKIE];
  uint8_t key[DPW_KEY];  // JOIN_REPLY: the host's; ADD_REQ: the joiner's
  DPID new_id;
  DPW_SessionInfo info;
  int entry_count;
  DPW_Entry entries[NET_DPLAY_MAX_PLAYERS];
  char name[DPW_PLAYER_NAME];
  uint32_t message;     // DPW_DATA: the sender's message number
  const uint8_t *data;  // DPW_DATA: points into the parsed buffer
  size_t data_size;
};

// Whether datagrams of a kind travel sealed.
bool DPW_sealed(uint8_t kind);
// The one reader of datagrams (sealed kinds as opened): 0 when the whole
// datagram is well formed, -1 otherwise (out is then unspecified).
int DPW_parse(const uint8_t *bytes, size_t size, DPW_Datagram *out);
// Writes d (data from d.data/d.data_size for DPW_DATA) into out, unsealed;
// returns the datagram's size, or 0 when it would not fit.
size_t DPW_write(const DPW_Datagram &d, uint8_t *out, size_t capacity);
// Reads a datagram's header alone: -1 when it is not one of ours.
int DPW_peek(const uint8_t *bytes, size_t size, uint8_t *kind, DPID *from, uint64_t *seq);
// Seals the written datagram bytes[0, size) in place under key (the
// sequence in its header is the nonce); returns the sealed size, or 0 when
// the tag would not fit in capacity.
size_t DPW_seal(uint8_t *bytes, size_t size, size_t capacity, const uint8_t key[DPW_KEY]);
// Opens a sealed datagram into out (header and payload in the clear);
// returns its size, or 0 when it does not open under key.
size_t DPW_open(const uint8_t *bytes, size_t size, uint8_t *out, size_t capacity,
                const uint8_t key[DPW_KEY]);
// A pair's keys from our key pair and the other's public key: rx opens
// what the other seals, tx seals what we send. False for a public key that
// is not a valid point or is our own.
bool DPW_pair_keys(const uint8_t pk[DPW_KEY], const uint8_t sk[DPW_KEY], const uint8_t other[DPW_KEY],
                   uint8_t rx[DPW_KEY], uint8_t tx[DPW_KEY]);
// Makes libsodium ready (once a process); false when it cannot be.
bool DPW_crypto_ready();

// Which sequence numbers of a sender have come: the highest, and the 64
// below it as bits. A number seen before, or 64 or more below the highest,
// is a replay.
struct DPW_Window {
  uint64_t top = 0;
  uint64_t bits = 0;
  bool fresh(uint64_t n) const;
  void mark(uint64_t n);
};

bool DPW_guid_equal(const GUID &a, const GUID &b);

// ---------------------------------------------------------------------------
// Session record.
// ---------------------------------------------------------------------------

struct DP_Player {
  DPW_Entry entry;
  bool local;
  int missed_rounds;  // keep-alive rounds since we last heard from it
  // This pair's keys (rx opens what it seals, tx seals what we send), our
  // count of datagrams sealed for it and the ones of its that have come.
  uint8_t rx[DPW_KEY];
  uint8_t tx[DPW_KEY];
  uint64_t sent = 0;
  DPW_Window window;
  // Host only: a joiner is pending until its first sealed datagram comes;
  // until then no one else hears of it and the game does not see it, and
  // it is freed after a few rounds or when a joiner needs its slot.
  bool confirmed = true;
  std::vector<DPID> told;  // the players its roster named
};

// Why a datagram was dropped (counted per source port).
enum DP_DropKind : uint8_t {
  DP_DROP_MALFORMED,   // not a datagram of ours
  DP_DROP_FOREIGN,     // not from this machine
  DP_DROP_STRANGER,    // no player of the session at that port
  DP_DROP_SEAL,        // a player's id and port, but it does not open under the pair's key
  DP_DROP_SEQUENCE,    // a sequence number that came before (a replay)
  DP_DROP_UNASKED,     // a reply to a question we did not ask
  DP_DROP_COOKIE,      // a request without the host's cookie for its port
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
  uint8_t cookie[DPW_COOKIE];  // the host's, for our port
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
  uint32_t send_message = 0;
  // Our key pair for this session (made when it opens), and the host's
  // secret for its cookies.
  uint8_t public_key[DPW_KEY] = {};
  uint8_t secret_key[DPW_KEY] = {};
  uint8_t cookie_secret[DPW_KEY] = {};
  std::deque<DP_Message> queue;
  size_t queue_bytes = 0;
  std::vector<DP_FoundSession> found;
  // Replies the caller waits for, each to our own question only.
  uint8_t enum_nonce[DPW_NONCE] = {};
  bool enum_asked = false;
  double enum_until = 0;  // real time: replies count until then
  bool join_waiting = false;
  uint8_t join_nonce[DPW_NONCE] = {};
  bool join_done = false;
  HRESULT join_result = DP_OK;
  // The host that answered our join: its cookie for us, and the keys of
  // our pair with it (its public key came with the answer).
  uint8_t cookie[DPW_COOKIE] = {};
  uint8_t host_key[DPW_KEY] = {};
  uint8_t host_rx[DPW_KEY] = {};
  uint8_t host_tx[DPW_KEY] = {};
  uint8_t add_nonce[DPW_NONCE] = {};
  bool add_done = false;
  HRESULT add_result = DP_OK;
  DPID add_id = 0;
  bool add_waiting = false;
  bool add_acked = false;  // the host heard our confirmation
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
