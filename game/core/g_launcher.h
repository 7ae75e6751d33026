// Enemy weapon launchers: the shots of the levels' units, built like the
// player's (ShotFlight, ProjectileHitTest), plus the ball weapon and the
// staged missile from a silo. Every launcher obeys the weapons' creator
// rule.
#pragma once

#include <cstdint>

#include "game_public.h"

struct RX_OBI;

// Shells of the rotating guns (sound audible to 200000, big splash in
// water, held by the enemy-fire hold for every shooter) and of the tank
// boats (audible to 30000, the common rule).
RX_OBI *FireGunBullet(const float *position, const float *rotation, RX_OBI *shooter, float speed,
                      float range, int damage, const char *sound, int spread);
RX_OBI *FireBoatBullet(const float *position, const float *rotation, RX_OBI *shooter, float speed,
                       float range, int damage, const char *sound, int spread);

// Turns a standing missile into a homing shot at the player's vehicle; at
// most one launch per 0.2 s in the whole game. Turn rates of 0 take 0.9.
RX_OBI *LaunchPatriotMissile(RX_OBI *missile, RX_OBI *launcher, int damage, float pitch_turn,
                             float yaw_turn);
// A missile-type shot of the named model ("MISSILE" when null; "TORPEDO"
// under water) starting at half speed. Turn rates of 0 take 0.8.
RX_OBI *LaunchProjectile(const float *position, const float *rotation, RX_OBI *launcher,
                         RX_OBI *target, const float *scale, float speed, float range, int damage,
                         float pitch_turn, float yaw_turn, const char *model);
// From one of four tubes of the launcher (0..3).
RX_OBI *LaunchFromTube(RX_OBI *launcher, int tube, RX_OBI *target, float speed, float range,
                       int damage, float turn);
// From one of the ten barrels (0..9) of a ring of five sections; distance
// is the barrels' distance from the ring's centre.
RX_OBI *FireRingSection(RX_OBI *ring, int barrel, RX_OBI *target, float distance, float speed,
                        float range, int damage, float turn);

// The ball weapon: the definition "MFB" with its parts ".../spin",
// ".../mfb" and ".../mfbrev".
struct BallBlock {
  ActorShotBlock Shot;
  float ChargeTime;
  float ChargeStart;
  float BaseScale;
  float SpinScale;   // the spin part's scale
  float SpinRate;    // its drift, redrawn every period
  float PeriodStart;
  int32_t CallerWord;
  RX_OBI *Spin, *Core, *Reverse;
  uint32_t SpinId, CoreId, ReverseId;
};
BallBlock *BallBlockOf(ActorRecord *record);
RX_OBI *FireBall(const float *position, float charge_time, RX_OBI *launcher, RX_OBI *target,
                 float scale, float speed, int damage, float pitch_turn, float yaw_turn,
                 int caller_word);
int BallCharge(RX_OBI *obi, void *data);
int BallFlight(RX_OBI *obi, void *data);

// A silo: its instance and the parts that show its missiles (one per
// launch index 0..7). The silo's owner keeps this record while the silo
// lives.
constexpr int SILO_PARTS = 8;
struct SiloLauncher {
  RX_OBI *Silo;
  uint32_t SiloId;
  RX_OBI *Parts[SILO_PARTS];
  uint32_t PartIds[SILO_PARTS];
  int32_t LaunchesLeft;
};
// The stage record of a staged launch.
struct MissileStage {
  double Header;  // GAME_STATE_MARK
  int32_t Stage;  // 0..4
  int32_t Index;
  float StartTime;
  RX_OBI *Silo;
  uint32_t SiloId;
  SiloLauncher *Launcher;
  RX_OBI *Missile;
  uint32_t MissileId;
};
// 1 when the sequence started; 0 when the index has no silo part.
int StartMissileSequence(RX_OBI *silo, SiloLauncher *launcher, int index);

// Forgets the last Patriot launch (a game start).
void LaunchersGameStart();
