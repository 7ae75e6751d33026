// Flying wreckage: burning debris thrown out of a box, hit shards at a
// point, and the wreck fragments of an exploding object that fall, burn
// and lie a while on the ground. Each piece moves by its own per-frame
// callback in steps of 1/30 s and removes itself.

#include <cmath>
#include <cstring>

#include "fe_fx_debris.h"
#include "fe_fx_explode.h"
#include "fe_fx_public.h"
#include "g_file.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"

namespace {

// Launches pieces of wreckage and moves them until they expire, land or drop below the level. A
// spawner makes and places an instance, fx_attach gives it a DebrisState and a callback, and from
// then on the callback owns its movement and removal. The three callbacks share the clock step
// from fx_step and do nothing when it is zero. Burning debris and wreck fragments also keep a
// companion, a trail or a fire, by pointer and id, and look it up again before use.
constexpr int FX_ZONE_WATER = 2;
constexpr int FX_WRECK_WAIT = 200;

float fx_level_floor() {
  // With no valid level the floor is put so low that no piece counts as having dropped below it.
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return -1e30f;
  return LevelTable[CurrentLevel].Min[1];
}

// The frame's step in 1/30 s; 0 when the clock did not move.
float fx_step() { return 30.0f * (GameClock - PreviousGameClock); }

DebrisState *fx_state(void *data) {
  return IsGameStateRecord(data) ? static_cast<DebrisState *>(data) : nullptr;
}

RX_OBI *fx_live(RX_OBI *obi, uint32_t id) { return GameInstanceLive(obi, id); }

bool fx_is_initfire(RX_OBI *fire) {
  char name[RX_NAME_SIZE] = "";
  return fire && RX_obi_inq_name(fire, name) == 0 && std::strcmp(name, "INITFIRE") == 0;
}

// A piece takes its record and joins the main scene with its callback.
DebrisState *fx_attach(RX_OBI *piece, RX_ObiCallbackFn callback) {
  // On failure the piece has been given nothing and is not in the scene, so the caller must free
  // it.
  DebrisState *d = static_cast<DebrisState *>(NewGameStateRecord(sizeof(DebrisState)));
  if (!d) return nullptr;
  RX_obi_set_callback_data(piece, int(sizeof(DebrisState)), d);
  RX_obi_set_callback(piece, callback);
  RX_obi_set_user_tag(piece, GAME_TAG_NOT_SOLID);
  if (MainScene) RX_scn_add_object(MainScene, piece);
  return d;
}

RX_OBI *fx_piece(const char *definition, const float point[3]) {
  RX_OBI *obi = nullptr;
  if (RX_obi_instance_by_name(definition, &obi) != 0 || !obi) return nullptr;
  RX_obi_set_position(obi, point[0], point[1], point[2]);
  return obi;
}

void fx_ballistic(float position[3], float velocity[3], float k, float gravity) {
  // The position uses the old velocity, then gravity changes it: with k = 1 and gravity 6, an
  // upward speed of 60 moves the piece 60 now and 54 next time.
  for (int a = 0; a < 3; a++) position[a] += velocity[a] * k;
  velocity[1] -= gravity * k;
}

int fx_hit_debris(const char *definition, const float point[3], int count) {
  if (!point) return 0;
  int made = 0;
  for (int i = 0; i < count; i++) {
    RX_OBI *obi = fx_piece(definition, point);
    if (!obi) break;
    RX_obi_set_rotation(obi, float(RandomInt(30)) / 10.0f, 0.0f, float(RandomInt(30)) / 10.0f);
    DebrisState *d = fx_attach(obi, HitDebrisCallback);
    if (!d) {
      RX_obi_free(obi);
      break;
    }
    d->velocity[0] = float(40 - RandomInt(80));
    d->velocity[1] = float(60 - RandomInt(80));
    d->velocity[2] = float(40 - RandomInt(80));
    // Truncated to whole seconds, so a shard may start with some age: born at 10.9 it counts from
    // 10, starts at scale 1.05 and expires just after 12.
    d->birth = int(GameClock);
    made++;
  }
  return made;
}

}  // namespace

void DebrisSplashTest(const float from[3], const float to[3], int from_zone) {
  // Only a move from outside the water into it can splash, so a piece already under water makes
  // none.
  if ((from_zone & FX_ZONE_WATER) || !(ZoneAt(to) & FX_ZONE_WATER)) return;
  const float dy = to[1] - from[1];
  // A nearly level move gives no usable height to divide by.
  if (std::fabs(dy) <= 0.001f) return;
  const float h = WaterLevelAt(to);
  // The fraction of the way at which the surface is met: from 10 down to -10 with the water at 5,
  // f = -5 / -20 = 0.25.
  const float f = (h - from[1]) / dy;
  float at[3];
  for (int a = 0; a < 3; a++) at[a] = from[a] + f * (to[a] - from[a]);
  // The crossing point lies on the surface itself, so the zone is tested one unit lower to confirm
  // water there, then the point is lifted back for the splash.
  at[1] -= 1.0f;
  if (!(ZoneAt(at) & FX_ZONE_WATER)) return;
  at[1] += 1.0f;
  SmallSplash(at, 1.0f);
}

int HitDebrisCallback(RX_OBI *piece, void *data) {
  DebrisState *d = fx_state(data);
  const float k = fx_step();
  if (!d || k == 0.0f) return 0;
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(piece, at);
  fx_ballistic(at, d->velocity, k, 6.0f);
  RX_obi_set_position(piece, at[0], at[1], at[2]);
  int expired = 0;
  const float s = HitShardScale(GameClock, d->birth, &expired);
  if (expired) {
    RemoveObject(piece);  // the record went with it
    return 0;
  }
  RX_obi_set_scale(piece, s, s, s);
  return 0;
}

int BurnDebrisCallback(RX_OBI *piece, void *data) {
  DebrisState *d = fx_state(data);
  const float k = fx_step();
  if (!d || k == 0.0f) return 0;
  float from[3] = {0, 0, 0}, at[3];
  RX_obi_inq_position(piece, from);
  for (int a = 0; a < 3; a++) at[a] = from[a];
  fx_ballistic(at, d->velocity, k, 6.0f);
  // The splash test needs the zone of the old position, so d->zone is updated after it.
  DebrisSplashTest(from, at, d->zone);
  d->zone = ZoneAt(at);
  RX_obi_set_position(piece, at[0], at[1], at[2]);
  if (at[1] < fx_level_floor()) {
    // The trail is fetched and deleted while the record still exists; removing the piece takes the
    // record away.
    RX_OBI *trail = fx_live(d->attached, d->attached_id);
    d->attached = nullptr;
    if (trail) TrailDelete(trail);
    RemoveObject(piece);  // the record went with it
  }
  return 0;
}

int LaunchBurnDebris(RX_OBI *piece, float factor) {
  DebrisState *d = fx_attach(piece, BurnDebrisCallback);
  if (!d) return 0;
  float at[3] = {0, 0, 0};
  RX_obi_inq_position(piece, at);
  // The piece must already be in position, because the zone found here decides its starting speed.
  d->zone = ZoneAt(at);
  const float water = (d->zone & FX_ZONE_WATER) ? 1.0f / 3.0f : 1.0f;
  // A draw of 30 with factor 1 gives 50 x 1.3 = 65, or about 21.7 under water.
  d->velocity[0] = float(80 - RandomInt(160)) * 1.3f * factor * water;
  d->velocity[1] = float(120 - RandomInt(160)) * 1.3f * factor * water;
  d->velocity[2] = float(80 - RandomInt(160)) * 1.3f * factor * water;
  if (EffectsDetailLevel) {
    RX_OBI *trail = AttachTrailR(piece);
    GameKeepInstance(&d->attached, &d->attached_id, trail);
  }
  return 1;
}

int SpawnDebrisInBox(const float box[6], int count) {
  if (!box) return 0;
  const int dx = int(box[1] - box[0]), dy = int(box[3] - box[2]), dz = int(box[5] - box[4]);
  const float s = ExplosionScaleOfBox(box);
  int made = 0;
  for (int i = 0; i < count; i++) {
    // Pieces start 130 units lower than their random point in the box.
    const float at[3] = {box[0] + float(RandomInt(dx)), box[2] + float(RandomInt(dy)) - 130.0f,
                         box[4] + float(RandomInt(dz))};
    RX_OBI *obi = fx_piece("BURN", at);
    if (!obi) break;
    RX_obi_set_rotation(obi, float(RandomInt(628)) * 0.01f, float(RandomInt(628)) * 0.01f, 0.0f);
    RX_obi_set_scale(obi, s, s, s);
    if (!LaunchBurnDebris(obi, s)) {
      // The launch failed before the piece joined the scene, so it is freed here. The loop stops
      // and the count so far is returned.
      RX_obi_free(obi);
      break;
    }
    made++;
  }
  return made;
}

int SpawnGlassShards(const float point[3], int count) { return fx_hit_debris("GLASS_B", point, count); }
int SpawnLaserHitDebris(const float point[3], int count) {
  return fx_hit_debris("LASER_H", point, count);
}
int SpawnPlasmaHitDebris(const float point[3], int count) {
  return fx_hit_debris("PLASMA_H", point, count);
}

int WreckPieceCallback(RX_OBI *piece, void *data) {
  DebrisState *d = fx_state(data);
  const float k = fx_step();
  if (!d || k == 0.0f) return 0;
  // A landed piece no longer moves and just counts down. Frames in which the clock stands still
  // were turned away above and do not count.
  if (d->done) {
    if (--d->countdown <= 0) RemoveObject(piece);
    return 0;
  }
  float from[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, at[3];
  RX_obi_inq_position(piece, from);
  RX_obi_inq_rotation(piece, rotation);
  for (int a = 0; a < 3; a++) at[a] = from[a];
  // Mode 0 wanders sideways and sinks by a random amount, without using the velocity. A mode other
  // than 0 and 2 stays where it is.
  if (d->mode == 0) {
    at[0] += float(RandomInt(40) - 20) * k;
    at[1] += float(RandomInt(10) - 20) * k;
    at[2] += float(RandomInt(40) - 20) * k;
  } else if (d->mode == 2) {
    fx_ballistic(at, d->velocity, k, 5.0f);
  }
  // The ground is looked up from a copy of the old position, which leaves from intact for the
  // splash test.
  float below[3] = {from[0], from[1], from[2]};
  const float ground = PlaceOnGround(below, 0.0f);
  DebrisSplashTest(from, at, d->zone);
  d->zone = ZoneAt(at);
  // Done after the splash test, which sees the full move, and before the position is set, so the
  // piece does not sink into the ground.
  if (at[1] < ground) at[1] = ground;
  RX_obi_set_position(piece, at[0], at[1], at[2]);
  RX_obi_set_rotation(piece, rotation[0], rotation[1], rotation[2]);
  RX_OBI *fire = fx_live(d->attached, d->attached_id);
  if (fire) {
    RX_obi_set_position(fire, at[0], at[1], at[2]);
    // Water puts out a fire named INITFIRE. The pointer is cleared because the steps below would
    // otherwise use the removed fire.
    if ((d->zone & FX_ZONE_WATER) && fx_is_initfire(fire)) {
      RemoveObject(fire);
      fire = nullptr;
    }
  }
  // The height was already raised to the ground, so this is reached where the ground itself lies
  // below the level's floor.
  if (at[1] < fx_level_floor()) {
    if (fire && fx_is_initfire(fire)) RemoveObject(fire);
    RemoveObject(piece);
    return 0;
  }
  if (at[1] <= ground) {
    d->done = 1;
    // Where a ballistic piece lands, its fire is set to a larger scale, twice as tall as it is
    // wide.
    if (d->mode == 2 && fire && fx_is_initfire(fire)) RX_obi_set_scale(fire, 200, 400, 200);
    // About every second landing smokes at detail levels above 0, every fourth at level 0.
    const int chance = EffectsDetailLevel ? 2 : 4;
    if (RandomInt(chance) == 0) SpawnSmokePuff(at[0], at[1], at[2], float(3 + RandomInt(4)));
  }
  return 0;
}

int LaunchWreckPiece(RX_OBI *fragment, const float point[3], const float rotation[3], int mode) {
  if (!GameInstanceId(fragment) || !point) return 0;
  RX_obi_set_position(fragment, point[0], point[1], point[2]);
  if (rotation) RX_obi_set_rotation(fragment, rotation[0], rotation[1], rotation[2]);
  DebrisState *d = fx_attach(fragment, WreckPieceCallback);
  if (!d) return 0;
  // Shares its storage with birth, so a wreck fragment must not use the birth time.
  d->countdown = FX_WRECK_WAIT;
  d->mode = mode;
  d->zone = ZoneAt(point);
  if (mode == 2) {
    const float water = (d->zone & FX_ZONE_WATER) ? 1.0f / 3.0f : 1.0f;
    for (float &v : d->velocity) v = float(RandomInt(40) - 20) * water;
  }
  // At detail level 0 about one piece in three burns; above it each piece is given a fire.
  if (EffectsDetailLevel || RandomInt(3) == 0) {
    RX_OBI *fire = SpawnFire(point, float(30 + RandomInt(100)), 5 + RandomInt(30));
    GameKeepInstance(&d->attached, &d->attached_id, fire);
  }
  return 1;
}
