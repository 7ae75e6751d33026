// Force zones and halo rings: see fe_fx_zone.h.

#include "fe_fx_zone.h"

#include <cmath>
#include <cstring>

#include "g_math.h"

namespace {

// Works out what a force zone adds to the player's push in a frame, and the size and fade of a
// halo's two rings. Each zone step first withdraws what the zone added last time, then tests the
// player's position and adds a new force, keeping a copy in last. Several zones can therefore
// share one push vector without disturbing each other. The Init functions clear last, so they must
// not be run on a zone whose force is still in the push.
constexpr float FX_TWO_PI = 6.2831855f;

// Inside the excluded sector (no force there).
bool zone_in_sector(const CylinderZoneState *z, float a) {
  const float s = z->sector_start, e = z->sector_end;
  if (s == e) return false;
  if (s < e) return s < a && a < e;
  // The sector runs through angle 0: from 5.5 to 0.5 it holds both 6.0 and 0.2.
  return a < e || a > s;
}

float zone_strength(const CylinderZoneState *z, float d) {
  // With no inner radius the strength is s1 throughout, and the division by inner below is
  // avoided.
  if (z->inner <= 0.0f) return z->s1;
  if (d >= z->inner) {
    const float span = z->radius - z->inner;
    // With radius 100, inner 40, s1 2 and s2 8, a distance of 70 gives 8 + 30 * -6 / 60 = 5.
    return span > 0.0f ? z->s2 + (d - z->inner) * (z->s1 - z->s2) / span : z->s2;
  }
  return z->s3 + d * (z->s2 - z->s3) / z->inner;
}

}  // namespace

void CylinderZoneInit(CylinderZoneState *z, const float centre[3], float low_y, float high_y,
                      float radius, float s1, int reverse, int mode) {
  memset(z, 0, sizeof *z);
  z->header = 1e21;
  memcpy(z->centre, centre, sizeof z->centre);
  z->low_y = low_y;
  z->high_y = high_y;
  z->radius = radius;
  z->s1 = s1;
  z->reverse = reverse;
  z->mode = mode;
}

// Call after CylinderZoneInit, which zeroes these fields.
void CylinderZoneSet(CylinderZoneState *z, float inner, float s2, float s3, float sector_start,
                     float sector_end) {
  z->inner = inner;
  z->s2 = s2;
  z->s3 = s3;
  z->sector_start = sector_start;
  z->sector_end = sector_end;
}

int BoxZoneInit(BoxZoneState *z, const float centre[3], float radius, const float min[3],
                const float max[3], const float direction[3], float strength, int flags) {
  // Refused before anything is written. With no test set, BoxZoneStep would push the player
  // everywhere.
  if ((flags & 0x7F) == 0) return 0;
  memset(z, 0, sizeof *z);
  z->header = 1e21;
  memcpy(z->centre, centre, sizeof z->centre);
  memcpy(z->min, min, sizeof z->min);
  memcpy(z->max, max, sizeof z->max);
  z->radius = radius;
  const float n = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                            direction[2] * direction[2]);
  // A zero direction stays zero and gives no push, rather than dividing by zero.
  for (int c = 0; c < 3; c++) z->direction[c] = n > 0.0f ? direction[c] / n : 0.0f;
  z->strength = strength;
  z->flags = flags;
  return 1;
}

void ForceZoneWithdraw(float last[3], float push[3]) {
  for (int c = 0; c < 3; c++) {
    push[c] -= last[c];
    // Cleared so that a second withdrawal takes nothing more out.
    last[c] = 0.0f;
  }
}

void CylinderZoneStep(CylinderZoneState *z, const float player[3], float push[3]) {
  // Must come before the early returns, so that the push ends when the player leaves the zone.
  ForceZoneWithdraw(z->last, push);
  if (player[1] > z->high_y || player[1] < z->low_y) return;
  const float dx = z->centre[0] - player[0], dz = z->centre[2] - player[2];
  const float d = FastDistance2(dx, dz);
  if (d > z->radius) return;
  // The angle points from the player to the centre, measured from z towards x, and is brought into
  // 0 to two pi to match the sector. With the centre 10 ahead along x it is a quarter turn: mode 1
  // gives (s, 0), mode 2 gives (0, -s).
  float a = std::atan2(dx, dz);
  if (a < 0.0f) a += FX_TWO_PI;
  if (zone_in_sector(z, a)) return;
  float s = zone_strength(z, d);
  if (z->reverse) s = -s;
  float f[2];
  if (z->mode == 1) {
    f[0] = std::sin(a) * s;
    f[1] = std::cos(a) * s;
  } else if (z->mode == 2) {
    f[0] = std::cos(a) * s;
    f[1] = -std::sin(a) * s;
  } else {
    return;
  }
  z->last[0] = f[0];
  z->last[2] = f[1];
  push[0] += f[0];
  push[2] += f[1];
}

void BoxZoneStep(BoxZoneState *z, const float player[3], float push[3]) {
  ForceZoneWithdraw(z->last, push);
  const float d[3] = {player[0] - z->centre[0], player[1] - z->centre[1], player[2] - z->centre[2]};
  const int f = z->flags;
  // The shift turns axis 0, 1, 2 into flag 0x2, 0x4, 0x8.
  for (int c = 0; c < 3; c++)
    if ((f & (0x2 << c)) && (player[c] < z->min[c] || player[c] > z->max[c])) return;
  if ((f & 0x1) && FastDistance3(d[0], d[1], d[2]) > z->radius) return;
  if ((f & 0x10) && FastDistance2(d[1], d[2]) > z->radius) return;
  if ((f & 0x20) && FastDistance2(d[0], d[2]) > z->radius) return;
  if ((f & 0x40) && FastDistance2(d[0], d[1]) > z->radius) return;
  for (int c = 0; c < 3; c++) {
    z->last[c] = z->direction[c] * z->strength;
    push[c] += z->last[c];
  }
}

int HaloRingShapes(float t, HaloRingShape rings[2]) {
  if (t < 0.0f) t = 0.0f;
  rings[0].drawn = 1;
  rings[0].alpha = 0.4f * (t < 0.5f ? 1.0f : std::fmax(0.0f, 2.0f - 2.0f * t));
  rings[0].outer = 500.0f * t;
  rings[0].inner = std::fmax(0.0f, 500.0f * t - 100.0f);
  // The second ring runs 250 behind, half a second at 500 per second, so its outer edge is
  // negative and it is not drawn before t = 0.5. At 0.75 the first spans 275 to 375 at alpha 0.2,
  // the second 25 to 125 at 0.15.
  rings[1].outer = rings[0].outer - 250.0f;
  rings[1].inner = std::fmax(0.0f, 500.0f * t - 100.0f - 250.0f);
  rings[1].alpha = 0.15f * (t < 1.0f ? 1.0f : std::fmax(0.0f, 3.0f - 2.0f * t));
  rings[1].drawn = rings[1].outer >= 0.0f;
  return t <= 1.5f;
}
