// The trigger array: one element more at each addition, released whole at
// a level reset, and its evaluation once per game tick.

#include <cmath>
#include <cstring>

#include "g_trigger.h"

#include "fe_public.h"
#include "g_registry.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "svc_public.h"

TriggerRecord *Triggers;
int TriggerCount;

namespace {
int g_trigger_fail;
uint32_t g_trigger_serial;
int g_trigger_capacity;  // records the table has room for

bool same_name(const char *a, const char *b) {
  if (a[0] != b[0]) return false;
  if (a[0] && a[1] != b[1]) return false;
  return std::strcmp(a, b) == 0;
}

bool bound_to(const TriggerRecord &t, RX_OBI *object) {
  return t.Object == object && GameInstanceLive(t.Object, t.ObjectId) == object;
}

int index_of_serial(uint32_t serial, int hint) {
  if (hint >= 0 && hint < TriggerCount && Triggers[hint].Serial == serial) return hint;
  for (int i = 0; i < TriggerCount; i++)
    if (Triggers[i].Serial == serial) return i;
  return -1;
}

// The callback runs on a copy: a callback that adds triggers may move the
// array, and its record must stay valid until it returns. What it changed
// goes back to the record if the record is still there; a 0 removes it.
int fire(TriggerRecord *t, int index) {
  TriggerRecord copy = *t;
  int keep = copy.Callback ? copy.Callback(&copy, index) : 1;
  int at = index_of_serial(copy.Serial, index);
  if (at < 0) return 0;
  Triggers[at] = copy;
  if (!keep) {
    RemoveTriggerAt(at);
    return 0;
  }
  return 1;
}

// The object a trigger is bound to, while it still lives; null else.
RX_OBI *live_object(const TriggerRecord &t) { return GameInstanceLive(t.Object, t.ObjectId); }

void bound_centre(RX_OBI *obi, float *centre) {
  float box[6] = {0, 0, 0, 0, 0, 0};
  int state = 0;
  RX_obi_inq_bound_world(obi, box, &state);
  // The box is x min, x max, y min, y max, z min, z max.
  for (int k = 0; k < 3; k++) centre[k] = 0.5f * (box[2 * k] + box[2 * k + 1]);
}

int eval_proximity(TriggerRecord *t, int i) {
  int sphere = (t->Kind & 0x80000000u) != 0;
  switch (t->Kind & 0x7FFFFFFFu) {
    case 1:
      return PlayerInBox(t->Point, t->Extent) ? fire(t, i) : 1;
    case 2:
      return PlayerNear(t->Point, t->Extent[0], sphere) ? fire(t, i) : 1;
    case 3: {
      RX_OBI *obi = live_object(*t);
      if (!obi) return 1;  // its object has gone: nothing is near it
      bound_centre(obi, t->Point);
      return PlayerNear(t->Point, t->Extent[0], sphere) ? fire(t, i) : 1;
    }
    case 4:
      return PlayerNearFlat(t->Point[0], t->Point[2], t->Extent[0], sphere) ? fire(t, i) : 1;
    default:
      return 1;
  }
}

int eval_zone(TriggerRecord *t, int i) {
  if (t->Kind == 1) return PlayerState.Zone != PlayerState.PreviousZone ? fire(t, i) : 1;
  if (t->Kind != 2) return 1;
  // The record is read only while its object lives: with the object gone
  // Data is a freed block.
  RX_OBI *obi = live_object(*t);
  if (!obi || !IsActorRecord(t->Data)) return 1;
  ActorRecord *r = static_cast<ActorRecord *>(t->Data);
  float centre[3];
  bound_centre(obi, centre);
  r->Zone = ZoneAt(centre);
  if (r->Zone == r->PreviousZone) return 1;
  r->PreviousZone = r->Zone;
  return fire(t, i);
}

int eval_removal(TriggerRecord *t, int i) {
  if (t->Kind != 1 && t->Kind != 2) return 1;
  RX_OBI *obi = live_object(*t);
  uint32_t serial = t->Serial;
  if (obi && t->Kind == 1) RXU_smk_free(obi);
  if (obi && t->Kind == 2) RemoveObject(obi);
  // The removal may have dropped the trigger with its object already.
  int at = index_of_serial(serial, i);
  if (at >= 0) RemoveTriggerAt(at);
  return 0;
}

int eval_periodic(TriggerRecord *t, int i) { return fire(t, i); }

int (*const g_evaluators[])(TriggerRecord *, int) = {nullptr, eval_proximity, eval_periodic,
                                                     eval_zone, eval_removal};
constexpr uint32_t TRIGGER_TYPES = sizeof g_evaluators / sizeof g_evaluators[0];

void release_data(TriggerRecord &t) {
  if (t.OwnsData && t.Data) R_free(t.Data);
  t.Data = nullptr;
}

}  // namespace

void GAME_test_fail_trigger_growth(int n) { g_trigger_fail = n; }

int AddTrigger(const TriggerRecord *record) {
  if (!record) return 0;
  if (g_trigger_fail > 0) {
    g_trigger_fail--;
    return 0;
  }
  // The table grows by half again when full, not one record a time: a
  // burst of shots that each bring a trigger must not copy it every time.
  if (TriggerCount >= g_trigger_capacity) {
    int capacity = g_trigger_capacity < 16 ? 16 : g_trigger_capacity + g_trigger_capacity / 2;
    void *grown = R_realloc(Triggers, sizeof(TriggerRecord) * size_t(capacity));
    if (!grown) return 0;
    Triggers = static_cast<TriggerRecord *>(grown);
    g_trigger_capacity = capacity;
  }
  Triggers[TriggerCount] = *record;
  // The object's id goes with its handle, so that a later object in the
  // same place is not taken for it.
  if (record->Object && !record->ObjectId)
    Triggers[TriggerCount].ObjectId = GameInstanceId(record->Object);
  Triggers[TriggerCount].Serial = ++g_trigger_serial;
  TriggerCount++;
  return 1;
}

int FindTriggerByName(const char *name, int *index) {
  if (!name) return 0;
  for (int i = 0; i < TriggerCount; i++)
    if (same_name(Triggers[i].Name, name)) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

int FindTriggerByObject(RX_OBI *object, int *index) {
  if (!object) return 0;
  for (int i = 0; i < TriggerCount; i++)
    if (bound_to(Triggers[i], object)) {
      if (index) *index = i;
      return 1;
    }
  return 0;
}

int RemoveTrigger(RX_OBI *object, const char *name) {
  int index = -1;
  int found = object ? FindTriggerByObject(object, &index) : FindTriggerByName(name, &index);
  return found ? RemoveTriggerAt(index) : 0;
}

int RemoveObjectTrigger(RX_OBI *object) {
  int index = -1;
  if (!FindTriggerByObject(object, &index)) return 0;
  if (Triggers[index].WithObject) RemoveTriggerAt(index);
  return 1;
}

int RemoveTriggerAt(int index) {
  if (index < 0 || index >= TriggerCount) return 0;
  release_data(Triggers[index]);
  std::memmove(&Triggers[index], &Triggers[index + 1],
               sizeof(TriggerRecord) * size_t(TriggerCount - index - 1));
  TriggerCount--;
  return 1;
}

int ClearTriggers() {
  for (int i = 0; i < TriggerCount; i++) release_data(Triggers[i]);
  R_free(Triggers);
  Triggers = nullptr;
  TriggerCount = 0;
  g_trigger_capacity = 0;
  return 0;
}

int UpdateTriggers() {
  const float t = GameClock - MissionStartTime;
  for (int i = 0; i < TriggerCount;) {
    TriggerRecord *r = &Triggers[i];
    if (r->End < t) {
      RemoveTriggerAt(i);
      continue;
    }
    if (r->Start > t || GameClock - r->Last < r->Period) {
      i++;
      continue;
    }
    r->Last = GameClock;
    int kept = r->Type < TRIGGER_TYPES && g_evaluators[r->Type] ? g_evaluators[r->Type](r, i) : 1;
    if (kept) i++;
  }
  return 0;
}

int PlayerInBox(const float *min, const float *max) {
  const float *p = PlayerState.Position;
  for (int k = 0; k < 3; k++)
    if (p[k] < min[k] || p[k] > max[k]) return 0;
  return 1;
}

int PlayerNear(const float *point, float radius, int sphere) {
  const float *p = PlayerState.Position;
  if (sphere) {
    double dx = p[0] - point[0], dy = p[1] - point[1], dz = p[2] - point[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) < radius;
  }
  for (int k = 0; k < 3; k++)
    if (!(point[k] - radius < p[k] && p[k] < point[k] + radius)) return 0;
  return 1;
}

int PlayerNearFlat(float x, float z, float radius, int circle) {
  const float *p = PlayerState.Position;
  if (circle) {
    double dx = p[0] - x, dz = p[2] - z;
    return std::sqrt(dx * dx + dz * dz) < radius;
  }
  return x - radius < p[0] && p[0] < x + radius && z - radius < p[2] && p[2] < z + radius;
}

int TriggerPlaySound(TriggerRecord *trigger, int) {
  char name[sizeof trigger->Sound + 1];
  std::memcpy(name, trigger->Sound, sizeof trigger->Sound);
  name[sizeof trigger->Sound] = 0;
  PlaySoundAt(name, trigger->Point, 2);
  return 1;
}
