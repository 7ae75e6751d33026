// Shot creators: bullets, missiles and nuke missiles, their parameters and
// trails. Every creator obeys one rule: no shot while the player's weapons
// are disabled, nor, while the enemy-fire hold is set, for any shooter but
// the player's vehicle.

#include <cmath>

#include "g_file.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "g_weapon_local.h"
#include "lvl_public.h"
#include "r_public.h"
#include "svc_public.h"

// Creates bullets and missiles and holds the firing rule the other weapons ask too. A creator
// checks WeaponMayFire, has NewShotRecord fill a record and PlaceShot tie it to an object flown by
// ShotFlight, then adds sound and a water trigger. Missiles also get a trail, which the water
// trigger later swaps for bubbles. PlaceShot takes over the record: on failure it has already
// freed it, and the caller must not touch it again.
static_assert(WEAPON_STATS_HITS == GAME_STATS_HITS, "the weapons count hits where the results read them");

namespace {

const float kMissileTrailColour[4] = {1.0f, 0.85f, 0.6f, 0.6f};
const float kShortTrailColour[4] = {1.0f, 0.5f, 0.2f, 0.8f};

}  // namespace

// Compares with the player's vehicle only while that is live, so a null object or a stale vehicle
// pointer gives false.
int IsPlayerVehicle(RX_OBI *obi) {
  return obi && GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId) == obi;
}

// The player's WeaponsEnabled switch is tested first and stops every shooter, enemies included;
// EnemyFireHold then lets only the player's vehicle through.
int WeaponMayFire(RX_OBI *shooter) {
  if (!PlayerState.WeaponsEnabled) return 0;
  if (EnemyFireHold && !IsPlayerVehicle(shooter)) return 0;
  return 1;
}

// An index outside the level or word range is ignored, so callers need no check when no valid
// level is current.
void WeaponCountStat(int word) {
  if (CurrentLevel >= 0 && CurrentLevel < GAME_LEVELS && word >= 0 && word < GAME_STATS_WORDS)
    LevelStats[CurrentLevel][word].i++;
}

// A new actor record for a shot, its common fields filled.
ActorRecord *NewShotRecord(uint32_t kind, RX_OBI *shooter, float speed, float range, int damage,
                           const float *position) {
  ActorRecord *r = NewActorRecord();
  if (!r) return nullptr;
  r->CruiseSpeed = speed;
  // Both speeds start equal; launch lowers Speed afterwards and leaves CruiseSpeed as it is.
  r->Speed = speed;
  r->Damage = damage;
  ActorShotBlock &s = r->Behaviour.Shot;
  s.Kind = kind;
  // A range of 0 asks for the default, so a shot with no range at all cannot be requested this
  // way.
  s.Range = range != 0.0f ? range : ACTOR_DEFAULT_RANGE;
  GameKeepInstance(&s.Shooter, &s.ShooterId, shooter);
  s.LastStepTime = GameClock;
  // LastPosition also serves WaterEntryPoint, which measures the path into water from it.
  for (int k = 0; k < 3; k++) r->LastPosition[k] = r->ProbeStart[k] = position[k];
  // The first hit test starts at the muzzle, so that nothing close in front
  // of it is flown through.
  r->ProbeCount = 1;
  // The zone the shot starts in: its first zone change is a real one.
  r->Zone = r->PreviousZone = ZoneAt(position);
  return r;
}

// The instance of the named definition with the shot's record, flight,
// pose and tag, in the main scene; null (and the record freed) when the
// definition does not exist.
RX_OBI *PlaceShot(const char *definition, ActorRecord *record, const float *position,
                  const float *rotation, RX_ObiCallbackFn flight) {
  RX_OBI *obi = nullptr;
  // Lets a caller pass on the result of NewShotRecord unchecked, as SpawnBullet does.
  if (!record) return nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) {
    R_free(record);
    return nullptr;
  }
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_callback(obi, flight);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, record);
  RX_scn_add_object(MainScene, obi);
  return obi;
}

// Fires from exactly the pose given; FireBullet is the variant that scatters it first. A null
// sound makes the shot silent.
RX_OBI *SpawnBullet(const float *position, const float *orientation, RX_OBI *shooter, float speed,
                    float range, int damage, const char *sound, int spread) {
  if (!position || !orientation || !WeaponMayFire(shooter)) return nullptr;
  ActorRecord *r = NewShotRecord(ACTOR_KIND_BULLET, shooter, speed, range, damage, position);
  RX_OBI *obi = PlaceShot("BULET", r, position, orientation, ShotFlight);
  if (!obi) return nullptr;
  if (sound) {
    // Under water the torpedo sound replaces the caller's, and spread has no effect.
    if (ZoneAt(position) & 2) {
      WeaponHooks.Sound("TORPEDO", position, 8, 0.0f, 0.0f);
    } else {
      float hertz = 22050.0f;
      // Varies the pitch around 22050 Hz: a spread of 500 adds RandomInt(1000) - 500. The test for
      // 0 avoids asking for a random number from an empty range.
      if (spread != 0) hertz += float(RandomInt(2 * spread) - spread);
      WeaponHooks.Sound(sound, position, 8, hertz, 0.0f);
    }
  }
  // Comes after PlaceShot because the trigger stores the object's pointer and id.
  AddShotWaterTrigger(obi, r, BulletWaterTrigger);
  return obi;
}

RX_OBI *FireBullet(const float *position, const float *orientation, RX_OBI *shooter, float speed,
                   float range, int damage, const char *sound, int spread) {
  // SpawnBullet checks the same again, but a refused shot must not start the force effect below.
  if (!position || !orientation || !WeaponMayFire(shooter)) return nullptr;
  // The muzzle sits 25 units lower in y than the given position, and y and z then shift by small
  // whole numbers.
  float muzzle[3] = {position[0], position[1] - 25.0f, position[2]};
  muzzle[1] += float(RandomInt(5) - 2);
  muzzle[2] += float(RandomInt(5) - 2);
  float aim[3] = {orientation[0], orientation[1], orientation[2]};
  // Pitch and yaw are scattered in steps of 1/250, so a draw of 4 turns the aim by 0.008.
  aim[0] += float(RandomInt(5) - 2) / 250.0f;
  aim[1] += float(RandomInt(5) - 2) / 250.0f;
  ForceEffectStart(1);
  return SpawnBullet(muzzle, aim, shooter, speed, range, damage, sound, spread);
}

namespace {

// What sets one kind of missile apart from another; launch does the rest for both. The side
// pointer leads to a variable that outlives the shot and holds the sign of the next launch.
struct MissileForm {
  const char *definition;
  uint32_t kind;
  float start_share;   // current speed = speed x this
  float default_turn;
  float blast_radius;
  float water_factor;
  int *side;
  bool torpedo_sound;  // "TORPEDO" under water, else always "MISSIL05"
};

// A water factor of 0 leaves the choice to MissileWaterTrigger, which then uses 5; the nuke
// missile brings its own factor of 2.
const MissileForm kMissile = {"MISSILE", ACTOR_KIND_MISSILE, 0.2f, ACTOR_DEFAULT_TURN_RATE, 0.0f,
                              0.0f, &MissileLaunchSide, true};
const MissileForm kNukeMissile = {"MISLNUKE", ACTOR_KIND_NUKE_MISSILE, 0.5f, 0.3f, 5000.0f, 2.0f,
                                  &NukeLaunchSide, false};

RX_OBI *launch(const MissileForm &f, const float *position, const float *orientation,
               RX_OBI *shooter, RX_OBI *target, float speed, float range, int damage,
               float pitch_turn, float yaw_turn) {
  if (!position || !orientation || !WeaponMayFire(shooter)) return nullptr;
  // The sign is read and then flipped, so successive missiles leave from alternate sides. A shot
  // refused above does not use up its turn.
  const float side = float(*f.side);
  *f.side = -*f.side;
  const float yaw = orientation[1];
  // The 140 units sideways turn with the yaw: at yaw 0 they lie along x, at a quarter turn along
  // z.
  float at[3] = {position[0] + side * 140.0f * std::cos(-yaw), position[1] - 25.0f,
                 position[2] + side * 140.0f * std::sin(-yaw)};
  ActorRecord *r = NewShotRecord(f.kind, shooter, speed, range, damage, at);
  if (!r) return nullptr;
  // The missile starts slower than it cruises: with a speed of 1000 an ordinary one starts at 200
  // and a nuke missile at 500, while CruiseSpeed stays 1000.
  r->Speed = speed * f.start_share;
  r->WaterFactor = f.water_factor;
  ActorShotBlock &s = r->Behaviour.Shot;
  GameKeepInstance(&s.Target, &s.TargetId, target);
  // A turn rate of 0 selects the form's default, so it cannot be used to ask for a missile that
  // does not turn.
  s.PitchRate = pitch_turn != 0.0f ? pitch_turn : f.default_turn;
  s.YawRate = yaw_turn != 0.0f ? yaw_turn : f.default_turn;
  s.BlastRadius = f.blast_radius;
  RX_OBI *obi = PlaceShot(f.definition, r, at, orientation, ShotFlight);
  if (!obi) return nullptr;
  const bool wet = (ZoneAt(at) & 2) != 0;
  WeaponHooks.Sound(f.torpedo_sound && wet ? "TORPEDO" : "MISSIL05", at, 8, 0.0f, 0.0f);
  // Must come after PlaceShot, because the trail is noted in the record found through the object.
  AttachTrail(obi);
  AddShotWaterTrigger(obi, r, MissileWaterTrigger);
  return obi;
}

}  // namespace

RX_OBI *FireMissile(const float *position, const float *orientation, RX_OBI *shooter,
                    RX_OBI *target, float speed, float range, int damage, float pitch_turn,
                    float yaw_turn) {
  return launch(kMissile, position, orientation, shooter, target, speed, range, damage,
                pitch_turn, yaw_turn);
}

RX_OBI *FireNukeMissile(const float *position, const float *orientation, RX_OBI *shooter,
                        RX_OBI *target, float speed, float range, int damage, float pitch_turn,
                        float yaw_turn) {
  return launch(kNukeMissile, position, orientation, shooter, target, speed, range, damage,
                pitch_turn, yaw_turn);
}

// Changes a shot already in flight. Here -1 means leave as it is, and 0 is stored as given, unlike
// in launch, where a turn rate of 0 picks the default. A null target keeps the old one. Returns -1
// when the object has no actor record.
int SetProjectileParams(RX_OBI *shot, float water_factor, float range, float pitch_turn,
                        float yaw_turn, RX_OBI *target) {
  ActorRecord *r = ActorRecordOf(shot);
  if (!r) return -1;
  ActorShotBlock &s = r->Behaviour.Shot;
  if (water_factor != -1.0f) r->WaterFactor = water_factor;
  if (range != -1.0f) s.Range = range;
  if (pitch_turn != -1.0f) s.PitchRate = pitch_turn;
  if (yaw_turn != -1.0f) s.YawRate = yaw_turn;
  if (target) GameKeepInstance(&s.Target, &s.TargetId, target);
  return 0;
}

RX_OBI *AttachTrailOffset(RX_OBI *obi, float z_offset) {
  const float offset[3] = {0.0f, 0.0f, z_offset};
  RX_OBI *trail = WeaponHooks.TrailCreate("TRAIL_R", 20.0f, 0.1f, kMissileTrailColour, offset, obi);
  ActorRecord *r = ActorRecordOf(obi);
  // The trail is noted in the first attachment slot, where MissileWaterTrigger looks for it. The
  // cleared flag says that the slot holds a trail and not bubbles.
  if (trail && r) {
    GameKeepInstance(&r->Attachment[0], &r->AttachmentIds[0], trail);
    r->AttachmentsAreEmitters = 0;
  }
  return trail;
}

RX_OBI *AttachTrail(RX_OBI *obi) { return AttachTrailOffset(obi, 400.0f); }

// A shorter-offset trail that is not entered in the record, so the water trigger does not find it
// and the caller has to keep the result.
RX_OBI *AttachTrailR(RX_OBI *obi) {
  const float offset[3] = {0.0f, 0.0f, 0.0f};
  return WeaponHooks.TrailCreate("TRAIL_R", 11.0f, 1.25f, kShortTrailColour, offset, obi);
}
