// The generated worlds of the sea, the falls and the prairie: the same
// bytes on every run, every texture a model names held by its level's
// bank, and the pictures in those banks not flat.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dd_public.h"

namespace {

std::map<std::string, std::vector<uint8_t>> *Files = nullptr;

int Keep(const std::string &path, const std::vector<uint8_t> &bytes) {
  (*Files)[path] = bytes;
  return 0;
}

// Every file of the three worlds, by path.
std::map<std::string, std::vector<uint8_t>> WriteWorlds() {
  std::map<std::string, std::vector<uint8_t>> out;
  Files = &out;
  EXPECT_EQ(DD_write_water("r", Keep), 0);
  EXPECT_EQ(DD_write_falls("r", Keep), 0);
  EXPECT_EQ(DD_write_prairie("r/prairie", Keep), 0);
  Files = nullptr;
  return out;
}

uint16_t Be16(const std::vector<uint8_t> &b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
int32_t Le32(const std::vector<uint8_t> &b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

// The base names ("wsand" of "wsand.rgb") of an OpenFlight file's texture
// palette entries (record 64: the file name at 4).
std::set<std::string> FltTextures(const std::vector<uint8_t> &b) {
  std::set<std::string> out;
  for (size_t at = 0; at + 4 <= b.size();) {
    const uint16_t op = Be16(b, at), len = Be16(b, at + 2);
    if (len < 4) break;
    if (op == 64) {
      std::string name(reinterpret_cast<const char *>(&b[at + 4]));
      out.insert(name.substr(0, name.find('.')));
    }
    at += len;
  }
  return out;
}

struct BankEntry {
  std::string name;  // as the game knows it: without the extension
  size_t at;
};
// A bank's entries: the offset table, then at each offset the name.
std::vector<BankEntry> BankEntries(const std::vector<uint8_t> &b) {
  std::vector<BankEntry> out;
  if (b.size() < 4) return out;
  const int32_t first = Le32(b, 0);
  for (int32_t i = 0; i < first / 4; i++) {
    const size_t at = size_t(Le32(b, size_t(i) * 4));
    std::string name(reinterpret_cast<const char *>(&b[at]));
    out.push_back({name.substr(0, name.find('.')), at});
  }
  return out;
}

// The worlds as first written, shared by the tests.
const std::map<std::string, std::vector<uint8_t>> &Worlds() {
  static const auto worlds = WriteWorlds();
  return worlds;
}

TEST(DemoWorlds, TheSameBytesOnEveryRun) {
  const auto &a = Worlds();
  const auto b = WriteWorlds();
  ASSERT_GT(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto &[path, bytes] : a) {
    ASSERT_TRUE(b.count(path)) << path;
    EXPECT_TRUE(b.at(path) == bytes) << path;
  }
}

// A texture a model names but no bank holds draws as a flat face: each
// level's models name only textures of the level's own bank.
TEST(DemoWorlds, EveryTextureAModelNamesIsInItsLevelsBank) {
  const auto &files = Worlds();
  const struct {
    const char *dir, *bank;
  } levels[] = {{"r/water/", "water.t97"}, {"r/falls/", "falls.t97"}, {"r/prairie/", "prairie.t97"}};
  for (const auto &l : levels) {
    const std::string bank_path = std::string(l.dir) + l.bank;
    ASSERT_TRUE(files.count(bank_path)) << bank_path;
    std::set<std::string> held;
    for (const BankEntry &e : BankEntries(files.at(bank_path))) held.insert(e.name);
    int named = 0;
    for (const auto &[path, bytes] : files) {
      if (path.rfind(l.dir, 0) != 0 || path.size() < 4 || path.substr(path.size() - 4) != ".flt")
        continue;
      for (const std::string &t : FltTextures(bytes)) {
        named++;
        EXPECT_TRUE(held.count(t)) << path << " names " << t << ", not in " << l.bank;
      }
    }
    EXPECT_GE(named, 8) << l.dir;  // the worlds are textured
  }
}

// The plain pictures of the banks (".rgb" entries: width, height and bytes
// per pixel at 14, the pixels at 20) are patterns, not one colour.
TEST(DemoWorlds, BankPicturesAreNotFlat) {
  const auto &files = Worlds();
  int pictures = 0;
  for (const char *bank : {"r/water/water.t97", "r/falls/falls.t97", "r/prairie/prairie.t97"}) {
    const std::vector<uint8_t> &b = files.at(bank);
    for (const BankEntry &e : BankEntries(b)) {
      const std::string full(reinterpret_cast<const char *>(&b[e.at]));
      if (full.size() < 4 || full.substr(full.size() - 4) != ".rgb") continue;
      const int w = b[e.at + 14] | b[e.at + 15] << 8, h = b[e.at + 16] | b[e.at + 17] << 8;
      const int bpp = b[e.at + 18] | b[e.at + 19] << 8;
      ASSERT_GE(bpp, 3) << full;
      std::set<int> greens;
      for (int p = 0; p < w * h; p++) greens.insert(b[e.at + 20 + size_t(p * bpp) + 1]);
      EXPECT_GT(greens.size(), 8u) << bank << " " << full;
      pictures++;
    }
  }
  EXPECT_GE(pictures, 25);
}

}  // namespace
