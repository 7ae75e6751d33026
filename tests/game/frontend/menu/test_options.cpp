// options.dat: the defaults against our writer's bytes, a byte-exact round
// trip, the screen mode and unlock rules, hostile bytes and a failed save.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fe_menu_public.h"
#include "fe_public.h"
#include "gd_options.h"
#include "krv_testing.h"
#include "svc_public.h"

namespace {

// Runs each test with the working directory set to a scratch "run" directory, beside a "junk"
// directory that holds options.dat. Tests plant bytes with WriteFile, call LoadOptions or
// OptionsFile, then look at the globals, at Encoded or at ReadFile. The option state is global, so
// it is reset on both sides of each test.
class Options : public ::testing::Test {
 protected:
  // The old directory is saved before chdir, because TearDown needs it. The two .keep files are
  // written so that both directories exist: "run" for chdir, "junk" for a save in a test that
  // never calls WriteFile.
  void SetUp() override {
    ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
    dir_.Write("run/.keep", "");
    dir_.Write("junk/.keep", "");
    ASSERT_EQ(chdir(dir_.File("run").c_str()), 0);
    KeyHandlerTestReset();
    OPT_test_reset();
  }
  // The process leaves the scratch directory here, while dir_ still exists, since members are
  // destroyed only after TearDown.
  void TearDown() override {
    OPT_test_reset();
    ASSERT_EQ(chdir(saved_), 0);
  }
  void WriteFile(const std::vector<uint8_t> &bytes) {
    dir_.Write("junk/options.dat", std::string(bytes.begin(), bytes.end()));
  }
  // A file that can't be opened yields an empty vector, so a missing save shows up as a size or
  // content mismatch.
  std::vector<uint8_t> ReadFile() {
    std::ifstream f(dir_.File("junk/options.dat"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
  }
  // Encodes the options now in memory without touching the disk, so a test can compare a whole
  // loaded state with a file image.
  std::vector<uint8_t> Encoded() {
    std::vector<uint8_t> v(OPT_FILE_BYTES);
    OptionsEncode(v.data());
    return v;
  }
  krv_test::ScratchDir dir_;
  char saved_[4096];
};

// Our writer against literal bytes first: the block's start, profile 2's
// first bindings and dead zones, and the mask.
TEST(OptionsWriter, LiteralBytes) {
  std::vector<uint8_t> v;
  GD_write_options(&v);
  // 184 bytes of options, five control profiles of 172 bytes and a 4-byte mask: 184 + 860 + 4 =
  // 1048.
  ASSERT_EQ(v.size(), 1048u);
  const uint8_t head[] = {0, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19,
                          0, 0,  0,  6,  5,  5,  3,  1,  0,  1,  2,  3,  4,  5,  6,  0};
  EXPECT_EQ(std::memcmp(v.data(), head, sizeof head), 0);
  const uint8_t tail[] = {0, 0, 0, 1, 6, 1, 0, 0, 0, 0, 1};  // 173..183
  EXPECT_EQ(std::memcmp(v.data() + 173, tail, sizeof tail), 0);
  const uint8_t *p2 = v.data() + 184 + 2 * 172;
  // One kind byte for each of 21 slots, then three padding bytes that align the 32-bit values
  // starting at offset 24.
  const uint8_t kinds[] = {4, 4, 4, 4, 6, 6, 4, 4, 4, 4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p2, kinds, sizeof kinds), 0);
  // Little-endian 32-bit values of slots 0 to 2: 6, 0 and 8... stored low byte first.
  const uint8_t values[] = {6, 0, 0, 0, 5, 0, 0, 0, 8, 0, 0, 0};
  EXPECT_EQ(std::memcmp(p2 + 24, values, sizeof values), 0);
  EXPECT_EQ(p2[108], 8);
  EXPECT_EQ(p2[109], 8);
  EXPECT_EQ(p2[110], 1);
  const uint8_t *p4 = v.data() + 184 + 4 * 172;
  // ASSERT stops at the first nonzero byte instead of reporting up to 172 of them.
  for (int i = 0; i < 172; i++) ASSERT_EQ(p4[i], 0) << i;
  const uint8_t mask[] = {0x21, 0x21, 0x21, 0};
  EXPECT_EQ(std::memcmp(v.data() + 1044, mask, 4), 0);
}

TEST_F(Options, DefaultsEqualTheWritersBytes) {
  BuildBindingLabels();
  std::vector<uint8_t> ours;
  GD_write_options(&ours);
  // The writer is pinned to literal bytes above, so it can serve here as an independent reference
  // for the game's own defaults.
  EXPECT_EQ(Encoded(), ours);
  EXPECT_STREQ(BindingLabel(0), "?");
}

TEST_F(Options, MissingFileKeepsDefaultsAndSetsFirstRun) {
  BuildBindingLabels();
  LoadOptions();
  EXPECT_EQ(OptionBlock[OPT_FIRST_RUN], 1);
  EXPECT_EQ(GetScreenMode(), 1);
  EXPECT_EQ(GetMusicVolume(), 5);
}

TEST_F(Options, RoundTripIsByteExact) {
  std::vector<uint8_t> v;
  GD_write_options(&v);
  // The bytes changed here differ from the defaults, so a loader that dropped them and a saver
  // that wrote defaults back would both be caught.
  GD_options_set(&v, 0, 0x7f);    // reserved bytes travel unchanged
  GD_options_set(&v, 179, 0x55);
  GD_options_set(&v, OPT_MUSIC, 9);
  GD_options_set(&v, OPT_PROFILE, 2);
  GD_options_set(&v, OPT_TRACK_SET, 3);
  v[184 + 171] = 0xAB;  // a profile's trailing byte
  v[184 + 21] = 0xCD;   // and its padding
  v[1047] = 0x80;       // the mask's high byte
  WriteFile(v);
  LoadOptions();
  EXPECT_EQ(ControlProfileInUse, 2);
  EXPECT_EQ(GetMusicVolume(), 9);
  ASSERT_EQ(OptionsFile(), 0);
  EXPECT_EQ(ReadFile(), v);
}

TEST_F(Options, ScreenModeZeroSetsTheLowResolutionFlag) {
  std::vector<uint8_t> v;
  GD_write_options(&v);
  GD_options_set(&v, OPT_SCREEN_MODE, 0);
  WriteFile(v);
  // Checked before the load, so the 1 below can only come from reading the file.
  EXPECT_EQ(LowResolution, 0);
  LoadOptions();
  EXPECT_EQ(LowResolution, 1);
  EXPECT_EQ(OptionScreenModeZeroRead, 1);
}

TEST_F(Options, MaskSavedWhileAllLevelsAreUnlockedIsTheOneBefore) {
  BuildBindingLabels();
  UnlockMask = 0x232323;
  OptionsUnlockAll();
  EXPECT_EQ(UnlockMaskInUse(), OPT_ALL_LEVELS_MASK);
  EXPECT_EQ(UnlockMask, 0x232323u);
  // If this call stored the mask in use, the save would hold the all-levels mask instead of
  // 0x232323.
  OptionsUnlockAll();  // a second unlock keeps the first mask aside
  ASSERT_EQ(OptionsFile(), 0);
  std::vector<uint8_t> f = ReadFile();
  ASSERT_EQ(f.size(), 1048u);
  EXPECT_EQ(f[1044], 0x23);
  EXPECT_EQ(f[1045], 0x23);
  EXPECT_EQ(f[1046], 0x23);
}

TEST_F(Options, HostileBytesTakeTheirDefaults) {
  struct Case {
    int offset, value, expect;
  } cases[] = {
      {1, 20, 19},     {15, -1, 19},  {16, 20, 0},    {20, 11, 5},    {21, -5, 5},
      {22, 5, 3},      {22, 127, 3},  {23, 5, 1},     {24, 5, 0},     {24, -128, 0},
      {25, 99, 1},     {100, -1, 0},  {175, 5, 0},    {176, 3, 1},    {176, -1, 1},
      {177, 7, 6},     {178, 5, 1},   {178, -2, 1},   {182, 2, 0},    {183, 2, 1},
  };
  for (const Case &c : cases) {
    // Without a reset, values loaded by the previous case could carry over into this one.
    OPT_test_reset();
    std::vector<uint8_t> v;
    GD_write_options(&v);
    GD_options_set(&v, c.offset, c.value);
    GD_options_set(&v, 0, 0x11);  // a byte without a range stays as read
    WriteFile(v);
    LoadOptions();
    EXPECT_EQ(OptionBlock[c.offset], c.expect) << "byte " << c.offset << " = " << c.value;
    EXPECT_EQ(OptionBlock[0], 0x11);
  }
}

TEST_F(Options, HostileBindingsTakeTheSlotsDefaults) {
  struct Case {
    int profile, slot, kind, value;
  } cases[] = {
      {0, 0, 8, 1},      // no such kind
      {0, 1, 1, 0},      // key code 0
      {0, 2, 1, 170},    // past the key table
      {2, 0, 4, 13},     // axis direction 13
      {2, 4, 6, 3},      // hat between directions
      {1, 10, 2, 32},    // button 32
      {3, 1, 5, 0},      // axis direction 0
  };
  for (const Case &c : cases) {
    OPT_test_reset();
    std::vector<uint8_t> v;
    GD_write_options(&v);
    std::vector<uint8_t> defaults = v;
    uint8_t *r = v.data() + 184 + c.profile * 172;
    r[c.slot] = uint8_t(c.kind);
    // Stores the value low byte first. For profile 2, slot 4 the record starts at 528, so the kind
    // is at 532, the value at 568 to 571, the dead zone at 640 and the sensitivity at 682.
    for (int k = 0; k < 4; k++) r[24 + 4 * c.slot + k] = uint8_t(uint32_t(c.value) >> (8 * k));
    r[108 + c.slot] = 10;  // dead zone past 9
    r[150 + c.slot] = 200;  // sensitivity past 9
    WriteFile(v);
    LoadOptions();
    // Comparing the full image shows both that the damaged slot went back to its defaults and that
    // no other slot changed.
    EXPECT_EQ(Encoded(), defaults) << "profile " << c.profile << " slot " << c.slot;
  }
}

TEST_F(Options, ShortFileLeavesTheUnreadBytes) {
  BuildBindingLabels();
  std::vector<uint8_t> v;
  GD_write_options(&v);
  v[OPT_MUSIC] = 2;
  // The cut keeps the music byte but drops the sound switch, the profiles and the mask.
  v.resize(100);
  WriteFile(v);
  // Set to 0, unlike the default, so that a loader which refilled the unread part with defaults
  // would fail the check below.
  OptionBlock[OPT_SOUND_ON] = 0;
  LoadOptions();
  EXPECT_EQ(GetMusicVolume(), 2);
  EXPECT_EQ(GetSoundOn(), 0);  // beyond the file's end: as it was
  EXPECT_EQ(UnlockMask, OPT_DEFAULT_MASK);
}

TEST_F(Options, FailedSaveKeepsTheOldFile) {
  std::vector<uint8_t> v;
  GD_write_options(&v);
  GD_options_set(&v, OPT_MUSIC, 7);
  WriteFile(v);
  LoadOptions();
  OptionBlock[OPT_MUSIC] = 1;
  // Makes just the next save fail; the second OptionsFile call succeeds without being rearmed.
  OPT_test_fail_save(1);
  EXPECT_EQ(OptionsFile(), -1);
  EXPECT_EQ(ReadFile(), v);
  EXPECT_EQ(OptionsFile(), 0);
  // The failed save left the block in memory alone, so the retry writes the 1 set above.
  EXPECT_EQ(ReadFile()[OPT_MUSIC], 1);
}

TEST_F(Options, AccessorsAndScreenSizes) {
  BuildBindingLabels();
  EXPECT_FLOAT_EQ(GetForceLevel(), 1.0f);
  SetForceLevel(0.0f);
  // The stored byte runs on a different scale from the float: a level of 0.0 is kept as 3.
  EXPECT_EQ(OptionBlock[OPT_FORCE], 3);
  EXPECT_FLOAT_EQ(GetForceLevel(), 0.0f);
  EXPECT_EQ(CdTrackForLevel(0), 2);
  EXPECT_EQ(CdTrackForLevel(4), 6);
  OptionBlock[OPT_TRACK_SET] = 1;
  // The track set shifts the numbering: level 0 plays track 2 with the default set and track 1
  // with set 1.
  EXPECT_EQ(CdTrackForLevel(0), 1);
  int w = -1, h = -1;
  const int sizes[5][2] = {{320, 200}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  for (int m = 0; m < 5; m++) {
    ASSERT_EQ(ScreenModeSize(m, &w, &h), 1);
    EXPECT_EQ(w, sizes[m][0]);
    EXPECT_EQ(h, sizes[m][1]);
  }
  // Puts the sentinels back, since the loop left 1280 and 1024; a refused mode must leave the
  // width untouched.
  w = h = -1;
  EXPECT_EQ(ScreenModeSize(5, &w, &h), 0);
  EXPECT_EQ(w, -1);
}

}  // namespace
