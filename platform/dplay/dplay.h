// DirectPlay (version 5 interfaces, ANSI) as the game's network code uses it:
// one connection that carries sessions between processes over UDP on
// 127.0.0.1. Sessions are found by asking every port of a range
// (KROVANE_DPLAY_PORTS="FIRST-LAST"), at most 8 players take part, messages
// arrive whole and in order per sender, system messages come from id 0, and
// when the host goes silent or leaves the oldest remaining player hosts.
// Interfaces are records with the methods used; every size word is sizeof of
// our record. Test hooks are in dplay_testhooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32_com.h"

typedef DWORD DPID;

// Class and interface identifiers.
extern const GUID CLSID_DirectPlay;
extern const IID IID_IDirectPlay2A;
extern const IID IID_IDirectPlay3A;
extern const IID IID_IDirectPlayLobbyA;
// The one service provider this stand-in offers (loopback UDP).
extern const GUID DPSPGUID_KROVANE_UDP;

// Results (our own values in DirectPlay's facility).
constexpr HRESULT DP_OK = 0;
constexpr HRESULT DPLAY_HR(uint32_t n) { return HRESULT(0x88770000u | n); }
constexpr HRESULT DPERR_ALREADYINITIALIZED = DPLAY_HR(5);
constexpr HRESULT DPERR_BUFFERTOOSMALL = DPLAY_HR(30);
constexpr HRESULT DPERR_CANTCREATEPLAYER = DPLAY_HR(70);
constexpr HRESULT DPERR_CANTCREATESESSION = DPLAY_HR(80);
constexpr HRESULT DPERR_CONNECTIONLOST = DPLAY_HR(100);
constexpr HRESULT DPERR_GENERIC = HRESULT(0x80004005u);
constexpr HRESULT DPERR_INVALIDOBJECT = DPLAY_HR(130);
constexpr HRESULT DPERR_INVALIDPARAMS = HRESULT(0x80070057u);
constexpr HRESULT DPERR_INVALIDPLAYER = DPLAY_HR(150);
constexpr HRESULT DPERR_NOCONNECTION = DPLAY_HR(170);
constexpr HRESULT DPERR_NOMESSAGES = DPLAY_HR(190);
constexpr HRESULT DPERR_NONEWPLAYERS = DPLAY_HR(200);
constexpr HRESULT DPERR_NOPLAYERS = DPLAY_HR(210);
constexpr HRESULT DPERR_NOSESSIONS = DPLAY_HR(220);
constexpr HRESULT DPERR_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT DPERR_SENDTOOBIG = DPLAY_HR(230);
constexpr HRESULT DPERR_TIMEOUT = DPLAY_HR(240);
constexpr HRESULT DPERR_UNINITIALIZED = DPLAY_HR(250);
constexpr HRESULT DPERR_USERCANCEL = DPLAY_HR(270);
constexpr HRESULT DPERR_NOTLOBBIED = DPLAY_HR(1010);
// The rest of DirectPlay 5's codes: the stand-in never returns them, but
// the game names every one it could meet.
constexpr HRESULT DPERR_ACCESSDENIED = DPLAY_HR(10);
constexpr HRESULT DPERR_ACTIVEPLAYERS = DPLAY_HR(20);
constexpr HRESULT DPERR_CANTADDPLAYER = DPLAY_HR(40);
constexpr HRESULT DPERR_CANTCREATEGROUP = DPLAY_HR(50);
constexpr HRESULT DPERR_CAPSNOTAVAILABLE = DPLAY_HR(85);
constexpr HRESULT DPERR_EXCEPTION = DPLAY_HR(90);
constexpr HRESULT DPERR_INVALIDFLAGS = DPLAY_HR(120);
constexpr HRESULT DPERR_INVALIDGROUP = DPLAY_HR(155);
constexpr HRESULT DPERR_NOCAPS = DPLAY_HR(160);
constexpr HRESULT DPERR_NONAMESERVERFOUND = DPLAY_HR(205);
constexpr HRESULT DPERR_PENDING = HRESULT(0x8000000Au);
constexpr HRESULT DPERR_UNAVAILABLE = DPLAY_HR(255);
constexpr HRESULT DPERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DPERR_BUSY = DPLAY_HR(275);
constexpr HRESULT DPERR_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT DPERR_CANNOTCREATESERVER = DPLAY_HR(290);
constexpr HRESULT DPERR_PLAYERLOST = DPLAY_HR(300);
constexpr HRESULT DPERR_SESSIONLOST = DPLAY_HR(310);
constexpr HRESULT DPERR_INVALIDPASSWORD = DPLAY_HR(340);
constexpr HRESULT DPERR_CONNECTING = DPLAY_HR(350);
constexpr HRESULT DPERR_UNKNOWNMESSAGE = DPLAY_HR(360);
constexpr HRESULT DPERR_BUFFERTOOLARGE = DPLAY_HR(1000);
constexpr HRESULT DPERR_CANTCREATEPROCESS = DPLAY_HR(1005);
constexpr HRESULT DPERR_APPNOTSTARTED = DPLAY_HR(1006);
constexpr HRESULT DPERR_INVALIDINTERFACE = DPLAY_HR(1007);
constexpr HRESULT DPERR_NOSERVICEPROVIDER = DPLAY_HR(1008);
constexpr HRESULT DPERR_UNKNOWNAPPLICATION = DPLAY_HR(1009);
constexpr HRESULT DPERR_AUTHENTICATIONFAILED = DPLAY_HR(2000);
constexpr HRESULT DPERR_CANTLOADSSPI = DPLAY_HR(2010);
constexpr HRESULT DPERR_ENCRYPTIONFAILED = DPLAY_HR(2020);
constexpr HRESULT DPERR_SIGNFAILED = DPLAY_HR(2030);
constexpr HRESULT DPERR_CANTLOADSECURITYPACKAGE = DPLAY_HR(2040);
constexpr HRESULT DPERR_ENCRYPTIONNOTSUPPORTED = DPLAY_HR(2050);
constexpr HRESULT DPERR_CANTLOADCAPI = DPLAY_HR(2060);
constexpr HRESULT DPERR_NOTLOGGEDIN = DPLAY_HR(2070);
constexpr HRESULT DPERR_LOGONDENIED = DPLAY_HR(2080);
constexpr HRESULT E_NOINTERFACE_DP = HRESULT(0x80004002u);

// Player ids.
constexpr DPID DPID_SYSMSG = 0;
constexpr DPID DPID_ALLPLAYERS = 0;

// Flags.
constexpr DWORD DPOPEN_JOIN = 0x1;
constexpr DWORD DPOPEN_CREATE = 0x2;
constexpr DWORD DPSESSION_KEEPALIVE = 0x4;
constexpr DWORD DPSESSION_MIGRATEHOST = 0x40;
// Set by the stand-in on a session created with a password (our own value).
constexpr DWORD DPSESSION_PASSWORDREQUIRED = 0x400;
constexpr DWORD DPRECEIVE_ALL = 0x1;
constexpr DWORD DPENUMSESSIONS_AVAILABLE = 0x1;
constexpr DWORD DPENUMSESSIONS_ALL = 0x2;
constexpr DWORD DPENUMSESSIONS_ASYNC = 0x10;
constexpr DWORD DPESC_TIMEDOUT = 0x1;
constexpr DWORD DPCONNECTION_DIRECTPLAY = 0x1;
constexpr DWORD DPPLAYERTYPE_GROUP = 0;
constexpr DWORD DPPLAYERTYPE_PLAYER = 1;
constexpr DWORD DPLCONNECTION_JOINSESSION = 0x1;
constexpr DWORD DPLCONNECTION_CREATESESSION = 0x2;
constexpr DWORD NET_DPLAY_MAX_PLAYERS = 8;

// System message types (the first word of a message from DPID_SYSMSG).
constexpr DWORD DPSYS_CREATEPLAYERORGROUP = 0x0003;
constexpr DWORD DPSYS_DESTROYPLAYERORGROUP = 0x0005;
constexpr DWORD DPSYS_SESSIONLOST = 0x0031;
constexpr DWORD DPSYS_HOST = 0x0101;

struct DPNAME {
  DWORD dwSize;
  DWORD dwFlags;
  char *lpszShortNameA;
  char *lpszLongNameA;
};

struct DPSESSIONDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  GUID guidInstance;
  GUID guidApplication;
  DWORD dwMaxPlayers;
  DWORD dwCurrentPlayers;
  char *lpszSessionNameA;
  char *lpszPasswordA;
  DWORD dwReserved1, dwReserved2;
  DWORD dwUser1, dwUser2, dwUser3, dwUser4;
};

struct DPLCONNECTION {
  DWORD dwSize;
  DWORD dwFlags;
  DPSESSIONDESC2 *lpSessionDesc;
  DPNAME *lpPlayerName;
  GUID guidSP;
  void *lpAddress;
  DWORD dwAddressSize;
};

struct DPMSG_GENERIC {
  DWORD dwType;
};

struct DPMSG_CREATEPLAYERORGROUP {
  DWORD dwType;
  DWORD dwPlayerType;
  DPID dpId;
  DWORD dwCurrentPlayers;
  void *lpData;
  DWORD dwDataSize;
  DPNAME dpnName;
  DPID dpIdParent;
  DWORD dwFlags;
};

struct DPMSG_DESTROYPLAYERORGROUP {
  DWORD dwType;
  DWORD dwPlayerType;
  DPID dpId;
  void *lpLocalData;
  DWORD dwLocalDataSize;
  void *lpRemoteData;
  DWORD dwRemoteDataSize;
  DPNAME dpnName;
  DPID dpIdParent;
  DWORD dwFlags;
};

struct DPMSG_HOST {
  DWORD dwType;
};

typedef BOOL (*LPDPENUMCONNECTIONSCALLBACK)(const GUID *sp, void *connection, DWORD size,
                                            const DPNAME *name, DWORD flags, void *context);
typedef BOOL (*LPDPENUMSESSIONSCALLBACK2)(const DPSESSIONDESC2 *desc, DWORD *timeout, DWORD flags,
                                          void *context);
typedef BOOL (*LPDPENUMPLAYERSCALLBACK2)(DPID id, DWORD type, const DPNAME *name, DWORD flags,
                                         void *context);

struct DP_Session;  // internal

struct IDirectPlay3A {
  DP_Session *impl;
  HRESULT QueryInterface(const IID &iid, void **out);
  DWORD AddRef();
  DWORD Release();
  HRESULT EnumConnections(const GUID *application, LPDPENUMCONNECTIONSCALLBACK callback,
                          void *context, DWORD flags);
  HRESULT InitializeConnection(void *connection, DWORD flags);
  HRESULT EnumSessions(DPSESSIONDESC2 *desc, DWORD timeout, LPDPENUMSESSIONSCALLBACK2 callback,
                       void *context, DWORD flags);
  HRESULT Open(DPSESSIONDESC2 *desc, DWORD flags);
  HRESULT Close();
  HRESULT CreatePlayer(DPID *id, DPNAME *name, void *event, void *data, DWORD size, DWORD flags);
  HRESULT DestroyPlayer(DPID id);
  HRESULT EnumPlayers(GUID *instance, LPDPENUMPLAYERSCALLBACK2 callback, void *context,
                      DWORD flags);
  HRESULT Send(DPID from, DPID to, DWORD flags, const void *data, DWORD size);
  HRESULT Receive(DPID *from, DPID *to, DWORD flags, void *data, DWORD *size);
  HRESULT GetMessageCount(DPID id, DWORD *count);
};
typedef IDirectPlay3A IDirectPlay2A;

struct DP_Lobby;  // internal

struct IDirectPlayLobbyA {
  DP_Lobby *impl;
  HRESULT QueryInterface(const IID &iid, void **out);
  DWORD AddRef();
  DWORD Release();
  // The settings of KROVANE_LOBBY ("create|join,SESSION,PLAYER"), or
  // DPERR_NOTLOBBIED. data is a DPLCONNECTION followed by what it points to;
  // a missing or short buffer gives DPERR_BUFFERTOOSMALL and the size needed.
  HRESULT GetConnectionSettings(DWORD app_id, void *data, DWORD *size);
  HRESULT SetConnectionSettings(DWORD flags, DWORD app_id, DPLCONNECTION *connection);
  // Creates or joins the lobby's session; returns a DirectPlay object with
  // the session open and no local player yet.
  HRESULT Connect(DWORD flags, IDirectPlay2A **out, void *outer);
};
typedef IDirectPlayLobbyA IDirectPlayLobby2A;

// Creation: the class factory entry for CLSID_DirectPlay (IID_IDirectPlay3A
// or IID_IDirectPlay2A), and the lobby's own creation function.
HRESULT DPLAY_create_instance(const GUID &clsid, const IID &iid, void **out);
// Puts DirectPlay's class in CoCreateInstance's table (done when the library
// is loaded; calling it again changes nothing).
void DPLAY_register();
// Not DirectPlay's: the datagrams this object dropped, by source port and
// kind ("port 47301 seal:3 sequence:1, port 0 queue:2"; port 0 collects
// ports past the table's size and the receive queue's bound), cut to size;
// returns their total. DPLAY_DROP_REPORT_MAX holds the longest report.
uint64_t DPLAY_drop_report(IDirectPlay3A *dp, char *out, size_t size);
constexpr size_t DPLAY_DROP_REPORT_MAX = 16384;
// The refusals of the object's session that mean an attack (a join with a
// public key the session has seen, two hosts answering one join request or
// two ports one session's discovery, a cookie the host never made), as " 8:KIND:COUNT" items in the form of the
// game's own refusal counts (8: a sender outside the game) into out;
// returns their total.
uint64_t DPLAY_refusal_report(IDirectPlay3A *dp, char *out, size_t size);
// Not DirectPlay's: the session's host as this object knows it (the player
// whose sealed answer admitted us, or the one the roster made host after it
// left), 0 when there is none.
DPID DPLAY_host_id(IDirectPlay3A *dp);
// Not DirectPlay's: the player the roster makes host should the present
// host leave (the oldest of the others the whole session knows, by the
// one rule the connection hands the session on by), 0 when there is none.
DPID DPLAY_next_host_id(IDirectPlay3A *dp);
// Not DirectPlay's: a player's short name on this object's roster (at most
// size - 1 characters); false when it has no such player.
bool DPLAY_player_name(IDirectPlay3A *dp, DPID id, char *out, size_t size);
HRESULT DirectPlayLobbyCreateA(GUID *sp, IDirectPlayLobbyA **out, void *outer, void *data,
                               DWORD size);
