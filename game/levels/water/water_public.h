// Level Water's entries besides its level callbacks (lvl_public.h): the
// water surface and zones the game core asks through its level row, the
// collision bank and the medium switch.
#pragma once

// The water surface: 5919.9 everywhere.
float WaterWaterLevelAt(const float *point);
// 1 (air) above 5919.9, else 2 (under water; the surface itself counts as
// under water).
int WaterZoneAt(const float *point);
// Builds "IWC_BANK"; nonzero when every row went in.
int WaterCollisionBank();
// The medium and cave logic; first is 1 only from InitWater.
int WaterMediumSwitch(int first);
