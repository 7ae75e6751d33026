// The sequencing half of the waypoint update that aircraft, port rings and
// tanks share, the box point and the waypoint copy.
#include <cmath>

#include "game_start_public.h"
#include "plat_public.h"
#include "units/unit_public.h"

void UnitBoxPoint(const Waypoint *w, float out[3]) {
  const float rx = float(PLAT_rand());
  const float rz = float(PLAT_rand());
  out[0] = w->BoxMin[0] + (w->BoxMax[0] - w->BoxMin[0]) * rx / 32767.0f;
  out[2] = w->BoxMin[2] + (w->BoxMax[2] - w->BoxMin[2]) * rz / 32767.0f;
}

namespace {

// The index a jump waypoint names, or -1 when its HoldTime is not a whole
// number inside the list.
int jump_index(const Waypoint *w, int32_t count) {
  const float h = w->HoldTime;
  if (!(h >= 0.0f) || !(h < float(count)) || std::floor(h) != h) return -1;
  return int(h);
}

void enter(Waypoint *w, UnitWaypointFn fn) {
  if (w->Flags & WP_TIMED) w->ArrivalTime = GameClock;
  if (fn) fn(w);
}

}  // namespace

int UnitWaypointSequence(Waypoint *list, int32_t *index, int32_t count, int advance,
                         UnitWaypointFn leave, UnitWaypointFn on_enter) {
  if (!list || !index || count <= 0 || *index < 0 || *index >= count) return 0;
  Waypoint *w = &list[*index];
  if (!advance || !(w->Flags & WP_ADVANCE)) return 1;
  if ((w->Flags & WP_TIMED) && GameClock - w->ArrivalTime < w->HoldTime) return 1;
  if (leave) leave(w);
  int32_t i = *index + 1;
  if (i >= count) return 0;
  // One update follows at most count jumps: a cycle of jumps ends the list
  // rather than looping for ever.
  for (int32_t jumps = 0; list[i].Flags & WP_JUMP; jumps++) {
    if (jumps >= count) return 0;
    const int next = jump_index(&list[i], count);
    if (next < 0) return 0;
    i = next;
  }
  *index = i;
  enter(&list[i], on_enter);
  return 1;
}

int UnitCopyWaypoints(Waypoint *dest, int32_t *index, int32_t *count, const Waypoint *table,
                      int n) {
  if (!dest || !index || !count) return -1;
  if (!table || n < 0) n = 0;
  if (n > UNIT_WAYPOINTS_MAX) n = UNIT_WAYPOINTS_MAX;
  for (int i = 0; i < n; i++) dest[i] = table[i];
  *index = 0;
  *count = n;
  if (n > 0 && (dest[0].Flags & WP_TIMED)) dest[0].ArrivalTime = GameClock;
  return n;
}
