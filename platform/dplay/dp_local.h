// Internals of the DirectPlay stand-in: the datagram format between
// processes and the session record shared by the caller and the I/O thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dp_seal.h"
#include "dplay.h"

// ---------------------------------------------------------------------------
// Datagrams. All little-endian:
//   +0  magic "KDP2"   +4 kind (byte)   +5..+7 zero
//   +8  GUID (16 bytes): the application for DPW_ENUM_REQ, else the session
//   +24 sender's player id (0 before it has one)
//   +28 sequence (u64): the sender's count of datagrams sealed for this
//       pair of players (0 in the kinds that are not sealed)
//   +36 payload of the kind
// Between two players of a session every datagram is sealed (dp_seal.h):
// its payload is encrypted and authenticated (XChaCha20-Poly1305) under the
// key of the sender's direction of the pair, with the 36-byte header as
// associated data and the sequence as the nonce, and carries the 16-byte
// tag after it. Each pair agrees its keys from the public keys (X25519) the
// join records carry; the host makes a key pair of its own for each join
// it answers, whose public key heads its answer in the clear. Requests and
// answers before the join are not sealed: each question carries a random
// nonce the answer gives back, and the host's answers carry a cookie (a
// keyed hash of the asker's port and a coarse time) that the next request
// must give back; a request with a cookie that does not hold gets a fresh
// one. A request is padded to the size of its answer, so that a forged
// source port gains nothing. The join handshake is in dp_join.cpp.
// ---------------------------------------------------------------------------

enum DPW_Kind : uint8_t {
  DPW_ENUM_REQ = 1,   // nonce, padding
  DPW_ENUM_REPLY,     // nonce, cookie, session info
  DPW_JOIN_REQ,       // nonce, cookie, padding
  DPW_JOIN_REPLY,     // nonce, cookie, result, session info
  DPW_ADD_REQ,        // nonce, cookie, joiner's public key, name, padding
  DPW_ADD_REPLY,      // host's public key for this join (clear), sealed: result, nonce, new id, roster
  DPW_ADD,            // sealed: one roster entry (host to members)
  DPW_DATA,           // sealed: message number, the application's message
  DPW_PING,           // sealed: no payload
  DPW_LEAVE,          // sealed: no payload
  DPW_COOKIE_REPLY,   // nonce, a fresh cookie: ask again with it
  DPW_KIND_COUNT
};

constexpr size_t DPW_NONCE = 16;   // a question's nonce
constexpr size_t DPW_PAD = 160;    // a request's padding: no answer is larger
constexpr size_t DPW_MAX_DATA = 65000;  // the largest application message
constexpr size_t DPW_MAX_DATAGRAM = DPW_HEADER + 4 + DPW_MAX_DATA + DPW_TAG;
constexpr size_t DPW_SESSION_NAME = 64;  // with its NUL
constexpr size_t DPW_PLAYER_NAME = 32;   // with its NUL
// The largest answer to a join (a full roster), and so the size of every
// join request.
constexpr size_t DPW_ADD_REQ_SIZE =
    DPW_HEADER + DPW_KEY + 4 + DPW_NONCE + 4 + 1 + NET_DPLAY_MAX_PLAYERS * (11 + DPW_KEY + DPW_PLAYER_NAME) + DPW_TAG;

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
  uint8_t key[DPW_KEY];  // ADD_REPLY: the host's for this join; ADD_REQ: the joiner's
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
  DPS_Pair pair;
  // Host only: a joiner is pending until its first sealed datagram comes;
  // until then no one else hears of it and the game does not see it, and
  // it is freed after a few rounds or when a joiner needs its slot.
  bool confirmed = true;
  std::vector<DPID> told;  // the players its roster named
  // Host only, for a joiner: the public key the host made for its join
  // (the host's entry in the roster it is sent) and the address it asked
  // from.
  uint8_t join_key[DPW_KEY] = {};
  uint32_t address = 0;
};

// Why a datagram was dropped (counted per source port).
enum DP_DropKind : uint8_t {
  DP_DROP_MALFORMED,   // not a datagram of ours
  DP_DROP_FOREIGN,     // not from this machine
  DP_DROP_STRANGER,    // no player of the session at that port
  DP_DROP_SEAL,        // a player's id and port, but it does not open under the pair's key
  DP_DROP_SEQUENCE,    // a sequence number that came before (a replay)
  DP_DROP_UNASKED,     // a reply to a question we did not ask
  DP_DROP_COOKIE,      // a request without the host's cookie for its port (a fresh one goes back)
  DP_DROP_QUEUE,       // past the receive queue's bounds
  DP_DROP_BUSY,        // a join past an address's share: it asks again later
  DP_DROP_KINDS
};
extern const char *const DP_drop_names[DP_DROP_KINDS];

// Refusals that mean an attack, said once per sender and kind and counted.
enum DP_RefuseKind : uint8_t {
  DP_REFUSE_SAME_KEY,   // a join with a public key the session has seen
  DP_REFUSE_TWO_HOSTS,  // a second, different answer to a request, or port answering for a session
  DP_REFUSE_COOKIE,     // a request with a cookie the host never made
  DP_REFUSE_KINDS
};
extern const char *const DP_refuse_names[DP_REFUSE_KINDS];

struct DP_Message {
  DPID from;
  DPID to;
  std::vector<uint8_t> bytes;
};

// A port that answered our discovery for a session, with its cookie for
// our port.
struct DP_Answerer {
  uint16_t port;
  uint8_t cookie[DPW_COOKIE];
};
// The widest range of ports KROVANE_DPLAY_PORTS takes.
constexpr int DP_MAX_PORTS = 1025;
// The other ports a session's discovery answers may come from: every port
// of the widest range but ours (we do not answer ourselves) and the first
// answerer's. Discovery answers count only from the range, so the table
// holds every port that can answer while ours is in the range; past it
// (ours outside the range, or the range changed while we enumerate) the
// rest are dropped.
constexpr int DP_OTHER_ANSWERERS = DP_MAX_PORTS - 2;

struct DP_FoundSession {
  GUID instance;
  uint16_t port;  // the port that answered first
  DPW_SessionInfo info;
  uint8_t cookie[DPW_COOKIE];  // the first port's, for our port
  double seen;  // clock time of the last answer
  double heard = 0;  // real time of the first port's last answer
  // Other ports that answered for the same session id, in the order they
  // first answered: at most one of them and the first is its host, so each
  // is reported ("two-hosts"), and a join that gets no answer opening
  // under its keys from the first port asks them in turn.
  int other_count = 0;
  DP_Answerer others[DP_OTHER_ANSWERERS] = {};
};

// A joiner's side of the join handshake (dp_join.cpp): one request out at a
// time, the first answer to it kept.
enum DPJ_State : uint8_t {
  DPJ_IDLE,      // no join under way
  DPJ_ASKING,    // JOIN_REQ sent, its answer awaited
  DPJ_IN,        // the session answered: its cookie is ours
  DPJ_ADDING,    // ADD_REQ sent, the host's roster awaited
  DPJ_ADDED,     // the roster came; our confirmation awaits the host's ping
  DPJ_CONFIRMED  // the host heard us: the join is done
};

// One request of a joiner: its nonce, and whether its first answer came
// (and a digest of it, to tell a second, different one from a repeat).
struct DPJ_Request {
  uint8_t nonce[DPW_NONCE] = {};
  bool answered = false;
  uint8_t answer[DPW_KEY] = {};
};

struct DPJ_Joiner {
  DPJ_State state = DPJ_IDLE;
  DPJ_Request join_req;            // the last JOIN_REQ
  DPJ_Request add_req;             // the last ADD_REQ
  uint8_t cookie[DPW_COOKIE] = {}; // the host's cookie for our port
  bool retry = false;              // the answer was a fresh cookie: ask again
  bool unopened = false;           // an answer from the host's port our keys do not open
  HRESULT result = DP_OK;
  DPID new_id = 0;
  uint8_t host_key[DPW_KEY] = {};  // the host's public key for our join
  // The ports that answered our discovery for the session, the first
  // answerer first and the others in the order they answered: each is
  // asked in turn until one's answers open under our keys. next is the
  // first not asked yet; asked names the ports asked, for the report when
  // none opens.
  std::vector<DP_Answerer> answerers;
  size_t next = 0;
  std::string asked;
};

// Joins accepted from one address in the current second of the clock.
struct DP_JoinRate {
  uint32_t address;
  double second;
  int count;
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
  // Our key pair for this session (made when it opens, and again for each
  // join we ask), the host's secret for its cookies, the key of the
  // session's password (when it has one) and every public key seen.
  uint8_t public_key[DPW_KEY] = {};
  uint8_t secret_key[DPW_KEY] = {};
  uint8_t cookie_secret[DPW_KEY] = {};
  bool has_password = false;
  uint8_t password_key[DPW_KEY] = {};
  DPS_Ledger ledger;
  std::deque<DP_Message> queue;
  size_t queue_bytes = 0;
  std::vector<DP_FoundSession> found;
  // Replies the caller waits for, each to our own question only.
  uint8_t enum_nonce[DPW_NONCE] = {};
  bool enum_asked = false;
  double enum_until = 0;  // real time: replies count until then
  DPJ_Joiner join;
  // Host: joins accepted per address this second.
  std::vector<DP_JoinRate> join_rates;
  // Drops by source port and kind (port 0 collects the ports past the
  // table's size), and whether the first was reported.
  std::vector<std::pair<uint16_t, std::array<uint32_t, DP_DROP_KINDS>>> drops;
  bool drop_reported = false;
  // Refusals by kind, and the senders (port, kind) already said.
  uint32_t refused[DP_REFUSE_KINDS] = {};
  std::vector<std::pair<uint16_t, uint8_t>> refusals_said;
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

// The I/O thread's helpers (lock held), shared by the handshake.
double DP_real_seconds();
void DP_drop(DP_Session *s, uint16_t port, DP_DropKind kind);
// Says a refusal once per sender and kind on standard error and counts it.
// name is the sender's only when the datagram was sealed by him: an
// unsealed request's port and name can be forged by anyone on the machine,
// so for those name is null and detail says what the request claimed.
void DP_refuse(DP_Session *s, uint16_t port, const char *name, DP_RefuseKind kind,
               const std::string &detail = {});
// Host: a joiner that never confirmed leaves (lapsed, replaced, or its
// slot given away): its public key was never told to anyone, so it is
// forgotten, and the same joiner asking again is a new join, not a key
// used twice.
void DP_forget_join(DP_Session *s, const DP_Player &p);
void DP_send_to(DP_Session *s, uint16_t port, const DPW_Datagram &d);
void DP_send_sealed(DP_Session *s, DP_Player &to, DPW_Datagram d);
DPW_Datagram DP_header(DP_Session *s, uint8_t kind);
DP_Player *DP_find_player(DP_Session *s, DPID id);
void DP_fill_info(DP_Session *s, DPW_Datagram *d);
DPID DP_next_id(DP_Session *s);
std::vector<DP_Player>::iterator DP_oldest_pending(DP_Session *s);
// A pair's keys with a player whose public key we know, from our key pair
// (or the one given), the password's key mixed in; false for a key that
// does not pair.
bool DP_pair_with(DP_Session *s, DP_Player *p, const uint8_t *pk = nullptr, const uint8_t *sk = nullptr);
// Waits (lock held) until done() holds, or timeout_ms have passed on the
// clock service or in real time, whichever comes first; every() runs each
// millisecond or so. Called on the caller's thread only.
bool DP_wait(DP_Session *s, std::unique_lock<std::mutex> &lock, uint32_t timeout_ms,
             const std::function<bool()> &done, const std::function<void(uint32_t)> &every = {});

// The join handshake (dp_join.cpp).
// Datagram handlers of the I/O thread (lock held), src the sender's port.
void DPJ_on_enum_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
void DPJ_on_enum_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
void DPJ_on_join_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
void DPJ_on_join_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
void DPJ_on_cookie_reply(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
void DPJ_on_add_request(DP_Session *s, const DPW_Datagram &d, uint16_t src, uint32_t address);
// The host's answer to our join: sealed under keys that come with it.
void DPJ_on_add_reply(DP_Session *s, const uint8_t *bytes, size_t size, uint16_t src);
// The host's ping: our join is confirmed.
void DPJ_on_host_ping(DP_Session *s);
// Open with DPOPEN_JOIN and CreatePlayer on a joiner (lock held).
HRESULT DPJ_join(DP_Session *s, std::unique_lock<std::mutex> &lock, const DP_FoundSession &found);
HRESULT DPJ_add(DP_Session *s, std::unique_lock<std::mutex> &lock, const char *name, DPID *id);
