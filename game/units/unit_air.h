// Enemy aircraft (F22 planes and mini submarines) and the actors that fly
// or sail by the same pilot: the submarine and the helicopter. All share
// the aircraft block, the waypoint rules and FlyTowardWaypoint.
#pragma once

#include <cstdint>

#include "game_public.h"
#include "unit_public.h"

struct RX_OBI;

struct AircraftBlock {
  int32_t Medium;  // 0 air, 1 water
  float PitchRate, YawRate, RollRate;
  float MaxPitch, MaxRoll;
  float LastTurn[3];  // first word AIR_NO_TURN: none
  float LastFrame;
  Waypoint Waypoints[UNIT_WAYPOINTS_MAX];
  int32_t WaypointIndex, WaypointCount;
  float Extent[3];         // world box sizes at creation; z is the clearance
  float ScatterOffset[3];  // AIR_RENEW_SCATTER in the first word: draw new ones
  float LastFire;
  float FireInterval;
  float FireRange;
};

constexpr float AIR_NO_TURN = 32000.0f;
constexpr float AIR_RENEW_SCATTER = 100000.0f;
constexpr float AIR_ARRIVAL = 3500.0f;
constexpr float AIR_VIEW_RANGE = 25000.0f;
constexpr int AIR_FAR_BIT = 0x10000;

// -1 undecided, 0 above the player, 1 below: shared by every aircraft.
extern int AttackSide;

// The movement handler of a waypoint kind: fn(instance, record, block,
// rotation, position, frame time).
typedef int (*AircraftHandlerFn)(RX_OBI *obi, ActorRecord *record, AircraftBlock *block,
                                 float *rotation, float *position, float t);

AircraftBlock *AircraftBlockOf(ActorRecord *record);
ActorRecord *UnitRecordOf(RX_OBI *obi);

int ImportMiniSub();
int UnloadMiniSub();
RX_OBI *CreatePlane(const float *position, const float *rotation);
RX_OBI *CreateMiniSub(const float *position, const float *rotation);
int SetPlaneWaypoints(RX_OBI *obi, const Waypoint *table, int count);
int SetMiniSubWaypoints(RX_OBI *obi, const Waypoint *table, int count);
int SetPlaneParams(RX_OBI *obi, float cruise_speed, int hit_points, float fire_interval,
                   float fire_range);
int AircraftBehaviour(RX_OBI *obi, void *data);
int AircraftDrawHook(RX_OBI *obi, void *data);
int FlyTowardWaypoint(RX_OBI *obi, ActorRecord *record, AircraftBlock *block, float *rotation,
                      float *position, float t);
// 1 when the segment hit something (the aircraft has then exploded).
int AircraftCollision(const float *from, const float *to, RX_OBI *obi, ActorRecord *record);
// 0 when an advancing update ran past the last waypoint.
int UpdatePlaneWaypoint(RX_OBI *obi, ActorRecord *record, AircraftBlock *block, int advance);
int PickPlaneHandler(uint32_t kind, AircraftHandlerFn *out);
int ExplodeUnit(RX_OBI *obi);

// The waypoint sequencing that every moving unit shares: with WP_ADVANCE
// and the hold over, the index moves on (jumps followed, timed waypoints
// stamped); 0 when the list has ended.
int AirWaypointAdvance(Waypoint *list, int32_t *index, int32_t count);
// A copy of count (at most 50) waypoints into a list, index 0.
int AirCopyWaypoints(Waypoint *list, int32_t *index, int32_t *count, const Waypoint *table, int n);
// Ground under a point for a unit: the level's ground (water counting when
// asked), plus nothing; sets p[1] and returns it.
float AirGroundUnder(float *p, int water_counts, int sub);
// The player's forward vector from its angles.
void AircraftAxes(const float *angles, float *forward);
// The quadrant (0..3) of the unit's bearing from the player's heading.
int PlayerQuadrant(const float *position);
