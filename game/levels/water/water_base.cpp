// Level Water's underwater base: the heavy gun behind its shield, the
// shield walls, the radar building with its alarm and laser gun, the
// target complex of four tanks and four radiators with its leak, and the
// CAVITATE submarine's launch. In a network game the base stands as
// scenery.

#include "water_base.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_fx_splash.h"
#include "fe_fx_zone.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_launcher.h"
#include "g_math.h"
#include "g_path.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon.h"
#include "g_weapon_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "levels/prairie/prairie_public.h"  // StartObjectiveHint
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_math_public.h"
#include "rx_mtl_public.h"
#include "svc_public.h"
#include "units/unit_public.h"
#include "units/unit_sub.h"
#include "water_local.h"
#include "water_needs.h"

// Sets up the base's objects and runs the fight through the hit hooks, callbacks and triggers hung
// on them, with WaterBase as the state they share. Breaking the gun's shield turns on the gun's
// aim and, two seconds later, its fire. When the four radiators and four tanks are down, all_down
// changes the gun's modes and blows out a wall shield part, so gun and walls must have been
// created by then. The radar alarm wakes the laser gun, and the submarine's launch runs on its own
// timer object. WaterNetBase builds a version without records or hit hooks.
WaterBaseState WaterBase;

namespace {

constexpr float kPi = 3.14159265f;

// Level data: the alarm boxes and the leak box (min, max), the launchers.
const float kAlarmBoxes[2][2][3] = {{{-164170, 5919.9f, -55924}, {-151650, 8774, -47100}},
                                    {{-154500, 5919.9f, -50275}, {-146990, 8730, -43875}}};
const float kLeakBox[2][3] = {{-158500, 5919.9f, -54000}, {-153500, 8774, -49000}};
// Pairs of x and z; CreateRadarBuilding finds the height.
const float kLaunchers[4][2] = {{-154877, -51595}, {-155600, -50900}, {-154100, -52300},
                                {-155300, -52400}};
const float kAlarmColour[4] = {0.9f, 0.1f, 0.1f, 1.0f};

// The parts of one object that "share" a record each hold their own copy
// of it (an instance frees its record when it goes): the state they share
// is the level's.
ActorRecord *give_record(RX_OBI *obi, int hit_points, ActorDamageFn hook) {
  if (!obi) return nullptr;
  ActorRecord *r = NewActorRecord();
  if (!r) return nullptr;
  r->HitPoints = r->MaxHitPoints = hit_points;
  r->DamageHook = hook;
  RX_obi_set_user_data(obi, ACTOR_RECORD_SIZE, r);
  return r;
}

RX_OBI *player_vehicle() { return GameInstanceLive(PlayerState.Vehicle, PlayerState.VehicleId); }

void count_kill(const char *what) { CountKill(WATER_LEVEL_INDEX, what); }

// A proximity trigger over a box that lives for the game.
void add_box_trigger(const float lo[3], const float hi[3], TriggerFn callback) {
  TriggerRecord t{};
  t.Type = 1;
  t.Kind = 1;
  t.End = 1000000.0f;
  // Point and Extent take the two opposite corners here, so Extent is a position and not a size.
  std::memcpy(t.Point, lo, sizeof t.Point);
  std::memcpy(t.Extent, hi, sizeof t.Extent);
  t.Callback = callback;
  AddTrigger(&t);
}

float wrap(float a) {
  WrapAngle(&a);
  return a;
}

float toward(float now, float target, float limit) {
  // The difference is wrapped before it is limited, so the turn takes the short way round. From
  // 3.0 to -3.0 the raw difference of -6.0 becomes about 0.283, and a limit of 0.1 gives 3.1.
  const float d = wrap(target - now);
  return wrap(now + (d > limit ? limit : d < -limit ? -limit : d));
}

}  // namespace

// The gun's state lies inside the actor record's Behaviour bytes and needs no allocation of its
// own. Just null is checked: with another kind of actor's record, writes through the result would
// overwrite that actor's behaviour data.
WaterGun *WaterGunOf(ActorRecord *record) {
  return record ? reinterpret_cast<WaterGun *>(record->Behaviour.Bytes) : nullptr;
}

// ---------------------------------------------------------------------------
// Shields
// ---------------------------------------------------------------------------

int WallShieldHit(RX_OBI *object, CollisionClass *, void *, SegmentHit *, int, RX_OBI *) {
  // The flash animation plays through once and is left alone while running, so rapid hits do not
  // keep throwing it back to frame 0. The sound is started for each hit.
  if (AnisRecord *fw4 = Water.anims[WA_FW4]) {
    int playing = 0;
    AnisIsPlaying(fw4, &playing);
    if (!playing) {
      AnisSetFrame(fw4, 0);
      AnisSetLoops(fw4, 1);
      AnisSetPlaying(fw4, 1);
    }
  }
  PlaySoundOn("SHILDHIT", object, 5);
  return 0;
}

int GunShieldHit(RX_OBI *shield, CollisionClass *, void *, SegmentHit *contact, int damage,
                 RX_OBI *source) {
  // shield_flash is both the time of the break and the flag for it. Once it is set, further hits
  // do nothing, so the two-second wait cannot be restarted.
  if (WaterBase.shield_flash != 0.0f || !shield) return 0;
  RX_Mtl *mtl = nullptr;
  RX_mtl_inq_by_name("SUB_SHIELD/0", &mtl);
  const float c1[4] = {1, 1, 1, 0}, c2[4] = {1, 0.5f, 0.5f, 0.4f}, c3[4] = {1, 0, 0, 0};
  ActorRecord *shot = ActorRecordOf(source);
  // Without a contact point the damage counts as a blast, unless its source is an actor other than
  // the player's vehicle. The next test also demands that vehicle as the source and damage above
  // WSHIELD_BREAK_DAMAGE, so direct shots just make the shield flash.
  const bool area_blast = !contact && !(shot && shot != ActorRecordOf(player_vehicle()));
  if (area_blast && float(damage) > WSHIELD_BREAK_DAMAGE && source && source == player_vehicle()) {
    if (mtl) MaterialFlashStart(mtl, c1, c2, c3, 0.15f, 1.25f, 0.0f);
    WaterBase.shield_flash = GameClock;
    RX_obi_set_callback(shield, GunShieldBreakCallback);
    // Enables the gun and its aim at once; fire follows in GunShieldBreakCallback, which leaves
    // the player two seconds.
    SetWaterGunModes(GameInstanceLive(WaterBase.gun, WaterBase.gun_id), 1, 1, -1, -1, -1);
    PlayMenuSound("HIN036");
    return 0;
  }
  if (mtl) MaterialFlashStart(mtl, c1, c2, c3, 0.15f, 0.25f, 0.0f);
  // The ring needs the source's position and a real contact, so blasts get none. It appears at the
  // source and is turned by the line from there to the shield's centre.
  if (contact && source) {
    float sp[3], hp[3];
    RX_obi_inq_position(shield, sp);
    RX_obi_inq_position(source, hp);
    const float dx = sp[0] - hp[0], dy = sp[1] - hp[1], dz = sp[2] - hp[2];
    const float rot[3] = {SafeAtan2(dy, std::sqrt(dx * dx + dy * dy + dz * dz)),
                          SafeAtan2(dz, -dx) + kPi / 2.0f, 0.0f};
    const float colour[4] = {1.0f, 0.2f, 0.2f, 1.0f};
    HaloRingSpawn(hp, rot, colour);
  }
  return 0;
}

int GunShieldBreakCallback(RX_OBI *shield, void *) {
  // Runs from the shield's own callback and waits out the two seconds before it removes the
  // shield. shield_flash is left set, and CreateWallShields clears it.
  if (PauseFlag || WaterBase.shield_flash == 0.0f || GameClock - WaterBase.shield_flash < 2.0f) return 0;
  SetWaterGunModes(GameInstanceLive(WaterBase.gun, WaterBase.gun_id), 1, -1, 1, -1, -1);
  AddScore(int(20000.0f / OptionDifficulty));
  count_kill("WSHIELD");
  RemoveObject(shield);
  return 0;
}

int CreateWallShields() {
  RX_OBI *w = CreateSceneObject("WSHIELD");
  WaterBase.wshield = w;
  if (w) {
    RX_obi_set_sort_class(w, 200);
    give_record(w, 1, WallShieldHit);
    for (int i = 0; i < 4; i++) {
      // The four parts sh0 to sh3 take hits through records of their own. Two are changed later:
      // all_down blows out sh3, and CavitateDestroyed makes sh1 flicker.
      char path[32];
      std::snprintf(path, sizeof path, ".../sh%d", i);
      give_record(WaterPart(w, path), 1, WallShieldHit);
    }
  }
  RX_OBI *s = CreateSceneObject("SUB_SHIELD");
  // Without the gun's shield the result tells whether the walls at least were made.
  if (!s) return w != nullptr;
  RX_obi_set_sort_class(s, 201);
  RX_obi_set_position(s, -156885.0f, 3012.0f, -51258.0f);
  RX_obi_set_scale(s, 53.1f, 53.1f, 53.1f);
  ActorRecord *r = NewActorRecord();
  if (r) {
    r->HitPoints = r->MaxHitPoints = 1;
    r->DamageHook = GunShieldHit;
    RX_obi_set_callback_data(s, ACTOR_RECORD_SIZE, r);
  }
  GameKeepInstance(&WaterBase.sub_shield, &WaterBase.sub_shield_id, s);
  // Needed when the level is built again: a value left from an earlier break would make the new
  // shield ignore its hits.
  WaterBase.shield_flash = 0.0f;
  RX_Mtl *mtl = nullptr;
  if (RX_mtl_inq_by_name("SUB_SHIELD/0", &mtl) == 0 && mtl) {
    const float diffuse[4] = {0.6f, 0.2f, 0.2f, 0.4f}, ambient[4] = {0.3f, 0.1f, 0.1f, 0.4f};
    RX_mtl_set_diffuse(mtl, diffuse);
    RX_mtl_set_ambient(mtl, ambient);
    RX_mtl_define(mtl);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The heavy gun
// ---------------------------------------------------------------------------

int SetWaterGunModes(RX_OBI *gun, int enabled, int aim, int fire, int bit4, int sweep) {
  WaterGun *g = WaterGunOf(ActorRecordOf(gun));
  if (!g) return 0;
  // For each argument a negative value leaves the setting alone, 0 clears it and a positive one
  // sets it. all_down passes -1, 0, -1, 0, 1: enabled and fire stay, aim and bit4 are cleared, and
  // the sweep starts.
  if (enabled >= 0) g->enabled = enabled;
  const int32_t bits[4] = {WGUN_AIM, WGUN_FIRE, WGUN_IMMUNE, WGUN_SWEEP};
  const int values[4] = {aim, fire, bit4, sweep};
  for (int i = 0; i < 4; i++) {
    if (values[i] < 0) continue;
    if (values[i]) g->modes |= bits[i];
    else g->modes &= ~bits[i];
    if (bits[i] == WGUN_SWEEP && values[i]) {
      // The sweep starts from wherever the gun points now, so switching it on causes no jump.
      // Passing sweep again while it runs restarts the swing from the current heading.
      g->sweep_base = g->heading;
      g->sweep_start = GameClock;
      g->sweep_dir = 0;
    }
  }
  return 1;
}

// The rates are radians a second, so dt makes the step independent of the frame rate: 1.5 with a
// dt of 0.02 allows 0.03. Pitch is also held within its limits, while the heading may go all the
// way round.
void WaterGunAim(WaterGun *g, float target_pitch, float target_heading, float dt) {
  if (!g) return;
  g->pitch = toward(g->pitch, target_pitch, g->pitch_rate * dt);
  g->pitch = g->pitch < WGUN_PITCH_MIN ? WGUN_PITCH_MIN : g->pitch > WGUN_PITCH_MAX ? WGUN_PITCH_MAX : g->pitch;
  g->heading = toward(g->heading, target_heading, g->heading_rate * dt);
}

// The angles are relative to the gun's own placement, as are g->pitch and g->heading, so they can
// be compared directly. WaterGunCallback has to add the gun's world heading again before it fires.
void WaterGunTarget(RX_OBI *gun, const float point[3], float *pitch, float *heading) {
  float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0}, m[9];
  RX_obi_inq_world_placement(gun, rot, pos);
  const float d[3] = {point[0] - pos[0], point[1] - pos[1], point[2] - pos[2]};
  // Into the gun's own frame: the transposed rotation undoes it.
  RX_mat3_from_euler_t(rot, m);
  float local[3];
  RX_vec_mul_mat3(d, m, local);
  float length = 0;
  RX_vec_to_heading_pitch(local, pitch, heading, &length);
}

int WaterGunCallback(RX_OBI *gun, void *record) {
  ActorRecord *r = IsActorRecord(record) ? static_cast<ActorRecord *>(record) : nullptr;
  WaterGun *g = WaterGunOf(r);
  if (!g || PauseFlag) return 0;
  // A value of 1 asks for the explosion on the next unpaused call; 2 records that it is over, so
  // it cannot repeat.
  if (g->destroyed == 1) {
    ExplodeObject(gun, 3, 7, 1, 0);
    g->destroyed = 2;
    return 0;
  }
  if (!g->enabled || g->destroyed) return 0;
  const float dt = GameClock - PreviousGameClock;
  float tp = 0, th = 0;
  WaterGunTarget(gun, PlayerState.Position, &tp, &th);
  // Kept so that the turning sound follows the real movement, whether aim or sweep caused it.
  const float before = g->heading;
  if (g->modes & WGUN_AIM) WaterGunAim(g, tp, th, dt);
  if (g->modes & WGUN_SWEEP) {
    // Swings 0.2618 forward in one second, then 0.08727 back in half a second. That gains about 10
    // degrees every 1.5 seconds, or a full circle in roughly 54 seconds.
    const float span = g->sweep_dir ? 0.5f : 1.0f, swing = g->sweep_dir ? -0.08727f : 0.2618f;
    const float t = (GameClock - g->sweep_start) / span;
    // t is capped at 1, so a long frame ends the swing on its target and not past it. The next
    // swing then starts from that heading.
    g->heading = wrap(CosineBlend(g->sweep_base, g->sweep_base + swing, t > 1.0f ? 1.0f : t));
    if (t >= 1.0f) {
      g->sweep_base = g->heading;
      g->sweep_start = GameClock;
      g->sweep_dir ^= 1;
    }
  }
  // The half turn matches the rest pose that CreateWaterGun gives these parts at pitch and heading
  // 0.
  if (g->yro) RX_obi_set_rotation_y(g->yro, g->heading + kPi);
  if (g->xro) RX_obi_set_rotation_x(g->xro, g->pitch + kPi);
  // Whole multiples of the heading: when it wraps by one full turn these parts shift by two and
  // four full turns, which shows no jump.
  if (g->yy1) RX_obi_set_rotation_y(g->yy1, 2.0f * g->heading);
  if (g->yy2) RX_obi_set_rotation_y(g->yy2, -4.0f * g->heading);
  // The change is wrapped so that crossing the end of the angle range does not look like a huge
  // speed, and a dt of 0 gives 0 instead of a division by zero.
  const float rate = dt > 0.0f ? std::fabs(wrap(g->heading - before)) / dt : 0.0f;
  if (rate > 0.08f) {
    if (g->turn_voice < 0) {
      static const float at[3] = {-156344, 7302, -51639};
      g->turn_voice = LoopSoundAt("GUNROTAT", at, 8);
      if (g->turn_voice >= 0) SetVoiceRange(g->turn_voice, 150000.0f);
    }
    // The pitch of the sound rises from 17000 at the 0.08 threshold to 27000 at the full turning
    // rate. With heading_rate 1.5, a rate of 0.79 is halfway and gives 22000.
    if (g->turn_voice >= 0)
      SetVoiceFrequency(g->turn_voice, 17000.0f + (rate - 0.08f) / (g->heading_rate - 0.08f) * 10000.0f);
  } else if (g->turn_voice >= 0) {
    StopVoice(g->turn_voice);
    g->turn_voice = -1;
  }
  // Compares this frame's target with the gun after it has moved, so it may fire in the same frame
  // in which it comes to bear.
  const bool on_target = std::fabs(wrap(tp - g->pitch)) < WGUN_ON_TARGET &&
                         std::fabs(wrap(th - g->heading)) < WGUN_ON_TARGET;
  if (g->flash && GameClock > g->flash_end) RX_obi_set_state(g->flash, 0);
  if (g->recoil) {
    const float t = GameClock - g->recoil_start;
    // The barrel slides out 350 units in 0.1 seconds and returns over the next 0.5. The start time
    // of -1000 set at creation falls past both parts, so a new gun rests at 0.
    const float z = t < 0.1f ? CosineBlend(0.0f, 350.0f, t / 0.1f)
                    : t < 0.6f ? CosineBlend(350.0f, 0.0f, (t - 0.1f) / 0.5f) : 0.0f;
    RX_obi_set_position_z(g->recoil, z);
  }
  // The gun holds its fire while the player shares none of its zones, unless the record's flag
  // lifts that rule.
  const bool zone_ok = (r->ModeFlags & UNIT_FIRE_ANY_ZONE) || (PlayerState.Zone & r->Zone);
  if ((g->modes & WGUN_FIRE) && on_target && zone_ok && GameClock - g->last_shot >= g->fire_period) {
    float rot[3] = {0, 0, 0}, pos[3] = {0, 0, 0}, m[9], muzzle[3];
    RX_obi_inq_world_placement(gun, rot, pos);
    // g->heading is relative to the gun, so its world heading is added to get the direction of the
    // shot.
    const float aim[3] = {g->pitch, g->heading + rot[1], 0.0f};
    RX_mat3_from_euler(aim, m);
    // The muzzle offset is turned by the same aim and then moved to the gun's position, so the
    // shell starts at the barrel's end wherever it points.
    RX_vec_mul_mat3(g->muzzle, m, muzzle);
    for (int a = 0; a < 3; a++) muzzle[a] += pos[a];
    if (RX_OBI *shell = FireGunBullet(muzzle, aim, gun, 57000.0f, 200000.0f / OptionDifficulty,
                                      r->Damage, "MORTAR2", 1000)) {
      RX_obi_set_scale(shell, 10, 10, 10);
      SetProjectileParams(shell, 0.9f / OptionDifficulty, -1.0f, -1.0f, -1.0f, nullptr);
    }
    g->last_shot = GameClock;
    g->recoil_start = GameClock;
    if (g->flash) {
      RX_obi_set_state(g->flash, 1);
      // The flash is put out by the check further up, which runs before this code, so it stays lit
      // at least until the next call even if a frame lasts longer than 0.01 seconds.
      g->flash_end = GameClock + 0.01f;
    }
  }
  if (g->modes & (WGUN_AIM | WGUN_FIRE)) SetZoneMaskTree(gun);
  return 0;
}

int PortalSpinCallback(RX_OBI *portal, void *) {
  const float dt = GameClock - PreviousGameClock;
  float r[3] = {0, 0, 0};
  RX_obi_inq_rotation(portal, r);
  // Advances by dt, so the speed does not depend on the frame rate: about four seconds for a turn
  // around y.
  RX_obi_set_rotation(portal, r[0], r[1] + 1.57f * dt, r[2] + 0.5f * dt);
  return 1;
}

int WaterGunHit(RX_OBI *gun, CollisionClass *, void *record, SegmentHit *, int damage, RX_OBI *) {
  auto *r = static_cast<ActorRecord *>(record);
  WaterGun *g = WaterGunOf(r);
  if (!g || (g->modes & WGUN_IMMUNE) || g->destroyed) return 0;
  // The hit points are compared but not reduced here. A hit that takes them to exactly 0 returns 1
  // and the gun stands: with 50000 left, 50000 does not destroy it and 50001 does.
  if (r->HitPoints - damage >= 0) return 1;
  ExplodeObject(gun, 15, 20, 0, 5);
  // The wreck part, hidden since creation, takes the place of the working parts.
  WaterShow(g->off, 1);
  for (RX_OBI *p : {g->base, g->xro, g->yro, g->flash, g->yy1, g->yy2, g->recoil}) WaterHide(p);
  r->HitPoints = 0;
  // Goes straight to 2, because the explosion has been started above and WaterGunCallback must not
  // add its own.
  g->destroyed = 2;
  // The voice must be stopped here: the callback that would otherwise end it is removed two lines
  // below.
  if (g->turn_voice >= 0) StopVoice(g->turn_voice);
  g->turn_voice = -1;
  RX_obi_set_callback(gun, nullptr);
  AddScore(int(700000.0f / OptionDifficulty));
  count_kill("WGUN");
  if (RX_OBI *portal = CreateSceneObject("PORTALS")) {
    RX_obi_set_position(portal, -156355.0f, 12984.0f, -51661.0f);
    RX_obi_set_scale(portal, 2.15f, 2.15f, 2.15f);
    RX_obi_set_draw_callback(portal, PortalSpinCallback);
    RX_obi_set_user_tag(portal, GAME_TAG_NOT_SOLID);
    WaterBase.portal = portal;
  }
  StartObjectiveHint(nullptr, WaterBase.portal);
  return 0;
}

int CreateWaterGun() {
  RX_OBI *gun = CreateSceneObject("WGUN");
  if (!gun) return 0;
  ActorRecord *r = NewActorRecord();
  if (!r) return 0;
  // A larger OptionDifficulty makes the gun easier and the score smaller. At 2 it has 25000 hit
  // points, turns at 0.375 instead of 1.5 and waits 1.6 seconds between shots instead of 0.8.
  const float f = OptionDifficulty;
  r->HitPoints = r->MaxHitPoints = int(50000.0f / f);
  r->Damage = 20000;
  r->Zone = 1;
  r->DamageHook = WaterGunHit;
  WaterGun *g = WaterGunOf(r);
  g->modes = WGUN_SWEEP;  // idle: it sweeps from the start
  g->enabled = 1;
  g->pitch_rate = g->heading_rate = 1.5f / (f * f);
  g->fire_period = f * 0.8f;
  // Far in the past, so that the first shot does not have to wait out a fire period.
  g->last_shot = -1000.0f;
  g->recoil_start = -1000.0f;
  // Has to be set, since -1 means no voice and 0 counts as a playing one.
  g->turn_voice = -1;
  g->sweep_start = GameClock;
  g->muzzle[2] = -4000.0f;
  const char *const names[8] = {".../off", ".../base", ".../xro", ".../yro",
                                ".../flash", ".../yy1", ".../yy2", ".../recoil"};
  RX_OBI **slots[8] = {&g->off, &g->base, &g->xro, &g->yro, &g->flash, &g->yy1, &g->yy2, &g->recoil};
  // A missing part leaves its slot null, which is why WaterGunCallback tests the parts before it
  // moves them.
  for (int i = 0; i < 8; i++) *slots[i] = WaterPart(gun, names[i]);
  WaterShow(g->off, 0);
  WaterHide(g->flash);
  if (g->xro) RX_obi_set_rotation_x(g->xro, kPi);
  if (g->yro) RX_obi_set_rotation_y(g->yro, kPi);
  RX_obi_set_callback_data(gun, ACTOR_RECORD_SIZE, r);
  RX_obi_set_callback(gun, WaterGunCallback);
  SetZoneMaskTree(gun);
  GameKeepInstance(&WaterBase.gun, &WaterBase.gun_id, gun);
  return 1;
}

// ---------------------------------------------------------------------------
// The radar building, its alarm and laser gun
// ---------------------------------------------------------------------------

namespace {

struct DishSpin {
  double header;
  float start;
  float period;  // seconds a turn, below 0 backwards
};

int dish_callback(RX_OBI *dish, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  const auto *d = static_cast<const DishSpin *>(data);
  // The angle comes from the clock and not from adding up steps, so it cannot drift. Period -3 at
  // clock 10 gives 3.33 turns; the fraction 0.33 puts the dish about 2.09 radians behind its
  // start. The period must not be 0.
  const float turns = (GameClock / std::fabs(d->period));
  const float a = d->start + (turns - std::floor(turns)) * 2.0f * kPi * (d->period < 0 ? -1.0f : 1.0f);
  RX_obi_set_rotation_y(dish, a);
  return 0;
}

void spin_dishes(RX_OBI *build) {
  const char *const parts[2] = {".../rd1", ".../rd2"};
  const float periods[2] = {6.0f, -3.0f};
  for (int i = 0; i < 2; i++) {
    RX_OBI *dish = WaterPart(build, parts[i]);
    if (!dish) continue;
    auto *d = static_cast<DishSpin *>(NewGameStateRecord(sizeof(DishSpin)));
    if (!d) continue;
    // Tenths of a radian, with 63 of them about one full circle, so the dishes may start at any
    // side.
    d->start = float(RandomInt(63)) * 0.1f;
    d->period = periods[i];
    RX_obi_set_callback_data(dish, int(sizeof(DishSpin)), d);
    RX_obi_set_callback(dish, dish_callback);
    if (GetDetailLevel() != 0) {
      float at[3] = {0, 0, 0};
      RX_obi_inq_world_placement(dish, nullptr, at);
      const int v = LoopSoundAt("RADAR", at, 2);
      // Just the first dish changes its frequency, so that the two loops do not sound alike.
      if (i == 0 && v >= 0) SetVoiceFrequency(v, 15000.0f);
    }
  }
}

int launcher_gone(RegistryEntry *, int index) {
  UnregisterObjectAt(index);
  return 0;
}

int alarm_check(TriggerRecord *, int) {
  // An alarm runs for its light fade; once that has ended the next one may
  // sound.
  if (WaterBase.alarm && GameClock - WaterBase.alarm_start < WATER_ALARM_TIME) return 1;
  WaterBase.alarm = 0;
  // Either box is enough. With the player outside both, the alarm stays cleared and the next check
  // can start it as soon as one is entered.
  if (!PlayerInBox(kAlarmBoxes[0][0], kAlarmBoxes[0][1]) && !PlayerInBox(kAlarmBoxes[1][0], kAlarmBoxes[1][1]))
    return 1;
  WaterBase.alarm = 1;
  WaterBase.alarm_start = GameClock;
  LightFadeRecord fade{};
  float now[4] = {0.3f, 0.3f, 0.3f, 1.0f};
  LightFadeMake(now, kAlarmColour, WATER_ALARM_TIME, &fade);
  LightFadeStart(&fade);
  PlaySoundOn("ALARM", player_vehicle(), 8);
  return 1;
}

}  // namespace

int WaterLaserGone(RX_OBI *gun) {
  // Clears the pointer when the gun goes, so that WaterLaserWake finds null if the gun was
  // destroyed before its wake time.
  if (gun == WaterBase.laser) WaterBase.laser = nullptr;
  return 0;
}

int WaterLaserWake(TriggerRecord *, int) {
  if (WaterBase.laser) SetGunState(WaterBase.laser, 1, nullptr);
  return 0;
}

int WaterRadarAlarm(TriggerRecord *, int) {
  // Trigger windows are in mission time, the seconds since the level began.
  const float now = GameClock - MissionStartTime;
  TriggerRecord a{};
  a.Type = 2;
  a.Start = 0;
  a.End = now + 100000.0f;
  std::snprintf(a.Name, sizeof a.Name, "%s", "WAT_RDA_NAME");
  a.Callback = alarm_check;
  AddTrigger(&a);
  // Checked at once as well as through the trigger. The box that leads here lies inside the second
  // alarm box, so the first alarm sounds as the player enters.
  alarm_check(&a, -1);
  TriggerRecord wake{};
  wake.Type = 2;
  // The laser gun wakes two seconds after the alarm, which gives the player a moment's notice.
  wake.Start = now + 2.0f;
  wake.End = now + 100000.0f;
  wake.Callback = WaterLaserWake;
  AddTrigger(&wake);
  Water.relaunch = 1;
  return 0;
}

int CreateRadarBuilding() {
  RX_OBI *build = nullptr;
  RX_obi_inq_by_name("WBUILD", &build);
  spin_dishes(build);
  for (const auto &l : kLaunchers) {
    RX_OBI *launcher = CreateKorvate(l[0], l[1], 0.0f);
    if (!launcher) continue;
    // On what stands above the sea there (the building, else the surface):
    // they fight in the air and sleep while the player is under water.
    float at[3] = {l[0], WATER_LAUNCHER_PROBE, l[1]};
    PlaceOnGround(at, 1.0f);
    at[1] += WATER_LAUNCHER_LIFT;
    PlaceUnit(launcher, at, nullptr, -1);
    SetZoneMask(launcher);
    RegisterObject(launcher, "EI_KORVATE", launcher_gone);
  }
  const float at[3] = {-148027, 8459, -47422}, rot[3] = {0, 0, 0};
  // Divided like the heavy gun's values: at OptionDifficulty 2 both rates fall from 0.35 to 0.175.
  const float rate = 0.35f / OptionDifficulty;
  WaterBase.laser = CreateLaserGun(at, rot, 1.0f, rate, rate, 1800, 0, 0);
  // Hooks up WaterLaserGone now; the change to state 1 is left to WaterLaserWake.
  if (WaterBase.laser) SetGunState(WaterBase.laser, -1, WaterLaserGone);
  const float lo[3] = {-151074, 6095, -49462}, hi[3] = {-147327, 8660, -47665};
  add_box_trigger(lo, hi, WaterRadarAlarm);
  RX_OBI *wintnot = WaterFind("WINTNOT");
  if (!wintnot) wintnot = CreateSceneObject("WINTNOT");
  // The object may already stand in the scene with a record, and this test keeps it from getting a
  // second one.
  if (wintnot && !ActorRecordOf(wintnot)) {
    give_record(wintnot, 1, nullptr);
    for (const char *p : {".../nn", ".../CELING", ".../FLOOR", ".../XTENSHUN", ".../ee", ".../e",
                          ".../ss", ".../w", ".../ww", ".../n"})
      give_record(WaterPart(wintnot, p), 1, nullptr);
  }
  if (GetDetailLevel() != 0) {
    static const float clap[3] = {-161963, 6787, -49976};
    LoopSoundAt("CLAPOTIS", clap, 2);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The target complex
// ---------------------------------------------------------------------------

namespace {

// The caller must have checked radiator_broken[n], because a second call for the same radiator
// would lower remaining twice. 25 is the end of the marker's range, which starts at 1.
void break_radiator(int n) {
  WaterBaseState &b = WaterBase;
  b.radiator_broken[n] = 1;
  b.marker_option[n] = 25.0f;
  if (b.markers[n]) HudMarkerSet(b.markers[n], 25.0f);
  WaterShow(b.radiators[n], 0);
  WaterShow(b.radiator_a[n], 1);
  b.remaining--;
}

void all_down() {
  // The aim stops and the gun goes back to sweeping, while its fire setting stays as it was.
  SetWaterGunModes(GameInstanceLive(WaterBase.gun, WaterBase.gun_id), -1, 0, -1, 0, 1);
  if (RX_OBI *sh3 = WaterPart(WaterBase.wshield, ".../sh3")) {
    ExplodeObject(sh3, 7, 10, 0, 0);
    WaterHide(sh3);
  }
}

}  // namespace

float WaterLeakRate(float broken) {
  const float f = OptionDifficulty;
  // Rises in a straight line from 120 with no broken tank to 750 with four, both divided by the
  // difficulty. At difficulty 1, one broken tank gives 277.5 a second and two give 435.
  return 120.0f / f + (750.0f / f - 120.0f / f) * broken / 4.0f;
}

int WaterLeakCallback(RX_OBI *, void *) {
  // The leak hurts just inside its box, and the rate is read anew on each call, so it grows as
  // more tanks break.
  if (PauseFlag || !PlayerInBox(kLeakBox[0], kLeakBox[1])) return 0;
  const float dt = GameClock - PreviousGameClock;
  DamagePlayerQuiet(&PlayerState, int(dt * WaterLeakRate(WaterBase.broken_tanks)), nullptr);
  return 0;
}

int WaterTargetHit(RX_OBI *part, CollisionClass *, void *, SegmentHit *, int damage, RX_OBI *) {
  WaterBaseState &b = WaterBase;
  char name[RX_NAME_SIZE] = "";
  if (!part || RX_obi_inq_name(part, name) != 0) return 0;
  const size_t len = std::strlen(name);
  // The struck part is told by its name: r01 to r04 are radiators with the digit at index 2, tnk01
  // to tnk04 are tanks with it at index 4. The length tests keep those reads inside the name. The
  // root object shares this hook and falls through to the last branch.
  if (name[0] == 'r' && len >= 3) {
    const int n = name[2] - '1';
    if (n < 0 || n > 3 || b.radiator_broken[n]) return 0;
    b.energy[n] -= float(damage);
    if (b.energy[n] > 0.0f) {
      // Maps the energy lost to the marker's range: 1 at full energy, 13 at half and 25 at none.
      b.marker_option[n] = 1.0f + 24.0f * (1.0f - b.energy[n] / RADIATOR_ENERGY);
      if (b.markers[n]) HudMarkerSet(b.markers[n], b.marker_option[n]);
      return 0;
    }
    break_radiator(n);
    AddScore(int(50000.0f / OptionDifficulty));
    count_kill("RADIATOR");
  } else if (name[0] == 't' && len >= 5) {
    const int n = name[4] - '1';
    if (n < 0 || n > 3 || b.tank_broken[n]) return 0;
    WaterShow(b.radiators[n], 0);
    // A tank takes its radiator with it. If that was intact, remaining drops by two in this one
    // hit, and the radiator brings no score or kill of its own.
    if (!b.radiator_broken[n]) break_radiator(n);
    // Marked before the blast below, so that a hit the blast sends back to this tank is ignored.
    b.tank_broken[n] = 1;
    WaterHide(b.tanks[n]);
    float at[3] = {0, 0, 0};
    RX_obi_inq_world_placement(part, nullptr, at);
    CollideAround(at, 50000.0f, 0.3f, 100000.0f, 0x8000020u, 3, player_vehicle(), 0);
    WaterShow(b.tank_exp[n], 1);
    WaterShow(b.tank_good[n], 0);
    // The first broken tank creates the single leak object; later ones just raise broken_tanks,
    // which its callback reads.
    if (b.broken_tanks == 0.0f && !b.leak)
      if (RX_OBI *leak = CreateSceneObject("HUD3D")) {
        RX_obi_set_user_tag(leak, GAME_TAG_NOT_SOLID);
        RX_obi_set_callback(leak, WaterLeakCallback);
        b.leak = leak;
      }
    b.broken_tanks += 1.0f;
    b.remaining--;
  } else {
    return 0;
  }
  if (b.remaining == 0) all_down();
  return 0;
}

int CreateTargetComplex() {
  WaterBaseState &b = WaterBase;
  RX_OBI *t = CreateSceneObject("WINTTRGT");
  b.target = t;
  // Four radiators and four tanks. all_down depends on this count reaching 0, so it must match the
  // number of parts that can be broken.
  b.remaining = 8;
  b.broken_tanks = 0.0f;
  b.leak = nullptr;
  if (!t) return 0;
  give_record(t, 1, WaterTargetHit);
  for (int n = 0; n < 4; n++) {
    char path[20];
    // Part and material names count from 1 while the arrays count from 0, hence n + 1 here and n =
    // digit - '1' in WaterTargetHit.
    std::snprintf(path, sizeof path, ".../tnk%02d", n + 1);
    b.tanks[n] = WaterPart(t, path);
    give_record(b.tanks[n], 1, WaterTargetHit);
    std::snprintf(path, sizeof path, ".../exp%02d", n + 1);
    b.tank_exp[n] = WaterPart(t, path);
    WaterShow(b.tank_exp[n], 0);
    std::snprintf(path, sizeof path, ".../good%02d", n + 1);
    b.tank_good[n] = WaterPart(t, path);
    WaterShow(b.tank_good[n], 1);
    std::snprintf(path, sizeof path, ".../r%02d", n + 1);
    b.radiators[n] = WaterPart(t, path);
    give_record(b.radiators[n], 1, WaterTargetHit);
    b.energy[n] = RADIATOR_ENERGY;
    b.marker_option[n] = 1.0f;
    b.radiator_broken[n] = b.tank_broken[n] = 0;
    std::snprintf(path, sizeof path, ".../a%02d", n + 1);
    b.radiator_a[n] = WaterPart(t, path);
    WaterShow(b.radiator_a[n], 0);
    RX_Mtl *mtl = nullptr;
    char material[24];
    std::snprintf(material, sizeof material, "WINTTRGT/%d", n + 1);
    RX_mtl_inq_by_name(material, &mtl);
    const float c1[4] = {0.2f, 1.0f, 0.2f, 1.0f}, c2[4] = {1.0f, 0.1f, 0.1f, 1.0f};
    // A missing material leaves the marker null, which the code that sets markers checks for.
    b.markers[n] = mtl ? HudMarkerCreate(mtl, c1, c2, nullptr, 1.0f) : nullptr;
  }
  return 1;
}

int ShowTargetComplex(int on) {
  WaterShow(WaterBase.target, on);
  for (RX_OBI *m : WaterBase.markers) WaterShow(m, on);
  return 1;
}

// ---------------------------------------------------------------------------
// The CAVITATE submarine
// ---------------------------------------------------------------------------

namespace {

// State of the launch countdown: phase 0 lasts 3 seconds and phase 1 another 20. start is set
// again between them, so the submarine sails about 23 seconds after LaunchCavitate.
struct LaunchRecord {
  double header;
  float start;
  int32_t phase;
};

const float kCavitateStart[3] = {-161911, 5561, -50898};
const Waypoint *cavitate_waypoint() {
  // Static, so that the pointer handed to SetSubWaypoints stays valid after this function has
  // returned.
  static Waypoint w{};
  w.Flags = WP_KIND_TRAVEL;
  w.Target[0] = -130000.0f;
  w.Target[1] = 4000.0f;
  w.Target[2] = -30000.0f;
  return &w;
}

// The submarine waits at its launch place with its gun and shield.
void hold_at_launch(RX_OBI *sub) {
  RX_obi_set_position(sub, kCavitateStart[0], kCavitateStart[1], kCavitateStart[2]);
  SubPlaceAttached(sub, kCavitateStart);
}

}  // namespace

int CavitateDestroyed(RX_OBI *sub) {
  // Forgotten first, so that the launch code treats the submarine as gone from here on.
  WaterBase.cavitate = nullptr;
  WaterBase.cavitate_id = 0;
  RX_OBI *sh1 = WaterPart(WaterBase.wshield, ".../sh1");
  // Makes the shield part flicker: on each call it is hidden for draws of 0 to 69 and shown with a
  // sound otherwise. This goes on until the trigger below takes the callback off.
  if (sh1) RX_obi_set_callback(sh1, [](RX_OBI *part, void *) -> int {
      if (RandomInt(101) < 70) {
        RX_obi_set_state(part, 0);
      } else {
        RX_obi_set_state(part, 1);
        PlaySoundOn("SHILD", part, 5);
      }
      return 0;
    });
  const float lo[3] = {-163839, 4037, -47150}, hi[3] = {-160119, 5747, -44740};
  add_box_trigger(lo, hi, [](TriggerRecord *, int) -> int {
    if (RX_OBI *part = WaterPart(WaterBase.wshield, ".../sh1")) {
      RX_obi_set_callback(part, nullptr);
      // The flicker may have left the part hidden, so it is shown again once its callback is gone.
      RX_obi_set_state(part, 1);
      const int v = PlaySoundOn("SHILDHIT", part, 5);
      if (v >= 0) SetVoiceRange(v, 40000.0f);
    }
    PlayMenuSound("HIN039");
    return 0;
  });
  SubBoom(sub, 1000, 1000, 0);
  AddScore(int(200000.0f / OptionDifficulty));
  count_kill("SUB");
  return 0;
}

int WaterLaunchCallback(RX_OBI *timer, void *data) {
  if (!IsGameStateRecord(data) || PauseFlag) return 0;
  auto *l = static_cast<LaunchRecord *>(data);
  RX_OBI *sub = GameInstanceLive(WaterBase.cavitate, WaterBase.cavitate_id);
  // If the submarine is lost during the countdown, the timer removes itself and nothing is
  // launched.
  if (!sub) {
    RemoveObject(timer);
    return 0;
  }
  const float t = GameClock - l->start;
  if (l->phase == 0) {
    if (t > 3.0f) {
      l->phase = 1;
      // Restarts the clock, so the 20 seconds below count from here and not from the launch call.
      l->start = GameClock;
    }
  } else if (t > 20.0f) {
    hold_at_launch(sub);
    SetSubWaypoints(sub, cavitate_waypoint(), 1);
    SetSubParams(sub, CavitateDestroyed, OptionDifficulty * 5.0f * 1.2f, 50000);
    if (ActorRecord *r = ActorRecordOf(sub)) r->HitPoints = r->MaxHitPoints = 50000;
    WaterBase.cavitate_phase = 2;
    RemoveObject(timer);
    return 0;
  }
  // Repeated on each unpaused call of the countdown, so that the submarine cannot drift off before
  // it gets its waypoint.
  hold_at_launch(sub);
  return 0;
}

// With create set it makes the submarine first; without, it starts the countdown for the one that
// exists. If that one has already sailed, the countdown puts it back at its launch place.
int LaunchCavitate(int create) {
  WaterBaseState &b = WaterBase;
  if (create) {
    const float rot[3] = {0.0f, kPi, 0.0f};
    RX_OBI *sub = CreateSub(kCavitateStart, rot, 1, 1, 0, "CAVITATE");
    GameKeepInstance(&b.cavitate, &b.cavitate_id, sub);
  }
  // A relaunch after the submarine has gone does nothing.
  if (!GameInstanceLive(b.cavitate, b.cavitate_id)) return 0;
  // A countdown in progress is left to finish, so a second call cannot restart it or add another
  // timer.
  if (GameInstanceLive(b.launch_timer, b.launch_timer_id)) return 0;
  auto *l = static_cast<LaunchRecord *>(NewGameStateRecord(sizeof(LaunchRecord)));
  RX_OBI *timer = l ? CreateSceneObject("HUD3D") : nullptr;
  if (!timer) {
    R_free(l);
    return 0;
  }
  l->start = GameClock;
  RX_obi_set_user_tag(timer, GAME_TAG_NOT_SOLID);
  RX_obi_set_callback_data(timer, int(sizeof(LaunchRecord)), l);
  RX_obi_set_callback(timer, WaterLaunchCallback);
  // Kept with its id, so that the check above can tell a running timer from one that has removed
  // itself.
  GameKeepInstance(&b.launch_timer, &b.launch_timer_id, timer);
  b.cavitate_phase = 1;
  const float splash[3] = {-162242, WATER_SURFACE, -49738};
  BigSplash(splash);
  PlayMenuSound("HIN038");
  return 1;
}

// ---------------------------------------------------------------------------
// The network game's base
// ---------------------------------------------------------------------------

int WaterNetBase() {
  if (RX_OBI *gun = CreateSceneObject("WGUN")) {
    // The same parts are swapped as when WaterGunHit destroys the gun, so players see a wreck. It
    // gets no record or callback and neither aims nor fires.
    WaterShow(WaterPart(gun, ".../off"), 1);
    for (const char *p : {".../base", ".../xro", ".../yro", ".../flash", ".../yy1", ".../yy2", ".../recoil"})
      WaterHide(WaterPart(gun, p));
  }
  RX_OBI *build = nullptr;
  RX_obi_inq_by_name("WBUILD", &build);
  spin_dishes(build);
  if (GetDetailLevel() != 0) {
    static const float clap[3] = {-161963, 6787, -49976};
    LoopSoundAt("CLAPOTIS", clap, 2);
  }
  if (RX_OBI *t = CreateSceneObject("WINTTRGT"))
    for (int n = 1; n <= 4; n++) {
      char path[20];
      // The complex stands as if already destroyed: what a broken tank or radiator hides is hidden
      // here, and its damaged parts are shown below.
      for (const char *fmt : {".../tnk%02d", ".../good%02d", ".../r%02d"}) {
        std::snprintf(path, sizeof path, fmt, n);
        WaterShow(WaterPart(t, path), 0);
      }
      for (const char *fmt : {".../exp%02d", ".../a%02d"}) {
        std::snprintf(path, sizeof path, fmt, n);
        WaterShow(WaterPart(t, path), 1);
      }
    }
  RX_OBI *floor = nullptr;
  RX_obi_inq_by_name("WATFLR", &floor);
  WaterHide(WaterPart(floor, ".../not"));
  return 1;
}
