// The levels' tours: Prairie's first metatrack, a camera that follows one
// PLAYER actor for three seconds over the level's start.

#include "dd_public.h"
#include "gd_track.h"

void DD_prairie_tour(std::vector<uint8_t> *out) {
  out->clear();
  constexpr int n = DD_TOUR_SAMPLES;
  std::vector<GD_TrackSample> camera(n), player(n);
  for (int i = 0; i < n; i++) {
    // Both head down -z at 100 units a sample, the camera behind and above
    // the player and pitched a little down toward it.
    camera[i] = {{0.0f, -1000.0f, 2000.0f - 100.0f * float(i)}, {-0.1f, 0.0f, 0.0f}, 0};
    player[i] = {{0.0f, -1400.0f, -100.0f * float(i)}, {0.0f, 0.0f, 0.0f}, i % 32 == 31};
  }
  const GD_Track tracks[2] = {{0x10000u | DD_TOUR_LEVEL, "camera.trk", camera.data(), n},
                              {0x10000u | DD_TOUR_LEVEL, "player.trk", player.data(), n}};
  GD_write_metatrack(DD_TOUR_LEVEL, "PRATRK00.mtk", tracks, 2, out);
}
