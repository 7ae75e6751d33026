// Prairie's enemies: where the tanks, helicopters and launchers stand and
// the ways they drive and fly over the fields, and the helicopters sent
// after a player who took a buoy in the tunnel world.
//
// The routes are level data over the generated ground: every point lies
// inside the level box, off the lake (x 21500..26500, z -24000..-20000).
// The enemies hold the fields and the village and fight the player who
// comes to them; none comes to a player who stays where he began. A
// newcomer left alone after the intro waits at the start (30982, 1109),
// and each of his deaths, should one come, slides him north (the death
// sequence carries the vehicle along +z) up to the level's north edge (z
// 10000) and brings him back there: so no unit's way or box comes within
// its fire range of the line x 31000, z 1109..10000 (tanks aim at 10000,
// helicopters fire at 20000), with a thousand to spare. Tanks and
// helicopters that hunted the player wherever he was gathered by an idle
// one at the north edge, and each time he came back they hit him again as
// soon as his dead time was over.

#include <cstdint>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_common.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "prairie_local.h"
#include "prairie_needs.h"
#include "prairie_public.h"
#include "rx_db_public.h"

namespace {

// One waypoint of a table: its flags, target, and for the units that keep
// to a part of the map its x-z box (and the retarget period of those that
// raid the player).
struct Way {
  uint32_t flags;
  float x, y, z;
  float period;
  float box[4];  // min x, min z, max x, max z
};

constexpr uint32_t kGo = WP_KIND_TRAVEL | WP_ADVANCE;  // drive there, then on
// A tank that roams its box: from one random point of it to the next,
// while the player is within 15000 and has it in sight (the game holds a
// roaming tank still otherwise).
constexpr uint32_t kRoam = WP_KIND_TRAVEL | WP_ROAM;
// A helicopter that guards its box: attack runs at the player while he is
// inside it, else about its random points.
constexpr uint32_t kGuard = WP_KIND_TRAVEL | WP_GUARD_BOX;
// Attack runs at the player: in, past him 1300 above or below, away 4000
// and back by a point of the waypoint's box. A helicopter that hunted
// would hold a point within 1000 of the player on every axis, at his
// height too: it hung over a player who waited, and over the place where
// he came back after his death.
constexpr uint32_t kRaid = WP_KIND_TRAVEL | WP_ATTACK_SCATTER;
// The last record of a loop: back to the first.
constexpr Way kLoop = {WP_JUMP, 0, 0, 0, 0, {0, 0, 0, 0}};

int to_waypoints(const Way *rows, int n, Waypoint *out) {
  for (int i = 0; i < n; i++) {
    const Way &r = rows[i];
    Waypoint w{};
    w.Flags = r.flags;
    if (r.flags & WP_JUMP) w.HoldTime = r.x;  // the index jumped to
    w.Target[0] = r.x;
    w.Target[1] = r.y;
    w.Target[2] = r.z;
    w.RetargetPeriod = r.period;
    w.BoxMin[0] = r.box[0];
    w.BoxMin[2] = r.box[1];
    w.BoxMax[0] = r.box[2];
    w.BoxMax[2] = r.box[3];
    // The surface's heights (the tunnel world lies below -2600): a guard
    // sees the player anywhere over its fields, and its box points keep to
    // the height between the ground and 0.
    w.BoxMin[1] = r.flags & WP_GUARD_BOX ? -2600.0f : -1000.0f;
    w.BoxMax[1] = 0.0f;
    out[i] = w;
  }
  return n;
}

// The fields west of the start: a loop of twelve points, its eastern side
// 13500 west of the start's line. The tank starts on its western side and
// drives the loop from there.
const Way kFieldTank[13] = {
    {kGo, 10500, 0, -4500, 0, {}}, {kGo, 13000, 0, -6500, 0, {}}, {kGo, 16000, 0, -5500, 0, {}},
    {kGo, 17500, 0, -3000, 0, {}}, {kGo, 16500, 0, -500, 0, {}},  {kGo, 14500, 0, 500, 0, {}},
    {kGo, 15500, 0, 2500, 0, {}},  {kGo, 17000, 0, 4500, 0, {}},  {kGo, 15000, 0, 6500, 0, {}},
    {kGo, 12000, 0, 5500, 0, {}},  {kGo, 10000, 0, 3000, 0, {}},  {kGo, 9000, 0, -1000, 0, {}},
    kLoop,
};
// Round the village: house, church and barn.
const Way kVillageTank[6] = {
    {kGo, 6500, 0, -16500, 0, {}}, {kGo, 7500, 0, -20000, 0, {}}, {kGo, 5500, 0, -23500, 0, {}},
    {kGo, 1500, 0, -23000, 0, {}}, {kGo, 1000, 0, -18500, 0, {}}, kLoop,
};
// The helicopter's beat over the western fields, each leg longer than its
// arrival distance; its eastern end stays 22000 west of the start's line.
const Way kHeliBeat[7] = {
    {kGo, -4000, -300, -6000, 0, {}},  {kGo, 4000, -250, -12000, 0, {}},
    {kGo, 9000, -200, -8000, 0, {}},   {kGo, 9000, -200, -2000, 0, {}},
    {kGo, 6000, -250, 6000, 0, {}},    {kGo, -2000, -300, 4000, 0, {}},
    kLoop,
};

struct Placed {
  float at[3];
  float heading;
  Way way;
};
const Placed kFieldTankStart = {{9000, 0, -1000}, 0.0f, {}};
const Placed kVillageTankStart = {{3500, 0, -15500}, 0.0f, {}};
const Placed kHeliBeatStart = {{-8000, -250, -2000}, -1.57f, {}};
// The two helicopters that guard the western fields, the southern one
// from the village's side and the northern one from the north-west corner.
const Placed kGuardHelis[2] = {
    {{-9000, -300, -27000}, 0.0f, {kGuard, -9000, -300, -27000, 4.0f, {-5000, -25000, 9000, -10000}}},
    {{-9500, -400, 9500}, 0.0f, {kGuard, -9500, -400, 9500, 5.0f, {-9000, -5000, 7000, 9000}}},
};
// The five tanks that roam the open fields, each over its own part of the
// map, with its own pace of retargeting.
const Placed kFieldTanks[5] = {
    {{17000, 0, -14000}, 0.0f, {kRoam, 17000, 0, -14000, 0.0f, {12000, -19000, 20000, -11000}}},
    {{12000, 0, 5000}, 0.0f, {kRoam, 12000, 0, 5000, 0.0f, {5000, 0, 18000, 9000}}},
    {{9000, 0, -11000}, 0.0f, {kRoam, 9000, 0, -11000, 0.0f, {4000, -15000, 15000, -6000}}},
    {{-4000, 0, -9000}, 0.0f, {kRoam, -4000, 0, -9000, 0.0f, {-9000, -14000, 3000, -3000}}},
    {{29000, 0, -24000}, 0.0f, {kRoam, 29000, 0, -24000, 0.0f, {27500, -28000, 31500, -19500}}},
};

// The helicopters sent after the player who took a buoy below: a pair for
// each way out (passage 3 comes up by the church, 4 by the southern mast),
// each making its runs from round its exit.
const Placed kPassageHelis[2][2] = {
    {{{-1000, -800, -20000}, 0.0f, {kRaid, -1597, -900, -21713, 3.0f, {-6000, -26000, 3000, -17000}}},
     {{-3500, -700, -23500}, 0.0f, {kRaid, -1597, -900, -21713, 4.0f, {-6000, -26000, 3000, -17000}}}},
    {{{27000, -500, -13000}, 0.0f, {kRaid, 28715, -700, -14288, 3.0f, {24000, -19000, 31500, -9000}}},
     {{30500, -400, -16000}, 0.0f, {kRaid, 28715, -700, -14288, 4.0f, {24000, -19000, 31500, -9000}}}},
};

RX_OBI *tank(const Placed &p, const Way *rows, int n) {
  const float turn[3] = {0, p.heading, 0};
  RX_OBI *t = CreateTank(p.at, turn, 400.0f);
  if (!t) return nullptr;
  Waypoint way[UNIT_WAYPOINTS_MAX];
  SetTankWaypoints(t, way, to_waypoints(rows, n, way));
  return t;
}

RX_OBI *heli(const Placed &p, const Way *rows, int n) {
  const float turn[3] = {0, p.heading, 0};
  RX_OBI *h = CreateHeli(p.at, turn);
  if (!h) return nullptr;
  Waypoint way[UNIT_WAYPOINTS_MAX];
  SetHeliWaypoints(h, way, to_waypoints(rows, n, way));
  return h;
}

}  // namespace

int PlacePrairieUnits() {
  const bool hard = OptionDifficulty == 2.0f;
  if (!hard) CreatePatriot(3213, 100000, -17036, -0.22f);
  tank(kFieldTankStart, kFieldTank, 13);
  tank(kVillageTankStart, kVillageTank, 6);
  heli(kHeliBeatStart, kHeliBeat, 7);
  if (RX_OBI *dish = CreateParabola(-436, 10000, 3.1415f)) {
    RX_obi_set_sort_class(dish, 101);
    SetZoneMaskTree(dish);
  }
  for (const Placed &p : kGuardHelis) heli(p, &p.way, 1);
  for (const Placed &p : kFieldTanks) tank(p, &p.way, 1);
  StartBlimp();
  if (!hard) {
    CreatePatriot(19290, 100000, -21496, 1.57f);
    static const float korvates[3][2] = {{29278, -12997}, {29919, -17139}, {-8177, 3100}};
    for (const float *k : korvates)
      if (RX_OBI *unit = CreateKorvate(k[0], k[1], 0)) SetZoneMask(unit);
  }
  return 1;
}

int SendPassageHelis(int code) {
  if (code != 3 && code != 4) return 0;
  int sent = 0;
  for (const Placed &p : kPassageHelis[code - 3]) sent += heli(p, &p.way, 1) != nullptr;
  return sent;
}
