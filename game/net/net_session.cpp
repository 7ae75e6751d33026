// The replicated session block and net.dat, each read and written field by
// field. A received block is checked whole before any of it is used.

#include <cstdio>
#include <cstring>
#include <vector>

#include "net_public.h"
#include "plat_public.h"

namespace {

// Choice lists (string-table numbers), the first entry is not the default.
struct ChoiceList {
  // A choice number, not an index: the tick list's default is 26, its third item.
  uint8_t dflt;
  uint8_t count;
  // Sized for the winning list with its 11 entries; the shorter rows end in zeros, so a scan has
  // to stop at count.
  uint8_t items[11];
};

// The row number is the list number: choice_field and the fields array in NetDatDecode follow the
// same order, and net.dat keeps list n in byte 1 + n.
const ChoiceList kChoices[6] = {
    {13, 5, {13, 14, 15, 16, 29}},                      // level
    {4, 2, {4, 5}},                                     // mode
    {26, 5, {23, 25, 26, 27, 28}},                      // tick
    {18, 3, {17, 18, 19}},                              // radar
    {21, 3, {20, 21, 22}},                              // bonus
    {9, 11, {6, 7, 8, 30, 9, 10, 11, 31, 32, 33, 12}},  // winning
};

constexpr uint16_t kWeaponBits = 0x007D;  // every check box
// Eight team records of 9 bytes fill 13 to 84, bytes 85 to 87 stay zero, and the players start at
// 88, 20 bytes apart.
constexpr size_t kTeamsAt = 13, kPlayersAt = 88, kPlayerBytes = 20;

uint8_t *choice_field(NetSessionBlock *s, int list) {
  // list is not checked here; the callers loop over 0 to 5.
  uint8_t *fields[6] = {&s->level, &s->mode, &s->tick, &s->radar, &s->bonus, &s->winning};
  return fields[list];
}

NetDatWriteFn dat_writer;

}  // namespace

int NetChoiceValid(int list, int choice) {
  if (list < 0 || list >= 6) return 0;
  for (int i = 0; i < kChoices[list].count; i++)
    if (kChoices[list].items[i] == choice) return 1;
  return 0;
}

void NetSessionEncode(const NetSessionBlock &s, uint8_t out[NET_SESSION_BYTES]) {
  // Clears the gaps too, such as bytes 1 to 3 and 17 to 19 of a player record, which no line below
  // writes.
  memset(out, 0, NET_SESSION_BYTES);
  out[0] = uint8_t(s.local_state);
  out[1] = s.started;
  out[2] = s.kept;
  out[3] = s.level;
  out[4] = s.mode;
  out[5] = s.tick;
  out[6] = s.radar;
  out[7] = s.bonus;
  out[8] = s.winning;
  out[9] = s.unused;
  // Low byte first, whatever the machine's own order: 0x007D goes out as 7D 00.
  out[10] = uint8_t(s.weapons);
  out[11] = uint8_t(s.weapons >> 8);
  out[12] = s.sequence;
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    uint8_t *p = out + kTeamsAt + 9 * t;
    p[0] = s.teams[t].count;
    memcpy(p + 1, s.teams[t].slot, NET_MAX_PLAYER);
  }
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    uint8_t *p = out + kPlayersAt + kPlayerBytes * i;
    const NetSessionPlayer &pl = s.players[i];
    p[0] = uint8_t(pl.state);
    p[4] = uint8_t(pl.id);
    p[5] = uint8_t(pl.id >> 8);
    p[6] = uint8_t(pl.id >> 16);
    p[7] = uint8_t(pl.id >> 24);
    memcpy(p + 8, pl.name, NET_NAME_BYTES);
    p[16] = uint8_t(pl.team);
  }
}

void NetSessionDecode(const uint8_t in[NET_SESSION_BYTES], NetSessionBlock *s) {
  *s = NetSessionBlock{};
  s->local_state = int8_t(in[0]);
  s->started = in[1];
  s->kept = in[2];
  s->level = in[3];
  s->mode = in[4];
  s->tick = in[5];
  s->radar = in[6];
  s->bonus = in[7];
  s->winning = in[8];
  s->unused = in[9];
  s->weapons = NetGet16(in + 10);
  s->sequence = in[12];
  for (int t = 0; t < NET_MAX_PLAYER; t++) {
    const uint8_t *p = in + kTeamsAt + 9 * t;
    s->teams[t].count = p[0];
    memcpy(s->teams[t].slot, p + 1, NET_MAX_PLAYER);
  }
  for (int i = 0; i < NET_MAX_PLAYER; i++) {
    const uint8_t *p = in + kPlayersAt + kPlayerBytes * i;
    NetSessionPlayer &pl = s->players[i];
    // Back to signed: a byte of 0xFF becomes -1, which NetSessionValid then refuses as below 0.
    pl.state = int8_t(p[0]);
    pl.id = NetGet32(p + 4);
    memcpy(pl.name, p + 8, NET_NAME_BYTES);
    pl.team = int8_t(p[16]);
  }
}

int NetSessionValid(const uint8_t in[NET_SESSION_BYTES]) {
  if (!in) return 0;
  NetSessionBlock s;
  // Decodes into a local block, so a refused message leaves the caller's state as it was.
  NetSessionDecode(in, &s);
  for (int list = 0; list < 6; list++)
    if (!NetChoiceValid(list, *choice_field(&s, list))) return 0;
  for (const NetTeamList &t : s.teams) {
    // Has to come before the member loop, since count bounds the index into slot; 0 to 8 pass.
    if (t.count > NET_MAX_PLAYER) return 0;
    for (int m = 0; m < t.count; m++)
      if (t.slot[m] >= NET_MAX_PLAYER) return 0;
  }
  for (const NetSessionPlayer &p : s.players) {
    if (p.state < 0 || p.state > 2) return 0;
    if (p.team < 0 || p.team >= NET_MAX_PLAYER) return 0;
    // A name needs its NUL within the 8 bytes, or later string calls could read past it.
    if (!memchr(p.name, 0, NET_NAME_BYTES)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// net.dat: bytes 2..11 of the block, nine preset messages of 46 bytes, the
// player's name in 8 bytes.
// ---------------------------------------------------------------------------

void NetDatDefaults(NetSavedSettings *s) {
  *s = NetSavedSettings{};
  for (int list = 0; list < 6; list++) *choice_field(&s->choices, list) = kChoices[list].dflt;
  s->choices.weapons = kWeaponBits;
}

void NetDatDecode(const uint8_t *bytes, size_t size, NetSavedSettings *s) {
  // Defaults go in first, so a missing or short buffer yields them whole, and a choice byte that
  // its list does not hold leaves just that field at its default.
  NetDatDefaults(s);
  if (!bytes || size < NET_DAT_BYTES) return;
  NetSessionBlock &c = s->choices;
  c.kept = bytes[0];
  uint8_t *fields[6] = {&c.level, &c.mode, &c.tick, &c.radar, &c.bonus, &c.winning};
  for (int list = 0; list < 6; list++) {
    uint8_t v = bytes[1 + list];
    if (NetChoiceValid(list, v)) *fields[list] = v;
  }
  c.unused = bytes[7];
  // Drops bits without a check box: 0xFFFF becomes 0x007D.
  c.weapons = uint16_t(NetGet16(bytes + 8) & kWeaponBits);
  for (int i = 0; i < NET_PRESETS; i++) {
    // Nine texts of 46 bytes from offset 10 end at 424, where the name begins.
    memcpy(s->presets[i], bytes + 10 + NET_PRESET_BYTES * i, NET_PRESET_BYTES);
    s->presets[i][NET_PRESET_BYTES - 1] = 0;  // a text without its NUL is cut
  }
  memcpy(s->name, bytes + 424, NET_NAME_BYTES);
  s->name[NET_NAME_BYTES - 1] = 0;
}

void NetDatEncode(const NetSavedSettings &s, uint8_t out[NET_DAT_BYTES]) {
  memset(out, 0, NET_DAT_BYTES);
  const NetSessionBlock &c = s.choices;
  out[0] = c.kept;
  out[1] = c.level;
  out[2] = c.mode;
  out[3] = c.tick;
  out[4] = c.radar;
  out[5] = c.bonus;
  out[6] = c.winning;
  out[7] = c.unused;
  out[8] = uint8_t(c.weapons);
  out[9] = uint8_t(c.weapons >> 8);
  for (int i = 0; i < NET_PRESETS; i++) {
    // Up to the NUL only: what follows it in memory is not the file's.
    size_t n = strnlen(s.presets[i], NET_PRESET_BYTES - 1);
    memcpy(out + 10 + NET_PRESET_BYTES * i, s.presets[i], n);
  }
  memcpy(out + 424, s.name, strnlen(s.name, NET_NAME_BYTES - 1));
}

// *s is filled whatever the result: 0 means a full file was read, 1 that the defaults stayed
// because the file was missing or short.
int NetDatRead(const char *path, NetSavedSettings *s) {
  NetDatDefaults(s);
  FILE *f = PLAT_fopen(path, "rb");
  if (!f) return 1;
  uint8_t bytes[NET_DAT_BYTES];
  size_t n = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  NetDatDecode(bytes, n, s);
  return n < NET_DAT_BYTES ? 1 : 0;
}

int NetDatWrite(const char *path, const NetSavedSettings &s) {
  uint8_t bytes[NET_DAT_BYTES];
  NetDatEncode(s, bytes);
  NetDatWriteFn write = dat_writer ? dat_writer : PLAT_file_write_atomic;
  return write(path, bytes, sizeof bytes) == 0 ? 0 : -1;
}

// Passing null brings back PLAT_file_write_atomic, which NetDatWrite uses when no writer is set.
void NetDatSetWriter(NetDatWriteFn fn) { dat_writer = fn; }
