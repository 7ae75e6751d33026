// Level Chicago's network pickups: one fixed table, placed once a level
// start; the item settings choose whether the boosts and the first-aid
// bonuses are among them.

#include "chicago_local.h"
#include "net_public.h"
#include "netplay_public.h"

namespace {

struct ChicagoPickupGroup {
  const char *name;
  int kind;
  int rows;
  int option;  // 0 always, else the item-mask bit that allows the group
};
const ChicagoPickupGroup chicago_pickup_groups[] = {
    {"NET_BULL_AMO", NET_PICKUP_BULLETS, 20, 0},
    {"NET_MISL_WEAP", NET_PICKUP_MISSILE_LAUNCHER, 11, 0},
    {"NET_MISL_AMO", NET_PICKUP_MISSILES, 28, 0},
    {"NET_PLAS_WEAP", NET_PICKUP_PLASMA_GUN, 6, 0},
    {"NET_CELL_AMO", NET_PICKUP_CELLS, 8, 0},
    {"NET_LASE_WEAP", NET_PICKUP_LASER, 3, 0},
    {"NET_NUKE_WEAP", NET_PICKUP_NUKE_LAUNCHER, 4, 0},
    {"NET_NUKE_AMO", NET_PICKUP_NUKES, 10, 0},
    {"NET_BOOS_WEAP", NET_PICKUP_BOOSTER, 5, 1},
    {"NET_FAID_BONUS", NET_PICKUP_ENERGY, 38, 2},
    {"NET_STEA_BONUS", NET_PICKUP_BUOY, 6, 0},
};

// The table's row r (0 to 138, in table order) stands here: the four
// surveyed rows as measured, the others spread over the streets of the
// city's lane grid, above the roofs of the cars.
void chicago_pickup_point(int row, float out[3]) {
  static const struct {
    int row;
    float at[3];
  } surveyed[] = {{0, {-33712, 506, -5420}},
                  {20, {-42597, 2108, -2795}},
                  {95 + 36, {13246, 1193, 0}},
                  {138, {-15509, 425, -36532}}};
  for (const auto &s : surveyed)
    if (s.row == row) {
      out[0] = s.at[0];
      out[1] = s.at[1];
      out[2] = s.at[2];
      return;
    }
  const int lane = (row * 7) % 9 - 7;        // -7 .. 1
  const int block = (row * 5) % 10 - 5;      // -5 .. 4
  const float along = float((row * 1237) % 5000) - 2500.0f;
  if (row % 2) {  // on a north-south street
    out[0] = float(lane) * CHICAGO_LANE;
    out[2] = float(block) * CHICAGO_LANE + along;
  } else {        // on an east-west street
    out[0] = float(lane) * CHICAGO_LANE + along;
    out[2] = float(block) * CHICAGO_LANE;
  }
  out[1] = 600.0f;
}

}  // namespace

int PlaceChicagoPickups() {
  const float rotation[3] = {0, 0, 0};
  const uint32_t mask = NetSettings.weapons;
  int index = 0, row = 0, made = 0;
  for (const ChicagoPickupGroup &g : chicago_pickup_groups) {
    const bool allowed = g.option == 0 || (g.option == 1 && (mask & CHICAGO_BOOST_BIT)) ||
                         (g.option == 2 && (mask & CHICAGO_FIRST_AID_BIT));
    for (int k = 0; k < g.rows; k++, row++) {
      if (!allowed) continue;
      float at[3];
      chicago_pickup_point(row, at);
      // A refused row makes nothing; the table goes on.
      if (CreateNetPickup(g.name, index, at, rotation, OnNetPickup, g.kind)) made++;
      index++;
    }
  }
  return made;
}
