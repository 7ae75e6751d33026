// The port-ring turret: a ring of five sections that travels, rides on
// another object or holds its station, tumbles, spins up, turns to the
// player and fires section shots, balls, a laser beam or plasma, the
// faster the more it is damaged.
#pragma once

#include <cstdint>

#include "game_public.h"
#include "unit_public.h"

struct RX_OBI;
struct RegistryEntry;

typedef int (*PortRingLinkFn)(RX_OBI *ring, RX_OBI *linked);

// Combat states (low 16 bits of State) and armed weapons (high bits).
constexpr uint32_t RING_IDLE = 0x2;
constexpr uint32_t RING_SPIN_UP = 0x4;
constexpr uint32_t RING_ALIGN = 0x8;
constexpr uint32_t RING_PAUSE = 0x10;
constexpr uint32_t RING_FIRE = 0x20;
constexpr uint32_t RING_REALIGN = 0x40;
constexpr uint32_t RING_REFIRE = 0x80;
constexpr uint32_t RING_STATE_MASK = 0xffff;
constexpr uint32_t RING_ARM_LASER = 0x10000;
constexpr uint32_t RING_ARM_BALLS = 0x20000;
constexpr uint32_t RING_ARM_VOLLEY = 0x40000;
constexpr uint32_t RING_ARM_PLASMA = 0x80000;

struct PortRingBlock {
  RX_OBI *Sections[5];
  uint32_t SectionIds[5];
  int32_t SectionHitPoints[5];
  int32_t CurrentSection;
  uint32_t State;
  float StateStart, StateTime;
  float Spin, SpinFrom, SpinTo;
  float LastNearCheck;
  int32_t Barrel;
  int32_t SpinVoice;
  int32_t NearShots;
  float LastNearShot;
  float TravelPitch, TravelHeading, TravelRoll;
  RX_OBI *Linked;
  uint32_t LinkedId;
  float SectionParam;
  PortRingLinkFn LinkCallback;
  float TravelPitchRate, TravelYawRate;
  Waypoint Waypoints[UNIT_WAYPOINTS_MAX];
  int32_t WaypointIndex, WaypointCount;
  float Extent[3];
  int32_t VolleyBase, BallBase, Weapons;
  int32_t BallsLeft, VolleyLeft;
  float LastBall, BallInterval, LastVolley, VolleyInterval;
  float SoundRange;
  int32_t AimAtPlayer;
  RX_OBI *Laser;
  uint32_t LaserId;
  float IdleTime, SpinUpTime, AlignTime, RealignTime, PauseTime, FireTime, RefireTime;
};

typedef int (*PortRingHandlerFn)(RX_OBI *obi, ActorRecord *record, PortRingBlock *block,
                                 float *rotation, float *position, float t);

PortRingBlock *PortRingBlockOf(ActorRecord *record);
// The ring's model, imported by the levels that place one.
constexpr const char *PORTRING_IMPORT =
    "import file=portring.flt name=PORTRING structure=on geometry=on";
int ImportPortRing();
RX_OBI *CreatePortRing(const float *position, const float *rotation, int total, float scale);
RX_OBI *SetPortRingWaypoints(RX_OBI *obi, const Waypoint *table, int count);
int LinkPortRing(RX_OBI *ring, RX_OBI *other, int fit, PortRingLinkFn callback);
int SetPortRingSoundRange(RX_OBI *obi, float value);
int SetPortRingParams(RX_OBI *obi, float speed, float pitch_rate, float yaw_rate, int volley_base,
                      int ball_base, int weapons, int aim);
int SetPortRingParams2(RX_OBI *obi, float cruise_speed, float idle, float spin_up, float align,
                       float realign, float pause, float fire, float refire);
int PortRingBehaviour(RX_OBI *obi, void *data);
int PortRingDrawHook(RX_OBI *obi, void *data);
int UpdatePortRingWaypoint(RX_OBI *obi, ActorRecord *record, PortRingBlock *block, int advance);
int PortRingTravel(RX_OBI *obi, ActorRecord *record, PortRingBlock *block, float *rotation,
                   float *position, float t);
int PortRingAttached(RX_OBI *obi, ActorRecord *record, PortRingBlock *block, float *rotation,
                     float *position, float t);
int PortRingCombat(RX_OBI *obi, ActorRecord *record, PortRingBlock *block, float *rotation,
                   float *position, float t);
int PortRingDamage(RX_OBI *ring, CollisionClass *cls, void *record, SegmentHit *hit, int amount,
                   RX_OBI *hitter);
int PickPortRingHandler(uint32_t kind, PortRingHandlerFn *out);
int RingLaserDeath(RegistryEntry *entry, int index);
// The anger factor: 2 - strength per cent / 100 (1 at full strength).
float PortRingAnger(const ActorRecord *record);
// The spin sound's rate for a spin speed.
float PortRingSpinHertz(float spin);
