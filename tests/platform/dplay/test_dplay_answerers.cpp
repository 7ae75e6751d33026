// A joiner whose discovery other ports answer before the session's host, on
// the tests' wire (one thread, a fake clock): ports that answer without the
// password, ports that fall silent, ports that hand out fresh cookies and
// nothing else. The joiner asks every port that answered, in the order they
// answered, passes over each that gives no answer opening under its keys
// in a short while, and joins the host; the table of answerers holds the
// whole range.
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dp_local.h"
#include "dplay.h"
#include "dplay_testhooks.h"
#include "plat_public.h"

namespace {

const GUID kApp = {0x761FC481, 0xBD03, 0x11D1, {0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;
// A step of the wire with nothing to hand in.
constexpr uint32_t kIdleMs = 50;

// What a port that answers the joiner's discovery for the host's session
// does with the joiner's requests after it.
enum FakeKind : uint8_t {
  FAKE_NO_PASSWORD,  // answers like a host, under keys without the password
  FAKE_SILENT,       // answers nothing
  FAKE_COOKIES,      // a fresh cookie to each request, at once
  FAKE_LATE_COOKIES, // a fresh cookie to each request, 900 ms later
  FAKE_FULL,         // "no room" to each request to let the joiner in
};
constexpr uint32_t kLateMs = 900;

struct Fake {
  uint16_t port;
  FakeKind kind;
  uint32_t answer_after_ms = 0;  // how long its discovery answer takes
  int add_requests = 0;
  uint8_t cookies = 0;  // fresh cookies handed out
};

// A datagram on its way: handed to `to` from port `from` once the clock
// reaches `due`.
struct Pending {
  IDirectPlay3A *to;
  uint16_t from;
  std::vector<uint8_t> bytes;
  uint64_t due;
};

std::vector<uint8_t> wire(const DPW_Datagram &d) {
  std::vector<uint8_t> b(DPW_MAX_DATAGRAM);
  b.resize(DPW_write(d, b.data(), b.size()));
  return b;
}

struct Wire {
  IDirectPlay3A *host = nullptr, *joiner = nullptr;
  uint16_t host_port = 0, joiner_port = 0;
  std::vector<Fake> fakes;
  std::deque<Pending> pending;
  std::vector<uint16_t> asked;  // the ports a JOIN_REQ reached, in order, once each
  bool host_deaf = false;       // what is sent to the host goes nowhere

  void to_joiner(uint16_t from, const DPW_Datagram &d, uint32_t after_ms = 0) {
    pending.push_back({joiner, from, wire(d), PLAT_clock_ticks() + after_ms * kMs});
  }

  void fake_answers(Fake &f, const uint8_t *bytes, size_t size) {
    DPW_Datagram d;
    if (DPW_parse(bytes, size, &d) != 0) return;
    DPW_Datagram r{};
    r.guid = DPLAY_test_instance(host);
    memcpy(r.nonce, d.nonce, DPW_NONCE);
    memset(r.cookie, 0x5A, DPW_COOKIE);
    r.info.application = kApp;
    r.info.max_players = 8;
    r.info.current_players = 1;
    strcpy(r.info.name, "DUEL");
    if (d.kind == DPW_ENUM_REQ) {
      r.kind = DPW_ENUM_REPLY;
      to_joiner(f.port, r, f.answer_after_ms);
      return;
    }
    if (d.kind == DPW_ADD_REQ) f.add_requests++;
    if (f.kind == FAKE_SILENT) return;
    if (f.kind == FAKE_COOKIES || f.kind == FAKE_LATE_COOKIES) {
      r.kind = DPW_COOKIE_REPLY;
      r.cookie[0] = ++f.cookies;
      to_joiner(f.port, r, f.kind == FAKE_LATE_COOKIES ? kLateMs : 0);
      return;
    }
    if (d.kind == DPW_JOIN_REQ) {
      r.kind = DPW_JOIN_REPLY;
      r.result = f.kind == FAKE_FULL ? DPERR_NONEWPLAYERS : DP_OK;
      to_joiner(f.port, r);
      return;
    }
    if (d.kind != DPW_ADD_REQ) return;
    // A roster sealed under a pair of its own keys with the joiner's, the
    // password left out: it does not open for a joiner who has it.
    uint8_t pk[DPW_KEY], sk[DPW_KEY], rx[DPW_KEY], tx[DPW_KEY];
    crypto_kx_keypair(pk, sk);
    if (!DPW_pair_keys(pk, sk, d.key, rx, tx)) return;
    r.kind = DPW_ADD_REPLY;
    r.from = 0x10000001;
    r.seq = 1;
    memcpy(r.key, pk, DPW_KEY);
    r.new_id = 0x10000002;
    r.entry_count = 2;
    r.entries[0] = DPW_Entry{0x10000001, f.port, 1, 1, {}, "FAKE"};
    memcpy(r.entries[0].key, pk, DPW_KEY);
    r.entries[1] = DPW_Entry{0x10000002, joiner_port, 2, 0, {}, "JOINER"};
    memcpy(r.entries[1].key, d.key, DPW_KEY);
    std::vector<uint8_t> b = wire(r);
    size_t n = b.size();
    b.resize(n + DPW_TAG);
    b.resize(DPW_seal(b.data(), n, b.size(), tx));
    pending.push_back({joiner, f.port, b, PLAT_clock_ticks()});
  }
};

void wire_send(void *user, IDirectPlay3A *from, uint16_t to_port, const uint8_t *bytes, size_t size) {
  Wire &w = *static_cast<Wire *>(user);
  if (from == w.joiner && size > 4 && bytes[4] == DPW_JOIN_REQ &&
      std::find(w.asked.begin(), w.asked.end(), to_port) == w.asked.end())
    w.asked.push_back(to_port);
  if (to_port == w.host_port && from != w.host) {
    if (!w.host_deaf) w.pending.push_back({w.host, w.joiner_port, {bytes, bytes + size}, PLAT_clock_ticks()});
  } else if (to_port == w.joiner_port && from != w.joiner) {
    w.pending.push_back({w.joiner, w.host_port, {bytes, bytes + size}, PLAT_clock_ticks()});
  } else if (from == w.joiner) {
    for (Fake &f : w.fakes)
      if (f.port == to_port) w.fake_answers(f, bytes, size);
  }
}

// Each step of a wait hands in the first datagram due, or moves the clock
// on when none is.
void wire_step(void *user, IDirectPlay3A *) {
  Wire &w = *static_cast<Wire *>(user);
  for (auto it = w.pending.begin(); it != w.pending.end(); ++it)
    if (it->due <= PLAT_clock_ticks()) {
      Pending p = std::move(*it);
      w.pending.erase(it);
      DPLAY_test_inject(p.to, p.bytes.data(), p.bytes.size(), p.from);
      return;
    }
  PLAT_clock_advance(kIdleMs * kMs);
}

// A password's key made once: the real key, without its 16 MB of hashing
// for each side.
void password_key(void *, const char *password, const GUID &session, uint8_t out[DPW_KEY]) {
  static std::string made_for;
  static GUID made_session{};
  static uint8_t made[DPW_KEY];
  if (made_for != password || !DPW_guid_equal(made_session, session)) {
    DPS_password_key(password, session, made);
    made_for = password;
    made_session = session;
  }
  memcpy(out, made, DPW_KEY);
}

std::string refusals_of(IDirectPlay3A *dp) {
  char text[256];
  DPLAY_refusal_report(dp, text, sizeof text);
  return text;
}

std::string drops_of(IDirectPlay3A *dp) {
  std::vector<char> text(DPLAY_DROP_REPORT_MAX);
  DPLAY_drop_report(dp, text.data(), text.size());
  return text.data();
}

BOOL take_first(const DPSESSIONDESC2 *desc, DWORD *, DWORD flags, void *context) {
  if ((flags & DPESC_TIMEDOUT) || !desc) return 0;
  auto *found = static_cast<std::pair<bool, GUID> *>(context);
  if (!found->first) *found = {true, desc->guidInstance};
  return 1;
}

class DplayAnswerers : public ::testing::Test {
 protected:
  Wire w;
  DPID host_id = 0;
  DPLAY_TestWire hooks{wire_send, wire_step, &w, password_key};

  void SetUp() override {
    DPLAY_test_reset();
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
    PLAT_env_set("KROVANE_DPLAY_KEYLOG", nullptr);
    PLAT_clock_use_fake(1000 * PLAT_CLOCK_FREQUENCY);
    DPLAY_test_use_wire(&hooks);
  }
  void TearDown() override {
    w.pending.clear();
    for (IDirectPlay3A *dp : {w.joiner, w.host})
      if (dp) dp->Release();
    w = Wire{};  // what they said leaving goes nowhere
    DPLAY_test_use_wire(nullptr);
    PLAT_clock_use_real();
    PLAT_env_set("KROVANE_DPLAY_PORTS", nullptr);
  }

  static IDirectPlay3A *make(uint16_t port) {
    IDirectPlay3A *dp = nullptr;
    EXPECT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp)), DP_OK);
    if (dp) {
      EXPECT_EQ(DPLAY_test_connect_wire(dp, port), DP_OK);
    }
    return dp;
  }

  // The session range [first, last], the host at host_port with password
  // (or none), the joiner at joiner_port.
  void start(uint16_t first, uint16_t last, uint16_t host_port, uint16_t joiner_port, const char *password) {
    PLAT_env_set("KROVANE_DPLAY_PORTS", (std::to_string(first) + "-" + std::to_string(last)).c_str());
    w.host_port = host_port;
    w.joiner_port = joiner_port;
    w.host = make(host_port);
    w.joiner = make(joiner_port);
    ASSERT_TRUE(w.host && w.joiner);
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    d.guidApplication = kApp;
    d.dwMaxPlayers = 8;
    char session[] = "DUEL", name[] = "HOST";
    d.lpszSessionNameA = session;
    d.lpszPasswordA = const_cast<char *>(password);
    ASSERT_EQ(w.host->Open(&d, DPOPEN_CREATE), DP_OK);
    DPNAME n{sizeof n, 0, name, name};
    ASSERT_EQ(w.host->CreatePlayer(&host_id, &n, nullptr, nullptr, 0, 0), DP_OK);
  }

  // The joiner's discovery: the first session found.
  bool discover(GUID *session, DWORD timeout_ms = 300) {
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.guidApplication = kApp;
    std::pair<bool, GUID> found{false, {}};
    w.joiner->EnumSessions(&d, timeout_ms, take_first, &found, DPENUMSESSIONS_ALL);
    *session = found.second;
    return found.first;
  }

  // The joiner's Open and CreatePlayer with password; how long they took
  // on the clock.
  void join(const GUID &session, const char *password, HRESULT *open, HRESULT *create, double *seconds) {
    const double start = PLAT_clock_seconds();
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.guidApplication = kApp;
    d.guidInstance = session;
    d.lpszPasswordA = const_cast<char *>(password);
    *open = w.joiner->Open(&d, DPOPEN_JOIN);
    *create = 1;
    if (*open == DP_OK) {
      DPID id = 0;
      char name[] = "CAROL";
      DPNAME n{sizeof n, 0, name, name};
      *create = w.joiner->CreatePlayer(&id, &n, nullptr, nullptr, 0, 0);
    }
    *seconds = PLAT_clock_seconds() - start;
  }
};

// Ports that answer the joiner's discovery for the host's session before
// the host (the ports after the joiner's, the host's the last of the
// range), and how the join ends: every port is asked in the order it
// answered, each that gives no answer opening under the joiner's keys is
// passed over in a short while, and the join ends at the host; when no
// one lets the joiner in, with the error that says why and a line naming
// every port asked.
TEST_F(DplayAnswerers, EveryAnswererIsAskedInTurnUntilOneOpens) {
  const FakeKind N = FAKE_NO_PASSWORD, S = FAKE_SILENT, C = FAKE_COOKIES, L = FAKE_LATE_COOKIES,
                 F = FAKE_FULL;
  const char *const kUnopened = "no answer to our join opened under our keys";
  const char *const kNone = "no answer to our join came";
  const struct {
    const char *what;
    std::vector<FakeKind> fakes;
    const char *host_password, *joiner_password;
    bool host_answers;  // the host hears the joiner (its discovery and requests)
    HRESULT open, create;
    double most_seconds;  // the join's time on the clock at most
    const char *said;     // what standard error says of the ports asked
  } cases[] = {
      {"six outsiders without the password", {N, N, N, N, N, N}, "swordfish", "swordfish", true, DP_OK, DP_OK,
       6.5, nullptr},
      {"a silent first answerer", {S}, nullptr, nullptr, true, DP_OK, DP_OK, 1.5, nullptr},
      {"a first answerer with fresh cookies only", {C}, nullptr, nullptr, true, DP_OK, DP_OK, 1.5, nullptr},
      {"a first answerer with late fresh cookies only", {L}, nullptr, nullptr, true, DP_OK, DP_OK, 1.5, nullptr},
      {"a first answerer that says the session is full", {F}, nullptr, nullptr, true, DP_OK, DP_OK, 0.5,
       nullptr},
      {"one of each before the host", {S, N, F, C, L}, "swordfish", "swordfish", true, DP_OK, DP_OK, 4.5,
       nullptr},
      {"a wrong password", {S, N}, "swordfish", "sword", true, DP_OK, DPERR_INVALIDPASSWORD, 7.5, kUnopened},
      {"no one lets the joiner in", {S, C}, nullptr, nullptr, false, DPERR_TIMEOUT, 1, 5.5, kNone},
      {"no one but one that says the session is full", {S, F, C}, nullptr, nullptr, false, DPERR_NONEWPLAYERS,
       1, 5.5, nullptr},
  };
  const uint16_t first = 47760, last = first + 15;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    start(first, last, last, first, c.host_password);
    w.host_deaf = !c.host_answers;
    std::vector<uint16_t> want;
    std::string ports;
    for (size_t i = 0; i < c.fakes.size(); i++) {
      w.fakes.push_back(Fake{uint16_t(first + 1 + i), c.fakes[i]});
      want.push_back(w.fakes.back().port);
    }
    if (c.host_answers) want.push_back(last);
    for (uint16_t p : want) ports += (ports.empty() ? "" : ", ") + std::to_string(p);
    GUID session;
    testing::internal::CaptureStderr();
    const bool found = discover(&session);
    // Every port that answered after the first is kept and reported, none
    // dropped.
    const std::string refusals = refusals_of(w.joiner), drops = drops_of(w.joiner);
    HRESULT open = 1, create = 1;
    double seconds = 0;
    if (found) join(session, c.joiner_password, &open, &create, &seconds);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(found);
    ASSERT_TRUE(DPW_guid_equal(session, DPLAY_test_instance(w.host)));
    EXPECT_EQ(refusals, " 8:two-hosts:" + std::to_string(want.size() - 1));
    EXPECT_EQ(drops.find("unasked"), std::string::npos) << drops;
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(create, c.create);
    EXPECT_LE(seconds, c.most_seconds);
    EXPECT_EQ(w.asked, want);
    for (const Fake &f : w.fakes) {
      if (f.kind == FAKE_NO_PASSWORD) {
        EXPECT_GE(f.add_requests, 1) << f.port;
      }
    }
    if (c.create == DP_OK) {
      EXPECT_EQ(DPLAY_host_id(w.joiner), host_id);
      EXPECT_EQ(DPLAY_test_roster(w.host), 2);
    }
    if (!c.said) {
      EXPECT_EQ(err.find("no answer to our join"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(std::string(c.said) + " (from port " + ports + ")"), std::string::npos) << err;
    }
  }
}

// The table of answerers holds every port of the widest range there is but
// the first answerer's and the joiner's own; with the joiner outside the
// range, the one port more that answers is past the table's end and is
// dropped, alone. The host, the last kept, is still asked, after every
// silent port before it (a second each).
TEST_F(DplayAnswerers, TheAnswerersTableHoldsTheWidestRange) {
  const uint16_t first = 30000, last = uint16_t(first + DP_MAX_PORTS - 1), host_port = 30500;
  start(first, last, host_port, first - 1, nullptr);
  // Every other port answers at once, but one that answers after the host.
  const uint16_t late = last;
  for (uint32_t p = first; p <= last; p++)
    if (p != host_port) w.fakes.push_back(Fake{uint16_t(p), FAKE_SILENT, p == late ? 100u : 0u});
  GUID session;
  testing::internal::CaptureStderr();
  const bool found = discover(&session, 2000);
  const std::string refusals = refusals_of(w.joiner), drops = drops_of(w.joiner);
  HRESULT open = 1, create = 1;
  double seconds = 0;
  if (found) join(session, nullptr, &open, &create, &seconds);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(found);
  EXPECT_EQ(refusals, " 8:two-hosts:" + std::to_string(DP_OTHER_ANSWERERS));
  EXPECT_EQ(drops, "port " + std::to_string(late) + " unasked:1");
  EXPECT_EQ(open, DP_OK);
  EXPECT_EQ(create, DP_OK);
  EXPECT_EQ(DPLAY_host_id(w.joiner), host_id);
  ASSERT_EQ(w.asked.size(), size_t(DP_OTHER_ANSWERERS) + 1);
  EXPECT_EQ(w.asked.back(), host_port);
  EXPECT_EQ(std::find(w.asked.begin(), w.asked.end(), late), w.asked.end());
  EXPECT_LE(seconds, DP_OTHER_ANSWERERS * 1.0 + 1.0);
}

}  // namespace
