// CD music over MCI strings and the mixer's line volumes, on a disc that is
// a directory of sox-made tracks.
#include <cstring>

#include "sound_fixture.h"

int PlayMenuMusic();
float SND_cd_test_parse_length(const char *reply);

namespace {

using snd_test::SoundTest;

// Fixture for the CD tests: the base set-up runs first, then KROVANE_CD names the scratch
// directory as the disc, so the tracks a test makes with Track() are the ones PlayCdTrack finds.
class CdTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    PLAT_env_set("KROVANE_CD", dir.Path().c_str());
    CdEnabled = 1;
  }
  void TearDown() override {
    // Stopped while CdEnabled is still 1: with it at 0, StopCd returns -1 and sends nothing.
    StopCd();
    CdEnabled = 0;
    SoundTest::TearDown();
  }
  void Track(int n, const std::string &format, const std::string &effects) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", n);
    krv_sox::Run("sox -n " + format + " " + dir.File(name) + " " + effects);
  }
  // Counts attempts, not successes: each log line is a command with "=" and its result appended,
  // and only the command's start is compared, so a play that failed counts too.
  int Plays(int track) {
    std::string want = "play cdaudio from " + std::to_string(track) + " to " +
                       std::to_string(track + 1);
    int n = 0;
    for (const std::string &l : WMM_test_mci_log()) n += l.rfind(want, 0) == 0;
    return n;
  }
};

TEST_F(CdTest, TrackIsReplayedWhenItsLengthHasPassed) {
  Track(1, "-r 4000 -b 8 -c 1", "synth 187.2 sine 200");  // "03:07:15"
  Track(2, "-r 4000 -b 8 -c 1", "synth 1 sine 200");
  GameClock = 100.0f;
  ASSERT_EQ(PlayCdTrack(1), 0);
  const auto &log = WMM_test_mci_log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "open cdaudio=0");
  EXPECT_EQ(log[1], "set cdaudio time format tmsf=0");
  EXPECT_EQ(log[2], "play cdaudio from 1 to 2=0");
  EXPECT_EQ(log[3], "status cdaudio length track 1=0");
  EXPECT_EQ(log[4], "close cdaudio=0");
  GameClock = 100.0f + 187.4f;
  UpdateCd();
  EXPECT_EQ(Plays(1), 1);
  GameClock = 100.0f + 187.5f;
  UpdateCd();
  EXPECT_EQ(Plays(1), 2);
  UpdateCd();
  EXPECT_EQ(Plays(1), 2) << "the replay started a new length";
}

// The empty log shows that the refusal comes before the device is even opened; a play that merely
// failed would leave its commands there.
TEST_F(CdTest, NothingIsSentWhileTheCdIsOff) {
  Track(2, "-r 4000 -b 8 -c 1", "synth 1 sine 200");
  CdEnabled = 0;
  EXPECT_EQ(PlayCdTrack(2), -1);
  EXPECT_EQ(StopCd(), -1);
  EXPECT_EQ(UpdateCd(), -1);
  EXPECT_TRUE(WMM_test_mci_log().empty());
}

TEST_F(CdTest, FailedPlayKeepsTheCurrentTrackAndSendsClose) {
  Track(2, "-r 4000 -b 8 -c 1", "synth 1 sine 200");
  Track(3, "-r 4000 -b 8 -c 1", "synth 1 sine 200");
  EXPECT_EQ(PlayCdTrack(1), -1) << "track 1 is the data track";
  EXPECT_EQ(PlayCdTrack(3), -1) << "past the last track";
  const auto &log = WMM_test_mci_log();
  EXPECT_EQ(log.back(), "close cdaudio=0");
  // The length is asked for only after a play that worked, so neither failed attempt may leave a
  // status command.
  for (const std::string &l : log) EXPECT_EQ(l.find("status"), std::string::npos);
}

// Track 7 is the last on this disc, so a play "to 8" has no end to name and fails, as in the test
// above. That one attempt is still logged, and track 2 is what ends up playing.
TEST_F(CdTest, MenuMusicFallsBackToTrackTwo) {
  for (int n = 2; n <= 7; n++) Track(n, "-r 4000 -b 8 -c 1", "synth 1 sine 200");
  EXPECT_EQ(PlayMenuMusic(), 0);
  EXPECT_EQ(Plays(7), 1);
  EXPECT_EQ(Plays(2), 1);
  EXPECT_EQ(WMM_test_cd_track(), 2);
}

// Minutes and seconds need two digits each, so "3:07" is refused while "00:00" gives 0.5. A
// refused reply yields a huge length instead of an error code, which the elapsed time does not
// reach.
TEST_F(CdTest, LengthRepliesThatAreNotMinutesAndSecondsGiveNoReplay) {
  struct Case {
    const char *reply;
    float seconds;  // < 0: no replay
  } cases[] = {{"03:07:15", 187.5f}, {"00:00", 0.5f}, {"59:59:74", 3599.5f},
               {"-1:00", -1},        {"3:07", -1},     {"", -1},
               {"ab:cd", -1},        {"0307", -1}};
  for (const Case &c : cases) {
    float s = SND_cd_test_parse_length(c.reply);
    if (c.seconds < 0) {
      EXPECT_GT(s, 1e30f) << c.reply;
    } else {
      EXPECT_EQ(s, c.seconds) << c.reply;
    }
  }
}

// The second argument picks the direction: 0 sets the volume, 1 reads it back and ignores the
// first. The wave line must stay at the profile's initial 0.
TEST_F(CdTest, TheAuxiliaryLineTakesTheMusicVolume) {
  WMM_test_mixer_profile(WMM_MIXER_AUXILIARY, 0);
  CdLineVolume(5 * 6553, 0);
  EXPECT_EQ(WMM_test_control_value(0, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY), 5 * 6553);
  EXPECT_EQ(CdLineVolume(0, 1), 5 * 6553);
  EXPECT_EQ(WMM_test_control_value(0, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), 0);
}

TEST_F(CdTest, LineVolumesOverDevices) {
  WMM_test_mixer_profile(WMM_MIXER_TWO, 100);
  EXPECT_EQ(WaveLineVolume(65535, 0), 65535);
  // A set reaches the wave line of both devices and leaves their CD lines at the initial 100.
  for (UINT d = 0; d < 2; d++) {
    EXPECT_EQ(WMM_test_control_value(d, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), 65535);
    EXPECT_EQ(WMM_test_control_value(d, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC), 100);
  }
  EXPECT_EQ(WaveLineVolume(0, 1), 65535);
  EXPECT_EQ(CdLineVolume(0, 1), 100);
  // Without a mixer both directions return 0, so a set reports 0 rather than the 1234 asked for.
  WMM_test_mixer_profile(WMM_MIXER_NONE);
  EXPECT_EQ(CdLineVolume(0, 1), 0);
  EXPECT_EQ(WaveLineVolume(1234, 0), 0);
}

// A track is heard at the CD line's volume, DirectSound's sounds at the
// wave line's.
TEST_F(CdTest, TrackIsHeardAtTheCdLineVolume) {
  // The volume 2 * 6553 of 65535 is about 0.2, so the dump should have a fifth of the source's
  // RMS. The tolerance is 3% of the source level, or about 15% of the expected one.
  Track(2, "-r 22050 -b 16 -c 2", "synth 1 sine 300 vol 0.5");
  Track(3, "-r 22050 -b 16 -c 2", "synth 1 sine 300 vol 0.5");
  std::string dump = dir.File("dump.wav");
  PLAT_env_set("KROVANE_AUDIO_DUMP", dump.c_str());
  CdLineVolume(2 * 6553, 0);
  ASSERT_EQ(PlayCdTrack(2), 0);
  PLAT_clock_advance(PLAT_CLOCK_FREQUENCY);
  DS_test_reset();
  double src = krv_sox::Rms(dir.File("track02.wav"), "remix 1");
  double heard = krv_sox::Rms(dump, "trim 0.05 0.9 remix 1");
  EXPECT_NEAR(heard, src * 2 * 6553 / 65535.0, src * 0.03);
}

}  // namespace
