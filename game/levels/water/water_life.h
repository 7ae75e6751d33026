// Level Water's sea life: the fish schools, the sharks and the gliding
// animals; shared with the tests.
#pragma once

#include <cstdint>

struct RX_OBI;
struct AnisRecord;

constexpr int FISH_PER_SCHOOL = 75;
constexpr int FISH_FRAMES = 10;
constexpr int WATER_FISH_SCHOOLS = 29;
constexpr float FISH_SCATTER_SPEED = 100.0f;
constexpr float FISH_SCATTER_RANGE = 3500.0f;
constexpr float FISH_FLEE_TIME = 5.0f;

struct FishMember {
  RX_OBI *fish;
  RX_OBI *frames[FISH_FRAMES];
  int32_t frame;          // the visible frame, 0 to 9
  float direction[3];
  float bob;              // bob amount, its sign flipping each period
  float bob_start;
  float bob_period;
  float frame_start;
};

struct FishSchool {
  double header;          // 1e21
  int32_t state;          // 0 swimming, 1 scatter started, 2 fleeing
  float speed, last_step, target_speed;
  float direction[3];
  float centre[3];
  float box[6];           // min x, min y, min z, max x, max y, max z
  int32_t count;
  FishMember fish[FISH_PER_SCHOOL];
  float anim_rate;
  float flee_start;
  int32_t kinds[FISH_PER_SCHOOL];  // the kind list, -1 for a random kind
};

// box: min x, min y, min z, max x, max y, max z. spread may be null.
RX_OBI *CreateFishSchool(const float box[6], int count, float scale, const float fractions[8],
                         const float *spread);
int AddFish(RX_OBI *instance, FishSchool *school, const float position[3], float size, int kind);
int FishSchoolCallback(RX_OBI *instance, void *school);
int ScatterFish(FishSchool *school, float distance);
FishSchool *FishSchoolOf(RX_OBI *instance);
// The count of schools PlaceFishSchools makes at a detail option, and
// school n's fish count there (0 when it is not made).
int WaterFishSchoolCount(int detail);

// A geometry-animated scenery object: its animation hook and the circling
// sharks' callbacks.
struct SeaAnimal {
  double header;  // 1e21
  AnisRecord *anim;
};
int SeaAnimalAnimate(RX_OBI *animal, void *data);
int CircleSharkADraw(RX_OBI *shark, void *data);
int CircleSharkBCallback(RX_OBI *shark, void *data);
