// One tick of the objects that bob on water. Mode 0 objects are moved
// here; the others keep their own pose and read the bobbing from their
// actor record (FloatOffset and FloatTurn) for their behaviour to apply.

#include "fe_fx_screen.h"
#include "g_pickup.h"
#include "game_public.h"
#include "rx_db_public.h"

struct FloaterEntry {
  RX_OBI *Object;
  uint32_t ObjectId;
  int32_t Mode;
  float Phase[3];
  float BaseRotationX;
  float BaseRotationZ;
  float BaseHeight;
  float StartTime;
};
extern FloaterEntry *Floaters;
extern int FloaterCount;

namespace {

// The object's actor record when its block is a whole one (a block only
// marked as one may be shorter).
ActorRecord *fx_whole_actor(RX_OBI *obi) {
  int size = 0;
  void *block = nullptr;
  RX_obi_inq_callback_data(obi, &size, &block);
  if (!IsActorRecord(block)) RX_obi_inq_user_data(obi, &size, &block);
  return IsActorRecord(block) && size >= ACTOR_RECORD_SIZE ? static_cast<ActorRecord *>(block)
                                                           : nullptr;
}

}  // namespace

void FloatersStep() {
  for (int i = 0; i < FloaterCount; i++) {
    const FloaterEntry &e = Floaters[i];
    RX_OBI *obi = GameInstanceLive(e.Object, e.ObjectId);
    if (!obi) continue;
    const float lift = 8.0f * TimeCurve(e.Phase[2], 2.0f, e.StartTime);
    const float pitch = 0.07f * TimeCurve(e.Phase[0], 2.0f, e.StartTime);
    const float roll = 0.07f * TimeCurve(e.Phase[1], 2.0f, e.StartTime);
    if (e.Mode == 0) {
      RX_obi_set_position_y(obi, e.BaseHeight + lift);
      RX_obi_set_rotation_x(obi, e.BaseRotationX + pitch);
      RX_obi_set_rotation_z(obi, e.BaseRotationZ + roll);
      continue;
    }
    // Only a whole actor record has room for the values.
    ActorRecord *r = fx_whole_actor(obi);
    if (!r) continue;
    r->FloatOffset[1] = lift;
    r->FloatTurn[0] = pitch;
    r->FloatTurn[2] = roll;
  }
}
