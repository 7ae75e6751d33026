// The demo tree's sound: its banks read by the game's own bank reader and
// played, and its CD tracks found by the disc's MCI strings and measured by sox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dd_public.h"
#include "dsound_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "svc_public.h"
#include "svc_sound_local.h"
#include "winmm.h"
#include "winmm_testhooks.h"

namespace {

// The demo tree written to a scratch folder, the game's sound started in
// its working folder; each test loads the banks it reads.
class DemoSound : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DD_write_tree(root_.Path().c_str()), 0);
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(root_.File("run").c_str()), 0);
    DS_test_reset();
    SoundEnabled = 1;
    ASSERT_EQ(SoundInit(), 0);
  }
  void TearDown() override {
    UnloadSoundBanks(7);
    SoundShutdown();
    DS_test_reset();
    ASSERT_EQ(chdir(cwd_), 0);
  }
  // Each name starts a voice (stopped again unless `keep`).
  void ExpectEachPlays(const std::vector<const char *> &names, bool keep = false) {
    const float at[3] = {0, 0, 0};
    for (const char *name : names) {
      const int voice = PlaySoundAt(name, at, 1);
      EXPECT_GE(voice, 0) << name;
      if (voice >= 0 && !keep) StopVoice(voice);
    }
  }
  krv_test::ScratchDir root_;
  char cwd_[PATH_MAX];
};

TEST_F(DemoSound, BanksLoadAndEveryNamePlays) {
  EXPECT_EQ(LoadSoundBank("..\\junk\\junk.s97", 2, 1), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\load.s97", 2, 0), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\eastern.s97", 2, 0), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\multipla.s97", 4, 1), 1);
  ExpectEachPlays({"WATDOWN2", "WATUP2", "TRANSIT", "BUOY", "MENUMOVE", "MENUSEL", "JUSTTESTING",
                   "GONG", "KILL3", "LOCKED", "H0"},
                  true);
}

// What every level plays from the common banks: the weapons and their
// hits, the explosions, the player's knocks and death, the units' engines,
// the HUD's warnings, the loading engine and the front end's screens. A
// name missing from the banks plays nothing: a fight without a gun's sound.
TEST_F(DemoSound, CommonBanksHoldWhatEveryLevelPlays) {
  EXPECT_EQ(LoadSoundBank("..\\junk\\junk.s97", 2, 1), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\load.s97", 2, 0), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\eastern.s97", 2, 0), 1);
  ExpectEachPlays({"MGUN02", "MGUN03", "MORTAR2", "MISSIL05", "TORPEDO", "LASER", "LASERHIT",
                   "EXP01", "EXP09", "WATEXP", "SUBBOOM", "CRASH00", "FRICTION", "WATCHOC2", "ELEC00", "DIE1",
                   "DIE00", "DIE13", "TANK", "HELICO00", "PLANE11", "MECA10", "RING2", "MECA00",
                   "BALL", "BALL2", "TARGET00", "CLOCK", "MISSION", "THUNDER", "ENGINE01",
                   "ENGINE02", "ENGINE03", "MENU1", "MENU2", "MENU3", "SELECT", "BEEP0", "BANKO",
                   "CLICK1", "CLICK2", "CLICK4", "HOF08"});
}

// What each level plays by name, from its own banks (group 1) and the
// common ones: its machines, ambiences and hints, and the results screen's
// voice line after it (the level's banks stay loaded until the next level).
// A name missing from the banks plays nothing: the level is silent there.
struct LevelSounds {
  const char *bank, *hints;  // hints: none for a level without a hint bank
  std::vector<const char *> played;
};

const LevelSounds kLevelSounds[] = {
    {"..\\prairie\\prairie.s97", "..\\prairie\\pra_hint.s97",
     {"BARN00", "BIRD03", "WATER04", "INTEL0", "MMX", "THUNDER", "CORBAC", "ROOSTER",
      "TRAIN00", "BUOY", "HIN000", "HIN001", "HIN003", "HIN004"}},
    {"..\\tunnel\\tunnel.s97", "..\\tunnel\\tun_hint.s97",
     {"DOPLER7", "DOPLER4", "MAGMA", "FAN", "DOOR1", "DOOR_END", "DOOR_EN2", "CRACK", "CRANE",
      "GEAR", "EOL0", "EOL", "BIGBOOM", "BOOST", "BOOST1", "BOOSTOFF", "LAVA", "IN", "BEAM",
      "PISTON", "PISTON0", "SPRAY", "LASER", "BUOY", "JUSTTESTING", "HIN005", "HIN006",
      "HIN007", "HIN008", "HIN009", "HIN010", "HIN011", "HIN012"}},
    {"..\\canyon\\canyon.s97", "..\\canyon\\can_hint.s97",
     {"DOOR1", "DOOR_END", "GLASBRK", "ALARM", "BURNER", "HIN010", "HIN019"}},
    {"..\\chicago\\chicago.s97", "..\\chicago\\chi_hint.s97",
     {"WIND", "FIRE", "THUNDER1", "THUNDER2", "TRAIN", "SIREN2", "PLANE", "BUOY", "HIN022"}},
    {"..\\water\\water.s97", "..\\water\\wat_hint.s97",
     {"WIND", "RADAR", "CLAPOTIS", "GUNROTAT", "SHILD", "SHILDHIT", "SPLASH", "ALARM", "SIREN",
      "PUMP", "RIG0", "CRACK3", "SINK2", "WATCHOC2", "WATEXP", "WATER", "CURRENT", "QUITE",
      "BUOY", "JUSTTESTING", "HIN023", "HIN024", "HIN025", "HIN026", "HIN027", "HIN028",
      "HIN029", "HIN031", "HIN032", "HIN033", "HIN034", "HIN036", "HIN038", "HIN039",
      "HIN040"}},
    {"..\\falls\\falls.s97", nullptr, {"WATERFAL"}},
};

TEST_F(DemoSound, EachLevelsBanksHoldWhatTheLevelPlays) {
  EXPECT_EQ(LoadSoundBank("..\\junk\\junk.s97", 2, 1), 1);
  EXPECT_EQ(LoadSoundBank("..\\junk\\eastern.s97", 2, 0), 1);
  for (const LevelSounds &level : kLevelSounds) {
    SCOPED_TRACE(level.bank);
    EXPECT_EQ(LoadSoundBank(level.bank, 1, 1), 1);
    if (level.hints) {
      EXPECT_EQ(LoadSoundBank(level.hints, 1, 0), 1);
    }
    ExpectEachPlays(level.played);
    UnloadSoundBanks(1);
  }
}

TEST_F(DemoSound, DiscHoldsTracksTwoToEight) {
  PLAT_env_set("KROVANE_CD", root_.File("cd").c_str());
  WMM_test_reset();
  char reply[80];
  ASSERT_EQ(mciSendStringA("set cdaudio time format tmsf", reply, sizeof reply, nullptr), 0u);
  EXPECT_NE(mciSendStringA("play cdaudio from 1 to 2", reply, sizeof reply, nullptr), 0u);
  EXPECT_EQ(mciSendStringA("play cdaudio from 7 to 8", reply, sizeof reply, nullptr), 0u);
  EXPECT_NE(mciSendStringA("play cdaudio from 8 to 9", reply, sizeof reply, nullptr), 0u);
  ASSERT_EQ(mciSendStringA("status cdaudio length track 2", reply, sizeof reply, nullptr), 0u);
  EXPECT_STREQ(reply, "00:48:00");  // a level's track, replayed on the game's clock
  // The menus hold that clock and play their track once: it lasts minutes.
  ASSERT_EQ(mciSendStringA("status cdaudio length track 7", reply, sizeof reply, nullptr), 0u);
  EXPECT_EQ(std::string(reply).substr(0, 6), "04:00:");
  WMM_test_reset();
  PLAT_env_set("KROVANE_CD", nullptr);
}

// What sox's `stats` says of a track after some effects, by label ("Pk lev
// dB", "RMS lev dB", "RMS Pk dB", "RMS Tr dB").
std::map<std::string, double> SoxStats(const std::string &path, const std::string &effects) {
  std::map<std::string, double> v;
  FILE *p = popen(("sox '" + path + "' -n " + effects + " stats 2>&1").c_str(), "r");
  if (!p) return v;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream words(line);
    std::string label, w;
    double value = 0;
    while (words >> w) {
      std::istringstream number(w);
      if (number >> value && number.eof() && !label.empty()) {
        v[label] = value;
        break;
      }
      label += (label.empty() ? "" : " ") + w;
    }
  }
  pclose(p);
  return v;
}

bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// The CD's tracks as sox measures them: each has a bass (below 200 Hz), a
// melody (400 Hz to 2 kHz) and percussion above 4 kHz, struck rather than
// held (the loudest fiftieth of a second of that band at least 20 dB above
// its quietest); and every sample stays well below full scale.
TEST_F(DemoSound, EachTrackHasABassAMelodyAndPercussionBelowFullScale) {
  if (!HaveSox()) {
    if (std::getenv("CI")) FAIL() << "sox is needed to measure the tracks";
    GTEST_SKIP() << "sox is not installed";
  }
  for (int n = 2; n <= 8; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "cd/track%02d.wav", n);
    SCOPED_TRACE(name);
    const std::string path = root_.File(name);
    std::map<std::string, double> all = SoxStats(path, ""), bass = SoxStats(path, "sinc -200"),
                                  melody = SoxStats(path, "sinc 400-2000"), drums = SoxStats(path, "sinc 4000");
    ASSERT_TRUE(all.count("Pk lev dB") && bass.count("RMS lev dB") && melody.count("RMS lev dB") &&
                drums.count("RMS Pk dB") && drums.count("RMS Tr dB"));
    EXPECT_LT(all["Pk lev dB"], -3.0);
    EXPECT_GT(all["RMS lev dB"], -26.0) << "too soft to be heard beside the game";
    EXPECT_GT(bass["RMS lev dB"], -32.0);
    EXPECT_GT(melody["RMS lev dB"], -34.0);
    EXPECT_GT(drums["RMS lev dB"], -45.0);
    EXPECT_GT(drums["RMS Pk dB"] - drums["RMS Tr dB"], 20.0);
  }
}

// The share of each pitch class (C, C#, ... B) in the first 20 s of a
// track, from the equal-tempered notes of 65 Hz to 1 kHz.
std::vector<double> PitchClasses(const std::string &path) {
  std::vector<double> classes(12, 0.0);
  FILE *p = popen(("sox '" + path + "' -t raw -e signed -b 16 -c 1 -r 22050 - trim 0 20 2>/dev/null").c_str(), "r");
  if (!p) return classes;
  std::vector<int16_t> samples(22050 * 20);
  samples.resize(std::fread(samples.data(), sizeof(int16_t), samples.size(), p));
  pclose(p);
  for (int midi = 36; midi <= 83; midi++) {
    const double w = 2 * M_PI * 440.0 * std::pow(2.0, (midi - 69) / 12.0) / 22050.0, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (int16_t v : samples) {
      const double next = v + c * a - b;
      b = a;
      a = next;
    }
    classes[size_t(midi % 12)] += a * a + b * b - c * a * b;
  }
  double total = 0;
  for (double v : classes) total += v;
  for (double &v : classes) v = total > 0 ? v / total : 0;
  return classes;
}

// Each track is a piece of its own: its notes are not another track's
// (between any two tracks, the differences of the twelve pitch classes'
// shares add up to more than 0.6: at least 0.3 of the whole lies elsewhere).
TEST_F(DemoSound, EachTrackHasAKeyOfItsOwn) {
  if (!HaveSox()) {
    if (std::getenv("CI")) FAIL() << "sox is needed to read the tracks";
    GTEST_SKIP() << "sox is not installed";
  }
  std::vector<std::vector<double>> tracks;
  for (int n = 2; n <= 8; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "cd/track%02d.wav", n);
    tracks.push_back(PitchClasses(root_.File(name)));
  }
  for (size_t i = 0; i < tracks.size(); i++)
    for (size_t j = i + 1; j < tracks.size(); j++) {
      double apart = 0;
      for (int k = 0; k < 12; k++) apart += std::fabs(tracks[i][k] - tracks[j][k]);
      EXPECT_GT(apart, 0.6) << "tracks " << i + 2 << " and " << j + 2;
    }
}

}  // namespace
