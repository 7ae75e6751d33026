// Level Water's ship, oil rig, airliner wreck and the two pickup callbacks:
// their state, shared with the tests.
#pragma once

#include <cstdint>

#include "g_trigger.h"

struct RX_OBI;
struct ActorRecord;
struct CollisionClass;
struct SegmentHit;

constexpr float WATER_SHIP_LAP_PERIOD = 63.0f;  // the ship's angle is clock / -63
constexpr float WATER_TIME_BONUS_SHARE = 0.75f;

// The oil rig's parts, each found below "OILRIG" and below its reflection
// "WREFLOIL" (which has no ".../chn").
enum RigPart { RIG_TWR, RIG_TOPOUT, RIG_BOTOUT, RIG_PYL, RIG_BADPYL, RIG_CHN, RIG_DCK, RIG_PMP,
               RIG_DRILL, RIG_PARTS };
extern const char *const WaterRigPartNames[RIG_PARTS];

struct OilRigState {
  RX_OBI *rig, *reflection;
  RX_OBI *parts[2][RIG_PARTS];  // [0] OILRIG's, [1] WREFLOIL's
  ActorRecord *record;
  int32_t state;                // 0 intact, 1 to 6 the collapse phases
  float phase_start;
  int32_t splash_sounds[2];     // phase 2's two splash-sound flags
  int32_t script;               // the scripted-effect counter
  float last_effect;
  int32_t pump_voice;
  int32_t hint_027;
};
extern OilRigState WaterRig;

struct WreckState {
  int32_t state;       // 0 intact, 1 cracking, 2 breaking, 3 sinking, 4 settling, 5 done
  float start;
  float tilt, roll;
  float bac_at[3], bod_at[3];
  RX_OBI *bac, *bod, *box;
  RX_OBI *debris;      // the "FLOAT" debris of state 2
  uint32_t debris_id;
  int32_t shock_played;
  int32_t crack_voice;
  int32_t bursts;      // bubble bursts made while sinking
};
// The wreck's state inside its ActorRecord's behaviour bytes.
WreckState *WreckOf(ActorRecord *record);
extern RX_OBI *WaterWreck;

// The ship and the pickups.
int ShipCircleCallback(RX_OBI *ship, void *data);
// Where the ship is at clock: x, z and heading.
void WaterShipPlace(float clock, float out[3]);
int NukeHintCallback(TriggerRecord *trigger, int index);

// The rig.
int PumpRockCallback(RX_OBI *part, void *data);
int OilRigHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
              RX_OBI *source);
void RotateAboutZ(RX_OBI *part, const float pivot[2], float angle, const float *offset);
void RotateAboutX(RX_OBI *part, const float pivot[2], float angle, const float *offset);
// Effect kinds: 0 explosion, 1 sparks, 2 fire, 3 smoke column, 4 debris.
int ScriptedEffect(int kind, int step, float time, const float point[3], float size);
// A bubble emitter rising from point by 0, 400, 500, 600 or 700 (detail 0
// to 4), for life seconds; null without the bubble model.
RX_OBI *BubbleBurst(const float point[3], float life);

// The wreck.
int WreckHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
             RX_OBI *source);
int WreckCallback(RX_OBI *wreck, void *record);
