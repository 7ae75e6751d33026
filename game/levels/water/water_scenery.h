// Level Water's battle submarines and scenery: the chain of mini subs that
// rise from the sea floor, the base's visibility zones, the sun highlight,
// the radar building's damage, the dinghies, particles, palms, seaweed and
// the under-water ambience; shared with the tests.
#pragma once

#include <cstdint>

struct RX_OBI;
struct ActorRecord;
struct CollisionClass;
struct SegmentHit;
struct RegistryEntry;

struct SubSpawner {
  double header;  // 1e21
  int32_t waiting;
  int32_t released;
  float last_release;
};

struct BattleSubState {
  int32_t remaining;
  RX_OBI *spawner;
  uint32_t spawner_id;
  RX_OBI *leader;  // the first CAVITATE submarine, null once destroyed
  uint32_t leader_id;
  int32_t base_zone;  // 0 outside, 1 in the halls, 2 in the dome
  int32_t ambience;   // 0 none, 1 WATER, 2 CURRENT, 3 QUITE
  int32_t ambience_voice;
  int32_t chunks;     // the radar building's crumbled chunks shown
  RX_OBI *chunk[12];
  RX_OBI *ruin;
};
extern BattleSubState WaterSubs;

// The total of battle subs at a difficulty factor (the integer part of 6 /
// factor) and those InitWater places itself.
int WaterBattleSubTotal(float factor);
int WaterBattleSubsPlaced(float factor);
RX_OBI *CreateSubSpawner();
SubSpawner *SubSpawnerOf(RX_OBI *spawner);
int SubSpawnerCallback(RX_OBI *spawner, void *data);
int RisingSubCallback(RX_OBI *sub, void *data);
int CavitateLeaderDestroyed(RX_OBI *sub);
// The base zone of a point: 0, 1 or 2 (the dome counts as 2).
int WaterBaseZone(const float p[3]);
// Whether a point lies in the base's dome.
bool WaterInDome(const float p[3]);
// The chunks the building shows with hit points left of max.
int WaterBuildingChunks(int hit_points, int max_hit_points);
int BuildingHit(RX_OBI *object, CollisionClass *cls, void *record, SegmentHit *contact, int damage,
                RX_OBI *source);
int ParticleCallback(RX_OBI *particle, void *data);
// The ambience for the player's height and drift: 0 to 3.
int WaterAmbienceFor(float height, float drift);
