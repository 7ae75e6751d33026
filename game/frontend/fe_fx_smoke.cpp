// Smoke: the column that follows a damaged object, pale and brown puffs at
// a point and the black column of burning ground. Each is a toolkit smoke
// instance named "SMOKE" whose key tables say how its puffs age; it frees
// itself a second after it stops emitting.

#include "fe_fx_public.h"
#include "g_file.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_smo_public.h"

namespace {

// Keys that lean the smoke from rising to drifting along x.
const float fx_lean_ages[5] = {0, 9, 12, 18, 25};
const float fx_lean[5 * 3] = {0, 1, 0, 0.3f, 0.7f, 0, 0.5f, 0.5f, 0, 0.7f, 0.3f, 0, 1, 0, 0};
const float fx_two_ages_puff[2] = {0, 8};
const float fx_speed_ages[3] = {0, 4, 6};
const float fx_puff_speeds[3] = {2.0f, 1.7f, 1.0f};
const float fx_pale[2 * 4] = {0.9f, 0.9f, 0.6f, 0.99f, 0.9f, 0.9f, 0.9f, 0};
const float fx_brown[2 * 4] = {0.61f, 0.33f, 0.06f, 0.8f, 0.6f, 0.3f, 0.05f, 0};

// The attached smoke's colours: a start colour given once stays for the
// calls after it.
const float fx_attached_default[4] = {0, 0, 0, 0.99f};
float fx_attached_colours[2 * 4] = {0, 0, 0, 0.99f, 0.9f, 0.9f, 0.9f, 0};
const float fx_attached_ages[2] = {0, 5};
const float fx_attached_speeds[3] = {4.0f, 2.7f, 2.0f};

RX_OBI *fx_smoke(float density, float duration, float life, float scale) {
  RX_OBI *s = nullptr;
  if (RXU_smk_create(&s) != 0 || !s) return nullptr;
  RX_obi_set_name(s, "SMOKE");
  RX_obi_set_user_tag(s, GAME_TAG_NOT_SOLID);
  RXU_smk_set_density(s, density);
  RXU_smk_set_duration(s, duration);
  RXU_smk_set_lifetime(s, life);
  RXU_smk_set_scale(s, scale, scale, scale);
  RXU_smk_set_callback(s, ScheduleRemovalSoon);
  return s;
}

RX_OBI *fx_start(RX_OBI *s, float x, float y, float z, int sort_class) {
  RX_obi_set_position(s, x, y, z);
  if (sort_class) RX_obi_set_sort_class(s, sort_class);
  if (MainScene) RX_scn_add_object(MainScene, s);
  RXU_smk_start(s);
  return s;
}

RX_OBI *fx_point_smoke(float x, float y, float z, float duration, const float *colours) {
  RX_OBI *s = fx_smoke(0.8f, duration, 16.0f, 50.0f);
  if (!s) return nullptr;
  RXU_smk_set_color_table(s, 2, fx_two_ages_puff, colours);
  RXU_smk_set_speed_table(s, 3, fx_speed_ages, fx_puff_speeds);
  RXU_smk_set_direction_table(s, 5, fx_lean_ages, fx_lean);
  return fx_start(s, x, y, z, 10000);
}

}  // namespace

RX_OBI *AttachSmoke(RX_OBI *object, float life, const float colour[4]) {
  if (!GameInstanceId(object)) return nullptr;
  if (colour)
    for (int k = 0; k < 4; k++) fx_attached_colours[k] = colour[k];
  RX_OBI *s = fx_smoke(0.99f, life + 10.0f, life, 50.0f);
  if (!s) return nullptr;
  RXU_smk_set_color_table(s, 2, fx_attached_ages, fx_attached_colours);
  RXU_smk_set_speed_table(s, 3, fx_speed_ages, fx_attached_speeds);
  RXU_smk_set_direction_table(s, 5, fx_lean_ages, fx_lean);
  RXU_smk_set_source(s, object);
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(object, at);
  return fx_start(s, at[0], at[1], at[2], 0);
}

RX_OBI *SpawnSmokePuff(float x, float y, float z, float duration) {
  return fx_point_smoke(x, y, z, duration, fx_pale);
}

RX_OBI *SpawnSmokeDark(float x, float y, float z, float duration) {
  return fx_point_smoke(x, y, z, duration, fx_brown);
}

RX_OBI *SpawnSmokeColumn(float x, float y, float z, float duration, float puff_life) {
  static const float ages[5] = {0, 0.75f, 1.5f, 2.25f, 3.0f};
  static const float black[5 * 4] = {0, 0, 0, 1.0f, 0, 0, 0, 0.7f, 0, 0, 0, 0.5f,
                                     0, 0, 0, 0.3f, 0, 0, 0, 0.1f};
  static const float speed_ages[3] = {0, 2, 3};
  static const float up_ages[3] = {0, 3, 4};
  static const float up[3 * 3] = {0, 0.2f, 0, 0, 0.5f, 0, 0, 1, 0};
  RX_OBI *s = fx_smoke(0.8f, duration, puff_life, 75.0f);
  if (!s) return nullptr;
  float speeds[3] = {0.2f, 0.5f, 1.0f};
  for (float &v : speeds) v += 0.15f + float(RandomInt(101)) * 0.001f;
  RXU_smk_set_color_table(s, 5, ages, black);
  RXU_smk_set_speed_table(s, 3, speed_ages, speeds);
  RXU_smk_set_direction_table(s, 3, up_ages, up);
  return fx_start(s, x, y, z, 10000);
}

void FX_reset_smoke_colour() {
  for (int k = 0; k < 4; k++) fx_attached_colours[k] = fx_attached_default[k];
}
