// The submarine actor: a "SUB" that sails kind-4 waypoints under water by
// the aircraft's pilot, held in place until it has waypoints, with laser
// guns and a shield that go with it.
#pragma once

#include <cstdint>

#include "unit_air.h"

struct RX_OBI;

// Called once, when the submarine is destroyed (by whatever road).
typedef int (*SubDestroyFn)(RX_OBI *sub);

struct SubBlock {
  AircraftBlock Air;  // first: the pilot reads it
  float SpeedFactor;  // Speed = CruiseSpeed x factor / 5
  SubDestroyFn OnDestroy;
  int32_t Destroyed;
  int32_t Kind;
  int32_t Rising;     // kind 1: still climbing to GoalHeight
  float GoalHeight;
  int32_t Held;       // no waypoints, or past the last
  RX_OBI *Shield;
  uint32_t ShieldId;
  int32_t Voice;
};

// Offsets (scaled by the submarine's scale) of the front and rear gun and
// of the shield.
extern const float SubGunOffset[2][3];
extern const float SubShieldOffset[3];
constexpr float SUB_RISE_DEPTH = 3200.0f;

SubBlock *SubBlockOf(ActorRecord *record);
int ImportSub(int variant);
int UnloadSub();
RX_OBI *CreateSub(const float *position, const float *rotation, int gun, int shield, int kind,
                  const char *sound);
int SetSubWaypoints(RX_OBI *sub, const Waypoint *table, int count);
int SetSubParams(RX_OBI *sub, SubDestroyFn callback, float speed_factor, int strength);
int SubPlaceAttached(RX_OBI *sub, const float *position);
int SubBehaviour(RX_OBI *obi, void *data);
