// Stand-ins for the modules level Water calls that are built beside it:
// each says once that it is not built and reports no success.

#include "water_needs.h"

#include "game_start_public.h"

int CreateShip() {
  GAME_not_built("CreateShip");
  return 0;
}

int CreateOilRig() {
  GAME_not_built("CreateOilRig");
  return 0;
}

int OilRigFrame() {
  GAME_not_built("OilRigFrame");
  return 0;
}

int CreateWreck() {
  GAME_not_built("CreateWreck");
  return 0;
}

int CreateGliders() {
  GAME_not_built("CreateGliders");
  return 0;
}

int PlaceFishSchools() {
  GAME_not_built("PlaceFishSchools");
  return 0;
}

int CreateCircleSharkA() {
  GAME_not_built("CreateCircleSharkA");
  return 0;
}

int CreatePathSharks() {
  GAME_not_built("CreatePathSharks");
  return 0;
}

int CreateCircleSharkB() {
  GAME_not_built("CreateCircleSharkB");
  return 0;
}

int CreateWallShields() {
  GAME_not_built("CreateWallShields");
  return 0;
}

int CreateWaterGun() {
  GAME_not_built("CreateWaterGun");
  return 0;
}

int CreateRadarBuilding() {
  GAME_not_built("CreateRadarBuilding");
  return 0;
}

int CreateTargetComplex() {
  GAME_not_built("CreateTargetComplex");
  return 0;
}

int ShowTargetComplex(int) {
  GAME_not_built("ShowTargetComplex");
  return 0;
}

int LaunchCavitate(int) {
  GAME_not_built("LaunchCavitate");
  return 0;
}

int WaterNetBase() {
  GAME_not_built("WaterNetBase");
  return 0;
}

int CreateWaterBuildings() {
  GAME_not_built("CreateWaterBuildings");
  return 0;
}

int WaterAmbience(RX_OBI *, void *) {
  GAME_not_built("WaterAmbience");
  return 0;
}

int CreatePalm(const float *) {
  GAME_not_built("CreatePalm");
  return 0;
}

int PlaceDinghies(int) {
  GAME_not_built("PlaceDinghies");
  return 0;
}

int CreateParticles() {
  GAME_not_built("CreateParticles");
  return 0;
}

int CreateSeaweed(RX_OBI *, const float *) {
  GAME_not_built("CreateSeaweed");
  return 0;
}

int WaterSunHighlight() {
  GAME_not_built("WaterSunHighlight");
  return 0;
}

int WaterBaseVisibility(int) {
  GAME_not_built("WaterBaseVisibility");
  return 0;
}

int BattleSubDestroyed(RegistryEntry *, int) {
  GAME_not_built("BattleSubDestroyed");
  return 0;
}

int SetThrottleScale(float) {
  GAME_not_built("SetThrottleScale");
  return 0;
}

int SetMissionTimeLimit(float) {
  GAME_not_built("SetMissionTimeLimit");
  return 0;
}

int NetLevelVariant() {
  GAME_not_built("NetLevelVariant");
  return 0;
}

int32_t NoShakeFlag;

int TimeBonusTouched(TriggerRecord *, int) {
  GAME_not_built("TimeBonusTouched");
  return 1;
}

int NukeTokenTouched(TriggerRecord *, int) {
  GAME_not_built("NukeTokenTouched");
  return 1;
}
