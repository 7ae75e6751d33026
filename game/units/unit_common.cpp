// What every enemy unit family shares: placement, the frame preamble's
// steps, aiming, the firing rule, the handler pickers and the draw hooks
// that only offer a unit as a target.
#include <cmath>
#include <cstdio>

#include "fe_public.h"
#include "fe_fx_public.h"
#include "fe_radar.h"
#include "g_math.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "svc_public.h"
#include "units/unit_local.h"

namespace {

// Supplies the steps that unit behaviours string together: spawning a model with its record,
// measuring the distance to the player, turning a part and deciding whether a shot is due. Aim is
// passed around as a pitch and yaw pair in radians: UnitAimAngles makes the wanted pair,
// TurnToward moves the current one by at most rate times dt, and UnitShotDue holds back or grants
// the shot. Player position, zone and clock are read from shared globals, so a result holds for
// the present frame.
constexpr float kPi = 3.14159265358979f;

void wrap(float *a) { WrapAngle(a); }

}  // namespace

// A null position, a null rotation or a mode of -1 leaves that part as it was. Zone is renewed
// along with the position, because the firing, radar and targeting tests compare it with the
// player's.
int PlaceUnit(RX_OBI *instance, const float *position, const float *rotation, int mode) {
  ActorRecord *r = instance ? ActorRecordOf(instance) : nullptr;
  if (!r) return -1;
  if (position) {
    RX_obi_set_position(instance, position[0], position[1], position[2]);
    r->Zone = ZoneAt(position);
  }
  if (rotation) RX_obi_set_rotation(instance, rotation[0], rotation[1], rotation[2]);
  if (mode != -1) r->ModeFlags = mode;
  return 0;
}

int FacePlayerCallback(RX_OBI *instance, void *) {
  if (!instance) return 0;
  float p[3], r[3];
  RX_obi_inq_position(instance, p);
  RX_obi_inq_rotation(instance, r);
  const float dx = p[0] - PlayerState.Position[0];
  const float dz = p[2] - PlayerState.Position[2];
  // dx and dz run from the player to the unit, so atan2 gives the heading away from the player and
  // kPi turns it round: for a unit 100 along +z, 0 becomes pi.
  RX_obi_set_rotation(instance, r[0], std::atan2(dx, dz) + kPi, r[2]);
  return 0;
}

int PickTankHandler(uint32_t kind, UnitMoveFn *out) {
  if (!out) return -1;
  // Other kinds leave *out as the caller set it and still return 0.
  if (kind == WP_KIND_TRAVEL) *out = TankDrive;
  return 0;
}

float UnitFrameTime() { return GameClock - PreviousGameClock; }
float UnitDifficulty() { return OptionDifficulty; }

int UnitInPlayerZone(const ActorRecord *record) {
  return record && record->Zone == PlayerState.Zone;
}

UnitExplodeFn UnitExplode = ExplodeObject;

// The kill-all debug switch is the one that makes every shot explode too.
int UnitKillAll(RX_OBI *instance, int fragments, int debris) {
  if (!ExplodeAllShots) return 0;
  UnitExplode(instance, fragments, debris, 1, 0);
  return 1;
}

void UnitCount() {
  if (CurrentLevel != 3) SharedCounter(1);
}

float UnitFarBit(RX_OBI *instance, const float position[3]) {
  const float d = FastDistance3(position[0] - PlayerState.Position[0],
                                position[1] - PlayerState.Position[1],
                                position[2] - PlayerState.Position[2]);
  int tag = 0;
  RX_obi_inq_user_tag(instance, &tag);
  if (d > UNIT_VIEW_RANGE) tag |= UNIT_FAR_BIT;
  else tag &= ~UNIT_FAR_BIT;
  RX_obi_set_user_tag(instance, tag);
  return d;
}

void UnitRadar(RX_OBI *instance, const ActorRecord *record, int kind) {
  if (UnitInPlayerZone(record) || (record->ModeFlags & UNIT_SHOW_ANY_ZONE))
    RadarAddObject(instance, kind);
}

void UnitOffer(RX_OBI *instance, const ActorRecord *record) {
  if (UnitInPlayerZone(record) || (record->ModeFlags & UNIT_SHOW_ANY_ZONE))
    MarkTargetable(instance);
}

int UnitTargetHook(RX_OBI *instance, void *data) {
  if (IsActorRecord(data)) UnitOffer(instance, static_cast<ActorRecord *>(data));
  return 0;
}

void UnitRotationMatrix(const float angles[3], float m[9]) { RX_mat3_from_euler(angles, m); }

void UnitAimAngles(const float from[3], const float to[3], const float *mount, float wanted[2]) {
  float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0.0f)
    for (float &v : d) v /= len;
  float y = d[1];
  // Rounding in the division can leave y just past 1, where asin would give NaN.
  if (y > 1.0f) y = 1.0f;
  if (y < -1.0f) y = -1.0f;
  wanted[0] = std::asin(y);
  // Yaw 0 looks along -z: for a difference of (0, 3, -4), y is 0.6, so pitch is about 0.64 and yaw
  // 0.
  wanted[1] = SafeAtan2(-d[0], -d[2]);
  if (!mount) return;
  // Into the mount's frame: the wanted rotation times the stored
  // transposed placement rotation, read back as angles.
  const float a[3] = {wanted[0], wanted[1], 0.0f};
  float m[9];
  RX_mat3_from_euler(a, m);
  RX_mat3_mul(m, mount);
  float out[3];
  RX_mat3_to_euler(m, out);
  wanted[0] = out[0];
  wanted[1] = out[1];
}

void TurnToward(const float wanted[2], float current[2], float pitch_rate, float yaw_rate,
                float dt, float error[2]) {
  const float rate[2] = {pitch_rate, yaw_rate};
  for (int i = 0; i < 2; i++) {
    float e = wanted[i] - current[i];
    // Wrapping makes the turn take the short way: from -3.1 to 3.1 the difference is 6.2, which
    // becomes about -0.08.
    wrap(&e);
    // The caller gets the whole error as it stood before this step, not the clamped turn.
    if (error) error[i] = e;
    const float step = rate[i] * dt;
    if (e > step) e = step;
    if (e < -step) e = -step;
    current[i] += e;
  }
}

// Checks range, zone, interval and aim in turn and stamps last_shot only when all pass, so a
// caller should fire on 1. A negative tolerance or a null error skips the aim check.
int UnitShotDue(const ActorRecord *record, float *last_shot, float interval, float distance,
                float range, const float error[2], float tolerance) {
  if (!(distance < range)) return 0;
  if (!UnitInPlayerZone(record) && !(record->ModeFlags & UNIT_FIRE_ANY_ZONE)) return 0;
  if (!(GameClock - *last_shot > interval)) return 0;
  if (tolerance >= 0.0f && error &&
      (std::fabs(error[0]) > tolerance || std::fabs(error[1]) > tolerance))
    return 0;
  *last_shot = GameClock;
  return 1;
}

// Refills an empty burst, or a part-used one while the player is out of range, once reload has
// passed since BurstEnd.
void UnitBurstReload(UnitGunBlock *b, int size, float reload, float distance) {
  if ((b->BurstLeft == 0 || distance >= UNIT_FIRE_RANGE) && GameClock - b->BurstEnd > reload)
    b->BurstLeft = size;
}

int UnitBurstShot(UnitGunBlock *b) {
  if (b->BurstLeft > 0) b->BurstLeft--;
  // A call on an empty burst stamps BurstEnd again and puts the reload off, so call this only for
  // a shot really fired.
  if (b->BurstLeft == 0) b->BurstEnd = GameClock;
  return b->BurstLeft;
}

void UnitAimDirection(const float direction[3], const float *mount, float wanted[2]) {
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  UnitAimAngles(zero, direction, mount, wanted);
}

// ---------------------------------------------------------------------------
// Shared by the families
// ---------------------------------------------------------------------------

ActorRecord *unit_new_record(int hit_points, int damage_effects) {
  ActorRecord *r = NewActorRecord();
  r->MaxHitPoints = hit_points;
  r->HitPoints = hit_points;
  r->DamageEffects = damage_effects;
  return r;
}

// Takes over the record: when the model is not found the record is freed and null returned, so
// callers must not touch it, or a block inside it, afterwards.
RX_OBI *unit_spawn(const char *definition, ActorRecord *record, const float position[3],
                   const float rotation[3], RX_ObiCallbackFn behaviour, RX_ObiDrawFn hook) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) {
    std::fprintf(stderr, "Krovane: no model %s: the unit is not placed\n", definition);
    R_free(record);
    return nullptr;
  }
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  record->Zone = ZoneAt(position);
  RX_obi_set_callback(obi, behaviour);
  RX_obi_set_callback_data(obi, ACTOR_RECORD_SIZE, record);
  if (hook) {
    RX_obi_set_draw_callback(obi, hook);
    RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, record);
  }
  if (MainScene) RX_scn_add_object(MainScene, obi);
  return obi;
}

RX_OBI *unit_part(RX_OBI *instance, const char *path) {
  RX_OBI *part = nullptr;
  if (RX_obi_find_child(instance, path, &part) != 0) return nullptr;
  return part;
}

ActorRecord *unit_record(void *data) {
  return IsActorRecord(data) ? static_cast<ActorRecord *>(data) : nullptr;
}

void unit_muzzle(RX_OBI *part, const float offset[3], float muzzle[3], float rotation[3]) {
  float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0}, m[9];
  RX_obi_inq_world_placement(part, rot, pos);
  RX_mat3_from_euler(rot, m);
  float turned[3];
  RX_vec_mul_mat3(offset, m, turned);
  // The offset is turned but not scaled, so callers multiply it by the gun's scale beforehand.
  for (int i = 0; i < 3; i++) muzzle[i] = pos[i] + turned[i];
  if (rotation)
    for (int i = 0; i < 3; i++) rotation[i] = rot[i];
}

void unit_mount_matrix(const float angles[3], float m[9]) {
  float r[9];
  RX_mat3_from_euler(angles, r);
  // The transpose of a rotation is its inverse; UnitAimAngles multiplies by it to bring a world
  // aim into the mount's frame.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i * 3 + j] = r[j * 3 + i];
}

const float *unit_player() { return PlayerState.Position; }

int unit_may_engage() { return PlayerState.WeaponsEnabled && !EnemyFireHold; }
