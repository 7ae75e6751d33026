// Level Canyon (level 2): a river canyon with a lake to the north, a
// river to the east and a low basin with caves to the south-west. Its
// script is the level table's row 2; the same world, without enemies, is
// the stage of the network game on Canyon.
#pragma once

struct AnisRecord;
struct RX_OBI;
struct TriggerRecord;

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

// The level's state.
struct CanyonState {
  int EnemiesSkipped;  // Load ran for a network game
  int LoadDetail;      // the detail level Load ran with
  float DoorStart;     // game clock when the door began to rise; 0 not yet
  int DoorVoice;
  int ImportCount;     // commands in CanyonImports
  const char *Imports[40];  // the import commands of the last Load, in order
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

// Tests: back to the state before any load.
void CanyonTestReset();
