// Who hosts once the host leaves: every member names the same player, the
// one each named next in line before, however its roster came to list him.
// On the tests' in-process wire, so that the test decides what arrives when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dp_local.h"
#include "dplay.h"
#include "dplay_testhooks.h"
#include "plat_public.h"

namespace {

IDirectPlay3A *new_object() {
  IDirectPlay3A *dp = nullptr;
  EXPECT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp)),
            DP_OK);
  return dp;
}

// Ports on the wire alone: no socket is bound to them.
constexpr uint16_t kFirstPort = 30400, kLastPort = 30415;
const GUID kApp = {0x4B52A0E1, 0x1234, 0x5678, {'H', 'O', 'S', 'T', 'T', 'E', 'S', 'T'}};

struct Datagram {
  uint16_t from, to;
  std::vector<uint8_t> bytes;
  uint8_t kind() const { return bytes.size() > 4 ? bytes[4] : 0; }
};

// What the objects send, in the order they sent it. Each step of an
// object's wait runs the test's script, then hands in the first datagram
// not held back (or moves the clock a millisecond on when there is none).
struct Wire {
  std::vector<std::pair<uint16_t, IDirectPlay3A *>> at;
  std::deque<Datagram> queue;
  std::function<bool(const Datagram &)> hold_if;
  std::vector<Datagram> held;
  std::function<void()> script;

  IDirectPlay3A *object_at(uint16_t port) const {
    for (const auto &[p, dp] : at)
      if (p == port) return dp;
    return nullptr;
  }
  uint16_t port_of(const IDirectPlay3A *dp) const {
    for (const auto &[p, o] : at)
      if (o == dp) return p;
    return 0;
  }
  void inject(const Datagram &d) {
    DPLAY_test_inject(object_at(d.to), d.bytes.data(), d.bytes.size(), d.from);
  }
  bool deliver_one() {
    while (!queue.empty()) {
      Datagram d = std::move(queue.front());
      queue.pop_front();
      if (hold_if && hold_if(d)) {
        held.push_back(std::move(d));
        continue;
      }
      inject(d);
      return true;
    }
    return false;
  }
  // Everything on the wire, and what that brings, handed in.
  void drain() {
    while (deliver_one()) {
    }
  }
};

void wire_send(void *user, IDirectPlay3A *from, uint16_t to, const uint8_t *bytes, size_t size) {
  Wire &w = *static_cast<Wire *>(user);
  if (w.object_at(to)) w.queue.push_back({w.port_of(from), to, {bytes, bytes + size}});
}

void wire_step(void *user, IDirectPlay3A *) {
  Wire &w = *static_cast<Wire *>(user);
  if (w.script) w.script();
  if (!w.deliver_one()) PLAT_clock_advance(PLAT_CLOCK_FREQUENCY / 1000);
}

class DplayHost : public ::testing::Test {
 protected:
  Wire wire;
  DPLAY_TestWire hooks{wire_send, wire_step, &wire, nullptr};
  std::vector<IDirectPlay3A *> objects;

  void SetUp() override {
    DPLAY_test_reset();
    const std::string ports = std::to_string(kFirstPort) + "-" + std::to_string(kLastPort);
    PLAT_env_set("KROVANE_DPLAY_PORTS", ports.c_str());
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
    PLAT_clock_use_fake(1000 * PLAT_CLOCK_FREQUENCY);
    DPLAY_test_use_wire(&hooks);
  }
  void TearDown() override {
    wire.script = nullptr;
    for (IDirectPlay3A *dp : objects) dp->Release();  // their goodbyes go nowhere
    DPLAY_test_use_wire(nullptr);
    PLAT_clock_use_real();
  }

  IDirectPlay3A *make() {
    IDirectPlay3A *dp = new_object();
    const uint16_t port = uint16_t(kFirstPort + objects.size());
    EXPECT_EQ(DPLAY_test_connect_wire(dp, port), DP_OK);
    wire.at.push_back({port, dp});
    objects.push_back(dp);
    return dp;
  }

  DPID host(const char *name) {
    IDirectPlay3A *dp = make();
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    d.guidApplication = kApp;
    d.dwMaxPlayers = 8;
    char session[] = "HANDOVER";
    d.lpszSessionNameA = session;
    EXPECT_EQ(dp->Open(&d, DPOPEN_CREATE), DP_OK);
    return create(dp, name);
  }

  DPID create(IDirectPlay3A *dp, const char *name) {
    std::string text = name;
    DPNAME n{sizeof n, 0, text.data(), text.data()};
    DPID id = 0;
    EXPECT_EQ(dp->CreatePlayer(&id, &n, nullptr, nullptr, 0, 0), DP_OK) << name;
    return id;
  }

  // Finds the session and opens it; the player is created by the caller.
  IDirectPlay3A *open_joiner() {
    IDirectPlay3A *dp = make();
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.guidApplication = kApp;
    std::pair<bool, GUID> found{false, {}};
    EXPECT_EQ(dp->EnumSessions(&d, 100,
                               [](const DPSESSIONDESC2 *s, DWORD *, DWORD flags, void *ctx) -> BOOL {
                                 auto *f = static_cast<std::pair<bool, GUID> *>(ctx);
                                 if ((flags & DPESC_TIMEDOUT) || !s) return 0;
                                 *f = {true, s->guidInstance};
                                 return 1;
                               },
                               &found, DPENUMSESSIONS_ALL),
              DP_OK);
    EXPECT_TRUE(found.first);
    d.guidInstance = found.second;
    EXPECT_EQ(dp->Open(&d, DPOPEN_JOIN), DP_OK);
    return dp;
  }
};

// The players on an object's roster, in the order it lists them.
std::vector<DPID> listed(IDirectPlay3A *dp) {
  std::vector<DPID> ids;
  dp->EnumPlayers(nullptr,
                  [](DPID id, DWORD, const DPNAME *, DWORD, void *ctx) -> BOOL {
                    static_cast<std::vector<DPID> *>(ctx)->push_back(id);
                    return 1;
                  },
                  &ids, 0);
  return ids;
}

// The system message types waiting for dp, in order.
std::vector<DWORD> system_messages(IDirectPlay3A *dp) {
  std::vector<DWORD> types;
  std::vector<uint8_t> buf(DPW_MAX_DATA);
  for (;;) {
    DPID from = 0, to = 0;
    DWORD size = DWORD(buf.size());
    if (dp->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size) != DP_OK) return types;
    DWORD type = 0;
    if (from == DPID_SYSMSG && size >= 4) memcpy(&type, buf.data(), 4);
    if (from == DPID_SYSMSG) types.push_back(type);
  }
}

}  // namespace

// MALLORY asks to join before BOB and confirms after him, while the answer
// to BOB's join is slow: he asks again, and his repeat reaches the host
// after MALLORY is in. BOB keeps his first answer, which did not name her,
// so he must hear of her when he confirms. CAROL joins after both. When
// the host leaves, MALLORY, the oldest, hosts on every machine, though BOB
// lists her after himself.
TEST_F(DplayHost, EveryMemberHandsTheSessionToTheOldestWhoeverItListsFirst) {
  const DPID anna = host("ANNA");
  const uint16_t anna_port = kFirstPort;
  IDirectPlay3A *A = objects[0];
  IDirectPlay3A *M = open_joiner();
  const uint16_t mallory_port = wire.port_of(M);
  IDirectPlay3A *B = nullptr;
  DPID bob = 0;
  uint16_t bob_port = 0;
  int bob_add_requests = 0;
  bool bob_started = false, bob_repeated = false;
  // MALLORY's confirmation waits on the wire; meanwhile BOB joins, the
  // host's answer to him held back until he asks again.
  wire.hold_if = [&](const Datagram &d) {
    if (bob_repeated) return false;
    if (d.from == mallory_port && d.to == anna_port && d.kind() == DPW_PING) return true;
    if (!bob_port) return false;
    if (d.from == anna_port && d.to == bob_port && d.kind() == DPW_ADD_REPLY) return true;
    return d.from == bob_port && d.kind() == DPW_ADD_REQ && ++bob_add_requests > 1;
  };
  wire.script = [&] {
    if (!bob_started && !wire.held.empty()) {
      bob_started = true;
      B = open_joiner();
      bob_port = wire.port_of(B);
      bob = create(B, "BOB");
      return;
    }
    if (bob_port && !bob_repeated && bob_add_requests > 1) {
      // The first answer reaches BOB; MALLORY's confirmation the host;
      // then BOB's repeat does.
      bob_repeated = true;
      std::vector<Datagram> held = std::move(wire.held);
      wire.held.clear();
      for (int pass = 0; pass < 3; pass++)
        for (const Datagram &d : held) {
          const int which = d.kind() == DPW_ADD_REPLY ? 0 : d.kind() == DPW_PING ? 1 : 2;
          if (which == pass) wire.inject(d);
        }
    }
  };
  const DPID mallory = create(M, "MALLORY");
  wire.script = nullptr;
  wire.hold_if = nullptr;
  ASSERT_TRUE(bob_repeated);
  ASSERT_NE(bob, 0u);
  IDirectPlay3A *C = open_joiner();
  const DPID carol = create(C, "CAROL");
  wire.drain();

  const std::vector<IDirectPlay3A *> members = {M, B, C};
  const std::vector<DPID> everyone = {anna, mallory, bob, carol};
  std::vector<DPID> bobs = listed(B);
  EXPECT_EQ(bobs.size(), 4u) << "BOB never heard of MALLORY";
  EXPECT_GT(std::find(bobs.begin(), bobs.end(), mallory) - bobs.begin(),
            std::find(bobs.begin(), bobs.end(), bob) - bobs.begin());
  for (IDirectPlay3A *dp : members) {
    std::vector<DPID> ids = listed(dp);
    std::sort(ids.begin(), ids.end());
    std::vector<DPID> all = everyone;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(ids, all);
    EXPECT_EQ(DPLAY_host_id(dp), anna);
    EXPECT_EQ(DPLAY_next_host_id(dp), mallory);
    system_messages(dp);
  }

  ASSERT_EQ(A->Close(), DP_OK);
  wire.drain();
  for (IDirectPlay3A *dp : members) {
    EXPECT_EQ(DPLAY_host_id(dp), mallory);
    EXPECT_EQ(DPLAY_test_is_host(dp), dp == M);
    const std::vector<DWORD> want = dp == M ? std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP, DPSYS_HOST}
                                            : std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP};
    EXPECT_EQ(system_messages(dp), want);
  }
}

// However a roster lists its players, the host's leaving hands the session
// to the one DPLAY_next_host_id named: the smallest join order, and of two
// of one order (a roster a host made up) the smaller id.
TEST(DplayHandover, TheSuccessorDoesNotDependOnTheRostersListing) {
  struct Case {
    const char *what;
    std::vector<DPLAY_TestPlayer> roster;  // the host first; we are the last
    DPID successor;
  };
  const std::vector<Case> cases = {
      {"the oldest listed last",
       {{1, 1, true, "H"}, {2, 4, false, "A"}, {3, 3, false, "B"}, {4, 2, false, "C"}, {5, 5, false, "US"}},
       4},
      {"we are the oldest", {{1, 1, true, "H"}, {2, 4, false, "A"}, {5, 2, false, "US"}}, 5},
      {"two of one order", {{1, 1, true, "H"}, {7, 3, false, "A"}, {6, 3, false, "B"}, {5, 9, false, "US"}},
       6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DPLAY_TestPlayer> players = c.roster;
    const DPID us = players.back().id;
    // Every order the others may be listed in.
    auto by_id = [](const DPLAY_TestPlayer &a, const DPLAY_TestPlayer &b) { return a.id < b.id; };
    std::sort(players.begin() + 1, players.end(), by_id);
    do {
      IDirectPlay3A *dp = new_object();
      ASSERT_EQ(DPLAY_test_open_roster(dp, players.data(), int(players.size()), us), DP_OK);
      EXPECT_EQ(DPLAY_next_host_id(dp), c.successor);
      DPLAY_test_leave(dp, players[0].id);
      EXPECT_EQ(DPLAY_host_id(dp), c.successor);
      EXPECT_EQ(DPLAY_test_is_host(dp), c.successor == us);
      dp->Release();
    } while (std::next_permutation(players.begin() + 1, players.end(), by_id));
  }
}
