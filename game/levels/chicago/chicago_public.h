// Level Chicago (level 3): a night city by a lake. Its level callbacks
// (LoadChicago, UnloadChicago, InitChicago, ChicagoFrame) are declared in
// lvl_public.h; these are its other entries that the game core calls
// through its level row.
#pragma once

// The lake's surface lies at -534.7: at or above it zone 1 (air) and no
// water; below it zone 4 inside the dry box -39400 < x < -6700,
// -13000 < z < 20000 (no water), else zone 2 with the water at -534.7.
int ChicagoZoneAt(const float *point);
float ChicagoWaterLevelAt(const float *point);
// Builds "ICHC_BANK"; 0 when the bank or a row could not be made.
int ChicagoCollisionBank();
// The looping wind and fire sounds.
int ChicagoAmbientSounds();
// Keeps the haze in step with the player's zone; force 1 sets it anew.
int ChicagoFogByZone(int force);
