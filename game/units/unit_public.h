// Enemy units: the armed, computer-controlled objects the level scripts
// place. Each unit is an instance of its model with an ActorRecord attached
// as callback data (and, where the family has a draw hook, as user data
// too); a behaviour callback runs every frame and the draw hook runs each
// time the draw pass draws the instance, so only drawn units are offered as
// targets (and the dish aims only while drawn).
//
// This header holds what all families share (placement, the frame
// preamble, aiming, the firing rule, waypoints and the handler pickers) and
// the ground launchers, guns and tanks. Waypoint and the behaviour blocks
// are in game_public.h, members of ActorRecord's behaviour union.
#pragma once

#include <cstdint>

#include "game_public.h"

struct RX_OBI;
struct RX_Geo;
struct RX_GeoFace;
struct RegistryEntry;
struct TrackTankState;

// ---------------------------------------------------------------------------
// Waypoint flags (level data hold the numbers)
// ---------------------------------------------------------------------------

constexpr uint32_t WP_KIND_MASK = 0x3cu;
constexpr uint32_t WP_RULE_MASK = 0x3f20u;
constexpr uint32_t WP_KIND_TRAVEL = 0x4u;     // travel toward Target
constexpr uint32_t WP_KIND_STATION = 0x10u;   // port ring holds its place and fights
constexpr uint32_t WP_KIND_ATTACHED = 0x20u;  // port ring rides on its linked object
constexpr uint32_t WP_ROAM = 0x100u;
constexpr uint32_t WP_CHASE = 0x200u;
constexpr uint32_t WP_HUNT = 0x400u;
constexpr uint32_t WP_ATTACK = 0x800u;
constexpr uint32_t WP_ATTACK_SCATTER = 0x1000u;
constexpr uint32_t WP_GUARD_BOX = 0x2000u;
constexpr uint32_t WP_ADVANCE = 0x4000u;
constexpr uint32_t WP_TIMED = 0x8000u;
constexpr uint32_t WP_WANDER = 0x10000u;
constexpr uint32_t WP_JUMP = 0x80000000u;

// ---------------------------------------------------------------------------
// Common constants
// ---------------------------------------------------------------------------

constexpr int32_t UNIT_FIRE_ANY_ZONE = 0x1;  // ModeFlags: fires in any zone
constexpr int32_t UNIT_SHOW_ANY_ZONE = 0x2;  // ModeFlags: radar and lock-on in any zone
constexpr int UNIT_FAR_BIT = 0x10000;        // user tag: beyond the view range
constexpr float UNIT_VIEW_RANGE = 25000.0f;
constexpr float UNIT_TRACK_RANGE = 20000.0f;
constexpr float UNIT_FIRE_RANGE = 15000.0f;

// ---------------------------------------------------------------------------
// Framework
// ---------------------------------------------------------------------------

// A movement handler: fn(instance, record, behaviour block, rotation,
// position, frame time); rotation and position are updated in place.
typedef int (*UnitMoveFn)(RX_OBI *instance, ActorRecord *record, void *block, float *rotation,
                          float *position, float dt);

// Finds the unit's record (callback data, else user data; nothing without
// one). A given position is set and Zone becomes ZoneAt of it; a given
// rotation is set; a mode other than -1 goes into ModeFlags. 0, or -1 when
// the instance has no record.
int PlaceUnit(RX_OBI *instance, const float *position, const float *rotation, int mode);

// A draw hook for scene objects (trees, billboards, splashes): turns the
// object's heading toward the player (atan2(dx, dz) + pi). Returns 0.
int FacePlayerCallback(RX_OBI *instance, void *data);

// The handler tables: write the entry for the kind into *out; a kind
// without one leaves *out as it was. The plane and port-ring pickers are
// declared with those families (unit_air.h, unit_portring.h).
int PickTankHandler(uint32_t kind, UnitMoveFn *out);

// The frame's clock step (GameClock less the previous frame's clock).
float UnitFrameTime();
// The difficulty factor (1.0, 1.5 or 2.0).
float UnitDifficulty();
// 1 when the record's Zone equals the player's zone word.
int UnitInPlayerZone(const ActorRecord *record);
// 1 while the kill-all switch is on: the unit has been exploded with
// removal and must not be touched again.
int UnitKillAll(RX_OBI *instance, int fragments, int debris);
// The explosion the kill-all switch uses: ExplodeObject, replaceable by
// tests (it must remove the instance when asked).
typedef int (*UnitExplodeFn)(RX_OBI *instance, int fragments, int debris, int remove,
                             int floor_fragments);
extern UnitExplodeFn UnitExplode;
// Counts the unit in the shared counter unless the level index is 3.
void UnitCount();
// Distance from the point to the player (FastDistance3); sets the far bit
// in the instance's user tag beyond the view range and clears it within.
float UnitFarBit(RX_OBI *instance, const float position[3]);
// The radar entry (kind 1 for the static units) in the player's zone or
// with UNIT_SHOW_ANY_ZONE.
void UnitRadar(RX_OBI *instance, const ActorRecord *record, int kind);
// The draw hooks' offer: in the player's zone or with UNIT_SHOW_ANY_ZONE.
void UnitOffer(RX_OBI *instance, const ActorRecord *record);

// Angles toward a point: wanted[0] pitch asin(d.y), wanted[1] heading
// SafeAtan2(-d.x, -d.z), d the normalised direction from `from` to `to`.
// With a mount matrix (transposed placement rotation, 9 floats) the wanted
// angles are turned into the unit's own frame first.
void UnitAimAngles(const float from[3], const float to[3], const float *mount, float wanted[2]);
// The same for a direction.
void UnitAimDirection(const float direction[3], const float *mount, float wanted[2]);
// Moves current (pitch, heading) toward wanted by each error (wrapped into
// [-pi, pi]) clamped to rate x dt. The errors before the move go to
// error[2] when given.
void TurnToward(const float wanted[2], float current[2], float pitch_rate, float yaw_rate,
                float dt, float error[2]);
// Rotation matrix (row-major, 9 floats) of angles (pitch x, heading y,
// roll z) as the toolkit composes them, and its transpose.
void UnitRotationMatrix(const float angles[3], float m[9]);

// The firing rule of the static units: 1 when a shot is due (LastShot then
// becomes now). tolerance < 0: none.
int UnitShotDue(const ActorRecord *record, float *last_shot, float interval, float distance,
                float range, const float error[2], float tolerance);
// The burst counter: reloads a burst of `size` once `reload` has passed
// since `burst_end` while it is empty or the player is 15000 or more away.
void UnitBurstReload(UnitGunBlock *b, int size, float reload, float distance);
// A shot taken from the burst; the one that empties it stamps BurstEnd.
// Returns the shots left.
int UnitBurstShot(UnitGunBlock *b);

// A random point in the waypoint's box on x and z (height untouched):
// BoxMin + (BoxMax - BoxMin) x r / 32767 with r from the generator.
void UnitBoxPoint(const Waypoint *w, float out[3]);

// The sequencing half of the waypoint update that the moving families
// share: with advance and WP_ADVANCE, a timed waypoint whose hold has not
// passed stays; else the index moves on, follows jump waypoints (an index
// that is not a whole number in 0..count-1, or more than count jumps in one
// update, ends the list) and stamps ArrivalTime of a timed waypoint. leave
// and enter, when given, are called with the waypoint left and entered.
// 1, or 0 when the list has ended.
typedef void (*UnitWaypointFn)(Waypoint *w);
int UnitWaypointSequence(Waypoint *list, int32_t *index, int32_t count, int advance,
                         UnitWaypointFn leave, UnitWaypointFn enter);
// Copies at most 50 waypoints; the index becomes 0. The count kept.
int UnitCopyWaypoints(Waypoint *dest, int32_t *index, int32_t *count, const Waypoint *table,
                      int n);

// ---------------------------------------------------------------------------
// Ground launchers and guns
// ---------------------------------------------------------------------------

RX_OBI *CreatePatriot(float x, float y, float z, float heading);
RX_OBI *CreateParabola(float x, float z, float heading);
RX_OBI *CreateKorvate(float x, float z, float lift);
RX_OBI *CreateMachineGun(const float *position, const float *rotation, float scale, int active);
RX_OBI *CreateBigMachineGun(const float *position, const float *rotation, float scale, int active,
                            int with_hook);
RX_OBI *CreateLaserGun(const float *position, const float *rotation, float scale,
                       float pitch_rate, float yaw_rate, int damage, int active, int with_hook);
// active -1 keeps Passive; else Passive = active ^ 1. A non-null fn is kept
// for the level (the laser gun's removal calls it with the gun).
int SetGunState(RX_OBI *instance, int active, UnitGunFn fn);

int PatriotBehaviour(RX_OBI *instance, void *data);
int PatriotReload(RX_OBI *instance, ActorRecord *record);
int ParabolaBehaviour(RX_OBI *instance, void *data);
int ParabolaAim(RX_OBI *instance, void *data);
int KorvateBehaviour(RX_OBI *instance, void *data);
// The tube (side and height offsets) of the shot that leaves k in the burst.
void KorvateTube(int k, float *side, float *up);
int MachineGunBehaviour(RX_OBI *instance, void *data);
int BigMachineGunBehaviour(RX_OBI *instance, void *data);
int LaserGunBehaviour(RX_OBI *instance, void *data);
int LaserBeamDeath(RegistryEntry *entry, int index);
int LaserGunRemoved(RegistryEntry *entry, int index);
// The static units' draw hook: offers the unit as a target.
int UnitTargetHook(RX_OBI *instance, void *data);

// ---------------------------------------------------------------------------
// Tanks and hover tanks
// ---------------------------------------------------------------------------

int LoadHoverTank();
int UnloadHoverTank();
RX_OBI *CreateTank(const float *position, const float *rotation, float speed);
RX_OBI *CreateHoverTank(const float *position, const float *rotation, float speed);
int SetTankWaypoints(RX_OBI *instance, const Waypoint *table, int count);
int SetTankMode(RX_OBI *instance, int value);
int TankBehaviour(RX_OBI *instance, void *data);
int TankDrawHook(RX_OBI *instance, void *data);
int TankDrive(RX_OBI *instance, ActorRecord *record, void *block, float *rotation,
              float *position, float dt);
// 1, or 0 when the list has ended (a tank without waypoints holds: 1).
int UpdateTankWaypoint(RX_OBI *instance, ActorRecord *record, UnitTankBlock *b, int advance);
// Sets the height (mean of three probes plus the Extent height), pitch and
// roll from the ground under the tank; a probe without a face does not
// count, and with none the pose is kept. 1 when some ground was found.
int TankFollowGround(UnitTankBlock *block, float *position, float *rotation, float s, float c);
// The same for a track's recorded tank (its box sizes, no search hint).
int TankFollowGround(TrackTankState *tank, float *position, float *rotation, float s, float c);

// ---------------------------------------------------------------------------
// Ground height
// ---------------------------------------------------------------------------

// PlaceOnGround (point, probe) is declared in fe_fx_public.h: every level's
// ground rule, implemented with the units. The surface query under a point
// (height only), for tests and the families: 1 when a face was found.
int UnitGroundHeight(RX_Geo *surface, const float point[3], float *height);
