// Halo rings where a shot hits: two flat rings that widen and fade for
// 1.5 s, drawn in the instance's plane; and the local spot lights that
// levels put at the viewer.

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "fe_fx_zone.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"
#include "rx_math_public.h"

namespace {

// Draws glowing ring bands and sets up lights. HaloRingSpawn ties a record holding only a start
// time and a colour to a HUD3D instance; each draw, HaloRingDrawCallback works out the ring sizes
// and alpha afresh from the record's age and removes the instance when HaloRingShapes reports the
// end. The lights are separate: LocalLightCreate builds one and adds it to the main scene, and
// LocalLightPlace moves an entry of LocalLights to the camera and aims it along the view.
constexpr float FX_TWO_PI = 6.28318531f;

void fx_vertex(const float c[4], float alpha, float radius, float angle, float z) {
  glColor4f(c[0], c[1], c[2], alpha);
  glVertex3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

// A band around the z axis, opaque (the colour's alpha) at radius r0 and
// height z0, fading to nothing at radius r1 and height z1; seen from both
// sides.
void fx_fading_band(const float c[4], float r0, float z0, float r1, float z1, int segments) {
  if (segments < 1) return;
  // Both faces must show, so culling is off for these quads; it is on afterwards, whatever it was
  // before.
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUADS);
  for (int i = 0; i < segments; i++) {
    // Both angles come from the index rather than a running sum, so neighbouring quads share
    // exactly the same edge. With 16 segments each spans 22.5 degrees.
    const float a0 = FX_TWO_PI * float(i) / float(segments);
    const float a1 = FX_TWO_PI * float(i + 1) / float(segments);
    fx_vertex(c, c[3], r0, a0, z0);
    fx_vertex(c, 0.0f, r1, a0, z1);
    fx_vertex(c, 0.0f, r1, a1, z1);
    fx_vertex(c, c[3], r0, a1, z0);
  }
  glEnd();
  glEnable(GL_CULL_FACE);
}

}  // namespace

void DrawHaloRing(const float colour[4], float inner, float outer, int segments) {
  fx_fading_band(colour, inner, 0.0f, outer, 0.0f, segments);
}

void DrawFadeRing(const float colour[4], float radius, int segments) {
  // Equal radii make the band an upright open cylinder, opaque at its foot and clear 70 units up.
  fx_fading_band(colour, radius, 0.0f, radius, 70.0f, segments);
}

RX_OBI *HaloRingSpawn(const float position[3], const float rotation[3], const float colour[4]) {
  if (!position || !rotation || !colour) return nullptr;
  auto *h = static_cast<HaloRingState *>(NewGameStateRecord(sizeof(HaloRingState)));
  if (!h) return nullptr;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) {
    // The record is not attached to anything yet, so it must be freed here.
    R_free(h);
    return nullptr;
  }
  h->start = GameClock;
  // The colour is copied, so the caller's array may go. Its alpha is not used in drawing: the
  // callback puts the fading alpha in its place.
  std::memcpy(h->colour, colour, sizeof h->colour);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_alpha_state(obi, 1);
  RX_obi_set_sort_class(obi, 100000);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_user_data(obi, int(sizeof(HaloRingState)), h);
  RX_obi_set_draw_callback(obi, HaloRingDrawCallback);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

// Drawn while the game runs; frozen, the rings hold still and are not drawn.
int HaloRingDrawCallback(RX_OBI *ring, void *) {
  void *data = nullptr;
  RX_obi_inq_user_data(ring, nullptr, &data);
  if (BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  const HaloRingState *h = static_cast<const HaloRingState *>(data);
  HaloRingShape shapes[2];
  if (!HaloRingShapes(GameClock - h->start, shapes)) {
    // The record is gone after this call, so h must not be read again.
    RemoveObject(ring);  // the state went with it
    return 0;
  }
  for (const HaloRingShape &s : shapes) {
    if (!s.drawn) continue;
    const float c[4] = {h->colour[0], h->colour[1], h->colour[2], s.alpha};
    DrawHaloRing(c, s.inner, s.outer, 16);
    // An inner radius of 0 makes this a filled disc, brightest at the centre. It is drawn once for
    // each visible ring, so twice while both show.
    DrawHaloRing(c, 0.0f, 30.0f, 16);
  }
  return 0;
}

// Null colours become opaque black and a null position is not set. An exponent or attenuation of
// -1, or a cutoff of 1, means the light's own setting stays, so a cutoff of exactly 1 degree
// cannot be asked for. Other cutoffs are turned into radians: 45 becomes about 0.785.
RX_Lsr *LocalLightCreate(const float position[3], const float ambient[4], const float diffuse[4],
                         const float specular[4], float exponent, float cutoff_degrees,
                         float constant, float linear, float quadratic) {
  static const float black[4] = {0, 0, 0, 1};
  RX_Lsr *l = nullptr;
  if (RX_lsr_create(&l) != 0 || !l) return nullptr;
  if (position) RX_lsr_set_position(l, position);
  RX_lsr_set_ambient(l, ambient ? ambient : black);
  RX_lsr_set_diffuse(l, diffuse ? diffuse : black);
  RX_lsr_set_specular(l, specular ? specular : black);
  if (exponent != -1.0f) RX_lsr_set_spot_exponent(l, exponent);
  if (cutoff_degrees != 1.0f)
    RX_lsr_set_spot_cutoff(l, float(double(cutoff_degrees) * 0.017453292519943295));
  const struct {
    unsigned which;
    float value;
  } attenuation[3] = {{GL_CONSTANT_ATTENUATION, constant},
                      {GL_LINEAR_ATTENUATION, linear},
                      {GL_QUADRATIC_ATTENUATION, quadratic}};
  for (const auto &a : attenuation)
    if (a.value != -1.0f) RX_lsr_set_attenuation(l, a.which, a.value);
  if (MainScene) RX_scn_add_light(MainScene, l);
  return l;
}

int LocalLightPlace(int index) {
  if (index < 0 || index >= LocalLightCount || !LocalLights[index] || !ViewerCamera) return -1;
  float at[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  RX_cam_inq_item(ViewerCamera, 0, at, angles);
  const float pitch = angles[0], yaw = angles[1];
  // Turns pitch and yaw into a view direction: both 0 give (0, 0, -1) once normalized, and a yaw
  // of a quarter turn gives (-1, 0, 0). The third angle is not used, and the factor 100 cancels
  // out.
  float dir[3] = {-100.0f * std::cos(pitch) * std::sin(yaw), 100.0f * std::sin(pitch),
                  -100.0f * std::cos(pitch) * std::cos(yaw)};
  RX_vec_normalize(dir, dir);
  RX_lsr_set_position(LocalLights[index], at);
  RX_lsr_set_spot_direction(LocalLights[index], dir);
  return 0;
}
