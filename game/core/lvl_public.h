// The level scripts' callbacks that the level table holds, and the other
// game-core services the start-up, the frame and the level switch call:
// the player vehicle, the world-object registry, collision events, object
// paths, tracks, scene operations and the Glide screen.
#pragma once

#include "rx_db_public.h"

// Level scripts. Each level's script fills its row of LevelScripts (by
// level index); a row whose Load is null is a level without a script, which
// the level table leaves without callbacks and SwitchLevel refuses.
struct LevelScript {
  int (*Load)();
  int (*Unload)();
  int (*Init)();
  int (*Reset)();
  int (*PerFrame)();
};
constexpr int LEVEL_SCRIPT_ROWS = 7;
extern LevelScript LevelScripts[LEVEL_SCRIPT_ROWS];

int LoadPrairie();
int UnloadPrairie();
int InitPrairie();
int PrairieFrame();
int LoadTunnel();
int UnloadTunnel();
int InitTunnel();
int TunnelReset();
int TunnelFrame();
int TunnelZoneAt(const float *point);
float TunnelWaterLevelAt(const float *point);
int TunnelClampPlayer();
int LoadCanyon();
int UnloadCanyon();
int InitCanyon();
int CanyonReset();
int CanyonFrame();
int LoadChicago();
int UnloadChicago();
int InitChicago();
int ChicagoFrame();
int LoadWater();
int UnloadWater();
int InitWater();
int WaterReset();
int WaterFrame();
int LoadFalls();
int UnloadFalls();
int InitFalls();
int FallsFrame();
// Zone words: 1 air, 2 under water, 4 inside solid ground or below the
// playable area, 8 the menu scene. ZoneAt and WaterLevelAt ask the current
// level's own function (its row below); a level without one gives zone 0
// (the player's zone word becomes 8 while the menu scene is shown) and no
// water (-1e6).
typedef int (*LevelZoneFn)(const float *point);
typedef float (*LevelWaterFn)(const float *point);
extern LevelZoneFn LevelZoneFns[LEVEL_SCRIPT_ROWS];
extern LevelWaterFn LevelWaterFns[LEVEL_SCRIPT_ROWS];
int ZoneAt(const float *point);
float WaterLevelAt(const float *point);
// Level Canyon's water surface under a point; the two offsets raise the
// north lake and the east river (both 0).
extern float CanyonWaterOffset[2];
float CanyonWaterLevelAt(const float *point);

// Player vehicle
int InitVehicleA();
int UpdateEnergy();
int MovePlayer();
// The viewer's field of view is FieldOfViewFactor x FieldOfViewBase
// degrees; each call moves the factor a step toward ZoomFactor x the view
// factor (0.05 down, 0.1 up) and sets the viewer camera when it moved or
// when force is non-zero. The factor starts at 0.9, the base at 30.
extern float FieldOfViewFactor;
extern float FieldOfViewBase;
int UpdateFieldOfView(int force);

// World objects, triggers, collision events, paths
int RemoveObject(RX_OBI *obi);
// The level's registry and triggers go whole when it is left.
int ClearObjectRegistry();
int ClearTriggers();
int UpdateTriggers();
int CollisionEventsClear();
int CollisionEventsUpdate();
int UpdatePaths();
int TrailDelete(RX_OBI *obi);

// The network game's nuke model
int LoadNuke();
int UnloadNuke();

// Tracks
// LoadLevelMetatracks and FreeLevelMetatracks: g_track.h.
int LoadLevelMetatracks(int level);
int FreeLevelMetatracks(int level);
int ImportPlayerModel();
int FreePlayerModel();
// FreeTrackRecorder: g_editor.h.
int FreeTrackRecorder();

// Scene operations
int FreeObjectDef(const char *name);
int SetMenuScene(int on);

// COM and the Glide screen
// ComStart: 1 when COM started for this thread, else 0. ComEnd undoes it.
int ComStart();
int ComEnd();
// Switches the board's 3D output on or off (not on a windowed board); 1
// when the board took the switch.
int GlideActivate(int on);
int GetScreenSize(int *width, int *height);
// Free texture memory of TMU 0, in bytes.
int FreeTextureMemory();
// The gamma value waits (PendingGamma; -1 none) until ApplyGamma hands it
// to the board at the start of the next frame; ApplyGamma returns 1 then.
extern float PendingGamma;
int SetGamma(float value);
int ApplyGamma();
