// Level Falls (level 6): a valley of waterfalls with three basins at
// different heights, played only as a network game. Its script is the
// level table's row 6.
#pragma once

struct AnisRecord;
struct RX_OBI;

int LoadFalls();
int UnloadFalls();
int InitFalls();
int FallsFrame();

// 1 air or 2 under water.
int FallsZoneAt(const float *point);
// The water surface under the point, or -1000000 where there is none.
float FallsWaterLevelAt(const float *point);
// "IFC_BANK": 1, or 0 when it could not be made.
int FallsCollisionBank();
// The network pickups by the allowed-item mask; the number placed.
int FallsPickups(unsigned weapons);
int FallsWaterfallSounds();
// The radar of a network game by the radar-range setting 0, 1 or 2 (also
// Canyon's in network games); 0 leaving the radar alone for another value.
int FallsNetworkRadar(int setting);
// reset 1: the fog state becomes -1 (the air fog of Init in place);
// otherwise the fog follows the player's zone, switched once a crossing.
int FallsFogUpdate(int reset);

// The level's state: its animations, the dome that follows the player and
// the fog state (-1 after Init, 1 air fog, 0 under-water fog).
struct FallsState {
  AnisRecord *Waterfall;  // FWA000
  AnisRecord *Falling;    // WFL000
  AnisRecord *Foam;       // FFL000
  AnisRecord *Billboard;
  RX_OBI *Dome;
  unsigned DomeId;
  int Fog;
};
extern FallsState Falls;
void FallsTestReset();
