// The camera shake, a small state machine on the player's record, run once
// per game tick: 1 a jolt of the pitch, 5 the death sequence, 6 an impact
// wave on chosen axes, 7 a knock that carries the vehicle to a new pose.
// The level's shake setting (0 to 30) scales the jolt and the impact; the
// death and the knock move the vehicle and are not scaled.

#include <algorithm>
#include <cmath>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_player.h"
#include "g_player_local.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

constexpr float SHAKE_FULL_SETTING = 30.0f;
constexpr float KNOCK_JUMP[3] = {41583.0f, 2500.0f, -40306.0f};

float g_penalty_taken;  // of the running death sequence

float shake_scale(const PlayerStateRecord *r) { return r->ShakeSetting / SHAKE_FULL_SETTING; }

void take_penalty(PlayerStateRecord *r, float share) {
  float due = r->TimePenalty * share;
  MissionStartTime -= due - g_penalty_taken;
  g_penalty_taken = due;
}

void jolt(PlayerStateRecord *r, float t) {
  float period = r->ShakeFrequency;
  int phase = period > 0.0f ? int(t / period) : 0;
  float a = r->ShakeAmplitude * shake_scale(r);
  r->Orientation[0] += phase % 2 == 0 ? a : -a;
  if (t > r->ShakeDuration - 1.0f) {
    r->ShakeFrequency *= 1.023f;
    r->ShakeAmplitude /= 1.033f;
  }
}

void death_step(PlayerStateRecord *r, float t) {
  float p = r->ShakeDuration > 0.0f ? t / r->ShakeDuration : 1.0f;
  r->Position[0] += r->ShakeDirection[0] * r->ShakeAmplitude * 0.7f;
  r->Position[2] += r->ShakeDirection[2] * r->ShakeAmplitude * 0.7f;
  r->AngularRates[2] += EaseBlend2(0.05f, 0.0f, p);
  r->Orientation[1] += EaseBlend2(0.08f, 0.0f, p);
  r->Velocity[1] = std::max(r->Velocity[1] - 1.0f, -200.0f);
  r->ShakeAmplitude *= 0.91f;
  r->Energy = int(p * float(r->MaxEnergy));
  take_penalty(r, p);
}

float impact_value(const PlayerStateRecord *r, float t) {
  float w = std::sin(2.0f * PLAYER_PI * r->ShakeFrequency * t);
  float a = r->ShakeAmplitude;
  if (t < r->ShakeRampIn) return r->ShakeRampIn > 0.0f ? w * a * t / r->ShakeRampIn : 0.0f;
  if (t < r->ShakeRampIn + r->ShakeHold) return w * a;
  return r->ShakeDecay > 0.0f ? w * a * (r->ShakeDuration - t) / r->ShakeDecay : 0.0f;
}

void impact(PlayerStateRecord *r, float t) {
  float v = impact_value(r, t) * shake_scale(r);
  if (r->ShakeAxisMask & 1) r->Orientation[0] += v;
  if (r->ShakeAxisMask & 2) r->Orientation[1] += v;
  if (r->ShakeAxisMask & 4) r->Orientation[2] += v;
}

// The knock's start pose is kept in ShakeDirection (position) and
// KnockStartOrientation, its jump time in ShakeHold.
void knock_pose(const PlayerStateRecord *r, float t, float *pos, float *ori) {
  float T = r->ShakeDuration;
  float spin = T > 0.0f ? 10.0f * (1.0f - t / T) : 0.0f;
  for (int k = 0; k < 3; k++) {
    float d = r->KnockTarget[k] - r->ShakeDirection[k];
    pos[k] = r->KnockTarget[k] - EaseDistanceLeft(t, T, d, -1.0f, 0.0f);
    float da = r->KnockTargetOrientation[k] - r->KnockStartOrientation[k];
    ori[k] = r->KnockTargetOrientation[k] - EaseDistanceLeft(t, T, da, -1.0f, 0.0f) + spin;
  }
}

void knock(PlayerStateRecord *r, float t) {
  if (r->ShakeAmplitude != 0.0f) return;  // jumped: the pose stays
  if (t > r->ShakeHold) {
    for (int k = 0; k < 3; k++) {
      r->Position[k] = KNOCK_JUMP[k];
      r->Orientation[k] = r->Velocity[k] = r->AngularRates[k] = 0.0f;
    }
    r->ShakeAmplitude = 1.0f;
    return;
  }
  float pos[3], ori[3];
  knock_pose(r, t, pos, ori);
  for (int k = 0; k < 3; k++) {
    r->Velocity[k] = pos[k] - r->Position[k];
    r->AngularRates[k] = ori[k] - r->Orientation[k];
    r->Position[k] = pos[k];
    r->Orientation[k] = ori[k];
  }
}

void finish(PlayerStateRecord *r) {
  if (r->ShakeState == 5) {
    r->Energy = r->MaxEnergy;
    r->Active = 1;
    r->FallSpeed = 0.0f;
    take_penalty(r, 1.0f);
    if (r == &PlayerState) LogRespawn();
  } else if (r->ShakeState == 7 && r->ShakeAmplitude == 0.0f) {
    float pos[3], ori[3];
    knock_pose(r, r->ShakeDuration, pos, ori);
    for (int k = 0; k < 3; k++) {
      r->Velocity[k] = pos[k] - r->Position[k];
      r->AngularRates[k] = ori[k] - r->Orientation[k];
      r->Position[k] = pos[k];
      r->Orientation[k] = ori[k];
    }
  }
  r->ShakeState = 0;
}

}  // namespace

int ShakeCamera(PlayerStateRecord *r, float duration, float amplitude, float period) {
  if (!r || r->ShakeState == 5) return 0;
  // A jolt started again within its first period carries on instead: its
  // pitch goes on alternating. Restarted every tick (a vehicle held against
  // a wall starts one each tick), ticks shorter than the period would each
  // find it in its first phase and tip the nose up, tick after tick, until
  // the vehicle climbed the wall. Longer ticks restart it.
  const float running = GameClock - r->ShakeStartTime;
  if (r->ShakeState == 1 && running >= 0.0f && running < r->ShakeFrequency) {
    r->ShakeDuration = running + duration;
    r->ShakeAmplitude = amplitude;
    r->ShakeFrequency = period;
    return 1;
  }
  r->ShakeState = 1;
  r->ShakeStartTime = GameClock;
  r->ShakeDuration = duration;
  r->ShakeAmplitude = amplitude;
  r->ShakeFrequency = period;
  return 1;
}

int ShakeCameraDeath(PlayerStateRecord *r, float duration) {
  if (!r) return 0;
  r->ShakeState = 5;
  r->ShakeStartTime = GameClock;
  r->ShakeDuration = duration;
  r->ShakeAmplitude = 500.0f;
  r->ShakeDirection[0] = r->ShakeDirection[1] = 0.0f;
  r->ShakeDirection[2] = 1.0f;
  g_penalty_taken = 0.0f;
  PlayerHooks.PenaltyNotice((int(r->TimePenalty) & 0xFF) | (30 << 16) | 0x8000);
  PlaySoundOn("DIE1", PlayerVehicle(), 8);
  PlaySoundOn("DIE1", PlayerVehicle(), 8);
  return 1;
}

int ShakeCameraImpact(PlayerStateRecord *r, float amplitude, float frequency, float ramp, float hold,
                      float decay, int noise, int axes) {
  if (!r || r->ShakeState == 5) return 0;
  r->ShakeState = 6;
  r->ShakeStartTime = GameClock;
  r->ShakeAmplitude = amplitude;
  r->ShakeFrequency = frequency;
  r->ShakeRampIn = ramp;
  r->ShakeHold = hold;
  r->ShakeDecay = decay;
  r->ShakeNoise = noise;
  r->ShakeAxisMask = axes;
  r->ShakeDuration = ramp + hold + decay;
  return 1;
}

int ShakeCameraKnock(PlayerStateRecord *r, float duration, float factor, const float *target_position,
                     const float *target_orientation) {
  if (!r || !target_position || !target_orientation) return 0;
  r->ShakeState = 7;
  r->ShakeStartTime = GameClock;
  r->ShakeDuration = duration;
  r->ShakeAmplitude = 0.0f;
  r->ShakeHold = factor * duration;
  for (int k = 0; k < 3; k++) {
    r->ShakeDirection[k] = r->Position[k];
    r->KnockStartOrientation[k] = r->Orientation[k];
    r->KnockTarget[k] = target_position[k];
    r->KnockTargetOrientation[k] = target_orientation[k];
  }
  static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  ScreenFlashStart(white, 0.7f, duration * factor, duration * 0.3f, duration * 0.5f);
  return 1;
}

int UpdateCameraShake(PlayerStateRecord *record) {
  PlayerStateRecord *r = record;
  if (!r || PauseFlag || r->ShakeState == 0) return 0;
  float t = GameClock - r->ShakeStartTime;
  if (t > r->ShakeDuration) {
    finish(r);
    PlacePlayer();
    return 0;
  }
  switch (r->ShakeState) {
    case 1: jolt(r, t); break;
    case 5: death_step(r, t); break;
    case 6: impact(r, t); break;
    case 7: knock(r, t); break;
    default: r->ShakeState = 0; break;  // states 2 to 4 are never started
  }
  PlacePlayer();
  return 1;
}
