// Level Prairie's parts shared between its script files.
#pragma once

struct AnisRecord;

// The level's texture animations: the talking head, the lake, the
// billboard and the slow markers.
extern AnisRecord *PrairieTalk;
extern AnisRecord *PrairieLake;
extern AnisRecord *PrairieBillboard;
extern AnisRecord *PrairieSlow;

int LoadSlowZones();
int FreeSlowZones();
int PlaceSlowZones();
int StartTrain();
int PlacePrairieUnits();
int LaunchRandomPlane();
// The scene light of the surface (1) or the tunnel world (0).
void PrairieSetLight(int surface);
void PrairieSetRadar();
// Every 20 s the buoys left; text 8 once when none are.
void PrairieBuoyMessages();
