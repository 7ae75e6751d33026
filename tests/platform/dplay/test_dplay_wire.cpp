// The datagram reader: every kind round-trips, and a table of hostile
// datagrams is refused. The seal: what one side of a pair seals only the
// other opens, and a changed byte anywhere makes it not open.
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dp_local.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes header(uint8_t kind) {
  Bytes b = {'K', 'D', 'P', '2', kind, 0, 0, 0};
  for (int i = 0; i < 16; i++) b.push_back(uint8_t(0xA0 + i));
  // id 0x10000011, sequence 0x0000000700000002
  const uint8_t from_seq[12] = {0x11, 0, 0, 0x10, 2, 0, 0, 0, 7, 0, 0, 0};
  b.insert(b.end(), from_seq, from_seq + 12);
  return b;
}

Bytes filled(size_t n, uint8_t v) { return Bytes(n, v); }

void put32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes entry(uint32_t id, const char *name, uint8_t host = 0) {
  Bytes b;
  put32(b, id);
  b.push_back(0x39);  // port 0xBA39
  b.push_back(0xBA);
  put32(b, 3);
  b.push_back(host);
  for (int i = 0; i < 32; i++) b.push_back(uint8_t(id + i));  // the public key
  b.push_back(uint8_t(strlen(name)));
  b.insert(b.end(), name, name + strlen(name));
  return b;
}

Bytes cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes info(uint32_t max, uint32_t cur, const char *name) {
  Bytes b(16, 0x55);
  put32(b, max);
  put32(b, cur);
  put32(b, 0x44);
  b.push_back(uint8_t(strlen(name)));
  b.insert(b.end(), name, name + strlen(name));
  return b;
}

}  // namespace

TEST(DplayWire, WellFormedDatagramsParseAndWriteBackByteForByte) {
  Bytes add_reply = cat(cat(header(DPW_ADD_REPLY), filled(DPW_KEY, 0x6C)), Bytes{0, 0, 0, 0});
  add_reply = cat(add_reply, filled(DPW_NONCE, 0x4E));
  put32(add_reply, 0x10000012);
  add_reply.push_back(2);
  add_reply = cat(cat(add_reply, entry(0x10000011, "HOST", 1)), entry(0x10000012, "ANNA"));
  Bytes add_req = cat(cat(cat(header(DPW_ADD_REQ), filled(DPW_NONCE, 0x4E)), filled(DPW_COOKIE, 0xC0)),
                      filled(DPW_KEY, 0x6B));
  add_req.push_back(4);
  for (char c : std::string("BERT")) add_req.push_back(uint8_t(c));
  add_req.resize(DPW_ADD_REQ_SIZE, 0);  // as large as the largest answer
  Bytes join_reply = cat(cat(header(DPW_JOIN_REPLY), filled(DPW_NONCE, 0x4E)), filled(DPW_COOKIE, 0xC0));
  put32(join_reply, 0);
  join_reply = cat(join_reply, info(8, 3, "My Game"));
  Bytes cookie_reply = cat(cat(header(DPW_COOKIE_REPLY), filled(DPW_NONCE, 0x4E)), filled(DPW_COOKIE, 0xC1));
  Bytes enum_req = cat(cat(header(DPW_ENUM_REQ), filled(DPW_NONCE, 0x4E)), Bytes(DPW_PAD, 0));
  Bytes join_req = cat(cat(cat(header(DPW_JOIN_REQ), filled(DPW_NONCE, 0x4E)), filled(DPW_COOKIE, 0xC0)),
                       Bytes(DPW_PAD, 0));
  Bytes enum_reply = cat(cat(cat(header(DPW_ENUM_REPLY), filled(DPW_NONCE, 0x4E)), filled(DPW_COOKIE, 0xC0)),
                         info(8, 1, "My Game"));
  const Bytes cases[] = {
      enum_req, header(DPW_PING), header(DPW_LEAVE), join_req, enum_reply, join_reply, add_req, add_reply, cookie_reply,
      cat(header(DPW_ADD), entry(0x10000013, "CARL")), cat(header(DPW_DATA), Bytes{9, 0, 0, 0, 1, 7, 0, 0}),
      cat(header(DPW_DATA), Bytes{9, 0, 0, 0})};
  for (const Bytes &b : cases) {
    DPW_Datagram d;
    ASSERT_EQ(DPW_parse(b.data(), b.size(), &d), 0) << int(b[4]);
    EXPECT_EQ(d.from, 0x10000011u);
    EXPECT_EQ(d.seq, 0x0000000700000002u);
    Bytes out(DPW_MAX_DATAGRAM);
    size_t n = DPW_write(d, out.data(), out.size());
    out.resize(n);
    EXPECT_EQ(out, b) << int(b[4]);
  }
  DPW_Datagram d;
  ASSERT_EQ(DPW_parse(add_reply.data(), add_reply.size(), &d), 0);
  EXPECT_EQ(d.entry_count, 2);
  EXPECT_STREQ(d.entries[1].name, "ANNA");
  EXPECT_EQ(d.entries[1].port, 0xBA39);
  EXPECT_EQ(d.entries[0].is_host, 1);
  EXPECT_EQ(d.entries[1].key[31], uint8_t(0x12 + 31));
  EXPECT_EQ(d.key[0], 0x6C);  // the host's key for this join
  ASSERT_EQ(DPW_parse(add_req.data(), add_req.size(), &d), 0);
  EXPECT_EQ(d.key[0], 0x6B);
  EXPECT_EQ(d.cookie[15], 0xC0);
  EXPECT_STREQ(d.name, "BERT");
}

TEST(DplayWire, HostileDatagramsAreRefused) {
  const Bytes ping = header(DPW_PING);
  Bytes bad_magic = header(DPW_PING);
  bad_magic[3] = '1';  // the format before the seal
  Bytes reserved = header(DPW_PING);
  reserved[6] = 1;
  Bytes trailing = header(DPW_PING);
  trailing.push_back(0);
  const Bytes add_req = cat(header(DPW_ADD_REQ), Bytes(DPW_NONCE + DPW_COOKIE + DPW_KEY, 1));
  Bytes name_past_end = add_req;
  name_past_end.push_back(10);
  name_past_end.push_back('A');
  Bytes name_with_nul = add_req;
  name_with_nul.push_back(3);
  name_with_nul.push_back('A');
  name_with_nul.push_back(0);
  name_with_nul.push_back('B');
  Bytes name_too_long = add_req;
  name_too_long.push_back(32);
  name_too_long.insert(name_too_long.end(), 32, 'X');
  for (Bytes *b : {&name_past_end, &name_with_nul, &name_too_long}) b->resize(DPW_ADD_REQ_SIZE, 0);
  Bytes add_req_ok = add_req;
  add_req_ok.push_back(1);
  add_req_ok.push_back('A');
  add_req_ok.resize(DPW_ADD_REQ_SIZE, 0);
  Bytes add_req_unpadded = Bytes(add_req_ok.begin(), add_req_ok.end() - 1);
  Bytes add_req_pad_set = add_req_ok;
  add_req_pad_set.back() = 1;
  const Bytes add_reply = cat(header(DPW_ADD_REPLY), Bytes(DPW_KEY + 4 + DPW_NONCE, 0));
  Bytes nine_entries = add_reply;
  put32(nine_entries, 5);
  nine_entries.push_back(9);
  for (int i = 0; i < 9; i++) nine_entries = cat(nine_entries, entry(uint32_t(i + 1), "P"));
  Bytes roster_short = add_reply;
  put32(roster_short, 5);
  roster_short.push_back(2);
  roster_short = cat(roster_short, entry(1, "P"));
  Bytes host_flag = cat(header(DPW_ADD), entry(4, "P", 2));
  Bytes zero_id = cat(header(DPW_ADD), entry(0, "P"));
  Bytes enum_req = cat(header(DPW_ENUM_REQ), Bytes(DPW_NONCE + DPW_PAD, 0));
  Bytes enum_pad_set = enum_req;
  enum_pad_set.back() = 1;
  const Bytes enum_reply = cat(header(DPW_ENUM_REPLY), Bytes(DPW_NONCE + DPW_COOKIE, 0));
  const struct {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", Bytes(ping.begin(), ping.begin() + 35)},
      {"wrong magic (the unsealed format)", bad_magic},
      {"reserved bytes set", reserved},
      {"kind 0", header(0)},
      {"kind past the last", header(DPW_KIND_COUNT)},
      {"trailing bytes", trailing},
      {"name past the end", name_past_end},
      {"name with a NUL", name_with_nul},
      {"name too long", name_too_long},
      {"nine roster entries", nine_entries},
      {"roster shorter than its count", roster_short},
      {"host flag not 0 or 1", host_flag},
      {"player id 0", zero_id},
      {"nine players in a session", cat(enum_reply, info(9, 1, "G"))},
      {"more players than allowed", cat(enum_reply, info(4, 5, "G"))},
      {"session info missing", enum_reply},
      {"over the largest message", cat(header(DPW_DATA), Bytes(4 + DPW_MAX_DATA + 1, 0))},
      {"a request short of its padding", Bytes(enum_req.begin(), enum_req.end() - 1)},
      {"a request whose padding is not zero", enum_pad_set},
      {"a join request short of its answer's size", add_req_unpadded},
      {"a join request whose padding is not zero", add_req_pad_set},
      {"a fresh cookie cut short", cat(header(DPW_COOKIE_REPLY), Bytes(DPW_NONCE + DPW_COOKIE - 1, 0))},
      {"data without its message number", cat(header(DPW_DATA), Bytes{1, 2, 3})},
  };
  for (const auto &c : cases) {
    DPW_Datagram d;
    EXPECT_EQ(DPW_parse(c.bytes.data(), c.bytes.size(), &d), -1) << c.what;
  }
  DPW_Datagram d;
  EXPECT_EQ(DPW_parse(add_req_ok.data(), add_req_ok.size(), &d), 0);
}

namespace {

struct KeyPair {
  uint8_t pk[DPW_KEY], sk[DPW_KEY];
  KeyPair() { crypto_kx_keypair(pk, sk); }
};

}  // namespace

TEST(DplaySeal, WhatOneSideSealsOnlyTheOtherOpens) {
  ASSERT_TRUE(DPW_crypto_ready());
  KeyPair a, b, eve;
  uint8_t a_rx[DPW_KEY], a_tx[DPW_KEY], b_rx[DPW_KEY], b_tx[DPW_KEY], e_rx[DPW_KEY], e_tx[DPW_KEY];
  ASSERT_TRUE(DPW_pair_keys(a.pk, a.sk, b.pk, a_rx, a_tx));
  ASSERT_TRUE(DPW_pair_keys(b.pk, b.sk, a.pk, b_rx, b_tx));
  ASSERT_TRUE(DPW_pair_keys(eve.pk, eve.sk, b.pk, e_rx, e_tx));
  EXPECT_FALSE(DPW_pair_keys(a.pk, a.sk, a.pk, e_rx, e_tx));  // one's own key is no other's
  const uint8_t zero[DPW_KEY] = {};
  EXPECT_FALSE(DPW_pair_keys(a.pk, a.sk, zero, e_rx, e_tx));  // not a point that gives a key
  Bytes plain = cat(header(DPW_DATA), Bytes{9, 0, 0, 0, 1, 7, 0, 0});
  Bytes sealed = plain;
  sealed.resize(plain.size() + DPW_TAG);
  ASSERT_EQ(DPW_seal(sealed.data(), plain.size(), sealed.size(), a_tx), sealed.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + DPW_HEADER, sealed.begin()));  // the header in clear
  EXPECT_FALSE(std::equal(plain.begin() + DPW_HEADER, plain.end(), sealed.begin() + DPW_HEADER));
  Bytes out(sealed.size());
  ASSERT_EQ(DPW_open(sealed.data(), sealed.size(), out.data(), out.size(), b_rx), plain.size());
  out.resize(plain.size());
  EXPECT_EQ(out, plain);
  // Not under the sender's own other direction, not under a third's pair,
  // not with any byte changed (header or payload or tag).
  EXPECT_EQ(DPW_open(sealed.data(), sealed.size(), out.data(), sealed.size(), a_rx), 0u);
  EXPECT_EQ(DPW_open(sealed.data(), sealed.size(), out.data(), sealed.size(), e_tx), 0u);
  for (size_t i = 0; i < sealed.size(); i++) {
    Bytes bent = sealed;
    bent[i] ^= 0x01;
    EXPECT_EQ(DPW_open(bent.data(), bent.size(), out.data(), sealed.size(), b_rx), 0u) << "byte " << i;
  }
  EXPECT_EQ(DPW_open(sealed.data(), DPW_HEADER + DPW_TAG - 1, out.data(), sealed.size(), b_rx), 0u);
  EXPECT_EQ(DPW_seal(sealed.data(), plain.size(), plain.size() + DPW_TAG - 1, a_tx), 0u);
}

// The nonce is the pair's counter in the header's sequence bytes (+28,
// low byte first), then zeros: a datagram sealed under a fixed key and
// counter gives the bytes XChaCha20-Poly1305 gives for that key and nonce
// with the header as associated data (computed apart from this code).
TEST(DplaySeal, TheNonceIsTheCounterInTheSequenceBytes) {
  ASSERT_TRUE(DPW_crypto_ready());
  DPS_Pair pair;
  for (size_t i = 0; i < DPW_KEY; i++) pair.tx[i] = uint8_t(i);
  pair.sent = 0x0102030405060707u;
  Bytes d = cat(header(DPW_DATA), Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  const size_t plain = d.size();
  d.resize(plain + DPW_TAG);
  ASSERT_EQ(DPS_seal_next(pair, d.data(), plain, d.size()), d.size());
  EXPECT_EQ(pair.sent, 0x0102030405060708u);
  const Bytes sequence = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(Bytes(d.begin() + 28, d.begin() + DPW_HEADER), sequence);
  const Bytes known = {0x51, 0x46, 0xF2, 0x6B, 0x95, 0x3F, 0x00, 0xDC, 0xCC, 0x26, 0x42, 0xB8,
                       0xDD, 0xF9, 0x5B, 0x25, 0x05, 0xCE, 0xF0, 0xE6, 0x9A, 0xE5, 0xD0, 0x08};
  EXPECT_EQ(Bytes(d.begin() + DPW_HEADER, d.end()), known);
}

TEST(DplaySeal, TheReplayWindowTakesEachNumberOnce) {
  DPW_Window w;
  EXPECT_FALSE(w.fresh(0));  // numbers start at 1
  const struct {
    uint64_t n;
    bool fresh;
  } steps[] = {{1, true}, {1, false}, {3, true}, {2, true},   {2, false}, {100, true}, {37, true},
               {36, false}, {37, false}, {99, true}, {100, false}, {UINT64_MAX, true}, {101, false}};
  for (const auto &s : steps) {
    EXPECT_EQ(w.fresh(s.n), s.fresh) << s.n;
    if (w.fresh(s.n)) w.mark(s.n);
  }
}

// The host's key for a join heads its answer in the clear, and is sealed
// over with the header: changed, the answer does not open.
TEST(DplaySeal, TheHostsKeyHeadsItsAnswerInTheClearAndCannotBeChanged) {
  KeyPair a, b;
  uint8_t a_rx[DPW_KEY], a_tx[DPW_KEY], b_rx[DPW_KEY], b_tx[DPW_KEY];
  ASSERT_TRUE(DPW_pair_keys(a.pk, a.sk, b.pk, a_rx, a_tx));
  ASSERT_TRUE(DPW_pair_keys(b.pk, b.sk, a.pk, b_rx, b_tx));
  Bytes plain = cat(cat(header(DPW_ADD_REPLY), Bytes(a.pk, a.pk + DPW_KEY)), Bytes(4 + DPW_NONCE + 4 + 1, 0));
  Bytes sealed = plain;
  sealed.resize(plain.size() + DPW_TAG);
  ASSERT_EQ(DPW_seal(sealed.data(), plain.size(), sealed.size(), a_tx), sealed.size());
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + DPW_HEADER + DPW_KEY, sealed.begin()));
  Bytes out(sealed.size());
  EXPECT_EQ(DPW_open(sealed.data(), sealed.size(), out.data(), out.size(), b_rx), plain.size());
  for (size_t i : {size_t(8), DPW_HEADER, DPW_HEADER + DPW_KEY - 1, DPW_HEADER + DPW_KEY, sealed.size() - 1}) {
    Bytes bent = sealed;
    bent[i] ^= 0x80;
    EXPECT_EQ(DPW_open(bent.data(), bent.size(), out.data(), out.size(), b_rx), 0u) << "byte " << i;
  }
}

// A session's password: both sides with it agree their keys; without it,
// or with another, the keys differ from theirs.
TEST(DplaySeal, APasswordsKeyIsMixedIntoEveryPairsKeys) {
  KeyPair a, b;
  const GUID session{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, other{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 12}};
  uint8_t pw[DPW_KEY], again[DPW_KEY], wrong[DPW_KEY], elsewhere[DPW_KEY];
  DPS_password_key("swordfish", session, pw);
  DPS_password_key("swordfish", session, again);
  DPS_password_key("swordfisH", session, wrong);
  DPS_password_key("swordfish", other, elsewhere);
  EXPECT_EQ(0, memcmp(pw, again, DPW_KEY));
  EXPECT_NE(0, memcmp(pw, wrong, DPW_KEY));
  EXPECT_NE(0, memcmp(pw, elsewhere, DPW_KEY));  // salted with the session
  uint8_t a_rx[DPW_KEY], a_tx[DPW_KEY], b_rx[DPW_KEY], b_tx[DPW_KEY], plain_rx[DPW_KEY], plain_tx[DPW_KEY];
  ASSERT_TRUE(DPW_pair_keys(a.pk, a.sk, b.pk, a_rx, a_tx, pw));
  ASSERT_TRUE(DPW_pair_keys(b.pk, b.sk, a.pk, b_rx, b_tx, pw));
  EXPECT_EQ(0, memcmp(a_tx, b_rx, DPW_KEY));
  EXPECT_EQ(0, memcmp(a_rx, b_tx, DPW_KEY));
  ASSERT_TRUE(DPW_pair_keys(b.pk, b.sk, a.pk, plain_rx, plain_tx));
  EXPECT_NE(0, memcmp(a_tx, plain_rx, DPW_KEY));
  ASSERT_TRUE(DPW_pair_keys(b.pk, b.sk, a.pk, plain_rx, plain_tx, wrong));
  EXPECT_NE(0, memcmp(a_tx, plain_rx, DPW_KEY));
}

// Each datagram sealed for a pair takes the next number, written into its
// header; a ledger takes a public key once.
TEST(DplaySeal, APairsCounterOnlyGoesUpAndTheLedgerTakesAKeyOnce) {
  DPS_Pair pair;
  randombytes_buf(pair.tx, DPW_KEY);
  std::vector<uint64_t> seqs;
  for (int i = 0; i < 3; i++) {
    Bytes b = header(DPW_PING);
    b.resize(b.size() + DPW_TAG);
    ASSERT_EQ(DPS_seal_next(pair, b.data(), DPW_HEADER, b.size()), DPW_HEADER + DPW_TAG);
    uint64_t seq = 0;
    for (int k = 0; k < 8; k++) seq |= uint64_t(b[28 + k]) << (8 * k);
    seqs.push_back(seq);
  }
  EXPECT_EQ(seqs, (std::vector<uint64_t>{1, 2, 3}));
  DPS_Ledger ledger;
  KeyPair a, b;
  EXPECT_TRUE(ledger.add(a.pk));
  EXPECT_FALSE(ledger.add(a.pk));
  EXPECT_TRUE(ledger.seen(a.pk));
  EXPECT_FALSE(ledger.seen(b.pk));
}

// A full ledger: the oldest forgettable key (a host's join's) gives way to
// a new one; keys paired with our own key pair never do, and a ledger full
// of them takes nothing more.
TEST(DplaySeal, AFullLedgerForgetsOnlyItsOldestJoinKeys) {
  DPS_Ledger ledger(4);
  KeyPair own, first_join, second_join, player, next_join, last;
  ASSERT_TRUE(ledger.add(own.pk));
  ASSERT_TRUE(ledger.add(first_join.pk, true));
  ASSERT_TRUE(ledger.add(player.pk));
  ASSERT_TRUE(ledger.add(second_join.pk, true));
  EXPECT_TRUE(ledger.add(next_join.pk, true));
  EXPECT_FALSE(ledger.seen(first_join.pk));
  for (const KeyPair *k : {&own, &player, &second_join, &next_join}) EXPECT_TRUE(ledger.seen(k->pk));
  EXPECT_TRUE(ledger.add(last.pk));  // second_join gives way
  EXPECT_FALSE(ledger.seen(second_join.pk));
  EXPECT_TRUE(ledger.add(first_join.pk));  // next_join gives way: the ledger is all kept keys now
  KeyPair more;
  EXPECT_FALSE(ledger.add(more.pk, true));
  EXPECT_FALSE(ledger.seen(more.pk));
  EXPECT_FALSE(ledger.add(own.pk));
}

// The host's cookies: its own of this period or the last hold, an older
// one of its own is stale, anything else (another port, another session, a
// changed byte, a period to come) is spoilt.
TEST(DplaySeal, CookiesHoldAPeriodAndTheNextAndTellStaleFromSpoilt) {
  uint8_t secret[DPW_KEY];
  randombytes_buf(secret, sizeof secret);
  const GUID session{7, 7, 7, {7}}, other{7, 7, 8, {7}};
  uint8_t now[DPW_COOKIE], last[DPW_COOKIE], old[DPW_COOKIE], next[DPW_COOKIE], port2[DPW_COOKIE],
      elsewhere[DPW_COOKIE], bent[DPW_COOKIE];
  DPS_cookie(secret, session, 4000, 100, now);
  DPS_cookie(secret, session, 4000, 99, last);
  DPS_cookie(secret, session, 4000, 90, old);
  DPS_cookie(secret, session, 4000, 101, next);
  DPS_cookie(secret, session, 4001, 100, port2);
  DPS_cookie(secret, other, 4000, 100, elsewhere);
  memcpy(bent, now, DPW_COOKIE);
  bent[DPW_COOKIE - 1] ^= 1;
  const struct {
    const char *what;
    const uint8_t *cookie;
    DPS_CookieCheck want;
  } cases[] = {{"this period", now, DPS_COOKIE_GOOD},        {"the last", last, DPS_COOKIE_GOOD},
               {"ten periods ago", old, DPS_COOKIE_STALE},   {"a period to come", next, DPS_COOKIE_SPOILT},
               {"another port's", port2, DPS_COOKIE_SPOILT}, {"another session's", elsewhere, DPS_COOKIE_SPOILT},
               {"a byte changed", bent, DPS_COOKIE_SPOILT}};
  for (const auto &c : cases) EXPECT_EQ(DPS_cookie_check(secret, session, 4000, 100, c.cookie), c.want) << c.what;
}

// A cookie made in one period holds in that period and the next only: the
// check at each period around the one it was made in. One made in a period
// still to come (a clock read before it) was never made by the host.
TEST(DplaySeal, ACookieHoldsInItsPeriodAndTheNextOnly) {
  uint8_t secret[DPW_KEY];
  randombytes_buf(secret, sizeof secret);
  const GUID session{9, 9, 9, {9}};
  const uint32_t made = 5000;
  uint8_t cookie[DPW_COOKIE];
  DPS_cookie(secret, session, 4000, made, cookie);
  const struct {
    const char *when;
    uint32_t now;
    DPS_CookieCheck want;
  } cases[] = {
      {"the same period", made, DPS_COOKIE_GOOD},
      {"the next", made + 1, DPS_COOKIE_GOOD},
      {"the next but one", made + 2, DPS_COOKIE_STALE},
      {"the one after", made + 3, DPS_COOKIE_STALE},
      {"the previous", made - 1, DPS_COOKIE_SPOILT},
  };
  for (const auto &c : cases) EXPECT_EQ(DPS_cookie_check(secret, session, 4000, c.now, cookie), c.want) << c.when;
}
