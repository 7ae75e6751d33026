// Level Water's network arena: the eleven teleports (four pairs and the
// far cave's three), their spinning parts, and the 117 network pickups.

#include <cmath>
#include <cstring>

#include "g_math.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "net_public.h"  // NetPickupKind
#include "water_local.h"
#include "water_needs.h"

// Rows 0-7 form four pairs; 8 and 9 lead into the cave (row 10), which
// leads back to 8.
TeleportRow WaterTeleports[WATER_TELEPORTS] = {
    {{-64264, 9773, -26045}, {0, 2.6f, 0}, 1, 1, 5},
    {{-69033, 8661, -16623}, {0, -0.56f, 0}, 1, 1, 3},
    {{-79480, 8643, 52951}, {0, -1.08f, 0}, 1, 1, 7},
    {{-68056, 9039, 46766}, {0, 2.08f, 0}, 1, 1, 1},
    {{-162127, 8968, -42167}, {0, -1.6f, 0}, 1, 1, 6},
    {{-154229, 9781, -44855}, {0, 1.6f, 0}, 1, 1, 0},
    {{-156306, 6359, 3016}, {0, -2.2f, 0}, 1, 1, 4},
    {{-146718, 6231, 5768}, {0, 1, 0}, 1, 1, 2},
    {{-147975, 4105, 3786}, {0.64f, 0.88f, -0.24f}, 3.1f, 1, 10},
    {{-154413, 4340, 3299}, {0.64f, -1.04f, 0}, 2.95f, 1, 10},
    {{145492, 6764, 27281}, {0, 0.32f, 0}, 1, 1, 8},
};

// Keeps the speed and takes the direction from pitch and heading; roll plays no part. A velocity
// of (3, 0, 4) with zero rotation becomes (0, 0, -5). The speed is worked out before anything is
// written, so out may be the same array as velocity, as TeleportRowTouched passes it.
void ReaimVelocity(const float rotation[3], const float velocity[3], float out[3]) {
  const float s = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] +
                            velocity[2] * velocity[2]);
  const float pitch = rotation[0], heading = rotation[1];
  const float h = std::cos(pitch) * s;
  out[1] = std::sin(pitch) * s;
  out[0] = std::sin(-heading) * h;
  out[2] = -std::cos(heading) * h;
}

// Turns by elapsed clock, 5 per unit, so the speed does not depend on the frame rate.
int TeleportSpinCallback(RX_OBI *part, void *) {
  float z = 0;
  RX_obi_inq_rotation_z(part, &z);
  RX_obi_set_rotation_z(part, z + 5.0f * (GameClock - PreviousGameClock));
  return 0;
}

// Returns null when the model is missing. The turning child is optional, and without it the
// teleport just stands still.
RX_OBI *CreateTeleport(const float position[3], const float rotation[3], float scale) {
  RX_OBI *t = nullptr;
  RX_obi_instance_by_name("TELEPORT", &t);
  if (!t) return nullptr;
  RX_obi_set_position(t, position[0], position[1], position[2]);
  RX_obi_set_rotation(t, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_scale(t, scale, scale, scale);
  RX_obi_set_user_tag(t, 0x10000);
  if (MainScene) RX_scn_add_object(MainScene, t);
  RX_OBI *spin = nullptr;
  RX_obi_find_child(t, ".../rotate", &spin);
  if (spin) RX_obi_set_draw_callback(spin, TeleportSpinCallback);
  return t;
}

// Moves the player if the row in User[0] is armed and near enough, and returns that row, or -1
// when nothing happened. A bad source or destination index also gives -1.
int TeleportRowTouched(TeleportRow *rows, int count, const TriggerRecord *trigger) {
  const int source = int(trigger->User[0]);
  if (source < 0 || source >= count) return -1;
  const float *p = PlayerState.Position;
  const float d = FastDistance3(p[0] - trigger->Point[0], p[1] - trigger->Point[1],
                                p[2] - trigger->Point[2]);
  TeleportRow &from = rows[source];
  // Re-arming depends on this function being called while the player is beyond the firing
  // distance.
  if (d > TELEPORT_FIRE_DISTANCE) {
    from.armed = 1;
    return -1;
  }
  // Rows 0 and 5 lead to each other: arriving at 5 while it was armed would send the player
  // straight back to 0.
  if (!from.armed) return -1;
  const int dest = from.destination;
  if (dest < 0 || dest >= count) return -1;
  TeleportRow &to = rows[dest];
  // The player arrives inside the destination's radius: it must be left
  // before that teleport can fire.
  to.armed = 0;
  SetPlayerTransform(to.position[0], to.position[1], to.position[2], to.rotation[0],
                     to.rotation[1], to.rotation[2]);
  ReaimVelocity(to.rotation, PlayerState.Velocity, PlayerState.Velocity);
  // The previous pose must follow, after the transform is set, or the jump would count as one
  // frame's movement across the map.
  std::memcpy(PlayerState.PreviousPose, PlayerState.Position, 3 * sizeof(float));
  std::memcpy(PlayerState.PreviousPose + 3, PlayerState.Orientation, 3 * sizeof(float));
  return source;
}

int WaterTeleportTouched(TriggerRecord *trigger, int) {
  const int source = TeleportRowTouched(WaterTeleports, WATER_TELEPORTS, trigger);
  if (source < 0) return 1;
  LevelRecord &level = LevelTable[WATER_LEVEL_INDEX];
  // The cave lies far east, with row 10 at x 145492, so going in raises the upper x bound to
  // 1000000 and coming back through row 10 restores it. The other rows leave the bounds alone. The
  // saved bounds run as min and max of x, y and z, and must be filled before a teleport fires.
  if (source == 8 || source == 9) {
    level.Min[0] = Water.saved_bounds[0];
    level.Max[0] = 1000000.0f;
    level.Min[1] = Water.saved_bounds[2];
    level.Max[1] = Water.saved_bounds[3];
    level.Min[2] = Water.saved_bounds[4];
    level.Max[2] = Water.saved_bounds[5];
  } else if (source == 10) {
    level.Min[0] = Water.saved_bounds[0];
    level.Max[0] = Water.saved_bounds[1];
    level.Min[1] = Water.saved_bounds[2];
    level.Max[1] = Water.saved_bounds[3];
    level.Min[2] = Water.saved_bounds[4];
    level.Max[2] = Water.saved_bounds[5];
  }
  return 1;
}

namespace {
// The table PlaceTeleportRows placed last, and the level it belongs to.
const TeleportRow *g_rows_in_play;
int g_rows_count;
int g_rows_level = -2;
}  // namespace

// Returns 0 and leaves *rows untouched when no table was placed or the level has changed since, so
// a table from an earlier level is not handed out.
int TeleportRowsInPlay(const TeleportRow **rows) {
  if (!g_rows_in_play || g_rows_level != CurrentLevel) return 0;
  *rows = g_rows_in_play;
  return g_rows_count;
}

// The table is kept by pointer and written to during play, so it must outlive the level. The
// result counts the models made; a row without one still gets its trigger.
int PlaceTeleportRows(TeleportRow *rows, int count, TriggerFn touched) {
  g_rows_in_play = rows;
  g_rows_count = count;
  g_rows_level = CurrentLevel;
  int made = 0;
  for (int i = 0; i < count; i++) {
    TeleportRow &row = rows[i];
    if (CreateTeleport(row.position, row.rotation, row.scale)) made++;
    // The table outlasts a game, so an armed flag left at 0 has to be reset here.
    row.armed = 1;
    TriggerRecord t{};
    t.Type = 1;
    t.Kind = 2;
    t.Start = 0;
    t.End = 1000000;
    std::memcpy(t.Point, row.position, sizeof t.Point);
    t.Extent[0] = 3800;
    t.Callback = touched;
    // Ties the trigger to its row; TeleportRowTouched reads it back.
    t.User[0] = uint32_t(i);
    AddTrigger(&t);
  }
  return made;
}

int WaterPlaceTeleports() {
  PlaceTeleportRows(WaterTeleports, WATER_TELEPORTS, WaterTeleportTouched);
  return 1;
}

namespace {

struct WaterNetPickup {
  const char *name;
  int count;
  int kind;
};
// Order and counts matter, because a running index over this table chooses each pickup's place.
// Bullets take 0 to 15 and the missile launchers 16 to 20, while the two buoys come last as 115
// and 116 and so land on the fixed points. The counts add up to 117.
const WaterNetPickup water_net_kinds[] = {
    {"NET_BULL_AMO", 16, NET_PICKUP_BULLETS},
    {"NET_MISL_WEAP", 5, NET_PICKUP_MISSILE_LAUNCHER},
    {"NET_MISL_AMO", 11, NET_PICKUP_MISSILES},
    {"NET_PLAS_WEAP", 7, NET_PICKUP_PLASMA_GUN},
    {"NET_CELL_AMO", 12, NET_PICKUP_CELLS},
    {"NET_LASE_WEAP", 4, NET_PICKUP_LASER},
    {"NET_NUKE_WEAP", 7, NET_PICKUP_NUKE_LAUNCHER},
    {"NET_NUKE_AMO", 4, NET_PICKUP_NUKES},
    {"NET_BOOS_WEAP", 7, NET_PICKUP_BOOSTER},
    {"NET_FAID_BONUS", 42, NET_PICKUP_ENERGY},
    {"NET_STEA_BONUS", 2, NET_PICKUP_BUOY},
};

}  // namespace

// Pickup n's position: the three given points, the others spread over the
// arena's water in rings about the bay's centre, a little above the waves.
void WaterNetPickupPoint(int n, float out[3]) {
  static const float first[3] = {-78190, 5293, -22377};
  static const float last[2][3] = {{-175777, 5504, 35200}, {-67558, 8662, 46535}};
  const float *fixed = n == 0 ? first : n == 115 ? last[0] : n == 116 ? last[1] : nullptr;
  if (fixed) {
    std::memcpy(out, fixed, 3 * sizeof(float));
    return;
  }
  const float angle = float(n) * 2.39996f;  // the golden angle: no two close
  // Rings run from 8000 to 65200 and repeat every 23 pickups, where the angle differs. For n = 1
  // the radius is 10600 and the angle 2.4, giving about x -102840 and z -17816.
  const float radius = 8000.0f + float(n % 23) * 2600.0f;
  out[0] = -110000.0f + radius * std::sin(angle);
  out[1] = 6300.0f;
  out[2] = -10000.0f + radius * std::cos(angle);
}

// The index runs on across the kinds and serves as both the pickup's number and its place. Returns
// how many were requested.
int WaterPlaceNetPickups() {
  int index = 0;
  for (const WaterNetPickup &k : water_net_kinds)
    for (int i = 0; i < k.count; i++, index++) {
      float at[3];
      WaterNetPickupPoint(index, at);
      const float rotation[3] = {0, 0, 0};
      CreateNetPickup(k.name, index, at, rotation, OnNetPickup, k.kind);
    }
  return index;
}
