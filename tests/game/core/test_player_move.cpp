// The control modes and the contact step, checked step by step against
// numbers worked by hand from the movement model. Ticks are 1/32 s, so the
// frame factor is exactly 0.9375.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "g_bank.h"
#include "g_items.h"
#include "g_player_local.h"
#include "player_fixture.h"
#include "rx_geo_public.h"

namespace {

using player_test::Player;

constexpr float DT = 0.03125f;
constexpr float K = 0.9375f;

std::vector<std::string> fired;
int SeeFire(int group, int pressed) {
  fired.push_back(std::to_string(group) + ":" + std::to_string(pressed));
  return 0;
}

// A wall in the plane z = 500 (facing -z, toward a vehicle coming from
// below), |x| and |y| within `half`; the segments asked about are kept.
struct Wall {
  float half = 1000.0f;
  CollisionClass *cls = nullptr;  // what the wall is, when it is a game object
  RX_GeoFace face{};
  RX_OBI *object = nullptr;
  std::vector<std::vector<float>> asked;
} wall;
CollisionClass *WallTest(SegmentHit *hit, const float *from, const float *to, RX_OBI *tester,
                         int, int any, int exclude) {
  EXPECT_EQ(tester, PlayerState.Vehicle);
  EXPECT_EQ(any, 1);
  EXPECT_EQ(exclude, 1);
  wall.asked.push_back({from[0], from[1], from[2], to[0], to[1], to[2]});
  *hit = SegmentHit{};
  float a = from[2] - 500.0f, b = to[2] - 500.0f;
  if ((a > 0) == (b > 0) || a == b) return nullptr;
  float t = a / (a - b);
  float p[3];
  for (int k = 0; k < 3; k++) p[k] = from[k] + (to[k] - from[k]) * t;
  if (std::fabs(p[0]) >= wall.half || std::fabs(p[1]) >= wall.half) return nullptr;
  hit->HitFlag = 1;
  hit->Object = wall.object;
  hit->Cell = &wall.face;
  for (int k = 0; k < 3; k++) hit->Point[k] = p[k];
  return wall.cls;
}

class Move : public Player {
 protected:
  void SetUp() override {
    Player::SetUp();
    fired.clear();
    PlayerHooks.FireGroup = SeeFire;
    wall = Wall{};
    // Wound so that the plane's normal is (0, 0, -1).
    const float v[3][3] = {{0, 0, 500}, {0, 1000, 500}, {1000, 1000, 500}};
    std::memcpy(wall.face.v, v, sizeof v);
    RX_OBD *d = nullptr;
    RX_obd_inq_by_name("HUD3D", &d);
    RX_obi_instance(d, &wall.object);
    PlayerHooks.CollisionTest = WallTest;
  }
  static void Step(int axis6 = 0, int axis2 = 0, int axis1 = 0, int axis4 = 0, int buttons = 0) {
    ControlState.axis6 = axis6;
    ControlState.axis2 = axis2;
    ControlState.axis1 = axis1;
    ControlState.axis4 = axis4;
    ControlState.buttons = buttons;
    Tick(DT);
    UpdatePlayer();
  }
};

TEST_F(Move, ThrustTwoTicks) {
  Step(10000);
  // thrust 21600, smoothed 21600, acceleration 21600 / 130000.
  EXPECT_NEAR(PlayerState.Velocity[2], 0.16615385f, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[2], 0.16615385f * K, 1e-6f);
  EXPECT_NEAR(PlayerState.ForwardSpeed, -0.16615385f, 1e-6f);
  Step(10000);
  // smoothed 21600 x 0.9 + 21600 = 41040; v = 0.951 v + 41040 / 130000.
  EXPECT_NEAR(PlayerState.Velocity[2], 0.47370462f, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[2], 0.59986731f, 1e-5f);
  EXPECT_FLOAT_EQ(PlayerState.Position[0], 0.0f);
  EXPECT_FLOAT_EQ(PlayerState.Position[1], 0.0f);
  // Under water every velocity takes 0.9 more.
  PlayerTestReset();
  InitVehicleA();
  PlayerState.Wobble[0] = PlayerState.Wobble[1] = Oscillator{};
  PlayerState.Zone = 2;
  Step(10000);
  EXPECT_NEAR(PlayerState.Velocity[2], 0.16615385f * 0.9f, 1e-6f);
}

TEST_F(Move, YawTurnsAndRollFollowsTheRate) {
  Step(0, 3800);
  // yaw moment 0.001, roll moment 3800 / 280000; the bank stays 0.
  EXPECT_NEAR(PlayerState.AngularRates[1], 0.001f, 1e-7f);
  EXPECT_NEAR(PlayerState.Orientation[1], 0.0009375f, 1e-7f);
  EXPECT_NEAR(PlayerState.Orientation[2], 0.013571429f, 1e-7f);
  Step(0, 3800);
  EXPECT_NEAR(PlayerState.AngularRates[1], 0.00187f, 1e-7f);
  EXPECT_NEAR(PlayerState.Orientation[1], 0.0026906f, 1e-6f);
}

TEST_F(Move, SideInputBanksAndIsHeldBackByTheYaw) {
  Step(0, 0, 0, 10000);
  // side 4600: force -4600 / 4500 along x; bank input 2222.
  EXPECT_NEAR(PlayerState.Velocity[0], -1.0222222f, 1e-6f);
  EXPECT_NEAR(PlayerState.Orientation[2], -2222.0f / 280000.0f, 1e-7f);
  Step(0, 0, 0, 10000);
  EXPECT_NEAR(PlayerState.Orientation[2], -2222.0f / 280000.0f * 1.8f, 1e-6f);
  // With a full yaw the bank input is held to 32700 - 32000 = 700; the roll
  // rate is 32000 / 280000.
  PlayerTestReset();
  InitVehicleA();
  PlayerState.Wobble[0] = PlayerState.Wobble[1] = Oscillator{};
  Step(0, 32000, 0, 10000);
  EXPECT_NEAR(PlayerState.Orientation[2], 32000.0f / 280000.0f - 700.0f / 280000.0f, 1e-6f);
}

TEST_F(Move, PitchSofteningAndLimit) {
  struct Case {
    float pitch;
    int input;
    float after;
  };
  const Case cases[] = {
      {0.25f, -10001, 0.25f + 6420.0f / 5.5e6f * K},    // softened to -6420
      {-0.25f, 10001, -0.25f - 6420.0f / 5.5e6f * K},   // softened to 6420
      {0.25f, 10001, 0.25f - 10001.0f / 5.5e6f * K},    // toward level: as it is
      {0.95f, 0, 0.9f},                                  // at most 0.9
      {-1.5f, 0, -1.5f},                                 // no lower limit
  };
  for (const Case &c : cases) {
    PlayerState.Orientation[0] = c.pitch;
    PlayerState.AngularRates[0] = 0.0f;
    PlayerControlTestReset();
    Step(0, 0, c.input);
    EXPECT_NEAR(PlayerState.Orientation[0], c.after, 1e-6f) << c.pitch << " " << c.input;
  }
}

// Inactive: no input counts, but the damping, the external velocity and
// the fall still act.
TEST_F(Move, InactiveVehicleDriftsAndFalls) {
  PlayerState.Active = 0;
  PlayerState.Velocity[0] = 1.0f;
  PlayerState.ExternalVelocity[2] = 2.0f;
  PlayerState.FallSpeed = -1.0f;
  Step(30000, 30000, 30000, 30000, 3);
  EXPECT_EQ(ControlWord, 0);
  EXPECT_FLOAT_EQ(PlayerState.FallSpeed, -2.875f);  // 60 a second less
  EXPECT_NEAR(PlayerState.Velocity[0], 0.951f, 1e-6f);
  EXPECT_NEAR(PlayerState.Velocity[1], -2.875f, 1e-6f);
  EXPECT_NEAR(PlayerState.Velocity[2], 2.0f, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[0], 0.951f * K, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[1], -2.875f * K, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[2], 2.0f * K, 1e-6f);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[1], 0.0f);
}

// The cap compares the sum of the absolute components, not the length;
// -1 is no cap.
TEST_F(Move, SpeedCapOnTheSumOfComponents) {
  struct Case {
    float cap, vx, vz;
  };
  const Case cases[] = {
      {0.6f, 0.2853f * 0.6f / 0.6657f, 0.3804f * 0.6f / 0.6657f},
      {-1.0f, 0.2853f, 0.3804f},
      {0.67f, 0.2853f, 0.3804f},  // the length (0.4755) and the sum are below
  };
  for (const Case &c : cases) {
    PlayerState.Velocity[0] = 0.3f;
    PlayerState.Velocity[1] = 0.0f;
    PlayerState.Velocity[2] = 0.4f;
    PlayerState.SpeedCap = c.cap;
    Step();
    EXPECT_NEAR(PlayerState.Velocity[0], c.vx, 1e-6f) << c.cap;
    EXPECT_NEAR(PlayerState.Velocity[2], c.vz, 1e-6f) << c.cap;
  }
}

TEST_F(Move, FireGroupsAndItemCycling) {
  PlayerState.OwnedItems = ITEM_GUN | ITEM_LASER | ITEM_MISSILE;
  PlayerState.WeaponsEnabled = 0;
  const int words[] = {2, 2, 0, 1, 0, 0x40};
  for (int w : words) Step(0, 0, 0, 0, w);
  EXPECT_EQ(fired, (std::vector<std::string>{"0:1", "1:0",           // new press of the secondary
                                             "1:0",                  // held: group 0 not again
                                             "0:0", "1:0",           // released
                                             "0:0", "1:1",           // primary held
                                             "0:0", "1:0", "0:0", "1:0"}));
  EXPECT_EQ(PlayerState.WeaponsEnabled, 1);
  EXPECT_EQ(PlayerState.SelectedItems & ITEM_PRIMARY_MASK, ITEM_LASER);  // the new press of bit 6
  Step(0, 0, 0, 0, 0x40);  // held: no second step
  EXPECT_EQ(PlayerState.SelectedItems & ITEM_PRIMARY_MASK, ITEM_LASER);
}

TEST_F(Move, LevelBoundsOnEachSide) {
  struct Case {
    float x, z, yaw;
    float heading;
    int sign;
  };
  const Case cases[] = {
      {0, 10500, 0, 1.37075f, -1},     {0, 10500, -1, -1.37075f, 1},
      {10500, 0, 0, 0.2f, 1},          {10500, 0, -2, -3.3415f, -1},
      {-10500, 0, 0, -0.2f, -1},       {-10500, 0, 2, -2.9415f, 1},
      {0, -10500, 0, -1.77075f, -1},   {0, -10500, 1, 1.77075f, 1},
      {0, 0, 0, 1e6f, 0},
  };
  for (const Case &c : cases) {
    PlayerState.Position[0] = c.x;
    PlayerState.Position[2] = c.z;
    PlayerState.Orientation[1] = c.yaw;
    PlayerState.TurnBackHeading = 1e6f;
    PlayerState.TurnBackSign = 0;
    ClampToLevelBounds();
    EXPECT_FLOAT_EQ(PlayerState.TurnBackHeading, c.heading) << c.x << " " << c.z << " " << c.yaw;
    EXPECT_EQ(PlayerState.TurnBackSign, c.sign);
    EXPECT_LE(std::fabs(PlayerState.Position[0]), 10000.0f);
    EXPECT_LE(std::fabs(PlayerState.Position[2]), 10000.0f);
  }
}

namespace {

int clamp_calls[7];
int ClampRow0() { return ++clamp_calls[0], 0; }
int ClampRow1() { return ++clamp_calls[1], 0; }
int ClampRow2() { return ++clamp_calls[2], 0; }

}  // namespace

// Under free control (input kind 1) the motion step hands the player to
// the current level's clamp instead of moving him: Prairie's, Tunnel's
// and Canyon's rows; a level without a row, or no level, gets none.
TEST_F(Move, FreeControlClampsThePlayerForTheLevel) {
  PlayerClampFn saved[7];
  std::copy(std::begin(PlayerClampFns), std::end(PlayerClampFns), saved);
  std::fill(std::begin(PlayerClampFns), std::end(PlayerClampFns), nullptr);
  PlayerClampFns[0] = ClampRow0;
  PlayerClampFns[1] = ClampRow1;
  PlayerClampFns[2] = ClampRow2;
  const int saved_level = CurrentLevel, saved_kind = InputKind;
  InputKind = 1;
  struct Case {
    int level, row;  // the row called, -1 none
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {6, -1}, {-1, -1}, {7, -1}};
  for (const Case &c : cases) {
    std::fill(std::begin(clamp_calls), std::end(clamp_calls), 0);
    CurrentLevel = c.level;
    PlayerState.Velocity[0] = 300.0f;
    const float x = PlayerState.Position[0];
    UpdatePlayerMotion();
    for (int row = 0; row < 7; row++) EXPECT_EQ(clamp_calls[row], row == c.row ? 1 : 0) << c.level;
    EXPECT_FLOAT_EQ(PlayerState.Position[0], x) << "not moved by its velocity, level " << c.level;
  }
  // The same dispatch asked directly.
  std::fill(std::begin(clamp_calls), std::end(clamp_calls), 0);
  CurrentLevel = 2;
  ClampPlayerForLevel();
  EXPECT_EQ(clamp_calls[2], 1);
  std::copy(std::begin(saved), std::end(saved), PlayerClampFns);
  CurrentLevel = saved_level;
  InputKind = saved_kind;
}

// Turns of 0.03 rad a tick, the next no sooner than 1.2 s after the last
// ended, none longer than 2 s.
TEST_F(Move, TurnBackStepsAndPauses) {
  PlayerState.TurnBackHeading = 0.1f;
  PlayerState.TurnBackSign = 1;
  std::vector<float> yaw;
  for (int i = 0; i < 5; i++) {
    Tick(DT);
    TurnBackStep();
    yaw.push_back(PlayerState.Orientation[1]);
  }
  EXPECT_NEAR(yaw[0], 0.03f, 1e-6f);
  EXPECT_NEAR(yaw[2], 0.09f, 1e-6f);
  EXPECT_NEAR(yaw[3], 0.1f, 1e-6f);  // the last 0.01 at once: the turn ends
  EXPECT_NEAR(yaw[4], 0.1f, 1e-6f);
  EXPECT_FLOAT_EQ(PlayerState.TurnBackHeading, 1e6f);
  const float ended = GameClock - DT;
  PlayerState.TurnBackHeading = 0.5f;
  PlayerState.TurnBackSign = 1;
  GameClock = ended + 1.19f;
  TurnBackStep();
  EXPECT_NEAR(PlayerState.Orientation[1], 0.1f, 1e-6f);
  GameClock = ended + 1.25f;
  TurnBackStep();
  EXPECT_NEAR(PlayerState.Orientation[1], 0.13f, 1e-6f);
  // The heading lies the other way round than the sign: the turn ends.
  PlayerState.TurnBackHeading = -0.5f;
  GameClock += DT;
  TurnBackStep();
  EXPECT_FLOAT_EQ(PlayerState.TurnBackHeading, 1e6f);
  EXPECT_NEAR(PlayerState.Orientation[1], 0.13f, 1e-6f);
  // A long way round stops after 2 s of turning.
  PlayerState.Orientation[1] = 0.0f;
  GameClock += 1.3f;
  PlayerState.TurnBackHeading = 3.0f;
  PlayerState.TurnBackSign = 1;
  int steps = 0;
  while (PlayerState.TurnBackHeading != 1e6f && steps < 200) {
    Tick(DT);
    TurnBackStep();
    steps++;
  }
  EXPECT_EQ(steps, 66);  // the 66th step comes 65 ticks (2.03 s) after the first
  EXPECT_NEAR(PlayerState.Orientation[1], 66 * 0.03f, 1e-4f);
}

// Head on into the wall: pushed back until the probe's end is one unit on
// the near side, the push thrown back as velocity, the view jolted.
TEST_F(Move, HeadOnContactPushesOutOneUnit) {
  PlayerState.Position[2] = 300.0f;
  PlayerState.FallSpeed = -5.0f;
  EXPECT_EQ(MovePlayer(), 0);
  ASSERT_GE(wall.asked.size(), 1u);
  // The first probe: front + r + u to back - r - u.
  EXPECT_EQ(wall.asked[0], (std::vector<float>{50, 40, 600, -50, -60, 0}));
  EXPECT_NEAR(PlayerState.Position[2], 199.0f, 1e-3f);
  const float probe_start_z = PlayerState.Position[2] + 300.0f;
  EXPECT_NEAR(-probe_start_z + 500.0f, 1.0f, 1e-3f);  // one unit on the near side
  EXPECT_NEAR(PlayerState.Velocity[2], -301.0f * 0.12f, 1e-3f);
  EXPECT_FLOAT_EQ(PlayerState.Velocity[1], 0.0f);
  EXPECT_FLOAT_EQ(PlayerState.FallSpeed, 0.0f);
  EXPECT_EQ(PlayerState.ShakeState, 1);
  EXPECT_EQ(PlayerState.ContactFlags & PLAYER_CONTACT_ANY, PLAYER_CONTACT_ANY);
  // Within 0.2 s the four close probes are tried, the first across the front.
  wall.asked.clear();
  Tick(DT);
  MovePlayer();
  ASSERT_GE(wall.asked.size(), 1u);
  const float f = PlayerState.Position[2];  // no further contact: unmoved
  EXPECT_NEAR(f, 199.0f, 1e-3f);
  EXPECT_EQ(wall.asked[0], (std::vector<float>{-50, -10, 499, 50, -10, 499}));
  EXPECT_EQ(wall.asked.size(), 4u);
}

// With the no-tunnelling switch a move whose path crosses something is
// taken back and the velocity turned round.
TEST_F(Move, NoTunnellingTakesTheMoveBack) {
  wall.half = 5.0f;  // a thin post: only the path from the last position meets it
  NoTunnelling = 1;
  PlayerState.PreviousPose[2] = 450.0f;
  PlayerState.Position[2] = 560.0f;
  PlayerState.Velocity[1] = 50.0f;
  PlayerState.Velocity[2] = 30.0f;
  MovePlayer();
  EXPECT_FLOAT_EQ(PlayerState.Position[2], 450.0f);
  EXPECT_FLOAT_EQ(PlayerState.Velocity[1], -30.0f);  // within 30
  EXPECT_FLOAT_EQ(PlayerState.Velocity[2], -30.0f);
  NoTunnelling = 0;
  PlayerState.Position[2] = 560.0f;
  MovePlayer();
  EXPECT_FLOAT_EQ(PlayerState.Position[2], 560.0f);
}

// A wall that is a game object: one that harms the player costs the
// record's damage and is no obstacle; one switched off, or not solid, is
// not touched at all.
TEST_F(Move, GameObjectContacts) {
  CollisionClass cls{};
  wall.cls = &cls;
  ActorRecord *rec = NewActorRecord();
  rec->Damage = 300;
  RX_obi_set_callback_data(wall.object, ACTOR_RECORD_SIZE, rec);
  struct Case {
    uint32_t flags;
    int state, tag;
    int energy;
    float z;  // after the step: 300 untouched, 199 pushed out
    int contact;
  };
  const Case cases[] = {
      {0x20000, 1, 0, 2200, 300.0f, 3},        // harms: damage, no push
      {0x100000, 0, 0, 2500, 300.0f, 3},       // switched off: no contact
      {0x100000, 1, 0x10000, 2500, 300.0f, 3}, // not solid: no contact
      {0x100000, 1, 0, 2500, 199.0f, 3},       // on and solid: a wall
  };
  for (const Case &c : cases) {
    cls.Flags = c.flags;
    RX_obi_set_draw_state(wall.object, 1);
    RX_obi_set_state(wall.object, c.state);
    RX_obi_set_user_tag(wall.object, c.tag);
    PlayerState.Energy = 2500;
    PlayerState.ShakeState = 0;
    PlayerState.Position[2] = 300.0f;
    PlayerState.Velocity[2] = 0.0f;
    PlayerContactTestReset();
    MovePlayer();
    EXPECT_EQ(PlayerState.Energy, c.energy) << std::hex << c.flags;
    EXPECT_NEAR(PlayerState.Position[2], c.z, 1e-3f) << std::hex << c.flags;
    EXPECT_EQ(PlayerState.ContactFlags, c.contact) << std::hex << c.flags;
  }
  RemoveObject(wall.object);
}

TEST_F(Move, SmallFunctions) {
  // w = exp(-200 / 1500): 0 moves to 1000 / (10 x 200 x 5) x (1 - w).
  EXPECT_NEAR(ApproachValue(1000, 0, 200, 150, 5, 10), 0.1f * (1.0f - std::exp(-200.0f / 1500.0f)),
              1e-7f);
  EXPECT_NEAR(ApproachValue(0, 8, 200, 150, 5, 10), 8.0f * std::exp(-200.0f / 1500.0f), 1e-6f);
  PlayerState.FallSpeed = 0.0f;
  Tick(DT);
  EXPECT_FLOAT_EQ(FallStep(), 0.0f);  // no fall until a death starts one
  PlayerState.Orientation[0] = 6.5f;
  PlayerState.Orientation[1] = -6.5f;
  PlayerState.Orientation[2] = 6.2f;
  WrapPlayerAngles();
  EXPECT_NEAR(PlayerState.Orientation[0], 6.5f - 6.2831855f, 1e-6f);
  EXPECT_NEAR(PlayerState.Orientation[1], -6.5f + 6.2831855f, 1e-6f);
  EXPECT_FLOAT_EQ(PlayerState.Orientation[2], 6.2f);
  // Axes at pitch 0, yaw pi/2: right (0, 0, -1), forward (1, 0, 0).
  PlayerState.Orientation[0] = 0.0f;
  PlayerState.Orientation[1] = 1.5707964f;
  PlayerAxes();
  EXPECT_NEAR(PlayerState.Axes[2], -1.0f, 1e-6f);
  EXPECT_NEAR(PlayerState.Axes[6], 1.0f, 1e-6f);
  EXPECT_NEAR(PlayerState.Axes[4], 1.0f, 1e-6f);
}

TEST_F(Move, MotionBaseModeStepAndRollLimit) {
  ArcadeMode = 1;
  Step(10000);
  // smoothed (int)(0 x 0.89 + 10000); acceleration 10000 / 120000, no
  // frame factor.
  EXPECT_NEAR(PlayerState.Velocity[2], 10000.0f / 120000.0f, 1e-6f);
  EXPECT_NEAR(PlayerState.Position[2], 10000.0f / 120000.0f, 1e-6f);
  EXPECT_NEAR(PlayerState.ForwardSpeed, 10000.0f / 120000.0f, 1e-6f);
  // The seat's roll stops at 0.78.
  PlayerState.Orientation[2] = 0.77f;
  PlayerState.AngularRates[2] = 0.05f;
  Step();
  EXPECT_FLOAT_EQ(PlayerState.Orientation[2], 0.78f);
  EXPECT_FLOAT_EQ(PlayerState.AngularRates[2], 0.0f);
  ArcadeMode = 0;
}

}  // namespace
