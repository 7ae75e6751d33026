// Explosion and fire billboards: the two shared texture animations, the
// billboards spawned from them and the timed removal that ends every
// billboard and smoke column.

#include <cstdio>

#include "fe_fx_explode.h"
#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_scene.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_ani_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

// Two named animation definitions are built once, and each explosion or fire is an instance made
// from them by name, so LoadExplosionAnims must run before anything can spawn. An instance is
// placed, scaled and given its cycle count, then added to the main scene if there is one. When its
// cycles end, the animation calls ScheduleRemoval, which does not delete it but adds a timed
// trigger holding the instance.
int EffectsDetailLevel = 1;
// While nonzero, every explosion spawned starts the fade with the one shared record below.
int ExplosionLightFadeOn;
LightFadeRecord ExplosionLightFade;

namespace {

constexpr int FX_ZONE_WATER = 2;

struct FxAnimRow {
  const char *name;
  const char *pattern;
  int frames;
  float alpha;
};
// Frame numbers start at 0, so the files run from aex000.rgb to aex017.rgb and from fire00.rgb to
// fire15.rgb.
const FxAnimRow fx_anims[] = {
    {"ANIM_EXP", "aex%03d.rgb", 18, 0.05f},
    {"FIRE", "fire%02d.rgb", 16, 0.35f},
};

int fx_make_anim(const FxAnimRow &row) {
  RX_OBD *d = nullptr;
  if (RXU_ani_create(&d) != 0 || !d) return 0;
  RX_obd_set_name(d, row.name);
  RXU_ani_set_rate(d, 18.0f);
  int missing = 0;
  for (int i = 0; i < row.frames; i++) {
    char file[32];
    std::snprintf(file, sizeof file, row.pattern, i);
    // A missing picture is counted and reported but does not fail the animation; only a definition
    // that cannot be created returns 0.
    if (RXU_ani_add_frame_file(d, file) != 0) missing++;
  }
  SetObjectAlpha(row.name, row.alpha, 1);
  if (missing)
    std::fprintf(stderr, "Krovane: %d of the %d pictures of %s are missing\n", missing, row.frames,
                 row.name);
  return 1;
}

int fx_removal(RX_OBI *instance, float after, uint32_t kind) {
  // An instance without a game id gets no trigger, and the caller receives 0.
  if (!GameInstanceId(instance)) return 0;
  TriggerRecord t{};
  t.Type = 4;
  t.Kind = kind;
  // Trigger times count from the mission's start: at clock 130 in a mission begun at 100, a delay
  // of 2 gives 32. The very distant end lets a late check still fall inside the window.
  t.Start = GameClock - MissionStartTime + after;
  t.End = t.Start + 1000000.0f;
  t.WithObject = 1;
  t.Object = instance;
  return AddTrigger(&t);
}

// The instance is not in a scene yet; the callers finish setting it up and add it. A null point or
// a definition that cannot be instanced gives null.
RX_OBI *fx_billboard(const char *definition, const float point[3]) {
  RX_OBI *obi = nullptr;
  if (!point || RX_obi_instance_by_name(definition, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  return obi;
}

RX_OBI *fx_explosion(const float point[3], float size, int sound, const char *name) {
  RX_OBI *obi = fx_billboard("ANIM_EXP", point);
  if (!obi) return nullptr;
  RX_obi_set_scale(obi, size, size, size);
  RX_obi_set_sort_class(obi, ExplosionSortClass());
  RXU_ani_set_cycles(obi, 1);
  RXU_ani_set_state(obi, 1);
  RXU_ani_set_end_callback(obi, ScheduleRemoval);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  if (sound) {
    // Water overrides even a name the caller chose; the random pick serves only calls that gave
    // none.
    if (ZoneAt(point) == FX_ZONE_WATER) name = "WATEXP";
    else if (!name) name = RandomInt(2) ? "EXP01" : "EXP09";
    const int voice = PlaySoundAt(name, point, 8);
    // A negative voice means there is nothing to set a range on.
    if (voice >= 0) SetVoiceRange(voice, 35000.0f);
  }
  if (ExplosionLightFadeOn) LightFadeStart(&ExplosionLightFade);
  return obi;
}

}  // namespace

int LoadExplosionAnims() {
  GAME_trace("LoadExplosionAnims");
  int made = 0;
  for (const FxAnimRow &row : fx_anims) made += fx_make_anim(row);
  return made == 2;
}

int FreeExplosionAnims() {
  for (const FxAnimRow &row : fx_anims) {
    RX_OBD *d = nullptr;
    // Looking each definition up by name skips any that were not made, so a partial load can be
    // freed too.
    if (RX_obd_inq_by_name(row.name, &d) == 0 && d) RXU_ani_free(d);
  }
  return 0;
}

// The second parameter is unused and is there to fit the animation's end callback.
int ScheduleRemoval(RX_OBI *instance, void *) { return fx_removal(instance, 2.0f, 2); }
int ScheduleRemovalSoon(RX_OBI *instance, void *) { return fx_removal(instance, 1.0f, 1); }

RX_OBI *SpawnAnimExplosion(const float point[3], float size, int sound) {
  return fx_explosion(point, size, sound, nullptr);
}

RX_OBI *SpawnAnimExplosionNamed(const float point[3], float size, const char *sound) {
  // Sound is always on here, and a null name falls back to the random pick.
  return fx_explosion(point, size, 1, sound);
}

RX_OBI *SpawnFire(const float point[3], float size, int cycles) {
  // The point is tested here as well as in fx_billboard because ZoneAt reads it first.
  if (!point || ZoneAt(point) == FX_ZONE_WATER) return nullptr;
  RX_OBI *obi = fx_billboard("FIRE", point);
  if (!obi) return nullptr;
  RX_obi_set_name(obi, "INITFIRE");
  RX_obi_set_scale(obi, 1.5f * size, size, size);
  RXU_ani_set_cycles(obi, cycles);
  RXU_ani_set_state(obi, 1);
  // The speed varies from 0.75 to about 1.333, so fires lit together drift out of step; a draw of
  // 500 gives about 1.042.
  RXU_ani_set_speed(obi, 0.75f + float(RandomInt(1001)) * 0.001f * 0.5833334f);
  RXU_ani_set_end_callback(obi, ScheduleRemoval);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

void FX_test_reset() {
  ExplosionCountersReset();
  FX_reset_smoke_colour();
  EffectsDetailLevel = 1;
  // Only the switch is cleared; the fade record keeps its contents.
  ExplosionLightFadeOn = 0;
}
