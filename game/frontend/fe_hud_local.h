// The HUD's modules among themselves: the colour slots inside the HUD
// model's display lists, the gauges that recolour and turn its parts, the
// text panels of the 2D half and the lock-on pass.
#pragma once

#include <cstdint>

struct RX_OBI;

// ---------------------------------------------------------------------------
// Colour slots (fe_hud_slots.cpp)
// ---------------------------------------------------------------------------

constexpr int HUD_SLOTS_MAX = 200;

// Appends the colour slots of the part and everything below it, depth
// first, children before siblings: one per colour record, one per vertex of
// a face block with vertex colours. A slot is kept only when its four
// floats lie inside its record. Returns the slots found by this call.
int HudSlotsFill(RX_OBI *part);
int HudSlotCount();
float *HudSlot(int index);  // null outside the table
void HudSlotsClear();

// A group is four slot numbers, -1 for unused. Slots outside the table
// are skipped, so a model with fewer colours than the table expects is
// drawn as it is rather than written out of bounds.
using HudGroup = int16_t[4];
void HudGroupRgba(const HudGroup group, float r, float g, float b, float a);
void HudGroupRgb(const HudGroup group, float r, float g, float b);
void HudGroupAlpha(const HudGroup group, float a);

// The debug cursor over the slots, for finding slot numbers in a model.
int HudSlotCursorNext();
int HudSlotCursorPrevious();
int HudSlotCursor();

// ---------------------------------------------------------------------------
// The 3D half (fe_hud_model.cpp, fe_hud_gauges.cpp)
// ---------------------------------------------------------------------------

// The HUD model's parts, found below NEW_HUD3D by path; the record is the
// instance's callback data (a game state record).
struct HudState {
  double header;  // 1e21
  RX_OBI *compass_ring, *letter_n, *letter_w, *letter_s, *letter_e, *throttle_needle,
      *speed_needle;
  RX_OBI *compass, *misc, *left, *right, *throt, *speed, *cross, *cross2;
};

HudState *HudStateRecord();  // null before InitHud3D or after the release
int UpdateHud3D(RX_OBI *instance, void *data);

// What the gauges read from the player each frame.
struct HudGaugeInput {
  float throttle;  // the throttle input times its scale plus the boost
  float speed;
  float energy, max_energy;
  float heading;
  float clock;
};
void HudGaugeInputRead(HudGaugeInput *in);

// The gauges' arithmetic, apart from the parts they move.
// The throttle needle's angle for a throttle value.
float HudThrottleAngle(float throttle);
float HudSpeedAngle(float speed);
// The alphas of a bar of `count` segments for a needle `d` radians past its
// rest (5 degrees of play); 0 when the segments keep their alphas.
int HudThrottleSegments(float d, int count, float alpha[3]);
// The energy bar: the bar colour, whether the segments are lit (1) or all
// dark, and the alpha of each of the 12 segments.
int HudEnergyBar(float energy, float max_energy, float clock, float rgb[3], float alpha[12]);

// ---------------------------------------------------------------------------
// Lock-on (fe_hud_lock.cpp)
// ---------------------------------------------------------------------------

// The centre's place in the viewer's eye space (eye[2] the distance in
// front) and on the 640 x 480 screen where the draw pass puts it; -1 when
// it is not in front of the viewer or there is no viewer.
int HudProjectTarget(const float centre[3], float eye[3], float screen[2]);
// A target box at (sx, sy): -1 (reported to the debugger) when the object
// has no actor record.
int HudTargetBox(RX_OBI *instance, float sx, float sy, float h, float arm);
int HudLockOnPass();
int HudLockCursorPass();
void HudLockCursor(float *x, float *y);
// The chosen target's screen point; -1 when there is no target.
int HudTargetPoint(float *x, float *y);
void HudLockReset();
// The HUD's message window (fe_hud2d.cpp).
int InitTeleInfoWindow();

// ---------------------------------------------------------------------------
// The colour pulse (fe_hud_pulse.cpp)
// ---------------------------------------------------------------------------

// One frame of the pulse: the colour from one end of the pair toward the
// other over half a second, then the pair's end and the direction flipped.
void HudPulseStep(int *direction, float *start, float now);
// The pulse colour: colour slot 0, or the pulse's own without the HUD.
void HudPulseColour(float out[4]);

// ---------------------------------------------------------------------------
// The 2D half's panels (fe_hud_panels.cpp)
// ---------------------------------------------------------------------------

int HudDrawPanels();
int HudDrawPauseNote();
// Blinking: drawn while the integer part of four times the clock is odd.
int HudBlinkOn(float clock);
// Panel state for tests and for the level scripts.
void HudPanelsReset();
// Test hook: the panels' writers (DrawString and DrawStringFixed by
// default; null restores them).
typedef int (*HudTextFn)(float width, float height, const char *text, float x, float y,
                         float red, float green, float blue, float alpha);
void HudSetTextWriters(HudTextFn proportional, HudTextFn fixed);
