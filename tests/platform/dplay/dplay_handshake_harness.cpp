// The host and the joiner on the tests' wire: see dplay_handshake_harness.h.

#include "dplay_handshake_harness.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "dp_local.h"
#include "dplay_testhooks.h"
#include "plat_public.h"

namespace {

constexpr uint16_t kFirstPort = 47720, kLastPort = 47735;
constexpr uint16_t kHostPort = kFirstPort, kJoinerPort = kFirstPort + 1;
constexpr uint16_t kMemberPort = kFirstPort + 2, kOutsidePort = 999;
constexpr uint64_t kStartTicks = 1000 * PLAT_CLOCK_FREQUENCY;
constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;
// A recording's step with nothing on the wire; a replay's step past its
// last frame, longer than any wait of the joiner's.
constexpr uint32_t kIdleMs = 50, kEndMs = 10000;
constexpr uint32_t kEnumMs = 100;
// The game's application id.
const GUID kApp = {0x761FC481, 0xBD03, 0x11D1, {0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const char kPassword[] = "TANKS", kOtherPassword[] = "BOATS";

// ---------------------------------------------------------------------------
// The random generator every key, nonce and id comes from: a fixed stream,
// started again for each run, so that a run makes the keys and nonces its
// recording made and the recorded answers and seals hold.
// ---------------------------------------------------------------------------

uint64_t rng_calls = 0;

void rng_buf(void *buf, size_t size) {
  static const uint8_t base[32] = {'k', 'r', 'o', 'v', 'a', 'n', 'e', '-', 'h', 'a', 'n',
                                   'd', 's', 'h', 'a', 'k', 'e', '-', 'r', 'e', 'p', 'l',
                                   'a', 'y', 0,   0,   0,   0,   0,   0,   0,   0};
  uint8_t count[8];
  for (int i = 0; i < 8; i++) count[i] = uint8_t(rng_calls >> (8 * i));
  rng_calls++;
  uint8_t seed[randombytes_SEEDBYTES];
  crypto_generichash(seed, sizeof seed, count, sizeof count, base, sizeof base);
  randombytes_buf_deterministic(buf, size, seed);
}

uint32_t rng_random() {
  uint32_t v;
  rng_buf(&v, sizeof v);
  return v;
}

const char *rng_name() { return "krovane-replay"; }

randombytes_implementation rng = {rng_name, rng_random, nullptr, nullptr, rng_buf, nullptr};

// Once a process, before the stand-in's first object would: the stream in
// place of the system's generator, and libsodium started on it (its start
// draws from the stream, and would shift the first run's draws).
void set_up_process() {
  static const bool done = [] {
    randombytes_set_implementation(&rng);
    return sodium_init() >= 0;
  }();
  if (!done) abort();
}

// ---------------------------------------------------------------------------
// A run.
// ---------------------------------------------------------------------------

struct Frame {
  uint8_t op;
  uint16_t n;
  const uint8_t *bytes;
};

// A datagram on the wire: recorded as a frame of op (DPH_TO_HOST or
// DPH_TO_JOINER), or, while the member joins, handed to `to` from port
// `from` unrecorded.
struct Pending {
  uint8_t op;
  std::vector<uint8_t> bytes;
  int times;  // deliveries left
  IDirectPlay3A *to = nullptr;
  uint16_t from = 0;
};

struct Run {
  bool recording = false;
  uint8_t setup = 0;
  uint8_t impostor_cookies = 0;  // DPH_IMPOSTOR: the fresh cookies it handed out
  // Replaying: the input's frames.
  const uint8_t *in = nullptr;
  size_t size = 0, at = 0;
  // Recording: the input written, what is on the wire, and whether the
  // wire repeats each datagram.
  std::vector<uint8_t> *out = nullptr;
  std::deque<Pending> wire;
  bool twice = false;
  IDirectPlay3A *host = nullptr, *joiner = nullptr, *member = nullptr;
  DPID host_id = 0, joiner_id = 0;
  bool joiner_busy = false;  // in one of its calls
  // While the member joins, before the input's frames: the wire carries
  // what the host and the member send each other, and writes nothing down.
  bool live = false;
};

uint16_t source_port(uint8_t op) {
  static const uint16_t to_host[4] = {kJoinerPort, kMemberPort, kHostPort, kOutsidePort};
  static const uint16_t to_joiner[4] = {kHostPort, kMemberPort, kJoinerPort, kOutsidePort};
  const unsigned from = (op / 8u) % 4u;
  return (op & 7) == DPH_TO_HOST ? to_host[from] : to_joiner[from];
}

void to_host(Run &r, const Frame &f) { DPLAY_test_inject(r.host, f.bytes, f.n, source_port(f.op)); }
void to_joiner(Run &r, const Frame &f) { DPLAY_test_inject(r.joiner, f.bytes, f.n, source_port(f.op)); }
void clock_ms(Run &, const Frame &f) { PLAT_clock_advance(f.n * kMs); }
void clock_s(Run &, const Frame &f) { PLAT_clock_advance(f.n * PLAT_CLOCK_FREQUENCY); }
void host_sends(Run &r, const Frame &f) { r.host->Send(r.host_id, r.joiner_id, 0, f.bytes, f.n); }
void joiner_sends(Run &r, const Frame &f) {
  r.joiner->Send(r.joiner_id, (f.op & DPH_TO_ALL) ? DPID_ALLPLAYERS : r.host_id, 0, f.bytes, f.n);
}
void joiner_leaves(Run &r, const Frame &) { r.joiner->Close(); }
void host_leaves(Run &r, const Frame &) { r.host->Close(); }

// Each op: what it does, whether bytes follow its length, and whether the
// joiner's game does it (which calls nothing while one of its calls waits;
// the host is another process).
struct OpInfo {
  void (*apply)(Run &, const Frame &);
  bool carries;
  bool joiners_game;
};
const OpInfo kOps[8] = {
    {to_host, true, false},      {to_joiner, true, false},    {clock_ms, false, false},
    {clock_s, false, false},     {host_sends, true, false},   {joiner_sends, true, true},
    {joiner_leaves, true, true}, {host_leaves, true, false},
};

bool is_clock(uint8_t op) { return !kOps[op & 7].carries; }

bool peek(const Run &r, Frame *f) {
  if (r.size - r.at < 3) return false;
  f->op = r.in[r.at];
  f->n = uint16_t(r.in[r.at + 1] | r.in[r.at + 2] << 8);
  f->bytes = r.in + r.at + 3;
  return is_clock(f->op) || r.size - r.at - 3 >= f->n;
}

bool next(Run &r, Frame *f) {
  if (!peek(r, f)) return false;
  r.at += 3 + (is_clock(f->op) ? 0 : f->n);
  return true;
}

void apply(Run &r, const Frame &f) {
  const OpInfo &op = kOps[f.op & 7];
  if (!(r.joiner_busy && op.joiners_game)) op.apply(r, f);
}

// Recording: a frame written and done.
void act(Run &r, uint8_t op, uint16_t n, const uint8_t *bytes) {
  r.out->push_back(op);
  r.out->push_back(uint8_t(n));
  r.out->push_back(uint8_t(n >> 8));
  if (bytes) r.out->insert(r.out->end(), bytes, bytes + n);
  apply(r, Frame{op, n, bytes});
}

// Recording: the first datagram on the wire handed in, or false when the
// wire is empty. A repeat comes right after it, a step later.
bool deliver_one(Run &r) {
  if (r.wire.empty()) return false;
  const uint8_t op = r.wire.front().op;
  const std::vector<uint8_t> bytes = r.wire.front().bytes;
  if (--r.wire.front().times == 0) r.wire.pop_front();
  act(r, op, uint16_t(bytes.size()), bytes.data());
  return true;
}

// Recording with DPH_IMPOSTOR: what the member's port, with no one at it,
// answers the joiner: the session's discovery, as the host would, and a
// fresh cookie to each request after it.
void impostor_answers(Run &r, const uint8_t *bytes, size_t size) {
  DPW_Datagram d;
  if (DPW_parse(bytes, size, &d) != 0) return;
  DPW_Datagram a{};
  a.kind = d.kind == DPW_ENUM_REQ ? DPW_ENUM_REPLY : DPW_COOKIE_REPLY;
  a.guid = DPLAY_test_instance(r.host);
  memcpy(a.nonce, d.nonce, DPW_NONCE);
  memset(a.cookie, 0x5A, DPW_COOKIE);
  a.cookie[0] = ++r.impostor_cookies;
  a.info.application = kApp;
  a.info.max_players = 8;
  a.info.current_players = 1;
  snprintf(a.info.name, sizeof a.info.name, "DUEL");
  std::vector<uint8_t> out(DPW_MAX_DATAGRAM);
  out.resize(DPW_write(a, out.data(), out.size()));
  r.wire.push_back({uint8_t(DPH_TO_JOINER | 1u << 3), out, r.twice ? 2 : 1});
}

void wire_send(void *user, IDirectPlay3A *from, uint16_t to_port, const uint8_t *bytes, size_t size) {
  Run &r = *static_cast<Run *>(user);
  if (r.live) {
    if (to_port == kHostPort && from != r.host)
      r.wire.push_back({0, {bytes, bytes + size}, 1, r.host, kMemberPort});
    if (to_port == kMemberPort && from != r.member)
      r.wire.push_back({0, {bytes, bytes + size}, 1, r.member, kHostPort});
    return;
  }
  if (!r.recording) return;  // what the objects send is in the input already
  // Only what reaches the other object is on the wire: the rest of the
  // range has no one at it.
  int times = r.twice ? 2 : 1;
  if (to_port == kHostPort && from != r.host) r.wire.push_back({DPH_TO_HOST, {bytes, bytes + size}, times});
  if (to_port == kJoinerPort && from != r.joiner)
    r.wire.push_back({DPH_TO_JOINER, {bytes, bytes + size}, times});
  if (to_port == kMemberPort && from == r.joiner && (r.setup & DPH_IMPOSTOR) && !(r.setup & DPH_MEMBER))
    impostor_answers(r, bytes, size);
}

void wire_step(void *user, IDirectPlay3A *) {
  Run &r = *static_cast<Run *>(user);
  if (r.live) {
    if (r.wire.empty()) {
      PLAT_clock_advance(kIdleMs * kMs);
      return;
    }
    Pending p = r.wire.front();
    r.wire.pop_front();
    DPLAY_test_inject(p.to, p.bytes.data(), p.bytes.size(), p.from);
    return;
  }
  if (r.recording) {
    if (!deliver_one(r)) act(r, DPH_CLOCK_MS, kIdleMs, nullptr);
    return;
  }
  Frame f;
  if (next(r, &f)) apply(r, f);
  else PLAT_clock_advance(kEndMs * kMs);
}

// Before each of the joiner's calls: the time that passes before it.
void pass_time(Run &r) {
  if (r.recording || r.live) return;
  Frame f;
  while (peek(r, &f) && is_clock(f.op)) {
    next(r, &f);
    apply(r, f);
  }
}

// The key of a session password, made once for each password and session
// id the runs meet: the real key, without its 16 MB of hashing every run.
struct PasswordKey {
  std::string password;
  GUID session;
  uint8_t key[DPW_KEY];
};

void password_key(void *, const char *password, const GUID &session, uint8_t out[DPW_KEY]) {
  static std::vector<PasswordKey> made;
  for (const PasswordKey &k : made)
    if (k.password == password && DPW_guid_equal(k.session, session)) {
      memcpy(out, k.key, DPW_KEY);
      return;
    }
  if (made.size() >= 64) made.erase(made.begin());  // session ids a mutation made up
  made.push_back(PasswordKey{password, session, {}});
  DPS_password_key(password, session, made.back().key);
  memcpy(out, made.back().key, DPW_KEY);
}

IDirectPlay3A *make(uint16_t port) {
  IDirectPlay3A *dp = nullptr;
  if (DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp)) != DP_OK)
    return nullptr;
  DPLAY_test_connect_wire(dp, port);
  return dp;
}

int drain(IDirectPlay3A *dp) {
  static std::vector<uint8_t> buf(DPW_MAX_DATA);  // the largest message; made once, a run is short
  int count = 0;
  for (;;) {
    DPID from = 0, to = 0;
    DWORD size = DWORD(buf.size());
    if (dp->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size) != DP_OK) return count;
    count++;
  }
}

BOOL take_first(const DPSESSIONDESC2 *desc, DWORD *, DWORD flags, void *context) {
  if ((flags & DPESC_TIMEDOUT) || !desc) return 0;
  auto *found = static_cast<std::pair<bool, GUID> *>(context);
  if (!found->first) *found = {true, desc->guidInstance};
  return 1;
}

// A joiner's calls: find the session, join it (pausing first when asked),
// create its player; their results go to o.
void join(Run &r, IDirectPlay3A *dp, const char *name, const char *password, uint16_t pause_s, DPID *id,
          DPH_Outcome *o) {
  DPSESSIONDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.guidApplication = kApp;
  std::pair<bool, GUID> found{false, {}};
  pass_time(r);
  dp->EnumSessions(&desc, kEnumMs, take_first, &found, DPENUMSESSIONS_ALL);
  if (!found.first) return;
  if (r.recording && !r.live && pause_s) act(r, DPH_CLOCK_S, pause_s, nullptr);
  pass_time(r);
  desc.guidInstance = found.second;
  desc.lpszPasswordA = const_cast<char *>(password);
  o->open = dp->Open(&desc, DPOPEN_JOIN);
  if (o->open != DP_OK) return;
  pass_time(r);
  std::string text = name;
  DPNAME n{sizeof n, 0, text.data(), text.data()};
  o->create = dp->CreatePlayer(id, &n, nullptr, nullptr, 0, 0);
}

DPH_Outcome run(Run &r, uint8_t setup, const DPH_Script *script) {
  set_up_process();
  DPLAY_test_reset();
  PLAT_env_set("KROVANE_DPLAY_PORTS", (std::to_string(kFirstPort) + "-" + std::to_string(kLastPort)).c_str());
  PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
  PLAT_env_set("KROVANE_DPLAY_KEYLOG", nullptr);
  PLAT_clock_use_fake(kStartTicks);
  rng_calls = 0;
  DPLAY_TestWire wire{wire_send, wire_step, &r, password_key};
  DPLAY_test_use_wire(&wire);
  DPH_Outcome o;
  r.host = make(kHostPort);
  r.joiner = make(kJoinerPort);
  if (r.host && r.joiner) {
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    desc.guidApplication = kApp;
    desc.dwMaxPlayers = (setup & DPH_FULL) ? 1 : 8;
    char session[] = "DUEL", name[] = "HOST";
    desc.lpszSessionNameA = session;
    if (setup & DPH_HOST_PASSWORD) desc.lpszPasswordA = const_cast<char *>(kPassword);
    DPNAME n{sizeof n, 0, name, name};
    if (r.host->Open(&desc, DPOPEN_CREATE) == DP_OK &&
        r.host->CreatePlayer(&r.host_id, &n, nullptr, nullptr, 0, 0) == DP_OK) {
      const char *session_password = (setup & DPH_HOST_PASSWORD) ? kPassword : nullptr;
      if (setup & DPH_MEMBER) {
        // The session's other player joins first, then falls silent:
        // nothing reaches it any more.
        r.member = make(kMemberPort);
        DPID id = 0;
        DPH_Outcome ignored;
        r.live = true;
        if (r.member) join(r, r.member, "MEMBER", session_password, 0, &id, &ignored);
        r.live = false;
        r.wire.clear();
      }
      const char *password = !(setup & DPH_JOINER_PASSWORD) ? nullptr
                             : (setup & DPH_OTHER_PASSWORD)  ? kOtherPassword
                                                             : kPassword;
      r.joiner_busy = true;
      join(r, r.joiner, "JOINER", password, script ? script->pause_s : 0, &r.joiner_id, &o);
      r.joiner_busy = false;
      if (r.recording) {
        while (deliver_one(r)) {
        }
        for (const auto &[op, text] : script->after) {
          act(r, op, uint16_t(strlen(text)), reinterpret_cast<const uint8_t *>(text));
          while (deliver_one(r)) {
          }
        }
      } else {
        Frame f;
        while (next(r, &f)) apply(r, f);
      }
      o.host_roster = DPLAY_test_roster(r.host);
      o.joiner_roster = DPLAY_test_roster(r.joiner);
      o.host_messages = drain(r.host);
      o.joiner_messages = drain(r.joiner);
      o.joiner_hosts = DPLAY_test_is_host(r.joiner);
    }
  }
  // Their goodbyes go nowhere: the run has ended.
  r.recording = false;
  if (r.member) r.member->Release();
  if (r.joiner) r.joiner->Release();
  if (r.host) r.host->Release();
  DPLAY_test_use_wire(nullptr);
  PLAT_clock_use_real();
  return o;
}

}  // namespace

DPH_Outcome DPH_replay(const uint8_t *input, size_t size) {
  Run r;
  if (size < 1) return DPH_Outcome{};
  r.in = input + 1;
  r.size = size - 1;
  return run(r, input[0], nullptr);
}

DPH_Outcome DPH_record(const DPH_Script &script, std::vector<uint8_t> *input) {
  Run r;
  r.recording = true;
  r.twice = script.twice;
  r.out = input;
  r.setup = script.setup;
  input->assign(1, script.setup);
  return run(r, script.setup, &script);
}

const std::vector<DPH_Seed> &DPH_seeds() {
  static const std::vector<DPH_Seed> seeds = {
      {"join", {0, false, 0, {{DPH_HOST_SENDS, "HELLO"}, {DPH_JOINER_SENDS, "HI"},
                              {DPH_JOINER_SENDS | DPH_TO_ALL, "ALL"}, {DPH_HOST_SENDS, "AGAIN"}}}},
      {"join_password", {DPH_HOST_PASSWORD | DPH_JOINER_PASSWORD, false, 0,
                         {{DPH_HOST_SENDS, "SEALED"}, {DPH_JOINER_SENDS, "UNDER THE PASSWORD"}}}},
      {"join_wrong_password", {DPH_HOST_PASSWORD | DPH_JOINER_PASSWORD | DPH_OTHER_PASSWORD, false, 0, {}}},
      {"join_full", {DPH_FULL, false, 0, {}}},
      {"join_stale_cookie", {0, false, 121, {{DPH_JOINER_SENDS, "LATE"}}}},
      {"join_repeated", {0, true, 0, {{DPH_HOST_SENDS, "TWICE"}, {DPH_JOINER_SENDS, "TWICE"},
                                      {DPH_JOINER_LEAVES, ""}}}},
      {"join_host_leaves", {0, false, 0, {{DPH_HOST_SENDS, "BYE"}, {DPH_HOST_LEAVES, ""},
                                          {DPH_JOINER_SENDS | DPH_TO_ALL, "ALONE"}}}},
      {"join_third_player", {DPH_MEMBER | DPH_HOST_PASSWORD | DPH_JOINER_PASSWORD, false, 0,
                             {{DPH_JOINER_SENDS | DPH_TO_ALL, "TO BOTH"}, {DPH_HOST_SENDS, "HELLO"}}}},
      {"join_past_an_impostor", {DPH_IMPOSTOR, false, 0, {{DPH_HOST_SENDS, "FOUND"}, {DPH_JOINER_SENDS, "YOU"}}}},
  };
  return seeds;
}
