// The ground under a point, and the effects of other modules that the
// explosions call: until those modules come, the ground is the level's
// surface (or its first extra surface) and the others say what is missing.

#include "fe_fx_public.h"
#include "game_start_public.h"
#include "rx_geo_public.h"

namespace {

constexpr float FX_NO_GROUND = -1000000.0f;

int fx_height_on(RX_Geo *surface, const float point[3], float *height) {
  RX_GeoFace *face = nullptr;
  if (!surface || RX_geo_inq_face(surface, point, &face) != 0 || !face) return 0;
  return RX_geo_face_inq_height(face, point[0], point[2], height) == 0;
}

}  // namespace

float PlaceOnGround(float point[3], float probe) {
  if (!point) return FX_NO_GROUND;
  if (probe == 0.0f) point[1] = 100000.0f;
  float height = FX_NO_GROUND;
  if (CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS) {
    const LevelRecord &l = LevelTable[CurrentLevel];
    if (!fx_height_on(l.Terrain, point, &height) && !fx_height_on(l.ExtraSurfaces[0], point, &height))
      height = FX_NO_GROUND;
  }
  point[1] = height;
  return height;
}

int SmallSplash(const float *, float) {
  GAME_not_built("water splashes: not built yet, falling debris makes no splash");
  return 0;
}

RX_OBI *SpawnBlastOn(const float *, float, float, float) {
  GAME_not_built("blast billboards: not built yet, the underwater blast is not shown");
  return nullptr;
}
