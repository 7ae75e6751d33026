// Teleports that levels share: a spinning "TELEPORT" model and the rule of
// a table of rows, each leading to another; driving into an armed row's
// trigger moves the player to its destination, turned to the destination's
// heading at the same speed.
#pragma once

#include <cstdint>

struct RX_OBI;
struct TriggerRecord;

struct TeleportRow {
  float position[3];
  float rotation[3];  // pitch, heading, roll: the heading taken on arrival
  float scale;
  int32_t armed;      // 1 when the teleport may fire
  int32_t destination;
};
static_assert(sizeof(TeleportRow) == 36, "the teleport table's rows are 36 bytes");

// A teleport fires when the player comes this near its point.
constexpr float TELEPORT_FIRE_DISTANCE = 800.0f;

RX_OBI *CreateTeleport(const float position[3], const float rotation[3], float scale);
// The spinning part's draw hook: 5 radians per second of drawn time.
int TeleportSpinCallback(RX_OBI *part, void *user);
// Sets out to a vector of the velocity's length along the rotation's pitch
// and heading; velocity and out may be the same.
void ReaimVelocity(const float rotation[3], const float velocity[3], float out[3]);
// The touch of the trigger of row User[0] of the table: farther than 800
// from its point it arms the row; near an armed row it moves the player to
// the destination and disarms that. The source row when the player was
// moved, else -1.
int TeleportRowTouched(TeleportRow *rows, int count, const TriggerRecord *trigger);
// Creates each row's teleport, arms it and adds its proximity trigger
// (radius 3800, user data the row) with the touch callback; the number of
// teleports made.
int PlaceTeleportRows(TeleportRow *rows, int count, int (*touched)(TriggerRecord *, int));
// The teleports of the level in play: the rows PlaceTeleportRows placed
// last, while the level that placed them runs. Their count (rows set), or
// 0 when the level in play has none; the network checks measure the way a
// player may have come by them.
int TeleportRowsInPlay(const TeleportRow **rows);
