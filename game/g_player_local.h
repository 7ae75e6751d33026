// What the player's modules share among themselves: small angle and blend
// functions (the same curves the object paths use) and the vehicle's
// instance.
#pragma once

#include <cmath>

#include "g_player.h"

struct RX_OBI;

constexpr float PLAYER_PI = 3.14159265358979f;
constexpr float PLAYER_TWO_PI = 6.2831855f;

// b - a, corrected once each way into about [-pi, pi].
inline float PlayerAngleDelta(float a, float b) {
  float d = b - a;
  if (d > 3.1415927f) d -= 6.2831855f;
  if (d < -3.1415927f) d += 6.2831855f;
  return d;
}
// a + (b - a)(t + t^2 - t^3): fast at first, settling at b.
inline float PlayerEaseBlend2(float a, float b, float t) {
  return a + (b - a) * (t + t * t - t * t * t);
}
// a + (b - a)(cos((1 - t) pi) + 1) / 2.
inline float PlayerCosineBlend(float a, float b, float t) {
  return a + (b - a) * (std::cos((1.0f - t) * PLAYER_PI) + 1.0f) / 2.0f;
}

// The current level's row, or null outside the level table.
struct LevelRecord *PlayerLevel();
// The control modes' own state back to the start.
void PlayerControlTestReset();
void PlayerContactTestReset();
