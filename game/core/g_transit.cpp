// The transit: a level's metatracks played one full pass each, in turn, as
// the camera tour between screens. See g_editor.h.

#include <cstring>

#include "fe_public.h"
#include "g_editor.h"
#include "g_record.h"
#include "g_track_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_draw_public.h"
#include "svc_public.h"

namespace {
int transit_restart;   // InitPlayLevel asked for a start from metatrack 0
int transit_finished;  // the last frame played nothing: the pass is over

// Tracks without samples get no actor; the first creation that fails ends the loop with 0.
int transit_actors(Metatrack *m) {
  for (int i = 0; i < m->TrackCount; i++)
    if (m->Tracks[i].Count > 0 && !TrackCreateActor(&m->Tracks[i], 0)) return 0;
  return 1;
}
}  // namespace

// A level out of range or without metatracks returns 1, as there is nothing to prepare. The flag
// set here makes the next PlayTransit begin at metatrack 0 through TransitStart.
int InitPlayLevel(int level) {
  if (level < 0 || level >= GAME_LEVELS || LevelTable[level].MetatrackCount <= 0) return 1;
  LevelTable[level].CurrentMetatrack = 0;
  Metatrack *m = LevelMetatrack(level, 0);
  m->CurrentFrame = 0;
  transit_restart = 1;
  return transit_actors(m);
}

int TransitStart(Metatrack *m) {
  if (!m) return 0;
  // The running score and the freeze switch are carried across the restart, and are put back even
  // when it fails.
  int score = RunningScore;
  int freeze = BehaviourFreeze;
  int ok = StartGame(CurrentLevel, 9);
  RunningScore = score;
  BehaviourFreeze = freeze;
  if (!ok) return 0;
  PlayerState.Active = 0;
  PlayerState.WeaponsEnabled = 1;
  PlayerState.Energy = PlayerState.MaxEnergy;
  PlayerState.PlayerRange = 40000.0f;
  // The index ran past the longest track in the last pass, so a replay must rewind it.
  m->CurrentFrame = 0;
  return transit_actors(m);
}

int PlayTransit(int level) {
  if (level < 0 || level >= GAME_LEVELS) return 0;
  LevelRecord &l = LevelTable[level];
  if (l.MetatrackCount <= 0) return 0;
  bool start = false;
  if (transit_restart) {
    l.CurrentMetatrack = 0;
    start = true;
  } else if (transit_finished) {
    // Wraps to the first: with 3 metatracks, 2 is followed by 0.
    l.CurrentMetatrack = (l.CurrentMetatrack + 1) % l.MetatrackCount;
    start = true;
  }
  Metatrack *m = LevelMetatrack(level, l.CurrentMetatrack);
  if (!m) return 0;
  if (start) {
    transit_restart = 0;
    if (!TransitStart(m)) return 0;
    PlaySoundOn("TRANSIT", GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId), 8);
    transit_finished = 0;
  }
  // Presumed over until some track still has a sample. With counts 90 and 120, frames 0 to 119
  // play, frame 120 finds nothing, and the call after that starts the next metatrack.
  transit_finished = 1;
  const int f = m->CurrentFrame;
  for (int i = 0; i < m->TrackCount; i++) {
    TrackRecord &t = m->Tracks[i];
    if (t.Count <= 0 || t.Count <= f) continue;
    transit_finished = 0;
    const TrackSample &s = t.Samples[f];
    if (i == 0) {
      std::memcpy(PlayerState.Position, s.Position, sizeof s.Position);
      std::memcpy(PlayerState.Orientation, s.Orientation, sizeof s.Orientation);
      if (ViewerCamera) RX_cam_set_item(ViewerCamera, 0, s.Position, s.Orientation);
      PlacePlayer();
      if (s.Fire) FireGroup(1, 1);
      continue;
    }
    RX_OBI *o = GameInstanceLive(t.Object, t.ObjectId);
    if (o) {
      RX_obi_set_position(o, s.Position[0], s.Position[1], s.Position[2]);
      RX_obi_set_rotation(o, s.Orientation[0], s.Orientation[1], s.Orientation[2]);
    }
    TrackActorUpdate(&t, 0);
    if (s.Fire) TrackActorFire(&t);
  }
  m->CurrentFrame++;
  if (l.PerFrame) l.PerFrame();
  UpdateFsmExplosion();
  // Runs after the tracks, so proximity triggers test the player position set in this frame.
  UpdateTriggers();
  CollisionEventsUpdate();
  EffectsUpdate();
  FrameLimit(30.0f);
  return 1;
}

// With both flags clear, PlayTransit carries on at the current metatrack and frame without a
// restart.
void TransitReset() {
  transit_restart = 0;
  transit_finished = 0;
}
