// The big explosion: one billboard model (FSM) whose texture plays an ANIS
// animation, turned toward the player while it shows and switched off when
// the animation ends. It is made once with the common resources and kept
// across level resets.

#include <cmath>

#include "fe_anis.h"
#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_common.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

constexpr int FSM_USER_TAG = 0x90000;  // not solid, kept on reset

RX_OBI *fsm_object;
uint32_t fsm_id;
AnisRecord *fsm_anim;

RX_OBI *fsm_live() { return GameInstanceLive(fsm_object, fsm_id); }

int fsm_on(RX_OBI *obi) {
  int state = 0;
  RX_obi_inq_state(obi, &state);
  return state != 0;
}

}  // namespace

int LoadFsmExplosion() {
  GAME_trace("LoadFsmExplosion");
  if (fsm_live()) return 1;
  if (!GAME_import("import file=fsm.flt name=FSM scale=(1.0, 0.75, 1.0)")) return 0;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("FSM", &obi) != 0 || !obi) return 0;
  RX_obi_set_sort_class(obi, 10000);
  RX_obi_set_user_tag(obi, FSM_USER_TAG);
  RX_obi_set_state(obi, 0);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  GameKeepInstance(&fsm_object, &fsm_id, obi);
  AnisLoad(&fsm_anim, "FSM000", "fsm.t97");
  return 1;
}

int FreeFsmExplosion() {
  AnisFree(fsm_anim);
  fsm_anim = nullptr;
  if (RX_OBI *obi = fsm_live()) RX_obi_free(obi);
  fsm_object = nullptr;
  fsm_id = 0;
  FreeObjectDef("FSM");
  return 0;
}

int StartFsmExplosion(const float point[3]) {
  RX_OBI *obi = fsm_live();
  if (!obi || !point || fsm_on(obi)) return 0;
  RX_obi_set_state(obi, 1);
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  AnisSetRate(fsm_anim, 30.0f);
  AnisSetLoops(fsm_anim, 1);
  AnisSetPlaying(fsm_anim, 1);
  const int voice = PlaySoundOn("EXP01", obi, 8);
  if (voice >= 0) SetVoiceRange(voice, 70000.0f);
  return 1;
}

int FsmExplosionIdle() {
  RX_OBI *obi = fsm_live();
  return !obi || !fsm_on(obi);
}

int UpdateFsmExplosion() {
  RX_OBI *obi = fsm_live();
  if (!obi || !fsm_on(obi)) return 0;
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(obi, at);
  const float yaw = std::atan2(at[0] - PlayerState.Position[0], at[2] - PlayerState.Position[2]) +
                    3.14159265f;
  RX_obi_set_rotation(obi, 0.0f, yaw, 0.0f);
  int before = 0, after = 0;
  AnisIsPlaying(fsm_anim, &before);
  AnisUpdate(fsm_anim);
  AnisIsPlaying(fsm_anim, &after);
  // Without its animation the billboard shows once, for one tick.
  if ((before && !after) || !fsm_anim) RX_obi_set_state(obi, 0);
  return 1;
}
