// Level Prairie (level 0): open farmland with a lake and a village, and
// 4000 units below it a tunnel world that five passages join to the
// surface. Its script is the level table's row 0; its world objects
// (trees, blimp, passages, sound triggers) are made by Init and go with
// the level's reset.
#pragma once

struct RX_OBI;
struct TriggerRecord;

int LoadPrairie();
int UnloadPrairie();
int InitPrairie();
int PrairieFrame();

// 1 (air) above height -2600, else 4 (the tunnel world).
int PrairieZoneAt(const float *point);
int PrairieClampPlayer();
// Flags 4 (front probe) and 8 (back probe) for the probes that met the
// ground.
int PrairieGroundContact(const float *front, const float *back);
// 1, or 0 when a row could not be added.
int PrairieCollisionBank();
int PrairieSetWorld(int surface, int thunder);
int PrairieWorldSync(int reset);
int PrairiePassageCallback(TriggerRecord *trigger, int index);
int PrairiePickups();

// The level's state.
struct PrairieState {
  int Detail;         // the detail level the billboard was prepared for
  int NetLoaded;      // loaded for a network game: no blimp, ring, slow zones
  int WorldState;     // -1 unknown, 0 tunnel, 1 surface
  int BuoysLeft;
  int BuoysAtEntry;   // the buoy count when the tunnel was entered
  int HintGiven;
  float LastMessage;  // game clock of the last buoy message
  int PlanesAlive;
  int Text8Posted;
};
extern PrairieState Prairie;
// The network game's world state that the sync reads: the local player's
// zone (4 in the tunnel, else surface).
int PrairieNetWorldState();
// Tests: back to the state before any load.
void PrairieTestReset();

// World objects.
constexpr int PRAIRIE_TREE_SLOTS = 150;
extern RX_OBI *PrairieTrees[PRAIRIE_TREE_SLOTS];
extern int PrairieTreeCount;
int GroupTreesByCell(const float *box, int n);
RX_OBI *CreateTree(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                   int register_it);
int CreateTreePair(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                   RX_OBI **tree, RX_OBI **shadow_out);
int ScatterTrees(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                 int count);
int StartBlimp();
int BlimpCallback(RX_OBI *blimp, void *data);
int PlaceBirdCalls();
int PlacePassages();
int CloudSpinCallback(RX_OBI *cloud, void *data);
int MomHouseRemoved(struct RegistryEntry *entry, int index);
// Places the level's trees, towers, masts and scatter groups.
int PlacePrairieTrees();
