// Stand-ins for the callees of the tracks and the editor: see
// g_track_stubs.h.

#include "g_track_stubs.h"

#include <cmath>
#include <string>

#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"

// The least ground follower: the pose rests on the level ground's face
// under its own centre (the probes ahead and beside come with the level
// code). 1 when there was ground under it.
int TankFollowGround(TrackTankState *, float *position, float *angles, float sine, float cosine) {
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return 0;
  RX_Geo *ground = LevelTable[CurrentLevel].Terrain;
  RX_GeoFace *face = nullptr;
  if (!ground || RX_geo_inq_face_xz(ground, nullptr, position[0], position[2], &face) != 0 || !face)
    return 0;
  float h = 0.0f, pitch = 0.0f, roll = 0.0f;
  RX_geo_face_inq_height(face, position[0], position[2], &h);
  RX_geo_face_inq_attitude(face, std::atan2(sine, cosine), &pitch, &roll);
  position[1] = h;
  angles[0] = pitch;
  angles[2] = roll;
  return 1;
}
