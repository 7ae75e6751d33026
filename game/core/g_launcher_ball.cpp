// The ball weapon: a glowing ball that may charge in place, pulsing, before
// it homes on its target, its spinning parts turning as it goes.

#include <cmath>

#include "fe_public.h"
#include "g_file.h"
#include "g_launcher.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kBallKind = 0x20000004u;
// Largest change of speed per second while the ball approaches its cruise speed.
constexpr float kBallRamp = 18000.0f;
constexpr float kDriftPeriod = 1.0f;

// A part the model lacks yields null and id 0, so later steps pass over it and the ball still
// flies.
RX_OBI *part(RX_OBI *obi, const char *path, uint32_t *id) {
  RX_OBI *p = nullptr;
  RX_obi_find_child(obi, path, &p);
  *id = GameInstanceId(p);
  return *id ? p : nullptr;
}

// Adds to the part's own x and z angles and keeps y. The id check skips a part that is gone.
void turn(RX_OBI *p, uint32_t id, float dx, float dz) {
  if (!GameInstanceLive(p, id)) return;
  float r[3];
  RX_obi_inq_rotation(p, r);
  RX_obi_set_rotation(p, r[0] + dx, r[1], r[2] + dz);
}

// The spin part turns by pi/2 and 2 pi a second, the reverse part by pi/4
// and -2 pi.
void spin_parts(BallBlock *b, float dt) {
  turn(b->Spin, b->SpinId, kPi / 2 * dt, 2 * kPi * dt);
  turn(b->Reverse, b->ReverseId, kPi / 4 * dt, -2 * kPi * dt);
}

// Shifts the pitch by up to about 5000 either way from 22050, so repeated balls do not sound
// alike.
int ball_sound(const char *name, const float *at, int priority) {
  const float hertz = 22050.0f + float(RandomInt(10000) - 5000);
  return WeaponHooks.Sound(name, at, priority, hertz, 50000.0f);
}

}  // namespace

// The ball's fields lie inside the record's behaviour bytes, with Shot first, and need no
// allocation of their own. The assertion stops the build if the block outgrows that space.
BallBlock *BallBlockOf(ActorRecord *record) {
  static_assert(sizeof(BallBlock) <= ACTOR_BEHAVIOUR_BYTES, "the ball block fits the record");
  return record ? reinterpret_cast<BallBlock *>(record->Behaviour.Bytes) : nullptr;
}

RX_OBI *FireBall(const float *position, float charge_time, RX_OBI *launcher, RX_OBI *target,
                 float scale, float speed, int damage, float pitch_turn, float yaw_turn,
                 int caller_word) {
  if (!position || !WeaponMayFire(launcher)) return nullptr;
  ActorRecord *r = NewShotRecord(kBallKind, launcher, speed, 0.0f, damage, position);
  if (!r) return nullptr;
  r->Speed = speed / 2.0f;
  BallBlock *b = BallBlockOf(r);
  GameKeepInstance(&b->Shot.Target, &b->Shot.TargetId, target);
  // The turn rates are stored as given: zero gets no default here, unlike in LaunchProjectile.
  b->Shot.PitchRate = pitch_turn;
  b->Shot.YawRate = yaw_turn;
  b->ChargeTime = charge_time;
  b->ChargeStart = GameClock;
  b->BaseScale = scale;
  b->SpinScale = 1.0f;
  b->PeriodStart = GameClock;
  b->CallerWord = caller_word;
  const float rotation[3] = {0, 0, 0};
  // A nonzero charge time starts the ball in BallCharge, which later hands it to BallFlight; zero
  // starts the flight at once.
  RX_OBI *obi = PlaceShot("MFB", r, position, rotation, charge_time != 0.0f ? BallCharge : BallFlight);
  if (!obi) return nullptr;
  RX_obi_set_scale(obi, scale, scale, scale);
  b->Spin = part(obi, ".../spin", &b->SpinId);
  b->Core = part(obi, ".../mfb", &b->CoreId);
  b->Reverse = part(obi, ".../mfbrev", &b->ReverseId);
  // Aim at the target from the start.
  float dir[3];
  // Zero yaw faces along -z, hence the negated components: a target straight along -z gives yaw 0,
  // and one along -x gives pi/2.
  if (WeaponAimAt(target, b->Shot.TargetId, position, dir))
    RX_obi_set_rotation(obi, std::asin(dir[1]), std::atan2(-dir[0], -dir[2]), 0.0f);
  if (charge_time != 0.0f) ball_sound("BALL", position, 8);
  else ball_sound("BALL2", position, 5);
  AddShotWaterTrigger(obi, r, BallWaterTrigger);
  return obi;
}

int BallCharge(RX_OBI *obi, void *data) {
  if (BehaviourFreeze || !IsActorRecord(data)) return 0;
  auto *r = static_cast<ActorRecord *>(data);
  BallBlock *b = BallBlockOf(r);
  const float dt = GameClock - b->Shot.LastStepTime;
  // Kept current while charging, so the first flight step covers one frame and not the whole
  // charge.
  b->Shot.LastStepTime = GameClock;
  const float t = GameClock - b->ChargeStart;
  if (t >= b->ChargeTime) {
    float at[3];
    RX_obi_inq_position(obi, at);
    // Undoes the pulse, or the ball would fly at whatever size its last charging frame had.
    RX_obi_set_scale(obi, b->BaseScale, b->BaseScale, b->BaseScale);
    RX_obi_set_callback(obi, BallFlight);
    ball_sound("BALL", at, 8);
    return 0;
  }
  // The pulse quickens over the last quarter of the charge.
  const float rate = t > 0.75f * b->ChargeTime ? 6.0f * kPi : 2.0f * kPi;
  // The size swings between the base scale and 1.5 times it plus 1: a base of 2 pulses from 2 to
  // 4. The absolute sine peaks twice a second at the slow rate and six times at the fast one.
  const float s = b->BaseScale + (b->BaseScale + 2.0f) * 0.5f * std::fabs(std::sin(t * rate));
  RX_obi_set_scale(obi, s, s, s);
  spin_parts(b, dt);
  return 0;
}

int BallFlight(RX_OBI *obi, void *data) {
  if (BehaviourFreeze || !IsActorRecord(data)) return 0;
  auto *r = static_cast<ActorRecord *>(data);
  BallBlock *b = BallBlockOf(r);
  ActorShotBlock &s = b->Shot;
  if (ExplodeAllShots) {
    WeaponHooks.ExplodeObject(obi, 3, 5.0f, 1, 0);
    return 0;
  }
  const float dt = GameClock - s.LastStepTime;
  // A second call at the same clock value has nothing to move, so it leaves the state untouched.
  if (dt == 0.0f) return 0;
  float at[3], rot[3];
  RX_obi_inq_position(obi, at);
  RX_obi_inq_rotation(obi, rot);
  s.LastStepTime = GameClock;
  for (int k = 0; k < 3; k++) r->LastPosition[k] = at[k];

  float dir[3];
  if (WeaponAimAt(s.Target, s.TargetId, at, dir)) {
    // Rounding can push the component just past 1, where asin returns NaN and would spoil the
    // rotation.
    const float dy = std::fmax(-1.0f, std::fmin(1.0f, dir[1]));
    WeaponTurnToward(&rot[0], std::asin(dy), s.PitchRate * dt);
    WeaponTurnToward(&rot[1], std::atan2(-dir[0], -dir[2]), s.YawRate * dt);
  }
  // The limits stop the speed exactly at cruise. From 4500 to 9000 takes 4500 / 18000 = 0.25 s.
  if (r->Speed < r->CruiseSpeed) r->Speed = std::fmin(r->Speed + kBallRamp * dt, r->CruiseSpeed);
  else if (r->Speed > r->CruiseSpeed) r->Speed = std::fmax(r->Speed - kBallRamp * dt, r->CruiseSpeed);
  // The step follows the heading just turned, so steering takes effect in the same frame.
  const float step = r->Speed * dt;
  float fwd[3];
  WeaponForward(rot, fwd);
  for (int k = 0; k < 3; k++) at[k] += fwd[k] * step;
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  RX_obi_set_rotation(obi, rot[0], rot[1], rot[2]);

  // The spin part's scale drifts at a rate drawn anew every period.
  if (GameClock - b->PeriodStart >= kDriftPeriod) {
    b->PeriodStart = GameClock;
    b->SpinRate = float(RandomInt(6)) * 0.1f / kDriftPeriod;
    // A part larger than 0.5 shrinks, a smaller one grows. At scale 1.0 a draw of 3 gives -0.3, so
    // the part is at about 0.7 a second later.
    if (b->SpinScale > 0.5f) b->SpinRate = -b->SpinRate;
  }
  b->SpinScale = std::fmax(0.1f, b->SpinScale + b->SpinRate * dt);
  if (GameInstanceLive(b->Spin, b->SpinId))
    RX_obi_set_scale(b->Spin, b->SpinScale, b->SpinScale, b->SpinScale);
  spin_parts(b, dt);

  if (ProbeWayFlown(obi, r, at, 1)) return 0;
  // A count of zero means no stretch is open, so the next one begins at the ball's new place.
  if (r->ProbeCount == 0)
    for (int k = 0; k < 3; k++) r->ProbeStart[k] = at[k];
  r->ProbeCount++;

  s.Distance += step;
  if (s.Distance > s.Range) {
    // As with every shot, the way flown since the last hit test is tested
    // before the ball ends, or a long frame lets it pass through its target.
    if (ProbeWayFlown(obi, r, at, 1)) return 0;
    RemoveObject(obi);
  }
  return 0;
}
