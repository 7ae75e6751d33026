// The units and game services level Water places and calls: aircraft,
// mini subs, the submarine and the helicopter, waypoints, network pickups,
// the registry and triggers.
#pragma once

#include <cstdint>

#include "g_registry.h"
#include "game_start_public.h"  // NoShakeFlag
#include "g_trigger.h"
#include "netplay_public.h"  // CreateNetPickup, OnNetPickup
#include "rx_db_public.h"
#include "units/unit_public.h"  // Waypoint, WP_KIND_TRAVEL

// Units: aircraft, mini subs, submarine, helicopter.
#include "units/unit_air.h"
#include "units/unit_heli.h"
#include "units/unit_sub.h"
