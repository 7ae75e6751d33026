// The camera shake's states on the game clock: the jolt, the impact wave
// on chosen axes, the knock with and without its jump, each scaled (or
// not) by the level's shake setting.

#include <algorithm>
#include <cmath>

#include "player_fixture.h"

namespace {

using player_test::Player;

class Shake : public Player {
 protected:
  float T0() const { return t0_; }
  void At(float t) {
    GameClock = t0_ + t;
    UpdateCameraShake(&PlayerState);
  }
  void SetUp() override {
    Player::SetUp();
    t0_ = GameClock;
  }
  float t0_ = 0.0f;
};

TEST_F(Shake, JoltAlternatesByPeriodAndScalesBySetting) {
  struct Case {
    float setting, t, dpitch;
  };
  const Case cases[] = {
      {30, 0.01f, 0.01f},   {30, 0.04f, -0.01f}, {30, 0.07f, 0.01f},
      {10, 0.01f, 0.01f / 3.0f}, {0, 0.01f, 0.0f},
  };
  for (const Case &c : cases) {
    PlayerState.ShakeSetting = c.setting;
    PlayerState.Orientation[0] = 0.0f;
    GameClock = t0_;
    ShakeCamera(&PlayerState, 3.0f, 0.01f, 0.03f);
    At(c.t);
    EXPECT_NEAR(PlayerState.Orientation[0], c.dpitch, 1e-6f) << c.setting << " " << c.t;
    EXPECT_FLOAT_EQ(PlayerState.ShakeAmplitude, 0.01f);  // not yet in the last second
  }
  // In the last second the period grows and the amplitude shrinks each tick.
  GameClock = t0_;
  ShakeCamera(&PlayerState, 1.5f, 0.01f, 0.03f);
  At(0.6f);
  EXPECT_FLOAT_EQ(PlayerState.ShakeAmplitude, 0.01f / 1.033f);
  EXPECT_FLOAT_EQ(PlayerState.ShakeFrequency, 0.03f * 1.023f);
  At(1.51f);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  // Paused: nothing moves (at the full setting, so that a step would show).
  PlayerState.ShakeSetting = 30;
  GameClock = t0_;
  ShakeCamera(&PlayerState, 3.0f, 0.01f, 0.03f);
  PauseFlag = 1;
  PlayerState.Orientation[0] = 0.0f;
  At(0.01f);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[0], 0.0f);
  PauseFlag = 0;
  // Without a record nothing steps: the running jolt waits for its own.
  EXPECT_EQ(UpdateCameraShake(nullptr), 0);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[0], 0.0f);
  EXPECT_EQ(PlayerState.ShakeState, 1);
  EXPECT_EQ(UpdateCameraShake(&PlayerState), 1);
  EXPECT_NEAR(PlayerState.Orientation[0], 0.01f, 1e-6f);
}

// A vehicle held against a wall starts a jolt every tick. At 60 ticks a
// second, shorter than the jolt's period, the jolt carries on and its pitch
// keeps alternating: after 3 s of contact the nose is where it was
// (restarted each tick, each tick would have tipped it up, 1.8 rad in
// all). At 20 ticks a second every tick restarts it, as ever.
TEST_F(Shake, JoltStartedEveryShortTickDoesNotTipTheNose) {
  const auto hold = [&](float tick) {
    PlayerState.ShakeSetting = 30;
    PlayerState.ShakeState = 0;
    PlayerState.Orientation[0] = 0.0f;
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; float(i) * tick < 3.0f; i++) {
      At(float(i) * tick);
      ShakeCamera(&PlayerState, 0.4f, 0.01f, 0.03f);
      lowest = std::min(lowest, PlayerState.Orientation[0]);
      highest = std::max(highest, PlayerState.Orientation[0]);
    }
    return highest - lowest;
  };
  EXPECT_LT(hold(1.0f / 60.0f), 0.05f);
  EXPECT_EQ(PlayerState.ShakeState, 1);
  // Left alone, it ends 0.4 s after the last start.
  At(3.0f + 0.45f);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  // Each 50 ms tick finds the restarted jolt in its second phase.
  EXPECT_NEAR(hold(0.05f), 0.01f * 59, 1e-3f);
}

TEST_F(Shake, ImpactRampHoldAndDecayOnItsAxes) {
  struct Case {
    float setting, t, value;
  };
  // amplitude 0.2, 0.25 Hz, ramp 1, hold 1, decay 2: sin(pi t / 2) x 0.2 x
  // the envelope.
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {30, 0.5f, r * 0.2f * 0.5f},  // ramping in
      {30, 1.5f, r * 0.2f},         // held
      {30, 3.0f, -0.2f * 0.5f},     // decaying: (4 - 3) / 2
      {15, 1.5f, r * 0.1f},         // half the setting, half the wave
  };
  for (const Case &c : cases) {
    PlayerState.ShakeSetting = c.setting;
    for (float &a : PlayerState.Orientation) a = 0.0f;
    GameClock = t0_;
    ShakeCameraImpact(&PlayerState, 0.2f, 0.25f, 1.0f, 1.0f, 2.0f, 0, 1 | 4);
    EXPECT_FLOAT_EQ(PlayerState.ShakeDuration, 4.0f);
    At(c.t);
    EXPECT_NEAR(PlayerState.Orientation[0], c.value, 1e-5f) << c.t;
    EXPECT_FLOAT_EQ(PlayerState.Orientation[1], 0.0f);  // yaw not chosen
    EXPECT_NEAR(PlayerState.Orientation[2], c.value, 1e-5f) << c.t;
  }
  At(4.01f);
  EXPECT_EQ(PlayerState.ShakeState, 0);
}

TEST_F(Shake, KnockCarriesTheVehicleToItsTarget) {
  const float target[3] = {1000.0f, 0.0f, 0.0f};
  const float turned[3] = {0.0f, 1.0f, 0.0f};
  ShakeCameraKnock(&PlayerState, 2.0f, 2.0f, target, turned);
  EXPECT_EQ(PlayerState.ShakeState, 7);
  EXPECT_EQ(ScreenFlash.active, 1);
  EXPECT_FLOAT_EQ(ScreenFlash.colour[1], 1.0f);
  // Halfway, with a start speed of -1: 1000 - 499.75 of the way.
  At(1.0f);
  EXPECT_NEAR(PlayerState.Position[0], 500.25f, 1e-2f);
  At(2.01f);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  EXPECT_NEAR(PlayerState.Position[0], 1000.0f, 1e-3f);
  EXPECT_NEAR(PlayerState.Orientation[1], 1.0f, 1e-4f);
  // A jump time within the duration: the vehicle lands at the far spot at
  // rest and stays there.
  GameClock = t0_;
  ShakeCameraKnock(&PlayerState, 2.0f, 0.5f, target, turned);
  PlayerState.Velocity[0] = 9.0f;
  At(1.1f);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 41583.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[1], 2500.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[2], -40306.0f);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[1], 0.0f);
  EXPECT_FLOAT_EQ(PlayerState.Velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(PlayerState.ShakeAmplitude, 1.0f);
  At(2.01f);
  EXPECT_EQ(PlayerState.ShakeState, 0);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 41583.0f);
}

}  // namespace
