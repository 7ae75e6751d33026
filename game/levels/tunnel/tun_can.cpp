// The cans: a heavy gun waits inside each; when the player comes near the
// can's door slides open and the gun rises out and wakes 2.5 s later.

#include <cmath>

#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "tun_local.h"
#include "units/unit_public.h"  // CreateBigMachineGun

// Hides a gun below each can and brings it out when the player comes near. PlaceCanGun creates the
// gun and adds a distance trigger that carries both objects; the trigger's callback, CanArmed,
// notes the clock and the gun in a record and hooks CanFrame to the can. CanFrame works from the
// time elapsed since then and unhooks itself once the run is over.
const float CanGunPlacement[3][4] = {{62930, 340, -190561, 3000},
                                     {49371, 400, -204266, 1200},
                                     {55322, 640, -277489, 3000}};

int CanFrame(RX_OBI *obi, void *data) {
  CanRecord *c = static_cast<CanRecord *>(data);
  if (!obi || !c) return 0;
  const float t = GameClock - c->Start;
  float r[3];
  RX_obi_inq_rotation(obi, r);
  const float h = r[1];
  // The gun is looked up again by pointer and id on each call, and each use below tests the
  // result, so the can finishes its run even without a gun.
  RX_OBI *gun = GameInstanceLive(c->Gun, c->GunId);
  if (t <= 2.5f) {
    RX_OBI *door = nullptr;
    if (RX_obi_find_child(obi, ".../door", &door) == 0 && door) {
      RX_obi_set_position_x(door, 412.5f * t);
      RX_obi_set_position_y(door, -10.0f);
    }
    if (t > 1.6f && gun) {
      // The step follows the frame's own time, so from 1.6 s to 2.5 s the gun covers about 270
      // units along the can's heading and 2.4 times that, 648, upward.
      const float d = (GameClock - PreviousGameClock) * 300.0f;
      float p[3];
      RX_obi_inq_position(gun, p);
      RX_obi_set_position(gun, p[0] + std::sin(h) * d, p[1] + 2.4f * d, p[2] + std::cos(h) * d);
    }
    return 0;
  }
  // The gun wakes and may fire; the can is done.
  if (gun) {
    if (ActorRecord *a = ActorRecordOf(gun)) a->Passive = 0;
    int v = PlaySoundOn("DOOR_EN2", gun, 8);
    if (v >= 0) SetVoiceRange(v, 50000.0f);
  }
  RX_obi_set_callback(obi, nullptr);
  return 0;
}

int CanArmed(TriggerRecord *trigger, int) {
  RX_OBI *can = trigger ? static_cast<RX_OBI *>(trigger->Data) : nullptr;
  if (!can) return 0;
  CanRecord *c = static_cast<CanRecord *>(NewGameStateRecord(sizeof(CanRecord)));
  c->Start = GameClock;
  GameKeepInstance(&c->Gun, &c->GunId, trigger->Object);
  RX_obi_set_callback_data(can, int(sizeof(CanRecord)), c);
  RX_obi_set_callback(can, CanFrame);
  return 0;  // the trigger ends
}

int PlaceCanGun(RX_OBI *can, int k) {
  if (!can || k < 0 || k > 2) return 0;
  float p[3], r[3];
  RX_obi_inq_position(can, p);
  RX_obi_inq_rotation(can, r);
  const float h = r[1];
  // At heading 0 the gun starts 4008 along x from the can, 2160 below it and 1900 back along z.
  const float at[3] = {p[0] + 4008.0f * std::cos(h) - 1900.0f * std::sin(h), p[1] - 2160.0f,
                       p[2] - 4008.0f * std::sin(h) - 1900.0f * std::cos(h)};
  const float rot[3] = {0.0f, h + 3.14159265f / 2.0f, 3.14159265f};
  RX_OBI *gun = CreateBigMachineGun(at, rot, 1.0f, 0, 0);
  RX_obi_set_sort_class(can, 1000);
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 4;  // horizontal distance
  t.Start = 0.0f;
  t.End = 1000000.0f;
  t.Data = can;
  t.Object = gun;
  t.ObjectId = GameInstanceId(gun);
  t.Callback = CanArmed;
  // Distance is measured from the table's own point, not from the can; the row's fourth value is
  // the radius.
  for (int a = 0; a < 3; a++) t.Point[a] = CanGunPlacement[k][a];
  t.Extent[0] = CanGunPlacement[k][3];
  return AddTrigger(&t);
}
