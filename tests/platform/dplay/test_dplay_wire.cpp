// The datagram reader: every kind round-trips, and a table of hostile
// datagrams is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dp_local.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes header(uint8_t kind) {
  Bytes b = {'K', 'D', 'P', '1', kind, 0, 0, 0};
  for (int i = 0; i < 16; i++) b.push_back(uint8_t(0xA0 + i));
  // id 0x10000011, seq 7, token 0xC0FFEE01
  const uint8_t from_seq[12] = {0x11, 0, 0, 0x10, 7, 0, 0, 0, 0x01, 0xEE, 0xFF, 0xC0};
  b.insert(b.end(), from_seq, from_seq + 12);
  return b;
}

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
  put32(b, 0x5EC2E7 + id);  // the pair's token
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
  Bytes add_reply = header(DPW_ADD_REPLY);
  put32(add_reply, 0);
  put32(add_reply, 0xCAFE);
  put32(add_reply, 0x10000012);
  add_reply.push_back(2);
  add_reply = cat(cat(add_reply, entry(0x10000011, "HOST", 1)), entry(0x10000012, "ANNA"));
  Bytes add_req = header(DPW_ADD_REQ);
  put32(add_req, 77);
  add_req.push_back(4);
  for (char c : std::string("BERT")) add_req.push_back(uint8_t(c));
  Bytes join_reply = header(DPW_JOIN_REPLY);
  put32(join_reply, 0);
  join_reply = cat(join_reply, info(8, 3, "My Game"));
  const Bytes cases[] = {
      header(DPW_ENUM_REQ), header(DPW_PING), header(DPW_LEAVE), header(DPW_JOIN_REQ),
      cat(header(DPW_ENUM_REPLY), info(8, 1, "My Game")), join_reply, add_req, add_reply,
      cat(header(DPW_ADD), entry(0x10000013, "CARL")), cat(header(DPW_DATA), Bytes{1, 7, 0, 0}),
      header(DPW_DATA)};
  for (const Bytes &b : cases) {
    DPW_Datagram d;
    ASSERT_EQ(DPW_parse(b.data(), b.size(), &d), 0) << int(b[4]);
    EXPECT_EQ(d.from, 0x10000011u);
    EXPECT_EQ(d.seq, 7u);
    EXPECT_EQ(d.token, 0xC0FFEE01u);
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
  EXPECT_EQ(d.entries[1].token, 0x5EC2E7u + 0x10000012u);
}

TEST(DplayWire, HostileDatagramsAreRefused) {
  const Bytes ping = header(DPW_PING);
  Bytes bad_magic = header(DPW_PING);
  bad_magic[3] = '2';
  Bytes reserved = header(DPW_PING);
  reserved[6] = 1;
  Bytes trailing = header(DPW_PING);
  trailing.push_back(0);
  Bytes name_past_end = header(DPW_ADD_REQ);
  put32(name_past_end, 1);
  name_past_end.push_back(10);
  name_past_end.push_back('A');
  Bytes name_with_nul = header(DPW_ADD_REQ);
  put32(name_with_nul, 1);
  name_with_nul.push_back(3);
  name_with_nul.push_back('A');
  name_with_nul.push_back(0);
  name_with_nul.push_back('B');
  Bytes name_too_long = header(DPW_ADD_REQ);
  put32(name_too_long, 1);
  name_too_long.push_back(32);
  name_too_long.insert(name_too_long.end(), 32, 'X');
  Bytes nine_entries = header(DPW_ADD_REPLY);
  put32(nine_entries, 0);
  put32(nine_entries, 0);
  put32(nine_entries, 5);
  nine_entries.push_back(9);
  for (int i = 0; i < 9; i++) nine_entries = cat(nine_entries, entry(uint32_t(i + 1), "P"));
  Bytes roster_short = header(DPW_ADD_REPLY);
  put32(roster_short, 0);
  put32(roster_short, 0);
  put32(roster_short, 5);
  roster_short.push_back(2);
  roster_short = cat(roster_short, entry(1, "P"));
  Bytes host_flag = cat(header(DPW_ADD), entry(4, "P", 2));
  Bytes zero_id = cat(header(DPW_ADD), entry(0, "P"));
  const struct {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", Bytes(ping.begin(), ping.begin() + 35)},
      {"wrong magic", bad_magic},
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
      {"nine players in a session", cat(header(DPW_ENUM_REPLY), info(9, 1, "G"))},
      {"more players than allowed", cat(header(DPW_ENUM_REPLY), info(4, 5, "G"))},
      {"session info missing", header(DPW_ENUM_REPLY)},
      {"over the largest datagram", cat(header(DPW_DATA), Bytes(DPW_MAX_DATA + 1, 0))},
  };
  for (const auto &c : cases) {
    DPW_Datagram d;
    EXPECT_EQ(DPW_parse(c.bytes.data(), c.bytes.size(), &d), -1) << c.what;
  }
}
