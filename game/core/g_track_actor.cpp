// The tracks' actors and the editor's play and record steps: see
// g_editor.h.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_public.h"
#include "g_editor.h"
#include "g_scene.h"
#include "g_track_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"

namespace {

// One row ties a track's kind bits to the scene definition its actor is built from and the text
// the editor shows for it.
struct ActorKind {
  uint32_t kind;
  const char *definition;  // also the instance's name
  const char *label;
};
const ActorKind kActorKinds[] = {{TRACK_KIND_PLAYER, "PLAYER", "PLAYER"},
                                 {TRACK_KIND_F22, "F22", "F22"},
                                 {TRACK_KIND_HELI, "HELI", "HELI"},
                                 {TRACK_KIND_TANK, "TANK", "TANK"}};

// Only the high half of the word is compared: 0x80003 masks to 0x80000 and gives the TANK row
// whatever the level. Kind 0 or an unlisted value gives null, which callers take as a track
// without an actor.
const ActorKind *act_kind(const TrackRecord *t) {
  for (const ActorKind &k : kActorKinds)
    if ((t->KindLevel & TRACK_KIND_MASK) == k.kind) return &k;
  return nullptr;
}

// Handle and id are checked together, so an actor that has gone since it was created comes back as
// null; callers test for that before touching it.
RX_OBI *act_object(TrackRecord *t) { return GameInstanceLive(t->Object, t->ObjectId); }

// A VCR game restart of the current level; the behaviour freeze switch is
// the editor's, not the restart's.
void act_restart() {
  int freeze = BehaviourFreeze;
  StartGame(CurrentLevel, 9);
  BehaviourFreeze = freeze;
}

float &editor_time() { return TrackEditor.Time.Cursor; }

// F22 trails: two ribbons behind the wing tips.
void act_trails(RX_OBI *plane) {
  static const char *names[2] = {"TRAIL_L", "TRAIL_R"};
  static const float offsets[2][3] = {{18.0f, -6.0f, 150.0f}, {-18.0f, -6.0f, 150.0f}};
  static const float colour[4] = {1.0f, 0.9f, 1.0f, 1.0f};
  for (int i = 0; i < 2; i++) {
    RX_OBI *trail = nullptr;
    // A trail that cannot be made is skipped; the other one and the plane itself are kept.
    if (TrailCreate(&trail) != 0 || !trail) continue;
    RX_obi_set_name(trail, names[i]);
    TrailSetLength(trail, 11);
    TrailSetHalfWidth(trail, 0.0f);
    TrailSetOffset(trail, offsets[i][0], offsets[i][1], offsets[i][2]);
    TrailSetColour(trail, colour[0], colour[1], colour[2], colour[3]);
    TrailAttach(trail, plane);
    RX_scn_add_object(MainScene, trail);
  }
}

void act_pose_from(TrackRecord *t, const TrackSample &s) {
  RX_OBI *o = act_object(t);
  if (!o) return;
  RX_obi_set_position(o, s.Position[0], s.Position[1], s.Position[2]);
  RX_obi_set_rotation(o, s.Orientation[0], s.Orientation[1], s.Orientation[2]);
}

void act_player_from(const TrackSample &s) {
  std::memcpy(PlayerState.Position, s.Position, sizeof s.Position);
  std::memcpy(PlayerState.Orientation, s.Orientation, sizeof s.Orientation);
  PlacePlayer();
}

}  // namespace

// Needs a current metatrack and an index within its tracks; anything else returns 0 and leaves the
// widget alone. Track 3 of kind TANK reads "3 : TANK".
int TrackLabel(Widget *widget, int index) {
  if (!widget || !TrackEditor.Current || index < 0 || index >= TrackEditor.Current->TrackCount)
    return 0;
  const ActorKind *k = act_kind(&TrackEditor.Current->Tracks[index]);
  char text[32];
  std::snprintf(text, sizeof text, "%d : %s", index, k ? k->label : "NONE");
  // The copy is made before the old label is freed, so running out of memory leaves the widget
  // with its former text. The widget owns its label on the heap.
  char *copy = strdup(text);
  if (!copy) return 0;
  std::free(widget->Label);
  widget->Label = copy;
  return 1;
}

// With reuse set no object is created: only the tank measurements are taken again from the actor
// the track already holds. A track without a kind succeeds with nothing made, so it does not stop
// a playback from starting.
int TrackCreateActor(TrackRecord *t, int reuse) {
  const ActorKind *k = act_kind(t);
  if (!k) return 1;
  if (!reuse) {
    RX_OBI *o = CreateSceneObject(k->definition);
    if (!o) return 0;
    RX_obi_set_name(o, k->definition);
    GameKeepInstance(&t->Object, &t->ObjectId, o);
    if (k->kind == TRACK_KIND_F22) act_trails(o);
  }
  if (k->kind == TRACK_KIND_TANK) {
    RX_OBI *o = act_object(t);
    if (!o) return 0;
    float box[6] = {0, 0, 0, 0, 0, 0};
    int state = 0;
    RX_obi_inq_bound(o, box, &state);
    // The box holds min and max in pairs per axis; z from -40 to 60 gives Size[2] = 100.
    for (int i = 0; i < 3; i++) t->Tank.Size[i] = box[2 * i + 1] - box[2 * i];
    // Cleared before the lookup so that parts of an earlier actor are not left behind;
    // TrackActorFire accepts null for either.
    t->Tank.Turret = t->Tank.Barrel = nullptr;
    RX_obi_find_child(o, ".../trt", &t->Tank.Turret);
    RX_obi_find_child(o, ".../barrel", &t->Tank.Barrel);
  }
  return 1;
}

// Moves the parts a sample does not store. Helicopters turn their rotor in playback only, tanks
// follow the ground in both modes, and other kinds return 0 untouched.
int TrackActorUpdate(TrackRecord *t, int recording) {
  const ActorKind *k = act_kind(t);
  if (!k) return 0;
  if (k->kind == TRACK_KIND_HELI && !recording) {
    RX_OBI *o = act_object(t), *rotor = nullptr;
    if (!o || RX_obi_find_child(o, ".../hblade", &rotor) != 0 || !rotor) return 0;
    float r[3];
    RX_obi_inq_rotation(rotor, r);
    // The blade turns one radian per call, so its speed follows the call rate. Past pi a full turn
    // is taken off: 3.0 becomes 4.0, then about -2.28.
    float y = r[1] + 1.0f;
    if (y > 3.1415927f) y -= 6.2831855f;
    RX_obi_set_rotation(rotor, r[0], y, r[2]);
    return 1;
  }
  if (k->kind != TRACK_KIND_TANK) return 0;
  // While recording, the player stands in for the tank, so the ground follower gets the player's
  // own pose and not a scene object's.
  if (recording) {
    float yaw = PlayerState.Orientation[1];
    return TankFollowGround(&t->Tank, PlayerState.Position, PlayerState.Orientation,
                            std::sin(yaw), std::cos(yaw));
  }
  RX_OBI *o = act_object(t);
  if (!o) return 0;
  float p[3], r[3];
  RX_obi_inq_position(o, p);
  RX_obi_inq_rotation(o, r);
  int on = TankFollowGround(&t->Tank, p, r, std::sin(r[1]), std::cos(r[1]));
  RX_obi_set_position(o, p[0], p[1], p[2]);
  RX_obi_set_rotation(o, r[0], r[1], r[2]);
  return on;
}

// Fires from the actor's present scene pose, so the pose of the frame must be set before this is
// called.
int TrackActorFire(TrackRecord *t) {
  const ActorKind *k = act_kind(t);
  RX_OBI *o = act_object(t);
  if (!k || !o) return 0;
  float p[3], r[3];
  RX_obi_inq_position(o, p);
  RX_obi_inq_rotation(o, r);
  if (k->kind != TRACK_KIND_TANK) {
    FireMissile(p, r, o, nullptr, 8000.0f, 0.0f, 500, 0.6f, 0.6f);
    return 1;
  }
  float barrel = 0.0f, turret = 0.0f;
  // A missing barrel or turret counts as angle 0, and the shot then follows the hull alone.
  if (t->Tank.Barrel) RX_obi_inq_rotation_x(t->Tank.Barrel, &barrel);
  if (t->Tank.Turret) RX_obi_inq_rotation_y(t->Tank.Turret, &turret);
  const float pitch = barrel + r[0], yaw = turret + r[1];
  // The muzzle lies 0.6 of the tank's z size from its position: size 100 gives 60, and at yaw 0
  // that is 60 units towards negative z.
  const float d = 0.6f * t->Tank.Size[2];
  const float muzzle[3] = {p[0] - std::sin(yaw) * d, p[1] + std::sin(pitch) * d,
                           p[2] - std::cos(yaw) * d};
  const float angles[3] = {pitch, yaw, 0.0f};
  SpawnAnimExplosion(muzzle, 200.0f, 0);
  SpawnSmokePuff(muzzle[0], muzzle[1], muzzle[2], 1.0f);
  SpawnBullet(muzzle, angles, o, 10000.0f, 0.0f, 550, "MORTAR2", 1000);
  return 1;
}

int TrackRecordSample(TrackRecord *t) {
  if (!TrackGrow(t)) return 0;
  // Runs before the pose is copied, so that a tank's sample holds the pose after ground following.
  TrackActorUpdate(t, 1);
  TrackSample &s = t->Samples[t->Count++];
  std::memcpy(s.Position, PlayerState.Position, sizeof s.Position);
  std::memcpy(s.Orientation, PlayerState.Orientation, sizeof s.Orientation);
  s.Fire = PlayerState.FiredThisFrame ? 1 : 0;
  return 1;
}

// Starts only from the idle state. With all at 0 no actors are made, because the selected track
// will drive the player; otherwise each track with samples gets its actor after the restart.
int TrackPlay(Metatrack *m, int all) {
  TrackEditorState &e = TrackEditor;
  if (!m || e.State != EDITOR_IDLE) return 0;
  act_restart();
  PlayerState.Active = 0;
  PlayerState.WeaponsEnabled = 1;
  editor_time() = e.SelectionOn ? e.Time.In : 0.0f;
  if (e.PanelMode == 0) e.PanelMode = 1;
  e.AllFinished = 0;
  if (!all) {
    e.State = EDITOR_PLAY_SELECTED;
    return 1;
  }
  for (int i = 0; i < m->TrackCount; i++)
    if (m->Tracks[i].Count > 0 && !TrackCreateActor(&m->Tracks[i], 0)) return 0;
  e.State = EDITOR_PLAY_ALL;
  return 1;
}

// Track 0 is recorded while the other tracks play around it; any other track is recorded alone in
// a restarted level.
int TrackRecordStart(Metatrack *m) {
  TrackEditorState &e = TrackEditor;
  if (!m || e.State != EDITOR_IDLE || m->Selected < 0 || m->Selected >= m->TrackCount) return 0;
  if (m->Selected != 0) {
    act_restart();
  } else {
    TrackPlay(m, 1);
    // TrackPlay switches weapons on and the player off, so this line and the Active line below
    // must come after it.
    PlayerState.WeaponsEnabled = 0;
    TrackCreateActor(&m->Tracks[0], 1);
  }
  PlayerState.Active = 1;
  // The old take is dropped but its array stays, and new samples overwrite it from index 0.
  m->Tracks[m->Selected].Count = 0;
  editor_time() = 0.0f;
  e.State = m->Selected != 0 ? EDITOR_RECORD : EDITOR_RECORD_CAMERA;
  if (e.PanelMode == 0) e.PanelMode = 1;
  return 1;
}

int TrackPlaySelected(TrackRecord *t) {
  TrackEditorState &e = TrackEditor;
  if (!t || t->Count <= 0) return 0;
  // Out is exclusive: if it maps to index 64, sample 63 is the last one played. Without a
  // selection the track's own count normally ends the pass.
  int limit = e.SelectionOn ? TrackSampleIndex(e.Time.Out) : 100000;
  int i = TrackSampleIndex(editor_time());
  if (i < 0) i = 0;
  if (i >= limit || i >= t->Count) {
    act_restart();
    editor_time() = e.SelectionOn ? e.Time.In : 0.0f;
    i = TrackSampleIndex(editor_time());
    // An In mark at or past the end (or the Out mark) would run out at
    // once, frame after frame: the pass starts from the first sample.
    if (i < 0 || i >= t->Count || i >= limit) {
      i = 0;
      editor_time() = 0.0f;
    }
  }
  const TrackSample &s = t->Samples[i];
  act_player_from(s);
  if (s.Fire)
    FireMissile(s.Position, s.Orientation, act_object(t), HudLockedTarget(), 8000.0f, 0.0f, 500,
                0.6f, 0.6f);
  return 1;
}

int TrackPlayAll(Metatrack *m) {
  TrackEditorState &e = TrackEditor;
  if (!m) return 0;
  // The flag was set by the previous call, so the loop restarts one call after the last track ran
  // out. A camera recording does not loop and may outlast the other tracks.
  if (e.AllFinished && e.State != EDITOR_RECORD_CAMERA) {
    // TrackPlay refuses to start unless the editor is idle.
    e.State = EDITOR_IDLE;
    TrackPlay(m, 1);  // restarts the level
    editor_time() = e.SelectionOn ? e.Time.In : 0.0f;
  }
  int limit = e.SelectionOn ? TrackSampleIndex(e.Time.Out) : 100000;
  int i = TrackSampleIndex(editor_time());
  bool played = false;
  // Track 0 is being written during a camera recording, so playback begins at track 1.
  for (int k = e.State == EDITOR_RECORD_CAMERA ? 1 : 0; i >= 0 && k < m->TrackCount; k++) {
    TrackRecord &t = m->Tracks[k];
    if (t.Count <= 0 || i >= t.Count || i >= limit) continue;
    played = true;
    const TrackSample &s = t.Samples[i];
    if (k == 0) {
      act_player_from(s);
      if (s.Fire) FireGroup(1, 1);
      continue;
    }
    // The order matters: the sample's pose is set, the ground follower corrects it, and the shot
    // then reads the result from the object.
    act_pose_from(&t, s);
    TrackActorUpdate(&t, 0);
    if (s.Fire) TrackActorFire(&t);
  }
  e.AllFinished = played ? 0 : 1;
  return played ? 1 : 0;
}
