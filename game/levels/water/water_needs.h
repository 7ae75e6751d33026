// What level Water calls in the aircraft, mini sub, submarine and helicopter
// units and the level's scenery modules that are built beside it. Each is
// declared with its own name and signature; water_needs.cpp gives each the
// least stand-in (it says it is not built and reports no success) until
// the module itself comes.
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

// The level's scenery, base, sea life and battle subs.
// The pickups' touch callbacks (a stand-in keeps its trigger and does nothing).
int TimeBonusTouched(TriggerRecord *trigger, int index);
int NukeTokenTouched(TriggerRecord *trigger, int index);
int CreateShip();
int CreateOilRig();
int OilRigFrame();
int CreateWreck();
int CreateGliders();
int PlaceFishSchools();
int CreateCircleSharkA();
int CreatePathSharks();
int CreateCircleSharkB();
int CreateWallShields();
int CreateWaterGun();
int CreateRadarBuilding();
int CreateTargetComplex();
int ShowTargetComplex(int on);
int LaunchCavitate(int first);
int WaterNetBase();
int CreateWaterBuildings();
int WaterAmbience(RX_OBI *hud, void *data);
int CreatePalm(const float position[3]);
int PlaceDinghies(int count);
int CreateParticles();
int CreateSeaweed(RX_OBI *parent, const float position[3]);
int WaterSunHighlight();
int WaterBaseVisibility(int force);
int BattleSubDestroyed(RegistryEntry *entry, int index);

// Game-core settings the level sets that this branch does not hold yet.
int SetThrottleScale(float scale);
int SetMissionTimeLimit(float seconds);
int NetLevelVariant();  // the network level variant, 0 to 2
// The game core's no-shake flag (the cave set saves it and sets it to 1).
extern int32_t NoShakeFlag;
