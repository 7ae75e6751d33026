// The aircraft's waypoint rules: the shared sequencing, box points, chase
// and hunt, the guarded box and the attack run in stages around the player.

#include <cmath>
#include <cstring>

#include "fe_fx_public.h"
#include "g_file.h"
#include "g_math.h"
#include "g_trigger.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "unit_air.h"

namespace {

// Decides the point an aircraft flies toward. UpdatePlaneWaypoint steps the waypoint list when
// asked, then tests the current waypoint's flags in a fixed order and writes its Target from a box
// point, the player's position or attack_run. The run's progress lives in the waypoint's Stage,
// the scatter in the aircraft block and the passing side in the shared AttackSide, so they last
// from call to call. AirGroundUnder supplies ground heights and overwrites the height of the point
// it is given.
constexpr float kNoGround = -1000000.0f;

float dist3(const float *a, const float *b) {
  return FastDistance3(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

float rand_between(float lo, float hi) { return lo + (hi - lo) * float(RandomInt(32768)) / 32767.0f; }

// A random point in the waypoint's box, its height by the aircraft's rule;
// with_sub_height: the submarine's random height when the box lies below
// the ground found (roam and attack run).
void box_point(const AircraftBlock *b, const Waypoint *w, float *out, int with_sub_height) {
  out[0] = rand_between(w->BoxMin[0], w->BoxMax[0]);
  out[2] = rand_between(w->BoxMin[2], w->BoxMax[2]);
  out[1] = w->BoxMax[1] - 10.0f;
  float h = AirGroundUnder(out, 1, b->Medium == 1);
  if (CurrentLevel == 2) h = std::fmax(h, CanyonWaterLevelAt(out));
  // h is the lowest height that clears the ground by Extent[2]. With ground 900, Extent[2] 100 and
  // a box from 500 to 3000, the height is drawn from 1000 to 3000; with ground 3200 it becomes
  // 3300, above the box.
  h += b->Extent[2];
  if (w->BoxMax[1] > h)
    out[1] = rand_between(std::fmax(h, w->BoxMin[1]), w->BoxMax[1]);
  else if (with_sub_height && b->Medium == 1)
    out[1] = rand_between(w->BoxMin[1], w->BoxMax[1]);
  else
    out[1] = h;
}

void renew_scatter(AircraftBlock *b) {
  for (float &v : b->ScatterOffset) v = float(RandomInt(1201) - 600);
}

void attack_run(RX_OBI *obi, AircraftBlock *b, Waypoint *w, int scatter) {
  float pos[3];
  RX_obi_inq_position(obi, pos);
  ActorRecord *r = UnitRecordOf(obi);
  const float *pp = PlayerState.Position;
  // AIR_RENEW_SCATTER in the first offset marks the scatter as used up, so new offsets are drawn
  // before they are copied.
  if (scatter && b->ScatterOffset[0] == AIR_RENEW_SCATTER) renew_scatter(b);
  float off[3] = {0, 0, 0};
  if (scatter) std::memcpy(off, b->ScatterOffset, sizeof off);
  // With the player in another zone the run is cut to stage 3, which flies out the old Target and
  // then heads for the box. Stage 4 is exempt, or each arrival would pick another box point.
  if (r && r->Zone != PlayerState.Zone && w->Stage != 3 && w->Stage != 4) w->Stage = 3;
  const float to_player = dist3(pos, pp);
  if ((w->Stage == 1 || w->Stage == 2) && to_player > 6000.0f) {
    float f[3];
    AircraftAxes(PlayerState.Orientation, f);
    float p[3] = {pp[0] + 10000.0f * f[0], 0.0f, pp[2] + 10000.0f * f[2]};
    p[1] = w->BoxMax[1] - 10.0f;
    float h = AirGroundUnder(p, 0, 0) + b->Extent[2];
    if (w->BoxMax[1] > h)
      p[1] = rand_between(std::fmax(h, w->BoxMin[1]), w->BoxMax[1]);
    else
      p[1] = h;
    std::memcpy(w->Target, p, sizeof p);
    w->Stage = 4;
    return;
  }
  switch (w->Stage) {
    case 0:
      for (int a = 0; a < 3; a++) w->Target[a] = pp[a] + off[a];
      if (dist3(pos, w->Target) < 6000.0f) {
        w->Stage = 1;
        if (scatter) renew_scatter(b);
        AttackSide = -1;
      }
      break;
    case 1:
    case 2: {
      // The first side follows the clock's whole part: at 37.4 it is 1, so stage 1 passes 1300
      // below the player and stage 2, with the bit flipped, 1300 above.
      if (AttackSide == -1) AttackSide = int(GameClock) & 1;
      int side = AttackSide;
      if (w->Stage == 2) side ^= 1;
      w->Target[0] = pp[0] + off[0];
      w->Target[2] = pp[2] + off[2];
      w->Target[1] = pp[1] + off[1] + (side == 0 ? 1300.0f : -1300.0f);
      const float d = dist3(pos, w->Target);
      if (w->Stage == 1 && d < 4000.0f) {
        w->Stage = 2;
        if (scatter) renew_scatter(b);
      } else if (w->Stage == 2 && d < 1500.0f) {
        // The exit point lies 4000 along the player's axis f, or against it for quadrants 1 and 2.
        // It is set once, so stage 3 does not follow the player.
        const int q = PlayerQuadrant(pos);
        const float sign = (q == 1 || q == 2) ? -1.0f : 1.0f;
        float f[3];
        AircraftAxes(PlayerState.Orientation, f);
        if (scatter) renew_scatter(b);
        for (int a = 0; a < 3; a++)
          w->Target[a] = pp[a] + sign * 4000.0f * f[a] + (scatter ? b->ScatterOffset[a] : 0.0f);
        w->Stage = 3;
      }
      break;
    }
    case 3:
      if (dist3(pos, w->Target) < 1500.0f) {
        box_point(b, w, w->Target, 1);
        w->Stage = 4;
      }
      break;
    default:
      if (dist3(pos, w->Target) < 1500.0f) {
        w->Stage = 0;
        b->ScatterOffset[0] = AIR_RENEW_SCATTER;
      }
      break;
  }
}

}  // namespace

float AirGroundUnder(float *p, int water_counts, int sub) {
  const float water = WaterLevelAt(p);
  const bool wet = water > kNoGround;
  // A submarine probes from just under the surface, so that the sea floor
  // under the water is its ground.
  if (sub && wet) p[1] = water - 10.0f;
  float g = PlaceOnGround(p, (sub && wet) ? 1.0f : 0.0f);
  if (water_counts && wet && !sub) g = std::fmax(g, water);
  p[1] = g;
  return g;
}

// A null table leaves the list's entries alone but sets the count to 0, which UpdatePlaneWaypoint
// takes as nothing to do.
int AirCopyWaypoints(Waypoint *list, int32_t *index, int32_t *count, const Waypoint *table, int n) {
  if (n < 0) n = 0;
  if (n > UNIT_WAYPOINTS_MAX) n = UNIT_WAYPOINTS_MAX;
  if (n && table) std::memcpy(list, table, sizeof(Waypoint) * size_t(n));
  *index = 0;
  *count = table ? n : 0;
  return 0;
}

// The shared sequencing of the unit framework, always advancing.
int AirWaypointAdvance(Waypoint *list, int32_t *index, int32_t count) {
  return UnitWaypointSequence(list, index, count, 1, nullptr, nullptr);
}

int UpdatePlaneWaypoint(RX_OBI *obi, ActorRecord *r, AircraftBlock *b, int advance) {
  if (b->WaypointCount <= 0) return 1;
  Waypoint *w = &b->Waypoints[b->WaypointIndex];
  // A roam point is random, so redrawing it on every call would make the Target jump about; it
  // stays until the caller asks to advance.
  if (!advance && (w->Flags & WP_ROAM)) return 1;
  if (advance) {
    if (!AirWaypointAdvance(b->Waypoints, &b->WaypointIndex, b->WaypointCount)) return 0;
    w = &b->Waypoints[b->WaypointIndex];
  }
  const int in_zone = r->Zone == PlayerState.Zone;
  const float *pp = PlayerState.Position;
  if (w->Flags & WP_GUARD_BOX) {
    if (PlayerInBox(w->BoxMin, w->BoxMax)) {
      attack_run(obi, b, w, 1);
    } else {
      w->Stage = 0;
      b->ScatterOffset[0] = AIR_RENEW_SCATTER;
      box_point(b, w, w->Target, 1);
    }
  } else if (w->Flags & WP_ROAM) {
    box_point(b, w, w->Target, 1);
  } else if (w->Flags & WP_CHASE) {
    // RetargetTime is not touched while the player is in the zone, so after a long chase the first
    // call with differing zones may draw a box point at once.
    if (in_zone) {
      std::memcpy(w->Target, pp, sizeof w->Target);
    } else if (GameClock - w->RetargetTime >= w->RetargetPeriod) {
      box_point(b, w, w->Target, 0);
      w->RetargetTime = GameClock;
    }
  } else if (w->Flags & WP_HUNT) {
    if (GameClock - w->RetargetTime >= w->RetargetPeriod) {
      if (in_zone)
        for (int a = 0; a < 3; a++) w->Target[a] = pp[a] + float(RandomInt(2001) - 1000);
      else
        box_point(b, w, w->Target, 0);
      w->RetargetTime = GameClock;
    }
  } else if (w->Flags & (WP_ATTACK | WP_ATTACK_SCATTER)) {
    attack_run(obi, b, w, (w->Flags & WP_ATTACK_SCATTER) != 0);
  }
  return 1;
}
