// Bubble emitters: under water, a HUD3D instance at a point or following an
// object releases one textured bubble a frame near the player; each bubble
// rises and wobbles until the ceiling or the end of its life.

#include <GL/gl.h>

#include <cmath>

#include "fe_fx_bubble.h"
#include "fe_fx_explode.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_math.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "rx_txr_public.h"

namespace {

// Runs two levels of per-frame callbacks: an emitter that makes bubbles and the bubbles that move
// themselves. BubbleInit must have made the BUBBLE model first, or fx_bubble finds nothing to
// instance and gives up. BubbleEmitterCreate builds an emitter with defaults, the setters change
// its state through fx_emitter, and BubbleEmitterCallback reads that state each frame to place the
// next bubble. A bubble copies what it needs at birth, so it does not depend on its emitter
// afterwards.
constexpr float BUBBLE_NEAR = 8000.0f;

// Checks the size as well as the record mark, because a BubbleState is a game state record too but
// is shorter. The setters do nothing when this returns null.
BubbleEmitterState *fx_emitter(RX_OBI *obi) {
  int size = 0;
  void *data = nullptr;
  RX_obi_inq_callback_data(obi, &size, &data);
  return IsGameStateRecord(data) && size == int(sizeof(BubbleEmitterState))
             ? static_cast<BubbleEmitterState *>(data)
             : nullptr;
}

// The angle from the player to the point plus half a turn, so it points back at the player. A
// point straight along +z gives 0 + pi.
float fx_yaw_to_player(const float at[3]) {
  return std::atan2(at[0] - PlayerState.Position[0], at[2] - PlayerState.Position[2]) +
         3.14159265f;
}

void fx_bubble(const BubbleEmitterState *e, const float at[3]) {
  auto *b = static_cast<BubbleState *>(NewGameStateRecord(sizeof(BubbleState)));
  if (!b) return;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("BUBBLE", &obi) != 0 || !obi) {
    R_free(b);
    return;
  }
  // Copied, not shared: a later change of the emitter's ceiling or bubble life affects new
  // bubbles, not those already rising.
  b->ceiling = e->ceiling;
  b->life = e->bubble_life;
  b->birth = GameClock;
  RX_obi_set_callback_data(obi, int(sizeof(BubbleState)), b);
  RX_obi_set_callback(obi, BubbleCallback);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_alpha_state(obi, 1);
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  // The scale varies from bubble to bubble: a draw of 25 with size 1 gives 2.5.
  const float s = float(RandomInt(100)) * 0.1f * e->size;
  RX_obi_set_scale(obi, s, s, s);
  // The yaw is set once at birth; BubbleCallback moves the bubble but does not turn it again.
  RX_obi_set_rotation(obi, 0.0f, fx_yaw_to_player(at), 0.0f);
  if (MainScene) RX_scn_add_object(MainScene, obi);
}

}  // namespace

int BubbleInit() {
  RX_Txr *t = nullptr;
  // Texture and model are both looked up by name first, so a repeated call reuses what exists.
  if (RX_txr_inq_by_name("BUBBLE", &t) != 0 || !t) {
    if (RX_txr_create(&t) != 0 || !t) return 0;
    RX_txr_set_name(t, "BUBBLE");
    RX_txr_set_file(t, "..\\junk\\rx_bubl.rgb");
    RX_txr_define(t);
  }
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name("BUBBLE", &d) == 0 && d) return 1;
  if (RX_obd_open("BUBBLE", &d) != 0 || !d) return 0;
  // The square runs from -1 to 1, so an instance of scale s is 2s wide and centred on its
  // position.
  static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  static const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  RX_txr_set_current(t);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_POLYGON);
  for (int c = 0; c < 4; c++) {
    glTexCoord2fv(st[c]);
    glVertex3f(corner[c][0], corner[c][1], 0.0f);
  }
  glEnd();
  RX_txr_set_current(nullptr);
  RX_obd_close(d);
  return 1;
}

int BubbleRelease() {
  // The model goes before the texture it was drawn with.
  FreeObjectDef("BUBBLE");
  RX_Txr *t = nullptr;
  if (RX_txr_inq_by_name("BUBBLE", &t) == 0 && t) RX_txr_free(t);
  return 0;
}

RX_OBI *BubbleEmitterCreate() {
  auto *e = static_cast<BubbleEmitterState *>(NewGameStateRecord(sizeof(BubbleEmitterState)));
  if (!e) return nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) {
    R_free(e);
    return nullptr;
  }
  e->size = 1.0f;
  // Ten million seconds is about 115 days, so by default neither the emitter nor its bubbles run
  // out of time.
  e->life = 10000000.0f;
  e->bubble_life = 10000000.0f;
  e->birth = GameClock;
  RX_obi_set_callback_data(obi, int(sizeof(BubbleEmitterState)), e);
  RX_obi_set_callback(obi, BubbleEmitterCallback);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

void BubbleEmitterSetCeiling(RX_OBI *emitter, float height) {
  if (BubbleEmitterState *e = fx_emitter(emitter)) e->ceiling = height;
}
void BubbleEmitterSetSource(RX_OBI *emitter, RX_OBI *object, const float offset[3]) {
  BubbleEmitterState *e = fx_emitter(emitter);
  if (!e) return;
  // The id is kept beside the pointer so that the callback can tell whether the object is still
  // alive before it reads its placement.
  GameKeepInstance(&e->source, &e->source_id, object);
  for (int a = 0; a < 3; a++) e->offset[a] = offset ? offset[a] : 0.0f;
}
void BubbleEmitterSetSize(RX_OBI *emitter, float size) {
  if (BubbleEmitterState *e = fx_emitter(emitter)) e->size = size;
}
void BubbleEmitterSetLife(RX_OBI *emitter, float seconds) {
  if (BubbleEmitterState *e = fx_emitter(emitter)) e->life = seconds;
}
void BubbleEmitterSetBubbleLife(RX_OBI *emitter, float seconds) {
  if (BubbleEmitterState *e = fx_emitter(emitter)) e->bubble_life = seconds;
}
int BubbleEmitterDelete(RX_OBI *emitter) { return RemoveObject(emitter); }

RX_OBI *BubbleEmitterAttach(const float point[3], float ceiling, float life) {
  RX_OBI *obi = BubbleEmitterCreate();
  if (!obi) return nullptr;
  BubbleEmitterSetCeiling(obi, ceiling);
  BubbleEmitterSetLife(obi, life);
  if (point) RX_obi_set_position(obi, point[0], point[1], point[2]);
  return obi;
}

RX_OBI *BubbleEmitterFollow(RX_OBI *object, float ceiling, const float offset[3]) {
  RX_OBI *obi = BubbleEmitterCreate();
  if (!obi) return nullptr;
  BubbleEmitterSetCeiling(obi, ceiling);
  // Bubbles that follow an object live 1.2 s unless they reach the ceiling sooner; the emitter
  // itself keeps the long default life.
  BubbleEmitterSetBubbleLife(obi, 1.2f);
  BubbleEmitterSetSource(obi, object, offset);
  return obi;
}

int BubbleEmitterCallback(RX_OBI *emitter, void *data) {
  if (PauseFlag || !IsGameStateRecord(data)) return 0;
  BubbleEmitterState *e = static_cast<BubbleEmitterState *>(data);
  if (GameClock - e->birth > e->life) {
    RemoveObject(emitter);  // the state went with it
    return 0;
  }
  float at[3] = {0, 0, 0};
  RX_OBI *source = GameInstanceLive(e->source, e->source_id);
  if (source) {
    float turn[3], where[3], m[9], off[3];
    RX_obi_inq_world_placement(source, turn, where);
    RX_mat3_from_euler(turn, m);
    // The offset is in the object's own frame, so it is turned by the object's world rotation
    // before its world position is added.
    RX_vec_mul_mat3(e->offset, m, off);
    for (int a = 0; a < 3; a++) at[a] = where[a] + off[a];
  } else {
    // Used for an emitter at a fixed point, and also once a followed object is gone.
    RX_obi_inq_position(emitter, at);
  }
  const float *p = PlayerState.Position;
  // A distant emitter skips this frame but stays alive and resumes when the player comes within
  // 8000 units.
  if (FastDistance3(at[0] - p[0], at[1] - p[1], at[2] - p[2]) > BUBBLE_NEAR) return 0;
  fx_bubble(e, at);
  return 0;
}

int BubbleCallback(RX_OBI *bubble, void *data) {
  if (PauseFlag || !IsGameStateRecord(data)) return 0;
  BubbleState *b = static_cast<BubbleState *>(data);
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(bubble, at);
  // Tested before the move, so a bubble can show for one frame above the ceiling. The return must
  // follow the removal, as b is gone with the bubble.
  if (at[1] > b->ceiling || GameClock - b->birth > b->life) {
    RemoveObject(bubble);
    return 0;
  }
  // At 30 frames a second k is 1: the bubble rises 3 to 4.5 units and drifts -3.2 to 3.1 units in
  // x and z.
  BubbleRise(at, 30.0f * (GameClock - PreviousGameClock), PLAT_rand());
  RX_obi_set_position(bubble, at[0], at[1], at[2]);
  return 0;
}
