// The tunnel's breakable door: it rises out of the way when the player
// comes near, and shots leave holes in it until enough of them break it.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"
#include "tun_local.h"

namespace {

// Runs a door through two hooks that share one state, kept in the behaviour bytes of the door's
// actor record. BreakableDoorDraw starts the rise, moves the door and carries the holes along;
// BreakableDoorHit adds holes and, once the limit is reached, replaces the door with a wreck.
// DressBreakableDoor has to attach the actor record first, because both hooks find the state
// through it.
constexpr float DOOR_RISE = 2520.0f;
constexpr float HOLE_GROW = 0.375f;

RX_OBI *hole_child(RX_OBI *segment, int i) {
  char path[32];
  std::snprintf(path, sizeof path, ".../hole%d", i);
  RX_OBI *child = nullptr;
  return RX_obi_find_child(segment, path, &child) == 0 ? child : nullptr;
}

}  // namespace

BreakableDoorState *BreakableDoorOf(ActorRecord *a) {
  static_assert(sizeof(BreakableDoorState) <= ACTOR_BEHAVIOUR_BYTES, "the door fits its record");
  return a ? reinterpret_cast<BreakableDoorState *>(a->Behaviour.Bytes) : nullptr;
}

// Difficulty 1 allows 10 holes, 1.5 allows 6 and 2 allows 5, so a harder game needs fewer hits.
int BreakableDoorLimit() { return int(10.0f / OptionDifficulty); }

int BreakableDoorDraw(RX_OBI *obi, void *data) {
  BreakableDoorState *d = BreakableDoorOf(static_cast<ActorRecord *>(data));
  RX_OBI *door = nullptr;
  if (!obi || !d || RX_obi_find_child(obi, ".../door", &door) != 0 || !door) return 0;
  float dp[3], sp[3];
  RX_obi_inq_position(door, dp);
  RX_obi_inq_position(obi, sp);
  const float at[3] = {sp[0] + dp[0], -2800.0f, sp[2] + dp[2]};
  // A Start of 0 means the door still waits; once it is set, this block and its looping sound are
  // not entered again.
  if (d->Start == 0.0f &&
      FastDistance3(PlayerState.Position[0] - sp[0], PlayerState.Position[1] - sp[1],
                    PlayerState.Position[2] - sp[2]) < 7500.0f) {
    d->Start = GameClock;
    d->Voice = LoopSoundAt("DOOR1", at, 8);
    if (d->Voice >= 0) SetVoiceRange(d->Voice, 60000.0f);
  }
  if (d->Start == 0.0f) return 0;
  // The rise comes from elapsed time, not from a step per draw: 2520 units take 2.52 s at
  // difficulty 1 and 5.04 s at difficulty 2.
  float r = (GameClock - d->Start) * 1000.0f / OptionDifficulty;
  if (r >= DOOR_RISE) {
    r = DOOR_RISE;
    if (!d->Risen) {
      d->Risen = 1;
      if (d->Voice >= 0) StopVoice(d->Voice);
      d->Voice = -1;
      for (int i = 0; i < 3; i++) {
        int v = PlaySoundAt("DOOR_EN2", at, 8);
        if (v >= 0) SetVoiceRange(v, 60000.0f);
      }
    }
  }
  RX_obi_set_position_y(door, -r);
  // Holes move only by what the door gained since the last draw, so one made halfway up keeps its
  // place on the door. At full height the step is 0.
  const float dr = r - d->Rise;
  d->Rise = r;
  for (int i = 0; i < d->HoleCount && i < 10; i++) {
    RX_OBI *hole = hole_child(obi, i);
    d->Holes[i][1] -= dr;
    if (!hole) continue;
    RX_obi_set_position_y(hole, d->Holes[i][1]);
    const float t = GameClock - d->HoleTimes[i];
    if (t < HOLE_GROW) {
      const float s = 1.5f - EaseDistanceLeft(t, HOLE_GROW, 1.5f, -10.0f, 0.0f);
      RX_obi_set_scale(hole, s, s, 1.0f);
    }
  }
  return 0;
}

int BreakableDoorHit(RX_OBI *obi, CollisionClass *, void *record, SegmentHit *, int,
                     RX_OBI *source) {
  BreakableDoorState *d = BreakableDoorOf(static_cast<ActorRecord *>(record));
  if (!obi || !d || !source) return 0;
  // A broken door is gone: later hits find nothing to break.
  if (d->Broken) return 0;
  float sp[3], rot[3], hp[3];
  RX_obi_inq_position(obi, sp);
  RX_obi_inq_rotation(obi, rot);
  RX_obi_inq_position(source, hp);
  // This test comes before the spacing test below, so with a limit of 10 the hit after the tenth
  // hole breaks the door wherever it lands.
  if (d->HoleCount >= BreakableDoorLimit()) {
    d->Broken = 1;
    RX_OBI *door = nullptr;
    if (RX_obi_find_child(obi, ".../door", &door) == 0 && door) ExplodeObject(door, 5, 10, 1, 0);
    for (int i = 0; i < 10; i++)
      if (RX_OBI *hole = hole_child(obi, i)) RemoveObject(hole);
    if (RX_OBI *wreck = CreateSceneObject("TDWNDEXP")) {
      RX_obi_set_position(wreck, sp[0], sp[1], sp[2]);
      RX_obi_set_rotation(wreck, rot[0], rot[1], rot[2]);
    }
    return 0;
  }
  const int i = d->HoleCount;
  const float h = rot[1], dx = hp[0] - sp[0], dz = hp[2] - sp[2];
  // The world offset is turned back by the segment's heading to give the sideways place on the
  // door; at heading 0 it is simply dx. Depth is set to 0 to keep the hole in the door's plane.
  const float local[3] = {std::cos(h) * dx - std::sin(h) * dz, hp[1] - sp[1], 0.0f};
  // A hit closer than 216 to an existing hole adds none and does not count toward the limit.
  for (int k = 0; k < i; k++)
    if (FastDistance2(d->Holes[k][0] - local[0], d->Holes[k][1] - local[1]) < 216.0f) return 0;
  d->HoleTimes[i] = GameClock;
  for (int a = 0; a < 3; a++) d->Holes[i][a] = local[a];
  if (RX_OBI *hole = hole_child(obi, i)) RX_obi_set_position(hole, local[0], local[1], local[2]);
  d->HoleCount++;
  return 0;
}

int DressBreakableDoor(RX_OBI *obi, int first) {
  ActorRecord *a = NewActorRecord();
  if (!a) return 0;
  a->HitPoints = a->MaxHitPoints = 1;
  a->DamageHook = BreakableDoorHit;
  BreakableDoorState *d = BreakableDoorOf(a);
  // Voice numbers from 0 up are valid, so -1 has to mark that no loop is playing.
  d->Voice = -1;
  if (first) d->Start = GameClock;  // the first along the course rises from the start
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, a);
  RX_obi_set_draw_callback(obi, BreakableDoorDraw);
  return 1;
}
