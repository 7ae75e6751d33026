// A small world for the weapon and launcher tests: definitions for every
// shot model, the player's vehicle, a collision bank, counting effect
// hooks, a brute-force swept test over the main scene's boxes and a water
// surface at y = 0 in level 4.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g_bank.h"
#include "g_weapon.h"
#include "krv_testing.h"
#include "rx_db_public.h"

namespace weapon_test {

struct Effect {
  std::string what;
  float point[3];
  float size;
  int count;
};

struct SoundCall {
  std::string name;
  float hertz, range;
  int priority;
};

struct Log {
  std::vector<Effect> effects;  // explosions, splashes, debris, smoke, blasts
  std::vector<SoundCall> sounds;
  std::vector<int> net;                // network record types sent
  std::vector<RX_OBI *> net_targets;
  std::vector<int> player_damage;
  std::vector<float> whiteout;
  int shakes = 0, boosts = 0, boost_on = 0, tests = 0, bubbles = 0, bubble_deletes = 0;
  int trails = 0;
  std::vector<std::vector<float>> segments;  // from, to of every swept test
  int fsm_idle = 1;
  RX_OBI *locked = nullptr;
  int detail = 2;
  int Count(const std::string &what) const;
  const Effect *Last(const std::string &what) const;
};
extern Log wlog;

class World : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // An object named name whose world box is a cube of half size h about
  // (x, y, z), in the main scene.
  RX_OBI *Place(const char *name, float x, float y, float z, float h = 50.0f, int tag = 0);
  // One frame: the clock moves by dt and every instance's callback runs,
  // then the triggers.
  void Frame(float dt);
  // Instances of the main scene named or of the definition named.
  int CountInstances(const char *definition);
  RX_OBI *vehicle_ = nullptr;
  RX_OBD *thing_ = nullptr;
  krv_test::CaptureStreams quiet_{false, true};
};

ActorRecord *RecordOf(RX_OBI *obi);
float Distance(const float *a, const float *b);

}  // namespace weapon_test
