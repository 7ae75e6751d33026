// The nuke: its models and texture animation, and the blast that a nuke's
// area hit sets off (the collision module calls DetonateNuke).

#include "fe_anis.h"
#include "fe_public.h"
#include "g_common.h"
#include "g_math.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"

// Loads the nuke's models and its one texture animation, and plays the blast. DetonateNuke creates
// two objects, a blast that carries the timing record and a model that the record refers to.
// NukeBlastFrame, the blast's callback, advances the animation and removes both when the time is
// up. The animation is shared, so a new detonation restarts it for a blast still showing.
AnisRecord *NukeAnimation;

namespace {

constexpr float kBlastLife = 1.5f;
constexpr float kFlashReach = 10000.0f;
constexpr int kRollAxis = 4;

// Places a scaled, non-solid instance at the point. A hidden one is still created and added to the
// scene, because the blast's callback must run even when nothing is drawn.
RX_OBI *blast_instance(const char *definition, const float *point, float radius, int shown) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  RX_obi_set_scale(obi, radius, radius, radius);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_draw_state(obi, shown ? 1 : 0);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

}  // namespace

int LoadNuke() {
  GAME_trace("LoadNuke");
  if (GAME_enter_directory("..\\junk") != 0) {
    FatalError("LoadNuke");
    return 0;
  }
  int ok = GAME_import("import file=bsw.flt name=NUKE scale=( 0.0005, 0.0005, 0.0005 )");
  // The &= lets the remaining imports run after one has failed, while the result still remembers
  // the failure.
  ok &= GAME_import("import file=mislnuke.flt name=MISLNUKE scale=(6.0, 6.0, 6.0) structure=on");
  ok &= GAME_import("import file=nuke.flt name=NUKE_TEX mtl_retain=on");
  // Frees an animation left from an earlier load, and clears the pointer so that a failed load
  // leaves null instead of a freed record.
  AnisFree(NukeAnimation);
  NukeAnimation = nullptr;
  AnisLoad(&NukeAnimation, "BSW000", "BSW.t97");
  return ok && NukeAnimation ? 1 : 0;
}

int UnloadNuke() {
  FreeObjectDef("NUKE");
  FreeObjectDef("MISLNUKE");
  FreeObjectDef("NUKE_TEX");
  AnisFree(NukeAnimation);
  NukeAnimation = nullptr;
  return 0;
}

int DetonateNuke(const float *point, float radius, int flags) {
  if (!point) return -1;
  WeaponHooks.SpawnBlastAt("NUKE_TEX/0", point, 6.0f, 0.8f, 0.2f);

  auto *rec = static_cast<NukeBlastRecord *>(NewGameStateRecord(sizeof(NukeBlastRecord)));
  rec->StartTime = GameClock;
  // Bit 2 of flags shows the blast and adds the debris below; bit 1 shows the model.
  RX_OBI *blast = blast_instance("HUD3D", point, radius, flags & 2);
  if (blast) {
    RX_obi_set_callback(blast, NukeBlastFrame);
    RX_obi_set_callback_data(blast, int(sizeof(NukeBlastRecord)), rec);
  }
  RX_OBI *model = blast_instance("NUKE", point, radius, flags & 1);
  GameKeepInstance(&rec->Model, &rec->ModelId, model);
  // The model's removal is left to the blast's callback, so without a blast both the model and the
  // record must go now.
  if (!blast) {  // nothing will take the model away later
    if (model) RemoveObject(model);
    R_free(rec);
  }

  AnisSetPlaying(NukeAnimation, 1);
  AnisSetFrame(NukeAnimation, 10);
  AnisSetLoops(NukeAnimation, 100);

  const float *p = PlayerState.Position;
  float d = FastDistance3(p[0] - point[0], p[1] - point[1], p[2] - point[2]);
  if (d > kFlashReach) d = kFlashReach;
  // The flash fades in a straight line with the player's distance: 2500 units give 0.75, and 10000
  // or more give 0.
  WeaponHooks.Whiteout(1.0f - d / kFlashReach);
  AnisSetRate(NukeAnimation, 15.0f);
  if (d < 3000.0f)
    WeaponHooks.ShakeCameraImpact(&PlayerState, 0.09f, 12.0f, 0.1f, 0.1f, 0.7f, 500, kRollAxis);

  if (flags & 2) {
    const float box[6] = {point[0] - 10, point[0] + 10, point[1] - 10,
                          point[1] + 10, point[2] - 10, point[2] + 10};
    // The count follows the detail level: level 2 asks for 14 pieces, level 0 for none.
    WeaponHooks.SpawnDebrisInBox(box, WeaponHooks.DetailLevel() * 7);
  }
  for (int i = 0; i < 3; i++) WeaponHooks.Sound("EXP09", point, 8, 0.0f, 170000.0f);
  return 0;
}

int NukeBlastFrame(RX_OBI *obi, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  auto *rec = static_cast<NukeBlastRecord *>(data);
  // A pause holds the animation still; the lifetime below is measured on the game clock.
  if (!PauseFlag) AnisUpdate(NukeAnimation);
  if (GameClock - rec->StartTime > kBlastLife) {
    // The model may have been removed by other means, so its id is checked before it is touched.
    if (RX_OBI *model = GameInstanceLive(rec->Model, rec->ModelId)) RemoveObject(model);
    RemoveObject(obi);
  }
  return 0;
}
