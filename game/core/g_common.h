// The shared models' loaders that the common load runs once at start-up
// (and the network load when a network game starts), with their frees.
#pragma once

struct RX_OBD;

// Each import returns 1 when its model was imported, else 0 (the import
// command is named on standard error).
int ImportVehicleA();
int LoadWeapons();
int UnloadWeapons();
int ImportHudModel();
int ImportTank();
int ImportF22();
int ImportHeli();
int ImportParabola();
int LoadPatriot();
int UnloadPatriot();
int LoadKorvate();

// Runs one toolkit import command; 1 on success.
int GAME_import(const char *command);
// Builds the level-of-detail definition `name` from `<name>_HIGH` (near
// 0 to near_distance) and its ".../box" (near_distance to far_distance,
// renamed box_name when given); 1, or 0 when <name>_HIGH is missing.
int GAME_lod_from_box(const char *name, float near_distance, float far_distance,
                      const char *box_name);
// Attaches a child definition under parent with a level-of-detail range.
void GAME_attach_lod(RX_OBD *parent, RX_OBD *child, float near_distance, float far_distance);

// Names of the textures LoadWeapons defines.
constexpr const char *WEAPON_TRAIL_TEXTURE = "RXU_TRAIL_TEXTURE";
constexpr const char *WEAPON_SMOKE_TEXTURE = "RXU_SMOKE_TEXTURE";
