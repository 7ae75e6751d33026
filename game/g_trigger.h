// Triggers: records that callers fill and hand to AddTrigger, which keeps
// a copy of each in one growable array. Their evaluation comes with the
// trigger update; here they are kept and released.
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
};

extern TriggerRecord *Triggers;
extern int TriggerCount;

// Appends a copy of the record; 1, or 0 when the array cannot grow.
int AddTrigger(const TriggerRecord *record);
// Test hook: the next n additions fail as if memory ran out.
void GAME_test_fail_trigger_growth(int n);
