// Oscillators, the time curve and pickups: spinning, bobbing objects with
// a proximity trigger that hands them to the caller's callback.
#pragma once

#include "g_trigger.h"
#include "game_public.h"

// Ping-pong oscillator: starts at step = maximum, direction +1, factor
// 1 - r (the low factor; the high factor is 1 + r), then takes `steps`
// steps of blend 1.
int OscillatorInit(Oscillator *o, float minimum, float maximum, float r, int steps);
// The next value; maximum - value when invert is set.
float OscillatorStep(Oscillator *o, float blend, int invert);
// sin((GameClock - start - phase) x rate).
float TimeCurve(float phase, float rate, float start);

// The behaviour block of a pickup's ActorRecord.
struct PickupBlock {
  float StartTime;
  float Phase;
  float BaseHeight;
  float Position[3];  // MakePickup only
  Oscillator Bob;     // MakePickup only
};
static_assert(sizeof(PickupBlock) <= ACTOR_BEHAVIOUR_BYTES, "fits the behaviour block");
PickupBlock *PickupBlockOf(ActorRecord *record);

constexpr int32_t PICKUP_USER_TAG = 0x10000;
constexpr float PICKUP_RADIUS = 400.0f;

RX_OBI *SpawnPickup(const char *name, const float position[3], const float rotation[3],
                    TriggerFn callback, int value);
RX_OBI *MakePickup(RX_OBI *instance, TriggerFn callback, int value);
int PickupSpin(RX_OBI *instance, void *record);
// Notes in the play log that the player took the pickup (called by each
// level's taking callback before it removes the object): "pickup NAME
// COUNT", COUNT the pickups this player has taken since the program began.
void NotePickupTaken(RX_OBI *pickup);
// Test hook: the next pickup record cannot be allocated.
void GAME_test_fail_pickup_record(int fail);
