// Level Canyon (level 2): a river canyon with a lake to the north, a
// river to the east and a low basin with caves to the south-west. Its
// script is the level table's row 2; the same world, without enemies, is
// the stage of the network game on Canyon.
#pragma once

#include <cstdint>

struct AnisRecord;
struct RX_OBI;
struct TriggerRecord;
struct Waypoint;

int LoadCanyon();
int UnloadCanyon();
int InitCanyon();
int CanyonReset();
int CanyonFrame();

// 1 air, 2 under water, 4 inside the canyon's rock (the south-west below
// 3000, above the basin's water).
int CanyonZoneAt(const float *point);
// The level box and the ground, 50 units of clearance.
int CanyonClampPlayer();
// Flags 4 (front probe) and 8 (back probe) for the probes that met the
// ground; the player is then lifted to 50 over it; last the level box.
int CanyonGroundContact(const float *front, const float *back);
// A hit on a glass part: the part is switched off and made not solid,
// glass shards fly from the point and "GLASBRK" plays; 1 when it broke, 0
// when there was no part or it had broken already.
int OnGlassHit(RX_OBI *object, RX_OBI *part, const float *point);
// "ICC_BANK": 1, or 0 when a row could not be added.
int CanyonCollisionBank();
// The door trigger and the intro hint trigger (both kept while they run).
int CanyonDoorTrigger(TriggerRecord *trigger, int index);
int CanyonHintTimer(TriggerRecord *trigger, int index);
// The network pickups of the table in canyon_places.h by the allowed-item
// mask; the number placed.
int CanyonPickups(unsigned weapons);

// The waypoints of the round of kCanyonUnits' row (canyon_places.h) into
// out (room for CANYON_ROUTE_POINTS + 1): the points, then a jump back to
// the first; the number written, 0 for a unit without a round.
int CanyonRouteWaypoints(int row, Waypoint *out);

// The level's state.
struct CanyonState {
  int EnemiesSkipped;  // Load ran for a network game
  int LoadDetail;      // the detail level Load ran with
  float DoorStart;     // game clock when the door began to rise; 0 not yet
  int DoorVoice;
};
extern CanyonState Canyon;
// Texture animations: falls, sea, glow, billboard, detail.
extern AnisRecord *CanyonFalls;
extern AnisRecord *CanyonSea;
extern AnisRecord *CanyonGlow;
extern AnisRecord *CanyonBillboard;
extern AnisRecord *CanyonDetail;

constexpr float CANYON_DOOR_LOW = 550.0f;
constexpr float CANYON_DOOR_RISE = 468.0f;
constexpr float CANYON_DOOR_RATE = 50.0f;
constexpr float CANYON_CLEARANCE = 50.0f;
// The door trigger's sphere.
constexpr float CANYON_DOOR_POINT[3] = {27742.0f, 1715.0f, -77530.0f};
constexpr float CANYON_DOOR_RADIUS = 1000.0f;

// The machinery: propellers and fans turning, the vent grate opening and
// shutting, its burner alight while the grate is open, the tower's alarm
// beacon turning, blinking and sounding while the player is near.
enum CanyonMachineKind { CANYON_SPIN, CANYON_GRATE, CANYON_BURNER, CANYON_ALARM };
struct CanyonMachineRow {
  const char *object;  // the scene object
  const char *part;    // its part, or null for the whole object
  int kind;
  int axis;            // rotation axis: 0 x, 1 y, 2 z
  float rate;          // spin and beacon: radians a second; grate: the open angle
};
struct CanyonMachine {
  RX_OBI *Part;        // null when the level has no such part
  uint32_t Id;
  float Rest[3];       // the rotation it was found with
  float Started;       // game clock at Init
  float Clock;         // burner: since the last puff; alarm: since it went off
  int On;              // burner alight; alarm going
};
constexpr int CANYON_MACHINES = 8;
constexpr float CANYON_GRATE_CYCLE = 10.0f;   // shut 4 s, opens 1 s, open 4 s, shuts 1 s
constexpr float CANYON_GRATE_SWING = 1.2f;
constexpr float CANYON_BURNER_PUFF = 0.5f;    // a smoke puff every half second alight
constexpr float CANYON_ALARM_RANGE = 12000.0f;
constexpr float CANYON_ALARM_BLINK = 0.5f;    // lit, then dark, for as long
extern const CanyonMachineRow kCanyonMachineRows[CANYON_MACHINES];
extern CanyonMachine CanyonMachines[CANYON_MACHINES];
// How far open the grate is t seconds into its cycles: 0 shut .. 1 open.
float CanyonGrateOpening(float t);
// Init: finds the parts (the number found); the frame: moves them by the
// clock's step (none while paused or frozen), the number run.
int CanyonStartMachines();
int CanyonRunMachines();

// Tests: back to the state before any load.
void CanyonTestReset();
