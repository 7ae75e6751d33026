// The contact step of the vehicle's movement: the level's ground and box,
// four side probes that push the vehicle out of what it ran into, the
// optional no-tunnelling check, and the turn back into the level after
// touching its box.

#include <algorithm>
#include <cmath>

#include "fe_fx_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_player.h"
#include "levels/canyon/canyon_public.h"
#include "levels/prairie/prairie_public.h"
#include "g_player_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_geo_public.h"
#include "rx_math_public.h"
#include "svc_public.h"

namespace {

// Half the length of the long probes: MovePlayer puts one point this far ahead of the vehicle and
// one as far behind.
constexpr float PROBE_REACH = 300.0f;
constexpr float PROBE_DROP = 10.0f;
constexpr float PROBE_SIDE = 50.0f;
constexpr float RECENT_CONTACT = 0.2f;
// Bound on the sine of the angle between probe and wall. 0.65 is about 40 degrees: up to that the
// vehicle scrapes along, above it the contact counts as a crash.
constexpr float GLANCING = 0.65f;
constexpr float FRICTION_SOUND_GAP = 1.4f;
constexpr float CRASH_SOUND_GAP = 0.1f;
// Radians per call of TurnBackStep, not scaled by elapsed time.
constexpr float TURN_STEP = 0.03f;
constexpr float TURN_PAUSE = 1.2f;
constexpr float TURN_LONGEST = 2.0f;

// Class flag bits that PlayerProbe tests. In a single-player game a class with both the harm and
// the destroyed bit takes the destroyed path.
constexpr uint32_t CLASS_SWITCHABLE = 0x100000;
constexpr uint32_t CLASS_HARMS_PLAYER = 0x20000;
constexpr uint32_t CLASS_DESTROYED_BY_PLAYER = 0x200000;
constexpr uint32_t CLASS_NET_HIT = 0x400000;

// The time stamps start far in the past, so that at clock 0 no contact counts as recent and
// neither the sound gaps nor the turn pause hold anything back.
float g_last_contact = -1e9f;
float g_last_friction = -1e9f;
float g_last_crash = -1e9f;
float g_turn_start;
int g_turning;  // a turn has made its first step
float g_turn_end = -1e9f;

float dot3(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The level box with the height limit: levels without ground of their own.
int box_and_ceiling(const float *, const float *) {
  // The box limits x and z only, so the ceiling is applied here. The 0 returned means no ground
  // contact, which leaves the crash sound enabled.
  ClampToLevelBounds();
  LevelRecord *l = PlayerLevel();
  if (l) PlayerState.Position[1] = std::min(PlayerState.Position[1], l->Max[1]);
  return 0;
}

// Levels whose ground step is skipped while the vehicle is inside solid
// ground (zone 4): Prairie and Canyon.
constexpr int kGroundSkipsZone4[7] = {1, 0, 1, 0, 0, 0, 0};

// The matrix holds its axes in elements 0, 4 and 8 onwards and its translation in 12 to 14.
void to_world_point(const float *m, const float *p, float *out) {
  for (int k = 0; k < 3; k++) out[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
}

// The wall's plane: through the contact triangle in world terms, or normal
// to the probe through the contact point.
void contact_plane(const SegmentHit &hit, const float *start, const float *end, float *plane) {
  // The triangle's corners are turned to world terms with the matrix of the part that was hit, or
  // of the whole object when no part is given.
  RX_OBI *owner = hit.Part ? hit.Part : hit.Object;
  if (hit.Cell && owner) {
    float m[16], w[3][3];
    if (RX_obi_inq_matrix_world(owner, m) == 0) {
      for (int i = 0; i < 3; i++) to_world_point(m, hit.Cell->v[i], w[i]);
      if (RX_plane_from_points(plane, w[0], w[1], w[2]) == 0) return;
    }
  }
  // Fallback when there is no triangle, no matrix or no plane through the corners: the normal
  // points back towards the probe's start, and plane[3] makes the distance at the contact point
  // zero.
  float n[3] = {start[0] - end[0], start[1] - end[1], start[2] - end[2]};
  float len = std::sqrt(dot3(n, n));
  if (len > 0.0f)
    for (float &c : n) c /= len;
  plane[0] = n[0];
  plane[1] = n[1];
  plane[2] = n[2];
  plane[3] = -dot3(n, hit.Point);
}

// Heading of the contact rounded to a quarter turn, for the force effects. An offset of x 10, z 3
// gives PI / 2; equal offsets go by x.
float quarter_heading(const float *point) {
  float dx = point[0] - PlayerState.Position[0];
  float dz = point[2] - PlayerState.Position[2];
  if (std::fabs(dz) > std::fabs(dx)) return dz > 0.0f ? 0.0f : PLAYER_PI;
  return dx > 0.0f ? PLAYER_PI / 2.0f : 3.0f * PLAYER_PI / 2.0f;
}

// The sign is the direction in which yaw must change to reach the heading; TurnBackStep drops the
// turn when the remaining angle has the other sign.
void turn_back(float heading, int sign) {
  PlayerState.TurnBackHeading = heading;
  PlayerState.TurnBackSign = sign;
}

// The stamp starts the pause during which TurnBackStep ignores a newly requested heading.
void end_turn() {
  PlayerState.TurnBackHeading = PLAYER_NO_TURN_BACK;
  g_turn_end = GameClock;
  g_turning = 0;
}

// Pushes the vehicle out along the wall's normal, then picks scrape or crash from the angle of the
// probe. The plane must have a unit normal, since distances are read straight from it.
void contact_response(const float *start, const float *end, const float *plane, float heading,
                      int ground) {
  PlayerStateRecord &s = PlayerState;
  g_last_contact = GameClock;
  float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  float len = std::sqrt(dot3(dir, dir));
  if (len > 0.0f)
    for (float &c : dir) c /= len;
  float sn = dot3(dir, plane);
  // The probe's end that lies behind the plane sets the depth: the end point when the probe runs
  // against the normal, else the start. An end 20 behind gives 21, which leaves it 1 in front.
  float depth = std::fabs(dot3(plane, sn <= 0.0f ? end : start) + plane[3]) + 1.0f;
  for (int k = 0; k < 3; k++) s.Position[k] += plane[k] * depth;
  // Share of full impact, capped at 1: a forward speed of 50 either way gives 0.5. It scales the
  // force gain and the crash sound.
  float strength = std::min(std::fabs(s.ForwardSpeed), 100.0f) / 100.0f;
  RX_OBI *vehicle = PlayerVehicle();
  const bool water = s.Zone == 2;
  if (std::fabs(sn) <= GLANCING) {
    ForceEffectStart(4);
    ForceEffectGain(4, strength * 0.7f);
    ForceEffectDirection(4, heading);
    if (GameClock - g_last_friction >= FRICTION_SOUND_GAP) {
      g_last_friction = GameClock;
      PlaySoundOn(water ? "WATCHOC2" : "FRICTION", vehicle, 5);
    }
  } else {
    // Measured after the push, from the vehicle's position to the plane. With q 100 and a level
    // normal along x, the velocity gains 12; the vertical share is half as strong and is held
    // within 30 either way.
    float q = std::fabs(dot3(plane, s.Position) + plane[3]);
    s.Velocity[0] += q * plane[0] * 0.12f;
    s.Velocity[1] = std::clamp(s.Velocity[1] + q * plane[1] * 0.06f, -30.0f, 30.0f);
    s.Velocity[2] += q * plane[2] * 0.12f;
    ForceEffectStart(3);
    ForceEffectGain(3, strength);
    ForceEffectDirection(3, heading);
    // A vehicle that touched ground in this step makes no crash sound, but still gets the bounce
    // and the force effect.
    if (!ground && GameClock - g_last_crash >= CRASH_SOUND_GAP) {
      g_last_crash = GameClock;
      int voice = PlaySoundOn(water ? "WATCHOC2" : "CRASH00", vehicle, 5);
      if (voice >= 0) {
        // Harder hits play at a higher rate. Strength 0.5 gives 18050 plus the random part, and
        // the floor raises any lower sum to 22050.
        SetVoiceFrequency(voice, std::max(strength * 36100.0f + float(RandomInt(8000)), 22050.0f));
        SetVoiceVolume(voice, strength);
      }
    }
  }
  s.FallSpeed = 0.0f;
  ShakeCamera(&s, 0.4f, 0.01f, 0.03f);
}

}  // namespace

// The rows not listed are null, and ClampPlayerForLevel does nothing for them.
PlayerClampFn PlayerClampFns[7] = {PrairieClampPlayer, TunnelClampPlayer, CanyonClampPlayer};
PlayerGroundFn PlayerGroundFns[7] = {PrairieGroundContact, nullptr,         CanyonGroundContact, box_and_ceiling,
                                     box_and_ceiling,  nullptr, box_and_ceiling};

// Works on copies of the probes, because each lift must also raise the other probe. With ground at
// 100, clearance 50 and both probes at 120, the front lifts all by 30; the back then needs
// nothing, so only flag 4 is returned.
int PlayerProbesOverGround(const float *front_in, const float *back_in, float clearance,
                           float top) {
  float front[3] = {front_in[0], front_in[1], front_in[2]};
  float back[3] = {back_in[0], back_in[1], back_in[2]};
  float *probes[2] = {front, back};
  const int bits[2] = {4, 8};
  int flags = 0;
  float ground = 0.0f;
  for (int i = 0; i < 2; i++) {
    float p[3] = {probes[i][0], probes[i][1], probes[i][2]};
    ground = PlaceOnGround(p, 0.0f);
    const float rise = ground + clearance - probes[i][1];
    if (rise > 0.0f) {
      PlayerState.Position[1] += rise;
      front[1] += rise;
      back[1] += rise;
      PlayerState.FallSpeed = 0.0f;
      flags |= bits[i];
    }
  }
  // The ground height here is the one under the back probe, the last one tested.
  if (PlayerState.Position[1] > top && ground < top) PlayerState.Position[1] = top;
  return flags;
}

// Returns 1 only for a contact that should stop the vehicle, and fills plane and heading only
// then; both may be null. A 0 can still have side effects: contact flags, damage, or an object's
// collision response.
int PlayerProbe(const float *start, const float *end, float *plane, float *heading) {
  PlayerStateRecord &s = PlayerState;
  SegmentHit hit{};
  RX_OBI *vehicle = PlayerVehicle();
  CollisionClass *cls = PlayerHooks.CollisionTest(&hit, start, end, vehicle, 0, 1, 1);
  if (!hit.HitFlag && !cls) return 0;
  s.ContactFlags |= PLAYER_CONTACT_ANY;
  RX_OBI *obj = hit.Object;
  if (cls) {
    s.ContactFlags |= PLAYER_CONTACT_ANY | PLAYER_CONTACT_OBJECT;
    s.LastContact = hit;
    // Without class bit 0 the part that was hit, not the whole object, is what gets tested and
    // damaged.
    if (!(cls->Flags & 0x1) && hit.Part) obj = hit.Part;
    if (cls->Flags & CLASS_SWITCHABLE) {
      int state = 0, tag = 0;
      RX_obi_inq_state(obj, &state);
      RX_obi_inq_user_tag(obj, &tag);
      // Something switched off or tagged not solid is passed through, though the contact flags and
      // LastContact stay set.
      if (!state || (tag & GAME_TAG_NOT_SOLID)) return 0;
    }
    if (cls->Flags & (CLASS_HARMS_PLAYER | CLASS_DESTROYED_BY_PLAYER)) {
      ActorRecord *rec = ActorRecordOf(obj);
      int damage = rec ? rec->Damage : 0;
      if (!NetGameActive) {
        // An object that only harms the player does its damage and lets the vehicle pass.
        if (!(cls->Flags & CLASS_DESTROYED_BY_PLAYER)) {
          DamagePlayer(&s, damage, obj);
          CollisionApply(obj, cls, &hit, vehicle);
          return 0;
        }
        // A result of 1 lets the vehicle pass through; with any other result the object is treated
        // as a wall below.
        if (CollisionDamage(cls, obj, &hit, rec, 10000, vehicle) == 1) {
          CollisionApply(obj, cls, &hit, vehicle);
          return 0;
        }
      } else if (cls->Flags & CLASS_NET_HIT) {
        // In a network game the hit is reported and the object still stops the vehicle.
        DamagePlayer(&s, damage, obj);
        CollideHooks.NetReportHit(obj, damage);
      }
    }
  }
  if (plane) contact_plane(hit, start, end, plane);
  if (heading) *heading = quarter_heading(hit.Point);
  return 1;
}

// Holds x and z inside the level's box and requests a turn away from the side touched. In a corner
// the later test overwrites the earlier request.
int ClampToLevelBounds() {
  LevelRecord *l = PlayerLevel();
  if (!l) return 0;
  float *p = PlayerState.Position;
  float yaw = PlayerState.Orientation[1];
  if (p[2] > l->Max[2]) {
    p[2] = l->Max[2];
    // Yaw 3.1415 faces straight out of this side. From 3.0 the delta is 0.1415, so yaw falls to
    // 1.37075, which is 0.2 past parallel to the side. From yaw 0, already facing inwards, the
    // sign does not fit and TurnBackStep ends the turn at once.
    if (AngleDelta(yaw, 3.1415f) >= 0.0f) turn_back(1.37075f, -1);
    else turn_back(-1.37075f, 1);
  }
  if (p[0] > l->Max[0]) {
    p[0] = l->Max[0];
    if (AngleDelta(yaw, -1.57075f) >= 0.0f) turn_back(-3.3415f, -1);
    else turn_back(0.2f, 1);
  } else if (p[0] < l->Min[0]) {
    p[0] = l->Min[0];
    if (AngleDelta(yaw, 1.57075f) >= 0.0f) turn_back(-0.2f, -1);
    else turn_back(-2.9415f, 1);
  }
  if (p[2] < l->Min[2]) {
    p[2] = l->Min[2];
    if (AngleDelta(yaw, 0.0f) >= 0.0f) turn_back(-1.77075f, -1);
    else turn_back(1.77075f, 1);
  }
  return 0;
}

// Turns the vehicle one step towards the requested heading; returns 1 when it turned. From yaw
// 3.1415 to 1.37075 takes 59 full steps and a last small one, unless the time limit ends it
// sooner.
int TurnBackStep() {
  PlayerStateRecord &s = PlayerState;
  if (s.TurnBackHeading == PLAYER_NO_TURN_BACK || GameClock - g_turn_end <= TURN_PAUSE) {
    g_turn_start = GameClock;
    g_turning = 0;
    return 0;
  }
  // The 2 s of a turn count from its first step.
  if (!g_turning) {
    g_turning = 1;
    g_turn_start = GameClock;
  }
  float c = AngleDelta(s.Orientation[1], s.TurnBackHeading);
  if (c * float(s.TurnBackSign) < 0.0f) {
    end_turn();
    return 0;
  }
  // The last step is the exact remainder, so yaw does not swing to and fro around the target.
  if (std::fabs(c) < TURN_STEP) {
    s.Orientation[1] += c;
    end_turn();
  } else {
    s.Orientation[1] += c > 0.0f ? TURN_STEP : -TURN_STEP;
    if (GameClock - g_turn_start > TURN_LONGEST) end_turn();
  }
  PlacePlayer();
  return 1;
}

int MovePlayer() {
  PlayerStateRecord &s = PlayerState;
  // Kept because a contact response changes the velocity, while the no-tunnelling check must
  // reverse the one the step began with.
  const float entry_velocity[3] = {s.Velocity[0], s.Velocity[1], s.Velocity[2]};
  const float *fwd = s.Axes + 6;
  float front[3], back[3];
  for (int k = 0; k < 3; k++) {
    front[k] = s.Position[k] + fwd[k] * PROBE_REACH;
    back[k] = s.Position[k] - fwd[k] * PROBE_REACH;
  }
  front[1] -= PROBE_DROP;
  back[1] -= PROBE_DROP;
  // Cleared before the ground step, since the ground function and the probes only add their bits.
  s.ContactFlags = 0;
  int level = CurrentLevel;
  int ground = 0;
  if (level >= 0 && level < 7 && PlayerGroundFns[level] &&
      !(kGroundSkipsZone4[level] && s.Zone == 4))
    ground = PlayerGroundFns[level](front, back);
  s.ContactFlags |= ground;
  PlacePlayer();

  float r[3], u[3];
  for (int k = 0; k < 3; k++) {
    r[k] = s.Axes[k] * PROBE_SIDE;
    u[k] = s.Axes[3 + k] * PROBE_SIDE;
  }
  float probes[4][2][3];
  int count;
  for (int k = 0; k < 3; k++) {
    // For 0.2 s after a contact four probes run: across the nose and along the top, lower left and
    // right. Otherwise two do: one long diagonal and the one across the nose. The clock test has
    // the same result for each k, so the set is never mixed.
    if (GameClock - g_last_contact <= RECENT_CONTACT) {
      probes[0][0][k] = front[k] - r[k];
      probes[0][1][k] = front[k] + r[k];
      probes[1][0][k] = front[k] + u[k];
      probes[1][1][k] = back[k] - r[k] - u[k];
      probes[2][0][k] = front[k] - r[k] - u[k];
      probes[2][1][k] = back[k] + r[k] - u[k];
      probes[3][0][k] = front[k] + r[k] - u[k];
      probes[3][1][k] = back[k] + u[k];
      count = 4;
    } else {
      probes[0][0][k] = front[k] + r[k] + u[k];
      probes[0][1][k] = back[k] - r[k] - u[k];
      probes[1][0][k] = front[k] - r[k];
      probes[1][1][k] = front[k] + r[k];
      count = 2;
    }
  }
  // The first solid hit ends the loop, so the vehicle is pushed out of one wall per step. The
  // order of the probes therefore decides which wall counts.
  for (int i = 0; i < count; i++) {
    float plane[4], heading = 0.0f;
    if (PlayerProbe(probes[i][0], probes[i][1], plane, &heading)) {
      contact_response(probes[i][0], probes[i][1], plane, heading, ground);
      break;
    }
  }
  // Runs after the push, so it also catches a push through something. It takes back the whole move
  // and replaces the velocity the contact response left.
  if (NoTunnelling == 1 && PlayerProbe(s.PreviousPose, s.Position, nullptr, nullptr)) {
    for (int k = 0; k < 3; k++) {
      s.Position[k] = s.PreviousPose[k];
      s.Velocity[k] = -entry_velocity[k];
    }
    s.Velocity[1] = std::clamp(s.Velocity[1], -30.0f, 30.0f);
  }
  return PlacePlayer();
}

int ClampPlayerForLevel() {
  const int level = CurrentLevel;
  if (level < 0 || level >= 7 || !PlayerClampFns[level]) return 0;
  return PlayerClampFns[level]();
}

int UpdatePlayerMotion() {
  PlacePlayer();
  PlayerState.ContactFlags = 0;
  // With input kind 1 only the level's clamp runs: no ground step, wall probes or no-tunnelling
  // check.
  if (InputKind != 1) return MovePlayer();
  ClampPlayerForLevel();
  return 0;
}

// A stamp left from a later clock would make the elapsed time negative, so a contact would seem
// recent and turns would stay paused.
void PlayerContactTestReset() {
  g_last_contact = g_last_friction = g_last_crash = -1e9f;
  g_turn_start = 0.0f;
  g_turn_end = -1e9f;
  g_turning = 0;
}
