// The toolkit demo's effects: a smoke, an explosion sprite and a trail
// behind a flying cube. Their textures are made in memory like the
// terrain's, so the demo still reads no files.

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rx_ani_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"
#include "rx_trl_public.h"
#include "rx_txr_public.h"
#include "tkdemo_scene.h"

namespace {

constexpr int kSide = 32;  // texels a side of every effect texture

// The name the smoke looks for before it tries its texture file.
const char *const kSmokeTexture = "RXU_SMOKE_TEXTURE";

using Texel = void (*)(float distance, float frame, uint8_t *rgba);

// A soft white puff: opaque in the middle, fading to nothing at the rim.
void puff_texel(float d, float, uint8_t *rgba) {
  float a = 1.6f * (1.0f - d / (kSide * 0.5f));
  a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
  rgba[0] = rgba[1] = rgba[2] = 255;
  rgba[3] = uint8_t(a * 255.0f);
}

// A ball of fire growing with the frame: a yellow core in an orange ring,
// nothing outside it.
void fire_texel(float d, float frame, uint8_t *rgba) {
  float r = 5.0f + frame * 1.4f;
  static const uint8_t core[4] = {255, 235, 60, 255}, ring[4] = {240, 100, 20, 255};
  const uint8_t *c = d < r * 0.55f ? core : ring;
  for (int i = 0; i < 4; i++) rgba[i] = c[i];
  if (d >= r) rgba[3] = 0;
}

RX_Txr *make_texture(Texel texel, float frame, const char *name) {
  std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      float dx = float(x) + 0.5f - kSide * 0.5f, dy = float(y) + 0.5f - kSide * 0.5f;
      texel(std::sqrt(dx * dx + dy * dy), frame, &px[(size_t(y) * kSide + x) * 4]);
    }
  RX_Image im{};
  im.size = int32_t(sizeof im);
  im.width = im.height = kSide;
  im.format = RX_IMG_FORMAT_RGBA;
  im.byte_count = int32_t(px.size());
  im.pixels = px.data();
  RX_Txr *t = nullptr;
  if (RX_txr_create(&t) != 0 || !t) return nullptr;
  if ((name && RX_txr_set_name(t, name) != 0) || RX_txr_set_image(t, &im) != 0 ||
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_S, float(GL_CLAMP)) != 0 ||
      RXI_txr_set_param(t, GL_TEXTURE_WRAP_T, float(GL_CLAMP)) != 0 || RX_txr_define(t) != 0) {
    RX_txr_free(t);
    return nullptr;
  }
  return t;
}

// The sprite and the ribbon draw with the colour they give, unlit and (the
// ribbon) untextured, whatever the geometry before them left on.
int draw_explosion(RX_OBI *o, void *data) {
  glDisable(GL_LIGHTING);
  return RXU_ani_draw(o, data);
}

int draw_trail(RX_OBI *o, void *data) {
  glDisable(GL_LIGHTING);
  RX_txr_set_current(nullptr);
  glColor4f(TKD_TRAIL_COLOR[0], TKD_TRAIL_COLOR[1], TKD_TRAIL_COLOR[2], 1.0f);
  return RXU_trl_draw(o, data);
}

int add_smoke(TKD_Objects *o, TKD_Effects *e) {
  if (!make_texture(puff_texel, 0.0f, kSmokeTexture)) return -1;
  if (RXU_smk_create(&e->smoke) != 0) return -1;
  RX_OBI *s = e->smoke;
  // Puffs grow as they rise and thin out before they go.
  static const float size_ages[2] = {0.0f, 10.0f}, sizes[2] = {2.5f, 6.0f};
  static const float one_age[1] = {0.0f}, speed[1] = {1.0f}, turbulence[1] = {0.05f};
  static const float up[3] = {0.0f, 1.0f, 0.0f};
  static const float colour_ages[3] = {0.0f, 6.0f, 9.0f};
  static const float colours[12] = {0.6f, 0.6f, 0.6f, 0.85f, 0.6f, 0.6f, 0.6f, 0.5f,
                                    0.6f, 0.6f, 0.6f, 0.0f};
  int rc = RX_obi_set_position(s, TKD_SMOKE_AT[0], TKD_SMOKE_AT[1], TKD_SMOKE_AT[2]);
  if (RXU_smk_set_size_table(s, 2, size_ages, sizes) != 0 ||
      RXU_smk_set_speed_table(s, 1, one_age, speed) != 0 ||
      RXU_smk_set_turbulence_table(s, 1, one_age, turbulence) != 0 ||
      RXU_smk_set_direction_table(s, 1, one_age, up) != 0 ||
      RXU_smk_set_color_table(s, 3, colour_ages, colours) != 0 ||
      RXU_smk_set_lifetime(s, 9.0f) != 0 || RXU_smk_set_density(s, 1.0f) != 0)
    rc = -1;
  RX_scn_add_object(o->scn, s);
  if (RXU_smk_start(s) != 0) rc = -1;
  return rc;
}

int add_explosion(TKD_Objects *o, TKD_Effects *e) {
  if (RXU_ani_create(&e->explosion_def) != 0) return -1;
  RX_OBD *d = e->explosion_def;
  RX_obd_set_name(d, "EXPLOSION");
  RXU_ani_set_scale(d, TKD_EXPLOSION_SIZE, TKD_EXPLOSION_SIZE, 1.0f);
  for (int k = 0; k < TKD_EXPLOSION_FRAMES; k++) {
    RX_Txr *t = make_texture(fire_texel, float(k), nullptr);
    if (!t || RXU_ani_add_frame_txr(d, t) != 0) return -1;
  }
  if (RX_obi_instance(d, &e->explosion) != 0 || !e->explosion) return -1;
  RX_OBI *x = e->explosion;
  RX_obi_set_name(x, "explosion");
  RX_obi_set_position(x, TKD_EXPLOSION_AT[0], TKD_EXPLOSION_AT[1], TKD_EXPLOSION_AT[2]);
  const float h = TKD_EXPLOSION_SIZE * 0.5f;
  const float box[6] = {-h, h, -h, h, -h, h};
  RX_obi_set_bound(x, box);
  RX_obi_set_draw_callback(x, draw_explosion);
  RX_scn_add_object(o->scn, x);
  int rc = RXU_ani_set_cycles(x, -1);
  if (RXU_ani_set_state(x, 1) != 0) rc = -1;
  return rc;
}

int add_trail(TKD_Objects *o, TKD_Effects *e) {
  if (RX_obi_instance(o->cube_def, &e->flyer) != 0 || !e->flyer) return -1;
  RX_obi_set_name(e->flyer, "flyer");
  RX_obi_set_bound(e->flyer, TKD_CUBE_BOX);
  RX_scn_add_object(o->scn, e->flyer);
  if (RXU_trl_create(TKD_TRAIL_POINTS, &e->trail) != 0) return -1;
  RX_OBI *t = e->trail;
  RX_obi_set_name(t, "trail");
  // A standing ribbon: edge mode 3 with its side turned straight up.
  int rc = RXU_trl_set_edge_mode(t, 3);
  if (RXU_trl_set_width(t, TKD_TRAIL_WIDTH) != 0 || trl_set_width(t, 1.5707964f) != 0) rc = -1;
  const float *c = TKD_FLYER_CENTRE;
  const float r = TKD_FLYER_RADIUS + TKD_TRAIL_WIDTH;
  const float box[6] = {c[0] - r, c[0] + r, c[1] - r, c[1] + r, c[2] - r, c[2] + r};
  RX_obi_set_bound(t, box);
  RX_obi_set_draw_callback(t, draw_trail);
  RX_scn_add_object(o->scn, t);
  TKD_move_effects(e, 0, 0.0f);
  if (trl_attach(t, e->flyer) != 0) rc = -1;
  return rc;
}

}  // namespace

int TKD_add_effects(TKD_Objects *o, TKD_Effects *e) {
  *e = TKD_Effects{};
  int rc = add_smoke(o, e);
  if (add_explosion(o, e) != 0) rc = -1;
  if (add_trail(o, e) != 0) rc = -1;
  return rc;
}

void TKD_move_effects(TKD_Effects *e, int frame, float camera_angle) {
  if (e->flyer) {
    float a = float(frame) * TKD_FLYER_STEP;
    RX_obi_set_position(e->flyer, TKD_FLYER_CENTRE[0] + TKD_FLYER_RADIUS * std::cos(a),
                        TKD_FLYER_CENTRE[1], TKD_FLYER_CENTRE[2] + TKD_FLYER_RADIUS * std::sin(a));
  }
  if (e->explosion) {
    float pos[3], angles[3];
    TKD_camera_at(camera_angle, pos, angles);
    RX_obi_set_rotation(e->explosion, 0.0f, angles[1], 0.0f);
  }
}
