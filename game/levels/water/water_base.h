// Level Water's underwater base: the heavy gun and its shields, the radar
// building's alarm and laser gun, the target complex, the CAVITATE
// submarine's launch; shared with the tests.
#pragma once

#include <cstdint>

#include "g_trigger.h"

struct RX_OBI;
struct ActorRecord;
struct CollisionClass;
struct SegmentHit;

// The gun's mode bits.
constexpr int32_t WGUN_AIM = 1, WGUN_FIRE = 2, WGUN_IMMUNE = 4, WGUN_SWEEP = 8;
constexpr float WGUN_PITCH_MIN = -0.36651915f, WGUN_PITCH_MAX = 1.5707964f;
constexpr float WGUN_ON_TARGET = 0.1745f;
constexpr float WSHIELD_BREAK_DAMAGE = 4500.0f;
constexpr float RADIATOR_ENERGY = 2000.0f;
// The alarm lasts as long as its light fade.
constexpr float WATER_ALARM_TIME = 1.3f;
// The radar building's launchers: probed from high above, they stand this
// far over what they find.
constexpr float WATER_LAUNCHER_PROBE = 100000.0f;
constexpr float WATER_LAUNCHER_LIFT = 35.0f;

// The heavy gun's block inside its ActorRecord's behaviour bytes.
struct WaterGun {
  RX_OBI *off, *base, *xro, *yro, *flash, *yy1, *yy2, *recoil;
  int32_t modes;      // WGUN_*
  int32_t enabled;
  int32_t destroyed;  // 1 destroyed, 2 its explosion shown
  float pitch_rate, heading_rate;
  float pitch, heading;
  float fire_period, last_shot;
  float flash_end, recoil_start;
  int32_t turn_voice;
  float sweep_base, sweep_start;
  int32_t sweep_dir;  // 0 the swing out, 1 the swing back
  float muzzle[3];
};
WaterGun *WaterGunOf(ActorRecord *record);

struct WaterBaseState {
  RX_OBI *gun;
  uint32_t gun_id;
  RX_OBI *sub_shield;
  uint32_t sub_shield_id;
  float shield_flash;        // the gun shield's break began (0 none)
  RX_OBI *wshield;
  RX_OBI *target;            // WINTTRGT
  RX_OBI *tanks[4], *tank_exp[4], *tank_good[4];
  RX_OBI *radiators[4], *radiator_a[4];
  RX_OBI *markers[4];
  float energy[4];
  float marker_option[4];    // 1 to 25 as the radiator weakens
  int32_t radiator_broken[4];
  int32_t tank_broken[4];
  int32_t remaining;         // targets still standing, 8 at the start
  float broken_tanks;        // 0 to 4
  RX_OBI *leak;
  RX_OBI *laser;             // the radar building's laser gun, null once removed
  int32_t alarm;             // 1 while the alarm runs
  float alarm_start;         // clock the last alarm began
  RX_OBI *cavitate;          // the launched submarine
  uint32_t cavitate_id;
  int32_t cavitate_phase;
  float cavitate_start;
  RX_OBI *launch_timer;
  uint32_t launch_timer_id;
  RX_OBI *portal;
};
extern WaterBaseState WaterBase;

// The gun's step toward its targets: the pitch clamped, the heading
// wrapped; rates in radians a second.
void WaterGunAim(WaterGun *g, float target_pitch, float target_heading, float dt);
// The heading and pitch that point the gun at a world point.
void WaterGunTarget(RX_OBI *gun, const float point[3], float *pitch, float *heading);
int SetWaterGunModes(RX_OBI *gun, int enabled, int aim, int fire, int bit4, int sweep);
int WaterGunCallback(RX_OBI *gun, void *record);
int WaterGunHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
                RX_OBI *source);
int WallShieldHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
                  RX_OBI *source);
int GunShieldHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
                 RX_OBI *source);
int GunShieldBreakCallback(RX_OBI *shield, void *data);
int WaterTargetHit(RX_OBI *part, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
                   RX_OBI *source);
int WaterLeakCallback(RX_OBI *leak, void *data);
// The leak's damage a second with broken tanks.
float WaterLeakRate(float broken_tanks);
int WaterRadarAlarm(TriggerRecord *trigger, int index);
int WaterLaserWake(TriggerRecord *trigger, int index);
int WaterLaserGone(RX_OBI *gun);
int WaterLaunchCallback(RX_OBI *timer, void *data);
int CavitateDestroyed(RX_OBI *sub);
int PortalSpinCallback(RX_OBI *portal, void *data);
