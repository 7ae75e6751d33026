// Screen, fog, light and material effects carried forward by EffectsUpdate:
// the full-screen flash, the fog flash (lightning), the fade of the scene
// light's ambient colour and up to 25 material colour flashes. Every effect
// is started by a call and ended by the game clock.
#pragma once

struct RX_Mtl;
struct RX_OBI;

// Phases of the screen and material flashes.
enum { FX_FADE_IN = 0, FX_HOLD = 1, FX_FADE_OUT = 2 };

struct ScreenFlashRecord {
  float colour[4];  // alpha: the current alpha
  float start;      // start of the current phase
  float fade_in, hold, fade_out;
  float peak;
  int phase;
  int active;
};
extern ScreenFlashRecord ScreenFlash;

// Starts (or restarts) the flash in the first phase whose time is not 0.
void ScreenFlashStart(const float colour[4], float peak, float fade_in, float hold, float fade_out);
// One tick: moves through the phases that ran out and sets the alpha. 1
// while the flash shows, 0 once it has ended (or none runs).
int ScreenFlashStep();

struct FogFlashRecord {
  float colour[3][4];
  float end[3];  // end[1] may be -1: the end runs from end[0] to end[2]
  float start, total, period, tail;
  int count;
  int active;
};
extern FogFlashRecord FogFlash;

// Lightning: count flashes between colours 1 and 2 over flash_time, then a
// tail to colour 3. A count below 1 or a flash time not above 0 starts
// nothing.
void LightningFlash(const float colour1[4], const float colour2[4], const float colour3[4],
                    float end1, float end2, float end3, float count, float flash_time,
                    float tail_time);
// The colour and fog end at the clock now. 1 while it runs; 0 when it has
// ended (colour 3 and end 3 are written on the tick it ends).
int FogFlashStep(float now, float colour[4], float *end);

struct LightFadeRecord {
  float start_colour[4];
  float end_colour[4];
  float colour[4];
  float start;
  float duration;
  float inverse;  // 1 / duration (0 for no duration)
};

void LightFadeMake(const float start_colour[4], const float end_colour[4], float duration,
                   LightFadeRecord *record);
// Copies the record into the running fade, starting now.
void LightFadeStart(const LightFadeRecord *record);
// One tick: sets the scene light's ambient colour. 1 while it runs.
int LightFadeStep();
extern LightFadeRecord LightFade;
extern int LightFadeActive;

constexpr int MTL_FLASH_SLOTS = 25;
struct MaterialFlashSlot {
  RX_Mtl *material;
  float colour[3][4];
  int phase;  // -1: free
  float start;
  float time[3];
  float inverse[3];  // 1 / time (0 for a time of 0)
};
extern MaterialFlashSlot MaterialFlashes[MTL_FLASH_SLOTS];

// Takes the first free slot (a full table prints "INCREASE MTL FLASH
// EFFECT!!!" and drops the flash). Starts in the first phase whose time is
// not 0.
void MaterialFlashStart(RX_Mtl *material, const float colour1[4], const float colour2[4],
                        const float colour3[4], float fade_in, float hold, float fade_out);
// One tick of every slot in use.
void MaterialFlashStepAll();

// Frees every slot and stops every effect (start of a game and tests).
void EffectsReset();

// The flash colour curve: RGBA keys against time keys (seconds from the
// start; the first 0, the list ended by -1). The lists stay the caller's.
struct FlashCurveRecord {
  const float *colours;  // 4 floats a key
  const float *times;
  float start;
  int active;
  float colour[4];  // the flash colour now
};
extern FlashCurveRecord FlashCurve;
// Each sets its list and switches the curve off.
void FlashCurveSetColours(const float *colours);
void FlashCurveSetTimes(const float *times);
// On: starts now (nothing without both lists). Off: stops.
void FlashCurveActive(int on);
void ScreenFlashColour(const float colour[4]);
// One tick: the colour at the clock; 0 once the curve has switched itself
// off (its times ran out), 1 while it runs.
int FlashCurveStep();
// 2D queue callbacks: a quad over the whole screen in the curve's colour,
// and in the screen flash's colour with its alpha.
int DrawFlashQuad();
int DrawScreenFlashQuad();

// Objects bobbing on water: one tick of every floater (see FloaterListAdd).
void FloatersStep();

// Material pulses on HUD3D elements: the emission swings between two
// colours at a rate (radians a second).
RX_OBI *HudMarkerCreate(RX_Mtl *material, const float colour1[4], const float colour2[4],
                        const float restore_emission[4], float rate);
int HudMarkerSet(RX_OBI *marker, float rate);
int HudMarkerRemove(RX_OBI *marker);
// The marker's rate, or -1 when it is no marker.
float HudMarkerRate(RX_OBI *marker);
int HudMarkerPulse(RX_OBI *marker, void *data);

// A running average over the last n values (n from 1 to 60).
constexpr int RUNNING_AVERAGE_MAX = 60;
struct RunningAverage {
  float values[RUNNING_AVERAGE_MAX];
  float sum;
  int n;
  int index;
};
// n outside 1..60 is taken as the nearest end.
void RunningAverageInit(RunningAverage *ring, float value, int n);
float RunningAveragePush(RunningAverage *ring, float value);

// An explosion of size 1000 at a random point of box (x min, x max, y min,
// y max, z min, z max), delay seconds after the mission clock's start. 1
// when the trigger was added.
int ScheduleRandomExplosion(const float box[6], float delay, int arg);
int RandomExplosionTrigger(struct TriggerRecord *trigger, int index);

// Debug lists on the debugger output: "%d : %s\n" a material,
// "TEXTURE %d : %s\n" a texture.
int ListMaterials();
int ListTextures();
