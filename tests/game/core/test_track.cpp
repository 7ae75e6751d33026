// Tracks and metatracks: the writers against literal bytes, the game's own
// writers against them, round trips, the level's metatrack files, and
// files that lie about their lengths and counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dd_public.h"
#include "g_track.h"
#include "game_start_public.h"
#include "gd_track.h"
#include "gd_write.h"
#include "krv_testing.h"
#include "lvl_public.h"

namespace {

// These values are exact in binary floating point, so their bytes can be written out literally.
const GD_TrackSample kOne[1] = {{{1.0f, 2.0f, -3.0f}, {0.5f, 0.0f, -1.0f}, 1}};

// Takes ints so that characters and numbers can share a list; each is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(uint8_t(b));
  return out;
}

// Numbers and floats take four bytes, low byte first; a name is its length and then its
// characters, with no terminator. The first word holds the kind in its upper half and the level in
// its lower half. The track below is 4 + 6 + 4 + 28 = 42 bytes.
TEST(TrackWriters, LiteralBytes) {
  std::vector<uint8_t> out;
  GD_write_track({0x80003u, "ab", kOne, 1}, &out);
  const std::vector<uint8_t> track = Bytes({
      0x03, 0x00, 0x08, 0x00,  // kind TANK, level 3
      0x02, 0x00, 0x00, 0x00, 'a', 'b',
      0x01, 0x00, 0x00, 0x00,  // one sample
      0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xc0,  // 1, 2, -3
      0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xbf,  // 0.5, 0, -1
      0x01, 0x00, 0x00, 0x00});
  EXPECT_EQ(out, track);

  // A buffer that held other bytes (the builder reuses one) holds the file alone.
  out.assign(40, 0xAB);
  GD_write_metatrack(6, "M", nullptr, 0, &out);
  EXPECT_EQ(out, Bytes({6, 0, 0, 0, 1, 0, 0, 0, 'M', 0, 0, 0, 0}));

  out.clear();
  // A null name and null samples are written as a zero length and a zero count.
  GD_Track one{0x10000u, nullptr, nullptr, 0};
  GD_write_metatrack(1, "", &one, 1, &out);
  EXPECT_EQ(out, Bytes({1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // level 1, no name, one track
                        0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // PLAYER, level 0, empty
}

// Runs each test in <scratch>/run so that "..\track" is <scratch>/track.
class Tracks : public ::testing::Test {
 protected:
  // The empty .keep files are there to make both directories. The old working directory is saved
  // first, because TearDown has to return to it.
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("track/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    GAME_reset_level_state();
    InitLevelTable();
    CurrentLevel = 2;
  }
  // The metatracks are freed while the level table still points at them, and only then is the
  // state reset. The working directory is restored before the fixture's members are destroyed, so
  // the scratch directory is no longer in use.
  void TearDown() override {
    for (int l = 0; l < GAME_LEVELS; l++) FreeLevelMetatracks(l);
    GAME_reset_level_state();
    ASSERT_EQ(chdir(saved_), 0);
  }
  // Names here are relative to the scratch directory and use forward slashes, while the game's
  // calls reach the same files as "..\track\...".
  void Put(const std::string &name, const std::vector<uint8_t> &bytes) {
    ASSERT_EQ(GD_save(dir_.File(name).c_str(), bytes), 0);
  }
  std::vector<uint8_t> Get(const std::string &name) {
    std::string s = krv_test::ReadFile(dir_.File(name));
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

TEST_F(Tracks, GameWritersMatchTheToolsAndReadBack) {
  std::vector<GD_TrackSample> s(40);
  // Values follow the index, so a shifted or swapped sample shows up: sample 39 must have 39 as
  // its last angle and, being odd, Fire 1.
  for (int i = 0; i < 40; i++) s[i] = {{float(i), -float(i), 0.25f}, {0.1f, 0.2f, float(i)}, i & 1};
  const GD_Track tracks[3] = {{0x10002u, "cam.trk", s.data(), 40},
                              {0x40002u, "heli.trk", s.data(), 7},
                              {0u, "", nullptr, 0}};
  std::vector<uint8_t> want;
  GD_write_metatrack(2, "..\\track\\T.mtk", tracks, 3, &want);
  Put("track/T.mtk", want);

  Metatrack *m = LoadMetatrack("..\\track\\T.mtk");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Level, 2u);
  ASSERT_EQ(m->TrackCount, 3);
  EXPECT_STREQ(m->Name, "..\\track\\T.mtk");
  EXPECT_EQ(m->Tracks[1].KindLevel, 0x40002u);
  EXPECT_EQ(m->Tracks[1].Count, 7);
  EXPECT_EQ(m->Tracks[2].Count, 0);
  EXPECT_FLOAT_EQ(m->Tracks[0].Samples[39].Orientation[2], 39.0f);
  EXPECT_EQ(m->Tracks[0].Samples[39].Fire, 1);

  // Saved again under another name, byte for byte the same apart from it.
  std::free(m->Name);
  // SaveMetatrack takes no path; it writes to the file named by Name. The string comes from strdup
  // because the record owns it and it is released with free.
  m->Name = strdup("..\\track\\U.mtk");
  ASSERT_EQ(SaveMetatrack(m), 1);
  want.clear();
  GD_write_metatrack(2, "..\\track\\U.mtk", tracks, 3, &want);
  EXPECT_EQ(Get("track/U.mtk"), want);

  // A single track saved alone is the tools' track file.
  std::free(m->Tracks[1].Name);
  m->Tracks[1].Name = strdup("..\\track\\h.trk");
  // With null as the second argument, the track goes to a file of its own, at the path in its
  // Name.
  ASSERT_EQ(WriteTrack(&m->Tracks[1], nullptr), 1);
  want.clear();
  GD_write_track({0x40002u, "..\\track\\h.trk", s.data(), 7}, &want);
  EXPECT_EQ(Get("track/h.trk"), want);
  // Only the level half counts: 0x40002 matches level 2 whatever its kind. A missing file gives 0,
  // the same as a wrong level.
  EXPECT_EQ(TrackFileIsLevel("..\\track\\h.trk", 2), 1);
  EXPECT_EQ(TrackFileIsLevel("..\\track\\h.trk", 3), 0);
  EXPECT_EQ(TrackFileIsLevel("..\\track\\none.trk", 2), 0);
  MetatrackFree(m);
  // MetatrackFree releases what the record holds but not the record itself, so both calls are
  // needed, in this order.
  std::free(m);
}

TEST_F(Tracks, ZeroTracksLoadAsAnEmptyMetatrack) {
  std::vector<uint8_t> b;
  GD_write_metatrack(0, "E", nullptr, 0, &b);
  Put("track/E.mtk", b);
  Metatrack *m = LoadMetatrack("..\\track\\E.mtk");
  // An empty metatrack is a record with no tracks; null is kept for files that are refused.
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TrackCount, 0);
  MetatrackFree(m);
  std::free(m);
}

TEST_F(Tracks, AppendKeepsTheTracksOwnKindAndReadReplacesIt) {
  std::vector<uint8_t> b;
  GD_write_track({0x80002u, "tank", kOne, 1}, &b);
  Put("track/tank.trk", b);
  Metatrack *m = NewMetatrack(2, 3);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Tracks[1].KindLevel, 2u);
  // Set to a kind other than the file's 0x80002, so the checks can tell which one survives.
  m->Tracks[1].KindLevel = 0x20002u;
  ASSERT_EQ(AppendTrack(&m->Tracks[1], "..\\track\\tank.trk"), 1);
  EXPECT_EQ(m->Tracks[1].KindLevel, 0x20002u);
  // The new track already had three zeroed samples. The file's single sample lands behind them at
  // index 3, which is why its z of -3 is looked for there.
  ASSERT_EQ(m->Tracks[1].Count, 4);
  EXPECT_FLOAT_EQ(m->Tracks[1].Samples[0].Position[0], 0.0f);
  EXPECT_FLOAT_EQ(m->Tracks[1].Samples[3].Position[2], -3.0f);
  // Reading, unlike appending, drops the old samples and takes the kind, name and count from the
  // file.
  ASSERT_EQ(ReadTrack(&m->Tracks[1], "..\\track\\tank.trk"), 1);
  EXPECT_EQ(m->Tracks[1].KindLevel, 0x80002u);
  EXPECT_EQ(m->Tracks[1].Count, 1);
  EXPECT_STREQ(m->Tracks[1].Name, "tank");
  MetatrackFree(m);
  std::free(m);
}

// TrackGrow is called before each store, so the slot at Count exists even when the record starts
// out zeroed. After 31 samples the capacity is 60, so room is added in blocks.
TEST_F(Tracks, GrowthAndSampleIndex) {
  TrackRecord t{};
  for (int i = 0; i < 31; i++) {
    ASSERT_EQ(TrackGrow(&t), 1);
    t.Samples[t.Count++] = TrackSample{};
  }
  EXPECT_EQ(t.Capacity, 60);
  TrackFree(&t);
  struct Case {
    float t;
    int index;
  };
  // The index is t * 32 rounded to the nearest, with halves going up: 0.5 gives 1, 0.001 gives 0
  // and 31.99 gives 32. As t = 1 gives 32, a track used over the full range needs 33 samples.
  const Case cases[] = {{0.0f, 0}, {1.0f / 32.0f, 1}, {31.99f / 32.0f, 32}, {1.0f, 32},
                        {0.5f / 32.0f, 1}, {0.001f / 32.0f, 0}};
  for (const Case &c : cases) EXPECT_EQ(TrackSampleIndex(c.t), c.index) << c.t;
}

// Lengths and counts beyond the file, too many tracks, short files: each
// is refused, and a track read over keeps what it had.
TEST_F(Tracks, LyingFilesAreRefused) {
  std::vector<uint8_t> good;
  GD_write_track({0x10002u, "ab", kOne, 1}, &good);
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  // The lengths are picked to upset arithmetic: 0x7fffffff is the largest signed 32-bit value, and
  // 0xffffffff is -1 when signed. The name with a NUL has sound lengths, but as a C string it
  // would end after "a".
  std::vector<Case> cases = {
      {"empty", {}},
      {"short header", Bytes({1, 0, 0, 0, 2, 0})},
      {"name past the end", Bytes({1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 'a'})},
      {"no count", Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a'})},
      {"samples past the end", Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})},
      {"one sample short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"a NUL inside the name", Bytes({1, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0})},
  };
  TrackRecord t{};
  // TrackParse returns the number of bytes it used, here the whole file. This good track is what
  // the failed reads below must leave alone.
  ASSERT_EQ(TrackParse(&t, good.data(), good.size()), long(good.size()));
  for (const Case &c : cases) {
    Put("track/bad.trk", c.bytes);
    EXPECT_EQ(ReadTrack(&t, "..\\track\\bad.trk"), 0) << c.what;
    EXPECT_EQ(AppendTrack(&t, "..\\track\\bad.trk"), 0) << c.what;
    EXPECT_EQ(t.Count, 1) << c.what;
    EXPECT_STREQ(t.Name, "ab") << c.what;
    // The same bytes as a metatrack's only track.
    std::vector<uint8_t> m = Bytes({2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    // The 12 bytes in front are level 2, an empty name and a count of one track, so the fault lies
    // in the track alone.
    m.insert(m.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(MetatrackParse(m.data(), m.size()), nullptr) << c.what;
  }
  TrackFree(&t);
  // 21 tracks are too many; 20 load.
  std::vector<GD_Track> many(21, GD_Track{0x10002u, "", nullptr, 0});
  std::vector<uint8_t> b;
  GD_write_metatrack(2, "x", many.data(), 21, &b);
  EXPECT_EQ(MetatrackParse(b.data(), b.size()), nullptr);
  b.clear();
  GD_write_metatrack(2, "x", many.data(), 20, &b);
  Metatrack *m = MetatrackParse(b.data(), b.size());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->TrackCount, 20);
  MetatrackFree(m);
  std::free(m);
  // A track count that the bytes cannot hold.
  b = Bytes({2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
  // Even an empty track takes 12 bytes, so three need 36, and 4 are left.
  EXPECT_EQ(MetatrackParse(b.data(), b.size()), nullptr);
  // The metatrack's own name with a NUL inside.
  b = Bytes({2, 0, 0, 0, 2, 0, 0, 0, 'x', 0, 0, 0, 0, 0});
  EXPECT_EQ(MetatrackParse(b.data(), b.size()), nullptr);
  // Byte 9 was the NUL. With it replaced the same bytes load, so nothing else caused the refusal.
  b[9] = 'y';
  m = MetatrackParse(b.data(), b.size());
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->Name, "xy");
  MetatrackFree(m);
  std::free(m);
}

TEST_F(Tracks, LevelFilesStopAtTheFirstGap) {
  std::vector<uint8_t> b;
  GD_write_metatrack(0, "a", nullptr, 0, &b);
  // Number 02 is left out, so 03 must not be loaded and the count is 2. Asking for index 2 then
  // gives null.
  for (const char *n : {"track/PRATRK00.mtk", "track/PRATRK01.mtk", "track/PRATRK03.mtk"}) Put(n, b);
  ASSERT_EQ(LoadLevelMetatracks(0), 1);
  EXPECT_EQ(LevelTable[0].MetatrackCount, 2);
  ASSERT_NE(LevelMetatrack(0, 1), nullptr);
  EXPECT_EQ(LevelMetatrack(0, 2), nullptr);
  // Loading again replaces them.
  ASSERT_EQ(LoadLevelMetatracks(0), 1);
  EXPECT_EQ(LevelTable[0].MetatrackCount, 2);
  // A level without files has none, and that is no failure.
  ASSERT_EQ(LoadLevelMetatracks(1), 1);
  EXPECT_EQ(LevelTable[1].MetatrackCount, 0);
  // A broken second file fails the whole load, and none is kept.
  Put("track/PRATRK01.mtk", Bytes({0, 0, 0, 0, 9, 0, 0, 0}));
  // The second file claims a 9-byte name and ends. The sound first file is dropped too, as is the
  // set loaded before.
  EXPECT_EQ(LoadLevelMetatracks(0), 0);
  EXPECT_EQ(LevelTable[0].MetatrackCount, 0);
  EXPECT_EQ(LevelTable[0].Metatracks, nullptr);
}

TEST_F(Tracks, DemoTourOfPrairie) {
  std::vector<uint8_t> b;
  DD_prairie_tour(&b);
  Put("track/PRATRK00.mtk", b);
  ASSERT_EQ(LoadLevelMetatracks(0), 1);
  ASSERT_EQ(LevelTable[0].MetatrackCount, 1);
  const Metatrack *m = LevelMetatrack(0, 0);
  ASSERT_EQ(m->TrackCount, 2);
  EXPECT_EQ(m->Level, 0u);
  // The level is 0, so the whole word equals the kind.
  EXPECT_EQ(m->Tracks[1].KindLevel, TRACK_KIND_PLAYER);
  EXPECT_EQ(m->Tracks[0].Count, DD_TOUR_SAMPLES);
  EXPECT_EQ(m->Tracks[1].Samples[31].Fire, 1);
  EXPECT_EQ(m->Tracks[1].Samples[30].Fire, 0);
}

int exit_status = 0;
// Stands in for the process exit, so the call under test carries on and returns. The status goes
// into a global because the handler receives nothing else.
void NoExit(int status) { exit_status = status; }

TEST_F(Tracks, MissingTrackDirectoryIsFatal) {
  ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
  ASSERT_EQ(system(("rm -rf '" + dir_.File("track") + "'").c_str()), 0);
  GAME_set_exit(NoExit);
  krv_test::CaptureStreams cap;
  exit_status = 0;
  // A level without files loads with 1, but a missing directory is an error: the exit handler is
  // called with -1 and the message goes to standard output.
  EXPECT_EQ(LoadLevelMetatracks(0), 0);
  cap.Stop();
  GAME_set_exit(nullptr);
  EXPECT_EQ(exit_status, -1);
  EXPECT_NE(cap.Out().find("Error in function LoadCommonJunk."), std::string::npos);
}

}  // namespace
