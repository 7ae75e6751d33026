// The helicopter actor: a "HELI" that flies the aircraft's waypoint rules
// at its cruise speed, turning without banking, hovering when it has no
// waypoint left, and firing missiles at the player in front of it.
#pragma once

#include <cstdint>

#include "unit_air.h"

struct RX_OBI;

struct HeliBlock {
  AircraftBlock Air;  // first: the shared rules read it
  RX_OBI *Rotor;      // ".../hblade"
  uint32_t RotorId;
  int32_t Hovering;   // past the last waypoint
  int32_t Voice;
};

constexpr float HELI_TURN_RATE = 1.0f;    // rad/s
constexpr float HELI_ROTOR_RATE = 25.0f;  // rad/s
constexpr float HELI_GROUND_PROBE = 1000000.0f;

HeliBlock *HeliBlockOf(ActorRecord *record);
RX_OBI *CreateHeli(const float *position, const float *rotation);
// The same from a given definition (a level's own model of that name).
RX_OBI *CreateHeliFrom(struct RX_OBD *definition, const float *position, const float *rotation);
int SetHeliWaypoints(RX_OBI *heli, const Waypoint *table, int count);
int SetHeliParams(RX_OBI *heli, float cruise_speed, int strength, float fire_interval,
                  float fire_range);
int HeliBehaviour(RX_OBI *obi, void *data);
int HeliFly(RX_OBI *obi, ActorRecord *record, HeliBlock *block, float *rotation, float *position,
            float t);
