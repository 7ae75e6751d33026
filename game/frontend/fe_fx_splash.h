// Splashes where things meet the water: the big one (a pair of billboards
// timed by the level's splash animation) and the small one (a column that
// rises and falls in a quarter of a second). Any level and the weapons may
// ask for them; a level without the splash models gets none.
#pragma once

#include <cstdint>

struct RX_OBI;
struct AnisRecord;

// The level's splash animation ("SPL"): set by the level that has one,
// cleared when it goes. BigSplash does nothing while it is null.
extern AnisRecord *SplashAnimation;

// The small splash's record (a game state record of 24 bytes).
struct SmallSplashRecord {
  double Header;  // 1e21
  int32_t Phase;  // 0 rising, 1 falling
  float PhaseStart;
  float Height;
  int32_t Pad;
};
static_assert(sizeof(SmallSplashRecord) == 24, "the small splash's record is 24 bytes");

// A big splash at point: "SPLBIG" and "SPLBIGR" facing the player while
// the splash animation plays one loop from its start. Nothing (0) while it
// still plays, while the player is under water, or without the models or
// the animation; 1 when made.
int BigSplash(const float *point);
// A small "SPLSMALL" splash of about size in height with halo rings;
// null when the level has no such model.
int SmallSplash(const float point[3], float size);
// Their per-frame callbacks.
int BigSplashCallback(RX_OBI *splash, void *data);
int SmallSplashCallback(RX_OBI *splash, void *data);
