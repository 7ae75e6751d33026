// Pickups and the small motion helpers they use. A pickup is an instance
// with a proximity trigger of radius 400 and an ActorRecord whose
// behaviour block holds its start time, bob phase and base height; its
// pre-draw callback turns it, bobs it and blinks its ".../glow" and
// ".../dark" parts twice a second.

#include <cmath>

#include "fe_public.h"
#include "g_file.h"
#include "g_pickup.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"

namespace {

int g_fail_record;
int g_taken;  // pickups the player has taken

// Adds the trigger and the record shared by both ways of making a pickup.
RX_OBI *pickup_finish(RX_OBI *obi, TriggerFn callback, int value, bool spawned,
                      float base_height) {
  RX_obi_set_user_tag(obi, PICKUP_USER_TAG);
  RX_obi_set_draw_callback(obi, PickupSpin);
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 3;
  t.Start = 0.0f;
  t.End = 1000000.0f;
  t.Object = obi;
  t.Callback = callback;
  t.User[0] = uint32_t(value);
  t.Extent[0] = PICKUP_RADIUS;
  AddTrigger(&t);

  ActorRecord *record = nullptr;
  if (g_fail_record) g_fail_record = 0;
  else record = NewActorRecord();
  if (!record) return nullptr;
  PickupBlock *b = PickupBlockOf(record);
  if (spawned) {
    b->StartTime = GameClock;
    b->Phase = float(RandomInt(601)) * 0.01f;
    b->BaseHeight = base_height;
  } else {
    OscillatorInit(&b->Bob, 0.0009f, 0.006f, 0.06f, 0);
  }
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, record);
  return obi;
}

void pickup_part(RX_OBI *obi, const char *path, int on) {
  RX_OBI *part = nullptr;
  RX_obi_find_child(obi, path, &part);
  if (part) RX_obi_set_state(part, on);
}

}  // namespace

void GAME_test_fail_pickup_record(int fail) { g_fail_record = fail; }

void NotePickupTaken(RX_OBI *pickup) {
  g_taken++;
  if (!PLAT_play_log_on()) return;
  char name[RX_NAME_SIZE] = "";
  if (pickup) RX_obi_inq_name(pickup, name);
  PLAT_play_log("pickup", name, g_taken);
}

int OscillatorInit(Oscillator *o, float minimum, float maximum, float r, int steps) {
  if (!o) return -1;
  *o = Oscillator{};
  o->Minimum = minimum;
  o->Maximum = maximum;
  o->Step = maximum;
  o->Direction = 1.0f;
  o->LowFactor = 1.0f - r;
  o->HighFactor = 1.0f + r;
  o->Factor = o->LowFactor;
  for (int i = 0; i < steps; i++) OscillatorStep(o, 1.0f, 0);
  return 0;
}

// The step shrinks by the low factor down to the minimum, where the
// direction turns and it grows again by the high factor up to the maximum,
// where the sum restarts: the value swings back and forth.
float OscillatorStep(Oscillator *o, float blend, int invert) {
  if (o->Step <= o->Minimum) {
    o->Direction = -o->Direction;
    o->Factor = o->Factor == o->LowFactor ? o->HighFactor : o->LowFactor;
    o->Step = o->Minimum;
  } else if (o->Step >= o->Maximum) {
    o->Factor = o->LowFactor;
    o->Step = o->Maximum;
    o->Value = 0.0f;
  }
  float value = o->Step * o->Direction + o->Value;
  o->Value = value;
  o->Step += (o->Step * o->Factor - o->Step) * blend;
  return invert ? o->Maximum - value : value;
}

float TimeCurve(float phase, float rate, float start) {
  return std::sin((GameClock - start - phase) * rate);
}

PickupBlock *PickupBlockOf(ActorRecord *record) {
  return record ? reinterpret_cast<PickupBlock *>(record->Behaviour.Bytes) : nullptr;
}

RX_OBI *SpawnPickup(const char *name, const float position[3], const float rotation[3],
                    TriggerFn callback, int value) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(name, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_scn_add_object(MainScene, obi);
  return pickup_finish(obi, callback, value, true, position[1]);
}

RX_OBI *MakePickup(RX_OBI *instance, TriggerFn callback, int value) {
  if (!GameInstanceId(instance)) return nullptr;
  return pickup_finish(instance, callback, value, false, 0.0f);
}

// The pickup's record is its user data (the draw pass hands it over); an
// instance made a pickup may carry another record as callback data.
int PickupSpin(RX_OBI *instance, void *data) {
  if (BehaviourFreeze) return 0;
  float dt = GameClock - PreviousGameClock;
  if (dt == 0.0f) return 0;
  if (!IsActorRecord(data)) {
    data = nullptr;
    RX_obi_inq_user_data(instance, nullptr, &data);
  }
  ActorRecord *record = IsActorRecord(data) ? static_cast<ActorRecord *>(data) : nullptr;
  PickupBlock *b = PickupBlockOf(record);
  if (!b) return 0;
  float rotation[3] = {0, 0, 0}, position[3] = {0, 0, 0};
  RX_obi_inq_rotation(instance, rotation);
  RX_obi_inq_position(instance, position);
  RX_obi_set_rotation_y(instance, rotation[1] + 3.5f * dt);
  RX_obi_set_position_y(instance, TimeCurve(b->Phase, 2.0f, b->StartTime) * 50.0f + b->BaseHeight);
  int glow = (long long)(GameClock * 4.0f) % 2 != 0;
  pickup_part(instance, ".../glow", glow);
  pickup_part(instance, ".../dark", !glow);
  return 0;
}
