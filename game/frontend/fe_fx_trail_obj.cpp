// Trail instances in the scene: made from the empty "TRL" definition, they
// follow an object and advance their history as they are drawn.

#include <cstring>

#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"

namespace {

// The pose the ribbon follows: with the actor-offsets word, the bobbing
// the actor's behaviour applied is taken out first.
void trail_pose(const TrailObject *t, RX_OBI *obi, float position[3], float rotation[3]) {
  RX_obi_inq_position(obi, position);
  RX_obi_inq_rotation(obi, rotation);
  // Without this the ribbon would wave with the actor's bobbing instead of following its path.
  if (!t->actor_offsets) return;
  ActorRecord *r = ActorRecordOf(obi);
  if (!r) return;
  for (int a = 0; a < 3; a++) {
    position[a] -= r->FloatOffsetApplied[a];
    rotation[a] -= r->FloatTurnApplied[a];
  }
}

}  // namespace

// The mark alone shows only that this is some game state record; the size check tells a trail's
// record from other kinds. The setters all go through here, which is what lets them ignore a
// foreign or null instance.
TrailObject *TrailObjectOf(RX_OBI *trail) {
  int size = 0;
  void *data = nullptr;
  if (!trail || RX_obi_inq_user_data(trail, &size, &data) != 0) return nullptr;
  return IsGameStateRecord(data) && size == int(sizeof(TrailObject))
             ? static_cast<TrailObject *>(data)
             : nullptr;
}

int TrailCreate(RX_OBI **out) {
  if (out) *out = nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("TRL", &obi) != 0 || !obi) return -1;
  auto *t = static_cast<TrailObject *>(NewGameStateRecord(sizeof(TrailObject)));
  if (!t) {
    // The instance has no record yet, so it is freed directly.
    RX_obi_free(obi);
    return -1;
  }
  TrailStateInit(&t->state);
  RX_txr_inq_by_name("RXU_TRAIL_TEXTURE", &t->texture);
  RX_obi_set_alpha_state(obi, 1);
  RX_obi_set_sort_class(obi, 70000);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  // The size given here is the one TrailObjectOf compares, so both must stay sizeof(TrailObject).
  RX_obi_set_user_data(obi, int(sizeof(TrailObject)), t);
  RX_obi_set_draw_callback(obi, TrailDrawCallback);
  // With no main scene the trail is still made and returned, but belongs to no scene.
  if (MainScene) RX_scn_add_object(MainScene, obi);
  if (out) *out = obi;
  return 0;
}

void TrailSetFlag(RX_OBI *trail, int actor_offsets) {
  if (TrailObject *t = TrailObjectOf(trail)) t->actor_offsets = actor_offsets;
}
// Samples already in the history keep their old width, so a change travels down the ribbon as new
// samples arrive.
void TrailSetHalfWidth(RX_OBI *trail, float half_width) {
  if (TrailObject *t = TrailObjectOf(trail)) t->state.half_width = half_width;
}
void TrailSetRoll(RX_OBI *trail, float roll) {
  if (TrailObject *t = TrailObjectOf(trail)) t->state.roll = roll;
}
void TrailSetOffset(RX_OBI *trail, float x, float y, float z) {
  TrailObject *t = TrailObjectOf(trail);
  if (!t) return;
  t->state.offset[0] = x;
  t->state.offset[1] = y;
  t->state.offset[2] = z;
}
void TrailSetColour(RX_OBI *trail, float r, float g, float b, float a) {
  TrailObject *t = TrailObjectOf(trail);
  if (!t) return;
  const float c[4] = {r, g, b, a};
  // The fourth value is stored only; the drawn alpha comes from each entry's place in the ribbon.
  std::memcpy(t->state.colour, c, sizeof c);
}
void TrailSetInterval(RX_OBI *trail, float seconds) {
  // The interval also sets how much time the ribbon covers: 15 shifts of 0.03 seconds make about
  // 0.45 seconds at full length.
  if (TrailObject *t = TrailObjectOf(trail)) t->state.interval = seconds;
}
// Takes effect at the next draw. All 16 samples are kept whatever the length, so a longer ribbon
// shows real past positions at once.
int TrailSetLength(RX_OBI *trail, int length) {
  TrailObject *t = TrailObjectOf(trail);
  return t ? TrailStateSetLength(&t->state, length) : 0;
}

// A trail leaves the world as every object does.
int TrailDelete(RX_OBI *obi) {
  GAME_trace("TrailDelete");
  return RemoveObject(obi);
}

void TrailAttach(RX_OBI *trail, RX_OBI *object) {
  TrailObject *t = TrailObjectOf(trail);
  if (!t) return;
  // The id is kept beside the pointer so that GameInstanceLive can later tell whether the followed
  // object still exists.
  GameKeepInstance(&t->object, &t->object_id, object);
  // Gathers the whole ribbon at the new object; otherwise it would stretch there from its former
  // place.
  TrailReset(trail);
}

void TrailReset(RX_OBI *trail) {
  TrailObject *t = TrailObjectOf(trail);
  if (!t) return;
  RX_OBI *obi = GameInstanceLive(t->object, t->object_id);
  // The history stays as it was when there is no live object to take a pose from.
  if (!obi) return;
  float position[3], rotation[3];
  trail_pose(t, obi, position, rotation);
  TrailFill(&t->state, position, rotation);
}

int TrailDrawCallback(RX_OBI *trail, void *) {
  TrailObject *t = TrailObjectOf(trail);
  if (!t) return 0;
  RX_OBI *obi = GameInstanceLive(t->object, t->object_id);
  // When the followed object is gone the ribbon is no longer drawn, but the trail instance itself
  // remains.
  if (!obi) return 0;
  float position[3], rotation[3];
  trail_pose(t, obi, position, rotation);
  // While paused the history stands still, yet the ribbon is drawn below. As this runs from the
  // draw callback, no samples are taken while the trail is not drawn.
  TrailAdvance(&t->state, GameClock, PauseFlag, position, rotation);
  RX_txr_set_current(t->texture);
  TrailDrawQuads(&t->state);
  RX_txr_set_current(nullptr);
  return 0;
}

// The trail of burning debris: a thin ribbon, glowing orange.
