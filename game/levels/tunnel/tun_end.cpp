// The tunnel's end room: a circular room with a six-armed machine. The
// player drives in, the door shuts, the tunnel behind is torn down, the arms
// unfold and sweep the room with burning beams while five pillars bob and a
// force zone pulls toward the core. Shooting the six targets on the arms
// destroys the machine and opens the portal that ends the level. The
// script runs while TUNEND is drawn.

#include <cmath>
#include <initializer_list>
#include <cstdio>

#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_fx_zone.h"
#include "fe_public.h"
#include "g_math.h"
#include "g_path.h"
#include "g_registry.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "tun_local.h"

// Targets still standing. CreateTunnelEnd sets it back to 6 for a new run and TunnelEndHit counts
// it down; while it is above zero, sweep keeps hurting a player who comes near the core.
int TunnelEndTargetsLeft = 6;
// Guards the one-time step that tears down the tunnel and starts the sweep. It is a global, so it
// outlives a run and must be set again through TunnelEndDraw(nullptr, nullptr).
int TunnelEndArmsPending = 1;

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831853f;
// How far each door half travels. At the 200 units a second used by RoomDoorFrame that takes about
// 2.34 seconds.
constexpr float DOOR_OPEN = 468.00003f;
// The room's vertical axis. Object placement, the beam test, the core damage and the portal's
// reach are all measured from it, so they must move together.
constexpr float CX = 46200.0f, CZ = -1291066.0f;

// One row per arm. The letter builds the names of the beam and target children, turn scales the
// turning speed and gives its sign, phase and frequency shape the in-and-out stroke, and height is
// the world y at which the beam can touch the player.
struct Arm {
  char letter;
  const char *joint, *left, *right;
  float turn, phase, frequency, height;
};
// The row index is shared: row n goes with Beams[n], Targets[n], Markers[n] and Health[n], and its
// parity picks the fold direction. Reordering rows changes all of these at once.
const Arm kArms[6] = {
    {'a', ".../aaa", ".../alt", ".../art", 0.4f, 0.6f, 1.1f, -642.0f},
    {'b', ".../bbb", ".../blt", ".../brt", -0.3f, 0.7f, 1.3f, 51.0f},
    {'c', ".../ccc", ".../clt", ".../crt", -0.2f, 0.8f, 1.5f, 768.0f},
    {'d', ".../ddd", ".../dlt", ".../drt", -0.55f, 0.45f, 1.0f, 1400.0f},
    {'e', ".../eee", ".../elt", ".../ert", 0.6f, 0.4f, 0.9f, 2190.0f},
    {'f', ".../fff", ".../flt", ".../frt", 0.45f, 0.55f, 1.2f, 3000.0f},
};

// Beam keys of the screen flash while a beam touches the vehicle.
const float kBeamColours[] = {0, 0, 0, 0.8f, 0.2f, 0.2f, 1.0f, 0.5f, 0.2f, 0.2f, 1.0f, 0};
const float kBeamTimes[] = {0, 0.3f, 1.0f, -1};

// Takes off one turn at most, which is enough because the callers add small steps. The result lies
// within a full turn either side of zero, so one direction can have two values; 6.2 + 0.2 becomes
// about 0.117.
float wrap(float a) {
  if (a > TWO_PI) a -= TWO_PI;
  if (a < -TWO_PI) a += TWO_PI;
  return a;
}

const float *player() { return PlayerState.Position; }

void set_fog(const float colour[4], float end) {
  if (!HazeFog) return;
  RX_fog_set_color(HazeFog, colour);
  RX_fog_set_end(HazeFog, end);
}

// Arms a, c and e turn one way, b, d and f the other.
bool forward_arm(int n) { return n % 2 == 0; }

// The room darkens over the first half second after the entry.
void darken(float e) {
  const LevelRecord &l = LevelTable[1];
  const float *a = l.Fog[0].Color, *k = l.Fog[2].Color;
  float colour[4];
  // The caller passes e below 0.5, so 2e runs from 0 to 1; at e = 0.25 the fog is halfway between
  // entries 0 and 2 of the level's fog table.
  for (int c = 0; c < 4; c++) colour[c] = a[c] + 2.0f * e * (k[c] - a[c]);
  set_fog(colour, l.Fog[0].Range + 2.0f * e * (l.Fog[2].Range - l.Fog[0].Range));
  if (!SunLight) return;
  static const float dark[3] = {0.07f, 0.12f, 0.2f};
  float ambient[4] = {0, 0, 0, 1};
  // The blend starts from the ambient the light holds now, which the previous frame has already
  // moved, so these steps compound, while the fog above is worked out afresh from the table.
  RX_lsr_inq_ambient(SunLight, ambient);
  for (int c = 0; c < 3; c++) ambient[c] += 2.0f * e * (dark[c] - ambient[c]);
  RX_lsr_set_ambient(SunLight, ambient);
}

// Sets absolute angles, so it can be called each frame with the current point of the ramp. The
// joint, beam, target and one side piece follow a, mirrored for odd arms; the other side piece is
// held at 0.21 until the fight stage of TunnelEndDraw swings it.
void fold_arms(RX_OBI *obi, float a) {
  for (int n = 0; n < 6; n++) {
    const Arm &arm = kArms[n];
    const float v = forward_arm(n) ? a : -a;
    SetJointAngle(obi, arm.joint, v);
    char name[16];
    std::snprintf(name, sizeof name, ".../%cbeam", arm.letter);
    SetJointAngle(obi, name, v);
    std::snprintf(name, sizeof name, ".../%ctarget", arm.letter);
    SetJointAngle(obi, name, v);
    if (forward_arm(n)) {
      SetJointAngle(obi, arm.right, 0.21f);
      SetJointAngle(obi, arm.left, a);
    } else {
      SetJointAngle(obi, arm.left, -0.21f);
      SetJointAngle(obi, arm.right, -a);
    }
  }
}

void room_entry(RX_OBI *obi, TunnelEndState *s) {
  // Set before anything that can return early: a nonzero RoomTime is what stops TunnelEndDraw from
  // calling this again on the next frame.
  s->RoomTime = GameClock;
  PlaySoundOn("EOL0", PlayerState.Vehicle, 8);
  int v = LoopSoundOn("EOL", obi, 2);
  if (v >= 0) SetVoiceRange(v, 100000.0f);
  RX_OBI *room = nullptr;
  if (RX_obi_inq_by_name("TUNENDRM", &room) != 0 || !room) return;
  DoorRecord *d = static_cast<DoorRecord *>(NewGameStateRecord(sizeof(DoorRecord)));
  if (!d) return;
  // RoomDoorFrame takes a zero Start as a door that has not been set going, so the time must be in
  // place before the callback is.
  d->Start = GameClock;
  float at[3];
  RX_obi_inq_position(obi, at);
  d->Voice = LoopSoundAt("DOOR1", at, 8);
  if (d->Voice >= 0) SetVoiceRange(d->Voice, 60000.0f);
  // The record goes on the object before the callback, because RoomDoorFrame does nothing without
  // a valid game state record.
  RX_obi_set_callback_data(room, int(sizeof(DoorRecord)), d);
  RX_obi_set_callback(room, RoomDoorFrame);
}

// Runs one frame of the fight: turns the arms, slides beams and targets along them, tests the
// beams against the player and applies the core's damage. Returns nonzero if some beam touched the
// player.
int sweep(RX_OBI *obi, TunnelEndState *s) {
  const float dt = TunnelFrameTime();
  const float spin = GameClock - s->SpinTime;
  // At OptionDifficulty 1 this is about 1.131 radians a second, and arm a with its 0.4 turns at
  // about 0.45, or 26 degrees a second. A larger OptionDifficulty slows the arms.
  const float step = dt * TWO_PI * 0.1f * 1.8f / OptionDifficulty;
  const float rate = 1.4f / OptionDifficulty;
  int hit = 0;
  for (int n = 0; n < 6; n++) {
    RX_OBI *beam = s->Beams[n];
    if (!beam) continue;
    const Arm &arm = kArms[n];
    const float turn = arm.turn * step;
    AddJointAngle(obi, arm.joint, turn);
    AddJointAngle(obi, arm.left, turn);
    AddJointAngle(obi, arm.right, turn);
    const float r = AddAngle(beam, turn);
    if (s->Targets[n]) AddAngle(s->Targets[n], turn);
    const float angle = r - PI;
    // The stroke runs from -1 to 0. When the sine is 0 it is -0.5: the beam sits 2700 units out,
    // and the same 2700 is the inner radius handed to BeamHitTest.
    const float ext = -(std::sin((spin - arm.phase) * arm.frequency * rate) + 1.0f) / 2.0f;
    s->Extension[n] = ext;
    const float px = std::sin(r) * ext * 5400.0f, pz = std::cos(r) * ext * 5400.0f;
    RX_obi_set_position(beam, px, 0.0f, pz);
    // The target gets the beam's own offset and turn, so it rides with the beam; destroyed ones
    // are null and skipped.
    if (s->Targets[n]) RX_obi_set_position(s->Targets[n], px, 0.0f, pz);
    const float lead = forward_arm(n) ? std::fabs(turn) : -std::fabs(turn);
    // The results are joined with a plain or, so the remaining arms are still tested after a hit
    // and two beams touching at once both do damage.
    hit |= BeamHitTest(-5400.0f * ext, 10000.0f, angle + lead, angle, arm.height, 0, 1000.0f);
  }
  // BeamHitTest lowers SpeedCap on contact; this lifts the cap again on the first frame in which
  // no beam touches.
  if (!hit) PlayerState.SpeedCap = -1.0f;
  if (TunnelEndTargetsLeft > 0) {
    // Horizontal distance to the axis, so height does not help the player. Halfway in, at 1250
    // units, the damage is 750 a second, cut to a whole number per frame: 12 at 60 frames a
    // second. It ends with the last target, as the portal opens on this same axis.
    const float q = FastDistance2(player()[0] - CX, player()[2] - CZ);
    if (q < 2500.0f) DamagePlayer(&PlayerState, int((1.0f - q / 2500.0f) * 1500.0f * dt), nullptr);
  }
  return hit;
}

void set_child_y(RX_OBI *obi, const char *path, float y) {
  if (RX_OBI *c = TunnelChild(obi, path)) RX_obi_set_position_y(c, y);
}

}  // namespace

// The room's state lives inside the actor record's behaviour bytes, with no allocation of its own,
// so it lasts as long as the actor. The assert stops the build if the state outgrows that space.
TunnelEndState *TunnelEndStateOf(ActorRecord *a) {
  static_assert(sizeof(TunnelEndState) <= ACTOR_BEHAVIOUR_BYTES, "the room fits its record");
  return a ? reinterpret_cast<TunnelEndState *>(a->Behaviour.Bytes) : nullptr;
}

// Turns a named child by delta. The 1000000 returned for a missing object or child lies far
// outside what wrap can give, so a caller can tell it from an angle.
float AddJointAngle(RX_OBI *obi, const char *child, float delta) {
  RX_OBI *c = obi ? TunnelChild(obi, child) : nullptr;
  if (!c) return 1000000.0f;
  return AddAngle(c, delta);
}

// Reads the rotation back from the object, so the scene itself holds the running angle and no copy
// can drift from it. The new angle is returned, which sweep uses to place the beam.
float AddAngle(RX_OBI *obi, float delta) {
  if (!obi) return 1000000.0f;
  float r[3] = {};
  RX_obi_inq_rotation(obi, r);
  r[1] = wrap(r[1] + delta);
  RX_obi_set_rotation_y(obi, r[1]);
  return r[1];
}

// Sets the angle outright where AddJointAngle adds to it. A missing child gives -1 and changes
// nothing.
int SetJointAngle(RX_OBI *obi, const char *child, float angle) {
  RX_OBI *c = obi ? TunnelChild(obi, child) : nullptr;
  if (!c) return -1;
  RX_obi_set_rotation_y(c, angle);
  return 0;
}

// Builds the room in a set order: the actor record first, since the pillars, zone, beams and
// markers are kept in its state, then TUNEND, whose children become the beams and targets. Returns
// 0 if the record or TUNEND cannot be made; other missing objects are passed over.
int CreateTunnelEnd() {
  const float y0 = TunnelStartPose[1];
  for (const char *name : {"TUNENDRM", "TUNENDWL"}) {
    RX_OBI *obi = CreateSceneObject(name);
    if (obi) RX_obi_set_position(obi, CX, y0, CZ);
  }
  ActorRecord *a = NewActorRecord();
  if (!a) return 0;
  // The actor's own hit points are nominal: TunnelEndHit takes the damage and counts it against
  // the separate Health of each target.
  a->HitPoints = a->MaxHitPoints = 1;
  a->DamageHook = TunnelEndHit;
  a->Zone = 4;
  TunnelEndState *s = TunnelEndStateOf(a);
  for (int i = 0; i < 5; i++) {
    char name[8];
    // The pillar objects are named 000, 111, 222, 333 and 444.
    std::snprintf(name, sizeof name, "%03d", i * 111);
    RX_OBI *pillar = CreateSceneObject(name);
    if (!pillar) continue;
    RX_obi_set_position(pillar, CX, 1200.0f, CZ);
    AddTagBits(pillar, 0x10000);
    // Pointer and id are kept together so that GameInstanceLive can later check the pair before
    // the pillar is used.
    GameKeepInstance(&s->Pillars[i], &s->PillarIds[i], pillar);
  }
  RX_OBI *end = CreateSceneObject("TUNEND");
  if (!end) {
    // The record has not yet been attached to TUNEND, so it has to be freed here.
    R_free(a);
    return 0;
  }
  RX_obi_set_position(end, CX, 1474.0f, CZ);
  // A call without an object only sets TunnelEndArmsPending again, so that a second run of the
  // level gets its teardown too.
  TunnelEndDraw(nullptr, nullptr);
  RX_obi_set_user_data(end, ACTOR_RECORD_SIZE, a);
  RX_obi_set_draw_callback(end, TunnelEndDraw);
  // The same rate and step that TunnelEndHit's formulas give with no target gone.
  s->WaveRate = 1.0f;
  s->WaveStep = 0.3f;
  AddTagBits(TunnelChild(end, ".../not"), 0x10000);
  const float f = OptionDifficulty;
  const float centre[3] = {CX, 1700.0f, CZ};
  RX_OBI *zone = ForceZoneCreateCylinder(centre, -8300.0f, 11700.0f, 10000.0f, 2.5f / f, 0, 1);
  if (zone) {
    ForceZoneSetCylinder(zone, 7000.0f, 2.5f / f, 2.5f / f, 0.0f, 0.0f);
    GameKeepInstance(&s->PullZone, &s->PullZoneId, zone);
  }
  static const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  for (int n = 0; n < 6; n++) {
    char name[24];
    std::snprintf(name, sizeof name, ".../%cbeam", kArms[n].letter);
    s->Beams[n] = TunnelChild(end, name);
    AddTagBits(s->Beams[n], 0x10000);
    s->Extension[n] = -float(n) / 5.0f;
    // Markers use the odd numbers: arm 0 takes TUNEND/11 and arm 5 takes TUNEND/21. If the
    // material is not found the marker stays unset, and TunnelEndHit allows for that.
    std::snprintf(name, sizeof name, "TUNEND/%d", 2 * n + 11);
    RX_Mtl *m = nullptr;
    if (RX_mtl_inq_by_name(name, &m) == 0 && m)
      GameKeepInstance(&s->Markers[n], &s->MarkerIds[n],
                       HudMarkerCreate(m, white, black, nullptr, 3.0f));
    std::snprintf(name, sizeof name, ".../%ctarget", kArms[n].letter);
    s->Targets[n] = TunnelChild(end, name);
    // Must match the 2000 that TunnelEndHit divides by when it sets the marker.
    s->Health[n] = 2000;
  }
  TunnelEndTargetsLeft = 6;
  AddTagBits(TunnelChild(end, ".../source"), 0x10000);
  if (RX_OBI *spot = CreateSceneObject("SPOT2")) {
    RX_obi_set_position(spot, CX, 3224.0f, CZ);
    RX_obi_set_draw_callback(spot, SpotFollow);
    AddTagBits(spot, 0x10000);
  }
  return 1;
}

// Moves the pillars on a sine between -1300 and 4700, each WaveStep seconds behind the one before;
// at the starting step of 0.3 the fifth runs 1.2 seconds after the first. Pillars no longer live
// are skipped.
int WaveUpdate(TunnelEndState *s) {
  for (int i = 0; i < 5; i++) {
    RX_OBI *pillar = GameInstanceLive(s->Pillars[i], s->PillarIds[i]);
    if (!pillar) continue;
    const float t = GameClock - s->SpinTime - float(i) * s->WaveStep;
    RX_obi_set_position_y(pillar, 3000.0f * std::sin(t * s->WaveRate) + 1700.0f);
  }
  return 0;
}

// A staged script driven by how far the player has gone toward negative z: entry, arms, barrels,
// fight. A zero time means the stage has not begun, and once set it is not cleared here, so
// driving back does not undo a stage.
int TunnelEndDraw(RX_OBI *obi, void *data) {
  if (!obi) {
    TunnelEndArmsPending = 1;
    return 0;
  }
  if (BehaviourFreeze || !IsActorRecord(data)) return 0;
  TunnelEndState *s = TunnelEndStateOf(static_cast<ActorRecord *>(data));
  const float z = player()[2], now = GameClock;
  if (z < -1273070.0f && s->RoomTime == 0.0f) room_entry(obi, s);
  if (s->RoomTime != 0.0f && now - s->RoomTime < 0.5f) darken(now - s->RoomTime);
  if (z < -1276090.0f && s->ArmsTime == 0.0f) s->ArmsTime = now;
  if (s->ArmsTime != 0.0f) {
    if (now - s->ArmsTime < 2.0f) {
      // The angle runs from 0.21 to -0.21 over these two seconds.
      fold_arms(obi, 0.21f - 0.21f * (now - s->ArmsTime));
      PlayerState.ViewFactor = 1.8f;
    }
    WaveUpdate(s);
  }
  if (z < -1284036.0f && s->FightTime == 0.0f) s->FightTime = now;
  if (s->FightTime != 0.0f) {
    const float f = now - s->FightTime;
    if (f < 2.0f) {
      // The same ramp as the arms, now for the side pieces that fold_arms held at 0.21, so both
      // sides end at the mirrored angle.
      const float d = 0.21f - 0.21f * f;
      for (int n = 0; n < 6; n++)
        if (forward_arm(n)) SetJointAngle(obi, kArms[n].right, d);
        else SetJointAngle(obi, kArms[n].left, -d);
    } else {
      if (TunnelEndArmsPending) {
        TunnelEndArmsPending = 0;
        TearDownTunnel();
        // Must be set before the first sweep below, which measures the beams' stroke from it;
        // WaveUpdate times the pillars from it as well.
        s->SpinTime = now;
        // From here on TunnelEndHit accepts damage; earlier shots at the targets do nothing.
        s->RoomStarted = 1;
        if (RX_OBI *shield = TunnelChild(obi, ".../not")) RX_obi_set_user_tag(shield, 0);
        PlayMenuSound("HIN011");
      }
      sweep(obi, s);
    }
  }
  if (z < -1276819.0f && !s->BarrelsRolled) {
    RollBarrels();
    s->BarrelsRolled = 1;
  }
  return 0;
}

// Tests the player against a wedge around the room's axis: within 300 units of the height, between
// the two radii, and within 0.2 radians of the angle, or 0.4 when pushing. A hit applies its
// effects here and returns 1.
int BeamHitTest(float rmin, float rmax, float angle, float previous, float height, int push,
                float damage) {
  const float *p = player();
  if (std::fabs(height - p[1]) > 300.0f) return 0;
  const float dx = p[0] - CX, dz = p[2] - CZ;
  const float d = FastDistance2(dx, dz);
  if (d < rmin || d > rmax) return 0;
  if (std::fabs(AngleDelta(angle, std::atan2(dz, dx))) > (push ? 0.4f : 0.2f)) return 0;
  if (push) {
    // The throw grows with the angle swept since the previous one: 0.02 radians gives a speed of
    // 4.
    const float v = std::fabs(previous - angle) * 200.0f;
    PlayerState.Velocity[0] = std::cos(angle) * v;
    PlayerState.Velocity[1] = 0.0f;
    PlayerState.Velocity[2] = v * std::sin(angle);
    PlayerState.Damping[1] = PlayerState.Damping[2] = 0.1f;
    if (damage != 0.0f) DamagePlayer(&PlayerState, int(damage), nullptr);
    int voice = PlaySoundOn("CRASH00", PlayerState.Vehicle, 5);
    if (voice >= 0) SetVoiceFrequency(voice, 44100.0f);
    return 1;
  }
  FlashCurveSetColours(kBeamColours);
  FlashCurveSetTimes(kBeamTimes);
  FlashCurveActive(1);
  PlayerState.SpeedCap = 10.0f;
  // Here damage is a rate per second, scaled by the frame time, while the push branch above deals
  // it whole. A rate of 1000 at 60 frames a second takes 16 a frame.
  if (damage != 0.0f) DamagePlayer(&PlayerState, int(TunnelFrameTime() * damage), nullptr);
  PlaySoundOn("IN", PlayerState.Vehicle, 5);
  return 1;
}

int TunnelEndHit(RX_OBI *, CollisionClass *, void *record, SegmentHit *hit, int damage, RX_OBI *) {
  if (!IsActorRecord(record) || !hit) return 0;
  TunnelEndState *s = TunnelEndStateOf(static_cast<ActorRecord *>(record));
  RX_OBI *part = hit->Part ? hit->Part : hit->Object;
  // The null check matters for the search below: a destroyed target leaves a null in Targets, and
  // a null part would match it.
  if (!s->RoomStarted || !part) return 0;
  int n = 0;
  while (n < 6 && s->Targets[n] != part) n++;
  if (n == 6) return 0;
  s->Health[n] -= damage;
  RX_OBI *marker = GameInstanceLive(s->Markers[n], s->MarkerIds[n]);
  if (s->Health[n] > 0) {
    // The marker value climbs from 1 at full health toward 28; at 1000 health left it is 14.5.
    if (marker) HudMarkerSet(marker, 1.0f + 27.0f * (1.0f - float(s->Health[n]) / 2000.0f));
    return 0;
  }
  const float f = OptionDifficulty;
  const int left = --TunnelEndTargetsLeft;
  if (marker) HudMarkerRemove(marker);
  if (s->Beams[n]) ExplodeObject(s->Beams[n], 5, 10, 1, 0);
  ExplodeObject(s->Targets[n], 5, 10, 1, 0);
  // Cleared so that sweep leaves this arm's beam and target alone and later hits cannot match the
  // slot again.
  s->Beams[n] = s->Targets[n] = s->Markers[n] = nullptr;
  AddScore(int(10000.0f / f));
  CountKill(CurrentLevel, "TARGET");
  // The share of targets destroyed, which drives the pull and the wave. With three gone it is 0.5:
  // the zone's second strength becomes 4.25 / f, the wave rate 3 and its step 0.17.
  const float gone = 1.0f - float(left) / 6.0f;
  if (left > 0) {
    if (RX_OBI *zone = GameInstanceLive(s->PullZone, s->PullZoneId))
      ForceZoneSetCylinder(zone, 7000.0f, 2.5f / f, 2.5f / f + (6.0f / f - 2.5f / f) * gone, 0.0f,
                           0.0f);
  }
  // The wave quickens with every target gone, from rate 1 to 5.
  s->WaveRate = gone * 4.0f + 1.0f;
  s->WaveStep = 0.3f - 0.26f * gone;
  const float L = float(left);
  const float ambient[4] = {0.05f * L * 0.35f, 0.05f * L * 0.6f, 0.05f * L, 1.0f};
  if (SunLight) RX_lsr_set_ambient(SunLight, ambient);
  // The fog closes in as targets fall. With three left u is 5, v is 0.3 and w is 0.21, giving a
  // colour of 0.105, 0.126, 0.21 and an end at 16450; with none left the end is 9400.
  const float u = (6.0f - L) * 10.0f / 6.0f, v = 0.05f * u + 0.05f;
  const float w = (1.0f - 0.1f * (6.0f - L)) * v;
  const float fog[4] = {0.35f * v, 0.6f * w, w, 1.0f};
  set_fog(fog, (1.0f - 0.1f * (6.0f - L)) * 23500.0f);
  if (left > 0) return 0;
  for (int i = 0; i < 5; i++) {
    if (RX_OBI *pillar = GameInstanceLive(s->Pillars[i], s->PillarIds[i]))
      ExplodeObject(pillar, 3, 6, 1, 0);
    s->Pillars[i] = nullptr;
    s->PillarIds[i] = 0;
  }
  if (RX_OBI *portal = CreateSceneObject("PORTALS")) {
    RX_obi_set_position(portal, CX, 1700.0f, CZ);
    auto *p = static_cast<PortalRecord *>(NewGameStateRecord(sizeof(PortalRecord)));
    if (p) {
      RX_obi_set_callback_data(portal, int(sizeof(PortalRecord)), p);
      RX_obi_set_callback(portal, PortalFrame);
    }
    AddTagBits(portal, 0x10000);
  }
  AddScore(int(150000.0f / f));
  CountKill(CurrentLevel, "PILLARS");
  return 0;
}

// Removes the segments still live and clears their slots, so no stale pointer remains. The entry
// room goes too, and with it the door callback; TUNENDWL stays as the surrounding wall object.
int TearDownTunnel() {
  for (int s = 0; s < TUNNEL_SEGMENTS; s++) {
    if (RX_OBI *seg = GameInstanceLive(TunnelSegments[s], TunnelSegmentIds[s])) RemoveObject(seg);
    TunnelSegments[s] = nullptr;
    TunnelSegmentIds[s] = 0;
  }
  RX_OBI *room = nullptr;
  if (RX_obi_inq_by_name("TUNENDRM", &room) == 0 && room) RemoveObject(room);
  return 1;
}

int RollBarrels() {
  static const float at[3][3] = {
      {46815, 207, -1276919}, {45340, 325, -1276000}, {46449, 1951, -1275000}};
  for (const float *p : at) {
    RX_OBI *barrel = CreateSceneObject("BAREL");
    if (!barrel) continue;
    RX_obi_set_position(barrel, p[0], p[1], p[2]);
    RX_obi_set_callback(barrel, BarrelFrame);
  }
  return 1;
}

// Carries the barrel 3850 units a second down the room while it sinks and tumbles. The one
// starting at -1276919 needs about 3.4 seconds to reach the line where it explodes.
int BarrelFrame(RX_OBI *obi, void *) {
  if (!obi) return 0;
  const float dt = TunnelFrameTime();
  float p[3], r[3];
  RX_obi_inq_position(obi, p);
  RX_obi_inq_rotation(obi, r);
  p[2] -= 3850.0f * dt;
  p[1] -= 200.0f * dt;
  RX_obi_set_position(obi, p[0], p[1], p[2]);
  RX_obi_set_rotation(obi, r[0] + dt, r[1], r[2] + 1.5f * dt);
  if (p[2] < -1290052.0f) {
    SpawnAnimExplosionNamed(p, 500.0f, "EXP09");
    // Comes last, since the object must not be used once it is removed.
    RemoveObject(obi);
  }
  return 0;
}

int SpotFollow(RX_OBI *obi, void *) {
  if (!obi) return 0;
  float p[3];
  RX_obi_inq_position(obi, p);
  // Yaw alone, from the horizontal offset between player and spot; differences in height do not
  // tilt it.
  RX_obi_set_rotation(obi, 0.0f, std::atan2(p[0] - player()[0], p[2] - player()[2]), 0.0f);
  return 0;
}

int PortalFrame(RX_OBI *obi, void *data) {
  if (!obi || BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  PortalRecord *p = static_cast<PortalRecord *>(data);
  // A zero Start marks a portal that has not run yet, so its growth is timed from its first frame.
  if (p->Start == 0.0f) p->Start = GameClock;
  const float t = GameClock - p->Start;
  RX_obi_set_scale(obi, 4.0f * t, 4.0f * t, 4.0f * t);
  const float *v = player();
  // The reach grows with the portal at 2100 units a second; after 2 seconds a player within 4200
  // units of its centre ends the level. After 5 seconds the level ends wherever the player is.
  if (2100.0f * t > FastDistance3(v[0] - CX, v[1] - 1700.0f, v[2] - CZ)) {
    p->Reached = GameClock;
    EndOfLevelReached = 1;
  }
  if (t > 5.0f) EndOfLevelReached = 1;
  return 0;
}

int RoomDoorFrame(RX_OBI *obi, void *data) {
  if (!obi || !IsGameStateRecord(data)) return 0;
  DoorRecord *d = static_cast<DoorRecord *>(data);
  if (d->Start == 0.0f) return 0;
  float o = (GameClock - d->Start) * 200.0f;
  if (o >= DOOR_OPEN) {
    o = DOOR_OPEN;
    if (!d->Mode) {  // the first time at the top
      // The offset stays at its limit on later frames, so Mode is what keeps the loop's stop and
      // the end sounds from repeating.
      d->Mode = 1;
      if (d->Voice >= 0) StopVoice(d->Voice);
      d->Voice = -1;
      for (int i = 0; i < 2; i++) {
        int v = PlaySoundOn("DOOR_END", PlayerState.Vehicle, 8);
        if (v >= 0) SetVoiceRange(v, 60000.0f);
      }
    }
  }
  // The halves move by equal and opposite amounts, and are set again each frame from the clock, so
  // a slow frame cannot leave them apart.
  set_child_y(obi, ".../dndoor", o);
  set_child_y(obi, ".../updoor", -o);
  return 0;
}
