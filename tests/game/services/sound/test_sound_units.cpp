// The sounds of the enemy units heard by the sound module: the port ring's
// looped spin sound, its rate following the spin, and its stop.
#include <cmath>
#include <cstring>

#include "game_start_public.h"
#include "levels/tunnel/tun_local.h"
#include "game_test_support.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "sound_fixture.h"
#include "unit_air.h"
#include "unit_heli.h"
#include "unit_portring.h"
#include "unit_sub.h"

namespace {

// Every name the units below ask for is in one bank with the same one-second tone, so the tests
// tell voices apart by sound name, rate, range, priority and object, not by what is heard.
class UnitSound : public snd_test::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(SoundInit(), 0);
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    for (const char *name : {"PORTRING", "F22", "HELI", "SUB", "ROC"}) {
      RX_OBD *d = nullptr;
      RX_obd_open(name, &d);
      RX_obd_close(d);
    }
    const char *tone = "-r 22050 -b 16 -c 1|synth 1 sine 300";
    // The bank is given file names with ".WAV"; a loaded sound carries the bare name, which is why
    // the tests compare with "RING2" or "BOOST1".
    std::string bank = Bank("u.s97", {{"MECA10.WAV", tone},
                                       {"MECA00.WAV", tone},
                                       {"RING2.WAV", tone},
                                       {"PLANE11.WAV", tone},
                                       {"HELICO00.WAV", tone},
                                       {"CAVITATE.WAV", tone},
                                       {"BOOST1.WAV", tone}});
    ASSERT_EQ(LoadSoundBank(bank.c_str(), 1, 1), 1);
  }
  void TearDown() override {
    // SetUp undone in reverse: first what the level put into the scene, then the scene, the
    // toolkit and last the sound fixture. MainScene is a global, so it is cleared to keep the
    // freed handle from later tests.
    ResetLevelScene();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    game_test::StopToolkit();
    SoundTest::TearDown();
  }
};

TEST_F(UnitSound, RingSpinSoundFollowsTheSpin) {
  // Bit 2 of Weapons picks the sound: 1 & 2 is 0 and gives "MECA10", 3 & 2 is 2 and gives "RING2".
  for (int weapons : {1, 3}) {
    const float at[3] = {0, 0, 0};
    RX_OBI *ring = CreatePortRing(at, nullptr, 0, 1.0f);
    ActorRecord *r = UnitRecordOf(ring);
    PortRingBlock *b = PortRingBlockOf(r);
    b->Weapons = weapons;
    b->SoundRange = 42000.0f;
    b->LastNearCheck = GameClock + 100.0f;
    struct Step {
      float spin;
      int hertz;
    } steps[] = {{1.0f, 16642}, {7.0f, 50500}, {20.0f, 90000}};
    float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0};
    for (const Step &s : steps) {
      b->Spin = s.spin;
      b->StateTime = 100.0f;
      PortRingCombat(ring, r, b, rot, pos, 0.01f);
      // Fatal on failure, because the voice number indexes Voices in the next line.
      ASSERT_GE(b->SpinVoice, 0);
      const Voice &v = Voices[b->SpinVoice];
      EXPECT_EQ(v.frequency, s.hertz) << s.spin;
      EXPECT_FLOAT_EQ(v.range, 42000.0f);
      EXPECT_EQ(v.priority, 8);
      EXPECT_STREQ(v.sound->name, weapons & 2 ? "RING2" : "MECA10");
    }
    // The ring sets its SpinVoice to -1 when the spin stops, so the number is copied first to look
    // at the slot afterwards.
    const int voice = b->SpinVoice;
    b->Spin = 0.0f;
    PortRingCombat(ring, r, b, rot, pos, 0.01f);
    EXPECT_EQ(b->SpinVoice, -1);
    EXPECT_NE(Voices[voice].state, VOICE_AUDIBLE);
    RemoveObject(ring);
  }
}

// The clank of an aligned ring carries as far as the ring's sound range.
TEST_F(UnitSound, RingAlignedClankHasTheRingsRange) {
  for (uint32_t state : {RING_ALIGN, RING_REALIGN}) {
    const float at[3] = {0, 0, 0};
    RX_OBI *ring = CreatePortRing(at, nullptr, 0, 1.0f);
    ActorRecord *r = UnitRecordOf(ring);
    PortRingBlock *b = PortRingBlockOf(r);
    b->SoundRange = 42000.0f;
    b->LastNearCheck = GameClock + 100.0f;
    b->State = state;
    b->StateStart = GameClock - 10.0f;
    b->StateTime = 1.0f;  // the time to align is up
    float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0};
    PortRingCombat(ring, r, b, rot, pos, 0.01f);
    int clanks = 0;
    // The clank's voice is looked for by name through all slots. A slot without a sound is passed
    // over before its name is read.
    for (int i = 0; i < SND_VOICES; i++) {
      const Voice &v = Voices[i];
      if (v.state == VOICE_FREE || !v.sound || std::strcmp(v.sound->name, "MECA00")) continue;
      clanks++;
      EXPECT_FLOAT_EQ(v.range, 42000.0f) << state;
      EXPECT_EQ(v.priority, 10);
      // Stopped here so that the second state's pass counts its own clank only and not one left
      // from the first.
      StopVoice(i);
    }
    EXPECT_EQ(clanks, 1) << state;
    RemoveObject(ring);
  }
}

// The looped engine sounds of the plane, the helicopter and the submarine.
TEST_F(UnitSound, EngineLoops) {
  const float at[3] = {0, 0, 0};
  struct Case {
    const char *sound;
    RX_OBI *obi;
    int priority;
    float range;  // 0: the sound's own
  } cases[] = {{"PLANE11", CreatePlane(at, nullptr), 5, 30000.0f},
               {"HELICO00", CreateHeli(at, nullptr), 5, 0.0f},
               {"CAVITATE", CreateSub(at, nullptr, 0, 0, 0, "CAVITATE"), 5, 60000.0f}};
  // All three units already exist when the loop begins, since the table's initialisers create
  // them. Each voice is therefore found by the object it plays on.
  for (const Case &c : cases) {
    ASSERT_NE(c.obi, nullptr) << c.sound;
    const Voice *found = nullptr;
    for (const Voice &v : Voices)
      if (v.state != VOICE_FREE && v.object == c.obi) found = &v;
    ASSERT_NE(found, nullptr) << c.sound;
    EXPECT_STREQ(found->sound->name, c.sound);
    EXPECT_EQ(found->priority, c.priority);
    EXPECT_NE(found->loops, 0) << c.sound;
    // The helicopter's 0 skips this check.
    if (c.range > 0.0f) {
      EXPECT_FLOAT_EQ(found->range, c.range) << c.sound;
    }
  }
  // A submarine without a sound name is silent.
  RX_OBI *quiet = CreateSub(at, nullptr, 0, 0, 0, nullptr);
  // Free slots are left out, as their object field says nothing about a sound in use.
  for (const Voice &v : Voices)
    if (v.state != VOICE_FREE) {
      EXPECT_NE(v.object, quiet);
    }
}

// A Tunnel rock's own looping "BOOST1" plays on the rock and stops when the
// rock goes (a loop at its place would run on until the level ends).
TEST_F(UnitSound, TunnelRockLoopStopsWithTheRock) {
  const float at[3] = {0, 0, 0}, rot[3] = {0, 0, 0};
  RX_OBI *rock = CreateRollingRock(at, rot, 1.0f, 0);
  ASSERT_NE(rock, nullptr);
  void *data = nullptr;
  RX_obi_inq_user_data(rock, nullptr, &data);
  // Read before the rock is removed: the record is the rock's user data and must not be used after
  // that.
  const int voice = static_cast<RockRecord *>(data)->Voice;
  ASSERT_GE(voice, 0);
  EXPECT_STREQ(Voices[voice].sound->name, "BOOST1");
  EXPECT_EQ(Voices[voice].object, rock);
  EXPECT_NE(Voices[voice].loops, 0);
  RemoveObject(rock);
  EXPECT_NE(Voices[voice].state, VOICE_AUDIBLE);
}

}  // namespace
