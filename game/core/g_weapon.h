// Weapons: the player's fire groups, the shots they create (bullets,
// missiles, nuke missiles, the laser beam, plasma), the shared flight and
// hit rules of shots, their entry into water and exit from it, and the
// nuke blast. Remote players and the enemy launchers (g_launcher.h) build
// the same shots.
//
// Every effect a shot starts goes through WeaponHooks, so that the effect
// modules can be swapped in one place and tests can see what was started.
#pragma once

#include <cstdint>

#include "game_public.h"

struct RX_OBI;
struct CollisionClass;
struct TriggerRecord;

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

// Set by some level scripts: no shooter but the player's vehicle may fire.
// Cleared at every game start (WeaponsGameStart).
extern int EnemyFireHold;
// Debug switch: every shot and beam explodes or goes at its next step.
extern int ExplodeAllShots;

// The game clock of each item's last shot, for the rate limits.
struct WeaponTimes {
  float Gun, Laser, Missile, Plasma, Nuke;
};
extern WeaponTimes WeaponLastShot;
// The side (+1 or -1) of the next missile and nuke missile launch.
extern int MissileLaunchSide;
extern int NukeLaunchSide;

// Forgets the last shots, the hold flag and the launch sides:
// called at every game start.
void WeaponsGameStart();

// Level statistics words the weapons count into (LevelStats, by level).
constexpr int WEAPON_STATS_GUN = 0;
constexpr int WEAPON_STATS_LASER = 1;
constexpr int WEAPON_STATS_MISSILE = 2;
constexpr int WEAPON_STATS_PLASMA = 3;
constexpr int WEAPON_STATS_NUKE = 4;
constexpr int WEAPON_STATS_HITS = 10;  // the statistics screen's hit count (GAME_STATS_HITS)

// Network records that firing sends (the message writers of network play).
enum WeaponNetRecord {
  WEAPON_NET_BULLET = 6,
  WEAPON_NET_LASER = 7,
  WEAPON_NET_MISSILE = 8,
  WEAPON_NET_PLASMA = 9,
  WEAPON_NET_NUKE = 10,
  WEAPON_NET_BUOY = 23,
};

// ---------------------------------------------------------------------------
// Effects and services the weapons call
// ---------------------------------------------------------------------------

struct WeaponHookTable {
  // Swept collision test of the main scene (the collision module's).
  CollisionClass *(*CollisionTest)(SegmentHit *result, const float *from, const float *to,
                                   RX_OBI *tester, int exclude_mask, int any_hit,
                                   int exclude_tester);
  int (*DamagePlayer)(PlayerStateRecord *player, int damage, RX_OBI *shooter);
  int (*SetBoost)(PlayerStateRecord *player, int on);
  int (*ShakeCameraImpact)(PlayerStateRecord *player, float amplitude, float frequency, float ramp,
                           float hold, float decay, int noise, int axes);
  // Explosions and debris.
  int (*SpawnAnimExplosion)(const float *point, float size, int flags);
  int (*StartFsmExplosion)(const float *point);
  int (*FsmExplosionIdle)();
  int (*ExplodeObject)(RX_OBI *obi, int kind, float size, int remove, int fifth);
  int (*SpawnBlastAt)(const char *template_name, const float *point, float size, float t1,
                      float t2);
  int (*SpawnDebrisInBox)(const float *box, int count);
  int (*SpawnLaserHitDebris)(const float *point, int count);
  int (*SpawnSmokeColumn)(float x, float y, float z, float size, float value);
  // Trails and bubbles: the trail's instance, or null when none was made.
  RX_OBI *(*TrailCreate)(const char *name, float length, float width, const float *colour,
                         const float *offset, RX_OBI *follow);
  RX_OBI *(*BubbleEmitterFollow)(RX_OBI *obi, float water_level, float offset);
  RX_OBI *(*BubbleEmitterAttach)(const float *point, float water_level, float size);
  int (*BubbleEmitterDelete)(RX_OBI *emitter);
  int (*SmallSplash)(const float *point, float size);
  int (*BigSplash)(const float *point);
  // The nuke's screen whiteout: strength 0..1, then its update.
  int (*Whiteout)(float strength);
  // Sounds: the voice, -1 none. hertz 0 keeps the sound's own rate, range
  // 0 its own range.
  int (*Sound)(const char *name, const float *point, int priority, float hertz, float range);
  int (*SoundOn)(const char *name, RX_OBI *obi, int priority);
  // Network records (WeaponNetRecord) with their target, and hit reports.
  int (*NetSend)(int record, RX_OBI *target);
  int (*NetReportHit)(RX_OBI *obi, int damage);
  // The HUD's locked target, null for none.
  RX_OBI *(*LockedTarget)();
  // The detail level 0..4 of the options.
  int (*DetailLevel)();
};
extern WeaponHookTable WeaponHooks;
// Puts the default entries back.
void WeaponHooksReset();

// ---------------------------------------------------------------------------
// Items and firing
// ---------------------------------------------------------------------------

// Called every tick by the control mode for both groups: group 1 primary
// (fired while held), 0 secondary (fired on the tick of the press).
int FireGroup(int group, int pressed);
// A remote player's shot with network values, no rate limit, no ammunition.
RX_OBI *FirePlayerWeapon(RX_OBI *shooter, RX_OBI *target, int item, const float *position,
                         const float *orientation);

// The common creator rule: 1 when a shot by this shooter may be created.
int WeaponMayFire(RX_OBI *shooter);
// 1 when obi is the player's live vehicle.
int IsPlayerVehicle(RX_OBI *obi);
// Counts one into the current level's statistics word.
void WeaponCountStat(int word);

// ---------------------------------------------------------------------------
// Shots
// ---------------------------------------------------------------------------

RX_OBI *FireBullet(const float *position, const float *orientation, RX_OBI *shooter, float speed,
                   float range, int damage, const char *sound, int spread);
RX_OBI *SpawnBullet(const float *position, const float *orientation, RX_OBI *shooter, float speed,
                    float range, int damage, const char *sound, int spread);
RX_OBI *FireMissile(const float *position, const float *orientation, RX_OBI *shooter,
                    RX_OBI *target, float speed, float range, int damage, float pitch_turn,
                    float yaw_turn);
RX_OBI *FireNukeMissile(const float *position, const float *orientation, RX_OBI *shooter,
                        RX_OBI *target, float speed, float range, int damage, float pitch_turn,
                        float yaw_turn);
// Each value that is not -1 is set (the target when not null).
int SetProjectileParams(RX_OBI *shot, float water_factor, float range, float pitch_turn,
                        float yaw_turn, RX_OBI *target);

// The water-entry trigger of a shot: its zone-change trigger calls one of
// these when the shot's zone changes.
int BulletWaterTrigger(TriggerRecord *trigger, int index);
int MissileWaterTrigger(TriggerRecord *trigger, int index);
int BallWaterTrigger(TriggerRecord *trigger, int index);
// Adds the zone-change trigger for a shot.
int AddShotWaterTrigger(RX_OBI *shot, ActorRecord *record, int (*callback)(TriggerRecord *, int));
// The point where the segment from the record's last position to its
// present one crosses the water surface (one unit below it), or the present
// position when their heights hardly differ.
void WaterEntryPoint(const ActorRecord *record, const float *now, float *point);

// Trails: "TRAIL_R" behind a missile (length 20, width 0.1, offset
// (0, 0, 400)) and the short one of AttachTrailR (length 11, width 1.25).
RX_OBI *AttachTrail(RX_OBI *obi);
RX_OBI *AttachTrailOffset(RX_OBI *obi, float z_offset);
RX_OBI *AttachTrailR(RX_OBI *obi);

// Per-frame flight of bullets and missiles.
int ShotFlight(RX_OBI *obi, void *data);
// 1 when the shot is spent (it has then been removed).
int ProjectileHitTest(const float *from, const float *to, RX_OBI *shot, ActorRecord *record,
                      int ball);
// The hit test over the way flown since the last one, when two frames have
// passed since it (a shot is tested every second frame): 1 when the shot
// is spent.
int ProbeWayFlown(RX_OBI *shot, ActorRecord *record, const float *at, int ball);

// ---------------------------------------------------------------------------
// The laser beam
// ---------------------------------------------------------------------------

RX_OBI *CreateProjectile(const char *definition, const float *position, const float *orientation,
                         RX_OBI *shooter, const float *offset, int damage, float duration,
                         float range, float scale, int side_probes, int caller_word);
int BeamFlight(RX_OBI *obi, void *data);
// The contact's distance along the beam, or the length when nothing met it.
float LaserHitTest(RX_OBI *beam, ActorRecord *record, const float *from, const float *to,
                   float length);
// The beam's length at its present phase.
float BeamLength(const ActorBeamBlock *beam, float now);

// ---------------------------------------------------------------------------
// Plasma
// ---------------------------------------------------------------------------

struct PlasmaEmitter {
  double Header;  // GAME_STATE_MARK
  RX_OBI *Shooter;
  uint32_t ShooterId;
  int32_t FixedPose;  // 1: bolts leave from the fixed pose, not the shooter
  float FixedPosition[3];
  float FixedRotation[3];
  float StartTime;
  float Period;
  float Duration;
  float Speed;
  int32_t Damage;
  float BoltLife;
  float Offset[3];
  float Scale[3];
  float Colour[2][4];
  float LastBolt;  // 0 at first
  int32_t BoltCount;
  int32_t CallerWord;
};

struct PlasmaBolt {
  double Header;  // GAME_STATE_MARK
  float StartTime;
  float Speed;
  RX_OBI *Shooter;
  uint32_t ShooterId;
  float BoltLife;
  int32_t Damage;
  float Scale[3];
  float Colour[2][4];
  float Alpha;        // 1 until half its life, then 2 - 2t
  float ColourValue;  // max(0, 800 t - 200)
  float LastStep;
  int32_t FrameCounter;
};

// colours: two RGBA records, or null for the default ones. Zero period,
// duration or bolt life take the defaults 0.1, 0.7 and 1.0.
RX_OBI *FirePlasma(RX_OBI *shooter, const float *fixed_position, const float *fixed_rotation,
                   const float *offset, const float *scale, float speed, int damage,
                   float duration, float bolt_life, float period, const float *colours,
                   int caller_word);
int PlasmaEmitterFrame(RX_OBI *obi, void *data);
int PlasmaBoltFrame(RX_OBI *obi, void *data);

// ---------------------------------------------------------------------------
// Nuke
// ---------------------------------------------------------------------------

struct NukeBlastRecord {
  double Header;  // GAME_STATE_MARK
  RX_OBI *Model;
  uint32_t ModelId;
  float StartTime;
};

int DetonateNuke(const float *point, float radius, int flags);
int NukeBlastFrame(RX_OBI *obi, void *data);
// The nuke's texture animation, loaded by LoadNuke (null when none).
struct AnisRecord;
extern AnisRecord *NukeAnimation;
