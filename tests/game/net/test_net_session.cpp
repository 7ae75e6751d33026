// The session block's layout and check, and net.dat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net_public.h"

namespace {

// Pins the byte layouts of the 248-byte session block and the 432-byte net.dat, and how each
// treats bad bytes. NetSessionValid refuses a whole block for one wrong byte, while NetDatDecode
// replaces each bad choice with its default and cuts long texts. sample_block supplies the valid
// block that one test checks by offset and another damages byte by byte. The tests that touch
// files work in a temporary directory named after the process and remove it at the end.
typedef std::vector<uint8_t> Bytes;

// The teams agree with the players: team 0 lists slots 0 and 3, team 7 lists slot 1. BERTHOL's
// seven letters and the NUL exactly fill the 8-byte name.
NetSessionBlock sample_block() {
  NetSessionBlock s{};
  s.local_state = 2;
  s.started = 1;
  s.kept = 0x33;
  s.level = 29;
  s.mode = 5;
  s.tick = 23;
  s.radar = 19;
  s.bonus = 22;
  s.winning = 33;
  s.unused = 0;
  s.weapons = 0x0145;
  s.sequence = 200;
  s.teams[0] = {2, {0, 3}};
  s.teams[7] = {1, {1}};
  s.players[0] = {2, 0x10000101, "ANNA", 0};
  s.players[1] = {1, 0x10000102, "BERTHOL", 7};
  s.players[3] = {1, 0x10000104, "C", 0};
  return s;
}

Bytes read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(NetSessionBlock, FieldsSitAtTheirPlaces) {
  uint8_t b[NET_SESSION_BYTES];
  // The fill exposes bytes the encoder leaves unwritten, such as the padding at 85 to 87.
  memset(b, 0xEE, sizeof b);
  NetSessionEncode(sample_block(), b);
  EXPECT_EQ(Bytes(b, b + 13), (Bytes{2, 1, 0x33, 29, 5, 23, 19, 22, 33, 0, 0x45, 0x01, 200}));
  EXPECT_EQ(Bytes(b + 13, b + 13 + 9), (Bytes{2, 0, 3, 0, 0, 0, 0, 0, 0}));
  // A team is a count and eight slots, 9 bytes, so team 7 starts at 13 + 7 * 9 = 76 and the table
  // ends at 85.
  EXPECT_EQ(Bytes(b + 13 + 63, b + 13 + 72), (Bytes{1, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(b + 85, b + 88), (Bytes{0, 0, 0}));
  // Players start at 88 and take 20 bytes each: state at +0, id at +4 with the low byte first,
  // name at +8, team at +16.
  EXPECT_EQ(Bytes(b + 108, b + 128),
            (Bytes{1, 0, 0, 0, 0x02, 0x01, 0, 0x10, 'B', 'E', 'R', 'T', 'H', 'O', 'L', 0, 7, 0, 0, 0}));
  EXPECT_EQ(b[247], 0);
  NetSessionBlock back;
  NetSessionDecode(b, &back);
  uint8_t again[NET_SESSION_BYTES];
  NetSessionEncode(back, again);
  EXPECT_EQ(memcmp(b, again, sizeof b), 0);
  EXPECT_EQ(NetSessionValid(b), 1);
  // Record 16 carries it at +4.
  NetResetOut();
  NetSendSession(sample_block());
  // One length byte that does not count itself, 4 bytes ahead of the block, and the block: 1 + 4 +
  // 248 = 253.
  ASSERT_EQ(NetOutPending, 253u);
  EXPECT_EQ(NetOutBuffer[0], 252);
  EXPECT_EQ(NetOutBuffer[1], NET_REC_SESSION);
  EXPECT_EQ(memcmp(NetOutBuffer + 5, b, sizeof b), 0);
}

TEST(NetSessionBlock, AHostileBlockIsRefusedWhole) {
  uint8_t good[NET_SESSION_BYTES];
  NetSessionEncode(sample_block(), good);
  const struct {
    const char *what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"level outside its list", 3, 12},    {"mode outside its list", 4, 6},
      {"tick 24 is no choice", 5, 24},      {"radar outside its list", 6, 20},
      {"bonus outside its list", 7, 19},    {"winning outside its list", 8, 34},
      {"member count 9", 13, 9},            {"member slot 8", 14, 8},
      {"member slot 255", 13 + 63 + 1, 255}, {"player state 3", 88, 3},
      {"player state -1", 88 + 40, 0xFF},   {"team 8", 88 + 16, 8},
      {"team -1", 88 + 20 * 5 + 16, 0xFF},  {"name without its NUL", 88 + 20 + 15, 'X'},
  };
  for (const auto &c : cases) {
    uint8_t b[NET_SESSION_BYTES];
    // A fresh copy for each case, so that only the one changed byte can cause the refusal.
    memcpy(b, good, sizeof b);
    b[c.at] = c.value;
    EXPECT_EQ(NetSessionValid(b), 0) << c.what;
  }
  // Slots past a team's count, the local state and the padding are not
  // looked at.
  uint8_t b[NET_SESSION_BYTES];
  memcpy(b, good, sizeof b);
  // Team 0 counts two members, at 14 and 15, so 16 is the first slot past its count.
  b[13 + 3] = 200;
  b[0] = 0x80;
  b[86] = 0x77;
  EXPECT_EQ(NetSessionValid(b), 1);
  EXPECT_EQ(NetSessionValid(nullptr), 0);
}

TEST(NetDat, MissingOrShortFilesGiveTheDefaults) {
  NetSavedSettings s;
  NetDatDefaults(&s);
  const NetSessionBlock &c = s.choices;
  EXPECT_EQ((Bytes{c.kept, c.level, c.mode, c.tick, c.radar, c.bonus, c.winning, c.unused}),
            (Bytes{0, 13, 4, 26, 18, 21, 9, 0}));
  EXPECT_EQ(c.weapons, 0x007D);
  EXPECT_EQ(s.presets[8][0], 0);
  EXPECT_EQ(s.name[0], 0);
  std::string dir = testing::TempDir() + "netdat" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  NetSavedSettings r;
  memset(&r, 0x5A, sizeof r);
  EXPECT_EQ(NetDatRead((dir + "/none.dat").c_str(), &r), 1);
  EXPECT_EQ(memcmp(&r, &s, sizeof r), 0);
  // One byte short of a full file; the 1s differ from the default choices, so values taken from it
  // would show.
  Bytes short_file(431, 1);
  std::ofstream(dir + "/short.dat", std::ios::binary)
      .write((const char *)short_file.data(), short_file.size());
  memset(&r, 0x5A, sizeof r);
  EXPECT_EQ(NetDatRead((dir + "/short.dat").c_str(), &r), 1);
  EXPECT_EQ(memcmp(&r, &s, sizeof r), 0);
  std::filesystem::remove_all(dir);
}

TEST(NetDat, ReadAndWrittenByteForByte) {
  Bytes file(NET_DAT_BYTES, 0);
  // These choices are all valid and the weapon bits lie within 0x7D, so decoding changes nothing
  // and encoding can give back the same file.
  const uint8_t head[10] = {0x07, 16, 5, 28, 17, 20, 31, 0, 0x44, 0x00};
  memcpy(file.data(), head, 10);
  memcpy(&file[10], "HELLO", 5);
  // Nine texts of 46 bytes follow the 10-byte head; the last starts at 378 and ends at 424, where
  // the name begins.
  memcpy(&file[10 + 46 * 8], "LAST ONE", 8);
  memcpy(&file[424], "ZORAN", 5);
  NetSavedSettings s;
  NetDatDecode(file.data(), file.size(), &s);
  EXPECT_EQ(s.choices.level, 16);
  EXPECT_EQ(s.choices.winning, 31);
  EXPECT_EQ(s.choices.weapons, 0x44);
  EXPECT_STREQ(s.presets[0], "HELLO");
  EXPECT_STREQ(s.presets[8], "LAST ONE");
  EXPECT_STREQ(s.name, "ZORAN");
  uint8_t out[NET_DAT_BYTES];
  NetDatEncode(s, out);
  EXPECT_EQ(Bytes(out, out + sizeof out), file);

  std::string dir = testing::TempDir() + "netdatrw" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::string path = dir + "/net.dat";
  ASSERT_EQ(NetDatWrite(path.c_str(), s), 0);
  EXPECT_EQ(read_file(path), file);
  NetSavedSettings r;
  EXPECT_EQ(NetDatRead(path.c_str(), &r), 0);
  NetDatEncode(r, out);
  EXPECT_EQ(Bytes(out, out + sizeof out), file);

  // A write that fails keeps the old file whole.
  NetDatSetWriter([](const char *, const void *, size_t) { return -1; });
  NetSavedSettings other;
  // The defaults differ from the file on disk, so a partial overwrite would be noticed.
  NetDatDefaults(&other);
  EXPECT_EQ(NetDatWrite(path.c_str(), other), -1);
  // Puts the normal writer back, so the next failure comes from the missing directory.
  NetDatSetWriter(nullptr);
  EXPECT_EQ(read_file(path), file);
  // So does one that cannot create its temporary file.
  EXPECT_EQ(NetDatWrite((dir + "/missing/net.dat").c_str(), other), -1);
  EXPECT_EQ(read_file(path), file);
  std::filesystem::remove_all(dir);
}

TEST(NetDat, BadChoicesTakeTheirDefaultsAndLongTextsAreCut) {
  Bytes file(NET_DAT_BYTES, 'Q');  // no NUL anywhere
  // Level 99, tick 24 and bonus 0 become 13, 26 and 21; the valid mode 5, radar 18 and winning 12
  // stay, so one bad choice does not reset the rest.
  const uint8_t head[10] = {0, 99, 5, 24, 18, 0, 12, 0, 0xFF, 0xFF};
  memcpy(file.data(), head, 10);
  NetSavedSettings s;
  NetDatDecode(file.data(), file.size(), &s);
  const NetSessionBlock &c = s.choices;
  EXPECT_EQ((Bytes{c.level, c.mode, c.tick, c.radar, c.bonus, c.winning}),
            (Bytes{13, 5, 26, 18, 21, 12}));
  EXPECT_EQ(c.weapons, 0x007D);  // only the check boxes' bits
  EXPECT_EQ(strlen(s.presets[3]), 45u);
  EXPECT_EQ(strlen(s.name), 7u);
  uint8_t out[NET_DAT_BYTES];
  NetDatEncode(s, out);
  EXPECT_EQ(out[10 + 45], 0);
  EXPECT_EQ(out[431], 0);
}
