#include <gtest/gtest.h>

#include <cmath>

#include "fe_public.h"
#include "g_pickup.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "r_public.h"
#include "rx_db_public.h"

namespace {

TEST(Oscillator, SwingsBetweenItsStepsAndComesBack) {
  Oscillator o{};
  OscillatorInit(&o, 0.0009f, 0.006f, 0.06f, 0);
  EXPECT_FLOAT_EQ(o.Step, 0.006f);
  EXPECT_FLOAT_EQ(o.Direction, 1.0f);
  EXPECT_FLOAT_EQ(o.Factor, 0.94f);
  // The first value is a whole step; the steps then shrink toward the
  // minimum, where the direction turns and they grow back to the maximum,
  // where the sum restarts: the value swings to a peak and back, then to
  // the same depth below zero and back.
  EXPECT_FLOAT_EQ(OscillatorStep(&o, 1.0f, 0), 0.006f);
  const float peak = (0.006f - 0.0009f * 0.94f) / 0.06f + 0.006f;
  float high = 0.0f, low = 0.0f;
  int turns = 0;
  for (int i = 0; i < 400; i++) {
    float dir = o.Direction;
    float v = OscillatorStep(&o, 1.0f, 0);
    if (o.Direction != dir) turns++;
    ASSERT_LE(std::fabs(v), peak) << i;
    high = std::fmax(high, v);
    low = std::fmin(low, v);
  }
  EXPECT_GE(turns, 4);
  EXPECT_NEAR(high, -low, 0.01f);
  EXPECT_GT(high, 0.5f * peak);
  // Inverted values are read from the maximum.
  Oscillator a{}, b{};
  OscillatorInit(&a, 0.0009f, 0.006f, 0.06f, 5);
  OscillatorInit(&b, 0.0009f, 0.006f, 0.06f, 5);
  EXPECT_FLOAT_EQ(OscillatorStep(&a, 0.5f, 1), 0.006f - OscillatorStep(&b, 0.5f, 0));
}

// The step shrinks by 1 - r and grows back by 1 + r: after the turn at
// the minimum each step is the one before times 1 + r.
TEST(Oscillator, FactorsAreOneLessAndOnePlusR) {
  struct Case {
    float r;
  } cases[] = {{0.06f}, {0.25f}, {0.5f}, {0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.r);
    Oscillator o{};
    ASSERT_EQ(OscillatorInit(&o, 0.001f, 0.006f, c.r, 0), 0);
    EXPECT_FLOAT_EQ(o.LowFactor, 1.0f - c.r);
    EXPECT_FLOAT_EQ(o.HighFactor, 1.0f + c.r);
    EXPECT_FLOAT_EQ(o.Factor, 1.0f - c.r);
    if (c.r == 0.0f) continue;  // never reaches the minimum
    // Down to the minimum, then the turn.
    int guard = 0;
    while (o.Step > o.Minimum && guard++ < 1000) OscillatorStep(&o, 1.0f, 0);
    OscillatorStep(&o, 1.0f, 0);  // the turn: the step restarts at the minimum
    EXPECT_FLOAT_EQ(o.Factor, 1.0f + c.r);
    EXPECT_FLOAT_EQ(o.Step, 0.001f * (1.0f + c.r));
    OscillatorStep(&o, 1.0f, 0);
    EXPECT_FLOAT_EQ(o.Step, 0.001f * (1.0f + c.r) * (1.0f + c.r));
  }
  EXPECT_EQ(OscillatorInit(nullptr, 0, 1, 0.1f, 0), -1);
}

TEST(Oscillator, TimeCurveFollowsTheGameClock) {
  float saved = GameClock;
  struct Case {
    float clock, phase, rate, start;
  } cases[] = {{1.5f, 0.25f, 2.0f, 0.5f}, {0.0f, 0.0f, 2.0f, 0.0f}, {10.0f, 3.0f, 1.0f, 2.0f}};
  for (const Case &c : cases) {
    GameClock = c.clock;
    EXPECT_NEAR(TimeCurve(c.phase, c.rate, c.start),
                std::sin((double(c.clock) - c.start - c.phase) * c.rate), 1e-5);
  }
  GameClock = saved;
}

int picked;
int PickedUp(TriggerRecord *, int) { return ++picked; }

class Pickups : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    RX_OBD *root = nullptr, *glow = nullptr, *dark = nullptr;
    RX_obd_open("glow", &glow);
    RX_obd_close(glow);
    RX_obd_open("dark", &dark);
    RX_obd_close(dark);
    RX_obd_open("GEM", &root);
    RX_obd_close(root);
    RX_obd_attach_child(root, glow);
    RX_obd_attach_child(root, dark);
    GameClock = PreviousGameClock = 0.0f;
    BehaviourFreeze = 0;
  }
  void TearDown() override {
    ResetLevelScene();  // frees the records and the triggers
    EXPECT_EQ(TriggerCount, 0);
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  static int PartState(RX_OBI *obi, const char *path) {
    RX_OBI *part = nullptr;
    RX_obi_find_child(obi, path, &part);
    int state = -1;
    if (part) RX_obi_inq_state(part, &state);
    return state;
  }
  krv_test::CaptureStreams quiet_;
};

TEST_F(Pickups, SpawnPlacesTriggersAndRecords) {
  GameClock = 12.5f;
  const float at[3] = {100, 250, -40}, turn[3] = {0, 1, 0};
  RX_OBI *p = SpawnPickup("GEM", at, turn, PickedUp, 77);
  ASSERT_NE(p, nullptr);
  float pos[3];
  RX_obi_inq_position(p, pos);
  EXPECT_FLOAT_EQ(pos[1], 250);
  int tag = 0;
  RX_obi_inq_user_tag(p, &tag);
  EXPECT_EQ(tag, PICKUP_USER_TAG);
  ASSERT_EQ(TriggerCount, 1);
  const TriggerRecord &t = Triggers[0];
  EXPECT_EQ(t.Type, 1u);
  EXPECT_EQ(t.Kind, 3u);
  EXPECT_FLOAT_EQ(t.Start, 0);
  EXPECT_FLOAT_EQ(t.End, 1000000);
  EXPECT_EQ(t.Object, p);
  EXPECT_EQ(t.ObjectId, GameInstanceId(p));
  EXPECT_EQ(t.Callback, PickedUp);
  EXPECT_EQ(t.User[0], 77u);
  EXPECT_FLOAT_EQ(t.Extent[0], PICKUP_RADIUS);
  ActorRecord *r = ActorRecordOf(p);
  ASSERT_NE(r, nullptr);
  int size = 0;
  void *user = nullptr;
  RX_obi_inq_user_data(p, &size, &user);
  EXPECT_EQ(user, r);
  EXPECT_EQ(size, ACTOR_RECORD_SIZE);
  PickupBlock *b = PickupBlockOf(r);
  EXPECT_FLOAT_EQ(b->StartTime, 12.5f);
  EXPECT_FLOAT_EQ(b->BaseHeight, 250);
  EXPECT_GE(b->Phase, 0.0f);
  EXPECT_LE(b->Phase, 6.0f);
  EXPECT_EQ(SpawnPickup("NOTHING", at, turn, PickedUp, 1), nullptr);
  EXPECT_EQ(TriggerCount, 1);
}

// On the injected clock: the pickup turns 3.5 rad/s, bobs 50 units on the
// time curve about its base height, and shows ".../glow" in odd quarter
// seconds and ".../dark" in even ones.
TEST_F(Pickups, SpinBobAndBlinkOnTheClock) {
  GameClock = 2.0f;
  const float at[3] = {0, 100, 0}, turn[3] = {0, 0.5f, 0};
  RX_OBI *p = SpawnPickup("GEM", at, turn, PickedUp, 1);
  ASSERT_NE(p, nullptr);
  PickupBlock *b = PickupBlockOf(ActorRecordOf(p));
  struct Step {
    float clock;
    int glow;
  } steps[] = {{2.1f, 0}, {2.3f, 1}, {2.6f, 0}, {2.8f, 1}, {3.05f, 0}};
  float yaw = 0.5f;
  for (const Step &s : steps) {
    PreviousGameClock = GameClock;
    GameClock = s.clock;
    EXPECT_EQ(PickupSpin(p, nullptr), 0);
    yaw += 3.5f * (s.clock - PreviousGameClock);
    float rot[3], pos[3];
    RX_obi_inq_rotation(p, rot);
    RX_obi_inq_position(p, pos);
    EXPECT_NEAR(rot[1], yaw, 1e-4) << s.clock;
    EXPECT_NEAR(pos[1], 100 + 50 * std::sin((s.clock - 2.0f - b->Phase) * 2.0), 1e-3) << s.clock;
    EXPECT_EQ(PartState(p, ".../glow"), s.glow) << s.clock;
    EXPECT_EQ(PartState(p, ".../dark"), !s.glow) << s.clock;
  }
  // A frame without time and the freeze switch move nothing.
  float before[3], after[3];
  RX_obi_inq_rotation(p, before);
  PreviousGameClock = GameClock;
  PickupSpin(p, nullptr);
  BehaviourFreeze = 1;
  GameClock += 1.0f;
  PickupSpin(p, nullptr);
  BehaviourFreeze = 0;
  RX_obi_inq_rotation(p, after);
  EXPECT_FLOAT_EQ(after[1], before[1]);
}

TEST_F(Pickups, MakePickupBobsAboutItsParentsOrigin) {
  RX_OBI *gem = nullptr;
  RX_obi_instance_by_name("GEM", &gem);
  ASSERT_EQ(MakePickup(gem, PickedUp, 5), gem);
  PickupBlock *b = PickupBlockOf(ActorRecordOf(gem));
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->StartTime, 0);
  EXPECT_FLOAT_EQ(b->Phase, 0);
  EXPECT_FLOAT_EQ(b->BaseHeight, 0);
  EXPECT_FLOAT_EQ(b->Bob.Minimum, 0.0009f);
  EXPECT_FLOAT_EQ(b->Bob.Maximum, 0.006f);
  EXPECT_FLOAT_EQ(b->Bob.Step, 0.006f);
  EXPECT_EQ(TriggerCount, 1);
  EXPECT_EQ(MakePickup(nullptr, PickedUp, 5), nullptr);
}

// An instance that already carries an actor record as callback data bobs
// by its pickup record, which is its user data.
TEST_F(Pickups, PickupRecordIsTheUserData) {
  RX_OBI *gem = nullptr;
  RX_obi_instance_by_name("GEM", &gem);
  ActorRecord *other = NewActorRecord();
  PickupBlockOf(other)->BaseHeight = 5000.0f;
  RX_obi_set_callback_data(gem, ACTOR_RECORD_SIZE, other);
  ASSERT_EQ(MakePickup(gem, PickedUp, 5), gem);
  GameClock = 1.0f;
  PreviousGameClock = 0.5f;
  PickupSpin(gem, nullptr);
  float pos[3];
  RX_obi_inq_position(gem, pos);
  EXPECT_NEAR(pos[1], 50.0 * std::sin(2.0), 1e-3);  // about 0, not 5000
}

TEST_F(Pickups, FailuresLeaveTheTriggerAndReturnNull) {
  const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
  GAME_test_fail_pickup_record(1);
  EXPECT_EQ(SpawnPickup("GEM", at, turn, PickedUp, 1), nullptr);
  EXPECT_EQ(TriggerCount, 1);
  GAME_test_fail_trigger_growth(1);
  RX_OBI *p = SpawnPickup("GEM", at, turn, PickedUp, 1);
  EXPECT_NE(p, nullptr);  // carries on without its trigger
  EXPECT_EQ(TriggerCount, 1);
  TriggerRecord owned{};
  owned.OwnsData = 1;
  owned.Data = R_malloc(40);  // released with the trigger at the reset
  EXPECT_EQ(AddTrigger(&owned), 1);
  EXPECT_EQ(AddTrigger(nullptr), 0);
  EXPECT_EQ(TriggerCount, 2);
}

}  // namespace
