// The datagram format between processes: one bounds-checked reader and its
// writer. Every datagram the I/O thread receives goes through DPW_parse
// before anything in it is used.

#include <cstring>

#include "dp_local.h"

namespace {

// Turns datagrams into DPW_Datagram records and back, with multi-byte numbers low byte first.
// Reader and Writer each keep a cursor and an ok flag that stays false after the first failure, so
// callers can chain fields and test once at the end. DPW_parse and DPW_write share one header
// layout and then switch on the kind. The body carries no field tags, so the two switches, and
// each read_ and write_ pair, must keep the same field order.
struct Reader {
  const uint8_t *p;
  size_t size;
  size_t at;
  bool ok;

  // Advances nothing itself; callers move at only after success, so at never passes size and size
  // - at cannot wrap. With size 40 and at 38, take(4) fails, and a later take(1) fails too
  // although two bytes remain.
  bool take(size_t n) {
    if (!ok || n > size - at) {
      ok = false;
      return false;
    }
    return true;
  }
  uint8_t u8() {
    if (!take(1)) return 0;
    return p[at++];
  }
  uint16_t u16() {
    if (!take(2)) return 0;
    uint16_t v = uint16_t(p[at] | (p[at + 1] << 8));
    at += 2;
    return v;
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    uint32_t v = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                 uint32_t(p[at + 3]) << 24;
    at += 4;
    return v;
  }
  uint64_t u64() {
    // The low half is read in its own statement because two u32() calls in one expression could
    // run in either order.
    uint64_t lo = u32();
    return lo | uint64_t(u32()) << 32;
  }
  // On failure out is left untouched, so in DPW_parse it keeps the zeros set at the start.
  void bytes(uint8_t *out, size_t n) {
    if (!take(n)) return;
    memcpy(out, p + at, n);
    at += n;
  }
  // Padding: n zero bytes.
  void pad(size_t n) {
    if (!take(n)) return;
    for (size_t i = 0; i < n; i++)
      if (p[at + i]) ok = false;
    at += n;
  }
  void guid(GUID *g) {
    g->Data1 = u32();
    g->Data2 = u16();
    g->Data3 = u16();
    for (uint8_t &b : g->Data4) b = u8();
  }
  // A name: length byte, then that many bytes without NUL; must fit cap
  // with its NUL.
  void name(char *out, size_t cap) {
    size_t n = u8();
    out[0] = 0;
    // A cap of 32 admits lengths up to 31. If the length byte itself was missing, n is 0 and
    // take(0) still fails because ok is already false.
    if (n >= cap || !take(n)) {
      ok = false;
      return;
    }
    // An embedded NUL would make the C string shorter than its stated length. The copy comes after
    // this test, so a refused name stays empty.
    if (memchr(p + at, 0, n)) {
      ok = false;
      return;
    }
    memcpy(out, p + at, n);
    out[n] = 0;
    at += n;
  }
};

struct Writer {
  uint8_t *p;
  size_t cap;
  size_t at;
  bool ok;

  // Tests for space without moving at. A multi-byte number may be cut off halfway at the end of
  // the buffer, but ok is then false and DPW_write returns 0.
  bool room(size_t n) {
    if (!ok || n > cap - at) ok = false;
    return ok;
  }
  void u8(uint8_t v) {
    if (room(1)) p[at++] = v;
  }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void bytes(const uint8_t *b, size_t n) {
    if (room(n)) {
      memcpy(p + at, b, n);
      at += n;
    }
  }
  void pad(size_t n) {
    if (room(n)) {
      memset(p + at, 0, n);
      at += n;
    }
  }
  void guid(const GUID &g) {
    u32(g.Data1);
    u16(g.Data2);
    u16(g.Data3);
    for (uint8_t b : g.Data4) u8(b);
  }
  void name(const char *s, size_t cap) {
    // Cuts the text at cap - 1 characters, the longest that Reader::name accepts for the same cap.
    // The length must fit one byte, so cap may be at most 256.
    size_t n = strnlen(s, cap - 1);
    u8(uint8_t(n));
    if (room(n)) {
      memcpy(p + at, s, n);
      at += n;
    }
  }
};

const uint8_t kMagic[4] = {'K', 'D', 'P', '2'};

void read_info(Reader &r, DPW_SessionInfo *info) {
  r.guid(&info->application);
  info->max_players = r.u32();
  info->current_players = r.u32();
  info->flags = r.u32();
  r.name(info->name, sizeof info->name);
  // Both counts are bounded here: 8 of 8 passes, 9 of 9 and 5 of 4 do not. The flags are passed on
  // unchecked.
  if (info->max_players > NET_DPLAY_MAX_PLAYERS || info->current_players > info->max_players)
    r.ok = false;
}

void write_info(Writer &w, const DPW_SessionInfo &info) {
  w.guid(info.application);
  w.u32(info.max_players);
  w.u32(info.current_players);
  w.u32(info.flags);
  w.name(info.name, sizeof info.name);
}

void read_entry(Reader &r, DPW_Entry *e) {
  e->id = r.u32();
  e->port = r.u16();
  e->order = r.u32();
  e->is_host = r.u8();
  r.bytes(e->key, sizeof e->key);
  r.name(e->name, sizeof e->name);
  // Id 0 is refused because it stands for system messages and for all players.
  if (e->id == 0 || e->is_host > 1) r.ok = false;
}

void write_entry(Writer &w, const DPW_Entry &e) {
  w.u32(e.id);
  w.u16(e.port);
  w.u32(e.order);
  w.u8(e.is_host);
  w.bytes(e.key, sizeof e.key);
  w.name(e.name, sizeof e.name);
}

}  // namespace

bool DPW_guid_equal(const GUID &a, const GUID &b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         memcmp(a.Data4, b.Data4, 8) == 0;
}

// Goes by the kind alone; a new kind counts as unsealed until it is listed here.
bool DPW_sealed(uint8_t kind) {
  return kind == DPW_ADD_REPLY || kind == DPW_ADD || kind == DPW_DATA || kind == DPW_PING ||
         kind == DPW_LEAVE;
}

// Reads the header only and leaves the body unchecked. The three outputs must not be null, and
// they are written only on success.
int DPW_peek(const uint8_t *bytes, size_t size, uint8_t *kind, DPID *from, uint64_t *seq) {
  if (!bytes || size < DPW_HEADER || size > DPW_MAX_DATAGRAM) return -1;
  if (memcmp(bytes, kMagic, 4) != 0) return -1;
  Reader r{bytes, size, 4, true};
  uint8_t k = r.u8();
  if (r.u8() != 0 || r.u16() != 0 || k == 0 || k >= DPW_KIND_COUNT) return -1;
  // Skips the GUID: 4 magic bytes, the kind, 3 zero bytes and 16 GUID bytes make 24.
  r.at = 24;
  *kind = k;
  *from = r.u32();
  *seq = r.u64();
  return 0;
}

// Returns 0 or -1. After -1, out may be partly filled and must not be used.
int DPW_parse(const uint8_t *bytes, size_t size, DPW_Datagram *out) {
  if (!bytes || !out || size < DPW_HEADER || size > DPW_MAX_DATAGRAM) return -1;
  if (memcmp(bytes, kMagic, 4) != 0) return -1;
  *out = DPW_Datagram{};
  Reader r{bytes, size, 4, true};
  out->kind = r.u8();
  if (r.u8() != 0 || r.u16() != 0) return -1;
  r.guid(&out->guid);
  out->from = r.u32();
  out->seq = r.u64();
  switch (out->kind) {
    case DPW_ENUM_REQ:
      r.bytes(out->nonce, DPW_NONCE);
      r.pad(DPW_PAD);
      break;
    case DPW_JOIN_REQ:
      r.bytes(out->nonce, DPW_NONCE);
      r.bytes(out->cookie, DPW_COOKIE);
      r.pad(DPW_PAD);
      break;
    case DPW_PING:
    case DPW_LEAVE:
      break;
    case DPW_ENUM_REPLY:
      r.bytes(out->nonce, DPW_NONCE);
      r.bytes(out->cookie, DPW_COOKIE);
      read_info(r, &out->info);
      break;
    case DPW_JOIN_REPLY:
      r.bytes(out->nonce, DPW_NONCE);
      r.bytes(out->cookie, DPW_COOKIE);
      out->result = HRESULT(r.u32());
      read_info(r, &out->info);
      break;
    case DPW_COOKIE_REPLY:
      r.bytes(out->nonce, DPW_NONCE);
      r.bytes(out->cookie, DPW_COOKIE);
      break;
    case DPW_ADD_REQ:
      r.bytes(out->nonce, DPW_NONCE);
      r.bytes(out->cookie, DPW_COOKIE);
      r.bytes(out->key, DPW_KEY);
      r.name(out->name, sizeof out->name);
      if (size != DPW_ADD_REQ_SIZE || r.at > size) return -1;
      r.pad(size - r.at);
      break;
    case DPW_ADD_REPLY: {
      r.bytes(out->key, DPW_KEY);
      out->result = HRESULT(r.u32());
      r.bytes(out->nonce, DPW_NONCE);
      out->new_id = r.u32();
      int count = r.u8();
      // The byte can say up to 255, so it is checked before it bounds the loop over entries.
      if (count > int(NET_DPLAY_MAX_PLAYERS)) return -1;
      out->entry_count = count;
      for (int i = 0; i < count && r.ok; i++) read_entry(r, &out->entries[i]);
      break;
    }
    case DPW_ADD:
      out->entry_count = 1;
      read_entry(r, &out->entries[0]);
      break;
    case DPW_DATA:
      out->message = r.u32();
      if (!r.ok) return -1;
      // Points into the caller's buffer without copying, so out->data is valid only as long as
      // bytes is.
      out->data = bytes + r.at;
      out->data_size = size - r.at;
      if (out->data_size > DPW_MAX_DATA) return -1;
      // Counts the payload as read, so that the check for trailing bytes below passes.
      r.at = size;
      break;
    default:
      return -1;
  }
  // Everything must be read: trailing bytes mean a damaged datagram.
  if (!r.ok || r.at != size) return -1;
  return 0;
}

// Returns the length written, or 0 on failure, when out may already hold part of the datagram.
size_t DPW_write(const DPW_Datagram &d, uint8_t *out, size_t capacity) {
  Writer w{out, capacity, 0, true};
  for (uint8_t b : kMagic) w.u8(b);
  w.u8(d.kind);
  w.u8(0);
  w.u16(0);
  w.guid(d.guid);
  w.u32(d.from);
  w.u64(d.seq);
  switch (d.kind) {
    case DPW_ENUM_REQ:
      w.bytes(d.nonce, DPW_NONCE);
      w.pad(DPW_PAD);
      break;
    case DPW_JOIN_REQ:
      w.bytes(d.nonce, DPW_NONCE);
      w.bytes(d.cookie, DPW_COOKIE);
      w.pad(DPW_PAD);
      break;
    case DPW_ENUM_REPLY:
      w.bytes(d.nonce, DPW_NONCE);
      w.bytes(d.cookie, DPW_COOKIE);
      write_info(w, d.info);
      break;
    case DPW_JOIN_REPLY:
      w.bytes(d.nonce, DPW_NONCE);
      w.bytes(d.cookie, DPW_COOKIE);
      w.u32(uint32_t(d.result));
      write_info(w, d.info);
      break;
    case DPW_COOKIE_REPLY:
      w.bytes(d.nonce, DPW_NONCE);
      w.bytes(d.cookie, DPW_COOKIE);
      break;
    case DPW_ADD_REQ:
      w.bytes(d.nonce, DPW_NONCE);
      w.bytes(d.cookie, DPW_COOKIE);
      w.bytes(d.key, DPW_KEY);
      w.name(d.name, sizeof d.name);
      // The test keeps the unsigned subtraction from wrapping. DPW_parse accepts this kind only at
      // exactly DPW_ADD_REQ_SIZE bytes.
      if (w.at <= DPW_ADD_REQ_SIZE) w.pad(DPW_ADD_REQ_SIZE - w.at);
      break;
    case DPW_ADD_REPLY:
      w.bytes(d.key, DPW_KEY);
      w.u32(uint32_t(d.result));
      w.bytes(d.nonce, DPW_NONCE);
      w.u32(d.new_id);
      w.u8(uint8_t(d.entry_count));
      for (int i = 0; i < d.entry_count; i++) write_entry(w, d.entries[i]);
      break;
    case DPW_ADD:
      write_entry(w, d.entries[0]);
      break;
    case DPW_DATA:
      if (d.data_size > DPW_MAX_DATA) return 0;
      w.u32(d.message);
      if (w.room(d.data_size)) {
        // An empty message may come with a null data pointer, which memcpy must not be given even
        // for zero bytes.
        if (d.data_size) memcpy(out + w.at, d.data, d.data_size);
        w.at += d.data_size;
      }
      break;
    // DPW_PING and DPW_LEAVE end here as a bare header of 36 bytes. So does an unknown kind, which
    // DPW_parse refuses.
    default:
      break;
  }
  return w.ok ? w.at : 0;
}

