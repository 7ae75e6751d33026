// Level Water's internals shared by its files: the level state, the level
// data tables, and the pieces the tests drive one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fe_anis.h"
#include "g_path.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "levels/teleport_public.h"
#include "rx_db_public.h"

constexpr float WATER_SURFACE = 5919.9f;
constexpr int WATER_LEVEL_INDEX = 4;
constexpr int WATER_SHARK_PATHS = 5;
constexpr int WATER_GLIDE_PATHS = 20;
constexpr int WATER_WAVE_FRAMES = 28;  // ".../01" to ".../28"
constexpr int WATER_CAVE_ZONES = 7;
// The cylinder zones' modes: toward the centre, round it.
constexpr int WATER_CAVE_PULL = 1;
constexpr int WATER_CAVE_WHIRL = 2;

// The texture animations, in the order the frame advances them.
enum WaterAnim { WA_WTL, WA_WAV, WA_BTP, WA_MST, WA_PRP, WA_WFL, WA_SPL, WA_GLO, WA_FW4, WA_WED,
                 WA_COUNT };

struct WaterState {
  AnisRecord *anims[WA_COUNT];
  PathFollower *shark_paths[WATER_SHARK_PATHS];
  PathFollower *glide_paths[WATER_GLIDE_PATHS];
  int32_t net_set;           // 1 when Load built the network set
  int32_t tokens;            // nuke tokens collected, 0 to 5
  float last_reminder;       // game clock of the last reminder
  int32_t hint_023, hint_028, hint_029, hint_031, hint_032;
  int32_t relaunch;          // LaunchCavitate(0) waits for the next frame
  // The medium switch.
  int32_t medium;            // 1 above water, 0 under
  int32_t previous_medium;   // -1 after init
  int32_t cave_active;
  int32_t cave_hints;        // 0 to 2
  int32_t net_cave;          // network game: the player is in the far cave
  RX_OBI *cave_zones[WATER_CAVE_ZONES];
  int32_t saved_no_shake;
  float saved_bounds[6];     // min x, max x, min y, max y, min z, max z
  float surface_diffuse[4];  // "SURFACE/0" as imported
  int32_t player_active;     // the player's active flag at the last frame
};
extern WaterState Water;

// A boat that sank in its death sequence comes back to life at the
// surface: run each frame, it lifts the player who has just become active
// again under the water to the start's height over the sea, level.
void WaterSurfaceAfterDeath();

// The live counts of random planes, tank boats and mini subs.
extern int32_t WaterTrafficCounts[3];
enum { WT_PLANES, WT_BOATS, WT_SUBS };

// The game-core flag the cave set saves and sets (the no-shake flag).
extern int32_t WaterNoShake;

// Named objects and parts: null when missing, and each call below does
// nothing on null. WaterHide switches off and takes out of the collision
// searches (user tag 0x10000).
RX_OBI *WaterFind(const char *name);
RX_OBI *WaterPart(RX_OBI *object, const char *path);
void WaterShow(RX_OBI *object, int on);
void WaterHide(RX_OBI *object);

// The level's scenery, base, sea life and battle subs, called by Init and
// Frame (water_ship.cpp, water_life.cpp, water_base.cpp, water_scenery.cpp).
int TimeBonusTouched(TriggerRecord *trigger, int index);
int NukeTokenTouched(TriggerRecord *trigger, int index);
int CreateShip();
int CreateOilRig();
int OilRigFrame();
int CreateWreck();
int CreateGliders();
int PlaceFishSchools();
int CreateCircleSharkA();
int CreatePathSharks();
int CreateCircleSharkB();
int CreateWallShields();
int CreateWaterGun();
int CreateRadarBuilding();
int CreateTargetComplex();
int ShowTargetComplex(int on);
int LaunchCavitate(int create);
int WaterNetBase();
int CreateWaterBuildings();
int WaterAmbience(RX_OBI *hud, void *data);
int CreatePalm(const float position[3]);
int PlaceDinghies(int count);
int CreateParticles();
// A seaweed frond ("WED") at the point with a uniform scale, not solid,
// turning to the player as it is drawn; null when none can be made. The
// caller gives it its parent.
RX_OBI *CreateSeaweed(const float point[3], float scale);
// The cave set's seaweed: where each frond stands and its scale.
struct WaterSeaweedRow {
  float point[3];
  float scale;
};
constexpr int WATER_SEAWEED_COUNT = 15;
extern const WaterSeaweedRow WaterSeaweed[WATER_SEAWEED_COUNT];
int WaterSunHighlight();
int WaterBaseVisibility(int force);
int BattleSubDestroyed(RegistryEntry *entry, int index);

// Wave frame n (1 to 28) shows at clock t exactly when this is 1.
int WaterWaveShown(float clock, int n);
int WaterWaveCallback(RX_OBI *water, void *user);

// The under-water haze colour for the player's height (rgb of base).
void WaterUnderColour(float height, const float base[3], float out[3]);

// The sun's colour and ambient, above or under the water, without a
// highlight.
void WaterSetSun(const float colour[4], const float ambient[4]);

// The medium switch's views.
void WaterShowUnderwater();
void WaterShowSurface();

// Odds and caps of the random traffic: the kind's odds this frame given
// the current odds value (lowered when none of the kind lives).
int WaterTrafficOdds(int kind, int odds);
void SpawnWaterTraffic();
int WaterTrafficDestroyed(RegistryEntry *entry, int index);
RX_OBI *CreateTankBoat(float x, float z);
int TankBoatCallback(RX_OBI *boat, void *data);
int TankBoatTargetable(RX_OBI *boat, void *user);

// Teleports and network pickups.
constexpr int WATER_TELEPORTS = 11;
extern TeleportRow WaterTeleports[WATER_TELEPORTS];
constexpr int WATER_NET_PICKUPS = 117;
int WaterPlaceTeleports();
int WaterPlaceNetPickups();
int WaterTeleportTouched(TriggerRecord *trigger, int index);

// The enemies by difficulty factor: battle mini subs, planes, helicopters.
void WaterEnemyCounts(float factor, int *subs, int *planes, int *helis);

// Names freed by Unload, in order (a test reads the order).
extern const char *const WaterUnloadNames[];
extern const int WaterUnloadNameCount;

// The single-player hints' triggers (HIN025, HIN028, HIN031, HIN032).
void WaterAddHintTriggers();
// The reminder text for collected tokens: 1 with out filled, 0 for none.
int WaterReminderText(int collected, char *out, size_t size);
// Network pickup n's position (0 to 116).
void WaterNetPickupPoint(int n, float out[3]);

// The tank boat's block inside its ActorRecord's behaviour bytes: the gun
// block (aim part the barrel, side part the turret), then the boat's own.
struct ActorRecord;
struct TankBoatBlock {
  RX_OBI *AimPart;   // ".../barrel"
  RX_OBI *SidePart;  // ".../trt"
  float ShotInterval;
  float LastShot;
  int32_t BurstLeft;
  float PitchRate, YawRate;
  float MuzzleOffset[3];
  float Start[3];
  float Target[2];     // x, z
  float Drift[2];      // x, z
  float RetargetTime;  // set, not read
  float Heading;
  float Pitch, Yaw;    // barrel pitch, turret heading
  int32_t Shots;
};
TankBoatBlock *TankBoatOf(ActorRecord *record);
// Hits of the straight line's step points inside the six areas.
int WaterBoatAreaHits(const float from[2], const float to[2]);
// A new target within bounds (six floats), rejected while its line hits
// an area, until 20 hits in all.
void WaterBoatPickTarget(const float from[2], const float bounds[6], float out[2]);
float WaterBoatTurn(float heading, float desired, float dt);
float WaterBoatBarrelPitch(float pitch, float target, float step);
// The turret heading (in the hull's frame) and barrel pitch that point the
// boat's turret at a point, from the turret's world placement.
void WaterBoatAimAngles(RX_OBI *boat, RX_OBI *turret, const float point[3], float *pitch,
                        float *heading);
// The barrel's muzzle in the world (its offset turned with the barrel) and
// the barrel's world aim (pitch, heading, 0).
void WaterBoatMuzzle(RX_OBI *barrel, const float offset[3], float muzzle[3], float aim[3]);
