// The player's vehicle: its instance and placement, energy with damage,
// death and recovery, the boost item, the camera shake (which also runs the
// death sequence), the control modes that turn inputs into motion, the
// contact step that pushes the vehicle out of what it ran into, and the
// start of a game. All state is in PlayerState (game_public.h).
#pragma once

#include <cstdint>

#include "game_public.h"

struct RX_OBI;
struct CollisionClass;

// Level statistics words the player counts into.
constexpr int GAME_STATS_DEATHS = 8;
constexpr int GAME_STATS_HITS_TAKEN = 9;

constexpr int PLAYER_NET_ENERGY = 3500;
constexpr int PLAYER_ENERGY = 2500;       // times the difficulty factor
constexpr int PLAYER_BOOST_NET_FLOOR = 875;  // a network boost is released at or below this
constexpr int PLAYER_TAG = 0x80000;

// StartGame's flags: bit 3 keeps the level's statistics and the CD music.
constexpr int START_KEEP = 0x8;

// 1 from a single-player death until 3 s later.
extern int PlayerDeadFlag;
// 1 while the boost item is engaged; the gauge instance that moves the
// boost offset (null none).
extern int BoostState;
extern RX_OBI *BoostGauge;
extern uint32_t BoostGaugeId;
// Set by level scripts: a move whose path from the last position meets
// something is taken back.
extern int NoTunnelling;
// The game clock when the level was started, and the flags it was started
// with.
extern float LevelStartTime;
extern int LevelStartFlags;
// The viewer's look direction (radians) and the requested view index 0..7.
extern float LookAngle;
extern int ViewIndex;

// Creation and placement.
int InitVehicleA();
// The player's vehicle, live, or null.
RX_OBI *PlayerVehicle();
int PlacePlayer();
int SetPlayerTransform(float x, float y, float z, float pitch, float yaw, float roll);

// Energy.
int UpdateEnergy();
int SetBoost(PlayerStateRecord *record, int on);
// The vehicle's damping constants back to 0.87, 0.951, 0.94.
int ResetDamping();
RX_OBI *StartBoostAdjust(float target, float duration, float far_target);
int BoostAdjustFrame(RX_OBI *instance, void *data);

// The gauge's record: a 32-byte game state record.
struct BoostAdjustRecord {
  double Header;  // GAME_STATE_MARK
  float StartTime;
  float StartValue;
  float Target;
  float Duration;
  float StartFar;
  float FarTarget;
};
static_assert(sizeof(BoostAdjustRecord) == 32, "the gauge's record is 32 bytes");

// Camera shake: 1 jolt, 5 death, 6 impact, 7 knock.
int ShakeCamera(PlayerStateRecord *record, float duration, float amplitude, float period);
int ShakeCameraDeath(PlayerStateRecord *record, float duration);
int ShakeCameraImpact(PlayerStateRecord *record, float amplitude, float frequency, float ramp,
                      float hold, float decay, int noise, int axes);
int ShakeCameraKnock(PlayerStateRecord *record, float duration, float factor,
                     const float *target_position, const float *target_orientation);
// Once per game tick on the player's record; returns 1 when a shake state
// stepped, 0 when none runs (paused, state 0, no record) or one has just ended.
int UpdateCameraShake(PlayerStateRecord *record);
// The play log's lines of a respawn (a test hook; nothing while the log is
// off): "respawn - X Y Z" where the vehicle came back, "near NAME X Y Z"
// for every object of the main scene switched on within RESPAWN_LOG_NEAR of
// it, and "unit NAME X Y Z" for every unit within RESPAWN_LOG_UNITS (by
// their origins).
constexpr double RESPAWN_LOG_NEAR = 3000.0;
constexpr double RESPAWN_LOG_UNITS = 30000.0;
void LogRespawn();
// For RESPAWN_LOG_WATCH ticks of play after a respawn, each tick adds
// "watch - X Y Z" (the vehicle) and the "near" lines of that tick.
constexpr int RESPAWN_LOG_WATCH = 100;
void LogRespawnWatch();

// A test hook that drives in a player's place: when set, it is handed the
// control state each tick of play after the devices were read, and may set
// what the keys would (a level's course drive; null: the devices alone).
struct ControlStateRecord;
typedef void (*ControlAutopilotFn)(ControlStateRecord *state);
extern ControlAutopilotFn ControlAutopilot;

// Control and movement.
int UpdatePlayer();
int UpdatePlayerMotion();
int MovePlayer();
int PlayerProbe(const float *start, const float *end, float *plane, float *heading);
int ClampToLevelBounds();
int TurnBackStep();
int WrapPlayerAngles();
int UpdateLookDirection();
float FallStep();
float ApproachValue(float target, float current, float a, float b, float c, float d);
// Recomputes the right, up and forward axes from pitch and yaw.
void PlayerAxes();
// The thrust input the control mode read this tick (-32765..32765, forward
// negative; 0 while the vehicle cannot act): the HUD's throttle needle
// shows it.
int PlayerThrottleInput();

// Starting a game.
int StartGame(int level, int flags);
int StartNetGame(int level, int flags);

// The per-level clamp and ground contact, by level index (0 Prairie,
// 1 Tunnel, 2 Canyon, 3 Chicago, 4 Water, 6 Falls). A level's script sets
// its row; an empty row is a level without such a function.
typedef int (*PlayerClampFn)();
typedef int (*PlayerGroundFn)(const float *front, const float *back);
extern PlayerClampFn PlayerClampFns[7];
// The current level's clamp from its row (Prairie's box, Tunnel's empty
// clamp, Canyon's area); 0 on a level without one.
int ClampPlayerForLevel();
// The levels' ground rule for the two probe points: a probe less than
// clearance over the ground lifts the player (and both probes) by the
// difference and stops his fall; flags 4 (front) and 8 (back) for the
// probes that did. Last, above top over ground below top, the player is
// brought down to top.
int PlayerProbesOverGround(const float *front, const float *back, float clearance, float top);
extern PlayerGroundFn PlayerGroundFns[7];

// The services of other modules that the vehicle calls: each entry starts
// as the module's own function, and a test may set its own to count the
// calls.
struct PlayerServiceHooks {
  // The swept collision test against the main scene.
  CollisionClass *(*CollisionTest)(SegmentHit *result, const float *from, const float *to,
                                   RX_OBI *tester, int exclude_mask, int any_hit,
                                   int exclude_tester);
  int (*FireGroup)(int group, int pressed);
  int (*SendEnergy)(int percent);
  int (*ReportKill)(RX_OBI *shooter);
  int (*StartLockWatch)();
  int (*PenaltyNotice)(int word);
  int (*ExplodeObject)(RX_OBI *obi, int p1, int p2, int flag, int p3);
};
extern PlayerServiceHooks PlayerHooks;
void PlayerHooksReset();
// Tests: every player global back to its start value.
void PlayerTestReset();
