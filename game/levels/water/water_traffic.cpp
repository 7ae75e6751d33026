// Level Water's random traffic: planes, tank boats and mini submarines
// arrive at random moments in a single-player game, each kind up to its
// cap, and the registry's destroy callback keeps the live counts right.
// Also the tank boat's creator.

#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "water_local.h"
#include "water_needs.h"

int32_t WaterTrafficCounts[3];

namespace {

constexpr int water_caps[3] = {4, 3, 3};
const char *const water_traffic_names[3] = {"WAT_RND_PLANE", "WAT_RND_TNKBOAT",
                                            "MINI_SUB_BATTLE"};

// Level data: three plane set-ups and the mini subs' box. Each plane
// crosses the sea to its one point, firing at the player ahead of it
// within its range (25000), and is gone when it gets there; every crossing
// keeps 30000 or more from the player's start (-145803, -29124) and the
// water north of it, where a player who waits there comes back after a
// death. A plane whose way ended by the start, or passed it within its
// range, found a newcomer who waited there and fired at him all the way
// in.
struct PlaneSetup {
  float position[3];
  float rotation[3];
  float target[3];
};
const PlaneSetup water_planes[3] = {
    {{-60000, 14000, 60000}, {0, 2.4f, 0}, {-110000, 12000, -60000}},
    {{-200000, 15000, 60000}, {0, -2.4f, 0}, {-60000, 12000, 0}},
    {{-120000, 16000, -110000}, {0, 0, 0}, {-110000, 12000, 40000}},
};
const float water_sub_box[6] = {-130000, -60000, 2000, 5000, -60000, 40000};
const float water_sub_rotation[3] = {0, 1.2f, 0};
const float water_sub_target[3] = {-100000, 3000, -10000};

Waypoint travel_to(const float target[3]) {
  Waypoint w{};
  w.Flags = WP_KIND_TRAVEL;
  std::memcpy(w.Target, target, sizeof w.Target);
  return w;
}

}  // namespace

int WaterTrafficOdds(int kind, int odds) {
  const float f = OptionDifficulty;
  (void)kind;
  return WaterTrafficCounts[kind] == 0 ? int(f * 400.0f) : odds;
}

int WaterTrafficDestroyed(RegistryEntry *entry, int index) {
  for (int k = 0; k < 3; k++)
    if (entry && std::strcmp(entry->Name, water_traffic_names[k]) == 0) WaterTrafficCounts[k]--;
  UnregisterObjectAt(index);
  return 1;
}

void SpawnWaterTraffic() {
  const float f = OptionDifficulty;
  int n = int(f * 900.0f);
  if (WaterTrafficCounts[WT_PLANES] < water_caps[WT_PLANES]) {
    n = WaterTrafficOdds(WT_PLANES, n);
    if (RandomInt(n) == 0) {
      const PlaneSetup &s = water_planes[RandomInt(3)];
      if (RX_OBI *plane = CreatePlane(s.position, s.rotation)) {
        const Waypoint w = travel_to(s.target);
        SetPlaneWaypoints(plane, &w, 1);
        SetPlaneParams(plane, -1.0f, 1500, f * 1.5f, 25000);
        RegisterObject(plane, water_traffic_names[WT_PLANES], WaterTrafficDestroyed);
        WaterTrafficCounts[WT_PLANES]++;
      }
    }
  }
  if (WaterTrafficCounts[WT_BOATS] < water_caps[WT_BOATS]) {
    n = WaterTrafficOdds(WT_BOATS, n);
    if (RandomInt(n) == 0) {
      if (RX_OBI *boat = CreateTankBoat(-59925, -141809)) {
        RegisterObject(boat, water_traffic_names[WT_BOATS], WaterTrafficDestroyed);
        WaterTrafficCounts[WT_BOATS]++;
      }
    }
  }
  if (WaterTrafficCounts[WT_SUBS] >= water_caps[WT_SUBS]) return;
  n = WaterTrafficOdds(WT_SUBS, n);
  if (RandomInt(n) != 0) return;
  const float *box = water_sub_box;
  float p[3];
  p[0] = box[0] + float(PLAT_rand()) / 32767.0f * (box[1] - box[0]);
  p[2] = box[4] + float(PLAT_rand()) / 32767.0f * (box[5] - box[4]);
  p[1] = 5909.9f;
  PlaceOnGround(p, 1);
  p[1] += 500.0f;
  if (box[3] > p[1]) {
    p[1] = p[1] > box[2] ? p[1] : box[2];
    p[1] = p[1] + float(PLAT_rand()) / 32767.0f * (box[3] - p[1]);
  }
  if (RX_OBI *sub = CreateMiniSub(p, water_sub_rotation)) {
    const Waypoint w = travel_to(water_sub_target);
    SetMiniSubWaypoints(sub, &w, 1);
    RegisterObject(sub, water_traffic_names[WT_SUBS], WaterTrafficDestroyed);
    WaterTrafficCounts[WT_SUBS]++;
  }
}
