// The tunnel's machinery: the two-stage door, the gears, the crushers and
// the fans. Gears and crushers move at draw time only (out of sight they
// stand still); the door and the fans run every frame.

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "fe_public.h"
#include "g_math.h"
#include "game_public.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "tun_local.h"

// Moves the tunnel's machines through callbacks that get the object and, except for the crushers,
// a record with its state. Door and crusher positions are computed from GameClock, while gears and
// fan blades add to their current rotation. The crushers and fans also act on the player through
// the shared PlayerState: a crusher caps the speed and does damage, and a fan adds to the external
// velocity. The times here and below limit how often the crusher sounds repeat.
float CrusherSoundTime[4];
// Far in the past, so the first crush always passes the three-second test and cracks at once.
float CrusherCrackTime = -1e9f;

namespace {

// Offset of each door half when open; 0 is shut. Closing at 50/3 a second takes about 28 seconds,
// opening at 100 a second about 4.7.
constexpr float DOOR_OPEN = 468.00003f;

void door_halves(RX_OBI *obi, float o) {
  RX_OBI *c = nullptr;
  if (RX_obi_find_child(obi, ".../dnd", &c) == 0 && c) RX_obi_set_position_y(c, o);
  c = nullptr;
  if (RX_obi_find_child(obi, ".../upd", &c) == 0 && c) RX_obi_set_position_y(c, -o);
}

int door_loop(const float *at) {
  int v = LoopSoundAt("DOOR1", at, 8);
  if (v >= 0) SetVoiceRange(v, 60000.0f);
  return v;
}

// Ends the loop if one is live and forgets its handle, so it is not stopped twice. The three end
// sounds start together and overlap.
void door_end(DoorRecord *d, const float *at) {
  if (d->Voice >= 0) StopVoice(d->Voice);
  d->Voice = -1;
  for (int i = 0; i < 3; i++) {
    int v = PlaySoundAt("DOOR_END", at, 8);
    if (v >= 0) SetVoiceRange(v, 60000.0f);
  }
}

float frame_time() { return GameClock - PreviousGameClock; }

}  // namespace

// Mode goes from 0 (waiting) to 1 (closing) to 2 (opening) and never back. Start holds the time
// the current move began, 0 when nothing is moving, and -1 once the door has opened for good,
// after which this returns at once.
int TwoStageDoorFrame(RX_OBI *obi, void *data) {
  DoorRecord *d = static_cast<DoorRecord *>(data);
  if (!obi || !d || BehaviourFreeze || d->Start == -1.0f) return 0;
  static const float first[3] = {50404, 650, -212061}, second[3] = {50475, 650, -215330};
  const float z = PlayerState.Position[2];
  if (d->Mode == 0 && z < -210766.0f) {
    d->Mode = 1;
    d->Start = GameClock;
    d->Voice = door_loop(first);
  }
  // Passing the limit opens it again, closed or not.
  if (d->Mode == 1 && z < d->LimitZ) {
    d->Mode = 2;
    // The closing loop may still be sounding if the player passes the limit early; after a full
    // close Voice is already -1.
    if (d->Voice >= 0) StopVoice(d->Voice);
    d->Start = GameClock;
    d->Voice = door_loop(second);
  }
  if (d->Start == 0.0f) return 0;
  if (d->Mode == 1) {
    // Ten seconds into closing this gives 468 - 166.7, about 301.
    float o = DOOR_OPEN - (GameClock - d->Start) * 50.0f / 3.0f;
    if (o < 0.0f) {
      o = 0.0f;
      d->Start = 0.0f;
      door_end(d, first);
    }
    door_halves(obi, o);
  } else if (d->Mode == 2) {
    float o = (GameClock - d->Start) * 100.0f;
    if (o >= DOOR_OPEN) {
      o = DOOR_OPEN;
      d->Start = -1.0f;
      door_end(d, second);
    }
    door_halves(obi, o);
  }
  return 0;
}

int GearDraw(RX_OBI *obi, void *data) {
  GearRecord *g = static_cast<GearRecord *>(data);
  if (!obi || !g || BehaviourFreeze) return 0;
  float r[3];
  RX_obi_inq_rotation(obi, r);
  // The step is added per draw, not per second, so the turning speed follows the frame rate.
  RX_obi_set_rotation(obi, r[0], r[1], r[2] + g->Spin);
  return 0;
}

// Kind 20 picks GEAR20 and any other value GEAR10. Returns null if the instance cannot be made.
RX_OBI *CreateGear(const float *position, const float *rotation, int kind, float width,
                   float depth, float spin) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(kind == 20 ? "GEAR20" : "GEAR10", &obi) != 0 || !obi) return nullptr;
  GearRecord *g = static_cast<GearRecord *>(NewGameStateRecord(sizeof(GearRecord)));
  g->Spin = spin;
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_scale(obi, width, width, depth);
  // GearDraw gets its spin from this record and does nothing without it.
  RX_obi_set_user_data(obi, int(sizeof(GearRecord)), g);
  RX_obi_set_draw_callback(obi, GearDraw);
  if (MainScene) RX_scn_add_object(MainScene, obi);
  LoopSoundOn("GEAR", obi, 2);
  return obi;
}

int CrusherDraw(RX_OBI *obi, void *) {
  if (!obi) return 0;
  char name[RX_NAME_SIZE + 1] = {};
  RX_obi_inq_name(obi, name);
  const bool two = !std::strcmp(name, "CRUSHTWO");
  const int pistons = two ? 2 : 4;
  RX_OBI *overlay = nullptr;
  RX_obi_inq_by_name(two ? "CRUSHTWA" : "CRUSHCOA", &overlay);
  float p[3], r[3];
  RX_obi_inq_position(obi, p);
  RX_obi_inq_rotation(obi, r);
  // Difficulty divides the rate, so it must not be 0. A full stroke takes pi times the difficulty,
  // about 3.1 seconds at 1.
  const float h = r[1], c = 1.0f / OptionDifficulty, t = GameClock;
  PlayerState.SpeedCap = -1.0f;
  static const char *const kPistons[4] = {".../0sm", ".../1sm", ".../2sm", ".../3sm"};
  float height[4];
  for (int i = 0; i < pistons; i++) {
    // Each piston is one radian out of step with its neighbour.
    height[i] = 450.0f * std::sin(2.0f * c * t + float(3 - i));
    RX_OBI *piston = nullptr;
    float now = 0.0f;
    if (RX_obi_find_child(obi, kPistons[i], &piston) == 0 && piston)
      RX_obi_inq_position_y(piston, &now);
    // Turns the piston's place by the crusher's heading. At heading 0, piston 2 lies 1530 along x
    // and 5400 towards negative z.
    const float gx = p[0] + 1530.0f * std::cos(h) - (2200.0f * float(i) + 1000.0f) * std::sin(h);
    const float gz = p[2] - 1530.0f * std::sin(h) - (2200.0f * float(i) + 1000.0f) * std::cos(h);
    // A piston coming down on the vehicle rests on it.
    if (FastDistance2(PlayerState.Position[0] - gx, PlayerState.Position[2] - gz) < 700.0f &&
        now > 160.0f && height[i] < 180.0f) {
      // The piston's last height must be above 160, so one already below the vehicle is not
      // caught. Held at 180 it passes that test again on the next draw, and stays until its stroke
      // rises past 180 or the vehicle leaves.
      height[i] = 180.0f;
      PlayerState.SpeedCap = 10.0f;
    }
    if (height[i] < -400.0f && t - CrusherSoundTime[i] > 2.0f) {
      const float at[3] = {gx, p[1] - 4140.0f, gz};
      int v = PlaySoundAt("PISTON", at, 8);
      if (v >= 0) SetVoiceRange(v, 16000.0f);
      CrusherSoundTime[i] = t;
    }
    for (RX_OBI *owner : {obi, overlay}) {
      RX_OBI *child = nullptr;
      if (owner && RX_obi_find_child(owner, kPistons[i], &child) == 0 && child)
        RX_obi_set_position_y(child, height[i]);
    }
  }
  // An exact compare works because this function sets only -1 or 10. Damage is 500 a second cut to
  // a whole number: a frame of 0.033 seconds gives 16.
  if (PlayerState.SpeedCap == 10.0f) {
    DamagePlayer(&PlayerState, int(frame_time() * 500.0f), nullptr);
    if (t - CrusherCrackTime >= 3.0f) {
      PlaySoundOn("CRACK", PlayerState.Vehicle, 2);
      CrusherCrackTime = t;
    }
  }
  static const char *const kFour[4] = {"CRUSHCON/47", "CRUSHCON/50", "CRUSHCON/53", "CRUSHCON/56"};
  static const char *const kTwo[2] = {"CRUSHTWO/17", "CRUSHTWO/20"};
  for (int i = 0; i < pistons; i++) {
    RX_Mtl *m = nullptr;
    if (RX_mtl_inq_by_name(two ? kTwo[i] : kFour[i], &m) != 0 || !m) continue;
    // Opacity grows as the piston drops: 0 at the top (450), 0.5 midway, 1 at the bottom (-450).
    const float diffuse[4] = {1, 1, 1, 1.0f - (height[i] + 450.0f) / 900.0f};
    RX_mtl_set_diffuse(m, diffuse);
  }
  RX_mtl_define_all();
  return 0;
}

// Splits the bounds, stored as low and high pairs per axis. On false, lo and hi are left unset.
bool TunnelFanBounds(RX_OBI *obi, float lo[3], float hi[3]) {
  float b[6];
  int state = -1;
  if (RX_obi_inq_bound_world(obi, b, &state) != 0 || state != RX_BOUND_VALID) return false;
  for (int k = 0; k < 3; k++) lo[k] = b[2 * k], hi[k] = b[2 * k + 1];
  return true;
}

int FanFrame(RX_OBI *obi, void *data) {
  FanRecord *f = static_cast<FanRecord *>(data);
  if (!obi || !f) return 0;
  const float dt = frame_time();
  if (!BehaviourFreeze && f->Blade) {
    float r[3];
    RX_obi_inq_rotation(f->Blade, r);
    if (f->Kind >= 3) r[0] += dt * 10.0f;
    else r[1] += dt * 8.0f;
    RX_obi_set_rotation(f->Blade, r[0], r[1], r[2]);
  }
  // Takes back this fan's push from the last frame before working out a new one. Several fans can
  // thus add up, and leaving a fan's box removes exactly its share.
  for (int a = 0; a < 3; a++) {
    PlayerState.ExternalVelocity[a] -= f->Push[a];
    f->Push[a] = 0.0f;
  }
  float p[3], r[3], lo[3], hi[3];
  RX_obi_inq_position(obi, p);
  RX_obi_inq_rotation(obi, r);
  const float *v = PlayerState.Position;
  // The cheap distance test comes first, so far fans skip the bounds query.
  if (FastDistance2(v[0] - p[0], v[2] - p[2]) < 20000.0f &&
      TunnelFanBounds(obi, lo, hi) && lo[0] <= v[0] && v[0] <= hi[0] && lo[1] <= v[1] &&
      v[1] <= hi[1] && lo[2] <= v[2] && v[2] <= hi[2]) {
    const float s = f->Strength / OptionDifficulty, h = r[1];
    if (f->Kind == 1) f->Push[1] = -s;
    if (f->Kind == 2) f->Push[1] = s;
    // Kinds 3 and 4 blow along the fan's heading in opposite directions; at heading 0, kind 3
    // pushes towards positive x.
    if (f->Kind == 3) f->Push[0] = s * std::cos(h), f->Push[2] = -s * std::sin(h);
    if (f->Kind == 4) f->Push[0] = -s * std::cos(h), f->Push[2] = s * std::sin(h);
    for (int a = 0; a < 3; a++) PlayerState.ExternalVelocity[a] += f->Push[a];
  }
  const float *push = PlayerState.ExternalVelocity;
  if (!HintFan && (push[0] != 0.0f || push[1] != 0.0f || push[2] != 0.0f)) {
    HintFan = 1;
    PlayMenuSound("HIN007");
  }
  return 0;
}
