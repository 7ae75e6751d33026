// Dead reckoning of the other players: each shows a smooth path from where
// it was drawn when the last record came towards the newest received pose,
// which it reaches when the next record is due; a tick later without a
// record it stays at that pose.

#include <cmath>

#include "g_math.h"
#include "net_public.h"

namespace {

constexpr float kSnapDistance = 10000.0f;
constexpr float kTwoPi = 6.2831853071795864769f;

float *coord(NetPose &p, int i) { return i < 3 ? &p.pos[i] : &p.ori[i - 3]; }

}  // namespace

void NetStoreSample(int slot, const float pos[3], const float ori[3], float clock) {
  if (slot < 0 || slot >= NET_MAX_PLAYER) return;
  NetPlayerRec &p = NetPlayer[slot];
  p.t1 = p.t2;
  p.s1 = p.s2;
  p.t2 = clock;
  p.s2 = p.shown;
  p.t3 = clock + NetSettings.tick;
  for (int i = 0; i < 3; i++) {
    p.s3.pos[i] = pos[i];
    p.s3.ori[i] = ori[i];
  }
  float d = FastDistance3(p.s3.pos[0] - p.shown.pos[0], p.s3.pos[1] - p.shown.pos[1],
                          p.s3.pos[2] - p.shown.pos[2]);
  if (!p.posed || d > kSnapDistance) {
    // The first record (wherever it is: near the origin the distance alone
    // would leave the player at 0,0,0), or too far to glide (a respawn):
    // jump there.
    p.t1 = clock - 2;
    p.t2 = clock - 1;
    p.s1 = p.s2 = p.shown = p.s3;
  }
  p.posed = 1;
}

void NetDeadReckon(float clock) {
  for (NetPlayerRec &p : NetPlayer) {
    if (!p.active || !p.model) continue;
    if (!(p.t2 > 0) || p.t2 == p.t3 || p.t1 == p.t2) continue;
    float dt = p.t2 - p.t1, D = p.t3 - p.t2, tau = clock - p.t2;
    // Past the expected record by more than a tick, the records have
    // stopped: the cubic would run away without bound, so the player is
    // held where his last record put him.
    if (D > 0 && tau > 2 * D) {
      p.shown = p.s3;
      continue;
    }
    for (int i = 0; i < 6; i++) {
      float a = *coord(p.s1, i), b = *coord(p.s2, i), c = *coord(p.s3, i);
      float m0 = (b - a) / dt, m1 = (c - b) / D;
      float c2 = 2 * (m1 - m0) / D, c3 = (m0 - m1) / (D * D);
      float v = b + m0 * tau + c2 * tau * tau + c3 * tau * tau * tau;
      if (i >= 3) {
        if (v > kTwoPi) v -= kTwoPi;
        else if (v < -kTwoPi) v += kTwoPi;
      }
      *coord(p.shown, i) = v;
    }
  }
}
