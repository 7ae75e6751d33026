// The multimedia stand-in: the disc as a directory of WAV tracks behind the
// MCI "cdaudio" strings, and the mixer's lines by profile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ds_output.h"
#include "dsound_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "sox_probe.h"
#include "winmm.h"
#include "winmm_testhooks.h"
#include "wmm_local.h"

namespace {

// Clock ticks in one millisecond, so 1500 * kMs is a second and a half of the fake clock.
constexpr uint64_t kMs = PLAT_CLOCK_FREQUENCY / 1000;

// Each test gets its own scratch directory as the disc, and a fake clock, so that a track's time
// passes by PLAT_clock_advance and not by waiting.
class WmmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS_test_reset();
    WMM_test_reset();
    PLAT_env_set("KROVANE_CD", dir.Path().c_str());
  }
  // The environment outlives a test, so both variables are cleared; otherwise the next test could
  // find the path of this test's directory.
  void TearDown() override {
    WMM_test_reset();
    DS_test_reset();
    PLAT_env_set("KROVANE_CD", nullptr);
    PLAT_env_set("KROVANE_AUDIO_DUMP", nullptr);
  }
  // sox -n <format> trackNN.wav <effects>
  void Tone(int n, const std::string &format, const std::string &effects) {
    // The number takes two digits: 2 gives track02.wav.
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wav", n);
    krv_sox::Run("sox -n " + format + " " + dir.File(name) + " " + effects);
  }
  // Runs one MCI command with room for an 80-byte reply, terminator included; the reply is copied
  // out only when the caller asks for it.
  MCIERROR Send(const std::string &cmd, std::string *reply = nullptr) {
    char buf[80];
    MCIERROR r = mciSendStringA(cmd.c_str(), buf, sizeof buf, nullptr);
    if (reply) *reply = buf;
    return r;
  }
  // Goes through a whole open, set, play and close, and returns the result of play alone. The end
  // is the next track, so Play(2) sends "from 2 to 3" and track 3 must be on the disc too.
  MCIERROR Play(int from) {
    Send("open cdaudio");
    Send("set cdaudio time format tmsf");
    MCIERROR r = Send("play cdaudio from " + std::to_string(from) + " to " + std::to_string(from + 1));
    Send("close cdaudio");
    return r;
  }
  krv_test::FakeClock clock{5000 * kMs};
  krv_test::ScratchDir dir;
};

TEST_F(WmmTest, TracksDataTracksAndTheEndOfTheDisc) {
  // Tracks 2, 3 and 5 have files, which leaves a gap at 4 and makes 5 the last track.
  for (int n : {2, 3, 5}) Tone(n, "-r 8000 -b 16 -c 1", "synth 0.5 sine 300");
  // Tracks 1 and 4 have no file. Track 5 has one, but Play(5) asks for an end at 6, which is past
  // the last track. 6 and 0 are not on the disc at all.
  struct Case {
    int track;
    bool plays;
  } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}, {5, false}, {6, false}, {0, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(Play(c.track) == 0, c.plays) << c.track;
    if (c.plays) {
      // Play has closed the device by now, so this also shows that close leaves the track running.
      EXPECT_EQ(WMM_test_cd_track(), c.track);
    }
  }
  // "from 4 to 5" is inside the disc but 4 has no file: a data track.
  EXPECT_NE(Send("stop cdaudio"), MCIERR_UNRECOGNIZED_COMMAND);
  EXPECT_EQ(WMM_test_cd_track(), 0);
}

TEST_F(WmmTest, NoDiscWhenTheDirectoryIsUnset) {
  Tone(2, "-r 8000 -b 16 -c 1", "synth 0.5 sine 300");
  PLAT_env_set("KROVANE_CD", nullptr);
  EXPECT_NE(Play(2), 0u);
  std::string reply;
  // Track 2 has its file, so this fails for want of a disc and not of a track.
  EXPECT_NE(Send("status cdaudio length track 2", &reply), 0u);
}

TEST_F(WmmTest, PlayNeedsTheTrackTimeFormat) {
  Tone(2, "-r 8000 -b 16 -c 1", "synth 0.5 sine 300");
  Tone(3, "-r 8000 -b 16 -c 1", "synth 0.5 sine 300");
  EXPECT_EQ(Send("open cdaudio"), 0u);
  // Before the format is set to tmsf the numbers do not count as tracks, and the same command that
  // works below is refused.
  EXPECT_EQ(Send("play cdaudio from 2 to 3"), MCIERR_BAD_TIME_FORMAT);
  EXPECT_EQ(Send("set cdaudio time format tmsf"), 0u);
  EXPECT_EQ(Send("PLAY CDAUDIO FROM 2 TO 3"), 0u);
  EXPECT_EQ(Send("play waveaudio from 2 to 3"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(Send("eject cdaudio"), MCIERR_UNRECOGNIZED_COMMAND);
  // Refused commands are logged as well, so six sends give six entries. Each is the text as it was
  // sent, its case kept, then "=" and the result.
  const auto &log = WMM_test_mci_log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "open cdaudio=0");
  EXPECT_EQ(log[3], "PLAY CDAUDIO FROM 2 TO 3=0");
}

TEST_F(WmmTest, LengthReplyInMinutesSecondsAndFrames) {
  // 187.2 seconds are 3 minutes, 7 seconds and 0.2 * 75 = 15 CD frames, hence "03:07:15". The two
  // tracks differ in rate, depth and channels, so the length has to come from each file's own
  // format.
  Tone(1, "-r 4000 -b 8 -c 1", "synth 187.2 sine 200");
  Tone(2, "-r 11025 -b 16 -c 2", "synth 2.0 sine 200");
  std::string reply;
  ASSERT_EQ(Send("status cdaudio length track 1", &reply), 0u);
  EXPECT_EQ(reply, "03:07:15");
  ASSERT_EQ(Send("status cdaudio length track 2", &reply), 0u);
  EXPECT_EQ(reply, "00:02:00");
  EXPECT_EQ(Send("status cdaudio length track 3", &reply), MCIERR_OUTOFRANGE);
  // The reply takes eight characters and a terminator, so four bytes cannot hold it.
  char tiny[4];
  EXPECT_EQ(mciSendStringA("status cdaudio length track 1", tiny, sizeof tiny, nullptr),
            MCIERR_PARAM_OVERFLOW);
}

// A track comes out of the stream as sox reads it, at the CD line's volume;
// the wave-out line does not touch it, and the track stops at its end.
TEST_F(WmmTest, TrackIsHeardAtTheCdLineVolume) {
  Tone(2, "-r 11025 -b 16 -c 1", "synth 1.0 sine 330 vol 0.5");
  // Track 3 only makes "from 2 to 3" a valid range; what is heard is the one second of track 2.
  Tone(3, "-r 11025 -b 16 -c 1", "synth 1.0 sine 330 vol 0.5");
  std::string dump = dir.File("out.wav");
  PLAT_env_set("KROVANE_AUDIO_DUMP", dump.c_str());
  WMM_test_mixer_profile(WMM_MIXER_DEFAULT, 0xFFFF);
  ASSERT_EQ(Play(2), 0u);
  // Half of the CD line's range, set as the game sets it.
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
  // Each call feeds the next: the line found by its type gives dwLineID, the volume control of
  // that line gives dwControlID, and the value is set on that id.
  ASSERT_EQ(mixerGetLineInfoA(WMM_mixer_id(0), &line, MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
  MIXERCONTROLA ctl{};
  MIXERLINECONTROLSA lc{sizeof lc, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, sizeof ctl, &ctl};
  ASSERT_EQ(mixerGetLineControlsA(WMM_mixer_id(0), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE), 0u);
  MIXERCONTROLDETAILS_UNSIGNED v{32768};
  MIXERCONTROLDETAILS det{sizeof det, ctl.dwControlID, 1, 0, 4, &v};
  ASSERT_EQ(mixerSetControlDetails(WMM_mixer_id(0), &det, 0), 0u);
  WMM_test_mixer_profile(WMM_MIXER_DEFAULT, 0xFFFF);  // resets the values...
  // det still holds the control id found before the reset, which stays valid because the profile
  // is the same.
  ASSERT_EQ(mixerSetControlDetails(WMM_mixer_id(0), &det, 0), 0u);  // ...so set once more
  // Half a second longer than the track, which leaves a silent stretch in the dump to measure.
  PLAT_clock_advance(1500 * kMs);
  EXPECT_EQ(WMM_test_cd_track(), 0) << "the track ended";
  // Both layers are reset before sox opens the dump, so that it is not read while still being
  // written.
  WMM_test_reset();
  DS_test_reset();
  double src = krv_sox::Rms(dir.File("track02.wav"));
  // The window from 0.01 to 0.99 seconds keeps clear of the track's two edges. A sine of peak 0.5
  // has an RMS near 0.354, so about 0.177 is expected here, within 3 percent of the source's
  // level.
  double heard = krv_sox::Rms(dump, "trim 0.01 0.98 remix 1");
  double after = krv_sox::Rms(dump, "trim 1.05 0.4 remix 1");
  EXPECT_NEAR(heard, src * 32768.0 / 65535.0, src * 0.03);
  EXPECT_LT(after, 0.0005);
  // The level was taken from the left channel and the pitch is taken from the right, so the mono
  // track must reach both.
  EXPECT_NEAR(krv_sox::Frequency(dump, "trim 0 1 remix 2"), krv_sox::Frequency(dir.File("track02.wav")), 8);
}

// info is the first mixer error met, or 0; value means something only when info is 0.
struct LineProbe {
  MMRESULT info;
  DWORD value;
};

// Reads a line's volume in three calls, each using the id that the one before it found, and stops
// at the first error. A missing device or a line the profile lacks therefore shows in info.
LineProbe ReadLine(UINT dev, DWORD component) {
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = component;
  LineProbe p{mixerGetLineInfoA(WMM_mixer_id(dev), &line, MIXER_GETLINEINFOF_COMPONENTTYPE), 0};
  if (p.info) return p;
  MIXERCONTROLA ctl{};
  MIXERLINECONTROLSA lc{sizeof lc, line.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, sizeof ctl, &ctl};
  p.info = mixerGetLineControlsA(WMM_mixer_id(dev), &lc, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  if (p.info) return p;
  MIXERCONTROLDETAILS_UNSIGNED v{};
  // One channel of four bytes: a single value stands for the whole line.
  MIXERCONTROLDETAILS det{sizeof det, ctl.dwControlID, 1, 0, 4, &v};
  p.info = mixerGetControlDetailsA(WMM_mixer_id(dev), &det, 0);
  p.value = v.dwValue;
  return p;
}

TEST_F(WmmTest, MixerProfiles) {
  struct Case {
    WMM_MixerProfile profile;
    UINT devices;
    bool cd, aux;
  } cases[] = {{WMM_MIXER_DEFAULT, 1, true, false},
               {WMM_MIXER_AUXILIARY, 1, false, true},
               {WMM_MIXER_NONE, 0, false, false},
               {WMM_MIXER_TWO, 2, true, false}};
  for (const Case &c : cases) {
    // The second argument is the volume the lines start with, which the wave-out read below must
    // give back.
    WMM_test_mixer_profile(c.profile, 1234);
    EXPECT_EQ(mixerGetNumDevs(), c.devices);
    for (UINT d = 0; d < c.devices; d++) {
      LineProbe cd = ReadLine(d, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
      LineProbe aux = ReadLine(d, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY);
      LineProbe wave = ReadLine(d, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
      EXPECT_EQ(cd.info == 0, c.cd);
      EXPECT_EQ(aux.info == 0, c.aux);
      EXPECT_EQ(wave.info, 0u);
      EXPECT_EQ(wave.value, 1234u);
    }
    // c.devices is the first index past the end; for the profile without a mixer that is device 0.
    EXPECT_EQ(ReadLine(c.devices, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT).info, MMSYSERR_BADDEVICEID);
  }
}

TEST_F(WmmTest, BadMixerArgumentsAreRefused) {
  MIXERLINEA line{};
  line.cbStruct = sizeof line - 4;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  EXPECT_EQ(mixerGetLineInfoA(WMM_mixer_id(0), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
            MMSYSERR_INVALPARAM);
  // The size is put right first, so that the flag is the only thing wrong with this call.
  line.cbStruct = sizeof line;
  EXPECT_EQ(mixerGetLineInfoA(WMM_mixer_id(0), &line, 0), MMSYSERR_INVALFLAG);
  MIXERCONTROLDETAILS_UNSIGNED v{};
  MIXERCONTROLDETAILS det{sizeof det, 12345, 1, 0, 4, &v};
  EXPECT_EQ(mixerGetControlDetailsA(WMM_mixer_id(0), &det, 0), MIXERR_INVALCONTROL);
  // The control id is still unknown, so this result also shows that the size is checked before the
  // id.
  det.cbDetails = 8;
  EXPECT_EQ(mixerGetControlDetailsA(WMM_mixer_id(0), &det, 0), MMSYSERR_INVALPARAM);
}

// The image is a 12-byte RIFF header, a 24-byte format chunk and an 8-byte data header, so the
// samples start at byte 44. The offsets used below count from the start of this layout.
TEST(WmmWav, ReaderRefusesBrokenImages) {
  // A minimal valid image: 16-bit mono, two frames.
  const uint8_t good[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                          16,  0,   0,   0,   1,  0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                          2,   0,   16,  0,   'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
  WMM_Wav w{};
  ASSERT_EQ(WMM_wav_parse(good, sizeof good, &w), 0);
  // The rate bytes 0x40, 0x1F are little-endian: 0x1F40 is 8000.
  EXPECT_EQ(w.rate, 8000);
  EXPECT_EQ(w.frames, 2u);
  EXPECT_EQ(w.data_offset, 44u);
  // A data length past the end keeps only the frames present.
  uint8_t longer[sizeof good];
  std::memcpy(longer, good, sizeof good);
  // The data length now claims 65535 bytes where four are present, which is still two frames of
  // two bytes.
  longer[40] = 0xFF;
  longer[41] = 0xFF;
  ASSERT_EQ(WMM_wav_parse(longer, sizeof longer, &w), 0);
  EXPECT_EQ(w.frames, 2u);
  // Each row spoils one byte: the RIFF and WAVE tags, a format tag other than PCM's 1, three
  // channels, twelve bits, a block size of 3 that does not fit 16-bit mono, a format chunk of 200
  // bytes that runs past the end, and the data tag.
  struct Case {
    int at;
    uint8_t value;
  } broken[] = {{0, 'X'}, {8, 'X'}, {20, 2}, {22, 3}, {34, 12}, {32, 3}, {16, 200}, {36, 'x'}};
  for (const Case &c : broken) {
    uint8_t b[sizeof good];
    std::memcpy(b, good, sizeof good);
    b[c.at] = c.value;
    EXPECT_EQ(WMM_wav_parse(b, sizeof b, &w), -1) << c.at;
  }
  // Every length below 44 cuts into the headers, so none of them may parse.
  for (size_t n = 0; n < 44; n++) EXPECT_EQ(WMM_wav_parse(good, n, &w), -1) << n;
}

}  // namespace
