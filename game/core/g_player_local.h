// What the player's modules share among themselves: the circle's constants,
// the level row and the test resets. The angle and blend functions are the
// object paths' (g_path.h).
#pragma once

#include <cmath>

#include "g_path.h"  // AngleDelta and the blends the paths use
#include "g_player.h"

struct RX_OBI;

constexpr float PLAYER_PI = 3.14159265358979f;
constexpr float PLAYER_TWO_PI = 6.2831855f;

// The current level's row, or null outside the level table.
struct LevelRecord *PlayerLevel();
// The control modes' own state back to the start.
void PlayerControlTestReset();
void PlayerContactTestReset();
