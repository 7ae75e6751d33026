// Two processes meet in a session through the lobby and the network layer:
// the guest receives the host's session block, chats, and leaves; the host
// enters and drops it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "dplay_testhooks.h"
#include "net_public.h"
#include "plat_public.h"

namespace {

template <class F>
bool pump_until(F done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    NetReceive();
    NetFlush();
    std::this_thread::yield();
  }
  return true;
}

std::string chat_seen;
DPID dropped;

int guest() {
  PLAT_env_set("KROVANE_LOBBY", "join,PROCNET,KID");
  NetSession = NetSessionBlock{};
  NetSession.local_state = 0;  // in the set-up dialog
  if (LobbyConnect() != 1 || NetIsHost) return 20;
  // Ask until the host's block, with both of us in it, arrives.
  bool ok = pump_until([] {
    if (NetSession.players[1].state == 1) return true;
    NetSendSessionRequest();
    return false;
  });
  if (!ok) return 21;
  if (strcmp(NetSession.players[0].name, "HOST") || NetSession.players[0].state != 2) return 22;
  if (strcmp(NetSession.players[1].name, "KID") || NetSession.players[1].id != NetLocalId)
    return 23;
  if (NetSession.winning != 33 || NetSession.teams[1].count != 1 || NetSession.teams[1].slot[0] != 1)
    return 24;
  NetSendDialogChat("HELLO HOST");
  NetFlush();
  NetReleaseDirectPlay();
  return 0;
}

}  // namespace

TEST(NetProcesses, AGuestMeetsTheHostThroughTheLobby) {
  unsigned first = 40000 + unsigned(getpid() % 1500) * 16;
  PLAT_env_set("KROVANE_DPLAY_PORTS",
               (std::to_string(first) + "-" + std::to_string(first + 15)).c_str());
  PLAT_clock_use_fake(10 * PLAT_CLOCK_FREQUENCY);
  NetHooks = NetGameHooks{};
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(guest());

  PLAT_env_set("KROVANE_LOBBY", "create,PROCNET,HOST");
  NetSession = NetSessionBlock{};
  NetSession.level = 13;
  NetSession.mode = 5;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 33;
  NetSession.started = 1;
  ASSERT_EQ(LobbyConnect(), 1);
  ASSERT_EQ(NetIsHost, 1);
  ASSERT_EQ(NetEnterPlayer(NetLocalId, NetPlayerName), 0);
  NetHooks.dialog_chat = [](DPID, const char *text) { chat_seen = text; };
  NetHooks.dialog_drop_player = [](DPID id) { dropped = id; };
  ASSERT_TRUE(pump_until([] { return dropped != 0; }));
  EXPECT_EQ(chat_seen, "HELLO HOST");
  // The guest's entry is free again and its team empty.
  EXPECT_EQ(NetSession.players[1].state, 0);
  EXPECT_EQ(NetSession.teams[1].count, 0);
  EXPECT_EQ(NetSession.players[0].state, 2);
  NetReleaseDirectPlay();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  PLAT_env_set("KROVANE_LOBBY", nullptr);
  PLAT_clock_use_real();
}
