// The play log's account of a respawn: where the vehicle came back and
// what of the world stands around it, so that a whole-program test can
// tell whether a player comes back into a clear place, out of the guns'
// reach.

#include <algorithm>
#include <cmath>

#include "g_player.h"
#include "game_public.h"
#include "game_start_public.h"
#include "plat_playlog.h"
#include "plat_public.h"
#include "rx_db_public.h"

namespace {

// The objects in the main scene that are switched on, other than the
// player's own vehicle, with their distance from the vehicle.
template <typename Fn>
void each_object(const float *at, Fn fn) {
  if (!MainScene) return;
  RX_OBI *vehicle = GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId);
  RX_OBI *obi = nullptr;
  if (RX_scn_inq_first_object(MainScene, &obi) != 0) return;
  while (obi) {
    int on = 0;
    float p[3] = {0, 0, 0};
    if (obi != vehicle && RX_obi_inq_state(obi, &on) == 0 && on && RX_obi_inq_position(obi, p) == 0) {
      // The point of the object's world box nearest the vehicle (its
      // origin when it has no box).
      float box[6];
      int state = -1;
      if (RX_obi_inq_bound_world(obi, box, &state) == 0 && state == RX_BOUND_VALID)
        for (int k = 0; k < 3; k++) p[k] = std::clamp(at[k], box[2 * k], box[2 * k + 1]);
      const double d = std::sqrt(double(p[0] - at[0]) * (p[0] - at[0]) + double(p[1] - at[1]) * (p[1] - at[1]) +
                                 double(p[2] - at[2]) * (p[2] - at[2]));
      fn(obi, p, d);
    }
    RX_OBI *next = nullptr;
    if (RX_scn_inq_next_object(MainScene, obi, &next) != 0) break;
    obi = next;
  }
}

int watch_ticks;  // ticks of play after a respawn still to be watched

void log_near(const float *at) {
  each_object(at, [](RX_OBI *obi, const float *p, double d) {
    if (d >= RESPAWN_LOG_NEAR) return;
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, name);
    PLAT_play_log_point("near", name, p);
  });
}

}  // namespace

void LogRespawnWatch() {
  if (watch_ticks <= 0 || !PLAT_play_log_on()) return;
  watch_ticks--;
  PLAT_play_log_point("watch", "-", PlayerState.Position);
  log_near(PlayerState.Position);
}

void LogRespawn() {
  if (!PLAT_play_log_on()) return;
  const float *at = PlayerState.Position;
  PLAT_play_log_point("respawn", "-", at);
  watch_ticks = RESPAWN_LOG_WATCH;
  each_object(at, [](RX_OBI *obi, const float *p, double d) {
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(obi, name);
    int size = 0;
    void *data = nullptr;
    const bool unit = RX_obi_inq_callback_data(obi, &size, &data) == 0 && IsActorRecord(data);
    // Whatever stands within reach of the vehicle, and every unit within
    // the longest reach of a gun.
    if (d < RESPAWN_LOG_NEAR) PLAT_play_log_point("near", name, p);
    float origin[3] = {0, 0, 0};
    RX_obi_inq_position(obi, origin);
    if (unit && d < RESPAWN_LOG_UNITS) PLAT_play_log_point("unit", name, origin);
  });
}
