// Level Prairie's parts shared between its script files.
#pragma once

#include <string>
#include <vector>

struct AnisRecord;

// What the last Load asked for, in order: "bank <file>" for the texture
// bank, "sounds <path>" for each sound bank, each import command as it was
// run, "anis <texture> <file>" for each texture animation; Init adds the
// billboard it loads when the detail level rose.
extern std::vector<std::string> PrairieLoadLog;
// Runs an import command of the level's load and logs it.
int PrairieImport(const char *command);
// Loads a texture animation of the level's load and logs it.
void PrairieAnisLoad(AnisRecord **out, const char *texture, const char *file);

// The level's texture animations: the talking head, the lake, the
// billboard and the slow markers.
extern AnisRecord *PrairieTalk;
extern AnisRecord *PrairieLake;
extern AnisRecord *PrairieBillboard;
extern AnisRecord *PrairieSlow;

// 1 when an object definition of that name is loaded.
int PrairieHasDefinition(const char *name);
int LoadSlowZones();
int FreeSlowZones();
int PlaceSlowZones();
int StartTrain();
int PlacePrairieUnits();
// The pair of hunting helicopters that passage 3 or 4 sends out; the
// number sent (0 for another code).
int SendPassageHelis(int code);
int LaunchRandomPlane();
// The scene light of the surface (1) or the tunnel world (0).
void PrairieSetLight(int surface);
void PrairieSetRadar();
// Every 20 s the buoys left; text 8 once when none are.
void PrairieBuoyMessages();
