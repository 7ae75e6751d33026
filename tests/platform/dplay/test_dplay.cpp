// Sessions between DirectPlay objects in one process over loopback UDP:
// create, join, messages, the player limit, leaving, host migration on the
// clock service, datagrams from outsiders, the lobby and the test hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dp_local.h"
#include "dplay.h"
#include "dplay_testhooks.h"
#include "plat_public.h"

namespace {

// Waits for another thread's I/O: a bounded spin, never a timed sleep.
template <class F>
bool eventually(F done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

struct Msg {
  DPID from;
  std::vector<uint8_t> bytes;
};

bool receive(IDirectPlay3A *dp, Msg *m) {
  std::vector<uint8_t> buf(70000);
  DPID from = 0, to = 0;
  DWORD size = DWORD(buf.size());
  if (dp->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size) != DP_OK) return false;
  m->from = from;
  m->bytes.assign(buf.begin(), buf.begin() + size);
  return true;
}

// The system message types waiting for dp, in order.
std::vector<DWORD> system_messages(IDirectPlay3A *dp, std::vector<DPID> *ids = nullptr) {
  std::vector<DWORD> types;
  Msg m;
  while (receive(dp, &m)) {
    if (m.from != DPID_SYSMSG) continue;
    DWORD type;
    memcpy(&type, m.bytes.data(), 4);
    types.push_back(type);
    if (ids && type == DPSYS_CREATEPLAYERORGROUP)
      ids->push_back(reinterpret_cast<DPMSG_CREATEPLAYERORGROUP *>(m.bytes.data())->dpId);
    if (ids && type == DPSYS_DESTROYPLAYERORGROUP)
      ids->push_back(reinterpret_cast<DPMSG_DESTROYPLAYERORGROUP *>(m.bytes.data())->dpId);
  }
  return types;
}

class DplaySession : public ::testing::Test {
 protected:
  GUID app{};

  void SetUp() override {
    DPLAY_test_reset();
    // A port range and an application id of this test process alone, so
    // that tests running side by side never meet.
    unsigned first = 20000 + unsigned(getpid() % 2500) * 16;
    std::string range = std::to_string(first) + "-" + std::to_string(first + 15);
    PLAT_env_set("KROVANE_DPLAY_PORTS", range.c_str());
    PLAT_env_set("KROVANE_LOBBY", nullptr);
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
    app = GUID{uint32_t(getpid()), 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    PLAT_clock_use_fake(1000 * PLAT_CLOCK_FREQUENCY);
  }
  void TearDown() override {
    for (IDirectPlay3A *dp : objects) dp->Release();
    PLAT_clock_use_real();
  }

  std::vector<IDirectPlay3A *> objects;
  double join_second = -1e9;
  int joins = 0;

  IDirectPlay3A *make() {
    IDirectPlay3A *dp = nullptr;
    EXPECT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, (void **)&dp), DP_OK);
    std::vector<uint8_t> conn;
    dp->EnumConnections(&app, [](const GUID *, void *c, DWORD size, const DPNAME *, DWORD,
                                 void *ctx) -> BOOL {
      auto *v = static_cast<std::vector<uint8_t> *>(ctx);
      v->assign((uint8_t *)c, (uint8_t *)c + size);
      return 1;
    }, &conn, 0);
    EXPECT_EQ(dp->InitializeConnection(conn.data(), 0), DP_OK);
    objects.push_back(dp);
    return dp;
  }

  IDirectPlay3A *host(const char *session, DWORD max_players, DPID *id, const char *player,
                      const char *password = nullptr) {
    IDirectPlay3A *dp = make();
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    d.guidApplication = app;
    d.dwMaxPlayers = max_players;
    d.lpszSessionNameA = const_cast<char *>(session);
    d.lpszPasswordA = const_cast<char *>(password);
    EXPECT_EQ(dp->Open(&d, DPOPEN_CREATE), DP_OK);
    DPNAME n{sizeof n, 0, const_cast<char *>(player), nullptr};
    EXPECT_EQ(dp->CreatePlayer(id, &n, nullptr, nullptr, 0, 0), DP_OK);
    return dp;
  }

  // Finds the session by name and joins it; returns the Open result.
  HRESULT join(IDirectPlay3A *dp, const char *session) {
    struct Find {
      const char *name;
      GUID instance;
      bool found;
    } f{session, {}, false};
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.guidApplication = app;
    HRESULT hr = dp->EnumSessions(&d, 300, [](const DPSESSIONDESC2 *s, DWORD *, DWORD flags,
                                              void *ctx) -> BOOL {
      auto *f = static_cast<Find *>(ctx);
      if (flags & DPESC_TIMEDOUT) return 0;
      if (strcmp(s->lpszSessionNameA, f->name) == 0) {
        f->instance = s->guidInstance;
        f->found = true;
      }
      return 1;
    }, &f, DPENUMSESSIONS_ALL);
    if (hr != DP_OK) return hr;
    if (!f.found) return DPERR_NOSESSIONS;
    d.guidInstance = f.instance;
    // At most two joins a second from one address, and every joiner here
    // is on 127.0.0.1: a third in one second of the clock waits for the
    // next (a keep-alive round of every object in a session).
    if (PLAT_clock_seconds() - join_second >= 1.0) {
      join_second = PLAT_clock_seconds();
      joins = 0;
    }
    if (++joins > 2) {
      std::vector<IDirectPlay3A *> live;
      for (IDirectPlay3A *o : objects)
        if (o != dp && DPLAY_test_roster(o) > 0) live.push_back(o);
      keep_alive_round(live);
      join_second = PLAT_clock_seconds();
      joins = 1;
    }
    return dp->Open(&d, DPOPEN_JOIN);
  }

  IDirectPlay3A *member(const char *session, DPID *id, const char *player) {
    IDirectPlay3A *dp = make();
    EXPECT_EQ(join(dp, session), DP_OK);
    DPNAME n{sizeof n, 0, const_cast<char *>(player), nullptr};
    EXPECT_EQ(dp->CreatePlayer(id, &n, nullptr, nullptr, 0, 0), DP_OK);
    return dp;
  }

  // Runs one keep-alive round on every object in live.
  void keep_alive_round(const std::vector<IDirectPlay3A *> &live) {
    std::vector<uint64_t> before;
    for (IDirectPlay3A *dp : live) before.push_back(DPLAY_test_rounds(dp));
    PLAT_clock_advance(PLAT_CLOCK_FREQUENCY);
    for (size_t i = 0; i < live.size(); i++)
      ASSERT_TRUE(eventually([&] { return DPLAY_test_rounds(live[i]) > before[i]; }));
  }
};

}  // namespace

TEST_F(DplaySession, PlayersJoinAndMessagesArriveWholeAndInOrder) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("ALPHA", 8, &a, "ANNA");
  IDirectPlay3A *B = member("ALPHA", &b, "BERT");
  IDirectPlay3A *C = member("ALPHA", &c, "CARL");
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  std::vector<DPID> ids;
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  EXPECT_EQ(system_messages(A, &ids), (std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP,
                                                          DPSYS_CREATEPLAYERORGROUP}));
  EXPECT_EQ(ids, (std::vector<DPID>{b, c}));
  ids.clear();
  EXPECT_EQ(system_messages(B, &ids), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});
  EXPECT_EQ(ids, std::vector<DPID>{c});
  // The creation message carries the new player's name.
  {
    std::vector<uint8_t> buf(256);
    char cara[] = "CARA";
    DPID e = 0, from = 1, to = 0;
    IDirectPlay3A *E = make();
    ASSERT_EQ(join(E, "ALPHA"), DP_OK);
    DPNAME n{sizeof n, 0, cara, nullptr};
    ASSERT_EQ(E->CreatePlayer(&e, &n, nullptr, nullptr, 0, 0), DP_OK);
    DWORD size = DWORD(buf.size());
    ASSERT_EQ(A->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size), DP_OK);
    auto *m = reinterpret_cast<DPMSG_CREATEPLAYERORGROUP *>(buf.data());
    EXPECT_EQ(from, DPID_SYSMSG);
    EXPECT_EQ(m->dpId, e);
    ASSERT_NE(m->dpnName.lpszShortNameA, nullptr);
    EXPECT_GE((uint8_t *)m->dpnName.lpszShortNameA, buf.data());
    EXPECT_LT((uint8_t *)m->dpnName.lpszShortNameA, buf.data() + size);
    EXPECT_STREQ(m->dpnName.lpszShortNameA, "CARA");
    E->Close();
    ASSERT_TRUE(eventually([&] {
      return DPLAY_test_queued(A) == 1 && DPLAY_test_queued(B) == 2 && DPLAY_test_queued(C) == 2;
    }));
    system_messages(A);
    system_messages(B);
    system_messages(C);
  }

  // Every member sees the same roster, in join order.
  std::vector<std::string> names;
  C->EnumPlayers(nullptr, [](DPID, DWORD, const DPNAME *n, DWORD, void *ctx) -> BOOL {
    static_cast<std::vector<std::string> *>(ctx)->push_back(n->lpszShortNameA);
    return 1;
  }, &names, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"ANNA", "BERT", "CARL"}));

  // Fifty messages of growing size, one over 32000 bytes, from B to all.
  for (int i = 0; i < 50; i++) {
    std::vector<uint8_t> bytes(size_t(i == 49 ? 40000 : 1 + i * 37), uint8_t(i));
    ASSERT_EQ(B->Send(b, DPID_ALLPLAYERS, 0, bytes.data(), DWORD(bytes.size())), DP_OK);
  }
  for (IDirectPlay3A *dp : {A, C}) {
    ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(dp) == 50; }));
    // A buffer too small keeps the message and says how large it is.
    uint8_t small[4];
    DPID from, to;
    DWORD size = 0;
    EXPECT_EQ(dp->Receive(&from, &to, DPRECEIVE_ALL, small, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 1u);
    size = 0;
    EXPECT_EQ(dp->Receive(&from, &to, DPRECEIVE_ALL, nullptr, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 1u);
    for (int i = 0; i < 50; i++) {
      Msg m;
      ASSERT_TRUE(receive(dp, &m));
      EXPECT_EQ(m.from, b);
      ASSERT_EQ(m.bytes.size(), size_t(i == 49 ? 40000 : 1 + i * 37));
      EXPECT_EQ(m.bytes.front(), uint8_t(i));
      EXPECT_EQ(m.bytes.back(), uint8_t(i));
    }
    DWORD none = 10;
    EXPECT_EQ(dp->Receive(&from, &to, DPRECEIVE_ALL, small, &none), DPERR_NOMESSAGES);
  }
  // A message to one player reaches only that player.
  uint8_t one = 9;
  ASSERT_EQ(A->Send(a, c, 0, &one, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(C) == 1; }));
  EXPECT_EQ(DPLAY_test_queued(B), 0);
  // Only the local player can send.
  EXPECT_EQ(A->Send(b, DPID_ALLPLAYERS, 0, &one, 1), DPERR_INVALIDPLAYER);
  EXPECT_EQ(DPLAY_test_dropped(), 0u);
}

TEST_F(DplaySession, AFullSessionRefusesTheNextPlayer) {
  DPID a = 0, b = 0;
  host("FULL", 2, &a, "ANNA");
  member("FULL", &b, "BERT");
  IDirectPlay3A *C = make();
  EXPECT_EQ(join(C, "FULL"), DPERR_NONEWPLAYERS);
  // A session asks for more than eight: it gets eight.
  DPID h = 0, p = 0;
  IDirectPlay3A *H = host("BIG", 100, &h, "HOST");
  std::vector<IDirectPlay3A *> joined;
  for (int i = 0; i < 7; i++) joined.push_back(member("BIG", &p, "P"));
  IDirectPlay3A *ninth = make();
  EXPECT_EQ(join(ninth, "BIG"), DPERR_NONEWPLAYERS);
  int count = 0;
  H->EnumPlayers(nullptr, [](DPID, DWORD, const DPNAME *, DWORD, void *ctx) -> BOOL {
    ++*static_cast<int *>(ctx);
    return 1;
  }, &count, 0);
  EXPECT_EQ(count, 8);
}

TEST_F(DplaySession, ALeavingPlayerIsDestroyedEverywhere) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("LEAVE", 8, &a, "ANNA");
  IDirectPlay3A *B = member("LEAVE", &b, "BERT");
  IDirectPlay3A *C = member("LEAVE", &c, "CARL");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  system_messages(A);
  system_messages(B);
  EXPECT_EQ(C->DestroyPlayer(b), DPERR_INVALIDPLAYER);  // not C's own player
  EXPECT_EQ(C->Close(), DP_OK);
  std::vector<DPID> ids;
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1 && DPLAY_test_queued(B) == 1; }));
  EXPECT_EQ(system_messages(A, &ids), std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP});
  EXPECT_EQ(system_messages(B, &ids), std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP});
  EXPECT_EQ(ids, (std::vector<DPID>{c, c}));
  EXPECT_FALSE(DPLAY_test_is_host(B));
  // The host leaving hands the session on at once.
  EXPECT_EQ(A->Close(), DP_OK);
  ids.clear();
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 2; }));
  EXPECT_EQ(system_messages(B, &ids), (std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP, DPSYS_HOST}));
  EXPECT_EQ(ids, std::vector<DPID>{a});
  EXPECT_TRUE(DPLAY_test_is_host(B));
  EXPECT_EQ(A->Close(), DPERR_INVALIDOBJECT);  // closed already
}

TEST_F(DplaySession, WhenTheHostFallsSilentTheOldestPlayerHosts) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("MIGRATE", 8, &a, "ANNA");
  IDirectPlay3A *B = member("MIGRATE", &b, "BERT");
  IDirectPlay3A *C = member("MIGRATE", &c, "CARL");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  system_messages(A);
  system_messages(B);
  // Players that answer keep each other: four rounds change nothing.
  for (int i = 0; i < 4; i++) keep_alive_round({A, B, C});
  EXPECT_EQ(DPLAY_test_queued(B) + DPLAY_test_queued(C), 0);

  DPLAY_test_crash(A);
  // A ping in flight may count for the round before or after it, so the
  // silence is heard after four or five rounds, never after three.
  for (int i = 0; i < 3; i++) keep_alive_round({B, C});
  EXPECT_EQ(DPLAY_test_queued(B) + DPLAY_test_queued(C), 0);
  keep_alive_round({B, C});
  keep_alive_round({B, C});
  std::vector<DPID> ids;
  EXPECT_EQ(system_messages(B, &ids),
            (std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP, DPSYS_HOST}));
  EXPECT_EQ(ids, std::vector<DPID>{a});
  EXPECT_EQ(system_messages(C), std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP});
  EXPECT_TRUE(DPLAY_test_is_host(B));
  EXPECT_FALSE(DPLAY_test_is_host(C));

  // The new host answers: a newcomer joins through it and everyone hears.
  DPID d = 0;
  member("MIGRATE", &d, "DORA");
  ids.clear();
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(C) == 1; }));
  EXPECT_EQ(system_messages(B, &ids), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});
  EXPECT_EQ(system_messages(C, &ids), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});
  EXPECT_EQ(ids, (std::vector<DPID>{d, d}));
  EXPECT_NE(d, b);
  EXPECT_NE(d, c);
}

TEST_F(DplaySession, DatagramsFromOutsidersAreDropped) {
  DPID a = 0, b = 0;
  IDirectPlay3A *A = host("GUARD", 8, &a, "ANNA");
  IDirectPlay3A *B = member("GUARD", &b, "BERT");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  system_messages(A);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(DPLAY_test_port(B));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A well-formed message claiming to be the host, from another port; then
  // noise; then a leave in the host's name.
  const uint8_t forged_header[] = {'K', 'D', 'P', '2', 8, 0, 0, 0};
  std::vector<std::vector<uint8_t>> sends;
  // The session id is unknown to an outsider: use what a guess would give.
  std::vector<uint8_t> forged(forged_header, forged_header + 8);
  forged.resize(36, 0);
  memcpy(&forged[24], &a, 4);
  forged.push_back(42);
  sends.push_back(forged);
  sends.push_back({1, 2, 3});
  sends.push_back(std::vector<uint8_t>(2000, 0xFF));
  std::vector<uint8_t> leave = forged;
  leave[4] = 10;
  leave.pop_back();
  sends.push_back(leave);
  for (auto &s : sends)
    sendto(fd, s.data(), s.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_dropped() == sends.size(); }));
  close(fd);
  EXPECT_EQ(DPLAY_test_queued(B), 0);
  // The session goes on.
  uint8_t x = 5;
  ASSERT_EQ(A->Send(a, b, 0, &x, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
}

TEST_F(DplaySession, InjectedFailuresAndTheCallLog) {
  IDirectPlay3A *A = make();
  DPLAY_test_clear_log();
  DPLAY_test_fail("Open", DPERR_CANTCREATESESSION);
  DPSESSIONDESC2 d{};
  d.dwSize = sizeof d;
  d.guidApplication = app;
  EXPECT_EQ(A->Open(&d, DPOPEN_CREATE), DPERR_CANTCREATESESSION);
  EXPECT_EQ(A->Open(&d, DPOPEN_CREATE), DP_OK);  // one failure only
  auto log = DPLAY_test_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Open(2) -> 0x88770050");
  EXPECT_EQ(log[1], "Open(2) -> 0x00000000");
  // A short session description, an unknown interface, a second start.
  d.dwSize = 8;
  EXPECT_EQ(A->Open(&d, DPOPEN_CREATE), DPERR_INVALIDPARAMS);
  void *out = &d;
  EXPECT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlayLobbyA, &out), E_NOINTERFACE_DP);
  EXPECT_EQ(out, nullptr);
  uint8_t wrong[16] = {};
  EXPECT_EQ(A->InitializeConnection(wrong, 0), DPERR_INVALIDPARAMS);
}

TEST_F(DplaySession, NoFreePortMeansNoConnection) {
  PLAT_env_set("KROVANE_DPLAY_PORTS", "bad");
  IDirectPlay3A *dp = nullptr;
  ASSERT_EQ(DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, (void **)&dp), DP_OK);
  objects.push_back(dp);
  uint8_t conn[16];
  dp->EnumConnections(nullptr, [](const GUID *, void *c, DWORD, const DPNAME *, DWORD,
                                  void *ctx) -> BOOL {
    memcpy(ctx, c, 16);
    return 1;
  }, conn, 0);
  EXPECT_EQ(dp->InitializeConnection(conn, 0), DPERR_NOCONNECTION);
}

TEST_F(DplaySession, TheLobbyCreatesAndJoinsByName) {
  IDirectPlayLobbyA *lobby = nullptr;
  ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0), DP_OK);
  DWORD size = 0;
  EXPECT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_NOTLOBBIED);
  for (const char *bad : {"create", "host,G,P", "join,,P", "join,G,", "create,G"}) {
    PLAT_env_set("KROVANE_LOBBY", bad);
    EXPECT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_INVALIDPARAMS) << bad;
  }
  PLAT_env_set("KROVANE_LOBBY", "create,LOBBYGAME,ANNA");
  size = 0;
  ASSERT_EQ(lobby->GetConnectionSettings(0, nullptr, &size), DPERR_BUFFERTOOSMALL);
  std::vector<uint8_t> buf(size);
  DWORD short_size = size - 1;
  EXPECT_EQ(lobby->GetConnectionSettings(0, buf.data(), &short_size), DPERR_BUFFERTOOSMALL);
  EXPECT_EQ(short_size, size);
  ASSERT_EQ(lobby->GetConnectionSettings(0, buf.data(), &size), DP_OK);
  auto *conn = reinterpret_cast<DPLCONNECTION *>(buf.data());
  EXPECT_EQ(conn->dwFlags, DPLCONNECTION_CREATESESSION);
  EXPECT_STREQ(conn->lpSessionDesc->lpszSessionNameA, "LOBBYGAME");
  EXPECT_STREQ(conn->lpPlayerName->lpszShortNameA, "ANNA");
  conn->lpSessionDesc->dwMaxPlayers = 0;  // the game's "limit to 8" also when 0
  conn->lpSessionDesc->guidApplication = app;
  ASSERT_EQ(lobby->SetConnectionSettings(0, 0, conn), DP_OK);
  IDirectPlay2A *dp2 = nullptr;
  ASSERT_EQ(lobby->Connect(0, &dp2, nullptr), DP_OK);
  IDirectPlay3A *A = nullptr;
  ASSERT_EQ(dp2->QueryInterface(IID_IDirectPlay3A, (void **)&A), DP_OK);
  dp2->Release();
  objects.push_back(A);
  DPID a = 0;
  DPNAME n{sizeof n, 0, conn->lpPlayerName->lpszShortNameA, nullptr};
  ASSERT_EQ(A->CreatePlayer(&a, &n, nullptr, nullptr, 0, 0), DP_OK);
  EXPECT_TRUE(DPLAY_test_is_host(A));

  PLAT_env_set("KROVANE_LOBBY", "join,LOBBYGAME,BERT");
  IDirectPlayLobbyA *lobby2 = nullptr;
  ASSERT_EQ(DirectPlayLobbyCreateA(nullptr, &lobby2, nullptr, nullptr, 0), DP_OK);
  conn->lpSessionDesc->dwMaxPlayers = 8;
  ASSERT_EQ(lobby2->SetConnectionSettings(0, 0, conn), DP_OK);
  IDirectPlay2A *B = nullptr;
  ASSERT_EQ(lobby2->Connect(0, &B, nullptr), DP_OK);
  objects.push_back(B);
  DPID b = 0;
  char bert[] = "BERT";
  DPNAME nb{sizeof nb, 0, bert, nullptr};
  ASSERT_EQ(B->CreatePlayer(&b, &nb, nullptr, nullptr, 0, 0), DP_OK);
  EXPECT_FALSE(DPLAY_test_is_host(B));
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  EXPECT_EQ(system_messages(A), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});

  // Looking for a session that never appears ends on the clock service.
  PLAT_clock_set_auto_step(PLAT_CLOCK_FREQUENCY / 20);
  PLAT_env_set("KROVANE_LOBBY", "join,NOSUCHGAME,CARL");
  IDirectPlay2A *none = nullptr;
  EXPECT_EQ(lobby2->Connect(0, &none, nullptr), DPERR_NOSESSIONS);
  EXPECT_EQ(none, nullptr);
  lobby->Release();
  lobby2->Release();
}

// A session between two processes: the child joins, talks and leaves.
TEST_F(DplaySession, ASessionSpansTwoProcesses) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child: its own objects, its own I/O thread.
    int code = 10;
    IDirectPlay3A *dp = nullptr;
    DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, (void **)&dp);
    uint8_t conn[16];
    dp->EnumConnections(nullptr, [](const GUID *, void *c, DWORD, const DPNAME *, DWORD,
                                    void *ctx) -> BOOL {
      memcpy(ctx, c, 16);
      return 1;
    }, conn, 0);
    if (dp->InitializeConnection(conn, 0) == DP_OK) {
      HRESULT hr = DPERR_NOSESSIONS;
      for (int i = 0; i < 30 && hr == DPERR_NOSESSIONS; i++) hr = join(dp, "PROC");
      DPID me = 0;
      char kid[] = "KID";
      DPNAME n{sizeof n, 0, kid, nullptr};
      code = 11;
      if (hr == DP_OK && dp->CreatePlayer(&me, &n, nullptr, nullptr, 0, 0) == DP_OK) {
        const char hello[] = "hello from the child";
        dp->Send(me, DPID_ALLPLAYERS, 0, hello, sizeof hello);
        code = 12;
        if (eventually([&] { return DPLAY_test_queued(dp) >= 1; })) {
          Msg m;
          code = receive(dp, &m) && m.bytes == std::vector<uint8_t>{'b', 'y', 'e'} ? 0 : 13;
        }
        dp->Close();
      }
    }
    dp->Release();
    _exit(code);
  }
  DPID a = 0;
  IDirectPlay3A *A = host("PROC", 8, &a, "ANNA");
  std::vector<DPID> ids;
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) >= 2; }));
  Msg sys, hello;
  ASSERT_TRUE(receive(A, &sys));
  EXPECT_EQ(sys.from, DPID_SYSMSG);
  DPID kid = reinterpret_cast<DPMSG_CREATEPLAYERORGROUP *>(sys.bytes.data())->dpId;
  ASSERT_TRUE(receive(A, &hello));
  EXPECT_EQ(hello.from, kid);
  EXPECT_STREQ(reinterpret_cast<const char *>(hello.bytes.data()), "hello from the child");
  const uint8_t bye[] = {'b', 'y', 'e'};
  ASSERT_EQ(A->Send(a, kid, 0, bye, sizeof bye), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) >= 1; }));
  EXPECT_EQ(system_messages(A, &ids), std::vector<DWORD>{DPSYS_DESTROYPLAYERORGROUP});
  EXPECT_EQ(ids, std::vector<DPID>{kid});
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A flood past the receive queue's bound is dropped and counted; the
// queue keeps what it held and the session goes on.
TEST_F(DplaySession, AFloodPastTheQueueBoundIsDroppedAndCounted) {
  DPID a = 0, b = 0;
  IDirectPlay3A *A = host("FLOOD", 8, &a, "ANNA");
  IDirectPlay3A *B = member("FLOOD", &b, "BERT");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  system_messages(A);
  uint8_t byte = 1;
  int sent = 0;
  // In batches the kernel's socket buffer can hold, so that every datagram
  // reaches the stand-in and only its own bound drops them.
  while (sent < 4200) {
    for (int i = 0; i < 100; i++, sent++) ASSERT_EQ(B->Send(b, a, 0, &byte, 1), DP_OK);
    int want = sent < 4096 ? sent : 4096;
    uint64_t dropped = uint64_t(sent - want);
    ASSERT_TRUE(eventually([&] {
      return DPLAY_test_queued(A) == want && DPLAY_test_dropped() == dropped;
    })) << sent;
  }
  DPID from, to;
  DWORD size = 1;
  uint8_t got = 0;
  EXPECT_EQ(A->Receive(&from, &to, DPRECEIVE_ALL, &got, &size), DP_OK);
  EXPECT_EQ(from, b);
  EXPECT_EQ(DPLAY_test_queued(A), 4095);
}

namespace {

std::vector<uint8_t> wire(const DPW_Datagram &d) {
  std::vector<uint8_t> b(DPW_MAX_DATAGRAM);
  b.resize(DPW_write(d, b.data(), b.size()));
  return b;
}

DPW_Datagram datagram(uint8_t kind, const GUID &guid, DPID from, uint64_t seq = 0) {
  DPW_Datagram d{};
  d.kind = kind;
  d.guid = guid;
  d.from = from;
  d.seq = seq;
  return d;
}

// A key pair of the test's own, and the pair keys it shares with an
// object's public key.
struct Keys {
  uint8_t pk[DPW_KEY], sk[DPW_KEY], rx[DPW_KEY] = {}, tx[DPW_KEY] = {};
  Keys() { crypto_kx_keypair(pk, sk); }
  bool pair(const std::vector<uint8_t> &other) {
    return other.size() == DPW_KEY && DPW_pair_keys(pk, sk, other.data(), rx, tx);
  }
  std::vector<uint8_t> seal(const DPW_Datagram &d) {
    std::vector<uint8_t> b = wire(d);
    size_t n = b.size();
    b.resize(n + DPW_TAG);
    b.resize(DPW_seal(b.data(), n, b.size(), tx));
    return b;
  }
};

// A plain UDP socket of this machine on a port of its own.
struct Outsider {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  Keys keys;
  std::vector<std::vector<uint8_t>> answers;  // the host's answers to our joins, as they came
  ~Outsider() { close(fd); }
  void send(uint16_t port, const std::vector<uint8_t> &b) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  // The datagrams waiting, without waiting for more; sealed ones opened
  // with the keys of a pair with the host (the others are skipped), and
  // each one's size on the wire.
  std::vector<DPW_Datagram> take(std::vector<size_t> *sizes = nullptr) {
    std::vector<DPW_Datagram> got;
    std::vector<uint8_t> buf(DPW_MAX_DATAGRAM + 1), plain(DPW_MAX_DATAGRAM + 1);
    for (;;) {
      ssize_t n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
      if (n < 0) return got;
      size_t size = size_t(n);
      const uint8_t *bytes = buf.data();
      if (size > 4 && buf[4] == DPW_ADD_REPLY && size > DPW_HEADER + DPW_KEY) {
        // The host's key for this join heads its answer.
        answers.push_back(std::vector<uint8_t>(buf.begin(), buf.begin() + n));
        keys.pair(std::vector<uint8_t>(buf.begin() + DPW_HEADER, buf.begin() + DPW_HEADER + DPW_KEY));
      }
      if (size > 4 && DPW_sealed(buf[4])) {
        size = DPW_open(buf.data(), size, plain.data(), plain.size(), keys.rx);
        bytes = plain.data();
      }
      DPW_Datagram d;
      if (size && DPW_parse(bytes, size, &d) == 0) {
        got.push_back(d);
        if (sizes) sizes->push_back(size_t(n));
      }
    }
  }
  // Waits for the first datagram of a kind.
  bool wait_for(uint8_t kind, DPW_Datagram *out, std::vector<size_t> *sizes = nullptr) {
    return eventually([&] {
      for (const DPW_Datagram &d : take(sizes))
        if (d.kind == kind) {
          *out = d;
          return true;
        }
      return false;
    });
  }
  uint16_t port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
  }
  // Asks the host at port for the session of app, as a joiner does: the
  // cookie for this socket's port comes with the answer.
  bool cookie(uint16_t port, const GUID &app, uint8_t out[DPW_COOKIE]) {
    DPW_Datagram req = datagram(DPW_ENUM_REQ, app, 0);
    req.nonce[0] = 1;
    send(port, wire(req));
    DPW_Datagram r;
    if (!wait_for(DPW_ENUM_REPLY, &r)) return false;
    memcpy(out, r.cookie, DPW_COOKIE);
    return true;
  }
  // Asks the host at port to add a player and confirms nothing.
  void add_request(uint16_t port, const GUID &app, const GUID &session) {
    DPW_Datagram req = datagram(DPW_ADD_REQ, session, 0);
    ASSERT_TRUE(cookie(port, app, req.cookie));
    memcpy(req.key, keys.pk, DPW_KEY);
    req.nonce[0] = 77;
    strcpy(req.name, "SQUAT");
    send(port, wire(req));
  }
};

std::string drops_of(IDirectPlay3A *dp) {
  std::vector<char> text(DPLAY_DROP_REPORT_MAX);
  DPLAY_drop_report(dp, text.data(), text.size());
  return text.data();
}

}  // namespace

// Another player's id and port are known to anyone who listens, and any
// machine on a LAN can forge a source port: without the pair's key nothing
// it sends counts, a datagram read off the wire cannot be bent or sent
// again, and the real sender's next message still arrives.
TEST_F(DplaySession, ForgedPortsWithoutThePairsKeyAreDropped) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("SEAL", 8, &a, "ANNA");
  IDirectPlay3A *B = member("SEAL", &b, "BERT");
  IDirectPlay3A *C = member("SEAL", &c, "CARL");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  system_messages(B);
  const GUID session = DPLAY_test_instance(B);
  const uint16_t host_port = DPLAY_test_port(A);
  Keys eve;  // one who knows every public key, paired with B
  ASSERT_TRUE(eve.pair(DPLAY_test_public_key(B)));
  const uint8_t byte = 7;
  DPW_Datagram data = datagram(DPW_DATA, session, a, 0xFFFFFFFF);
  data.data = &byte;
  data.data_size = 1;
  DPW_Datagram roster = datagram(DPW_ADD_REPLY, session, a, 1);
  roster.new_id = b;
  roster.entry_count = 1;
  roster.entries[0] = DPW_Entry{0xFFFFFFFF, 999, 1, 1, {}, "EVE"};
  DPW_Datagram add = datagram(DPW_ADD, session, a, 2);
  add.entry_count = 1;
  add.entries[0] = DPW_Entry{0xFFFFFFFF, 999, 9, 0, {}, "EVE"};
  memcpy(add.entries[0].key, eve.pk, DPW_KEY);
  // C's own key with B, used in the host's name.
  std::vector<uint8_t> as_carl = DPLAY_test_seal(C, b, wire(datagram(DPW_LEAVE, session, a)).data(), DPW_HEADER);
  std::vector<uint8_t> unsealed = wire(data);
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"data unsealed, sequence 0xFFFFFFFF", unsealed},
      {"data sealed under another pair's key", eve.seal(data)},
      {"the host's leave sealed by another player", as_carl},
      {"a roster nobody asked for", eve.seal(roster)},
      {"a player with id 0xFFFFFFFF added under another key", eve.seal(add)},
  };
  for (const auto &k : cases) {
    DPLAY_test_inject(B, k.bytes.data(), k.bytes.size(), host_port);
    EXPECT_EQ(DPLAY_test_queued(B), 0) << k.what;
    EXPECT_EQ(DPLAY_test_roster(B), 3) << k.what;
    EXPECT_FALSE(DPLAY_test_is_host(B)) << k.what;
  }
  std::string drops = drops_of(B);
  EXPECT_NE(drops.find("port " + std::to_string(host_port) + " seal:5"), std::string::npos) << drops;
  // A real datagram of the host's, read off the wire: it counts once; sent
  // again it is a replay, with its sequence or session id edited it does
  // not open.
  data.seq = 0;
  std::vector<uint8_t> plain = wire(data);
  std::vector<uint8_t> real = DPLAY_test_seal(A, b, plain.data(), plain.size());
  ASSERT_FALSE(real.empty());
  DPLAY_test_inject(B, real.data(), real.size(), host_port);
  EXPECT_EQ(DPLAY_test_queued(B), 1);
  DPLAY_test_inject(B, real.data(), real.size(), host_port);
  std::vector<uint8_t> bent = real;
  bent[28] ^= 0x40;  // the sequence
  DPLAY_test_inject(B, bent.data(), bent.size(), host_port);
  bent = real;
  bent[8] ^= 1;  // the session id
  DPLAY_test_inject(B, bent.data(), bent.size(), host_port);
  EXPECT_EQ(DPLAY_test_queued(B), 1);
  drops = drops_of(B);
  EXPECT_NE(drops.find("seal:7 sequence:1"), std::string::npos) << drops;
  ASSERT_EQ(A->Send(a, b, 0, &byte, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 2; }));
}

// Enumeration replies count only while enumerating and only as answers to
// our own request; a session stays at the port that first answered for it.
TEST_F(DplaySession, OnlyAskedEnumerationRepliesCount) {
  DPID a = 0;
  IDirectPlay3A *A = host("ENUM", 8, &a, "ANNA");
  IDirectPlay3A *C = make();
  DPW_Datagram fake = datagram(DPW_ENUM_REPLY, DPLAY_test_instance(A), 0);
  fake.info.application = app;
  fake.info.max_players = 8;
  strcpy(fake.info.name, "ENUM");
  std::vector<uint8_t> b = wire(fake);
  DPLAY_test_inject(C, b.data(), b.size(), 999);  // nobody asked
  DPSESSIONDESC2 d{};
  d.dwSize = sizeof d;
  d.guidApplication = app;
  auto count = [](const DPSESSIONDESC2 *s, DWORD *, DWORD, void *ctx) -> BOOL {
    if (s) ++*static_cast<int *>(ctx);
    return 1;
  };
  int found = 0;
  ASSERT_EQ(C->EnumSessions(&d, 0, count, &found, DPENUMSESSIONS_ASYNC), DP_OK);
  EXPECT_EQ(found, 0);
  ASSERT_TRUE(eventually([&] {
    found = 0;
    C->EnumSessions(&d, 0, count, &found, DPENUMSESSIONS_ASYNC);
    return found == 1;
  }));
  // While enumerating: a reply from another port, for the same session,
  // whatever nonce it guesses, does not move the session there.
  for (uint32_t guess = 0; guess < 16; guess++) {
    fake.nonce[0] = uint8_t(guess);
    b = wire(fake);
    DPLAY_test_inject(C, b.data(), b.size(), 999);
  }
  EXPECT_NE(drops_of(C).find("port 999 unasked:17"), std::string::npos) << drops_of(C);
  d.guidInstance = DPLAY_test_instance(A);
  EXPECT_EQ(C->Open(&d, DPOPEN_JOIN), DP_OK);  // at the host's own port
}

// Join requests alone hold no slot: a joiner that never confirms is not
// shown to anyone, gives its slot to the next real joiner and is freed
// after a few rounds.
TEST_F(DplaySession, AJoinerThatNeverConfirmsHoldsNoSlot) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("SQUAT", 3, &a, "ANNA");
  IDirectPlay3A *B = member("SQUAT", &b, "BERT");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  system_messages(A);
  const GUID session = DPLAY_test_instance(A);
  const uint16_t port = DPLAY_test_port(A);
  Outsider squatter;
  squatter.add_request(port, app, session);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_roster(A) == 3; }));
  EXPECT_EQ(DPLAY_test_queued(A), 0);  // the game hears nothing of it
  keep_alive_round({A, B});  // two joins a second from one address
  // The session is full with the squatter in it; a real joiner gets in.
  IDirectPlay3A *C = member("SQUAT", &c, "CARL");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  std::vector<DPID> ids;
  EXPECT_EQ(system_messages(A, &ids), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});
  EXPECT_EQ(ids, std::vector<DPID>{c});
  EXPECT_EQ(DPLAY_test_roster(A), 3);
  // Full of players now: the next request is refused, in an answer sealed
  // for the asker.
  Outsider late;
  late.add_request(port, app, session);
  DPW_Datagram answer;
  ASSERT_TRUE(late.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DPERR_NONEWPLAYERS);
  EXPECT_EQ(answer.nonce[0], 77);
  // A squatter in a free slot is gone after a few rounds.
  EXPECT_EQ(C->Close(), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_roster(A) == 2; }));
  keep_alive_round({A, B});  // two joins a second from one address
  Outsider again;
  again.add_request(port, app, session);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_roster(A) == 3; }));
  for (int i = 0; i < 3; i++) keep_alive_round({A, B});
  EXPECT_EQ(DPLAY_test_roster(A), 2);
}

// Ids never reach the system's id 0: after a roster that holds the largest
// id, the next joiner gets the smallest free one, and its messages arrive
// as its own, not as system messages.
TEST_F(DplaySession, IdsNeverReachTheSystemsId) {
  DPID a = 0, b = 0, c = 0;
  IDirectPlay3A *A = host("IDS", 8, &a, "ANNA");
  IDirectPlay3A *B = member("IDS", &b, "BERT");
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  // The host adds a player with the largest id, then falls silent; the
  // new player keeps answering.
  Keys eve;
  ASSERT_TRUE(eve.pair(DPLAY_test_public_key(B)));
  DPW_Datagram add = datagram(DPW_ADD, DPLAY_test_instance(B), a);
  add.entry_count = 1;
  add.entries[0] = DPW_Entry{0xFFFFFFFF, 999, 50, 0, {}, "EVE"};
  memcpy(add.entries[0].key, eve.pk, DPW_KEY);
  std::vector<uint8_t> plain = wire(add);
  std::vector<uint8_t> bytes = DPLAY_test_seal(A, b, plain.data(), plain.size());
  DPLAY_test_inject(B, bytes.data(), bytes.size(), DPLAY_test_port(A));
  ASSERT_EQ(DPLAY_test_roster(B), 3);
  DPLAY_test_crash(A);
  for (uint64_t i = 1; i <= 5; i++) {
    std::vector<uint8_t> ping = eve.seal(datagram(DPW_PING, DPLAY_test_instance(B), 0xFFFFFFFF, i));
    DPLAY_test_inject(B, ping.data(), ping.size(), 999);
    keep_alive_round({B});
  }
  ASSERT_TRUE(DPLAY_test_is_host(B));
  ASSERT_EQ(DPLAY_test_roster(B), 2);  // the silent host is gone, the new one stays
  system_messages(B);
  IDirectPlay3A *C = member("IDS", &c, "CARL");
  EXPECT_NE(c, DPID_SYSMSG);
  EXPECT_NE(c, 0xFFFFFFFFu);
  EXPECT_NE(c, b);
  const uint8_t byte = 3;
  ASSERT_EQ(C->Send(c, b, 0, &byte, 1), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) >= 2; }));
  std::vector<DPID> ids;
  EXPECT_EQ(system_messages(B, &ids), std::vector<DWORD>{DPSYS_CREATEPLAYERORGROUP});
  EXPECT_EQ(ids, std::vector<DPID>{c});
}

// Requests are answered at once and remembered nowhere: each answer is no
// larger than its request and carries a cookie for the asker's port alone;
// a join without it is dropped. A flood of askers from many ports, each
// holding a pending slot, does not keep a real player out.
TEST_F(DplaySession, RequestsAreAnsweredStatelesslyAndAFloodKeepsNoOneOut) {
  DPID a = 0, b = 0;
  IDirectPlay3A *A = host("AMP", 4, &a, "ANNA");
  const uint16_t port = DPLAY_test_port(A);
  const GUID session = DPLAY_test_instance(A);
  Outsider flood;
  DPW_Datagram req = datagram(DPW_ENUM_REQ, app, 0);
  req.nonce[3] = 9;
  const std::vector<uint8_t> asked = wire(req);
  for (int i = 0; i < 50; i++) flood.send(port, asked);
  std::vector<DPW_Datagram> replies;
  std::vector<size_t> sizes;
  ASSERT_TRUE(eventually([&] {
    std::vector<DPW_Datagram> got = flood.take(&sizes);
    replies.insert(replies.end(), got.begin(), got.end());
    return replies.size() == 50;
  }));
  for (size_t n : sizes) EXPECT_LE(n, asked.size());
  EXPECT_EQ(replies[0].nonce[3], 9);  // the asker's nonce comes back
  // The cookie is for this port: from another, or made up, it opens no
  // join.
  Outsider other;
  DPW_Datagram join = datagram(DPW_JOIN_REQ, session, 0);
  memcpy(join.cookie, replies[0].cookie, DPW_COOKIE);
  other.send(port, wire(join));
  join.cookie[0] ^= 1;
  flood.send(port, wire(join));
  DPW_Datagram add = datagram(DPW_ADD_REQ, session, 0);
  memcpy(add.key, flood.keys.pk, DPW_KEY);
  flood.send(port, wire(add));
  ASSERT_TRUE(eventually([&] { return drops_of(A).find("cookie:") != std::string::npos &&
                                      DPLAY_test_dropped() >= 3; }));
  EXPECT_EQ(DPLAY_test_roster(A), 1);
  join.cookie[0] ^= 1;
  flood.send(port, wire(join));
  DPW_Datagram answer;
  ASSERT_TRUE(flood.wait_for(DPW_JOIN_REPLY, &answer));
  EXPECT_EQ(answer.result, DP_OK);
  // Forty askers from forty ports of one address, none of which confirms:
  // two hold a pending slot, the others wait; a real player waits for
  // their slots to go, and gets in.
  std::vector<std::unique_ptr<Outsider>> squatters;
  for (int i = 0; i < 40; i++) {
    squatters.push_back(std::make_unique<Outsider>());
    squatters.back()->add_request(port, app, session);
  }
  ASSERT_TRUE(eventually([&] { return drops_of(A).find("busy:") != std::string::npos; }));
  EXPECT_EQ(DPLAY_test_roster(A), 3);
  for (int i = 0; i < 3; i++) keep_alive_round({A});
  EXPECT_EQ(DPLAY_test_roster(A), 1);
  IDirectPlay3A *B = member("AMP", &b, "BERT");
  ASSERT_NE(b, 0u);
  const uint8_t byte = 1;
  ASSERT_EQ(B->Send(b, a, 0, &byte, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 2; }));  // its creation, its message
}

namespace {

std::string refusals_of(IDirectPlay3A *dp) {
  char text[256];
  DPLAY_refusal_report(dp, text, sizeof text);
  return text;
}

// The clear key heading an answer to a join: the host's key for that join.
std::vector<uint8_t> answer_key(const std::vector<uint8_t> &answer) {
  return std::vector<uint8_t>(answer.begin() + DPW_HEADER, answer.begin() + DPW_HEADER + DPW_KEY);
}

}  // namespace

// The host makes a key pair for every join it answers: two joins with one
// public key (a pending joiner's, then one in its name from another port)
// are answered under different keys, so no key seals twice under one
// nonce; a key the session knows (a player's, the host's own) is refused,
// said once per sender and counted.
TEST_F(DplaySession, TwoJoinsWithOnePublicKeyAreAnsweredUnderDifferentKeys) {
  DPID a = 0, b = 0;
  IDirectPlay3A *A = host("KEYS", 8, &a, "ANNA");
  IDirectPlay3A *B = member("KEYS", &b, "BERT");
  const uint16_t port = DPLAY_test_port(A);
  const GUID session = DPLAY_test_instance(A);
  keep_alive_round({A, B});
  Outsider first, second;
  second.keys = first.keys;  // the same public key, sent from another port
  first.add_request(port, app, session);
  DPW_Datagram answer;
  ASSERT_TRUE(first.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DP_OK);
  second.add_request(port, app, session);
  ASSERT_TRUE(second.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DPERR_ACCESSDENIED);  // opened: its keys are its own
  ASSERT_EQ(first.answers.size(), 1u);
  ASSERT_EQ(second.answers.size(), 1u);
  const std::vector<uint8_t> &one = first.answers[0], &two = second.answers[0];
  EXPECT_EQ(0, memcmp(one.data() + 28, two.data() + 28, 8));  // one sequence number: one nonce
  EXPECT_NE(answer_key(one), answer_key(two));
  std::vector<uint8_t> plain(one.size() + two.size());
  Keys under_one = first.keys, under_two = first.keys;
  ASSERT_TRUE(under_one.pair(answer_key(one)));
  ASSERT_TRUE(under_two.pair(answer_key(two)));
  EXPECT_NE(0, memcmp(under_one.rx, under_two.rx, DPW_KEY));
  EXPECT_EQ(DPW_open(two.data(), two.size(), plain.data(), plain.size(), under_one.rx), 0u);
  EXPECT_EQ(DPW_open(one.data(), one.size(), plain.data(), plain.size(), under_two.rx), 0u);
  EXPECT_EQ(DPLAY_test_roster(A), 3);  // the host, BERT, the first (pending)
  // BERT's key, and the host's own, from ports of their own.
  keep_alive_round({A, B});
  Outsider as_bert, as_host;
  memcpy(as_bert.keys.pk, DPLAY_test_public_key(B).data(), DPW_KEY);
  memcpy(as_host.keys.pk, DPLAY_test_public_key(A).data(), DPW_KEY);
  as_bert.add_request(port, app, session);
  as_host.add_request(port, app, session);
  ASSERT_TRUE(eventually([&] { return as_bert.take().size() + as_host.take().size() == 0 &&
                                      refusals_of(A) == " 8:same-key:3"; }))
      << refusals_of(A);
  EXPECT_EQ(as_bert.answers.size(), 1u);
  EXPECT_EQ(DPLAY_test_roster(A), 3);
  // BERT's traffic still opens as his own.
  const uint8_t byte = 5;
  ASSERT_EQ(B->Send(b, a, 0, &byte, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(A) >= 1; }));
  EXPECT_EQ(refusals_of(B), "");
}

// A host of the test's own on a port of the session range, answering each
// join twice: its own answer, then another (a spoilt cookie, another key).
struct TwoFacedHost {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  uint16_t port = 0;
  GUID app{}, session{0x5E55, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  std::atomic<bool> stop{false};
  std::thread io;
  uint8_t cookie[DPW_COOKIE] = {1, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  std::atomic<int> add_requests{0}, add_requests_with_our_cookie{0}, pings{0};
  const char *password = nullptr;

  TwoFacedHost(uint16_t p, const GUID &application) : port(p), app(application) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  ~TwoFacedHost() {
    stop = true;
    if (io.joinable()) io.join();
    close(fd);
  }
  void send(uint16_t to, const std::vector<uint8_t> &b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(to);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
  }
  void start() {
    io = std::thread([this] {
      std::vector<uint8_t> buf(DPW_MAX_DATAGRAM + 1), plain(DPW_MAX_DATAGRAM + 1);
      Keys pair;  // ours for the join we answered first
      DPS_Pair sealing;
      while (!stop) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0) {
          std::this_thread::yield();
          continue;
        }
        uint16_t src = ntohs(from.sin_port);
        DPW_Datagram d;
        if (buf[4] == DPW_PING) {
          if (DPW_open(buf.data(), size_t(n), plain.data(), plain.size(), pair.rx)) {
            pings++;
            DPW_Datagram ping = datagram(DPW_PING, session, 0x10000001);
            std::vector<uint8_t> w = wire(ping);
            w.resize(w.size() + DPW_TAG);
            w.resize(DPS_seal_next(sealing, w.data(), w.size() - DPW_TAG, w.size()));
            send(src, w);
          }
          continue;
        }
        if (DPW_parse(buf.data(), size_t(n), &d) != 0) continue;
        DPW_Datagram r{};
        switch (d.kind) {
          case DPW_ENUM_REQ:
            r = datagram(DPW_ENUM_REPLY, session, 0);
            memcpy(r.nonce, d.nonce, DPW_NONCE);
            memcpy(r.cookie, cookie, DPW_COOKIE);
            r.info.application = app;
            r.info.max_players = 8;
            r.info.current_players = 1;
            strcpy(r.info.name, "TWOFACED");
            send(src, wire(r));
            break;
          case DPW_JOIN_REQ:
            r = datagram(DPW_JOIN_REPLY, session, 0);
            memcpy(r.nonce, d.nonce, DPW_NONCE);
            memcpy(r.cookie, cookie, DPW_COOKIE);
            r.info.application = app;
            r.info.max_players = 8;
            strcpy(r.info.name, "TWOFACED");
            send(src, wire(r));
            r.cookie[9] ^= 0x20;  // a copy with a spoilt cookie, after the answer
            send(src, wire(r));
            break;
          case DPW_ADD_REQ: {
            add_requests++;
            if (memcmp(d.cookie, cookie, DPW_COOKIE) == 0) add_requests_with_our_cookie++;
            for (int answer = 0; answer < 2; answer++) {
              Keys mine;
              std::vector<uint8_t> joiner(d.key, d.key + DPW_KEY);
              if (!mine.pair(joiner)) break;
              if (password) {
                uint8_t pw[DPW_KEY];
                DPS_password_key(password, session, pw);
                DPW_pair_keys(mine.pk, mine.sk, d.key, mine.rx, mine.tx, pw);
              }
              r = datagram(DPW_ADD_REPLY, session, 0x10000001, 1);
              memcpy(r.key, mine.pk, DPW_KEY);
              memcpy(r.nonce, d.nonce, DPW_NONCE);
              r.new_id = 0x10000002;
              r.entry_count = 2;
              r.entries[0] = DPW_Entry{0x10000001, port, 1, 1, {}, "FACE"};
              memcpy(r.entries[0].key, mine.pk, DPW_KEY);
              r.entries[1] = DPW_Entry{0x10000002, src, 2, 0, {}, "JOINER"};
              memcpy(r.entries[1].key, d.key, DPW_KEY);
              if (answer == 0 && add_requests == 1) {
                pair = mine;
                memcpy(sealing.tx, mine.tx, DPW_KEY);
                sealing.sent = 1;  // the answer took 1
              }
              send(src, mine.seal(r));
            }
            break;
          }
          default:
            break;
        }
      }
    });
  }
};

// A joiner keeps the first answer to each of its requests: a copy of the
// session's answer with a spoilt cookie that comes after it does not move
// its cookie, a second roster under another key does not move its host,
// and each is refused and reported ("two hosts answered"); the join goes
// on with the first.
TEST_F(DplaySession, AJoinerKeepsTheFirstAnswerAndReportsASecondHost) {
  uint16_t first, last;
  ASSERT_EQ(DP_port_range(&first, &last), 0);
  TwoFacedHost face(last, app);
  face.start();
  IDirectPlay3A *C = make();
  ASSERT_EQ(join(C, "TWOFACED"), DP_OK);
  DPID c = 0;
  DPNAME n{sizeof n, 0, const_cast<char *>("CARL"), nullptr};
  ASSERT_EQ(C->CreatePlayer(&c, &n, nullptr, nullptr, 0, 0), DP_OK);
  EXPECT_EQ(c, 0x10000002u);
  EXPECT_GE(face.add_requests_with_our_cookie.load(), 1);
  EXPECT_EQ(face.add_requests_with_our_cookie.load(), face.add_requests.load());
  EXPECT_EQ(refusals_of(C), " 8:two-hosts:2") << refusals_of(C);
  EXPECT_EQ(DPLAY_host_id(C), 0x10000001u);
}

// A session created with a password mixes the key derived from it into
// every pair's keys: a joiner without it is told so at once, one with
// another password when the host's answers do not open, one with it joins
// (from the lobby's fourth field or KROVANE_DPLAY_PASSWORD); one in the
// middle without it cannot stand between a joiner and the host.
TEST_F(DplaySession, APasswordSessionTakesOnlyJoinersWithThePassword) {
  DPID a = 0;
  IDirectPlay3A *A = host("LOCKED", 8, &a, "ANNA", "swordfish");
  DPNAME bn{sizeof bn, 0, const_cast<char *>("BERT"), nullptr};
  DPID b = 0;
  EXPECT_EQ(join(make(), "LOCKED"), DPERR_INVALIDPASSWORD);
  PLAT_env_set("KROVANE_DPLAY_PASSWORD", "sword");
  IDirectPlay3A *W = make();
  ASSERT_EQ(join(W, "LOCKED"), DP_OK);
  EXPECT_EQ(W->CreatePlayer(&b, &bn, nullptr, nullptr, 0, 0), DPERR_INVALIDPASSWORD);
  PLAT_env_set("KROVANE_DPLAY_PASSWORD", "swordfish");
  IDirectPlay3A *B = make();
  ASSERT_EQ(join(B, "LOCKED"), DP_OK);
  ASSERT_EQ(B->CreatePlayer(&b, &bn, nullptr, nullptr, 0, 0), DP_OK);
  const uint8_t byte = 9;
  ASSERT_EQ(B->Send(b, a, 0, &byte, 1), DP_OK);
  EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 2; }));  // BERT's creation, his message
  // One in the middle without the password: the host's answer to its own
  // join does not open for it, and its answer to a joiner does not open
  // for the joiner (the joiner, with the password, does not join it).
  for (int i = 0; i < 2; i++) keep_alive_round({A, B});
  Outsider middle;
  middle.add_request(DPLAY_test_port(A), app, DPLAY_test_instance(A));
  ASSERT_TRUE(eventually([&] { return middle.take().empty() && middle.answers.size() == 1; }));
  PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
  PLAT_env_set("KROVANE_LOBBY", nullptr);
  uint16_t first, last;
  ASSERT_EQ(DP_port_range(&first, &last), 0);
  {
    TwoFacedHost face(last, app);
    face.password = nullptr;  // it does not know the password
    face.start();
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", "swordfish");
    IDirectPlay3A *C = make();
    ASSERT_EQ(join(C, "TWOFACED"), DP_OK);
    DPID c = 0;
    EXPECT_EQ(C->CreatePlayer(&c, &bn, nullptr, nullptr, 0, 0), DPERR_INVALIDPASSWORD);
    EXPECT_EQ(face.pings.load(), 0);
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
  }
}

// At most two joins a second from one address: a third waits (its
// requests dropped as busy) until the clock has moved on, then gets in.
TEST_F(DplaySession, AThirdJoinASecondFromOneAddressWaits) {
  DPID a = 0;
  IDirectPlay3A *A = host("RATE", 8, &a, "ANNA");
  const uint16_t port = DPLAY_test_port(A);
  const GUID session = DPLAY_test_instance(A);
  Outsider one, two, three;
  for (Outsider *o : {&one, &two, &three}) o->add_request(port, app, session);
  DPW_Datagram answer;
  ASSERT_TRUE(one.wait_for(DPW_ADD_REPLY, &answer));
  ASSERT_TRUE(two.wait_for(DPW_ADD_REPLY, &answer));
  ASSERT_TRUE(eventually([&] { return drops_of(A).find("busy:1") != std::string::npos; })) << drops_of(A);
  EXPECT_TRUE(three.take().empty());
  EXPECT_EQ(DPLAY_test_roster(A), 3);
  // A second later its pending share is still full; once a pending joiner
  // has gone, its request is answered.
  keep_alive_round({A});
  three.add_request(port, app, session);
  ASSERT_TRUE(eventually([&] { return drops_of(A).find("busy:2") != std::string::npos; })) << drops_of(A);
  for (int i = 0; i < 2; i++) keep_alive_round({A});
  EXPECT_EQ(DPLAY_test_roster(A), 1);
  three.add_request(port, app, session);
  ASSERT_TRUE(three.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DP_OK);
  EXPECT_EQ(refusals_of(A), "");
}

// A request whose cookie the host never made gets a fresh cookie back, with
// the asker's nonce, instead of silence, and is reported as spoilt; asked
// again with the fresh one, it is answered.
TEST_F(DplaySession, ASpoiltCookieGetsAFreshOneBackAndIsReported) {
  DPID a = 0;
  IDirectPlay3A *A = host("FRESH", 4, &a, "ANNA");
  const uint16_t port = DPLAY_test_port(A);
  const GUID session = DPLAY_test_instance(A);
  Outsider joiner;
  DPW_Datagram join = datagram(DPW_JOIN_REQ, session, 0);
  ASSERT_TRUE(joiner.cookie(port, app, join.cookie));
  join.cookie[5] ^= 0x40;
  join.nonce[0] = 31;
  joiner.send(port, wire(join));
  DPW_Datagram fresh;
  ASSERT_TRUE(joiner.wait_for(DPW_COOKIE_REPLY, &fresh));
  EXPECT_EQ(fresh.nonce[0], 31);
  EXPECT_TRUE(eventually([&] { return refusals_of(A) == " 8:spoilt-cookie:1"; })) << refusals_of(A);
  memcpy(join.cookie, fresh.cookie, DPW_COOKIE);
  joiner.send(port, wire(join));
  DPW_Datagram answer;
  ASSERT_TRUE(joiner.wait_for(DPW_JOIN_REPLY, &answer));
  EXPECT_EQ(answer.result, DP_OK);
  EXPECT_EQ(answer.nonce[0], 31);
}

// A joiner's request sent again while the host's answer was on its way
// reaches the host after the joiner confirmed: that is no drop. The same
// port asking with another key is one. An all-zero key is no key at all:
// dropped as malformed, not taken for the unset key of a player.
TEST_F(DplaySession, ARepeatOfAConfirmedJoinIsNoDropAndAZeroKeyNoSameKey) {
  DPID a = 0;
  IDirectPlay3A *A = host("AGAIN", 4, &a, "ANNA");
  const uint16_t port = DPLAY_test_port(A);
  const GUID session = DPLAY_test_instance(A);
  Outsider joiner;
  joiner.add_request(port, app, session);
  DPW_Datagram answer;
  ASSERT_TRUE(joiner.wait_for(DPW_ADD_REPLY, &answer));
  ASSERT_EQ(answer.result, DP_OK);
  joiner.send(port, joiner.keys.seal(datagram(DPW_PING, session, answer.new_id, 1)));
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));  // confirmed: its creation
  // The repeat, then a question whose answer shows the host has read it.
  uint8_t cookie[DPW_COOKIE];
  joiner.add_request(port, app, session);
  ASSERT_TRUE(joiner.cookie(port, app, cookie));
  EXPECT_EQ(drops_of(A).find("unasked"), std::string::npos) << drops_of(A);
  Keys other;
  memcpy(joiner.keys.pk, other.pk, DPW_KEY);
  joiner.add_request(port, app, session);
  EXPECT_TRUE(eventually([&] { return drops_of(A).find("unasked:1") != std::string::npos; })) << drops_of(A);
  keep_alive_round({A});  // two joins a second from one address
  Outsider zero;
  memset(zero.keys.pk, 0, DPW_KEY);
  zero.add_request(port, app, session);
  EXPECT_TRUE(eventually([&] { return drops_of(A).find("malformed:1") != std::string::npos; })) << drops_of(A);
  EXPECT_EQ(refusals_of(A), "");
  EXPECT_EQ(DPLAY_test_roster(A), 2);
}

namespace {

// The sessions an asynchronous enumeration lists now (each call also asks
// every port again).
bool lists(IDirectPlay3A *dp, const GUID &app, const GUID &instance) {
  std::vector<GUID> seen;
  DPSESSIONDESC2 d{};
  d.dwSize = sizeof d;
  d.guidApplication = app;
  dp->EnumSessions(&d, 0, [](const DPSESSIONDESC2 *s, DWORD *, DWORD, void *ctx) -> BOOL {
    if (s) static_cast<std::vector<GUID> *>(ctx)->push_back(s->guidInstance);
    return 1;
  }, &seen, DPENUMSESSIONS_ASYNC);
  for (const GUID &g : seen)
    if (DPW_guid_equal(g, instance)) return true;
  return false;
}

// Has C find the session of host A with an impostor's port answering for
// it too, the impostor first (A's answers wait on A's lock meanwhile) or
// the host first (the impostor starts answering only after); returns once
// C has heard both.
void discover_with_impostor(IDirectPlay3A *A, IDirectPlay3A *C, TwoFacedHost &face, const GUID &app,
                            bool impostor_first) {
  const GUID session = DPLAY_test_instance(A);
  std::unique_lock<std::mutex> hold(A->impl->mu, std::defer_lock);
  if (impostor_first) {
    hold.lock();
    face.start();
  }
  ASSERT_TRUE(eventually([&] { return lists(C, app, session); }));
  if (impostor_first) hold.unlock();
  else face.start();
  ASSERT_TRUE(eventually([&] { return lists(C, app, session) && refusals_of(C).find("two-hosts") != std::string::npos; }))
      << refusals_of(C);
}

}  // namespace

// Two ports answering a joiner's discovery for one session cannot both be
// its host: whichever answers second is reported, naming both ports, and
// counted once.
TEST_F(DplaySession, ASecondPortAnsweringForOneSessionIsReportedNamingBoth) {
  uint16_t first, last;
  ASSERT_EQ(DP_port_range(&first, &last), 0);
  DPID a = 0;
  IDirectPlay3A *A = host("ONE", 8, &a, "ANNA");
  const std::string host_port = std::to_string(DPLAY_test_port(A)), other = std::to_string(last);
  for (bool impostor_first : {false, true}) {
    SCOPED_TRACE(impostor_first ? "the impostor answers first" : "the host answers first");
    TwoFacedHost face(last, app);
    face.session = DPLAY_test_instance(A);
    IDirectPlay3A *C = make();
    testing::internal::CaptureStderr();
    discover_with_impostor(A, C, face, app, impostor_first);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refusals_of(C), " 8:two-hosts:1");
    std::string ports = impostor_first ? other + " (first) and " + host_port : host_port + " (first) and " + other;
    EXPECT_NE(err.find("discovery from ports " + ports + " (two-hosts)"), std::string::npos) << err;
  }
}

// A joiner with the right password whose discovery an outsider answered
// first (from a port of the range, with the session's id) does not open
// his answers; it asks the session's other answerer, the host, and joins
// it. Only when no answerer's answers open is the password wrong.
TEST_F(DplaySession, AnOutsidersAnswerFirstDoesNotMakeARightPasswordWrong) {
  uint16_t first, last;
  ASSERT_EQ(DP_port_range(&first, &last), 0);
  DPID a = 0;
  IDirectPlay3A *A = host("LOCKED", 8, &a, "ANNA", "swordfish");
  const GUID session = DPLAY_test_instance(A);
  const struct {
    const char *password;
    HRESULT want;
  } cases[] = {{"swordfish", DP_OK}, {"sword", DPERR_INVALIDPASSWORD}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.password);
    TwoFacedHost face(last, app);
    face.session = session;  // without the password
    PLAT_env_set("KROVANE_DPLAY_PASSWORD", c.password);
    IDirectPlay3A *C = make();
    discover_with_impostor(A, C, face, app, true);
    DPSESSIONDESC2 j{};
    j.dwSize = sizeof j;
    j.guidApplication = app;
    j.guidInstance = session;
    ASSERT_EQ(C->Open(&j, DPOPEN_JOIN), DP_OK);  // through the outsider, who answers first
    DPID id = 0;
    DPNAME n{sizeof n, 0, const_cast<char *>("CAROL"), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(C->CreatePlayer(&id, &n, nullptr, nullptr, 0, 0), c.want);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(face.add_requests.load(), 1);
    EXPECT_EQ(face.pings.load(), 0);
    if (c.want == DP_OK) {
      EXPECT_EQ(DPLAY_host_id(C), a);
      EXPECT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));  // the host sees CAROL come
      system_messages(A);
      EXPECT_EQ(err.find("a wrong password"), std::string::npos) << err;
    } else {
      std::string both = std::to_string(last) + ", " + std::to_string(DPLAY_test_port(A));
      EXPECT_NE(err.find("(from port " + both + "): a wrong password, or answers that did not come from the "
                         "session's host"),
                std::string::npos)
          << err;
    }
  }
  PLAT_env_set("KROVANE_DPLAY_PASSWORD", nullptr);
}

// A joiner asking again with its key after its join lapsed unconfirmed (a
// wrong password's answers, which never open, asked for past the host's
// patience) or after it was refused for want of a slot starts a new join:
// it is answered, and it is no key used twice.
TEST_F(DplaySession, AJoinerAskingAgainAfterItsJoinFailedIsNoKeyReuse) {
  DPID a = 0, f = 0;
  IDirectPlay3A *A = host("LAPSE", 8, &a, "ANNA");
  IDirectPlay3A *F = host("FULL", 1, &f, "FRED");
  const GUID lapse = DPLAY_test_instance(A), full = DPLAY_test_instance(F);
  Outsider late, refused;
  DPW_Datagram answer;
  late.add_request(DPLAY_test_port(A), app, lapse);
  ASSERT_TRUE(late.wait_for(DPW_ADD_REPLY, &answer));
  ASSERT_EQ(answer.result, DP_OK);
  refused.add_request(DPLAY_test_port(F), app, full);
  ASSERT_TRUE(refused.wait_for(DPW_ADD_REPLY, &answer));
  ASSERT_EQ(answer.result, DPERR_NONEWPLAYERS);
  for (int i = 0; i < 3; i++) keep_alive_round({A, F});
  ASSERT_EQ(DPLAY_test_roster(A), 1);  // the unconfirmed join has lapsed
  late.add_request(DPLAY_test_port(A), app, lapse);
  ASSERT_TRUE(late.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DP_OK);
  refused.add_request(DPLAY_test_port(F), app, full);
  ASSERT_TRUE(refused.wait_for(DPW_ADD_REPLY, &answer));
  EXPECT_EQ(answer.result, DPERR_NONEWPLAYERS);
  EXPECT_EQ(refusals_of(A), "");
  EXPECT_EQ(refusals_of(F), "");
}

// An unsealed request names no player: its port may be a player's, forged,
// and its name is what the sender chose. A spoilt cookie from BERT's port
// does not name BERT; a known key asked for as "BERT" from elsewhere is
// said as a claim, without the bytes a terminal would act on.
TEST_F(DplaySession, ARefusedRequestNamesNoPlayerByItsPortOrItsClaim) {
  DPID a = 0, b = 0;
  IDirectPlay3A *A = host("NAMES", 8, &a, "ANNA");
  IDirectPlay3A *B = member("NAMES", &b, "BERT");
  const GUID session = DPLAY_test_instance(A);
  const uint16_t port = DPLAY_test_port(A), bert = DPLAY_test_port(B);
  testing::internal::CaptureStderr();
  DPW_Datagram spoilt = datagram(DPW_JOIN_REQ, session, 0);
  memset(spoilt.cookie, 0x33, DPW_COOKIE);
  std::vector<uint8_t> bytes = wire(spoilt);
  DPLAY_test_inject(A, bytes.data(), bytes.size(), bert);
  Outsider claim;
  DPW_Datagram req = datagram(DPW_ADD_REQ, session, 0);
  ASSERT_TRUE(claim.cookie(port, app, req.cookie));
  memcpy(req.key, DPLAY_test_public_key(B).data(), DPW_KEY);
  strcpy(req.name, "BERT\x1b[2J");
  claim.send(port, wire(req));
  bool both = eventually([&] { return refusals_of(A) == " 8:same-key:1 8:spoilt-cookie:1"; });
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(both) << refusals_of(A);
  EXPECT_EQ(err.find("(BERT)"), std::string::npos) << err;
  EXPECT_NE(err.find("refused from port " + std::to_string(bert) + ": a request with a cookie"), std::string::npos)
      << err;
  EXPECT_NE(err.find("refused from port " + std::to_string(claim.port()) +
                     ": a join with a public key already in the session, the request calling itself \"BERT?[2J\""),
            std::string::npos)
      << err;
}

// The game makes its DirectPlay object through COM, as it would on Windows.
TEST(DplayCom, CoCreateInstanceMakesTheDirectPlayObject) {
  ASSERT_GE(CoInitialize(nullptr), 0);
  IDirectPlay3A *dp = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay3A,
                             reinterpret_cast<void **>(&dp)),
            DP_OK);
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(dp->Release(), 0u);
  void *other = nullptr;
  EXPECT_TRUE(W32_FAILED(CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_INPROC_SERVER,
                                          CLSID_DirectPlay, &other)));
  EXPECT_EQ(other, nullptr);
  CoUninitialize();
}
