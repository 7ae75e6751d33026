// The ground under a point by each level's rule, and the tanks' ground
// follower that tilts a body to the faces under three probe points.
#include <cmath>

#include "fe_fx_public.h"
#include "g_track.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_geo_public.h"
#include "units/unit_public.h"

namespace {

constexpr float kNoGround = -1000000.0f;
constexpr float kProbeHeight = 100000.0f;
constexpr float kTunnelGround = -5000.0f;
constexpr float kCanyonEdgeZ = -59268.0f;
constexpr float kCanyonBeyond = -90000.0f;

// The first of the surfaces [first, last] with a face at or below the
// point; 1 with its height.
int height_on_any(const LevelRecord &l, int first, int last, const float point[3],
                  float *height) {
  for (int i = first; i <= last; i++)
    if (UnitGroundHeight(l.ExtraSurfaces[i], point, height)) return 1;
  return 0;
}

float water_ground(const LevelRecord &l, const float point[3]) {
  const float level = WaterLevelAt(point);
  float h = kNoGround;
  if (point[1] >= level) {
    if (height_on_any(l, 0, 2, point, &h)) return h;
    return level - 1.0f;
  }
  if (height_on_any(l, 3, 4, point, &h)) return h;
  return kNoGround;
}

}  // namespace

int UnitGroundHeight(RX_Geo *surface, const float point[3], float *height) {
  RX_GeoFace *face = nullptr;
  if (!surface || RX_geo_inq_face(surface, point, &face) != 0 || !face) return 0;
  return RX_geo_face_inq_height(face, point[0], point[2], height) == 0;
}

float PlaceOnGround(float point[3], float probe) {
  if (!point) return kNoGround;
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) {
    point[1] = kNoGround;
    return kNoGround;
  }
  const LevelRecord &l = LevelTable[CurrentLevel];
  float h = kNoGround;
  if (CurrentLevel == 4) {
    h = water_ground(l, point);
  } else {
    if (probe == 0.0f) point[1] = kProbeHeight;
    const int found = UnitGroundHeight(l.Terrain, point, &h);
    switch (CurrentLevel) {
      case 1:
        h = kTunnelGround;
        break;
      case 2:
        if (point[2] < kCanyonEdgeZ) h = kCanyonBeyond;
        else if (!found) h = kNoGround;
        break;
      default:  // Prairie, Chicago, Falls and any other
        if (!found && !UnitGroundHeight(l.ExtraSurfaces[0], point, &h)) h = kNoGround;
        break;
    }
  }
  point[1] = h;
  return h;
}

namespace {

// Height, pitch and roll from three probes; a probe with no face under it
// does not count, and with none the pose is kept.
int follow_ground(const float extent[3], RX_GeoFace **hint, float *position, float *rotation,
                  float s, float c) {
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return 0;
  RX_Geo *ground = LevelTable[CurrentLevel].Terrain;
  if (!ground) return 0;
  const float k = 0.70710677f, r = extent[0];
  const float x = position[0], z = position[2];
  const float probes[3][2] = {{x + k * r * (c - s), z - k * r * (c - s)},
                              {x - k * r * (s + c), z - k * r * (s + c)},
                              {x + r * s, z + r * c}};
  const float heading = rotation[1];
  float sum_h = 0.0f, sum_p = 0.0f, sum_r = 0.0f;
  int n = 0;
  for (const auto &p : probes) {
    RX_GeoFace *face = nullptr;
    if (RX_geo_inq_face_xz(ground, hint ? *hint : nullptr, p[0], p[1], &face) != 0 || !face)
      continue;
    if (hint) *hint = face;
    float h = 0.0f, pitch = 0.0f, roll = 0.0f;
    if (RX_geo_face_inq_height(face, p[0], p[1], &h) != 0) continue;
    RX_geo_face_inq_attitude(face, heading, &pitch, &roll);
    sum_h += h;
    sum_p += pitch;
    sum_r += roll;
    n++;
  }
  if (n == 0) return 0;
  position[1] = sum_h / float(n) + extent[1];
  rotation[0] = sum_p / float(n);
  rotation[2] = sum_r / float(n);
  return 1;
}

}  // namespace

int TankFollowGround(UnitTankBlock *block, float *position, float *rotation, float s, float c) {
  if (!block || !position || !rotation) return 0;
  return follow_ground(block->Extent, &block->GroundFace, position, rotation, s, c);
}

int TankFollowGround(TrackTankState *tank, float *position, float *rotation, float s, float c) {
  if (!tank || !position || !rotation) return 0;
  return follow_ground(tank->Size, nullptr, position, rotation, s, c);
}
