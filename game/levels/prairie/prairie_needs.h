// The units and network pickups that level Prairie places, as their own
// modules will provide them. Until those modules are in the program the
// stand-ins in prairie_needs.cpp say that the unit was not made and make
// nothing.
#pragma once

struct RX_OBI;
struct TriggerRecord;

// Ground launchers: a y of exactly 100000 drops the Patriot onto the ground.
RX_OBI *CreatePatriot(float x, float y, float z, float heading);
RX_OBI *CreateParabola(float x, float z, float heading);
RX_OBI *CreateKorvate(float x, float z, float lift);
// Tanks and helicopters start at a position and rotation.
RX_OBI *CreateTank(const float *position, const float *rotation, float speed);
RX_OBI *CreateHeli(const float *position, const float *rotation);
// The port ring's model (PORTRING), imported by a level's Load.
int ImportPortRing();
// A network pickup of a definition at a shared index; touched through
// OnNetPickup.
RX_OBI *CreateNetPickup(const char *name, int index, const float *position, const float *rotation,
                        int (*touch)(TriggerRecord *trigger, int index), int kind);
int OnNetPickup(TriggerRecord *trigger, int index);
// The draw hook that turns scenery toward the player while it is drawn.
int FacePlayerCallback(RX_OBI *instance, void *data);
