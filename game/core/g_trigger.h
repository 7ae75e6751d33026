// Triggers: records that callers fill and hand to AddTrigger, which keeps
// a copy of each in one growable array. UpdateTriggers evaluates them once
// per game tick: proximity, periodic, zone change and timed removal.
#pragma once

#include <cstdint>

struct RX_OBI;
struct TriggerRecord;

typedef int (*TriggerFn)(TriggerRecord *trigger, int index);

struct TriggerRecord {
  uint32_t Type;        // 1 proximity, 2 periodic, 3 zone change, 4 timed removal
  uint32_t Kind;        // for type 1: bit 31 the sphere flag, bits 0-30 the shape
  float Start;          // mission time from which it acts
  float End;            // mission time after which it is dropped
  float Last;           // game clock at the last evaluation
  float Period;         // least game-clock time between evaluations (0: every tick)
  uint32_t WithObject;  // goes when its object is removed
  uint32_t OwnsData;    // Data is released with the trigger
  uint32_t User[5];
  char Sound[28];
  void *Data;
  char Name[28];
  RX_OBI *Object;
  uint32_t ObjectId;    // the object's instance id beside its handle
  TriggerFn Callback;   // nonzero keeps the trigger
  float Point[3];       // box minimum or centre
  float Extent[3];      // box maximum, or the radius in the first float
  uint32_t Serial;      // set by AddTrigger: tells a record apart after the array moved
};

extern TriggerRecord *Triggers;
extern int TriggerCount;

// Appends a copy of the record; 1, or 0 when the array cannot grow.
int AddTrigger(const TriggerRecord *record);
int FindTriggerByName(const char *name, int *index);
int FindTriggerByObject(RX_OBI *object, int *index);
// First trigger of the object (when not null) or of the name; 1 when one
// went, its data released when it owns it.
int RemoveTrigger(RX_OBI *object, const char *name);
// 0 when the object has no trigger; else 1, and its first trigger goes
// only when that one is bound to go with it.
int RemoveObjectTrigger(RX_OBI *object);
int RemoveTriggerAt(int index);
int ClearTriggers();
int UpdateTriggers();

// The player's position against a box (bounds inclusive), a point (sphere:
// distance < radius, else each axis strictly within the radius) and a
// point of the ground plane.
int PlayerInBox(const float *min, const float *max);
int PlayerNear(const float *point, float radius, int sphere);
int PlayerNearFlat(float x, float z, float radius, int circle);
// A ready-made callback: plays the sound named in Sound at Point; stays.
int TriggerPlaySound(TriggerRecord *trigger, int index);

// Test hook: the next n additions fail as if memory ran out.
void GAME_test_fail_trigger_growth(int n);
