// The DirectPlay object: a UDP socket on 127.0.0.1 in the session port
// range, the session's roster and receive queue, and an I/O thread that
// reads datagrams, hands each to the handler of its kind and runs the
// keep-alive. The seal is in dp_seal.cpp, the join handshake in
// dp_join.cpp.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <sodium.h>

#include "dp_local.h"
#include "dplay_testhooks.h"
#include "plat_public.h"
#include "win32.h"

const GUID CLSID_DirectPlay = {0xD1EB6D20, 0x8923, 0x11D0, {0x9D, 0x97, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
const IID IID_IDirectPlay3A = {0x133EFE41, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}};
// Our own values for the identifiers the game does not name.
const IID IID_IDirectPlay2A = {0x4B52A001, 0x5D6E, 0x4F21, {0x8A, 0x10, 'K', 'R', 'V', 'D', 'P', '2'}};
const IID IID_IDirectPlayLobbyA = {0x4B52A002, 0x5D6E, 0x4F21, {0x8A, 0x10, 'K', 'R', 'V', 'L', 'B', '1'}};
const GUID DPSPGUID_KROVANE_UDP = {0x4B52A003, 0x5D6E, 0x4F21, {0x8A, 0x10, 'K', 'R', 'V', 'U', 'D', 'P'}};

std::atomic<uint64_t> dp_dropped{0};
const char *const DP_drop_names[DP_DROP_KINDS] = {"malformed", "foreign", "stranger", "seal", "sequence",
                                                  "unasked",   "cookie",  "queue",    "busy"};
const char *const DP_refuse_names[DP_REFUSE_KINDS] = {"same-key", "two-hosts", "spoilt-cookie"};
const uint8_t DP_connection_data[16] = {'K', 'R', 'V', '-', 'U', 'D', 'P', '-', '1', '2', '7', '.', '0', '.', '0', '1'};

namespace {

// A player silent for this many keep-alive rounds (one a second) has gone.
constexpr int kMissedRoundsLimit = 5;
// Bounds of one object's receive queue.
constexpr size_t kQueueMessages = 4096;
constexpr size_t kQueueBytes = 16u << 20;
// A joiner that has not confirmed within this many rounds loses its slot.
constexpr int kJoinRounds = 3;
// Replies to our enumeration count this long after it was sent.
constexpr double kEnumReplySeconds = 5.0;
constexpr size_t kDropPorts = 64;
// Senders whose refusals are said (each kind once); past them, counted.
constexpr size_t kRefusalsSaid = 32;
// The longest drop report: every port's entry with every kind's count.
static_assert((kDropPorts + 1) * (sizeof "port 65535, " + DP_DROP_KINDS * (sizeof " malformed:" + 10)) <
              DPLAY_DROP_REPORT_MAX);

// Ids and nonces: never 0, from the system's secure generator, so that
// nothing seen on the wire tells the next.
uint32_t random_word() {
  for (;;) {
    uint32_t v = randombytes_random();
    if (v) return v;
  }
}

// Where the session keys go for a reader of a capture of the wire (the
// tests' own decoder): only when KROVANE_DPLAY_KEYLOG names a file.
void log_key(const uint8_t key[DPW_KEY]) {
  const char *path = PLAT_env_get("KROVANE_DPLAY_KEYLOG");
  if (!path || !*path) return;
  char hex[2 * DPW_KEY + 1];
  sodium_bin2hex(hex, sizeof hex, key, DPW_KEY);
  if (FILE *f = fopen(path, "a")) {
    fprintf(f, "%s\n", hex);
    fclose(f);
  }
}

std::mutex hooks_mu;
std::vector<std::string> call_log;
std::map<std::string, std::pair<HRESULT, int>> failures;
// The tests' in-process wire, when one is in use (dplay_testhooks.h).
std::atomic<const DPLAY_TestWire *> test_wire{nullptr};

void send_bytes(DP_Session *s, uint16_t port, const uint8_t *bytes, size_t n) {
  if (!n) return;
  if (const DPLAY_TestWire *w = test_wire.load()) {
    w->send(w->user, &s->iface, port, bytes, n);
    return;
  }
  if (s->fd < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s->fd, bytes, n, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

void queue_message(DP_Session *s, DPID from, const void *bytes, size_t size) {
  if (s->queue.size() >= kQueueMessages || s->queue_bytes + size > kQueueBytes) {
    DP_drop(s, 0, DP_DROP_QUEUE);
    return;
  }
  DP_Message m;
  m.from = from;
  m.to = s->local_id;
  m.bytes.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
  s->queue_bytes += size;
  s->queue.push_back(std::move(m));
}

void queue_create(DP_Session *s, const DPW_Entry &e) {
  DPMSG_CREATEPLAYERORGROUP m{};
  m.dwType = DPSYS_CREATEPLAYERORGROUP;
  m.dwPlayerType = DPPLAYERTYPE_PLAYER;
  m.dpId = e.id;
  m.dwCurrentPlayers = DWORD(s->players.size());
  m.dpnName.dwSize = sizeof(DPNAME);
  // The short name follows the record; Receive points dpnName at it.
  uint8_t bytes[sizeof m + DPW_PLAYER_NAME] = {};
  memcpy(bytes, &m, sizeof m);
  memcpy(bytes + sizeof m, e.name, strnlen(e.name, DPW_PLAYER_NAME - 1));
  queue_message(s, DPID_SYSMSG, bytes, sizeof bytes);
}

// The player who hosts once the host `leaving` has gone: the oldest of
// the others, by the order the host gave each at his join. Every machine
// must name the same one, so only what every roster holds alike counts: a
// joiner the host has not confirmed is on the host's roster alone, and
// where a roster happens to list a player (a player confirmed late is
// listed after those who joined after him) counts for nothing; two
// players of one order (only a roster a host made up holds them) go by
// the smaller id. The connection's handover and DPLAY_next_host_id both
// ask this.
DP_Player *successor(DP_Session *s, DPID leaving) {
  DP_Player *next = nullptr;
  for (DP_Player &p : s->players) {
    if (p.entry.id == leaving || !p.confirmed) continue;
    if (!next || p.entry.order < next->entry.order ||
        (p.entry.order == next->entry.order && p.entry.id < next->entry.id))
      next = &p;
  }
  return next;
}

// Drops a player from the roster; when it hosted, its successor hosts.
// The destroy message comes before DPSYS_HOST.
void remove_player(DP_Session *s, DPID id) {
  auto it = std::find_if(s->players.begin(), s->players.end(),
                         [id](const DP_Player &p) { return p.entry.id == id; });
  if (it == s->players.end()) return;
  bool was_host = it->entry.is_host;
  bool known = it->confirmed;
  if (!known) DP_forget_join(s, *it);
  s->players.erase(it);
  if (!known) return;  // the game never heard of it
  DPMSG_DESTROYPLAYERORGROUP m{};
  m.dwType = DPSYS_DESTROYPLAYERORGROUP;
  m.dwPlayerType = DPPLAYERTYPE_PLAYER;
  m.dpId = id;
  m.dpnName.dwSize = sizeof(DPNAME);
  queue_message(s, DPID_SYSMSG, &m, sizeof m);
  if (!was_host) return;
  DP_Player *oldest = successor(s, id);
  if (!oldest) return;
  oldest->entry.is_host = 1;
  s->host_port = oldest->entry.port;
  if (oldest->local && !s->is_host) {
    s->is_host = true;
    DPMSG_HOST h{DPSYS_HOST};
    queue_message(s, DPID_SYSMSG, &h, sizeof h);
  }
}

// Sends a datagram of a kind without payload to a player.
void send_bare(DP_Session *s, DP_Player &to, uint8_t kind) { DP_send_sealed(s, to, DP_header(s, kind)); }

// Host: a pending joiner's first sealed datagram. Everyone hears of it now
// (with its public key), it hears of those who came while it was pending,
// the game sees it, and a ping tells it the host knows.
void confirm(DP_Session *s, DP_Player *p) {
  p->confirmed = true;
  p->missed_rounds = 0;
  DPW_Entry joiner = p->entry;
  DPID id = p->entry.id;
  std::vector<DPID> told = p->told;
  std::vector<DPW_Entry> newcomers;
  for (DP_Player &o : s->players) {
    if (o.local || !o.confirmed || o.entry.id == id) continue;
    if (std::find(told.begin(), told.end(), o.entry.id) == told.end()) newcomers.push_back(o.entry);
    DPW_Datagram add = DP_header(s, DPW_ADD);
    add.entry_count = 1;
    add.entries[0] = joiner;
    DP_send_sealed(s, o, add);
  }
  p = DP_find_player(s, id);
  for (const DPW_Entry &e : newcomers) {
    DPW_Datagram add = DP_header(s, DPW_ADD);
    add.entry_count = 1;
    add.entries[0] = e;
    DP_send_sealed(s, *p, add);
  }
  p->told.clear();
  queue_create(s, p->entry);
  send_bare(s, *p, DPW_PING);
}

// The player whose pair key opens a sealed datagram from port src: the
// roster's player with that id at that port.
DP_Player *sealed_sender(DP_Session *s, DPID from, uint16_t src) {
  if (!s->open) return nullptr;
  DP_Player *p = DP_find_player(s, from);
  if (!p || p->local || p->entry.port != src) return nullptr;
  return p;
}

// ---------------------------------------------------------------------------
// What a player of the session sends, opened: false when the kind is not
// one it may send now.
// ---------------------------------------------------------------------------

bool on_add(DP_Session *s, const DPW_Datagram &d, DP_Player *sender) {
  const DPW_Entry &e = d.entries[0];
  if (!sender->entry.is_host || DP_find_player(s, e.id) || s->players.size() >= NET_DPLAY_MAX_PLAYERS ||
      e.is_host != 0)
    return false;
  sender->missed_rounds = 0;  // before the push_back moves the roster
  if (s->ledger.seen(e.key)) {
    // A key paired before: pairing again would seal under its keys anew.
    DP_refuse(s, sender->entry.port, sender->entry.name, DP_REFUSE_SAME_KEY);
    return true;
  }
  DP_Player p{};
  p.entry = e;
  if (!DP_pair_with(s, &p) || !s->ledger.add(e.key)) return false;
  s->players.push_back(p);
  s->next_order = std::max(s->next_order, p.entry.order + 1);
  queue_create(s, p.entry);
  return true;
}

bool on_data(DP_Session *s, const DPW_Datagram &d, DP_Player *sender) {
  if (!s->local_id) return false;
  sender->missed_rounds = 0;
  queue_message(s, sender->entry.id, d.data, d.data_size);
  return true;
}

bool on_ping(DP_Session *s, const DPW_Datagram &, DP_Player *sender) {
  sender->missed_rounds = 0;
  if (sender->entry.is_host) DPJ_on_host_ping(s);
  return true;
}

bool on_leave(DP_Session *s, const DPW_Datagram &, DP_Player *sender) {
  remove_player(s, sender->entry.id);
  return true;
}

// Each kind's handler: a request or answer before the join (unsealed), or
// what a player sends (sealed, opened under the pair's key first). The
// host's answer to our join comes sealed under keys that come with it.
using RequestHandler = void (*)(DP_Session *, const DPW_Datagram &, uint16_t, uint32_t);
using PlayerHandler = bool (*)(DP_Session *, const DPW_Datagram &, DP_Player *);
struct KindHandler {
  RequestHandler request;
  PlayerHandler player;
};
constexpr KindHandler kHandlers[DPW_KIND_COUNT] = {
    {nullptr, nullptr},                // 0: none
    {DPJ_on_enum_request, nullptr},    // DPW_ENUM_REQ
    {DPJ_on_enum_reply, nullptr},      // DPW_ENUM_REPLY
    {DPJ_on_join_request, nullptr},    // DPW_JOIN_REQ
    {DPJ_on_join_reply, nullptr},      // DPW_JOIN_REPLY
    {DPJ_on_add_request, nullptr},     // DPW_ADD_REQ
    {nullptr, nullptr},                // DPW_ADD_REPLY: DPJ_on_add_reply
    {nullptr, on_add},                 // DPW_ADD
    {nullptr, on_data},                // DPW_DATA
    {nullptr, on_ping},                // DPW_PING
    {nullptr, on_leave},               // DPW_LEAVE
    {DPJ_on_cookie_reply, nullptr},    // DPW_COOKIE_REPLY
};
static_assert(DPW_ADD_REPLY == 6 && DPW_COOKIE_REPLY == 11 && DPW_KIND_COUNT == 12);

// A sealed datagram from a player: opened under the pair's key (a
// player's id and port are known to anyone who listens, and any machine
// can forge a port), fresh in the pair's window, then handled.
void handle_sealed(DP_Session *s, const uint8_t *bytes, size_t size, uint16_t src, uint8_t kind, DPID from,
                   uint64_t seq) {
  static thread_local std::vector<uint8_t> plain(DPW_MAX_DATAGRAM);
  DP_Player *sender = sealed_sender(s, from, src);
  if (!sender) {
    DP_drop(s, src, DP_DROP_STRANGER);
    return;
  }
  size_t n = DPW_open(bytes, size, plain.data(), plain.size(), sender->pair.rx);
  if (!n) {
    DP_drop(s, src, DP_DROP_SEAL);
    return;
  }
  if (!sender->pair.window.fresh(seq)) {
    DP_drop(s, src, DP_DROP_SEQUENCE);
    return;
  }
  DPW_Datagram d;
  if (DPW_parse(plain.data(), n, &d) != 0 || !DPW_guid_equal(d.guid, s->instance)) {
    DP_drop(s, src, DP_DROP_MALFORMED);
    return;
  }
  sender->pair.window.mark(seq);
  if (!sender->confirmed && s->is_host && (kind == DPW_PING || kind == DPW_DATA)) {
    confirm(s, sender);
    sender = DP_find_player(s, from);
  }
  if (!kHandlers[kind].player || !kHandlers[kind].player(s, d, sender)) DP_drop(s, src, DP_DROP_UNASKED);
}

// One datagram from port src of address (host order), lock held.
void handle(DP_Session *s, const uint8_t *bytes, size_t size, uint16_t src, uint32_t address) {
  uint8_t kind = 0;
  DPID from = 0;
  uint64_t seq = 0;
  if (DPW_peek(bytes, size, &kind, &from, &seq) != 0) {
    DP_drop(s, src, DP_DROP_MALFORMED);
    return;
  }
  if (kind == DPW_ADD_REPLY) {
    DPJ_on_add_reply(s, bytes, size, src);
    return;
  }
  if (DPW_sealed(kind)) {
    handle_sealed(s, bytes, size, src, kind, from, seq);
    return;
  }
  DPW_Datagram d;
  if (DPW_parse(bytes, size, &d) != 0 || !kHandlers[d.kind].request) {
    DP_drop(s, src, DP_DROP_MALFORMED);
    return;
  }
  kHandlers[d.kind].request(s, d, src, address);
}

void keep_alive(DP_Session *s) {
  double now = PLAT_clock_seconds();
  if (!s->open || now < s->next_round) return;
  s->next_round = now + 1.0;
  s->rounds++;
  if (!s->local_id) return;
  std::vector<DPID> gone;
  for (DP_Player &p : s->players) {
    if (p.local) continue;
    int limit = p.confirmed ? kMissedRoundsLimit : kJoinRounds;
    if (++p.missed_rounds >= limit) gone.push_back(p.entry.id);
    else if (p.confirmed) send_bare(s, p, DPW_PING);
  }
  for (DPID id : gone) remove_player(s, id);
}

void io_main(DP_Session *s) {
  std::vector<uint8_t> buf(DPW_MAX_DATAGRAM + 1);
  while (!s->stop) {
    pollfd p{s->fd, POLLIN, 0};
    poll(&p, 1, 10);
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(s->fd, buf.data(), buf.size(), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr *>(&from), &len);
      if (n < 0) break;
      std::lock_guard<std::mutex> lock(s->mu);
      if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
        DP_drop(s, ntohs(from.sin_port), DP_DROP_FOREIGN);
      else
        handle(s, buf.data(), size_t(n), ntohs(from.sin_port), ntohl(from.sin_addr.s_addr));
      s->cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(s->mu);
    keep_alive(s);
    s->cv.notify_all();
  }
}

// Binds the first free port of the range and starts the I/O thread.
HRESULT start_connection(DP_Session *s) {
  uint16_t first, last;
  if (DP_port_range(&first, &last) != 0) return DPERR_NOCONNECTION;
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return DPERR_NOCONNECTION;
  int big = 1 << 21;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  for (uint32_t port = first; port <= last; port++) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
      s->fd = fd;
      s->port = uint16_t(port);
      s->connection_ready = true;
      s->io = std::thread(io_main, s);
      return DP_OK;
    }
  }
  close(fd);
  return DPERR_NOCONNECTION;
}

void stop_io(DP_Session *s) {
  s->stop = true;
  if (s->io.joinable()) s->io.join();
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
}

std::string hr_text(HRESULT hr) {
  char b[16];
  snprintf(b, sizeof b, "0x%08X", uint32_t(hr));
  return b;
}

HRESULT logged(const std::string &call, HRESULT hr) {
  DP_log(call + " -> " + hr_text(hr));
  return hr;
}

// Leaves the session (lock held): tells the others when a local player
// exists.
void leave(DP_Session *s) {
  if (s->local_id) {
    for (DP_Player &p : s->players)
      if (!p.local && p.confirmed) send_bare(s, p, DPW_LEAVE);
  }
  s->local_id = 0;
  s->players.clear();
  s->open = false;
  s->is_host = false;
  s->queue.clear();
  s->queue_bytes = 0;
  s->join = DPJ_Joiner{};
  s->join_rates.clear();
  s->ledger.clear();
  sodium_memzero(s->secret_key, sizeof s->secret_key);
  sodium_memzero(s->password_key, sizeof s->password_key);
  s->has_password = false;
}

uint32_t new_nonce() { return random_word(); }

// A fresh key pair and cookie secret for a session this object opens, and
// the key of its password (the one given, or KROVANE_DPLAY_PASSWORD).
void new_keys(DP_Session *s, const char *password) {
  s->ledger.clear();
  crypto_kx_keypair(s->public_key, s->secret_key);
  s->ledger.add(s->public_key);
  randombytes_buf(s->cookie_secret, sizeof s->cookie_secret);
  if (!password || !*password) password = PLAT_env_get("KROVANE_DPLAY_PASSWORD");
  s->has_password = password && *password;
  if (!s->has_password) return;
  const DPLAY_TestWire *w = test_wire.load();
  if (w && w->password_key) w->password_key(w->user, password, s->instance, s->password_key);
  else DPS_password_key(password, s->instance, s->password_key);
}

}  // namespace

// ---------------------------------------------------------------------------
// The I/O thread's helpers, shared with the handshake.
// ---------------------------------------------------------------------------

double DP_real_seconds() {
  if (test_wire.load()) return PLAT_clock_seconds();  // a run on the wire replays the same
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Counts a dropped datagram by its port and kind; the first of a session
// is said once through the debug output, never one line per datagram.
void DP_drop(DP_Session *s, uint16_t port, DP_DropKind kind) {
  dp_dropped++;
  auto it = std::find_if(s->drops.begin(), s->drops.end(),
                         [port](const auto &d) { return d.first == port; });
  if (it == s->drops.end()) {
    uint16_t key = s->drops.size() < kDropPorts ? port : 0;
    it = std::find_if(s->drops.begin(), s->drops.end(),
                      [key](const auto &d) { return d.first == key; });
    if (it == s->drops.end()) {
      s->drops.push_back({key, {}});
      it = s->drops.end() - 1;
    }
  }
  it->second[kind]++;
  if (!s->drop_reported && kind != DP_DROP_QUEUE && kind != DP_DROP_BUSY && s->open) {
    s->drop_reported = true;
    char line[160];
    snprintf(line, sizeof line,
             "dplay: refusing datagrams that fail the session's checks (first from port %u: %s); "
             "counted per port from now on\n",
             unsigned(port), DP_drop_names[kind]);
    OutputDebugStringA(line);
  }
}

void DP_refuse(DP_Session *s, uint16_t port, const char *name, DP_RefuseKind kind, const std::string &detail) {
  s->refused[kind]++;
  std::pair<uint16_t, uint8_t> who{port, uint8_t(kind)};
  if (std::find(s->refusals_said.begin(), s->refusals_said.end(), who) != s->refusals_said.end()) return;
  if (s->refusals_said.size() >= kRefusalsSaid) return;  // counted, not said
  s->refusals_said.push_back(who);
  // By name only when the sender sealed what he sent: a player's port
  // alone names no one, since any process here can send from it.
  std::string by = "port " + std::to_string(port);
  if (name && *name) by += std::string(" (") + std::string(name, strnlen(name, DPW_PLAYER_NAME - 1)) + ")";
  static const char *const what[DP_REFUSE_KINDS] = {
      "a join with a public key already in the session",
      "two hosts answered one join request",
      "a request with a cookie the host never made",
  };
  fprintf(stderr, "dplay: refused from %s: %s%s%s (%s); said once, counted\n", by.c_str(), what[kind],
          detail.empty() ? "" : ", ", detail.c_str(), DP_refuse_names[kind]);
}

void DP_forget_join(DP_Session *s, const DP_Player &p) {
  if (!p.local && !p.confirmed) s->ledger.forget(p.entry.key);
}

void DP_send_to(DP_Session *s, uint16_t port, const DPW_Datagram &d) {
  static thread_local std::vector<uint8_t> buf(DPW_MAX_DATAGRAM);
  send_bytes(s, port, buf.data(), DPW_write(d, buf.data(), buf.size()));
}

// A datagram to a player, sealed under our direction of the pair's key
// with our next sequence number for it.
void DP_send_sealed(DP_Session *s, DP_Player &to, DPW_Datagram d) {
  static thread_local std::vector<uint8_t> buf(DPW_MAX_DATAGRAM + DPW_TAG);
  size_t n = DPW_write(d, buf.data(), buf.size());
  if (n) n = DPS_seal_next(to.pair, buf.data(), n, buf.size());
  send_bytes(s, to.entry.port, buf.data(), n);
}

DPW_Datagram DP_header(DP_Session *s, uint8_t kind) {
  DPW_Datagram d{};
  d.kind = kind;
  d.guid = s->instance;
  d.from = s->local_id;
  return d;
}

DP_Player *DP_find_player(DP_Session *s, DPID id) {
  for (DP_Player &p : s->players)
    if (p.entry.id == id) return &p;
  return nullptr;
}

void DP_fill_info(DP_Session *s, DPW_Datagram *d) {
  d->info = s->info;
  d->info.current_players = DWORD(
      std::count_if(s->players.begin(), s->players.end(), [](const DP_Player &p) { return p.confirmed; }));
}

// The next free id: never 0 (the system's), never one in use.
DPID DP_next_id(DP_Session *s) {
  DPID id = 0;
  for (DP_Player &p : s->players) id = std::max(id, p.entry.id);
  for (id++;; id++)
    if (id != DPID_SYSMSG && !DP_find_player(s, id)) return id;
}

std::vector<DP_Player>::iterator DP_oldest_pending(DP_Session *s) {
  auto best = s->players.end();
  for (auto it = s->players.begin(); it != s->players.end(); ++it)
    if (!it->local && !it->confirmed && (best == s->players.end() || it->entry.order < best->entry.order))
      best = it;
  return best;
}

bool DP_pair_with(DP_Session *s, DP_Player *p, const uint8_t *pk, const uint8_t *sk) {
  if (!pk) pk = s->public_key;
  if (!sk) sk = s->secret_key;
  p->pair = DPS_Pair{};
  if (!DPW_pair_keys(pk, sk, p->entry.key, p->pair.rx, p->pair.tx, s->has_password ? s->password_key : nullptr))
    return false;
  log_key(p->pair.tx);
  return true;
}

bool DP_wait(DP_Session *s, std::unique_lock<std::mutex> &lock, uint32_t timeout_ms,
             const std::function<bool()> &done, const std::function<void(uint32_t)> &every) {
  double deadline = PLAT_clock_seconds() + timeout_ms / 1000.0;
  for (uint32_t i = 0;; i++) {
    if (done()) return true;
    if (PLAT_clock_seconds() >= deadline || i >= timeout_ms) return false;
    if (every) every(i);
    if (const DPLAY_TestWire *w = test_wire.load()) {
      // Nothing comes on its own on the wire: its step hands in what does.
      lock.unlock();
      w->step(w->user, &s->iface);
      lock.lock();
      continue;
    }
    s->cv.wait_for(lock, std::chrono::milliseconds(1));
    PLAT_clock_yield();  // a fake clock moves by its auto-step
  }
}

// ---------------------------------------------------------------------------
// Shared helpers.
// ---------------------------------------------------------------------------

void DP_log(const std::string &line) {
  std::lock_guard<std::mutex> lock(hooks_mu);
  if (call_log.size() < 100000) call_log.push_back(line);
}

bool DP_fail(const char *method, HRESULT *code) {
  std::lock_guard<std::mutex> lock(hooks_mu);
  auto it = failures.find(method);
  if (it == failures.end() || it->second.second <= 0) return false;
  it->second.second--;
  *code = it->second.first;
  return true;
}

int DP_port_range(uint16_t *first, uint16_t *last) {
  const char *env = PLAT_env_get("KROVANE_DPLAY_PORTS");
  unsigned a = 47610, b = 47625;
  if (env) {
    char *end = nullptr;
    unsigned long x = strtoul(env, &end, 10);
    if (!end || *end != '-') return -1;
    unsigned long y = strtoul(end + 1, &end, 10);
    if (*end != 0 || x == 0 || y < x || y > 65535 || y - x >= unsigned(DP_MAX_PORTS)) return -1;
    a = unsigned(x);
    b = unsigned(y);
  }
  *first = uint16_t(a);
  *last = uint16_t(b);
  return 0;
}

HRESULT DP_logged(const std::string &call, HRESULT hr) { return logged(call, hr); }

DP_Session *DP_session_new() {
  if (!DPW_crypto_ready()) return nullptr;
  DP_Session *s = new DP_Session;
  s->iface.impl = s;
  return s;
}

HRESULT DPLAY_create_instance(const GUID &clsid, const IID &iid, void **out) {
  if (!out) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  HRESULT hr;
  if (DP_fail("CoCreateInstance", &hr)) return logged("CoCreateInstance", hr);
  if (!DPW_guid_equal(clsid, CLSID_DirectPlay)) return logged("CoCreateInstance", E_NOINTERFACE_DP);
  if (!DPW_guid_equal(iid, IID_IDirectPlay3A) && !DPW_guid_equal(iid, IID_IDirectPlay2A))
    return logged("CoCreateInstance", E_NOINTERFACE_DP);
  DP_Session *s = DP_session_new();
  if (!s) return logged("CoCreateInstance", DPERR_OUTOFMEMORY);
  *out = &s->iface;
  return logged("CoCreateInstance", DP_OK);
}

// ---------------------------------------------------------------------------
// IDirectPlay3A
// ---------------------------------------------------------------------------

HRESULT IDirectPlay3A::QueryInterface(const IID &iid, void **out) {
  if (!out) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (!DPW_guid_equal(iid, IID_IDirectPlay3A) && !DPW_guid_equal(iid, IID_IDirectPlay2A))
    return E_NOINTERFACE_DP;
  AddRef();
  *out = this;
  return DP_OK;
}

DWORD IDirectPlay3A::AddRef() { return DWORD(++impl->refs); }

DWORD IDirectPlay3A::Release() {
  int left = --impl->refs;
  DP_log("Release -> " + std::to_string(left));
  if (left > 0) return DWORD(left);
  DP_Session *s = impl;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    leave(s);
  }
  stop_io(s);
  delete s;
  return 0;
}

HRESULT IDirectPlay3A::EnumConnections(const GUID *, LPDPENUMCONNECTIONSCALLBACK callback,
                                       void *context, DWORD) {
  HRESULT hr;
  if (DP_fail("EnumConnections", &hr)) return logged("EnumConnections", hr);
  if (!callback) return logged("EnumConnections", DPERR_INVALIDPARAMS);
  char name[] = "Krovane UDP (127.0.0.1)";
  DPNAME n{sizeof(DPNAME), 0, name, name};
  uint8_t data[sizeof DP_connection_data];
  memcpy(data, DP_connection_data, sizeof data);
  callback(&DPSPGUID_KROVANE_UDP, data, sizeof data, &n, 0, context);
  return logged("EnumConnections", DP_OK);
}

HRESULT IDirectPlay3A::InitializeConnection(void *connection, DWORD) {
  HRESULT hr;
  if (DP_fail("InitializeConnection", &hr)) return logged("InitializeConnection", hr);
  if (!connection || memcmp(connection, DP_connection_data, sizeof DP_connection_data) != 0)
    return logged("InitializeConnection", DPERR_INVALIDPARAMS);
  std::lock_guard<std::mutex> lock(impl->mu);
  if (impl->connection_ready) return logged("InitializeConnection", DPERR_ALREADYINITIALIZED);
  return logged("InitializeConnection", start_connection(impl));
}

HRESULT IDirectPlay3A::EnumSessions(DPSESSIONDESC2 *desc, DWORD timeout,
                                    LPDPENUMSESSIONSCALLBACK2 callback, void *context,
                                    DWORD flags) {
  HRESULT hr;
  if (DP_fail("EnumSessions", &hr)) return logged("EnumSessions", hr);
  if (!desc || desc->dwSize < sizeof(DPSESSIONDESC2) || !callback)
    return logged("EnumSessions", DPERR_INVALIDPARAMS);
  DP_Session *s = impl;
  std::vector<DP_FoundSession> list;
  {
    std::unique_lock<std::mutex> lock(s->mu);
    if (!s->connection_ready) return logged("EnumSessions", DPERR_UNINITIALIZED);
    uint16_t first, last;
    DP_port_range(&first, &last);
    DPW_Datagram req{};
    req.kind = DPW_ENUM_REQ;
    req.guid = desc->guidApplication;
    bool async = flags & DPENUMSESSIONS_ASYNC;
    if (!async) s->found.clear();
    // Replies must give back this nonce, and count only for a while after
    // the last enumeration (an answer to the one before still counts).
    if (!s->enum_asked || DP_real_seconds() > s->enum_until) {
      randombytes_buf(s->enum_nonce, DPW_NONCE);
      s->enum_asked = true;
    }
    memcpy(req.nonce, s->enum_nonce, DPW_NONCE);
    s->enum_until = DP_real_seconds() + std::max(kEnumReplySeconds, (timeout ? timeout : 1000) / 1000.0);
    for (uint32_t p = first; p <= last; p++)
      if (p != s->port) DP_send_to(s, uint16_t(p), req);
    if (!async) DP_wait(s, lock, timeout ? timeout : 1000, [] { return false; });
    double now = PLAT_clock_seconds();
    std::erase_if(s->found, [now](const DP_FoundSession &f) { return now - f.seen > 3.0; });
    for (const DP_FoundSession &f : s->found)
      if (DPW_guid_equal(f.info.application, desc->guidApplication)) list.push_back(f);
  }
  for (DP_FoundSession &f : list) {
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = f.info.flags;
    d.guidInstance = f.instance;
    d.guidApplication = f.info.application;
    d.dwMaxPlayers = f.info.max_players;
    d.dwCurrentPlayers = f.info.current_players;
    d.lpszSessionNameA = f.info.name;
    DWORD t = timeout;
    if (!callback(&d, &t, 0, context)) return logged("EnumSessions", DP_OK);
  }
  DWORD t = timeout;
  callback(nullptr, &t, DPESC_TIMEDOUT, context);
  return logged("EnumSessions", DP_OK);
}

HRESULT IDirectPlay3A::Open(DPSESSIONDESC2 *desc, DWORD flags) {
  std::string call = "Open(" + std::to_string(flags) + ")";
  HRESULT hr;
  if (DP_fail("Open", &hr)) return logged(call, hr);
  if (!desc || desc->dwSize < sizeof(DPSESSIONDESC2)) return logged(call, DPERR_INVALIDPARAMS);
  DP_Session *s = impl;
  std::unique_lock<std::mutex> lock(s->mu);
  if (!s->connection_ready) return logged(call, DPERR_UNINITIALIZED);
  if (s->open) return logged(call, DPERR_ALREADYINITIALIZED);
  if (flags & DPOPEN_CREATE) {
    s->info = DPW_SessionInfo{};
    s->info.application = desc->guidApplication;
    s->info.max_players = desc->dwMaxPlayers == 0 || desc->dwMaxPlayers > NET_DPLAY_MAX_PLAYERS
                              ? NET_DPLAY_MAX_PLAYERS
                              : desc->dwMaxPlayers;
    s->info.flags = desc->dwFlags;
    if (desc->lpszSessionNameA)
      snprintf(s->info.name, sizeof s->info.name, "%s", desc->lpszSessionNameA);
    // Unique by the secure generator alone, like the ids: nothing in it
    // tells the process or the time, and a run on the tests' wire makes
    // the same one each time.
    GUID g{new_nonce(), uint16_t(s->port), 0x4B52, {}};
    randombytes_buf(g.Data4, sizeof g.Data4);
    s->instance = g;
    desc->guidInstance = g;
    new_keys(s, desc->lpszPasswordA);
    if (s->has_password) s->info.flags |= DPSESSION_PASSWORDREQUIRED;
    else s->info.flags &= ~DPSESSION_PASSWORDREQUIRED;
    s->is_host = true;
    s->host_port = s->port;
    s->open = true;
    s->next_order = 1;
    s->next_round = PLAT_clock_seconds() + 1.0;
    return logged(call, DP_OK);
  }
  if (!(flags & DPOPEN_JOIN)) return logged(call, DPERR_INVALIDPARAMS);
  const DP_FoundSession *found = nullptr;
  for (const DP_FoundSession &f : s->found)
    if (DPW_guid_equal(f.instance, desc->guidInstance)) found = &f;
  if (!found) return logged(call, DPERR_NOSESSIONS);
  DP_FoundSession session = *found;
  s->instance = session.instance;
  new_keys(s, desc->lpszPasswordA);
  // A session with a password is not joined without one (the one we have
  // is checked by the keys it makes: the host's answer opens under them).
  if ((session.info.flags & DPSESSION_PASSWORDREQUIRED) && !s->has_password) {
    s->instance = GUID{};
    return logged(call, DPERR_INVALIDPASSWORD);
  }
  hr = DPJ_join(s, lock, session);
  if (hr != DP_OK) return logged(call, hr);
  s->open = true;
  s->is_host = false;
  s->next_round = PLAT_clock_seconds() + 1.0;
  return logged(call, DP_OK);
}

HRESULT IDirectPlay3A::Close() {
  HRESULT hr;
  if (DP_fail("Close", &hr)) return logged("Close", hr);
  std::lock_guard<std::mutex> lock(impl->mu);
  if (!impl->open) return logged("Close", DPERR_INVALIDOBJECT);
  leave(impl);
  return logged("Close", DP_OK);
}

HRESULT IDirectPlay3A::CreatePlayer(DPID *id, DPNAME *name, void *, void *, DWORD, DWORD) {
  HRESULT hr;
  if (DP_fail("CreatePlayer", &hr)) return logged("CreatePlayer", hr);
  if (!id) return logged("CreatePlayer", DPERR_INVALIDPARAMS);
  DP_Session *s = impl;
  std::unique_lock<std::mutex> lock(s->mu);
  if (!s->open) return logged("CreatePlayer", DPERR_INVALIDOBJECT);
  if (s->local_id) return logged("CreatePlayer", DPERR_CANTCREATEPLAYER);  // one per connection
  char short_name[DPW_PLAYER_NAME] = "";
  if (name && name->lpszShortNameA)
    snprintf(short_name, sizeof short_name, "%s", name->lpszShortNameA);
  if (s->is_host) {
    if (s->players.size() >= s->info.max_players) return logged("CreatePlayer", DPERR_NONEWPLAYERS);
    DP_Player p{};
    p.local = true;
    p.entry.id = (new_nonce() & 0x0FFFFF00u) | 0x10000000u;
    p.entry.port = s->port;
    p.entry.order = s->next_order++;
    p.entry.is_host = 1;
    memcpy(p.entry.key, s->public_key, DPW_KEY);
    memcpy(p.entry.name, short_name, sizeof short_name);
    s->players.push_back(p);
    s->local_id = p.entry.id;
    *id = s->local_id;
    return logged("CreatePlayer", DP_OK);
  }
  HRESULT got = DPJ_add(s, lock, short_name, id);
  return logged("CreatePlayer", got);
}

HRESULT IDirectPlay3A::DestroyPlayer(DPID id) {
  HRESULT hr;
  if (DP_fail("DestroyPlayer", &hr)) return logged("DestroyPlayer", hr);
  std::lock_guard<std::mutex> lock(impl->mu);
  if (!impl->local_id || id != impl->local_id) return logged("DestroyPlayer", DPERR_INVALIDPLAYER);
  for (DP_Player &p : impl->players)
    if (!p.local) send_bare(impl, p, DPW_LEAVE);
  std::erase_if(impl->players, [](const DP_Player &p) { return p.local; });
  impl->local_id = 0;
  return logged("DestroyPlayer", DP_OK);
}

HRESULT IDirectPlay3A::EnumPlayers(GUID *, LPDPENUMPLAYERSCALLBACK2 callback, void *context,
                                   DWORD) {
  HRESULT hr;
  if (DP_fail("EnumPlayers", &hr)) return logged("EnumPlayers", hr);
  if (!callback) return logged("EnumPlayers", DPERR_INVALIDPARAMS);
  std::vector<DPW_Entry> list;
  {
    std::lock_guard<std::mutex> lock(impl->mu);
    if (!impl->open) return logged("EnumPlayers", DPERR_INVALIDOBJECT);
    for (const DP_Player &p : impl->players)
      if (p.confirmed) list.push_back(p.entry);
  }
  for (DPW_Entry &e : list) {
    DPNAME n{sizeof(DPNAME), 0, e.name, e.name};
    if (!callback(e.id, DPPLAYERTYPE_PLAYER, &n, 0, context)) break;
  }
  return logged("EnumPlayers", DP_OK);
}

HRESULT IDirectPlay3A::Send(DPID from, DPID to, DWORD, const void *data, DWORD size) {
  std::string call = "Send(" + std::to_string(to) + "," + std::to_string(size) + ")";
  HRESULT hr;
  if (DP_fail("Send", &hr)) return logged(call, hr);
  if (!data && size) return logged(call, DPERR_INVALIDPARAMS);
  if (size > DPW_MAX_DATA) return logged(call, DPERR_SENDTOOBIG);
  std::lock_guard<std::mutex> lock(impl->mu);
  if (!impl->open || !impl->local_id || from != impl->local_id)
    return logged(call, DPERR_INVALIDPLAYER);
  if (to != DPID_ALLPLAYERS && !DP_find_player(impl, to)) return logged(call, DPERR_INVALIDPLAYER);
  DPW_Datagram d = DP_header(impl, DPW_DATA);
  d.message = ++impl->send_message;
  d.data = static_cast<const uint8_t *>(data);
  d.data_size = size;
  for (DP_Player &p : impl->players)
    if (!p.local && p.confirmed && (to == DPID_ALLPLAYERS || p.entry.id == to)) DP_send_sealed(impl, p, d);
  return logged(call, DP_OK);
}

HRESULT IDirectPlay3A::Receive(DPID *from, DPID *to, DWORD, void *data, DWORD *size) {
  HRESULT hr;
  if (DP_fail("Receive", &hr)) return hr;  // called every frame: not logged
  if (!from || !to || !size) return DPERR_INVALIDPARAMS;
  std::lock_guard<std::mutex> lock(impl->mu);
  if (impl->queue.empty()) return DPERR_NOMESSAGES;
  DP_Message &m = impl->queue.front();
  if (!data || *size < m.bytes.size()) {
    *size = DWORD(m.bytes.size());
    return DPERR_BUFFERTOOSMALL;
  }
  *from = m.from;
  *to = m.to;
  *size = DWORD(m.bytes.size());
  if (!m.bytes.empty()) memcpy(data, m.bytes.data(), m.bytes.size());
  if (m.from == DPID_SYSMSG && m.bytes.size() > sizeof(DPMSG_CREATEPLAYERORGROUP)) {
    auto *c = static_cast<DPMSG_CREATEPLAYERORGROUP *>(data);
    if (c->dwType == DPSYS_CREATEPLAYERORGROUP) {
      c->dpnName.lpszShortNameA = static_cast<char *>(data) + sizeof *c;
      c->dpnName.lpszLongNameA = c->dpnName.lpszShortNameA;
    }
  }
  impl->queue_bytes -= m.bytes.size();
  impl->queue.pop_front();
  return DP_OK;
}

HRESULT IDirectPlay3A::GetMessageCount(DPID, DWORD *count) {
  HRESULT hr;
  if (DP_fail("GetMessageCount", &hr)) return hr;
  if (!count) return DPERR_INVALIDPARAMS;
  std::lock_guard<std::mutex> lock(impl->mu);
  *count = DWORD(impl->queue.size());
  return DP_OK;
}

uint64_t DPLAY_drop_report(IDirectPlay3A *dp, char *out, size_t size) {
  if (out && size) out[0] = 0;
  if (!dp) return 0;
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  uint64_t total = 0;
  std::string text;
  for (const auto &d : dp->impl->drops) {
    text += (text.empty() ? "" : ", ") + std::string("port ") + std::to_string(d.first);
    for (int k = 0; k < DP_DROP_KINDS; k++)
      if (d.second[k]) {
        text += std::string(" ") + DP_drop_names[k] + ":" + std::to_string(d.second[k]);
        total += d.second[k];
      }
  }
  if (out && size) snprintf(out, size, "%s", text.c_str());
  return total;
}

uint64_t DPLAY_refusal_report(IDirectPlay3A *dp, char *out, size_t size) {
  if (out && size) out[0] = 0;
  if (!dp) return 0;
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  uint64_t total = 0;
  std::string text;
  for (int k = 0; k < DP_REFUSE_KINDS; k++)
    if (dp->impl->refused[k]) {
      text += std::string(" 8:") + DP_refuse_names[k] + ":" + std::to_string(dp->impl->refused[k]);
      total += dp->impl->refused[k];
    }
  if (out && size) snprintf(out, size, "%s", text.c_str());
  return total;
}

DPID DPLAY_host_id(IDirectPlay3A *dp) {
  if (!dp) return 0;
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  for (const DP_Player &p : dp->impl->players)
    if (p.entry.is_host && p.confirmed) return p.entry.id;
  return 0;
}

DPID DPLAY_next_host_id(IDirectPlay3A *dp) {
  if (!dp) return 0;
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  for (const DP_Player &p : dp->impl->players)
    if (p.entry.is_host && p.confirmed) {
      const DP_Player *next = successor(dp->impl, p.entry.id);
      return next ? next->entry.id : 0;
    }
  return 0;
}

bool DPLAY_player_name(IDirectPlay3A *dp, DPID id, char *out, size_t size) {
  if (out && size) out[0] = 0;
  if (!dp || !out || !size) return false;
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  DP_Player *p = DP_find_player(dp->impl, id);
  if (!p || !p->confirmed) return false;
  snprintf(out, size, "%s", p->entry.name);
  return true;
}

// ---------------------------------------------------------------------------
// Test hooks.
// ---------------------------------------------------------------------------

void DPLAY_test_reset() {
  std::lock_guard<std::mutex> lock(hooks_mu);
  call_log.clear();
  failures.clear();
  dp_dropped = 0;
}

void DPLAY_test_fail(const char *method, HRESULT code, int count) {
  std::lock_guard<std::mutex> lock(hooks_mu);
  failures[method] = {code, count};
}

std::vector<std::string> DPLAY_test_log() {
  std::lock_guard<std::mutex> lock(hooks_mu);
  return call_log;
}

void DPLAY_test_clear_log() {
  std::lock_guard<std::mutex> lock(hooks_mu);
  call_log.clear();
}

uint64_t DPLAY_test_dropped() { return dp_dropped; }

uint16_t DPLAY_test_port(IDirectPlay3A *dp) { return dp ? dp->impl->port : 0; }

uint64_t DPLAY_test_rounds(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return dp->impl->rounds;
}

int DPLAY_test_queued(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return int(dp->impl->queue.size());
}

bool DPLAY_test_is_host(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return dp->impl->is_host;
}

void DPLAY_test_inject(IDirectPlay3A *dp, const void *bytes, size_t size, uint16_t from_port) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  handle(dp->impl, static_cast<const uint8_t *>(bytes), size, from_port, INADDR_LOOPBACK);
  dp->impl->cv.notify_all();
}

std::vector<uint8_t> DPLAY_test_seal(IDirectPlay3A *dp, DPID id, const void *bytes, size_t size) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  DP_Player *p = DP_find_player(dp->impl, id);
  if (!p || p->local || size < DPW_HEADER) return {};
  std::vector<uint8_t> out(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
  out.resize(size + DPW_TAG);
  out.resize(DPS_seal_next(p->pair, out.data(), size, out.size()));
  return out;
}

std::vector<uint8_t> DPLAY_test_public_key(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return std::vector<uint8_t>(dp->impl->public_key, dp->impl->public_key + DPW_KEY);
}

void DPLAY_test_use_wire(const DPLAY_TestWire *wire) { test_wire = wire; }

HRESULT DPLAY_test_connect_wire(IDirectPlay3A *dp, uint16_t port) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  if (dp->impl->connection_ready) return DPERR_ALREADYINITIALIZED;
  dp->impl->port = port;
  dp->impl->connection_ready = true;
  return DP_OK;
}

GUID DPLAY_test_instance(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return dp->impl->open ? dp->impl->instance : GUID{};
}

int DPLAY_test_roster(IDirectPlay3A *dp) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  return int(dp->impl->players.size());
}

void DPLAY_test_crash(IDirectPlay3A *dp) {
  stop_io(dp->impl);
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  dp->impl->local_id = 0;  // no goodbye on release
  dp->impl->players.clear();
}

HRESULT DPLAY_test_open_roster(IDirectPlay3A *dp, const DPLAY_TestPlayer *players, int count, DPID local) {
  if (!dp || !players || count < 1 || count > int(NET_DPLAY_MAX_PLAYERS)) return DPERR_INVALIDPARAMS;
  int hosts = 0;
  bool has_local = false;
  for (int i = 0; i < count; i++) {
    if (players[i].id == 0) return DPERR_INVALIDPARAMS;  // the system's
    for (int j = 0; j < i; j++)
      if (players[j].id == players[i].id) return DPERR_INVALIDPARAMS;
    hosts += players[i].host ? 1 : 0;
    has_local |= players[i].id == local;
  }
  if (hosts != 1 || !has_local) return DPERR_INVALIDPARAMS;
  DP_Session *s = dp->impl;
  std::lock_guard<std::mutex> lock(s->mu);
  if (s->connection_ready) return DPERR_ALREADYINITIALIZED;
  s->connection_ready = true;
  s->info = DPW_SessionInfo{};
  s->info.max_players = NET_DPLAY_MAX_PLAYERS;
  s->instance = GUID{0x4B52A0FF, 0, 0x4B52, {'R', 'O', 'S', 'T', 'E', 'R', 0, 0}};
  s->next_order = 1;
  for (int i = 0; i < count; i++) {
    DP_Player p{};
    p.entry.id = players[i].id;
    p.entry.port = uint16_t(1 + i);  // a port of its own; nothing is sent to it
    p.entry.order = players[i].order;
    p.entry.is_host = players[i].host ? 1 : 0;
    if (players[i].name) snprintf(p.entry.name, sizeof p.entry.name, "%s", players[i].name);
    p.local = players[i].id == local;
    if (p.local) s->port = p.entry.port;
    if (p.entry.is_host) s->host_port = p.entry.port;
    s->next_order = std::max(s->next_order, p.entry.order + 1);
    s->players.push_back(p);
  }
  s->local_id = local;
  s->is_host = DP_find_player(s, local)->entry.is_host;
  s->open = true;
  return DP_OK;
}

void DPLAY_test_leave(IDirectPlay3A *dp, DPID id) {
  std::lock_guard<std::mutex> lock(dp->impl->mu);
  if (id != dp->impl->local_id) remove_player(dp->impl, id);
}

namespace {

HRESULT dp_factory(const IID &iid, void **out) {
  return DPLAY_create_instance(CLSID_DirectPlay, iid, out);
}

const bool dp_registered = (DPLAY_register(), true);

}  // namespace

void DPLAY_register() { W32_com_register_class(CLSID_DirectPlay, "DirectPlay", dp_factory); }
