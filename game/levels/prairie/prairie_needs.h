// The units and network pickups that level Prairie places, from their own
// modules.
#pragma once

#include "game_start_public.h"  // NoShakeFlag, BuoyDisableFlag, PortalDebugFlag
#include "netplay_public.h"
#include "units/unit_heli.h"
#include "units/unit_portring.h"
#include "units/unit_public.h"
