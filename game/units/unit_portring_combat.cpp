// The port ring's combat: idle tumbling, spin-up, turning to face the
// player, the pause, the fire states with their weapons, the spin sound
// and the close defence.

#include <cmath>
#include <cstring>

#include "fe_public.h"
#include "g_file.h"
#include "g_launcher.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "unit_air.h"
#include "unit_portring.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// Replaces the low state bits and keeps the RING_ARM bits, so weapons armed when the spin-up
// begins are still armed when the fire state is reached. The callers divide the lengths by anger:
// 3 seconds become 2 at anger 1.5.
void enter(PortRingBlock *b, uint32_t state, float length) {
  b->State = (b->State & ~RING_STATE_MASK) | state;
  b->StateStart = GameClock;
  b->StateTime = length;
}

bool over(const PortRingBlock *b) { return GameClock - b->StateStart >= b->StateTime; }

// The three axes turn at unequal rates, so the ring does not spin about one fixed line. With Spin
// 7 and a 0.02 second frame the steps are 0.14, 0.154 and 0.126 radians.
void tumble(PortRingBlock *b, float *rot, float t) {
  rot[0] += b->Spin * t * 1.0f;
  rot[1] += b->Spin * t * 1.1f;
  rot[2] += b->Spin * t * 0.9f;
}

// The heading and pitch that face the player from the ring.
void facing(const float *pos, float *pitch, float *heading) {
  float d[3] = {PlayerState.Position[0] - pos[0], PlayerState.Position[1] - pos[1],
                PlayerState.Position[2] - pos[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A player exactly at the ring's centre leaves d at zero instead of dividing by zero.
  if (len > 0.0f)
    for (float &v : d) v /= len;
  *heading = SafeAtan2(-d[0], -d[2]) + kPi;
  *pitch = SafeAtan2(-d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
}

void fire_ball(RX_OBI *ring, const float *pos) {
  const float a = float(RandomInt(101)) * 0.01f * kTwoPi;
  const float c = float(RandomInt(101)) * 0.01f * kTwoPi;
  // The two angles give a unit direction, so the ball starts on a sphere of radius 750 around the
  // ring.
  const float p[3] = {pos[0] + std::sin(c) * std::cos(a) * 750.0f, pos[1] - std::sin(a) * 750.0f,
                      pos[2] + std::cos(c) * std::cos(a) * 750.0f};
  FireBall(p, 2.0f, ring, PlayerState.Vehicle, 3.0f, float(RandomInt(1000) + 1000), 1500, 1.1f,
           1.1f, 22500);
}

// The part that grows with damage is added to a fixed part, then divided by the difficulty option.
// With 8, 4 and half the strength gone the count is 4 + 4 = 8, or 4 at OptionDifficulty 2. The
// minimum of 1 matters because the callers divide the state time by the result.
int shot_count(int base_total, int full, float damaged) {
  int count = int(damaged * float(base_total)) + full;
  count = int(float(count) / OptionDifficulty);
  return count < 1 ? 1 : count;
}

void fire_weapons(RX_OBI *ring, ActorRecord *r, PortRingBlock *b, const float *pos,
                  const float *rot, float anger) {
  const float damaged =
      r->MaxHitPoints > 0 ? 1.0f - float(r->HitPoints) / float(r->MaxHitPoints) : 0.0f;
  // While an earlier beam is still live the arm bit stays set, so the test is repeated in later
  // frames of the same fire state. Once a beam has been tried the bit is cleared, even if creation
  // failed.
  if ((b->State & RING_ARM_LASER) && !GameInstanceLive(b->Laser, b->LaserId)) {
    const float zero[3] = {0, 0, 0};
    RX_OBI *l = CreateProjectile("RING_LASER", pos, rot, ring, zero, 48000, b->StateTime,
                                 35000.0f, 200.0f, 1, 1);
    if (l) {
      b->Laser = l;
      b->LaserId = GameInstanceId(l);
      RegistryEntry *e = RegisterObject(l, "RING_LASER_DEATH", RingLaserDeath);
      if (e) {
        e->Owner = ring;
        e->Word = GameInstanceId(ring);
      }
    }
    b->State &= ~RING_ARM_LASER;
  }
  if (b->State & RING_ARM_PLASMA) {
    float s[3];
    RX_obi_inq_scale(ring, s);
    const float offset[3] = {0.0f, 0.0f, -100.0f};
    const float scale[3] = {s[0] * 3.5f, s[1] * 3.5f, s[2] * 10.5f};
    const float colours[8] = {0.8f, 1.0f, 0.8f, 0.8f, 0.4f, 1.0f, 0.4f, 1.0f};
    FirePlasma(ring, nullptr, nullptr, offset, scale, 12000.0f, int(1500.0f / OptionDifficulty),
               1.0f, 1.5f, 0.3f, colours, 3);
    b->State &= ~RING_ARM_PLASMA;
  }
  if (b->State & RING_ARM_VOLLEY) {
    // A negative count means that this fire state has no plan yet. The shots are spread evenly
    // over its length, 8 shots in 4 seconds giving one per 0.5 seconds, and LastVolley is set back
    // by one interval so that the first leaves at once.
    if (b->VolleyLeft < 0) {
      const int n = b->VolleyBase * 2 / 3;
      b->VolleyLeft = shot_count(n, b->VolleyBase - n, damaged);
      b->VolleyInterval = b->StateTime / float(b->VolleyLeft);
      b->LastVolley = GameClock - b->VolleyInterval;
    }
    if (b->VolleyLeft > 0 && GameClock - b->LastVolley >= b->VolleyInterval) {
      int barrel = b->Barrel < 0 ? 0 : b->Barrel;
      int k = 0;
      // Ten barrels share five sections, two to a section, so barrel 3 belongs to section 1.
      // Barrels of destroyed sections are passed over; after ten misses no section is left, and
      // the turn is used up without a shot.
      while (k < 10 && b->SectionHitPoints[(barrel % 10) / 2] <= 0) {
        barrel = (barrel + 1) % 10;
        k++;
      }
      if (k < 10) {
        FireRingSection(ring, barrel, PlayerState.Vehicle, b->SectionParam, 4000.0f * anger,
                        25000.0f, 650, 0.9f);
        b->Barrel = (barrel + 1) % 10;
      }
      b->VolleyLeft--;
      b->LastVolley = GameClock;
    }
  }
  if (b->State & RING_ARM_BALLS) {
    if (b->BallsLeft < 0) {
      // With no fixed part, an undamaged ring still gets one ball from the minimum in shot_count.
      b->BallsLeft = shot_count(b->BallBase, 0, damaged);
      b->BallInterval = b->StateTime / float(b->BallsLeft);
      b->LastBall = GameClock - b->BallInterval;
    }
    if (b->BallsLeft > 0 && GameClock - b->LastBall >= b->BallInterval) {
      fire_ball(ring, pos);
      b->BallsLeft--;
      b->LastBall = GameClock;
    }
  }
}

void spin_sound(RX_OBI *ring, PortRingBlock *b) {
  if (b->Spin == 0.0f) {
    if (b->SpinVoice >= 0) StartVoice(b->SpinVoice, 0);
    // Forgetting the handle makes the next nonzero Spin start a new loop.
    b->SpinVoice = -1;
    return;
  }
  if (b->SpinVoice < 0) {
    b->SpinVoice = LoopSoundOn((b->Weapons & 2) ? "RING2" : "MECA10", ring, 8);
    if (b->SpinVoice >= 0) SetVoiceRange(b->SpinVoice, b->SoundRange);
  }
  if (b->SpinVoice >= 0) SetVoiceFrequency(b->SpinVoice, PortRingSpinHertz(b->Spin));
}

}  // namespace

int PortRingCombat(RX_OBI *ring, ActorRecord *r, PortRingBlock *b, float *rot, float *pos,
                   float t) {
  const float anger = PortRingAnger(r);
  // The product is taken in 64 bits so that large hit points times 100 cannot overflow.
  const int p = r->MaxHitPoints > 0 ? int(int64_t(r->HitPoints) * 100 / r->MaxHitPoints) : 100;
  // The state is read once, so one entered during this call starts to act on the next call.
  const uint32_t state = b->State & RING_STATE_MASK;
  if (state == RING_IDLE) {
    if (!over(b)) {
      tumble(b, rot, t);
    } else {
      enter(b, RING_SPIN_UP, b->SpinUpTime / anger);
      b->SpinTo = 7.0f * anger;
      b->SpinFrom = b->Spin;
      // Arming has to follow enter, which carries the old high bits over. Plasma is armed whatever
      // the player's zone; the other weapons need the player in the ring's zone, so elsewhere the
      // cycle runs on without them.
      if (b->Weapons & 2) b->State |= RING_ARM_PLASMA;
      if (r->Zone == PlayerState.Zone) {
        if (p > 60) {
          b->State |= RING_ARM_VOLLEY;
        } else if (RandomInt(2)) {
          b->State |= RING_ARM_VOLLEY | RING_ARM_BALLS;
        } else {
          b->State |= RING_ARM_BALLS;
          if (b->Weapons & 1) b->State |= RING_ARM_LASER;
          // Anger counts twice on this branch: at half strength it is 1.5, and the target spin is
          // 7 x 1.5 x 1.5 = 15.75.
          b->SpinTo *= anger;
        }
      }
    }
  } else if (state == RING_SPIN_UP) {
    const float k = b->StateTime > 0.0f ? (GameClock - b->StateStart) / b->StateTime : 1.0f;
    b->Spin = b->SpinFrom + (b->SpinTo - b->SpinFrom) * std::fmin(k, 1.0f);
    tumble(b, rot, t);
    if (over(b)) {
      const float align = b->AlignTime / anger;
      // The random part lengthens the turn by up to 40 per cent: a draw of 150 turns 2 seconds
      // into 2.4.
      enter(b, RING_ALIGN, align + float(RandomInt(301)) / 150.0f * 0.2f * align);
    }
  } else if (state == RING_ALIGN || state == RING_REALIGN) {
    float want[2];
    // Worked out afresh on each call, so the turn follows a moving player.
    facing(pos, &want[0], &want[1]);
    float left = b->StateTime - (GameClock - b->StateStart);
    if (left <= 0.0f) {
      rot[0] = want[0];
      rot[1] = want[1];
      b->Spin = 0.0f;
      const int voice = PlaySoundAt("MECA00", pos, 10);
      if (voice >= 0) SetVoiceRange(voice, b->SoundRange);
      if (state == RING_ALIGN)
        enter(b, RING_PAUSE, b->PauseTime / anger);
      else
        enter(b, RING_REFIRE, b->RefireTime / anger);
    } else {
      float fastest = 0.0f;
      for (int a = 0; a < 2; a++) {
        float w = want[a], c = rot[a];
        WrapAnglePositive(&w);
        WrapAnglePositive(&c);
        float diff = w - c;
        WrapAnglePositive(&diff);
        // The remaining angle is divided by the remaining time, so both axes finish together: 1.2
        // radians with 0.6 seconds left give 2 radians per second. The faster axis becomes Spin,
        // which drives the sound.
        const float rate = diff / left;
        rot[a] = c + rate * t;
        fastest = std::fmax(fastest, std::fabs(rate));
      }
      b->Spin = fastest;
    }
  } else if (state == RING_PAUSE) {
    if (over(b)) {
      enter(b, RING_FIRE, b->FireTime / anger);
      b->Barrel = 0;
    }
  } else if (state == RING_FIRE || state == RING_REFIRE) {
    if (!over(b)) {
      if (b->AimAtPlayer) facing(pos, &rot[0], &rot[1]);
      fire_weapons(ring, r, b, pos, rot, anger);
    } else {
      // Drops weapons and shots that were not used in time and marks the plans as unmade. Below 41
      // per cent a first round leads to one more, with plasma or laser; a REFIRE round goes back
      // to idle, so the extra round cannot repeat itself.
      b->State &= RING_STATE_MASK;
      b->Barrel = b->BallsLeft = b->VolleyLeft = -1;
      if (state == RING_FIRE && p < 41) {
        enter(b, RING_REALIGN, b->RealignTime / anger);
        b->Spin = anger;
        b->State |= (b->Weapons & 2) ? RING_ARM_PLASMA : RING_ARM_LASER;
      } else {
        enter(b, RING_IDLE, b->IdleTime / anger);
        b->Spin = anger;
      }
    }
  }
  // Runs after the state step so that the sound follows the Spin just set, including the zero at
  // the end of a turn.
  spin_sound(ring, b);
  WrapAngles3(rot);
  RX_obi_set_rotation(ring, rot[0], rot[1], rot[2]);

  // The close defence works beside the combat states. A check every 3 seconds queues four balls,
  // which leave at least 0.5 seconds apart, and those already queued are still fired if the player
  // moves away.
  if (GameClock - b->LastNearCheck >= 3.0f) {
    b->LastNearCheck = GameClock;
    const float *pp = PlayerState.Position;
    if (FastDistance3(pp[0] - pos[0], pp[1] - pos[1], pp[2] - pos[2]) < 3500.0f) b->NearShots += 4;
  }
  if (b->NearShots > 0 && GameClock - b->LastNearShot >= 0.5f) {
    b->LastNearShot = GameClock;
    b->NearShots--;
    fire_ball(ring, pos);
  }
  return 0;
}
