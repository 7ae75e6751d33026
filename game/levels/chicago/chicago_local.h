// Level Chicago's internals shared by its files: the script state, the
// city's moving scenery, the second group of actors (signals, teleports,
// cafe, port rings, police cars, the boost icon, the airliner) and the
// pieces the tests drive one at a time.
#pragma once

#include <cstdint>

#include "fe_anis.h"
#include "g_trigger.h"
#include "levels/teleport_public.h"
#include "rx_db_public.h"

constexpr int CHICAGO_LEVEL_INDEX = 3;
constexpr float CHICAGO_WATER = -534.7f;
constexpr float CHICAGO_LANE = 6562.0f;

enum ChicagoAnim { CA_ENG, CA_ROC, CA_POC, CA_NON, CA_RVR, CA_CHB, CA_IGNITE, CA_COUNT };

struct ChicagoStateRecord {
  int32_t LoadDetail;   // the detail level Load or Init last acted on
  int32_t NoTraffic;    // 1 when loaded for a network game
  AnisRecord *Anims[CA_COUNT];
  float LastTraffic;    // game clock of the last random vehicle
  float LastTrain;      // ... of the second traffic event
  float LastAirliner;   // ... of the 25-s event
  int32_t AirlinerStopped;
  int32_t BoostIconState;
  RX_OBI *BoostIcon;    // the icon spawned in state 0, and its id
  uint32_t BoostIconId;
  int32_t LastFogZone;
  int32_t SirenHints;
  RX_OBD *PoliceHeli;   // the "HELI" that Load's command 26 imported
};
extern ChicagoStateRecord Chicago;
// Set when a laser beam hit the tower by the river: the frame showers its
// debris once and clears it.
extern int ChicagoLaserHitRequest;

// The commands Load gave, in order (the test log); reset by Load.
constexpr int CHICAGO_IMPORT_LOG = 32;
extern const char *ChicagoImportLog[CHICAGO_IMPORT_LOG];
extern int ChicagoImportCount;
extern const char *const ChicagoCommonImports[17];
extern const char *const ChicagoSingleImports[11];
extern const char *const ChicagoUnloadNames[27];

// The random vehicle's odds (1 in n a frame) at a detail level.
int ChicagoTrafficOdds(int detail);

// Tests: back to the state before any load.
void ChicagoTestReset();

// Pickups.
constexpr int CHICAGO_BOOST_BIT = 0x40000;        // the network item mask's booster
constexpr uint32_t CHICAGO_FIRST_AID_BIT = 0x80000000u;  // ... and first aid
int PlaceChicagoPickups();

// Routines of an instance's parts that its own per-frame callback runs
// once a frame after its own work, kept by the level (not the draw pass,
// which skips what is culled).
typedef int (*ChicagoPartFn)(RX_OBI *part);
constexpr int CHICAGO_PART_SLOTS = 160;
struct ChicagoPartRoutine {
  RX_OBI *Owner;
  uint32_t OwnerId;
  RX_OBI *Part;
  ChicagoPartFn Routine;
};
extern ChicagoPartRoutine ChicagoParts[CHICAGO_PART_SLOTS];
// 1, or 0 when every slot holds a live owner's routine.
int ChicagoSetPartRoutine(RX_OBI *owner, RX_OBI *part, ChicagoPartFn routine);
// Runs the live routines of the owner; returns how many ran.
int ChicagoRunPartRoutines(RX_OBI *owner);
void ChicagoClearPartRoutines();
// A per-frame callback that only runs the owner's part routines.
int ChicagoPartsCallback(RX_OBI *owner, void *data);

// The first set of actors.
int SetChildTag(RX_OBI *instance, const char *path, int tag);
int StartParkBlink();
int ParkBlinkCallback(RX_OBI *park, void *data);
int ParkBlinkState(float clock);  // 1 shown, 0 dark
int ChicagoThunder();
// The flags the thunder reads: the game's suspend flag and the weather
// mode (1: storms).
extern int ChicagoWeatherMode;
RX_OBI *PlaceSearchlight(int state, const float position[3], float amplitude_x,
                         float amplitude_z);
struct SearchlightRecord {
  double Marker;
  int32_t State;
  float StartTime;
  float AmplitudeX;
  float AmplitudeZ;
  int32_t Pad[2];
};
static_assert(sizeof(SearchlightRecord) == 32, "the searchlight record is 32 bytes");
int SearchlightSweep(RX_OBI *light, void *data);
int SearchlightBeam(RX_OBI *beam);
// One step of the sweep for the record at clock now: the x and z
// rotations it sets (only those the state sets are written).
void SearchlightStep(SearchlightRecord *r, float now, float *x_rotation, float *z_rotation,
                     int *sets_x, int *sets_z);
RX_OBI *PlaceClock(const float position[3], const float rotation[3]);
int ClockRoutine(RX_OBI *clock);
// The hands for a local time: minute and hour x rotations.
void ClockHands(int hour, int minute, float *minute_angle, float *hour_angle);
// The lane for the player's x and a draw of RandomInt(5); 1 when allowed.
int ChicagoLane(float player_x, int draw, int *lane);
RX_OBI *LaunchTrain();
RX_OBI *LaunchFireTruck();
struct TrainRecord {
  double Marker;
  float Direction;
  int32_t Pad;
};
static_assert(sizeof(TrainRecord) == 16, "the train record is 16 bytes");
int TrainCallback(RX_OBI *train, void *data);
int FireTruckCallback(RX_OBI *truck, void *data);
RX_OBI *PlaceFireTruck(const float position[3], float yaw);
int BeaconRoutine(RX_OBI *beacon);
// The flash intensity (0: none) of a beam at angle r (and r + pi when
// two_way) about p, seen from q, within the height band, range and 0.2 rad.
float BeamFlash(const float p[3], const float q[3], float r, float low, float high, float range,
                const float *offsets, int count);
int PlaceTrafficLight(int column, int row);
int TrafficLightRoutine(RX_OBI *bem);
int StartStreetLights();
int StreetLightRoutine(RX_OBI *light);
int StreetLightPhase(float clock, int c);  // 0..7
int StartMoon();
int MoonRoutine(RX_OBI *moon);
// The flash colour and time keys of the fire trucks and the traffic
// lights, scaled by the last intensity.
extern float ChicagoFlashColours[2][16];
extern float ChicagoFlashTimes[4];

// The second group.
int PlaceSignal(int index, const float position[3], float face_x, float face_z);
int PlaceChicagoTeleports();
int ChicagoTeleportTouched(TriggerRecord *trigger, int index);
constexpr int CHICAGO_TELEPORTS = 6;  // three pairs
extern TeleportRow ChicagoTeleports[CHICAGO_TELEPORTS];
int StartCafe(RX_OBI *cafe);
int CafeRoutine(RX_OBI *part);
constexpr int CHICAGO_PORT_RINGS = 16;
extern const float ChicagoPortRingTable[CHICAGO_PORT_RINGS][4];  // x, y, z, yaw
int PlaceChicagoPortRing(int row);
// The police car generator: 0 resets it, 1 runs it (the first call starts
// its clock), 2 forces a car out, -1 only asks; returns 1 while cars remain
// to be released.
int PoliceCarGenerator(int op);
constexpr int CHICAGO_POLICE_CARS = 5;
constexpr int CHICAGO_POLICE_PATHS = 3;
struct PoliceState {
  int32_t Running;     // set by the first run after a reset
  int32_t Released;    // cars released since the reset
  float NextTime;      // game clock of the next release
};
// The police car's block inside its ActorRecord's behaviour bytes.
struct PoliceCarBlock {
  int32_t Path;        // its traffic path, 0 to CHICAGO_POLICE_CARS - 1
  float LastShot;
  RX_OBI *Beam;
  uint32_t BeamId;
};
extern PoliceState ChicagoPolice;
int ChicagoLoadPolicePaths();
int ChicagoFreePolicePaths();
int ChicagoPolicePathCount();
int PoliceCarCallback(RX_OBI *car, void *data);
int OnBoostIconTouch(TriggerRecord *trigger, int index);
int BoostIconFrame();
int BoostReward();
int RadarObjectCallback(RX_OBI *object, void *data);
RX_OBI *LaunchAirliner(const float position[3]);
int AirlinerDestroyed(struct RegistryEntry *entry, int index);
int PlaceParkedCars();
// What a network game places in the city instead of the single player's
// actors: the named model at a point on the streets, turned by yaw.
struct ChicagoNetRow {
  const char *name;
  float at[3];
  float yaw;
};
constexpr int CHICAGO_NET_ROWS = 7;
extern const ChicagoNetRow ChicagoNetRows[CHICAGO_NET_ROWS];
// Places the rows; the number placed.
int ChicagoNetVariant();
struct CollisionClass;
struct SegmentHit;
int ChicagoRefuseDamage(RX_OBI *obi, CollisionClass *cls, void *record, SegmentHit *contact,
                        int damage, RX_OBI *source);
int ChicagoPlaceHeli();
int ChicagoEdgeCallback(RX_OBI *edge, void *data);
