// Sound banks and voices: reading banks eagerly and lazily, their broken
// forms, unloading, the voice table and the play operations.
#include <cstring>

#include "sound_fixture.h"

namespace {

using snd_test::Sound;
using snd_test::SoundTest;

// The part before the bar is the sox format, the rest its effects; SoxWave splits there. Half a
// second at 22050 Hz is 11025 mono samples of 2 bytes, the 11025 * 2 that later tests expect as
// data_length.
const char *kTone = "-r 22050 -b 16 -c 1|synth 0.5 sine 440";
const char *kTone8 = "-r 11025 -b 8 -c 2|synth 0.25 sine 660";

class SoundBankTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Each test starts with the module running and no banks loaded; the base TearDown shuts it
    // down again.
    ASSERT_EQ(SoundInit(), 0);
  }
};

TEST_F(SoundBankTest, EagerAndLazyBanksGiveTheSoundsSoxMade) {
  std::string path = Bank("a.s97", {{"ABCDEFGH.WAV", kTone}, {"MGUN02.WAV", kTone8}});
  // Both modes go through the same steps and must give the same sound; only the lazy flag differs.
  // The unload at the end of each round lets the second load start from an empty bank list.
  for (int eager : {1, 0}) {
    ASSERT_EQ(LoadSoundBank(path.c_str(), 2, eager), 1);
    char bank_path[128] = {};
    SoundEntry *e = FindSound("ABCDEFGH", bank_path);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(bank_path, path.c_str());
    EXPECT_EQ(e->lazy, eager ? 0 : 1);
    // Played before data_length is checked, because a lazy sound's WAVE is read only when it is
    // played. The temporary vector lives until the end of this statement, so its pointer is good
    // for the call only.
    int v = PlaySoundAt("MGUN02", std::vector<float>{0, 0, 0}.data(), 5);
    ASSERT_GE(v, 0);
    SoundEntry *m = FindSound("MGUN02", nullptr);
    // sox's own count of the samples: 0.25 s at 11025 Hz, 2 channels, 1 byte.
    EXPECT_EQ(m->data_length, 2756 * 2);
    EXPECT_EQ(Voices[v].frequency, 11025);
    // Names are matched whole and without their extension: a prefix of "MGUN02" finds nothing.
    EXPECT_EQ(FindSound("MGUN0", nullptr), nullptr);
    StartVoice(v, 0);
    UnloadSoundBanks(2);
    EXPECT_EQ(SoundBankCount, 0);
  }
}

// Builds a bank by hand from one WAVE image and a 14-byte name field.
std::vector<uint8_t> OneSoundBank(const char *field, size_t field_len, const std::vector<uint8_t> &wave) {
  // A table of one little-endian 32-bit offset. The value 4 is both where the first sound starts
  // and the size of the table itself.
  std::vector<uint8_t> b = {4, 0, 0, 0};
  for (size_t i = 0; i < field_len; i++) b.push_back(uint8_t(field[i]));
  b.insert(b.end(), wave.begin(), wave.end());
  return b;
}

TEST_F(SoundBankTest, BrokenBanksFailBeforeAnythingIsAllocated) {
  std::vector<uint8_t> wave;
  const uint8_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  GD_write_wave(1, 22050, 16, pcm, 8, &wave);
  // The length is passed explicitly because the field is padded with zero bytes: 8 characters and
  // 6 zeros make 14.
  std::vector<uint8_t> good = OneSoundBank("GOOD.WAV\0\0\0\0\0\0", 14, wave);
  // Each case breaks one rule of the directory: the file must hold at least one 4-byte offset, the
  // first offset must not be 0, offsets must not fall (8, then 4) or pass the end (0x40 in 8
  // bytes, 99 in 22), and a sound needs its full 14-byte name field, where the last case has 5
  // bytes.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {4, 0, 0}},
      {"first offset 0", {0, 0, 0, 0, 1, 2, 3, 4}},
      {"first offset past the end", {0x40, 0, 0, 0, 1, 2, 3, 4}},
      {"offsets fall", {8, 0, 0, 0, 4, 0, 0, 0, 'A', '.', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"offset past the end", {8, 0, 0, 0, 99, 0, 0, 0, 'A', '.', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"shorter than its name field", {4, 0, 0, 0, 'A', '.', 'W', 0, 0}},
  };
  for (const Case &c : cases) {
    std::string path = Write("bad.s97", c.bytes);
    EXPECT_EQ(LoadSoundBank(path.c_str(), 1, 1), 0) << c.what;
    EXPECT_EQ(LoadSoundBank(path.c_str(), 1, 0), 0) << c.what;
    // A bad directory leaves no bank record behind in either mode, unlike a bad sound in a
    // readable directory, which the next test covers.
    EXPECT_EQ(SoundBankCount, 0) << c.what;
  }
  std::string path = Write("good.s97", good);
  EXPECT_EQ(LoadSoundBank(path.c_str(), 1, 1), 1);
  EXPECT_EQ(LoadSoundBank((std::string(128, 'x')).c_str(), 1, 1), 0) << "path over 127";
}

TEST_F(SoundBankTest, SoundsThatCannotBeReadFailTheBankButItStays) {
  std::vector<uint8_t> wave;
  const uint8_t pcm[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  GD_write_wave(1, 22050, 16, pcm, 8, &wave);
  std::vector<uint8_t> long_data = wave;
  // Byte 40 is the low byte of the data chunk's size in a plain 44-byte WAVE header.
  long_data[40] = 9;  // data length 9 > the 8 bytes present
  std::vector<uint8_t> no_fmt = wave;
  // Byte 12 is the first letter of the "fmt " tag, right after the 12-byte RIFF header, so the
  // reader finds no format chunk.
  no_fmt[12] = 'x';
  // The two groups fail at different times. A name is checked while the directory is read, so it
  // fails both modes; its dot must come before byte 12, and "TWELVECHARSX" puts it exactly there.
  // WAVE contents are checked only when they are read, so a lazy load returns 1 and the play
  // returns -1.
  struct Case {
    const char *what;
    std::vector<uint8_t> bank;
    int lazy_load;  // lazily the directory still reads; the play fails
  } cases[] = {
      {"no dot", OneSoundBank("NODOTATALL\0\0\0\0", 14, wave), 0},
      {"dot at byte 12", OneSoundBank("TWELVECHARSX.W", 14, wave), 0},
      {"data past the WAVE bytes", OneSoundBank("A.WAV\0\0\0\0\0\0\0\0\0", 14, long_data), 1},
      {"no fmt", OneSoundBank("A.WAV\0\0\0\0\0\0\0\0\0", 14, no_fmt), 1},
  };
  for (const Case &c : cases) {
    std::string path = Write("s.s97", c.bank);
    EXPECT_EQ(LoadSoundBank(path.c_str(), 1, 1), 0) << c.what;
    // The failed bank keeps its record, so the caller still has to unload it. The unload at the
    // end of the round clears it, or the next case's count would not be 1.
    EXPECT_EQ(SoundBankCount, 1) << c.what;
    EXPECT_EQ(LoadSoundBank(path.c_str(), 1, 0), c.lazy_load) << c.what;
    if (c.lazy_load) {
      EXPECT_EQ(PlaySoundAt("A", std::vector<float>{0, 0, 0}.data(), 1), -1) << c.what;
    }
    UnloadSoundBanks(1);
  }
}

// A "fmt" tag that runs across the first two 1024-byte blocks of a lazy
// sound: a padding chunk puts its 'f' at byte 1022 of the WAVE image.
TEST_F(SoundBankTest, LazyFormatTagSplitAcrossBlocks) {
  std::vector<uint8_t> plain = SoxWave(kTone);
  // The first 12 bytes are "RIFF", the size and "WAVE"; the padding chunk goes in between them and
  // the format chunk.
  std::vector<uint8_t> wave(plain.begin(), plain.begin() + 12);
  const char pad_tag[] = {'J', 'U', 'N', 'K'};
  wave.insert(wave.end(), pad_tag, pad_tag + 4);
  // 12 bytes of RIFF header, 8 of chunk header and 1002 of padding make 1022, so 'f' and 'm' end
  // the first block and 't' opens the second. 1002 is even, so the chunk needs no extra pad byte.
  uint32_t pad = 1022 - 12 - 8;
  for (int i = 0; i < 4; i++) wave.push_back(uint8_t(pad >> (8 * i)));
  wave.insert(wave.end(), pad, 0);
  wave.insert(wave.end(), plain.begin() + 12, plain.end());
  ASSERT_EQ(std::memcmp(wave.data() + 1022, "fmt", 3), 0);
  GD_S97Sound s{"SPLIT.WAV", wave.data(), wave.size()};
  std::vector<uint8_t> bank;
  ASSERT_EQ(GD_write_s97(&s, 1, &bank), 0);
  std::string path = Write("split.s97", bank);
  ASSERT_EQ(LoadSoundBank(path.c_str(), 1, 0), 1);
  float at[3] = {0, 0, 0};
  int v = PlaySoundAt("SPLIT", at, 1);
  ASSERT_GE(v, 0);
  // The full half second is found, so nothing was lost or shifted at the block boundary.
  EXPECT_EQ(FindSound("SPLIT", nullptr)->data_length, 11025 * 2);
  EXPECT_EQ(Voices[v].frequency, 22050);
}

TEST_F(SoundBankTest, LazySoundIsReleasedOnceAfterItsLastVoice) {
  std::string path = Bank("l.s97", {{"LAZY.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(path.c_str(), 1, 0), 1);
  SoundEntry *e = FindSound("LAZY", nullptr);
  float at[3] = {0, 0, 0};
  int a = PlaySoundAt("LAZY", at, 1), b = PlaySoundAt("LAZY", at, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(e->use_count, 2);
  EXPECT_EQ(DS_test_live_buffers(), 3);  // the sound's and two duplicates
  // Stopping the first voice drops the use count to 1, so the sound's own buffer must survive for
  // the other voice.
  StartVoice(a, 0);
  EXPECT_NE(e->buffer, nullptr);
  StartVoice(b, 0);
  EXPECT_EQ(e->buffer, nullptr);
  EXPECT_EQ(Voices[b].buffer, nullptr) << "the last voice's copy goes with the sound";
  EXPECT_NE(Voices[a].buffer, nullptr) << "a free record keeps its copy until claimed again";
  // Of the three buffers, the sound's and the second voice's are gone; the one left is the copy
  // still held by the first voice's free record.
  EXPECT_EQ(DS_test_live_buffers(), 1);
  int c = PlaySoundAt("LAZY", at, 1);  // read from the file again
  ASSERT_GE(c, 0);
  EXPECT_EQ(c, a) << "the lowest free record, its old copy released";
  EXPECT_EQ(e->data_length, 11025 * 2);
  // The old copy is released and two buffers are made, the sound's again and the new voice's
  // duplicate: 1 - 1 + 2 = 2.
  EXPECT_EQ(DS_test_live_buffers(), 2);
}

TEST_F(SoundBankTest, SixtyFourVoicesThenEveryPlayFails) {
  std::string path = Bank("v.s97", {{"T.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(path.c_str(), 1, 1), 1);
  float at[3] = {0, 0, 0};
  // Records are handed out in order from 0. The fixture's SetMaxVoices(32) does not limit this:
  // all 64 can be claimed.
  for (int i = 0; i < 64; i++) ASSERT_EQ(PlaySoundAt("T", at, 1), i);
  EXPECT_EQ(PlaySoundAt("T", at, 1), -1);
  EXPECT_EQ(LoopSoundAt("T", at, 1), -1);
  EXPECT_EQ(PlaySoundOn("T", nullptr, 1), -1);
  EXPECT_EQ(LoopSoundOn("T", nullptr, 1), -1);
  EXPECT_EQ(PlaySoundOnce("T", nullptr, 1), -1);
  int v = -1;
  EXPECT_EQ(AllocateVoice(&v), -1);
  EXPECT_EQ(v, -1);
}

TEST_F(SoundBankTest, PlaySoundOnceRefusesAnAudibleSoundOnly) {
  std::string path = Bank("o.s97", {{"ONCE.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(path.c_str(), 1, 1), 1);
  int v = PlaySoundOnce("ONCE", nullptr, 3);
  ASSERT_EQ(v, 0);
  EXPECT_EQ(PlaySoundOnce("ONCE", nullptr, 3), -1);
  EXPECT_EQ(PlaySoundOnce("NONE", nullptr, 3), -1);
  // A culled voice does not block a new play, but its record is still in use, so the new voice
  // gets record 1 rather than 0.
  Voices[v].state = VOICE_CULLED;
  EXPECT_EQ(PlaySoundOnce("ONCE", nullptr, 3), 1);
}

TEST_F(SoundBankTest, SettersClampAndRefuseBadVoices) {
  std::string path = Bank("f.s97", {{"F.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(path.c_str(), 1, 1), 1);
  float at[3] = {0, 0, 0};
  int v = PlaySoundAt("F", at, 1);
  // Frequencies are held to 100 to 100000 Hz and lose their fraction, so 44100.9 is stored as
  // 44100. The buffer's own rate is read back as well, since the record and the buffer must agree.
  struct Case {
    float hz;
    int stored;
  } cases[] = {{50, 100}, {200000, 100000}, {44100.9f, 44100}, {100, 100}};
  for (const Case &c : cases) {
    EXPECT_EQ(SetVoiceFrequency(v, c.hz), v);
    EXPECT_EQ(Voices[v].frequency, c.stored);
    DWORD hz = 0;
    Voices[v].buffer->GetFrequency(&hz);
    EXPECT_EQ(int(hz), c.stored);
  }
  // Valid voices run from 0 to 63, so -1 and 64 are the nearest bad ones. GetVoiceZone answers a
  // bad voice with 0, not the -1 of the other calls.
  for (int bad : {-1, 64, 1000, -7}) {
    EXPECT_EQ(SetVoiceRange(bad, 1.0f), -1);
    EXPECT_EQ(SetVoiceFrequency(bad, 1000.0f), -1);
    EXPECT_EQ(StartVoice(bad, 1), -1);
    EXPECT_EQ(GetVoiceZone(bad), 0);
    EXPECT_EQ(SetVoicePosition(bad, at), -1);
  }
  char name[16];
  int state = -1;
  EXPECT_EQ(GetVoiceInfo(v, &state, name), v);
  EXPECT_EQ(state, VOICE_AUDIBLE);
  EXPECT_STREQ(name, "F");
  EXPECT_EQ(SafeAtan2(0, 0), 0.0f);
}

TEST_F(SoundBankTest, UnloadFreesVoicesOnItsSoundsAndKeepsTheOthersInOrder) {
  std::string a = Bank("a.s97", {{"A.WAV", kTone}});
  std::string b = Bank("b.s97", {{"B.WAV", kTone}});
  std::string c = Bank("c.s97", {{"C.WAV", kTone}});
  std::string d = Bank("d.s97", {{"D.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(a.c_str(), 1, 1), 1);
  ASSERT_EQ(LoadSoundBank(b.c_str(), 2, 1), 1);
  ASSERT_EQ(LoadSoundBank(c.c_str(), 1, 0), 1);
  ASSERT_EQ(LoadSoundBank(d.c_str(), 4, 1), 1);
  float at[3] = {0, 0, 0};
  int va = PlaySoundAt("A", at, 1), vc = LoopSoundAt("C", at, 1), vb = PlaySoundAt("B", at, 1);
  // The persistent mark does not protect a voice from an unload: both marked voices must still be
  // freed below.
  SetVoicePersistent(va, 1);
  SetVoicePersistent(vc, 1);
  UnloadSoundBanks(1);
  ASSERT_EQ(SoundBankCount, 2);
  // Taking out the first and third banks moves the second to index 0 and the fourth to index 1, so
  // an index into SoundBanks must not be kept across an unload.
  EXPECT_STREQ(::SoundBanks[0].path, b.c_str());
  EXPECT_STREQ(::SoundBanks[1].path, d.c_str());
  // The free state alone is not enough: the sound and buffer pointers must be cleared too, since
  // the entries they referred to are gone.
  for (int v : {va, vc}) {
    EXPECT_EQ(Voices[v].state, VOICE_FREE);
    EXPECT_EQ(Voices[v].sound, nullptr);
    EXPECT_EQ(Voices[v].buffer, nullptr);
  }
  EXPECT_EQ(Voices[vb].state, VOICE_AUDIBLE);
  UpdateSound();  // nothing left pointing into the freed entries
  EXPECT_EQ(PlaySoundAt("A", at, 1), -1);
  // Shutdown unloads the remaining banks itself, so the unload after it finds nothing and returns
  // 0. TearDown then calls both again, so a repeated shutdown has to be harmless.
  SoundShutdown();
  EXPECT_EQ(SoundBankCount, 0);
  EXPECT_EQ(UnloadSoundBanks(7), 0);
  EXPECT_EQ(DS_test_live_buffers(), 0);
}

TEST_F(SoundBankTest, SecondStartUpBeginsFromNothing) {
  std::string a = Bank("a.s97", {{"A.WAV", kTone}});
  ASSERT_EQ(LoadSoundBank(a.c_str(), 1, 1), 1);
  float at[3] = {0, 0, 0};
  ASSERT_GE(PlaySoundAt("A", at, 1), 0);
  // Started again with no shutdown in between, while a bank is loaded and a voice is playing.
  // Buffers, banks and voices of the first run must all be released by the start-up itself.
  ASSERT_EQ(SoundInit(), 0);
  EXPECT_EQ(SoundBankCount, 0);
  EXPECT_EQ(DS_test_live_buffers(), 0);
  EXPECT_EQ(Voices[0].state, VOICE_FREE);
}

TEST_F(SoundBankTest, NothingWhileSoundIsOff) {
  std::string a = Bank("a.s97", {{"A.WAV", kTone}});
  // Switched off after a successful start, so each call must test the flag itself. What "off"
  // returns differs: 0 from the load, the update and the start-up, -1 from the play and the volume
  // setter.
  SoundEnabled = 0;
  float at[3] = {0, 0, 0};
  EXPECT_EQ(LoadSoundBank(a.c_str(), 1, 1), 0);
  EXPECT_EQ(PlaySoundAt("A", at, 1), -1);
  EXPECT_EQ(SetVoiceVolume(0, 1.0f), -1);
  EXPECT_EQ(UpdateSound(), 0);
  EXPECT_EQ(SoundInit(), 0);
}

// Each start-up failure prints its message; only a failed DirectSound
// leaves the game silent.
TEST(SoundStartUp, FailuresPrintTheirMessages) {
  // DSERR_GENERIC is 0x80004005, the code in the primary buffer messages. A failed cooperative
  // level only prints, and start-up still returns 0; a failed primary buffer returns -1 but leaves
  // SoundEnabled at 1.
  struct Case {
    const char *call;
    int result;
    int enabled_after;
    const char *message;
  } cases[] = {
      {"DirectSoundCreate", -1, 0, "ERROR: sound initialization problem.\n"},
      {"SetCooperativeLevel", 0, 1, "ERROR set cooperative\n"},
      {"CreateSoundBuffer", -1, 1,
       "ERROR create primary buffer 80004005\nERROR couldnt create primary buffer\n"},
      {"SetFormat", -1, 1,
       "ERROR set format primary buffer 80004005\nERROR couldnt create primary buffer\n"},
  };
  for (const Case &c : cases) {
    DS_test_reset();
    // Set again for each case, because the first one leaves it at 0 and SoundInit would then
    // return 0 without trying DirectSound.
    SoundEnabled = 1;
    DS_test_fail(c.call, DSERR_GENERIC);
    krv_test::CaptureStreams cap(true, false);
    EXPECT_EQ(SoundInit(), c.result) << c.call;
    cap.Stop();
    EXPECT_EQ(cap.Out(), c.message) << c.call;
    EXPECT_EQ(SoundEnabled, c.enabled_after) << c.call;
    float at[3] = {0, 0, 0};
    EXPECT_EQ(PlaySoundAt("X", at, 1), -1);
    // Updating and shutting down must also work after a start-up that stopped halfway.
    UpdateSound();
    SoundShutdown();
  }
  // This test has no fixture to clean up after it, so it restores the shared state for the tests
  // that follow.
  SoundEnabled = 1;
  DS_test_reset();
}

}  // namespace
