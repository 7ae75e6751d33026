// The record and the per-frame steps of flying wreckage (see
// fe_fx_public.h for the spawners).
#pragma once

#include <cstdint>

struct RX_OBI;

// Attached to each piece as its callback data; freed with the piece.
struct DebrisState {
  double header;       // 1e21 (a game state record)
  float velocity[3];   // units per 1/30 s
  int32_t done;        // wreck fragments: landed
  int32_t mode;        // wreck fragments: 0 jitter, 2 ballistic
  RX_OBI *attached;    // wreck fragments: their fire; burning debris: their trail
  uint32_t attached_id;
  union {
    int32_t countdown;  // wreck fragments: frames left after landing
    int32_t birth;      // hit debris: the game clock at birth, whole seconds
  };
  int32_t zone;        // zone word of the last position
};

int HitDebrisCallback(RX_OBI *piece, void *data);
int BurnDebrisCallback(RX_OBI *piece, void *data);
int WreckPieceCallback(RX_OBI *piece, void *data);
// Burning debris flying off with a speed scaled by factor (a third of it
// under water), with a trail at detail levels above 0.
int LaunchBurnDebris(RX_OBI *piece, float factor);
// A small splash where the way from `from` to `to` first enters the water.
void DebrisSplashTest(const float from[3], const float to[3], int from_zone);
