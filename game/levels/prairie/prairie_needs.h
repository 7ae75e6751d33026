// The units and network pickups that level Prairie places: the ground
// units' and the network pickups' own modules, and stand-ins (in
// prairie_needs.cpp) for the helicopter and the port ring, which say that
// the unit was not made and make nothing.
#pragma once

#include "netplay_public.h"
#include "units/unit_public.h"

struct RX_OBI;

RX_OBI *CreateHeli(const float *position, const float *rotation);
// The port ring's model (PORTRING), imported by a level's Load.
int ImportPortRing();
