// Level Prairie (level 0): open farmland with a lake and a village, and
// 4000 units below it a tunnel world that five passages join to the
// surface. Its script is the level table's row 0; its world objects
// (trees, blimp, passages, sound triggers) are made by Init and go with
// the level's reset.
#pragma once

#include <cstddef>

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
  int Detail = 0;         // the detail level the billboard was prepared for
  int NetLoaded = 0;      // loaded for a network game: no blimp, ring, slow zones
  int WorldState = -1;    // -1 unknown, 0 tunnel, 1 surface
  int BuoysLeft = 0;
  int BuoysAtEntry = 0;   // the buoy count when the tunnel was entered
  int HintGiven = 0;
  float LastMessage = 0;  // game clock of the last buoy message
  int PlanesAlive = 0;
  int Text8Posted = 0;
  int Beeper = -1;        // -1 off, else 1 (at the buoy) to 50 (1700 away)
  int BeeperSet = 0;      // the beeper has sounded once: the village's launchers wake
  float BarnWoke = 0;     // game clock when the barn's launcher woke
};
extern PrairieState Prairie;
// The network game's world state that the sync reads: the local player's
// zone (4 in the tunnel, else surface).
int PrairieNetWorldState();
// The message for the buoys left: text 28 for one, text 27 formatted with
// the count for more; 0 (and an empty text) for none or without texts.
int PrairieBuoysLeftText(int left, char *out, size_t size);
// Posts the buoys left (text 28 for one, 27 with the count) to the message
// window and restarts the 20 s until the next post; 1 when posted.
int PrairiePostBuoysLeft();
// Tests: back to the state before any load.
void PrairieTestReset();

// World objects.
constexpr int PRAIRIE_TREE_SLOTS = 150;
extern RX_OBI *PrairieTrees[PRAIRIE_TREE_SLOTS];
extern int PrairieTreeCount;
int GroupTreesByCell(const float *box, int n);
RX_OBI *CreateTree(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                   int register_it);
// As CreateTree without registering; in level 2 at the height below.
int CreateTreePair(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                   RX_OBI **tree, RX_OBI **shadow_out);
constexpr float PRAIRIE_CANYON_TREE_HEIGHT = 3140.0f;
int ScatterTrees(float x, float z, float scale_x, float scale_y, int shadow, const char *name,
                 int count);
// One pass of the train along T's track: its carrier's callback; the sound
// once on the way, the carrier gone at the end.
int PrairieTrainCallback(RX_OBI *carrier, void *data);
int StartBlimp();
int BlimpCallback(RX_OBI *blimp, void *data);
int PlaceBirdCalls();
int PlacePassages();
int CloudSpinCallback(RX_OBI *cloud, void *data);
int MomHouseRemoved(struct RegistryEntry *entry, int index);
int PlaceKorvateTargets();
// Once the beeper has sounded, near the village: the barn blows up and its
// hidden launcher wakes, more than 1.5 s later the church and its own.
int KorvateTargetCallback(TriggerRecord *trigger, int index);
// Places the level's trees, towers, masts and scatter groups.
int PlacePrairieTrees();

// The objective: five buoys, then the port ring and its portal.
constexpr int PRAIRIE_BUOYS = 5;
int BuoyGlowCallback(RX_OBI *buoy, void *data);
int BuoyTriggerCallback(TriggerRecord *trigger, int index);
// Plays hint HIN001 unless the hint was given; 1 when it played.
int LastBuoyHintCallback();
// The port ring over the finish with the portal it carries; the ring, or
// null when it cannot be made.
RX_OBI *OpenPortals();
int PortalHintCallback(TriggerRecord *trigger, int index);
int StartObjectiveHint(RX_OBI *object, RX_OBI *target);
int ObjectiveReachedCallback(TriggerRecord *trigger, int index);
int SpinCallback(RX_OBI *obi, void *data);
int RandomPlaneRemoved(struct RegistryEntry *entry, int index);
// The chance of a random plane this frame is 1 in this: the difficulty
// factor x 400 with none up, x 900 with one; 0 (none) with two.
int RandomPlaneOdds();
