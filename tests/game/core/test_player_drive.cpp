// The game run in-process through its play node, driven with control
// profile 0's keys: the thrust key moves the vehicle as the standard mode
// computes, the turn key turns it, the fire key reaches the primary group.

#include <cmath>
#include <string>
#include <vector>

#include "fe_hud_local.h"
#include "g_player.h"
#include "player_fixture.h"

namespace {

using player_test::Player;

constexpr float DT = 0.03125f;  // frame factor 0.9375
constexpr int KEY_THRUST = 53;  // "/": profile 0's slot 0, thrust toward -z
constexpr int KEY_TURN = 70;    // "6 num": slot 6
constexpr int KEY_FIRE = 59;    // "0 num": slot 10, primary fire

int primary_presses;
int SeeFire(int group, int pressed) {
  if (group == 1 && pressed) primary_presses++;
  return 0;
}

class Drive : public Player {
 protected:
  void SetUp() override {
    Player::SetUp();
    KeyTestReset();
    ResetControlProfiles(1);
    SelectControlProfile(0);
    InputKind = 0;
    primary_presses = 0;
    PlayerHooks.FireGroup = SeeFire;
    // Room to drive: the box is far away.
    LevelTable[3].Min[0] = LevelTable[3].Min[2] = -1e7f;
    LevelTable[3].Max[0] = LevelTable[3].Max[2] = 1e7f;
    StartLevel = 3;
    ASSERT_NE(BuildPcNodes(), nullptr);
    node_ = NodeFind("PCG_Nod_Game");
    ASSERT_NE(node_, nullptr);
    node_->Enter(3, 0);
    PlayerState.Wobble[0] = PlayerState.Wobble[1] = Oscillator{};
  }
  void TearDown() override {
    KeyTestReset();
    NodeTableReset();
    StartLevel = -1;
    Player::TearDown();
  }
  void Frames(int n) {
    for (int i = 0; i < n; i++) {
      PreviousGameClock = GameClock;
      GameClock += DT;
      node_->Frame();
    }
  }
  ScreenNode *node_ = nullptr;
};

TEST_F(Drive, ThrustKeyMovesTheVehicleForward) {
  EXPECT_EQ(PlayerState.WeaponsEnabled, 0);  // until the first press of a fire button
  SetKeyDown(KEY_THRUST, 1);
  Frames(1);
  // The key reads -32765: thrust (int)(-32765 x 2.16) = -70772, a velocity of
  // -70772 / 130000 along z on the first frame.
  EXPECT_EQ(ControlState.axis6, -32765);
  EXPECT_NEAR(PlayerState.Velocity[2], -0.5444f, 1e-4f);
  EXPECT_NEAR(PlayerState.Position[2], -0.5444f * 0.9375f, 1e-4f);
  EXPECT_NEAR(PlayerState.ForwardSpeed, 0.5444f, 1e-4f);  // nose first
  EXPECT_FLOAT_EQ(PlayerState.PreviousPose[2], PlayerState.Position[2]);  // the tick's copy
  // Held, the speed settles where the smoothed thrust's pull equals the
  // damping: 10 x 70772 / 130000 / (1 - 0.951).
  Frames(400);
  EXPECT_NEAR(PlayerState.Velocity[2], -10.0f * 70772.0f / 130000.0f / 0.049f, 0.01f);
  EXPECT_NEAR(PlayerState.Velocity[0], 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[1], 0.0f);
  // Released, the vehicle coasts to a stop.
  SetKeyDown(KEY_THRUST, 0);
  Frames(600);
  EXPECT_NEAR(PlayerState.Velocity[2], 0.0f, 1e-3f);
}

TEST_F(Drive, TurnKeyTurnsAndFireKeyFires) {
  SetKeyDown(KEY_TURN, 1);
  Frames(1);
  EXPECT_EQ(ControlState.axis2, -21843);
  EXPECT_NEAR(PlayerState.AngularRates[1], -21843.0f / 3.8e6f, 1e-7f);
  EXPECT_NEAR(PlayerState.Orientation[1], -21843.0f / 3.8e6f * 0.9375f, 1e-7f);
  Frames(100);
  // The rate settles at the moment over (1 - 0.87).
  EXPECT_NEAR(PlayerState.AngularRates[1], -21843.0f / 3.8e6f / 0.13f, 1e-5f);
  float before = PlayerState.Orientation[1];
  Frames(1);
  float step = PlayerState.Orientation[1] - before;
  if (step > 3.0f) step -= 6.2831855f;  // wrapped
  EXPECT_NEAR(step, -21843.0f / 3.8e6f / 0.13f * 0.9375f, 1e-4f);
  SetKeyDown(KEY_TURN, 0);
  SetKeyDown(KEY_FIRE, 1);
  Frames(3);
  EXPECT_EQ(primary_presses, 3);  // held: every tick
  EXPECT_EQ(PlayerState.WeaponsEnabled, 1);
  SetKeyDown(KEY_FIRE, 0);
  Frames(1);
  EXPECT_EQ(primary_presses, 3);
}

// The HUD's throttle needle shows the thrust the vehicle read this tick:
// full ahead with the key held, at rest once it is released.
TEST_F(Drive, ThrottleNeedleFollowsTheThrustKey) {
  struct Step {
    int down;
    int input;
    float angle;
  } steps[] = {{1, -32765, 0.4118977f + 32765.0f * 0.44331363f / 32767.0f},
               {0, 0, 0.4118977f}};
  for (const Step &s : steps) {
    SetKeyDown(KEY_THRUST, s.down);
    Frames(1);
    EXPECT_EQ(PlayerThrottleInput(), s.input);
    HudGaugeInput in;
    HudGaugeInputRead(&in);
    const PlayerStateRecord &p = PlayerState;
    EXPECT_FLOAT_EQ(in.throttle, float(s.input) * p.ThrustScale + p.BoostOffset);
    EXPECT_NEAR(HudThrottleAngle(-in.throttle), s.angle, 1e-5f);
  }
}

// The quit request ends the play; the game start clears it.
TEST_F(Drive, AQuitRequestEndsThePlayAndAStartClearsIt) {
  QuitRequest(1, 1);
  EXPECT_EQ(QuitRequest(0, 0), 1);
  EXPECT_EQ(GameFrame(), 2);
  node_->Enter(3, 0);
  EXPECT_EQ(QuitRequest(0, 0), 0);
  EXPECT_EQ(GameFrame(), 0);
}

}  // namespace
