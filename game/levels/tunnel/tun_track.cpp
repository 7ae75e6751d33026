// The tunnel's course: the segments laid end to end from the kind table,
// their overlays, and the section visibility.

#include <cmath>
#include <cstdlib>

#include "g_collide.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "tun_local.h"

// Lays the course from a list of kinds and shows the stretch around the player. BuildTunnelTrack
// gets the poses from TunnelLayPoses, places the segments and overlays, and keeps the segments
// with their instance ids. UpdateTunnelVisibility then reads the z of live segments at the section
// bounds to find the player's section, so apart from its fixed overrides it depends on a finished
// build. FreeTunnelTrack clears the tables and does not touch the objects themselves.
const int TunnelSections[TUNNEL_SECTIONS + 1] = {0,   10,  29,  84,  111, 164, 223, 299,
                                                 340, 367, 398, 429, 460, 488, 518, 558};
const float TunnelStartPose[6] = {40951, 1474, -66202, 0, 0, 0};
const signed char *TunnelTrack = TunnelSequence;

RX_OBI *TunnelSegments[TUNNEL_SEGMENTS];
uint32_t TunnelSegmentIds[TUNNEL_SEGMENTS];
int TunnelSegmentCount;
float TunnelSectionCheckTime;
int TunnelSection = -1;
int TunnelOverlayContainers;

// The count is taken before any pose is written, and poses must have room for max entries. A
// sequence that fills max needs no end mark, because n < max is tested before sequence[n] is read.
int TunnelLayPoses(const signed char *sequence, TunnelSegmentPose *poses, int max) {
  // At most max segments; a kind outside the table ends the course as the
  // -1 does, so that no kind indexes past the tables.
  int n = 0;
  while (n < max && sequence[n] >= 0 && sequence[n] < TUNNEL_KINDS) n++;
  for (int s = 0; s < n; s++) {
    TunnelSegmentPose &p = poses[s];
    if (s == 0) {
      for (int a = 0; a < 3; a++) p.Position[a] = TunnelStartPose[a], p.Rotation[a] = TunnelStartPose[3 + a];
      continue;
    }
    // A pose follows from the segment before it, so a kind's Length and Turn act on its successor
    // and the last segment's kind moves nothing.
    const TunnelSegmentPose &q = poses[s - 1];
    const TunnelKind &k = TunnelKinds[sequence[s - 1]];
    // Half the bend before the step, the other half after it.
    float heading = q.Rotation[1] + k.Turn;
    // Heading 0 runs toward negative z: from the start pose, Length 1000 and Turn 0 take z from
    // -66202 to -67202. With Turn 0.1 the step goes along heading 0.1 and the next segment faces
    // 0.2.
    p.Position[0] = q.Position[0] - std::sin(heading) * k.Length;
    p.Position[1] = q.Position[1];
    p.Position[2] = q.Position[2] - std::cos(heading) * k.Length;
    p.Rotation[0] = q.Rotation[0];
    p.Rotation[1] = heading + k.Turn;
    p.Rotation[2] = q.Rotation[2];
  }
  return n;
}

const char *TunnelOverlayFor(int kind) {
  switch (kind) {
    case 6: case 33: case 51: return "TSMLSA";
    case 7: return "TSMLRA";
    case 8: return "TSMLLA";
    case 29: return "TSMLRSA";
    case 34: case 50: return "TSMLSA2";
    default: return nullptr;
  }
}

namespace {

// The instance comes back placed but in no scene; the caller adds, attaches or frees it, and must
// expect null.
RX_OBI *place(const char *definition, const TunnelSegmentPose &p) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, p.Position[0], p.Position[1], p.Position[2]);
  RX_obi_set_rotation(obi, p.Rotation[0], p.Rotation[1], p.Rotation[2]);
  return obi;
}

}  // namespace

int BuildTunnelTrack() {
  TunnelSegmentPose *poses =
      static_cast<TunnelSegmentPose *>(std::calloc(TUNNEL_SEGMENTS, sizeof(TunnelSegmentPose)));
  if (!poses) return 0;
  const int n = TunnelLayPoses(TunnelTrack, poses, TUNNEL_SEGMENTS);
  // Clears the whole table and not just n slots, so that a shorter course keeps no references from
  // an earlier one.
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) TunnelSegments[s] = nullptr, TunnelSegmentIds[s] = 0;
  TunnelSegmentCount = n;
  TunnelOverlayContainers = 0;
  RX_OBI *container = nullptr;
  int overlays = 0;
  // Runs from the end of the course to its start, so the first container holds the last ten
  // overlays.
  for (int s = n - 1; s >= 0; s--) {
    const int kind = TunnelTrack[s];
    RX_OBI *obi = place(TunnelKinds[kind].Name, poses[s]);
    if (obi) {
      if (MainScene) RX_scn_add_object(MainScene, obi);
      DressTunnelSegment(obi);
      SetZoneMaskTree(obi);
      GameKeepInstance(&TunnelSegments[s], &TunnelSegmentIds[s], obi);
    }
    if (const char *overlay = TunnelOverlayFor(kind)) {
      // Every tenth overlay starts a new container, drawn late.
      if (overlays % 10 == 0) {
        // A container gets its zone mask once its children are attached; the last one has no
        // successor to trigger this and is done after the loop.
        if (container) SetZoneMaskTree(container);
        container = nullptr;
        if (RX_obi_instance_by_name("HUD3D", &container) == 0 && container) {
          RX_obi_set_sort_class(container, 130);
          if (MainScene) RX_scn_add_object(MainScene, container);
          TunnelOverlayContainers++;
        }
      }
      // Counted before the overlay is placed, so a failed instance does not shift the groups: 23
      // overlays start containers at 0, 10 and 20.
      overlays++;
      RX_OBI *o = place(overlay, poses[s]);
      if (o && container) RX_obi_attach_child(container, o);
      else if (o) RX_obi_free(o);
    }
    // The crushers' see-through overlays.
    const char *crusher = kind == 24 ? "CRUSHCOA" : kind == 48 ? "CRUSHTWA" : nullptr;
    if (crusher) {
      RX_OBI *o = place(crusher, poses[s]);
      if (o && MainScene) RX_scn_add_object(MainScene, o);
    }
  }
  if (container) SetZoneMaskTree(container);
  std::free(poses);
  TunnelSection = -1;
  return 1;
}

int FreeTunnelTrack() {
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) TunnelSegments[s] = nullptr, TunnelSegmentIds[s] = 0;
  TunnelSegmentCount = 0;
  TunnelSection = -1;
  return 1;
}

namespace {

// The z of a live segment; false for a removed one.
bool segment_z(int s, float *z) {
  if (s < 0 || s >= TUNNEL_SEGMENTS) return false;
  RX_OBI *obi = GameInstanceLive(TunnelSegments[s], TunnelSegmentIds[s]);
  if (!obi) return false;
  float p[3];
  RX_obi_inq_position(obi, p);
  *z = p[2];
  return true;
}

}  // namespace

int UpdateTunnelVisibility() {
  // A clock that went back (a restarted level) makes the update due.
  if (GameClock >= TunnelSectionCheckTime && GameClock - TunnelSectionCheckTime < 0.5f) return 0;
  // Set before the search, so a search that finds no section also waits half a second for the next
  // try.
  TunnelSectionCheckTime = GameClock;
  const float x = PlayerState.Position[0], z = PlayerState.Position[2];
  int section = -1;
  for (int i = 0; i < TUNNEL_SECTIONS && section < 0; i++) {
    float z0, z1;
    // Matches where z falls from one bound to the next. On a shared bound the earlier section
    // wins, since the loop stops at the first match; a removed bound segment rules out the
    // sections on both sides of it.
    if (segment_z(TunnelSections[i], &z0) && segment_z(TunnelSections[i + 1], &z1) && z1 <= z &&
        z <= z0)
      section = i;
  }
  // These boxes overrule the search and the later test wins. The start pose, at z -66202, lies
  // above -67000 and so gives section 0.
  if (76049 < x && x < 91242 && -291328 < z && z < -265576) section = 4;
  if (42000 < x && x < 61000 && -112562 < z && z < -97000) section = 1;
  if (z > -67000) section = 0;
  // No section and no override: the set shown stays.
  if (section < 0) return 0;
  TunnelSection = section;
  // Segments beyond both ends stay shown. Section 0 with m = 6 shows 0 to 15; section 7 with m =
  // 10 shows 290 to 349.
  const int m = section >= 7 ? 10 : 6;
  for (int j = 0; j < TUNNEL_SEGMENTS; j++) {
    RX_OBI *obi = GameInstanceLive(TunnelSegments[j], TunnelSegmentIds[j]);
    if (!obi) continue;
    RX_obi_set_state(obi, TunnelSections[section] - m < j && j < TunnelSections[section + 1] + m);
  }
  return 1;
}
