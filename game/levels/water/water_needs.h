// What level Water calls in the aircraft, mini sub, submarine and helicopter
// units, and the game-core services this branch does not hold yet: each of
// those is declared with its own name and signature, and water_needs.cpp
// gives it the least stand-in (it says it is not built and reports no
// success) until the module itself comes.
#pragma once

#include <cstdint>

#include "g_registry.h"
#include "g_trigger.h"
#include "netplay_public.h"  // CreateNetPickup, OnNetPickup
#include "rx_db_public.h"
#include "units/unit_public.h"  // Waypoint, WP_KIND_TRAVEL

// Units: aircraft, mini subs, submarine, helicopter.
#include "units/unit_air.h"
#include "units/unit_heli.h"
#include "units/unit_sub.h"

// Game-core settings the level sets that this branch does not hold yet.
int SetThrottleScale(float scale);
int SetMissionTimeLimit(float seconds);
int NetLevelVariant();  // the network level variant, 0 to 2
// The game core's no-shake flag (the cave set saves it and sets it to 1).
extern int32_t NoShakeFlag;
// The objective hint that follows the base gun's destruction.
int StartObjectiveHint();
