// The control modes: every tick the player's inputs become forces and
// turning moments on the vehicle, which are damped and integrated. The
// standard mode serves the keyboard and joysticks, the motion-base mode
// the cabinet with the moving seat (ArcadeMode), the free mode the
// six-axis device (input kind 1).
//
// Inputs from ControlState: axis1 pitch, axis2 yaw, axis3 roll (only the
// six-axis device has it), axis4 side, axis5 vertical, axis6 thrust.

#include <algorithm>
#include <cmath>

#include "fe_public.h"
#include "g_items.h"
#include "g_pickup.h"
#include "g_player.h"
#include "g_player_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_draw_public.h"
#include "rx_math_public.h"
#include "svc_public.h"

namespace {

struct Inputs {
  int pitch, yaw, roll, side, vertical, thrust;
};

// Kept from tick to tick. Each mode works on its own fields and its own previous control word;
// throttle alone is shared, as read_inputs sets it for all of them.
struct ControlModeState {
  float thrust;         // standard mode's smoothed thrust
  float bank;           // standard mode's bank angle
  int word;             // standard mode's previous control word
  int base_thrust;      // motion-base mode's smoothed thrust
  int base_word;
  float free_axes[6];   // free mode: side, vertical, thrust, pitch, yaw, roll
  int free_word;
  // The roll that a button starts in free mode: GameClock at the press, its direction as 1 or -1,
  // and whether it still runs.
  float kick_start;
  float kick_sign;
  int kicking;
  int throttle;         // the thrust input read this tick (0 while inactive)
};
ControlModeState cm;

}  // namespace

ControlAutopilotFn ControlAutopilot;

namespace {

constexpr float PITCH_LIMIT = 0.9f;
constexpr float BASE_ROLL_LIMIT = 0.78f;

// An inactive vehicle gets a zero ControlWord as well as zero axes, so fire() releases both weapon
// groups while the modes go on damping and moving the vehicle.
Inputs read_inputs(int active) {
  if (!active) {
    ControlWord = 0;
    cm.throttle = 0;
    return Inputs{};
  }
  UpdateInput();
  // Runs after the devices are read and before the buttons and axes are taken, so whatever it
  // writes into the record replaces the player's input for this tick.
  if (ControlAutopilot) ControlAutopilot(&ControlState);
  ControlWord = ControlState.buttons;
  const ControlStateRecord &c = ControlState;
  cm.throttle = c.axis6;
  return Inputs{c.axis1, c.axis2, c.axis3, c.axis4, c.axis5, c.axis6};
}

// 1 for a tick of 1/30 s, 0.5 for one of 1/60 s.
float frame_factor() { return (GameClock - PreviousGameClock) * 30.0f; }

// A pull toward the level eases off as the angle grows the other way.
int soften(int input, float angle, float factor) {
  if (input < 0 && angle > 0.0f) return int((1.0f - factor * angle) * float(input));
  if (input > 0 && angle < 0.0f) return int((1.0f + factor * angle) * float(input));
  return input;
}

void to_world(const float *local, float *world) {
  float m[9];
  RX_mat3_from_euler(PlayerState.Orientation, m);
  RX_vec_mul_mat3(local, m, world);
}

// Measures the sum of the absolute components, not the length, and scales all three alike to keep
// the direction: (30, 0, 40) sums to 70, so a cap of 35 gives (15, 0, 20). A cap of -1 means no
// limit.
void apply_speed_cap(float *v) {
  float cap = PlayerState.SpeedCap;
  if (cap == -1.0f) return;
  float sum = std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]);
  if (sum > cap && sum > 0.0f)
    for (int k = 0; k < 3; k++) v[k] *= cap / sum;
}

// Reads the third row of Axes, so PlayerAxes must have run on the tick's final orientation first.
float forward_dot() {
  const float *v = PlayerState.Velocity, *f = PlayerState.Axes + 6;
  return v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
}

// Group 0 (secondary) fires on a new press, group 1 (primary) while held.
void fire(int word, int previous, int cycle) {
  PlayerStateRecord &s = PlayerState;
  if ((word & CONTROL_FIRE_SECONDARY) && !(previous & CONTROL_FIRE_SECONDARY)) {
    s.WeaponsEnabled = 1;
    s.FiredThisFrame = 1;
    PlayerHooks.FireGroup(0, 1);
  } else if (!(word & CONTROL_FIRE_SECONDARY)) {
    // Sent on every tick the button is up; while it stays held after the press, group 0 gets no
    // call at all.
    PlayerHooks.FireGroup(0, 0);
  }
  if (word & CONTROL_FIRE_PRIMARY) {
    s.WeaponsEnabled = 1;
    PlayerHooks.FireGroup(1, 1);
  } else {
    PlayerHooks.FireGroup(1, 0);
  }
  if (!cycle) return;
  if ((word & 0x40) && !(previous & 0x40)) CycleItem(1);
  if ((word & 0x80) && !(previous & 0x80)) CycleItem(0);
}

void standard_mode() {
  PlayerStateRecord &s = PlayerState;
  if (GameClock - LevelStartTime < 1.0f) cm.bank = 0.0f;
  float m = (s.Zone & 2) ? 0.9f : 1.0f;
  s.FiredThisFrame = 0;
  if (!s.Active) cm.thrust = 0.0f;
  Inputs in = read_inputs(s.Active);
  int side = 0, vert = 0, thrust = 0;
  if (s.Active) {
    side = int(float(in.side) * 0.46f);
    vert = int(float(in.vertical) * 1.1f);
    thrust = int((float(in.thrust) * s.ThrustScale + s.BoostOffset) * 2.16f);
  }
  // A decaying sum that settles at ten times a steady input: 1000 builds up to 10000, an
  // acceleration of about 0.077 per tick.
  cm.thrust = cm.thrust * 0.9f + float(thrust);
  int ip = soften(in.pitch, s.Orientation[0], 1.432f);
  float local[3] = {float(side) / -4500.0f, float(vert) / -16000.0f, cm.thrust / 130000.0f};
  float moment[3] = {float(ip) / -5.5e6f, float(in.yaw) / 3.8e6f, float(in.yaw) / 280000.0f};
  int bank_in = int(float(side) * 15800.0f / 32700.0f);
  // Side movement and yaw share one bank range: with yaw at 30000, a bank input of 10000 is cut to
  // 2700.
  if (bank_in + in.yaw > 32700) bank_in = 32700 - in.yaw;
  // The roll still holds the bank added last tick. It comes off before to_world, so the bank does
  // not tilt the direction of the forces.
  s.Orientation[2] -= cm.bank;
  float a[3];
  to_world(local, a);
  s.Velocity[0] = (s.Damping[1] * s.Velocity[0] + a[0]) * m;
  s.Velocity[1] = (s.Damping[2] * s.Velocity[1] + a[1]) * m;
  s.Velocity[2] = (s.Damping[1] * s.Velocity[2] + a[2]) * m;
  for (int k = 0; k < 3; k++) s.AngularRates[k] = (s.Damping[0] * s.AngularRates[k] + moment[k]) * m;
  apply_speed_cap(s.Velocity);
  // Added after the cap, as is the fall, so neither is limited in the tick it acts.
  for (int k = 0; k < 3; k++) s.Velocity[k] += s.ExternalVelocity[k];
  s.Velocity[1] += FallStep();
  float k30 = frame_factor();
  // Damping and forces act once per tick; only the distance and the turn are scaled by the tick's
  // length.
  for (int k = 0; k < 3; k++) s.Position[k] += s.Velocity[k] * k30;
  s.Orientation[0] += s.AngularRates[0] * k30;
  s.Orientation[1] += s.AngularRates[1] * k30;
  cm.bank = cm.bank * 0.8f + float(bank_in) / -280000.0f;
  // Roll is set anew rather than summed up, so it returns to level as the rate and the bank die
  // away.
  s.Orientation[2] = s.AngularRates[2] + cm.bank;
  s.Orientation[0] = std::min(s.Orientation[0], PITCH_LIMIT);
  fire(ControlWord, cm.word, 1);
  cm.word = ControlWord;
  UpdateLookDirection();
  UpdateFieldOfView(0);
  PlayerAxes();
  s.ForwardSpeed = -forward_dot();
  ForceEffectPlay(2, float(int(std::min(std::fabs(s.ForwardSpeed), 100.0f))) * 0.01f);
  PlacePlayer();
}

void motion_base_mode() {
  PlayerStateRecord &s = PlayerState;
  float m = (s.Zone & 2) ? 0.9f : 1.0f;
  s.FiredThisFrame = 0;
  if (!s.Active) cm.base_thrust = 0;
  Inputs in = read_inputs(s.Active);
  int ip = std::clamp(in.pitch, -32700, 32700);
  int iy = std::clamp(in.yaw, -32700, 32700);
  int it = std::clamp(in.thrust, -65000, 65000);
  // Settles near nine times a steady input. Cutting to an integer lets a small remainder reach
  // exactly zero.
  cm.base_thrust = int(float(cm.base_thrust) * 0.89f + float(it));
  it = cm.base_thrust;
  ip = soften(ip, s.Orientation[0], 2.332f);
  int rr = soften(iy >> 3, s.Orientation[2], 2.332f);
  float local[3] = {float(in.side) / 9000.0f, float(in.vertical) / 16000.0f, float(it) / 120000.0f};
  float moment[3] = {float(ip) / -5e6f, float(iy) / -5e6f, float(rr) / -500000.0f};
  float a[3];
  to_world(local, a);
  for (int k = 0; k < 3; k++) {
    s.Velocity[k] = (0.94f * s.Velocity[k] + a[k]) * m;
    s.AngularRates[k] = (0.87f * s.AngularRates[k] + moment[k]) * m;
  }
  s.Velocity[1] += FallStep();
  for (int k = 0; k < 3; k++) {
    // Moves by the whole velocity per tick, without frame_factor. The cap and the external
    // velocity follow below, so they first count in the next tick's move.
    s.Position[k] += s.Velocity[k];
    s.Orientation[k] += s.AngularRates[k];
  }
  apply_speed_cap(s.Velocity);
  for (int k = 0; k < 3; k++) s.Velocity[k] += s.ExternalVelocity[k];
  s.Orientation[0] = std::min(s.Orientation[0], PITCH_LIMIT);
  // The seat leans only so far: the roll stops at the limit.
  float &roll = s.Orientation[2];
  float &roll_rate = s.AngularRates[2];
  if (roll > BASE_ROLL_LIMIT) {
    roll = BASE_ROLL_LIMIT;
    // Only the outward rate is dropped; a rate back toward level is kept.
    if (roll_rate > 0.0f) roll_rate = 0.0f;
  } else if (roll < -BASE_ROLL_LIMIT) {
    roll = -BASE_ROLL_LIMIT;
    if (roll_rate < 0.0f) roll_rate = 0.0f;
  }
  fire(ControlWord, cm.base_word, 0);
  cm.base_word = ControlWord;
  UpdateLookDirection();
  UpdateFieldOfView(0);
  PlayerAxes();
  s.ForwardSpeed = forward_dot();
  PlacePlayer();
}

void free_mode() {
  PlayerStateRecord &s = PlayerState;
  // Last tick's roll offset comes off before the orientation is used and the new one goes on at
  // the end; otherwise the offsets would add up.
  s.Orientation[2] -= s.RollKick;
  Inputs in = read_inputs(1);
  float k30 = FrameAverages[0] ? FrameAverageSample(FrameAverages[0]) * 30.0f : frame_factor();
  float g = ArcadeStickGain;
  float *ax = cm.free_axes;
  ax[0] = ApproachValue(float(in.side) * g, ax[0], 200.0f, 150.0f, 5.0f, 10.0f);
  ax[1] = ApproachValue(float(in.vertical) * g, ax[1], 200.0f, 150.0f, 5.0f, 10.0f);
  ax[2] = ApproachValue(float(in.thrust) * g, ax[2], 200.0f, 150.0f, 5.0f, 10.0f);
  ax[3] = ApproachValue(float(in.pitch) * 1.5f, ax[3], 700.0f, 250.0f, 100.0f, 10.0f);
  ax[4] = ApproachValue(float(in.yaw) * 1.5f, ax[4], 700.0f, 250.0f, 100.0f, 10.0f);
  ax[5] = ApproachValue(float(in.roll) * 1.5f, ax[5], 700.0f, 250.0f, 100.0f, 10.0f);
  float local[3] = {-ax[0], -ax[1], ax[2]};
  float w[3];
  to_world(local, w);
  for (int k = 0; k < 3; k++) {
    // Velocity is replaced, not accumulated: the smoothing lies in free_axes, and no damping is
    // applied here.
    s.Velocity[k] = w[k] * k30;
    s.AngularRates[k] = -ax[3 + k] * k30;
    s.Position[k] += s.Velocity[k];
    s.Orientation[k] += s.AngularRates[k];
  }
  if (!ScreenPosition) UpdateLookDirection();
  fire(ControlWord, cm.free_word, 0);
  int pressed = ControlWord & ~cm.free_word;
  cm.free_word = ControlWord;
  if (pressed & (CONTROL_HALF_FOV | 0x20)) {
    cm.kicking = 1;
    cm.kick_start = GameClock;
    cm.kick_sign = (pressed & CONTROL_HALF_FOV) ? 1.0f : -1.0f;
  }
  float t = GameClock - cm.kick_start;
  // The blend runs toward one full turn in 2 s, so falling back to 0 afterwards leaves the same
  // attitude. A new press restarts it.
  s.RollKick = cm.kicking && t < 2.0f ? CosineBlend(0.0f, PLAYER_TWO_PI, t / 2.0f) * cm.kick_sign : 0.0f;
  if (t >= 2.0f) cm.kicking = 0;
  s.Orientation[2] += s.RollKick;
  PlayerAxes();
  s.ForwardSpeed = forward_dot();
  PlacePlayer();
}

}  // namespace

// Built from pitch and yaw alone; roll does not enter. At zero angles the third row is (0, 0, 1).
void PlayerAxes() {
  PlayerStateRecord &s = PlayerState;
  float p = s.Orientation[0], y = s.Orientation[1];
  float cp = std::cos(p), sp = std::sin(p), cy = std::cos(y), sy = std::sin(y);
  float axes[9] = {cy, 0.0f, -sy, sp * sy, cp, sp * cy, cp * sy, -sp, cp * cy};
  std::copy(axes, axes + 9, s.Axes);
}

// Each call keeps the share w of the old value and settles at target / (d * a * c). With 200, 150,
// 5, 10, w is about 0.875 and a target of 10000 settles at 1. b and d must not be zero.
float ApproachValue(float target, float current, float a, float b, float c, float d) {
  float w = std::exp(-a / (b * d));
  return current * w + target / (d * a * c) * (1.0f - w);
}

// Advances the fall as well as returning it, so call it once per tick. Zero means not falling; a
// death starts it at -1, which a tick of 1/30 s takes to -3.
float FallStep() {
  PlayerStateRecord &s = PlayerState;
  if (s.FallSpeed != 0.0f) s.FallSpeed -= 60.0f * (GameClock - PreviousGameClock);
  return s.FallSpeed;
}

// Takes off at most one turn per angle and call: 7.0 becomes about 0.717.
int WrapPlayerAngles() {
  for (float &a : PlayerState.Orientation) {
    if (a > PLAYER_TWO_PI) a -= PLAYER_TWO_PI;
    else if (a < -PLAYER_TWO_PI) a += PLAYER_TWO_PI;
  }
  return PlacePlayer();
}

// Eight views 45 degrees apart, approached by 22.5 degrees per call, so a neighbouring view takes
// two calls. Returns 1 while turning.
int UpdateLookDirection() {
  ViewIndex = ControlState.viewRequest & 7;
  float target = -PLAYER_TWO_PI * float(ViewIndex) / 8.0f;
  float d = AngleDelta(LookAngle, target);
  // Must stay below the step of about 0.39, yet wide enough to absorb rounding, or the view would
  // swing around its target.
  if (std::fabs(d) < 0.1f) return 0;
  LookAngle += d > 0.0f ? PLAYER_PI / 8.0f : -PLAYER_PI / 8.0f;
  if (LookAngle > PLAYER_TWO_PI) LookAngle -= PLAYER_TWO_PI;
  const float angles[3] = {0.0f, LookAngle, 0.0f};
  if (ViewerCamera) RX_cam_set_item_rotation(ViewerCamera, 1, angles);
  return 1;
}

int UpdatePlayer() {
  PlayerStateRecord &s = PlayerState;
  float dt = GameClock - PreviousGameClock;
  if (!PauseFlag) {
    s.Orientation[0] += OscillatorStep(&s.Wobble[0], dt * 30.0f, 0) / 2400.0f;
    // In standard mode this roll only tilts the tick's forces and the placement just below, since
    // that mode then sets the roll anew.
    s.Orientation[2] += OscillatorStep(&s.Wobble[1], dt * 36.0f, 0) / 1200.0f;
  }
  PlacePlayer();
  if (!PauseFlag) {
    // The six-axis device takes precedence over ArcadeMode. A pause skips the modes, but the
    // vehicle is still placed and its angles wrapped.
    if (InputKind == 1) free_mode();
    else if (ArcadeMode) motion_base_mode();
    else standard_mode();
  }
  TurnBackStep();
  return WrapPlayerAngles();
}

int PlayerThrottleInput() { return cm.throttle; }

// Clears the smoothed axes, the bank and the previous control words, so a button held across the
// reset counts as a new press. ControlAutopilot stays set.
void PlayerControlTestReset() { cm = ControlModeState{}; }
