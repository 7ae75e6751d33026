// The frame's targetable and radar lists, the radar and the lock cursor.
// Objects announce themselves during the frame; DrawHud draws the radar
// from the list and empties both lists.
#pragma once

struct RX_OBI;

constexpr int FE_TARGETABLE_MAX = 50;
constexpr int FE_RADAR_MAX = 160;

// 0; a full list drops the instance.
int MarkTargetable(RX_OBI *instance);
// The entry, or null when the list is full or the radar is not shown
// (the HUD hidden, or a layout below 2).
void *RadarAddObject(RX_OBI *instance, int kind);
int TargetableCount();
RX_OBI *TargetableAt(int index);  // null outside the list
int RadarCount();
void ClearTargetLists();
// which 1: the range value; which 0: the level extent (the scale is its
// inverse).
int SetRadarScale(int which, float value);

// Where a point in the viewer's frame lands on the radar: 0 with the
// marker's centre (normalised) and its kind (objects beyond the inner
// radius sit on the rim in black, kinds 32 and 64 keep theirs), -1 when it
// is beyond the radar.
int RadarPlace(const float view[3], int kind, float out[2], int *out_kind);
// A marker's four corners in drawing order and its colour; -1 for a kind
// with no marker (128 takes its colour from the caller).
int RadarMarker(int kind, float x, float y, float corners[8], float colour[4]);
// Draws every radar entry as a GL quad.
int DrawRadar();

// One frame of the lock cursor gliding to (tx, ty): jumps when already
// locked on it, else per axis 480 px/s while farther than that step, 90
// px/s while farther than that, then arrives. 1 when both distances were
// under 4 pixels before the move (the lock holds).
int LockCursorStep(float *cx, float *cy, float tx, float ty, float dt, int locked_on_target);
