// Scene operations on named objects, the shared counter and the reserved
// key codes.
#pragma once

struct RX_OBI;

// The key codes the controls menu keeps for itself, ended by -1.
extern const int *ReservedKeyCodes;

// Alpha method 4 when flag is set, else 2, and the alpha value; -1 when no
// definition has the name.
int SetObjectAlpha(const char *name, float alpha, int flag);
// A new instance of the named definition in the main scene; null when
// there is no such definition.
RX_OBI *CreateSceneObject(const char *name);
// State of every main-scene object whose user tag shares a bit with mask.
int SetStateByTag(int mask, int state);
int SetObjectPosition(RX_OBI *obi, float x, float y, float z);
int ImportBurn();
int ImportPortals();
// op -1 clears, 1 adds one, anything else reads; returns the value.
int SharedCounter(int op);
// 1 when value is one of ReservedKeyCodes.
int IntListContains(int value);
