// NetHandleMessage with the game's answers installed (chat lines, position
// samples, shots, energy, kills, pickups taken, dead players' ammunition,
// the game's end, the set-up's chat and refresh) on a fixed state:
// a guest and the host in play, then a guest in the set-up, with arbitrary
// message bytes. The session block stays valid and the tables in bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_start_public.h"
#include "netplay_local.h"
#include "svc_public.h"

static void fixed_state(int host, int state) {
  NetSession = NetSessionBlock{};
  NetSession.level = 13;
  NetSession.mode = 5;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 6;
  NetSession.started = 1;
  for (int i = 0; i < 3; i++) {
    NetSession.players[i] = {int8_t(i == 0 ? 2 : 1), DPID(0x100 + i), "P", int8_t(i)};
    NetSession.teams[i] = {1, {uint8_t(i)}};
  }
  NetLocalId = host ? 0x100 : 0x101;
  NetIsHost = host;
  NetResetTables();
  NetResetPickups();
  NetApplySettings();
  NetInstallGameHooks();
  NetSyncPlayers(1);
  NetSyncPlayers(0);
  NetSession.local_state = int8_t(state);
  NetResetOut();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (freopen("/dev/null", "w", stdout), true);
  (void)quiet;
  std::vector<uint8_t> msg(data, data + size);
  msg.insert(msg.end(), 3, 0);
  const int cases[3][2] = {{0, 2}, {1, 2}, {0, 0}};
  for (const auto &c : cases) {
    fixed_state(c[0], c[1]);
    GameClock = 5.0f;
    NetHandleMessage(c[0] ? 0x101 : 0x100, msg.data(), size);
    NetHandleMessage(0x102, msg.data(), size);
    uint8_t block[NET_SESSION_BYTES];
    NetSessionEncode(NetSession, block);
    if (!NetSessionValid(block)) abort();
    if (NetOutPending > NET_OUT_BUFFER) abort();
    if (NetDialogChatCount() > 200) abort();
    // Kills from absent players count nowhere: only slots 0..2 play.
    for (int v = 0; v < NET_MAX_PLAYER; v++)
      for (int k = 3; k < NET_MAX_PLAYER; k++)
        if (KillTable[v][k] != 0 && NetIsHost) abort();
  }
  return 0;
}
