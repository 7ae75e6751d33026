// The lobby: KROVANE_LOBBY="create|join,SESSION,PLAYER[,PASSWORD]" starts
// the game straight into a session (with the session's password, when
// given); without it the game was not lobbied.

#include <cstdio>
#include <cstring>

#include "dp_local.h"
#include "plat_public.h"

// The game's application id: sessions a lobby creates carry it unless the
// settings stored back name another.
static const GUID kGameApplication = {0x761FC481, 0xBD03, 0x11D1, {0x97, 0xA0, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// One lobby object. The interface is embedded and points back here through iface.impl, so both
// live and die together. refs starts at 1 for the caller that created it.
struct DP_Lobby {
  IDirectPlayLobbyA iface;
  int refs = 1;
  // application and max_players are the only settings SetConnectionSettings can change.
  // GetConnectionSettings and Connect read them, so it must run first on the same object to have
  // an effect.
  GUID application = kGameApplication;
  DWORD max_players = NET_DPLAY_MAX_PLAYERS;
};

namespace {

struct LobbySettings {
  bool create;
  char session[DPW_SESSION_NAME];
  char player[DPW_PLAYER_NAME];
  char password[64];
};

// 1 lobbied (out filled), 0 not lobbied, -1 a malformed value.
int read_lobby(LobbySettings *out) {
  // Finds the commas first and checks every length before copying the names. For
  // "create,Arena,Ann,pw" the commas are at 6, 12 and 16, giving mode 6, sess 5, player 3 and pass
  // 2.
  const char *env = PLAT_env_get("KROVANE_LOBBY");
  if (!env || !*env) return 0;
  const char *c1 = strchr(env, ',');
  const char *c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
  if (!c1 || !c2) return -1;
  const char *c3 = strchr(c2 + 1, ',');
  size_t mode = size_t(c1 - env), sess = size_t(c2 - c1 - 1);
  size_t player = c3 ? size_t(c3 - c2 - 1) : strlen(c2 + 1);
  // An empty password means none was given; callers test password[0].
  out->password[0] = 0;
  if (c3) {
    size_t pass = strlen(c3 + 1);
    // A trailing comma with nothing after it is malformed, not "no password". The password runs to
    // the end of the value, so it may contain commas, while the session and player names cannot.
    if (pass == 0 || pass >= sizeof out->password) return -1;
    memcpy(out->password, c3 + 1, pass + 1);
  }
  if (mode == 6 && strncmp(env, "create", 6) == 0) out->create = true;
  else if (mode == 4 && strncmp(env, "join", 4) == 0) out->create = false;
  else return -1;
  // The bounds leave room for the NUL: at most 63 characters of session name and 31 of player
  // name. Longer names are refused, not cut.
  if (sess == 0 || sess >= sizeof out->session || player == 0 || player >= sizeof out->player)
    return -1;
  memcpy(out->session, c1 + 1, sess);
  out->session[sess] = 0;
  memcpy(out->player, c2 + 1, player);
  out->player[player] = 0;
  return 1;
}

// Carries the wanted name into find_by_name and the instance of the match back out.
struct FindName {
  const char *name;
  bool found;
  GUID instance;
};

// EnumSessions callback: returning 0 ends the enumeration, 1 goes on to the next session. The
// timeout call also gets 0, so the wait is not extended here; Connect does the repeating.
BOOL find_by_name(const DPSESSIONDESC2 *d, DWORD *, DWORD flags, void *ctx) {
  FindName *f = static_cast<FindName *>(ctx);
  if (flags & DPESC_TIMEDOUT || !d) return 0;
  // The match is exact and case-sensitive. With several sessions of one name, the first reported
  // wins.
  if (d->lpszSessionNameA && strcmp(d->lpszSessionNameA, f->name) == 0) {
    f->found = true;
    f->instance = d->guidInstance;
    return 0;
  }
  return 1;
}

}  // namespace

HRESULT DirectPlayLobbyCreateA(GUID *, IDirectPlayLobbyA **out, void *outer, void *, DWORD) {
  HRESULT hr;
  if (DP_fail("DirectPlayLobbyCreateA", &hr)) return DP_logged("DirectPlayLobbyCreateA", hr);
  if (!out || outer) return DP_logged("DirectPlayLobbyCreateA", DPERR_INVALIDPARAMS);
  DP_Lobby *l = new DP_Lobby;
  l->iface.impl = l;
  *out = &l->iface;
  return DP_logged("DirectPlayLobbyCreateA", DP_OK);
}

HRESULT IDirectPlayLobbyA::QueryInterface(const IID &iid, void **out) {
  if (!out) return DPERR_INVALIDPARAMS;
  *out = nullptr;
  if (!DPW_guid_equal(iid, IID_IDirectPlayLobbyA)) return E_NOINTERFACE_DP;
  // The pointer handed out counts as a new reference, which the caller must release.
  AddRef();
  *out = this;
  return DP_OK;
}

DWORD IDirectPlayLobbyA::AddRef() { return DWORD(++impl->refs); }

DWORD IDirectPlayLobbyA::Release() {
  int left = --impl->refs;
  if (left > 0) return DWORD(left);
  // This interface is a member of *impl, so the delete destroys it too; nothing may touch the
  // object afterwards.
  delete impl;
  return 0;
}

// Builds the connection as one block in the caller's buffer: the three structs, then session name,
// player name and password. The pointers inside point into that same block, so they hold only
// while it stays in place.
HRESULT IDirectPlayLobbyA::GetConnectionSettings(DWORD, void *data, DWORD *size) {
  HRESULT hr;
  if (DP_fail("GetConnectionSettings", &hr)) return DP_logged("GetConnectionSettings", hr);
  if (!size) return DP_logged("GetConnectionSettings", DPERR_INVALIDPARAMS);
  LobbySettings ls{};
  int got = read_lobby(&ls);
  if (got == 0) return DP_logged("GetConnectionSettings", DPERR_NOTLOBBIED);
  if (got < 0) return DP_logged("GetConnectionSettings", DPERR_INVALIDPARAMS);
  size_t sess_len = strlen(ls.session) + 1, player_len = strlen(ls.player) + 1;
  size_t pass_len = ls.password[0] ? strlen(ls.password) + 1 : 0;
  size_t need = sizeof(DPLCONNECTION) + sizeof(DPSESSIONDESC2) + sizeof(DPNAME) + sess_len +
                player_len + pass_len;
  // A null or short buffer gets the needed size back in *size, so a caller can ask once for the
  // size and again with a buffer that fits.
  if (!data || *size < need) {
    *size = DWORD(need);
    return DP_logged("GetConnectionSettings", DPERR_BUFFERTOOSMALL);
  }
  // Clears what is not set below; without a password, lpszPasswordA stays null.
  memset(data, 0, need);
  uint8_t *b = static_cast<uint8_t *>(data);
  auto *conn = reinterpret_cast<DPLCONNECTION *>(b);
  auto *desc = reinterpret_cast<DPSESSIONDESC2 *>(b + sizeof(DPLCONNECTION));
  auto *name = reinterpret_cast<DPNAME *>(b + sizeof(DPLCONNECTION) + sizeof(DPSESSIONDESC2));
  char *sess = reinterpret_cast<char *>(name + 1);
  char *player = sess + sess_len;
  memcpy(sess, ls.session, sess_len);
  memcpy(player, ls.player, player_len);
  if (pass_len) {
    desc->lpszPasswordA = player + player_len;
    memcpy(desc->lpszPasswordA, ls.password, pass_len);
  }
  conn->dwSize = sizeof *conn;
  conn->dwFlags = ls.create ? DPLCONNECTION_CREATESESSION : DPLCONNECTION_JOINSESSION;
  conn->lpSessionDesc = desc;
  conn->lpPlayerName = name;
  conn->guidSP = DPSPGUID_KROVANE_UDP;
  desc->dwSize = sizeof *desc;
  desc->dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
  desc->guidApplication = impl->application;
  desc->dwMaxPlayers = impl->max_players;
  desc->lpszSessionNameA = sess;
  name->dwSize = sizeof *name;
  name->lpszShortNameA = player;
  name->lpszLongNameA = player;
  *size = DWORD(need);
  return DP_logged("GetConnectionSettings", DP_OK);
}

HRESULT IDirectPlayLobbyA::SetConnectionSettings(DWORD, DWORD, DPLCONNECTION *connection) {
  HRESULT hr;
  if (DP_fail("SetConnectionSettings", &hr)) return DP_logged("SetConnectionSettings", hr);
  if (!connection || connection->dwSize < sizeof(DPLCONNECTION))
    return DP_logged("SetConnectionSettings", DPERR_INVALIDPARAMS);
  if (const DPSESSIONDESC2 *d = connection->lpSessionDesc) {
    // A count outside 1 to NET_DPLAY_MAX_PLAYERS is ignored without an error, and the earlier
    // value stays.
    if (d->dwMaxPlayers >= 1 && d->dwMaxPlayers <= NET_DPLAY_MAX_PLAYERS)
      impl->max_players = d->dwMaxPlayers;
    static const GUID zero{};
    // A zero GUID means no application was named, so the current one is kept.
    if (!DPW_guid_equal(d->guidApplication, zero)) impl->application = d->guidApplication;
  }
  return DP_logged("SetConnectionSettings", DP_OK);
}

// Opens the session named in the environment, creating or joining it. The player name is not used
// here: no player is created, which is left to the caller.
HRESULT IDirectPlayLobbyA::Connect(DWORD, IDirectPlay2A **out, void *outer) {
  HRESULT hr;
  if (DP_fail("Connect", &hr)) return DP_logged("Connect", hr);
  if (!out || outer) return DP_logged("Connect", DPERR_INVALIDPARAMS);
  *out = nullptr;
  LobbySettings ls{};
  int got = read_lobby(&ls);
  if (got == 0) return DP_logged("Connect", DPERR_NOTLOBBIED);
  if (got < 0) return DP_logged("Connect", DPERR_INVALIDPARAMS);
  IDirectPlay3A *dp = nullptr;
  hr = DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, reinterpret_cast<void **>(&dp));
  if (hr != DP_OK) return DP_logged("Connect", hr);
  // DP_connection_data is const, so a local copy is passed.
  uint8_t conn[sizeof DP_connection_data];
  memcpy(conn, DP_connection_data, sizeof conn);
  // A failure here skips both branches below and reaches the common cleanup, which releases dp.
  hr = dp->InitializeConnection(conn, 0);
  DPSESSIONDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.guidApplication = impl->application;
  // Set before the branches because creating, enumerating and joining all use this desc.
  if (ls.password[0]) desc.lpszPasswordA = ls.password;
  if (hr == DP_OK && ls.create) {
    desc.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_MIGRATEHOST;
    desc.dwMaxPlayers = impl->max_players;
    desc.lpszSessionNameA = ls.session;
    hr = dp->Open(&desc, DPOPEN_CREATE);
  } else if (hr == DP_OK) {
    // The creating process may start at the same time: look for the
    // session a while, on the clock service.
    FindName f{ls.session, false, {}};
    double deadline = PLAT_clock_seconds() + 10.0;
    // 50 tries of 200 ms also come to 10 seconds, so the number of tries is bounded even if the
    // clock service stands still.
    for (int tries = 0; tries < 50 && !f.found; tries++) {
      hr = dp->EnumSessions(&desc, 200, find_by_name, &f, DPENUMSESSIONS_ALL);
      // An enumeration error ends the search at once and is what Connect returns. The deadline is
      // checked after each try, so at least one is made.
      if (hr != DP_OK || PLAT_clock_seconds() >= deadline) break;
    }
    if (hr == DP_OK && !f.found) hr = DPERR_NOSESSIONS;
    if (hr == DP_OK) {
      // The join goes by the instance GUID found, not by the name.
      desc.guidInstance = f.instance;
      hr = dp->Open(&desc, DPOPEN_JOIN);
    }
  }
  if (hr != DP_OK) {
    // dp has not been handed out yet, so its reference is dropped here and *out stays null. On
    // success that reference passes to the caller.
    dp->Release();
    return DP_logged("Connect", hr);
  }
  *out = dp;
  return DP_logged("Connect", DP_OK);
}
