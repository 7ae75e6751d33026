// Starting straight into a session named by a lobby program, and letting go
// of DirectPlay when network play ends.

#include <cstring>
#include <vector>

#include "net_public.h"

// Launch settings fetched from the lobby interface drive the connection, and the session interface
// and player id end up in globals that the message code sends and receives with. Failures along
// the way go through NetReleaseDirectPlay, which tests each global and so copes with a
// half-finished start. It also resets them, so calling it twice is harmless.
IDirectPlayLobbyA *gpDirectPlayLobby;
GUID NetSessionInstance;
char NetPlayerName[NET_NAME_BYTES];

namespace {

// The settings' size comes from outside the game: a bound keeps an absurd
// one from reaching the allocator.
constexpr DWORD kSettingsMax = 64 * 1024;

int fail(HRESULT hr) {
  if (NetHooks.error_box) NetHooks.error_box(hr);
  NetReleaseDirectPlay();
  return -1;
}

}  // namespace

// Returns 1 when connected with a player created, 0 when no lobby started the game, and -1 after a
// failure, with everything released.
int LobbyConnect() {
  HRESULT hr = DirectPlayLobbyCreateA(nullptr, &gpDirectPlayLobby, nullptr, nullptr, 0);
  if (hr != DP_OK) return fail(hr);
  DWORD size = 0;
  hr = gpDirectPlayLobby->GetConnectionSettings(0, nullptr, &size);
  // Not an error, so no box is shown; the lobby interface stays held until NetReleaseDirectPlay.
  if (hr == DPERR_NOTLOBBIED) return 0;
  if (hr != DPERR_BUFFERTOOSMALL) return fail(hr);
  if (size < sizeof(DPLCONNECTION) || size > kSettingsMax) {
    if (NetHooks.resource_box) NetHooks.resource_box(2);
    NetReleaseDirectPlay();
    return -1;
  }
  // Rounds up to whole 8-byte units: 61 bytes take 8 units, or 64 bytes.
  std::vector<uint64_t> storage((size + 7) / 8);  // aligned for the records inside
  auto *conn = reinterpret_cast<DPLCONNECTION *>(storage.data());
  hr = gpDirectPlayLobby->GetConnectionSettings(0, conn, &size);
  if (hr != DP_OK) return fail(hr);
  if (!conn->lpSessionDesc || !conn->lpPlayerName) return fail(DPERR_INVALIDPARAMS);
  DPSESSIONDESC2 *desc = conn->lpSessionDesc;
  NetSessionInstance = desc->guidInstance;
  NetIsHost = (conn->dwFlags & DPLCONNECTION_CREATESESSION) ? 1 : 0;
  if (desc->dwMaxPlayers == 0 || desc->dwMaxPlayers > NET_MAX_PLAYER) desc->dwMaxPlayers = NET_MAX_PLAYER;
  // Connect works from the stored settings, so the changed player limit must be written back
  // first.
  hr = gpDirectPlayLobby->SetConnectionSettings(0, 0, conn);
  if (hr != DP_OK) return fail(hr);
  IDirectPlay2A *dp2 = nullptr;
  hr = gpDirectPlayLobby->Connect(0, &dp2, nullptr);
  if (hr != DP_OK) return fail(hr);
  hr = dp2->QueryInterface(IID_IDirectPlay3A, reinterpret_cast<void **>(&gpDirectPlay3A));
  // QueryInterface took its own reference, so this one is dropped whether or not it succeeded.
  dp2->Release();
  if (hr != DP_OK) return fail(hr);
  memset(NetPlayerName, 0, sizeof NetPlayerName);
  // Copying at most NET_NAME_BYTES - 1 bytes over the zeroed buffer keeps a final NUL.
  if (const char *n = conn->lpPlayerName->lpszShortNameA)
    memcpy(NetPlayerName, n, strnlen(n, NET_NAME_BYTES - 1));
  DPNAME name{sizeof(DPNAME), 0, NetPlayerName, nullptr};
  hr = gpDirectPlay3A->CreatePlayer(&NetLocalId, &name, nullptr, nullptr, 0, 0);
  if (hr != DP_OK) return fail(hr);
  return 1;
}

void NetReleaseDirectPlay() {
  if (gpDirectPlayLobby) gpDirectPlayLobby->Release();
  gpDirectPlayLobby = nullptr;
  if (gpDirectPlay3A) {
    // The player must go while the session is still open; id 0 means none was created.
    if (NetLocalId) gpDirectPlay3A->DestroyPlayer(NetLocalId);
    gpDirectPlay3A->Close();
    gpDirectPlay3A->Release();
  }
  gpDirectPlay3A = nullptr;
  NetLocalId = 0;
}
