// The units and network pickups that level Prairie places, from their own
// modules.
#pragma once

#include "netplay_public.h"
#include "units/unit_heli.h"
#include "units/unit_portring.h"
#include "units/unit_public.h"

#include <cstdint>

// The game core's flags that the buoys read: the no-shake flag and the
// buoy-disable flag; and the portal debug flag that a debug key sets.
extern int32_t NoShakeFlag;
