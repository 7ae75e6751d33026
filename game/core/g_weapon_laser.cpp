// The laser beam: a tube that grows to its range, holds, and shrinks in
// three timed phases, follows its shooter, and burns what it touches by the
// second.

#include <cmath>

#include "fe_public.h"
#include "g_bank.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_registry.h"
#include "g_weapon_local.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_math_public.h"
#include "svc_public.h"

namespace {

// Fires a laser beam and runs it frame by frame. CreateProjectile fills an actor record and hands
// it to a scene object, whose callback BeamFlight then steps the phases, re-reads the shooter's
// muzzle, takes a length from BeamLength and shortens it through LaserHitTest. The resulting
// length goes into the object's z scale. A hit can remove the beam itself, so the record may be
// used after a hit test only once the object is known to be live.
constexpr float kPi = 3.14159265358979f;
constexpr int kLaserExclude = 0x20000;
constexpr float kDebrisGap = 0.3f;
constexpr int kVoiceTried = -2;  // the sound was asked for and did not play

void along(const float *from, const float *dir, float length, float *to) {
  for (int k = 0; k < 3; k++) to[k] = from[k] + dir[k] * length;
}

}  // namespace

// Lays the laser's block over the record's raw behaviour bytes; the assertion stops the build if
// the block outgrows them. A null record gives null.
LaserBlock *LaserBlockOf(ActorRecord *record) {
  static_assert(sizeof(LaserBlock) <= ACTOR_BEHAVIOUR_BYTES, "the laser block fits the record");
  return record ? reinterpret_cast<LaserBlock *>(record->Behaviour.Bytes) : nullptr;
}

RX_OBI *CreateProjectile(const char *definition, const float *position, const float *orientation,
                         RX_OBI *shooter, const float *offset, int damage, float duration,
                         float range, float scale, int side_probes, int caller_word) {
  if (!definition || !position || !orientation || !WeaponMayFire(shooter)) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) return nullptr;
  r->Damage = damage;
  ActorBeamBlock &b = LaserBlockOf(r)->Beam;
  b.Kind = ACTOR_KIND_LASER_BEAM;
  b.SideProbe = side_probes;
  b.PhaseStart = GameClock;
  b.Range = range;
  b.Scale = scale;
  // The shares 1/8, 1/2 and 3/8 add up to the whole duration: 2 seconds become 0.25, 1.0 and 0.75.
  b.PhaseDuration[0] = duration / 8.0f;
  b.PhaseDuration[1] = duration / 2.0f;
  b.PhaseDuration[2] = 3.0f * duration / 8.0f;
  for (int k = 0; k < 3; k++) {
    b.Position[k] = position[k];
    b.Rotation[k] = orientation[k];
    b.Offset[k] = offset ? offset[k] : 0.0f;
  }
  // The pointer is kept together with an id, so that BeamFlight can tell when this shooter is
  // gone.
  GameKeepInstance(&b.Shooter, &b.ShooterId, shooter);
  b.Flags = caller_word;
  b.Voice = -1;
  // A time far in the past lets the first contact throw debris at once instead of waiting out
  // kDebrisGap.
  LaserBlockOf(r)->LastDebris = -1e6f;
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) {
    // No object carries the record yet, so it has to be freed here.
    R_free(r);
    return nullptr;
  }
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, orientation[0], orientation[1], orientation[2]);
  // The z scale holds the beam's length, so the beam starts with none; BeamFlight sets it every
  // frame it completes.
  RX_obi_set_scale(obi, scale, scale, 0.0f);
  RX_obi_set_callback(obi, BeamFlight);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, r);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

// Length from the time spent in the current phase. With a range of 10000, phase 0 climbs from 0 to
// 500, phase 1 from 0 to 10000, and phase 2 falls from 10000 to 0, so halfway through phase 2 it
// is 5000. A phase outside 0 to 2 gives 0.
float BeamLength(const ActorBeamBlock *b, float now) {
  if (b->Phase < 0 || b->Phase > 2) return 0.0f;
  const float t = now - b->PhaseStart;
  const float d = b->PhaseDuration[b->Phase];
  // Keeps a zero duration out of the divisions below; phase 1 then counts as fully extended.
  if (!(d > 0.0f)) return b->Phase == 1 ? b->Range : 0.0f;
  switch (b->Phase) {
    case 0: return t * 0.05f * b->Range / d;
    case 1: return t * b->Range / d;
    default: return std::fmax(0.0f, (1.0f - t / d) * b->Range);
  }
}

// Tests one segment, damages what it meets and returns the distance to the contact, at most the
// given length; without a contact the length comes back unchanged. BeamFlight calls it for the
// centre line and again for a side probe.
float LaserHitTest(RX_OBI *beam, ActorRecord *r, const float *from, const float *to, float length) {
  LaserBlock *lb = LaserBlockOf(r);
  ActorBeamBlock &b = lb->Beam;
  // Taken before any damage is dealt, since the check after it needs the id of a beam that may be
  // gone by then.
  const uint32_t beam_id = GameInstanceId(beam);
  const float start[3] = {from[0], from[1], from[2]};  // from may lie in the beam's record
  RX_OBI *shooter = GameInstanceLive(b.Shooter, b.ShooterId);
  SegmentHit hit{};
  CollisionClass *cls =
      WeaponContact(from, to, beam, shooter, kLaserExclude, 0, b.Kind & ACTOR_KIND_PASS_MASK, &hit);
  if (!cls) return length;
  // The segment's end stands in when the hit carries no point of its own.
  float contact[3] = {to[0], to[1], to[2]};
  if (hit.HitFlag)
    for (int k = 0; k < 3; k++) contact[k] = hit.Point[k];
  RX_OBI *target = WeaponContactObject(cls, hit);
  // Damage is a rate per second, scaled by the frame's time and cut to a whole number: 640 over
  // 1/64 second gives 10.
  const int damage = int((GameClock - PreviousGameClock) * float(r->Damage));
  if (NetGameActive) WeaponHooks.NetReportHit(target, damage);
  // A beam touches its target over many frames, and HitCounted keeps it to one hit in the player's
  // statistics.
  if (IsPlayerVehicle(shooter) && (cls->Flags & CLASS_RESPONSE_MASK) && !lb->HitCounted) {
    lb->HitCounted = 1;
    WeaponCountStat(WEAPON_STATS_HITS);
  }
  // The class decides who takes the damage: without a damage record the collision is just applied,
  // the player goes through a hook, and other actors lose damage first, with the collision applied
  // only when CollisionDamage returns 1.
  if (!(cls->Flags & CLASS_DAMAGE_RECORD)) {
    CollisionApply(target, cls, &hit, shooter);
  } else if (cls->Flags & CLASS_PLAYER) {
    WeaponHooks.DamagePlayer(&PlayerState, damage, shooter);
  } else if (ActorRecord *victim = ActorRecordOf(target)) {
    if (CollisionDamage(cls, target, &hit, victim, damage, shooter) == 1)
      CollisionApply(target, cls, &hit, shooter);
  }
  // What the hit destroyed can take the beam with it (a laser gun whose own
  // beam burns it down takes its beam when removed): then the beam's record
  // is gone, and this last hit throws its debris without it.
  const bool beam_live = GameInstanceLive(beam, beam_id) != nullptr;
  // The order matters: when the beam is gone the first test settles it and lb is not read.
  if (!beam_live || GameClock - lb->LastDebris >= kDebrisGap) {
    if (beam_live) lb->LastDebris = GameClock;
    WeaponHooks.SpawnLaserHitDebris(contact, WeaponHooks.DetailLevel() * 15 + 15);
    WeaponHooks.Sound("LASERHIT", contact, 5, 0.0f, 40000.0f);
  }
  const float dx = contact[0] - start[0], dy = contact[1] - start[1], dz = contact[2] - start[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d < length ? d : length;
}

int BeamFlight(RX_OBI *obi, void *data) {
  if (!IsActorRecord(data)) return 0;
  auto *r = static_cast<ActorRecord *>(data);
  ActorBeamBlock &b = LaserBlockOf(r)->Beam;
  // Kept for the liveness checks after the hit tests, when the record can no longer be asked.
  const uint32_t id = GameInstanceId(obi);
  if (ExplodeAllShots) {
    RemoveObject(obi);
    return 0;
  }
  // A phase change restarts the phase clock and clears Voice; passing the last phase ends the
  // beam.
  if (GameClock - b.PhaseStart > b.PhaseDuration[b.Phase]) {
    b.Phase++;
    b.PhaseStart = GameClock;
    b.Voice = -1;
    if (b.Phase > 2) {
      RemoveObject(obi);
      return 0;
    }
  }
  RX_OBI *shooter = GameInstanceLive(b.Shooter, b.ShooterId);
  if (!shooter) {  // the beam goes with its shooter
    RemoveObject(obi);
    return 0;
  }
  // Overwrites the stored pose with the shooter's current muzzle, so the beam swings with it.
  WeaponMuzzle(shooter, b.Offset, b.Position, b.Rotation);
  if (!(b.Flags & ACTOR_BEAM_NO_PITCH_TURN)) b.Rotation[0] += kPi;
  if (IsPlayerVehicle(shooter)) b.Rotation[2] = -b.Rotation[2];

  float m[9];
  RX_mat3_from_euler(b.Rotation, m);
  // The matrix rows serve as the beam's axes: right and up place the side probes, dir carries the
  // length.
  const float *right = &m[0], *up = &m[3], *dir = &m[6];
  float length = BeamLength(&b, GameClock);
  if (b.Phase == 1 && b.Voice == -1) {
    int voice = WeaponHooks.Sound("LASER", b.Position, 8, 0.0f, 100000.0f);
    // A sound that failed is stored as -2, not -1, so the test above does not ask again every
    // frame.
    b.Voice = voice >= 0 ? voice : kVoiceTried;
  } else if (b.Phase == 2) {
    const int detail = WeaponHooks.DetailLevel();
    for (int i = 0; i < (detail >= 2 ? 2 : 1); i++) {
      float p[3];
      // Picks a random point along the shrinking beam for the smoke or bubbles.
      along(b.Position, dir, length * float(RandomInt(1000)) / 1000.0f, p);
      if (detail >= 2 && (ZoneAt(p) & 2))
        WeaponHooks.BubbleEmitterAttach(p, WaterLevelAt(p), float(detail) * 0.2f);
      else
        WeaponHooks.SpawnSmokeColumn(p[0], p[1], p[2], 3.0f, 4.0f);
    }
  }

  float end[3];
  along(b.Position, dir, length, end);
  // The shortened length is used for both the side probe and the drawn beam, so neither reaches
  // past the first contact.
  length = LaserHitTest(obi, r, b.Position, end, length);
  // From here on b and r may point into a freed record, so nothing more is read once the beam is
  // gone.
  if (!GameInstanceLive(obi, id)) return 0;
  if (b.SideProbe >= 0) {
    // One parallel probe a frame: right, left, up, down in turn.
    static const float kSide[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const float *s = kSide[b.SideProbeCounter & 3];
    float from[3], to[3];
    // The probe starts b.Scale to one side of the centre line and runs parallel to it, giving the
    // thin test line some width over four frames.
    for (int k = 0; k < 3; k++) from[k] = b.Position[k] + b.Scale * (s[0] * right[k] + s[1] * up[k]);
    along(from, dir, length, to);
    LaserHitTest(obi, r, from, to, length);
    if (!GameInstanceLive(obi, id)) return 0;
    b.SideProbeCounter = (b.SideProbeCounter + 1) & 3;
  }
  float scale[3];
  RX_obi_inq_scale(obi, scale);
  RX_obi_set_scale(obi, scale[0], scale[1], length);
  RX_obi_set_position(obi, b.Position[0], b.Position[1], b.Position[2]);
  RX_obi_set_rotation(obi, b.Rotation[0], b.Rotation[1], b.Rotation[2]);
  return 0;
}
