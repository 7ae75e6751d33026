// The game's network records: the outgoing buffer, the framing and the
// record writers, the reader of received messages and the receive loop.
//
// Framing: a length byte when the record is at most 255 bytes long, else a
// zero byte and a 16-bit length; the length counts from the type byte. Every
// 32-bit field sits at its fixed place from the type byte; the bytes between
// are 0.

#include <cstring>
#include <vector>

#include "net_public.h"
#include "win32.h"

IDirectPlay3A *gpDirectPlay3A;
DPID NetLocalId;
int NetIsHost = 1;
NetSessionBlock NetSession;
uint8_t NetOutBuffer[NET_OUT_BUFFER];
size_t NetOutPending;

namespace {

void put16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t *p, uint32_t v) {
  put16(p, uint16_t(v));
  put16(p + 2, uint16_t(v >> 16));
}

void putf(uint8_t *p, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(p, v);
}

// Size of each known record's fields; 11 and 28 depend on their text.
const uint8_t kRecordSize[NET_REC_LAST + 1] = {
    0, 0, 0,
    12,   // 3 damage
    8,    // 4 kill
    28,   // 5 position
    8,    // 6 bullet
    1,    // 7 laser
    8,    // 8 missile
    1,    // 9 plasma
    8,    // 10 nuke
    0,    // 11 chat: text length + 11
    2,    // 12 energy
    9,    // 13 team scores
    4,    // 14 pickup taken
    8,    // 15 target
    252,  // 16 session
    65,   // 17 kill table
    4,    // 18 heartbeat
    1,    // 19 session request
    1,    // 20 score request
    24,   // 21 dead ammunition
    8,    // 22 pickup value
    1,    // 23 buoy
    1,    // 24 clock request
    8,    // 25 clock reply
    65,   // 26 game over
    1,    // 27 statistics acknowledged
    0,    // 28 dialog chat: text length + 11
};

constexpr size_t kChatMax = 254;

void put_chat(uint8_t type, DPID addressee, const char *text) {
  size_t n = text ? strnlen(text, kChatMax) : 0;
  uint8_t *r = NetRecord(n + 12);
  r[0] = type;
  put32(r + 4, addressee);
  r[8] = uint8_t(n + 1);
  if (n) memcpy(r + 9, text, n);
}

}  // namespace

uint16_t NetGet16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t NetGet32(const uint8_t *p) { return uint32_t(NetGet16(p)) | uint32_t(NetGet16(p + 2)) << 16; }

float NetGetFloat(const uint8_t *p) {
  uint32_t v = NetGet32(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

void NetResetOut() { NetOutPending = 0; }

uint8_t *NetRecord(size_t length) {
  if (length == 0 || length > 0xFFFF) return nullptr;
  size_t framing = length <= 255 ? 1 : 3;
  if (framing + length > NET_OUT_BUFFER) return nullptr;  // could never fit
  if (NetOutPending + framing + length > NET_OUT_BUFFER) NetFlush();
  uint8_t *p = NetOutBuffer + NetOutPending;
  if (framing == 1) {
    p[0] = uint8_t(length);
  } else {
    p[0] = 0;
    put16(p + 1, uint16_t(length));
  }
  uint8_t *rec = p + framing;
  memset(rec, 0, length);
  NetOutPending += framing + length;
  return rec;
}

uint32_t NetSentCount[NET_REC_LAST + 1];

void NetFlush() {
  if (gpDirectPlay3A && NetOutPending) {
    HRESULT hr = gpDirectPlay3A->Send(NetLocalId, DPID_ALLPLAYERS, 0, NetOutBuffer,
                                      DWORD(NetOutPending));
    if (hr != DP_OK) {
      NetErrorName(hr);
    } else {
      size_t pos = 0;
      NetRecordView v;
      while (NetNextRecord(NetOutBuffer, NetOutPending, &pos, &v))
        if (v.type <= NET_REC_LAST) NetSentCount[v.type]++;
    }
  }
  // Records in a failed send are lost: the buffer starts again all the same.
  NetOutPending = 0;
}

void NetSendKill(DPID killer) {
  uint8_t *r = NetRecord(8);
  r[0] = NET_REC_KILL;
  put32(r + 4, killer);
}

void NetWritePosition(const float position[3], const float orientation[3]) {
  uint8_t *r = NetRecord(28);
  r[0] = NET_REC_POSITION;
  for (int i = 0; i < 3; i++) {
    putf(r + 4 + 4 * i, position[i]);
    putf(r + 16 + 4 * i, orientation[i]);
  }
}

static void put_target(uint8_t type, DPID target) {
  uint8_t *r = NetRecord(8);
  r[0] = type;
  put32(r + 4, target);
}

static void put_bare(uint8_t type) { NetRecord(1)[0] = type; }

// The local player's shots are noted as the others will note them.
static void note_own(uint32_t weapon, DPID target) { NetNoteShot(NetSlotOfId(NetLocalId), weapon, target); }

void NetSendFireBullet(DPID target) {
  put_target(NET_REC_FIRE_BULLET, target);
  note_own(0x10000, target);
}
void NetWriteFireLaser() {
  put_bare(NET_REC_FIRE_LASER);
  note_own(0x20000, 0);
}
void NetSendFireMissile(DPID target) {
  put_target(NET_REC_FIRE_MISSILE, target);
  note_own(0x1, target);
}
void NetWriteFirePlasma() {
  put_bare(NET_REC_FIRE_PLASMA);
  note_own(0x10, 0);
}
void NetSendFireNuke(DPID target) {
  put_target(NET_REC_FIRE_NUKE, target);
  note_own(0x8, target);
}
void NetSendChat(DPID addressee, const char *text) { put_chat(NET_REC_CHAT, addressee, text); }
void NetSendDialogChat(const char *text) { put_chat(NET_REC_DIALOG_CHAT, 0, text); }

void NetSendEnergy(int percent) {
  uint8_t *r = NetRecord(2);
  r[0] = NET_REC_ENERGY;
  r[1] = uint8_t(int8_t(percent));
}

void NetSendTeamScores(const int8_t scores[NET_MAX_PLAYER]) {
  uint8_t *r = NetRecord(9);
  r[0] = NET_REC_TEAM_SCORES;
  for (int i = 0; i < NET_MAX_PLAYER; i++) r[1 + i] = uint8_t(scores[i]);
}

void NetSendPickupTaken(int index) {
  uint8_t *r = NetRecord(4);
  r[0] = NET_REC_PICKUP_TAKEN;
  put16(r + 2, uint16_t(index));
}

void NetSendTarget(DPID target) { put_target(NET_REC_TARGET, target); }

void NetSendSession(const NetSessionBlock &s) {
  uint8_t *r = NetRecord(4 + NET_SESSION_BYTES);
  r[0] = NET_REC_SESSION;
  NetSessionEncode(s, r + 4);
}

static void put_table(uint8_t type, const int8_t table[NET_KILL_TABLE_BYTES]) {
  uint8_t *r = NetRecord(1 + NET_KILL_TABLE_BYTES);
  r[0] = type;
  memcpy(r + 1, table, NET_KILL_TABLE_BYTES);
}

void NetSendKillTable(const int8_t table[NET_KILL_TABLE_BYTES]) { put_table(NET_REC_KILL_TABLE, table); }

void NetSendHeartbeat(uint8_t sequence, uint16_t score_sum) {
  uint8_t *r = NetRecord(4);
  r[0] = NET_REC_HEARTBEAT;
  r[1] = sequence;
  put16(r + 2, score_sum);
}

void NetSendSessionRequest() { put_bare(NET_REC_SESSION_REQUEST); }
void NetSendScoreRequest() { put_bare(NET_REC_SCORE_REQUEST); }

void NetSendDeadAmmo(int index, DPID owner, const uint8_t ammo[4], const float position[3]) {
  uint8_t *r = NetRecord(24);
  r[0] = NET_REC_DEAD_AMMO;
  r[1] = uint8_t(index);
  put32(r + 4, owner);
  memcpy(r + 8, ammo, 4);
  for (int i = 0; i < 3; i++) putf(r + 12 + 4 * i, position[i]);
}

void NetSendPickupValue(int index, DPID dropper) {
  uint8_t *r = NetRecord(8);
  r[0] = NET_REC_PICKUP_VALUE;
  put16(r + 2, uint16_t(index));
  put32(r + 4, dropper);
}

void NetWriteDropBuoy() { put_bare(NET_REC_DROP_BUOY); }
void NetSendClockRequest() { put_bare(NET_REC_CLOCK_REQUEST); }

void NetSendClockReply(float remaining) {
  uint8_t *r = NetRecord(8);
  r[0] = NET_REC_CLOCK_REPLY;
  putf(r + 4, remaining);
}

void NetSendGameOver(const int8_t table[NET_KILL_TABLE_BYTES]) { put_table(NET_REC_GAME_OVER, table); }
void NetSendStatsAck() { put_bare(NET_REC_STATS_ACK); }

int NetNextRecord(const uint8_t *msg, size_t size, size_t *pos, NetRecordView *rec) {
  size_t at = *pos;
  if (!msg || at >= size) return 0;
  size_t length = msg[at++];
  if (length == 0) {
    if (size - at < 2) return 0;
    length = NetGet16(msg + at);
    at += 2;
    if (length == 0) return 0;
  }
  // A record running past its message ends the message.
  if (at >= size || length > size - at) return 0;
  const uint8_t *r = msg + at;
  if (r[0] == 0) return 0;
  rec->type = r[0];
  rec->rec = r;
  rec->length = length;
  rec->known = 0;
  rec->size = length;
  if (r[0] >= NET_REC_DAMAGE && r[0] <= NET_REC_LAST) {
    size_t need = kRecordSize[r[0]];
    bool whole;
    if (r[0] == NET_REC_CHAT || r[0] == NET_REC_DIALOG_CHAT) {
      // The text length byte counts the NUL, which must be there.
      size_t text = length >= 9 ? r[8] : 0;
      need = text + 11;
      whole = text >= 1 && length >= need && r[8 + text] == 0;
    } else {
      whole = length >= need;
    }
    if (whole) {
      rec->known = 1;
      rec->size = need;
    }
  }
  *pos = at + rec->size;
  return 1;
}

void NetReceiveWith(NetGameMessageFn game, NetSystemMessageFn system) {
  if (!gpDirectPlay3A) return;
  // Only the messages already queued: answers to them must not keep the
  // loop going for ever.
  DWORD queued = 0;
  if (gpDirectPlay3A->GetMessageCount(NetLocalId, &queued) != DP_OK) return;
  static std::vector<uint8_t> buf(NET_OUT_BUFFER + 3);
  // A receive error is named and the loop goes on past it, but a lasting
  // one ends this pass after a few: it must not spin through the queue.
  int errors = 0;
  for (DWORD n = 0; n < queued && errors < NET_RECEIVE_ERRORS; n++) {
    DPID from = 0, to = 0;
    DWORD size = NET_OUT_BUFFER;
    HRESULT hr = gpDirectPlay3A->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size);
    if (hr == DPERR_NOMESSAGES) break;
    if (hr == DPERR_BUFFERTOOSMALL || (hr == DP_OK && size > NET_OUT_BUFFER)) {
      // Larger than any message of ours: read it out of the way and drop
      // it, counted for its sender and said once in his name, not once a
      // message.
      std::vector<uint8_t> big(size);
      DWORD big_size = size;
      if (hr == DPERR_BUFFERTOOSMALL)
        hr = gpDirectPlay3A->Receive(&from, &to, DPRECEIVE_ALL, big.data(), &big_size);
      if (hr != DP_OK) {
        NetErrorName(hr);
        errors++;
        continue;
      }
      NetRefuseFrom(from, NET_REFUSE_OVERSIZE);
      continue;
    }
    if (hr != DP_OK) {
      NetErrorName(hr);
      errors++;
      continue;
    }
    if (from == DPID_SYSMSG) {
      if (system) system(buf.data(), size);
    } else {
      buf[size] = buf[size + 1] = buf[size + 2] = 0;
      if (game) game(from, buf.data(), size);
    }
    if (NetOutPending > NET_FLUSH_PENDING) NetFlush();
  }
}

namespace {

struct ErrorName {
  HRESULT code;
  const char *name;
};

// Every code of DirectPlay 5, each name padded as the debug output shows it;
// the two codes with two names print both.
const ErrorName kErrorNames[] = {
    {DPERR_ALREADYINITIALIZED, "DPERR_ALREADYINITIALIZED\n"},
    {DPERR_ACCESSDENIED, "DPERR_ACCESSDENIED              \n"},
    {DPERR_ACTIVEPLAYERS, "DPERR_ACTIVEPLAYERS             \n"},
    {DPERR_BUFFERTOOSMALL, "DPERR_BUFFERTOOSMALL            \n"},
    {DPERR_CANTADDPLAYER, "DPERR_CANTADDPLAYER             \n"},
    {DPERR_CANTCREATEGROUP, "DPERR_CANTCREATEGROUP           \n"},
    {DPERR_CANTCREATEPLAYER, "DPERR_CANTCREATEPLAYER          \n"},
    {DPERR_CANTCREATESESSION, "DPERR_CANTCREATESESSION         \n"},
    {DPERR_CAPSNOTAVAILABLE, "DPERR_CAPSNOTAVAILABLE          \n"},
    {DPERR_EXCEPTION, "DPERR_EXCEPTION                 \n"},
    {DPERR_GENERIC, "DPERR_GENERIC                   \n"},
    {DPERR_INVALIDFLAGS, "DPERR_INVALIDFLAGS              \n"},
    {DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT             \n"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAM              \nDPERR_INVALIDPARAMS             \n"},
    {DPERR_INVALIDPLAYER, "DPERR_INVALIDPLAYER             \n"},
    {DPERR_INVALIDGROUP, "DPERR_INVALIDGROUP              \n"},
    {DPERR_NOCAPS, "DPERR_NOCAPS                    \n"},
    {DPERR_NOCONNECTION, "DPERR_NOCONNECTION              \n"},
    {DPERR_OUTOFMEMORY, "DPERR_NOMEMORY                  \nDPERR_OUTOFMEMORY               \n"},
    {DPERR_NOMESSAGES, "DPERR_NOMESSAGES                \n"},
    {DPERR_NONAMESERVERFOUND, "DPERR_NONAMESERVERFOUND         \n"},
    {DPERR_NOPLAYERS, "DPERR_NOPLAYERS                 \n"},
    {DPERR_NOSESSIONS, "DPERR_NOSESSIONS                \n"},
    {DPERR_PENDING, "DPERR_PENDING\t\t\t   \n"},
    {DPERR_SENDTOOBIG, "DPERR_SENDTOOBIG                \n"},
    {DPERR_TIMEOUT, "DPERR_TIMEOUT                   \n"},
    {DPERR_UNAVAILABLE, "DPERR_UNAVAILABLE               \n"},
    {DPERR_UNSUPPORTED, "DPERR_UNSUPPORTED               \n"},
    {DPERR_BUSY, "DPERR_BUSY                      \n"},
    {DPERR_USERCANCEL, "DPERR_USERCANCEL                \n"},
    {DPERR_NOINTERFACE, "DPERR_NOINTERFACE               \n"},
    {DPERR_CANNOTCREATESERVER, "DPERR_CANNOTCREATESERVER        \n"},
    {DPERR_PLAYERLOST, "DPERR_PLAYERLOST                \n"},
    {DPERR_SESSIONLOST, "DPERR_SESSIONLOST               \n"},
    {DPERR_UNINITIALIZED, "DPERR_UNINITIALIZED             \n"},
    {DPERR_NONEWPLAYERS, "DPERR_NONEWPLAYERS              \n"},
    {DPERR_INVALIDPASSWORD, "DPERR_INVALIDPASSWORD           \n"},
    {DPERR_CONNECTING, "DPERR_CONNECTING                \n"},
    {DPERR_CONNECTIONLOST, "DPERR_CONNECTIONLOST            \n"},
    {DPERR_UNKNOWNMESSAGE, "DPERR_UNKNOWNMESSAGE            \n"},
    {DPERR_BUFFERTOOLARGE, "DPERR_BUFFERTOOLARGE            \n"},
    {DPERR_CANTCREATEPROCESS, "DPERR_CANTCREATEPROCESS         \n"},
    {DPERR_APPNOTSTARTED, "DPERR_APPNOTSTARTED             \n"},
    {DPERR_INVALIDINTERFACE, "DPERR_INVALIDINTERFACE          \n"},
    {DPERR_NOSERVICEPROVIDER, "DPERR_NOSERVICEPROVIDER         \n"},
    {DPERR_UNKNOWNAPPLICATION, "DPERR_UNKNOWNAPPLICATION        \n"},
    {DPERR_NOTLOBBIED, "DPERR_NOTLOBBIED                \n"},
    {DPERR_AUTHENTICATIONFAILED, "DPERR_AUTHENTICATIONFAILED      \n"},
    {DPERR_CANTLOADSSPI, "DPERR_CANTLOADSSPI              \n"},
    {DPERR_ENCRYPTIONFAILED, "DPERR_ENCRYPTIONFAILED          \n"},
    {DPERR_SIGNFAILED, "DPERR_SIGNFAILED                \n"},
    {DPERR_CANTLOADSECURITYPACKAGE, "DPERR_CANTLOADSECURITYPACKAGE   \n"},
    {DPERR_ENCRYPTIONNOTSUPPORTED, "DPERR_ENCRYPTIONNOTSUPPORTED    \n"},
    {DPERR_CANTLOADCAPI, "DPERR_CANTLOADCAPI              \n"},
    {DPERR_NOTLOGGEDIN, "DPERR_NOTLOGGEDIN               \n"},
    {DPERR_LOGONDENIED, "DPERR_LOGONDENIED               \n"},
};

}  // namespace

static_assert(sizeof kErrorNames / sizeof kErrorNames[0] == 56);

void NetErrorName(HRESULT code) {
  if (code == 0) return;
  for (const ErrorName &e : kErrorNames)
    if (e.code == code) {
      OutputDebugStringA(e.name);
      return;
    }
}

const char *NetErrorShortName(HRESULT code, char *out, size_t size) {
  if (!out || size == 0) return nullptr;
  out[0] = 0;
  for (const ErrorName &e : kErrorNames)
    if (e.code == code) {
      // The first name, without its "DPERR_" and the line end.
      const char *name = e.name + 6;
      size_t n = strcspn(name, " \t\n");
      if (n > size - 1) n = size - 1;
      memcpy(out, name, n);
      out[n] = 0;
      return out;
    }
  return nullptr;
}
