// The level scripts' callbacks that the level table holds, and the other
// game-core services the start-up, the frame and the level switch call:
// the player vehicle, the world-object registry, collision events, object
// paths, tracks, scene operations and the Glide screen.
#pragma once

#include "rx_db_public.h"

// Level scripts
int LoadPrairie();
int UnloadPrairie();
int InitPrairie();
int PrairieFrame();
int LoadTunnel();
int UnloadTunnel();
int InitTunnel();
int TunnelReset();
int TunnelFrame();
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
int ZoneAt(const float *point);

// Player vehicle
int InitVehicleA();
int UpdateCameraShake();
int UpdateEnergy();
int MovePlayer();
int UpdateFieldOfView(int force);

// World objects, triggers, collision events, paths
int RemoveObject(RX_OBI *obi);
int FreeWorldObjects();
int FreeAllTriggers();
int UpdateTriggers();
int CollisionEventsClear();
int CollisionEventsUpdate();
int UpdatePaths();
int TrailDelete(RX_OBI *obi);

// Tracks
int LoadMetatracks(int level);
int FreeMetatracks(int level);
int ImportPlayerModel();
int FreePlayerModel();
int FreeTrackRecorder();

// Scene operations and the Glide screen
int FreeObjectDef(const char *name);
int GlideActivate(int on);
int ApplyGamma();
int SetMenuScene(int on);
int FreeGlideTextureMemory();
