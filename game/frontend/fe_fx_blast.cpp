// Whole-object explosions: the billboard, the wreck fragments, the burning
// debris and the fragments left on the floor of an object that is
// destroyed, the hood of a vehicle blown off and the underwater blast.

#include "fe_fx_explode.h"
#include "fe_fx_public.h"
#include "g_file.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace {

// Turns an object's world box into explosion effects, with positions drawn at random inside the
// box or taken at its centre. ExplodeObject first asks ExplosionFrameAllows for a slot, then reads
// the box, removes the object if asked and spawns everything from the box alone. ExplodeObject and
// ExplodeHood make their moving pieces through fx_wreck, which hands them to LaunchWreckPiece, and
// SubBoom shows one delayed blast billboard instead.
constexpr int FX_FORCE_SUB_BOOM = 5;

// The world box (x min, x max, y min, y max, z min, z max); an object
// without a valid box is taken as its position.
void fx_world_box(RX_OBI *obi, float box[6]) {
  int state = -1;
  if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID) return;
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(obi, at);
  for (int a = 0; a < 3; a++) box[2 * a] = box[2 * a + 1] = at[a];
}

int fx_extent(const float box[6], int axis) { return int(box[2 * axis + 1] - box[2 * axis]); }

RX_OBI *fx_burn(const float at[3]) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("BURN", &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, at[0], at[1], at[2]);
  return obi;
}

// A fragment that does not move: no callback, no record.
void fx_floor_fragment(const float box[6], float s) {
  const float at[3] = {box[0] + float(RandomInt(fx_extent(box, 0))), box[2],
                       box[4] + float(RandomInt(fx_extent(box, 2)))};
  RX_OBI *obi = fx_burn(at);
  if (!obi) return;
  RX_obi_set_scale(obi, s, s, s);
  RX_obi_set_rotation(obi, 0.0f, float(RandomInt(6)), 0.0f);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  if (MainScene) RX_scn_add_object(MainScene, obi);
}

// LaunchWreckPiece returns 0 before the piece has joined the scene, so the piece still belongs to
// this function and is freed here. After a 1 its callback removes it.
void fx_wreck(const float at[3], const float rotation[3], float scale, int mode) {
  RX_OBI *obi = fx_burn(at);
  if (!obi) return;
  if (scale != 1.0f) RX_obi_set_scale(obi, scale, scale, scale);
  if (!LaunchWreckPiece(obi, at, rotation, mode)) RX_obi_free(obi);
}

float fx_hundredths(int n) { return float(RandomInt(n)) / 100.0f; }

}  // namespace

int ExplodeObject(RX_OBI *instance, int fragments, int debris, int remove, int floor_fragments) {
  // This test comes before the frame cap so that an invalid instance does not use up one of the
  // frame's explosions.
  if (!GameInstanceId(instance)) return 0;
  // At detail 0 two explosions pass at one clock value. A third makes no effects and returns 0,
  // yet the object still goes if remove is set.
  if (!ExplosionFrameAllows(GameClock, EffectsDetailLevel)) {
    if (remove) RemoveObject(instance);
    return 0;
  }
  float box[6];
  fx_world_box(instance, box);
  // The box must be read before this, since the instance cannot be asked for it afterwards.
  if (remove) RemoveObject(instance);
  const float p[3] = {box[0] + float(RandomInt(fx_extent(box, 0))),
                      box[2] + float(RandomInt(fx_extent(box, 1))),
                      box[4] + float(RandomInt(fx_extent(box, 2)))};
  const float s = ExplosionScaleOfBox(box);
  SpawnAnimExplosion(p, 4500.0f * s, 1);
  for (int i = 0; i < fragments; i++) {
    const float turn[3] = {fx_hundredths(600), fx_hundredths(600), fx_hundredths(600)};
    fx_wreck(p, turn, 1.0f, 2);
  }
  const float still[3] = {0, 0, 0};
  // One small extra piece in mode 0, which drifts down with jitter instead of flying off.
  fx_wreck(p, still, 0.1f, 0);
  // The product is formed before the integer division: 5 debris give 2 at detail 0 and 7 at detail
  // 2.
  if (debris > 0) SpawnDebrisInBox(box, debris * (EffectsDetailLevel + 1) / 2);
  for (int i = 0; i < floor_fragments; i++) fx_floor_fragment(box, s);
  return 1;
}

int ExplodeHood(RX_OBI *instance) {
  RX_OBI *hood = nullptr;
  if (!GameInstanceId(instance) || RX_obi_find_child(instance, ".../hoo", &hood) != 0 || !hood)
    return 0;
  float box[6];
  fx_world_box(hood, box);
  float last[3] = {0, 0, 0};
  for (int i = 0; i < 70; i++) {
    last[0] = box[0] + float(RandomInt(fx_extent(box, 0)));
    last[1] = box[2] + float(RandomInt(fx_extent(box, 1))) - 130.0f;
    last[2] = box[4] + float(RandomInt(fx_extent(box, 2)));
    const float turn[3] = {fx_hundredths(600), fx_hundredths(600), 0.0f};
    fx_wreck(last, turn, float(RandomInt(40)) * 0.1f, 2);
  }
  // The big explosion appears where the last of the 70 pieces started. If it is already showing,
  // StartFsmExplosion leaves it where it is.
  StartFsmExplosion(last);
  return 1;
}

int SubBoom(RX_OBI *instance, int blast1, int blast2, int remove) {
  if (!GameInstanceId(instance)) return 0;
  float box[6];
  fx_world_box(instance, box);
  const float centre[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]),
                           0.5f * (box[4] + box[5])};
  const float size = ((box[1] - box[0]) + (box[3] - box[2]) + (box[5] - box[4])) * 0.0125f;
  // The two times are thousandths of a second: blast1 = 500 hides the billboard for 0.5 s, then it
  // shows for blast2. Box sides adding up to 400 give size 5.
  SpawnBlastOn(centre, size, float(blast1) * 0.001f, float(blast2) * 0.001f);
  const int voice = PlaySoundAt("SUBBOOM", centre, 10);
  if (voice >= 0) SetVoiceRange(voice, 100000.0f);
  ForceEffectStart(FX_FORCE_SUB_BOOM);
  if (remove) RemoveObject(instance);
  return 1;
}

int DestroyObject(RX_OBI *instance) { return RemoveObject(instance); }
