// NetHandleMessage on a fixed state (a guest in play, then the host) with
// arbitrary message bytes: the session block stays valid and the tables in
// their bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net_public.h"

static void fixed_state(int host) {
  NetSession = NetSessionBlock{};
  NetSession.level = 13;
  NetSession.mode = 4;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 9;
  NetSession.started = 1;
  for (int i = 0; i < 3; i++) {
    NetSession.players[i] = {int8_t(i == 0 ? 2 : 1), DPID(0x100 + i), "P", int8_t(i)};
    NetSession.teams[i] = {1, {uint8_t(i)}};
  }
  NetLocalId = host ? 0x100 : 0x101;
  NetIsHost = host;
  NetSettings = NetSettingsRec{};
  NetHooks = NetGameHooks{};
  NetResetTables();
  NetSyncPlayers(1);
  NetSyncPlayers(0);
  NetSession.local_state = 2;
  NetResetOut();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> msg(data, data + size);
  msg.insert(msg.end(), 3, 0);
  for (int host = 0; host <= 1; host++) {
    fixed_state(host);
    NetHandleMessage(host ? 0x101 : 0x100, msg.data(), size);
    uint8_t block[NET_SESSION_BYTES];
    NetSessionEncode(NetSession, block);
    if (!NetSessionValid(block)) abort();
    if (NetOutPending > NET_OUT_BUFFER) abort();
  }
  return 0;
}
