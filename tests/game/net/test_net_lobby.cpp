// Starting from a lobby: not lobbied, creating, joining, and failures that
// leave no DirectPlay object behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dplay_testhooks.h"
#include "net_public.h"
#include "plat_public.h"

namespace {

std::vector<HRESULT> boxes;

class NetLobby : public ::testing::Test {
 protected:
  void SetUp() override {
    DPLAY_test_reset();
    unsigned first = 36000 + unsigned(getpid() % 1500) * 16;
    PLAT_env_set("KROVANE_DPLAY_PORTS",
                 (std::to_string(first) + "-" + std::to_string(first + 15)).c_str());
    PLAT_env_set("KROVANE_LOBBY", nullptr);
    PLAT_clock_use_fake(50 * PLAT_CLOCK_FREQUENCY);
    NetHooks = NetGameHooks{};
    NetHooks.error_box = [](HRESULT hr) { boxes.push_back(hr); };
    boxes.clear();
    gpDirectPlay3A = nullptr;
    gpDirectPlayLobby = nullptr;
    NetLocalId = 0;
  }
  void TearDown() override {
    NetReleaseDirectPlay();
    PLAT_env_set("KROVANE_LOBBY", nullptr);
    PLAT_clock_use_real();
  }
};

}  // namespace

TEST_F(NetLobby, NotLobbiedIsAnOrdinaryStart) {
  EXPECT_EQ(LobbyConnect(), 0);
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  EXPECT_NE(gpDirectPlayLobby, nullptr);  // kept until network play ends
  EXPECT_TRUE(boxes.empty());
  NetReleaseDirectPlay();
  EXPECT_EQ(gpDirectPlayLobby, nullptr);
}

TEST_F(NetLobby, CreatesThenJoinsTheNamedSession) {
  PLAT_env_set("KROVANE_LOBBY", "create,LOBBYNET,Annabella");
  ASSERT_EQ(LobbyConnect(), 1);
  EXPECT_EQ(NetIsHost, 1);
  EXPECT_STREQ(NetPlayerName, "Annabel");
  ASSERT_NE(gpDirectPlay3A, nullptr);
  EXPECT_TRUE(DPLAY_test_is_host(gpDirectPlay3A));
  IDirectPlay3A *host = gpDirectPlay3A;
  IDirectPlayLobbyA *host_lobby = gpDirectPlayLobby;
  DPID host_id = NetLocalId;
  gpDirectPlay3A = nullptr;
  gpDirectPlayLobby = nullptr;

  PLAT_env_set("KROVANE_LOBBY", "join,LOBBYNET,BERT");
  ASSERT_EQ(LobbyConnect(), 1);
  EXPECT_EQ(NetIsHost, 0);
  EXPECT_NE(NetLocalId, host_id);
  DPID guest_id = NetLocalId;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (DPLAY_test_queued(host) < 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  std::vector<uint8_t> buf(256);
  DPID from = 1, to = 0;
  DWORD size = DWORD(buf.size());
  ASSERT_EQ(host->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size), DP_OK);
  auto *m = reinterpret_cast<DPMSG_CREATEPLAYERORGROUP *>(buf.data());
  EXPECT_EQ(m->dpId, guest_id);
  EXPECT_STREQ(m->dpnName.lpszShortNameA, "BERT");
  // Leaving destroys the guest's player: the host hears it.
  NetReleaseDirectPlay();
  EXPECT_EQ(gpDirectPlay3A, nullptr);
  end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (DPLAY_test_queued(host) < 1 && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  size = DWORD(buf.size());
  ASSERT_EQ(host->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size), DP_OK);
  EXPECT_EQ(reinterpret_cast<DPMSG_GENERIC *>(buf.data())->dwType, DPSYS_DESTROYPLAYERORGROUP);
  host->Release();
  host_lobby->Release();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(NetLobby, FailuresShowTheirErrorAndLeaveNothingBehind) {
  PLAT_env_set("KROVANE_LOBBY", "create,FAILNET,ANNA");
  const struct {
    const char *method;
    HRESULT code;
  } cases[] = {
      {"DirectPlayLobbyCreateA", DPERR_OUTOFMEMORY},
      {"GetConnectionSettings", DPERR_GENERIC},
      {"SetConnectionSettings", DPERR_INVALIDPARAMS},
      {"Connect", DPERR_NOCONNECTION},
      {"CreatePlayer", DPERR_CANTCREATEPLAYER},
  };
  for (const auto &c : cases) {
    boxes.clear();
    DPLAY_test_fail(c.method, c.code);
    EXPECT_EQ(LobbyConnect(), -1) << c.method;
    EXPECT_EQ(boxes, std::vector<HRESULT>{c.code}) << c.method;
    EXPECT_EQ(gpDirectPlay3A, nullptr) << c.method;
    EXPECT_EQ(gpDirectPlayLobby, nullptr) << c.method;
  }
  boxes.clear();
  PLAT_env_set("KROVANE_LOBBY", "create,,ANNA");
  EXPECT_EQ(LobbyConnect(), -1);
  EXPECT_EQ(boxes, std::vector<HRESULT>{DPERR_INVALIDPARAMS});
}

namespace {

// A player of a session in the test's process other than the one playing.
struct Joined {
  IDirectPlay3A *dp;
  IDirectPlayLobbyA *lobby;
  DPID id;
};

// ANNA creates the session and CARL joins it, each on an object of his
// own, then DORA joins as the game's player (gpDirectPlay3A): ANNA hosts,
// and CARL is next in line.
std::vector<Joined> JoinAfterAnnaAndCarl(const std::string &session) {
  std::vector<Joined> others;
  for (const std::string &who : {"create," + session + ",ANNA", "join," + session + ",CARL"}) {
    PLAT_env_set("KROVANE_LOBBY", who.c_str());
    EXPECT_EQ(LobbyConnect(), 1) << who;
    others.push_back({gpDirectPlay3A, gpDirectPlayLobby, NetLocalId});
    gpDirectPlay3A = nullptr;
    gpDirectPlayLobby = nullptr;
  }
  PLAT_env_set("KROVANE_LOBBY", ("join," + session + ",DORA").c_str());
  EXPECT_EQ(LobbyConnect(), 1);
  return others;
}

void Leave(std::vector<Joined> *others) {
  NetReleaseDirectPlay();
  for (Joined &j : *others) {
    j.dp->Release();
    j.lobby->Release();
  }
}

// A game message holding a session block that names host and guest.
std::vector<uint8_t> BlockNaming(DPID host, DPID guest, uint8_t sequence) {
  NetSessionBlock b{};
  b.level = 13;
  b.mode = 5;
  b.tick = 26;
  b.radar = 18;
  b.bonus = 21;
  b.winning = 9;
  b.sequence = sequence;
  b.players[0] = {2, host, "HOST", 0};
  b.players[1] = {1, guest, "GUEST", 1};
  b.teams[0] = {1, {0}};
  b.teams[1] = {1, {1}};
  std::vector<uint8_t> m(1 + 252, 0);
  m[0] = 252;
  m[1] = NET_REC_SESSION;
  NetSessionEncode(b, &m[5]);
  m.insert(m.end(), 3, 0);
  return m;
}

void Handle(DPID from, const std::vector<uint8_t> &m) { NetHandleMessage(from, m.data(), m.size() - 3); }

}  // namespace

// A newcomer knows no host from the records yet: it takes a session block
// only from the player whose answer admitted it, never from another player
// of the session whose block names himself host.
TEST_F(NetLobby, ANewcomerTakesTheSessionBlockOnlyFromTheHostThatAdmittedIt) {
  std::vector<Joined> others = JoinAfterAnnaAndCarl("ADMIT");
  const DPID anna = others[0].id, carl = others[1].id;
  ASSERT_EQ(DPLAY_host_id(gpDirectPlay3A), anna);
  char name[16];
  ASSERT_TRUE(DPLAY_player_name(gpDirectPlay3A, carl, name, sizeof name));
  EXPECT_STREQ(name, "CARL");
  NetResetChecks();
  NetSession = NetSessionBlock{};
  NetSession.local_state = 0;
  std::vector<uint8_t> posing = BlockNaming(carl, anna, 40);
  Handle(carl, posing);
  EXPECT_EQ(NetHostId(), 0u);
  EXPECT_EQ(NetRefused[NET_MAX_PLAYER][NET_REFUSE_HOST_ONLY], 1u);
  Handle(anna, BlockNaming(anna, carl, 41));
  EXPECT_EQ(NetHostId(), anna);
  // Now that the host is known, the other's block is refused as ever.
  Handle(carl, posing);
  EXPECT_EQ(NetHostId(), anna);
  Leave(&others);
}

// The host tells each player in turn that he leaves, so the first records
// of the player next in line to host may come before the host's leaving
// does: those are held back, neither taken nor refused, and the leaving
// then makes them a host change. Sent while the host stays and talks, they
// are refused once he has had his time to be seen leaving.
TEST_F(NetLobby, TheNextHostsRecordsBeforeTheHostsLeavingAreHeldNotRefused) {
  std::vector<Joined> others = JoinAfterAnnaAndCarl("HANDOVER");
  const DPID anna = others[0].id, carl = others[1].id;
  ASSERT_EQ(DPLAY_host_id(gpDirectPlay3A), anna);
  ASSERT_EQ(DPLAY_next_host_id(gpDirectPlay3A), carl);
  NetResetChecks();
  NetSession = NetSessionBlock{};
  NetSession.local_state = 0;
  const std::vector<uint8_t> annas = BlockNaming(anna, carl, 41);
  Handle(anna, annas);
  ASSERT_EQ(NetHostId(), anna);
  NetSyncPlayers(1);  // the players in their slots, as in play
  NetSyncPlayers(0);
  const int carl_slot = NetSlotOfId(carl);
  ASSERT_GE(carl_slot, 0);
  const std::vector<uint8_t> carls = BlockNaming(carl, anna, 42);

  // Held while the host stays and talks, then refused, each record once.
  Handle(carl, carls);
  Handle(carl, carls);
  NetCheckClock += 1.5f;
  Handle(anna, annas);
  NetJudgeHeldRecords();
  EXPECT_EQ(NetRefused[carl_slot][NET_REFUSE_HOST_ONLY], 0u);
  NetCheckClock += 1.0f;
  NetJudgeHeldRecords();
  EXPECT_EQ(NetRefused[carl_slot][NET_REFUSE_HOST_ONLY], 2u);
  EXPECT_EQ(NetHostId(), anna);

  // Come before the host's leaving: the leaving settles them.
  Handle(carl, carls);
  DPMSG_DESTROYPLAYERORGROUP gone{};
  gone.dwType = DPSYS_DESTROYPLAYERORGROUP;
  gone.dwPlayerType = DPPLAYERTYPE_PLAYER;
  gone.dpId = anna;
  NetHandleSystem(reinterpret_cast<const uint8_t *>(&gone), sizeof gone);
  NetCheckClock += 5.0f;
  NetJudgeHeldRecords();
  EXPECT_EQ(NetRefused[carl_slot][NET_REFUSE_HOST_ONLY], 2u);
  Leave(&others);
}
