// The trigger array: one element more at each addition, released whole at
// a level reset.

#include <cstring>

#include "g_trigger.h"
#include "game_public.h"
#include "lvl_public.h"
#include "r_public.h"

TriggerRecord *Triggers;
int TriggerCount;

namespace {
int g_trigger_fail;
}

void GAME_test_fail_trigger_growth(int n) { g_trigger_fail = n; }

int AddTrigger(const TriggerRecord *record) {
  if (!record) return 0;
  if (g_trigger_fail > 0) {
    g_trigger_fail--;
    return 0;
  }
  void *grown = R_realloc(Triggers, sizeof(TriggerRecord) * size_t(TriggerCount + 1));
  if (!grown) return 0;
  Triggers = static_cast<TriggerRecord *>(grown);
  Triggers[TriggerCount] = *record;
  // The object's id goes with its handle, so that a later object in the
  // same place is not taken for it.
  if (record->Object && !record->ObjectId)
    Triggers[TriggerCount].ObjectId = GameInstanceId(record->Object);
  TriggerCount++;
  return 1;
}

int FreeAllTriggers() {
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].OwnsData && Triggers[i].Data) R_free(Triggers[i].Data);
  R_free(Triggers);
  Triggers = nullptr;
  TriggerCount = 0;
  return 0;
}
