// The game's records: the header that marks every block the game attaches
// to a toolkit instance or definition, the actor record of things that
// move, fight or are hit, the state records of everything else, and the
// one global record of the player's own vehicle.
//
// These records live only in memory: they hold real pointers and natural
// types. Nothing here is written to a file.
#pragma once

#include <cstddef>
#include <cstdint>

struct RX_OBI;
struct RX_OBD;
struct RX_GeoFace;
struct CollisionClass;

// ---------------------------------------------------------------------------
// Instance user tag bits that mean something game-wide
// ---------------------------------------------------------------------------

constexpr int32_t GAME_TAG_ZONE_MASK = 0x0000FFFF;      // 4 x 4 zone grid; 0 = every zone
constexpr int32_t GAME_TAG_NOT_SOLID = 0x00010000;      // shots and probes pass through
constexpr int32_t GAME_TAG_NO_CHICAGO_BLAST = 0x00040000;  // skipped by area blasts in level 3
constexpr int32_t GAME_TAG_KEEP_ON_RESET = 0x00080000;  // survives a level reset
constexpr int32_t GAME_TAG_KEEP_RECORDS = 0x00100000;   // records not freed at a level reset

// ---------------------------------------------------------------------------
// Game record header
//
// The first 8 bytes of every game record are one IEEE double: 1e20 for an
// ActorRecord, 1e21 for a GameStateRecord. Blocks that carry neither belong
// to the toolkit or to whoever attached them, and the game leaves them alone.
// ---------------------------------------------------------------------------

constexpr double GAME_ACTOR_MARK = 1e20;
constexpr double GAME_STATE_MARK = 1e21;

struct GameRecordHeader {
  double Header;
};

enum GameRecordKind {
  GAME_RECORD_NONE = 0,
  GAME_RECORD_ACTOR = 1,
  GAME_RECORD_STATE = 2,
};

// ---------------------------------------------------------------------------
// Collision contact, as a swept test reports it
// ---------------------------------------------------------------------------

struct SegmentHit {
  int32_t HitFlag;     // 1 when the segment met something
  RX_OBI *Object;      // the scene object hit
  uint32_t ObjectId;   // its instance id (GameInstanceLive)
  RX_OBI *Part;        // the sub-object below it, or null
  uint32_t PartId;
  RX_GeoFace *Cell;    // the surface face hit, or null
  float Distance;      // from the segment's start
  float Point[3];      // the hit point
};

// fn(object, class, record, contact, damage, source): called before an
// object takes damage through its record; 0 refuses the damage. The record
// is the object's ActorRecord, or the PlayerState for the player.
typedef int (*ActorDamageFn)(RX_OBI *object, CollisionClass *cls, void *record,
                             SegmentHit *contact, int damage, RX_OBI *source);

// ---------------------------------------------------------------------------
// ActorRecord
// ---------------------------------------------------------------------------

// Kind words of shots and beams. The top five bits name the collision
// classes a shot passes through (a contact whose class flags share a bit
// with them is ignored).
constexpr uint32_t ACTOR_KIND_BULLET = 0x20010000u;        // BULET
constexpr uint32_t ACTOR_KIND_MISSILE = 0x20000001u;       // MISSILE
constexpr uint32_t ACTOR_KIND_NUKE_MISSILE = 0x80000008u;  // MISLNUKE
constexpr uint32_t ACTOR_KIND_HOMING_MISSILE = 0x20000002u;
constexpr uint32_t ACTOR_KIND_LASER_BEAM = 0x40020000u;    // VEA_LASER
constexpr uint32_t ACTOR_KIND_PASS_MASK = 0xF8000000u;
constexpr uint32_t ACTOR_KIND_BULLET_BIT = 0x10000u;   // near-miss rule against the player
constexpr uint32_t ACTOR_KIND_MISSILE_BIT = 0x1u;      // deflected by class-0x8000 surfaces
constexpr uint32_t ACTOR_KIND_NUKE_ROLL_BIT = 0x8u;    // rolls at 4 pi rad/s

// Damage effect bits (DamageEffects).
constexpr int32_t ACTOR_DAMAGE_SMOKE = 0x1;       // smoke emitter at the first hit
constexpr int32_t ACTOR_DAMAGE_FIRE = 0x2;        // fire at half strength
constexpr int32_t ACTOR_DAMAGE_STOP = 0x4;        // Speed cleared at half strength

// Defaults that shot creators apply when the caller gives none.
constexpr float ACTOR_DEFAULT_RANGE = 25000.0f;
constexpr float ACTOR_DEFAULT_TURN_RATE = 0.8f;

// The flight parameters of shots: bullets, missiles, nuke missiles and the
// homing missiles of enemy launchers.
struct ActorShotBlock {
  int32_t Reserved0;
  int32_t Reserved1;
  uint32_t Kind;
  float Distance;      // travelled so far
  float Range;         // ACTOR_DEFAULT_RANGE when the creator gives none
  RX_OBI *Target;      // null: none
  uint32_t TargetId;
  RX_OBI *Shooter;
  uint32_t ShooterId;
  float LastStepTime;  // game clock at the last flight step
  float PitchRate;     // rad/s
  float YawRate;       // rad/s
  float BlastRadius;   // 0: no area blast
};

// The laser beam.
constexpr int32_t ACTOR_BEAM_NO_PITCH_TURN = 0x1;  // Flags: no half-turn of the pitch

struct ActorBeamBlock {
  uint32_t Kind;
  int32_t SideProbe;         // negative: none
  float PhaseStart;
  float Range;               // full beam length
  float Scale;
  float PhaseDuration[3];
  int32_t Phase;
  int32_t SideProbeCounter;  // 0..3
  float Position[3];
  float Rotation[3];
  RX_OBI *Shooter;
  uint32_t ShooterId;
  float Offset[3];           // from the shooter
  int32_t Flags;
  int32_t Reserved;
  int32_t Voice;             // -1: none
};

// ---------------------------------------------------------------------------
// Enemy units: waypoints and the family blocks (game/units/unit_public.h)
// ---------------------------------------------------------------------------

// One waypoint of a moving unit: eighteen 32-bit words, so that levels can
// give their tables as literal data of this layout.
struct Waypoint {
  uint32_t Flags;        // WP_* kind, rule and sequencing bits
  float HoldTime;        // WP_TIMED: seconds; WP_JUMP: the next index
  float ArrivalTime;     // clock on entry (WP_TIMED)
  float RetargetTime;    // clock of the last retarget (WP_CHASE, WP_HUNT)
  float RetargetPeriod;  // seconds between retargets
  int32_t Stage;         // an aircraft's attack stage, 0..4
  float Target[3];       // where the unit heads
  int32_t Reserved[3];
  float BoxMin[3];       // WP_WANDER: shortest, longest interval, wander clock
  float BoxMax[3];       // WP_WANDER: the home point
};
static_assert(sizeof(Waypoint) == 72, "a waypoint is eighteen 32-bit words");

constexpr int UNIT_WAYPOINTS_MAX = 50;

typedef int (*UnitGunFn)(RX_OBI *gun);

// Machine guns, laser gun, heavy gun, parabola dish and KORVATE.
struct UnitGunBlock {
  RX_OBI *AimPart;   // the part that pitches and turns
  RX_OBI *TopPart;   // KORVATE ".../top"
  RX_OBI *SidePart;  // dish ".../yrot", KORVATE ".../topholes", gun ".../mov2"
  RX_OBI *Flash;     // gun ".../flash", KORVATE ".../mov2", laser gun: its live beam
  uint32_t FlashId;  // the beam's id beside its handle
  float ShotInterval;
  float LastShot;
  float ReloadTime;  // dish, KORVATE: between bursts; machine gun: muzzle drop
  float BurstEnd;    // dish, KORVATE: end of the last burst; machine gun: muzzle reach
  int32_t BurstLeft;
  float FlashOff;    // machine gun: clock when the flash goes off (0: off)
  float PitchRate;
  float YawRate;
  float MountMatrix[9];  // transposed rotation of the placement
  float MuzzleOffset[3];
  UnitGunFn LevelFn;     // stored by SetGunState for the level's own use
};

struct UnitPatriotBlock {
  float Heading;
  float Step[3];      // per-frame rise of a reloading missile
  float LastLaunch;
  int32_t ReloadCount;  // -1 when loaded
};

struct UnitTankBlock {
  float LastDrawn;
  float LastShot;
  float Created;
  float TurnRate;
  float BarrelRate;
  float TurretRate;
  float Extent[3];
  RX_GeoFace *GroundFace;  // search hint
  RX_OBI *Turret;
  RX_OBI *Barrel;
  Waypoint Waypoints[UNIT_WAYPOINTS_MAX];
  int32_t WaypointIndex;
  int32_t WaypointCount;
  int32_t Hover;
};

// Another player's vehicle in a network game: the size of its model's
// bounding box along x, y and z, as placed (scale included).
struct ActorRemoteBlock {
  float Extent[3];
};

// Room for the behaviour blocks of every kind (pickups, enemy units with
// their waypoints, level actors). All kinds share one allocation size, as
// the original 5864-byte record did.
constexpr size_t ACTOR_BEHAVIOUR_BYTES = 5648;

struct ActorRecord {
  double Header;  // GAME_ACTOR_MARK
  int32_t Passive;          // units: neither fires nor is offered as a target
  float CruiseSpeed;        // target speed; a shot's cruise speed in units/s
  float Speed;              // speed this frame; cleared at half strength by ACTOR_DAMAGE_STOP
  int32_t MaxHitPoints;
  int32_t HitPoints;        // destroyed at 0 or less
  int32_t Damage;           // dealt on a hit (the laser: per second)
  int32_t DamageEffects;    // ACTOR_DAMAGE_*
  ActorDamageFn DamageHook;  // null: none
  float SpawnTime;
  float ProbeStart[3];      // start of the segment of the next hit test
  int32_t ProbeCount;       // 0, 1, 2: a hit test runs every second frame
  RX_OBI *Smoke;            // smoke of the first-hit rule; freed with the record
  uint32_t SmokeId;
  RX_OBI *Missiles[4];      // sub-instances freed with the record
  uint32_t MissileIds[4];
  int32_t AttachmentsAreEmitters;  // set while under water: bubbles, else trails
  RX_OBI *Attachment[2];    // removed with the record
  uint32_t AttachmentIds[2];
  float FloatOffset[3];
  float FloatOffsetApplied[3];
  float FloatTurn[3];
  float FloatTurnApplied[3];
  int32_t Zone;             // zone word of the position
  int32_t PreviousZone;     // the zone at the last change
  int32_t ModeFlags;
  float MissileParam;
  float WaterFactor;        // 0: the default (5 missiles, 2 the ball)
  float LastPosition[3];    // at the last flight step
  union {
    ActorShotBlock Shot;
    ActorBeamBlock Beam;
    UnitGunBlock Gun;
    UnitPatriotBlock Patriot;
    UnitTankBlock Tank;
    ActorRemoteBlock Remote;
    unsigned char Bytes[ACTOR_BEHAVIOUR_BYTES];
  } Behaviour;
};
static_assert(sizeof(ActorRecord) >= 5864, "actor records keep at least the original room");

// ---------------------------------------------------------------------------
// GameStateRecord: every other game record, sized by its kind. Each kind
// begins with this header.
// ---------------------------------------------------------------------------

struct GameStateRecord {
  double Header;  // GAME_STATE_MARK
};

// ---------------------------------------------------------------------------
// PlayerState: the one global record of the player's vehicle. The damage,
// zone and camera-shake functions take it by address exactly as they take
// an actor's record.
// ---------------------------------------------------------------------------

// A ping-pong oscillator (the wobble of the vehicle).
struct Oscillator {
  float Minimum;
  float Maximum;
  float Step;
  float Direction;
  float Factor;
  float LowFactor;
  float HighFactor;
  float Value;
};

enum {
  PLAYER_AMMO_BULLETS = 0,
  PLAYER_AMMO_MISSILES = 1,
  PLAYER_AMMO_PLASMA = 2,
  PLAYER_AMMO_NUKES = 3,
  PLAYER_AMMO_BUOYS = 4,
  PLAYER_AMMO_KINDS = 5,
};

constexpr int32_t PLAYER_CONTACT_ANY = 0x1;     // touched something this frame
constexpr int32_t PLAYER_CONTACT_OBJECT = 0x2;  // touched a game object
constexpr float PLAYER_NO_TURN_BACK = 1e6f;

struct PlayerState {
  float Position[3];
  float Orientation[3];       // pitch, yaw, roll (radians)
  float PreviousPose[6];      // position after the last tick, orientation at game start
  float Velocity[3];          // world units per frame at 30 frames/s
  float AngularRates[3];
  float FallSpeed;
  RX_OBI *Vehicle;            // VEHICLEA
  uint32_t VehicleId;
  RX_OBI *LaserBeam;          // null: none
  uint32_t LaserBeamId;
  float BeamOffset[3];
  int32_t MaxEnergy;
  int32_t Energy;
  int32_t ShakeState;         // 0..7
  int32_t ShakeSubState;
  float ShakeDirection[3];
  float KnockTarget[3];
  float KnockStartOrientation[3];
  float KnockTargetOrientation[3];
  float ShakeStartTime;
  float ShakeDuration;
  float ShakeAmplitude;
  float ShakeFrequency;
  float ShakeRampIn;
  float ShakeHold;
  float ShakeDecay;
  int32_t ShakeNoise;
  int32_t ShakeAxisMask;
  int32_t Active;             // 1 while the vehicle can act and be hit
  float TurnBackHeading;      // PLAYER_NO_TURN_BACK: none
  int32_t TurnBackSign;       // +1 or -1
  float DeathTime;
  Oscillator Wobble[2];
  float SpeedCap;             // -1: none
  float ExternalVelocity[3];  // wind, current
  int32_t WeaponsEnabled;
  int32_t FiredThisFrame;
  SegmentHit LastContact;
  int32_t ContactFlags;       // PLAYER_CONTACT_*
  int32_t Zone;
  int32_t PreviousZone;
  int32_t OwnedItems;
  int32_t SelectedItems;
  int32_t SecondaryDamage;
  int32_t PrimaryDamage;
  float SecondaryRange;
  float SecondarySpeed;
  float PrimaryRange;
  float TimePenalty;          // seconds taken from the mission clock on death
  float BoostOffset;
  float ThrustScale;
  float ViewFactor;
  float Damping[3];           // angular, horizontal, vertical
  float RollKick;
  float ForwardSpeed;
  float Axes[9];              // right, up, forward
  float PlayerRange;          // 25000; 40000 while the laser beam lives
  int32_t Ammo[PLAYER_AMMO_KINDS];
  int32_t AmmoLimit[PLAYER_AMMO_KINDS];
  // The level's shake setting, which the camera shake multiplies in; each
  // level's Init sets it (Prairie 10, Canyon 30, Chicago 20, Falls 0,
  // Tunnel 30, Water 30).
  float ShakeSetting;
};

// The type under a second name, for code that also sees the global below.
using PlayerStateRecord = PlayerState;

// The player's vehicle.
extern PlayerStateRecord PlayerState;

// A hit on the player's vehicle: 1 when it killed. The quiet form counts no
// hit and neither shakes nor jolts (hazards that drain energy every tick).
int DamagePlayer(PlayerStateRecord *record, int damage, struct RX_OBI *shooter);
int DamagePlayerQuiet(PlayerStateRecord *record, int damage, struct RX_OBI *shooter);

// ---------------------------------------------------------------------------
// Record functions
// ---------------------------------------------------------------------------

// Which record a block is, by its first 8 bytes read as a double. Null is
// no record.
GameRecordKind GameRecordKindOf(const void *block);
int IsActorRecord(const void *block);
int IsGameStateRecord(const void *block);

// Writes the header as the two 32-bit words of the double, low word first.
void GameRecordWriteHeader(void *block, double mark);

// A zeroed ActorRecord with its header; the caller attaches it with
// RX_obi_set_callback_data(instance, ACTOR_RECORD_SIZE, record).
constexpr int ACTOR_RECORD_SIZE = int(sizeof(ActorRecord));
ActorRecord *NewActorRecord();
// A zeroed state record of size bytes (at least the header) with its header.
void *NewGameStateRecord(size_t size);

// Every instance handle a game record keeps has the instance's id beside
// it: records are recycled, so a handle alone may name a newer object.
// GameInstanceId is the id of a live instance (0 for none);
// GameInstanceLive gives the handle back only while it still names the
// instance that had that id, else null (the object is gone).
uint32_t GameInstanceId(RX_OBI *instance);
RX_OBI *GameInstanceLive(RX_OBI *instance, uint32_t id);
// Stores a handle and its id together.
void GameKeepInstance(RX_OBI **slot, uint32_t *id_slot, RX_OBI *instance);

// The game record attached to an instance: its callback data when that is
// one, else its user data when that is one; null when neither.
void *GameRecordOf(RX_OBI *instance);
ActorRecord *ActorRecordOf(RX_OBI *instance);
