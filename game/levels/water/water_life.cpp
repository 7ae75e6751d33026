// Level Water's sea life: schools of fish that swim in their boxes and
// scatter before a fast player, sharks on circles and paths, and gliding
// animals on paths.

#include "water_life.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "fe_anis.h"
#include "g_file.h"
#include "g_math.h"
#include "g_path.h"
#include "g_registry.h"
#include "g_scene.h"
#include "g_weapon_callees.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"
#include "rx_math_public.h"
#include "water_local.h"
#include "water_needs.h"

namespace {

constexpr float kPi = 3.14159265f;

float random_xz() { return 0.7f + float(RandomInt(31)) * 0.01f; }
float random_y() { return 0.05f + float(RandomInt(21)) * 0.01f; }

// The fog distance now in force.
float fog_distance() {
  // The value -1 marks "no distance yet". It survives when there is no fog object or the inquiry
  // leaves d alone, and the level table's range is then used.
  float d = -1.0f;
  if (HazeFog) RX_fog_inq_end(HazeFog, &d);
  if (d < 0.0f) d = LevelTable[WATER_LEVEL_INDEX].Fog[1].Range;
  return d;
}

// Turns the model to match f.direction. The yaw is pi minus the heading, so a heading of 0 gives a
// yaw of pi; call this after changing the direction of a swimming fish.
void set_fish_rotation(FishMember &f) {
  float pitch = 0, heading = 0, length = 0;
  RX_vec_to_heading_pitch(f.direction, &pitch, &heading, &length);
  RX_obi_set_rotation(f.fish, pitch, kPi - heading, 0.0f);
}

// Each animation frame is its own child object, and exactly one is switched on, so frame must lie
// in 0 to FISH_FRAMES - 1 or the fish vanishes. Children that were not found stay null and are
// passed over.
void show_frame(FishMember &f, int frame) {
  for (int k = 0; k < FISH_FRAMES; k++)
    if (f.frames[k]) RX_obi_set_state(f.frames[k], k == frame);
  f.frame = frame;
}

}  // namespace

// Returns the school behind an object, or null unless the callback data has the exact size of a
// FishSchool and is a known game state record. Both tests come before the cast, so other objects'
// data is not read as a school.
FishSchool *FishSchoolOf(RX_OBI *instance) {
  void *data = nullptr;
  int size = 0;
  if (!instance || RX_obi_inq_callback_data(instance, &size, &data) != 0) return nullptr;
  if (size != int(sizeof(FishSchool)) || !IsGameStateRecord(data)) return nullptr;
  return static_cast<FishSchool *>(data);
}

// Adds one fish and returns 1, or returns 0 with the school's count unchanged when it is full or
// the model cannot be instanced. Position is relative to the carrier object, which stays at the
// origin, so it also serves as a world position.
int AddFish(RX_OBI *instance, FishSchool *school, const float position[3], float size, int kind) {
  if (!instance || !school || school->count >= FISH_PER_SCHOOL) return 0;
  // A kind of -1 from the school's list arrives here and becomes a random one.
  if (kind < 0 || kind > 7) kind = RandomInt(7);
  char name[16];
  std::snprintf(name, sizeof name, "%s%.2d", "FISH", kind);
  RX_OBI *fish = nullptr;
  if (RX_obi_instance_by_name(name, &fish) != 0 || !fish) return 0;
  RX_obi_attach_child(instance, fish);
  RX_obi_set_user_tag(fish, GAME_TAG_NOT_SOLID);
  RX_obi_set_scale(fish, size, size, size);
  RX_obi_set_position(fish, position[0], position[1], position[2]);
  FishMember &f = school->fish[school->count++];
  // Clearing first leaves every frame pointer null, so a child that the search below does not find
  // is skipped by show_frame.
  std::memset(&f, 0, sizeof f);
  f.fish = fish;
  f.bob = float(RandomInt(100) + 25);
  f.bob_start = GameClock;
  f.bob_period = 1.0f;
  f.frame_start = GameClock;
  std::memcpy(f.direction, school->direction, sizeof f.direction);
  set_fish_rotation(f);
  for (int k = 0; k < FISH_FRAMES; k++) {
    char path[32];
    // For kind 3 and frame 4 the child's name is FISH0304.
    std::snprintf(path, sizeof path, ".../%s%.2d", name, k);
    RX_obi_find_child(fish, path, &f.frames[k]);
  }
  show_frame(f, RandomInt(10));
  return 1;
}

// Builds the carrier object and its record, then fills the school with up to FISH_PER_SCHOOL fish.
// Count, state and speed are not set here, so the code relies on the new record starting as zeros.
RX_OBI *CreateFishSchool(const float box[6], int count, float scale, const float fractions[8],
                         const float *spread) {
  if (!box) return nullptr;
  auto *s = static_cast<FishSchool *>(NewGameStateRecord(sizeof(FishSchool)));
  if (!s) return nullptr;
  s->target_speed = 300.0f;
  s->direction[0] = random_xz();
  s->direction[1] = random_y();
  s->direction[2] = random_xz();
  std::memcpy(s->box, box, sizeof s->box);
  RX_OBI *obi = nullptr;
  if (!MainScene || RX_obi_instance_by_name("HUD3D", &obi) != 0 || !obi) {
    // The record is not yet attached to an object here, so it has to be freed by hand.
    R_free(s);
    return nullptr;
  }
  RX_obi_set_callback_data(obi, int(sizeof(FishSchool)), s);
  RX_obi_set_callback(obi, FishSchoolCallback);
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  RX_scn_add_object(MainScene, obi);
  count = count < 0 ? 0 : count > FISH_PER_SCHOOL ? FISH_PER_SCHOOL : count;
  for (int a = 0; a < 3; a++) s->centre[a] = (box[a] + box[a + 3]) * 0.5f;
  float sp[3] = {400, 300, 500};
  if (spread) std::memcpy(sp, spread, sizeof sp);
  // The spread grows with the fish count, so density stays similar. With 20 fish at scale 1, the
  // default 400, 300, 500 becomes 160, 120, 200 on either side of the centre.
  for (float &v : sp) v = v * float(count) / 50.0f * scale;
  // The kind list stops at the fish count, whatever the fractions sum to.
  int n = 0;
  // With 20 fish and fractions of 0.5 and 0.5, the list holds ten of kind 0, then ten of kind 1.
  // Each share is cut to a whole number, and places left over get -1.
  for (int k = 0; k < 8 && fractions; k++)
    for (int i = 0; i < int(float(count) * fractions[k]) && n < count; i++) s->kinds[n++] = k;
  for (; n < FISH_PER_SCHOOL; n++) s->kinds[n] = -1;
  // The sign combinations in turn: x +1 then -1, within it y, within it z.
  for (int placed = 0, tries = 0; s->count < count && tries < 2 * FISH_PER_SCHOOL; tries++) {
    // The low three bits of the try number choose the octant around the centre: try 5 is binary
    // 101, so x and z are negative and y is positive.
    const int c = tries % 8;
    const float sign[3] = {c & 4 ? -1.0f : 1.0f, c & 2 ? -1.0f : 1.0f, c & 1 ? -1.0f : 1.0f};
    float p[3];
    for (int a = 0; a < 3; a++) p[a] = s->centre[a] + sign[a] * float(RandomInt(int(sp[a])));
    const float size = scale * (float(RandomInt(51)) * 0.01f + 0.75f);
    // Only a success moves on in the kind list, so a failed kind is tried again at the next
    // position. The limit on tries ends the loop if the models cannot be made.
    if (AddFish(obi, s, p, size, s->kinds[placed])) placed++;
  }
  // The school's tree moves with its centre only through its fish.
  RX_obi_set_position(obi, 0, 0, 0);
  return obi;
}

// Starts the flight when the player is faster than FISH_SCATTER_SPEED and nearer than
// FISH_SCATTER_RANGE. Every fish gets its own random level direction of length 1, and the result 1
// tells the callback to start the flee timer.
int ScatterFish(FishSchool *school, float distance) {
  const float *v = PlayerState.Velocity;
  const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!school || speed <= FISH_SCATTER_SPEED || distance >= FISH_SCATTER_RANGE) return 0;
  for (int i = 0; i < school->count; i++) {
    FishMember &f = school->fish[i];
    const float a = float(RandomInt(1001)) * 0.001f * 2.0f * kPi;
    f.direction[0] = std::sin(a);
    f.direction[1] = 0.0f;
    f.direction[2] = std::cos(a);
    if (f.fish) RX_obi_set_rotation(f.fish, 0.0f, a, 0.0f);
  }
  school->state = 1;
  return 1;
}

// Moves the whole school once per clock step. The school's centre is steered first, and the fish
// then follow it through the shared direction and step, so the numbered stages depend on their
// order.
int FishSchoolCallback(RX_OBI *instance, void *data) {
  FishSchool *s = FishSchoolOf(instance);
  if (!s || s != data) return 0;
  // 1. Drawn and moved only under water within reach of the fog.
  const float d = FastDistance3(PlayerState.Position[0] - s->centre[0],
                                PlayerState.Position[1] - s->centre[1],
                                PlayerState.Position[2] - s->centre[2]);
  // With fog at 8000 and detail 2 the reach is 30000. Beyond it the school stands still, but the
  // flee timer compares clock times, so a fleeing school may be removed as soon as it is in reach
  // again.
  const float reach = fog_distance() + 2000.0f + float(GetDetailLevel()) * 10000.0f;
  if (d > reach || PlayerState.Zone != 2) {
    RX_obi_set_draw_state(instance, 0);
    return 0;
  }
  RX_obi_set_draw_state(instance, 1);
  // 2.
  const float dt = GameClock - PreviousGameClock;
  if (PauseFlag || dt == 0.0f) return 0;
  // 3. Speed toward the target.
  s->speed += s->last_step * 0.95f * dt;
  if (s->speed > s->target_speed) s->speed = std::fmax(0.0f, s->speed - dt * 180.0f);
  else if (s->speed < s->target_speed) s->speed += dt * 200.0f;
  // 4. Turning back at the box.
  float step = s->speed * dt;
  bool changed = false;
  for (int a = 0; a < 3; a++) {
    const float lo = s->box[a], hi = s->box[a + 3];
    // Each axis is tested alone. With direction 0.8, a step of 100 and the wall 50 away, the
    // centre would end 30 outside, so that axis gets a new size with the opposite sign.
    const float proposed = s->centre[a] + s->direction[a] * step;
    if (proposed >= lo && proposed <= hi) continue;
    const float old = s->direction[a];
    const float mag = a == 1 ? random_y() : random_xz();
    s->direction[a] = old > 0.0f ? -mag : mag;
    const float again = s->centre[a] + s->direction[a] * step;
    // If the new value would leave the box as well, the old value is simply reversed.
    if (again < lo || again > hi) s->direction[a] = -old;
    changed = true;
  }
  // The turn gives a burst of speed that stage 3 wears down toward target_speed. The step for this
  // call is already fixed, so the burst shows from the next call.
  if (changed) s->speed = random_xz() * 1500.0f;
  // 5. Flight.
  if (s->state != 0) {
    // Flight overrides the speed worked out above. Nothing sets state back to 0, so a scattered
    // school never regroups and is removed after FISH_FLEE_TIME.
    s->speed = 5500.0f;
    step = dt * 5500.0f;
    if (GameClock - s->flee_start > FISH_FLEE_TIME) {
      // The fish go before their carrier, and the return follows at once so that nothing below
      // works on a removed school.
      for (int i = 0; i < s->count; i++) RemoveObject(s->fish[i].fish);
      s->count = 0;
      RemoveObject(instance);
      return 0;
    }
  } else if (ScatterFish(s, d)) {
    s->speed = 5500.0f;
    step = dt * 5500.0f;
    s->flee_start = GameClock;
    s->state = 2;
  }
  // 6.
  for (int a = 0; a < 3; a++) s->centre[a] += s->direction[a] * step;
  // (The carrier stays at the origin: the fish carry the school's place
  // and their own headings.)
  // 7. The tail animation's rate.
  const float target = std::fmax(0.0f, (s->speed - s->last_step) * 0.08f);
  if (s->anim_rate < target) s->anim_rate = std::fmin(target, s->anim_rate + 30.0f * dt);
  else s->anim_rate = std::fmax(target, s->anim_rate - 30.0f * dt);
  // 8. Each fish.
  for (int i = 0; i < s->count; i++) {
    FishMember &f = s->fish[i];
    if (!f.fish) continue;
    // A period carries the fish by bob in total, whatever its length: 60 over a period of 2 is 30
    // per unit of time. Flipping the sign then brings it back by the same amount.
    if (GameClock - f.bob_start > f.bob_period) {
      f.bob_start = GameClock;
      f.bob_period = 1.0f + float(RandomInt(40)) * 0.1f;
      f.bob = -f.bob;
    }
    const float period = f.bob_period == 0.0f ? 1.0f : f.bob_period;
    const float bob = f.bob * dt / period;
    float p[3];
    RX_obi_inq_position(f.fish, p);
    bool turned = false;
    for (int a = 0; a < 3; a++) {
      if (s->state != 0) {
        // Fleeing fish keep their own directions and may leave the box sideways.
        p[a] += f.direction[a] * step;
      } else if (f.direction[a] != s->direction[a]) {
        // After the school turns, a fish holds its old course on this axis until that would take
        // it out of the box, and only then adopts the school's. The fish therefore turn one after
        // another, not all at once.
        const float own = p[a] + f.direction[a] * step;
        if (own < s->box[a] || own > s->box[a + 3]) {
          f.direction[a] = s->direction[a];
          turned = true;
          p[a] += f.direction[a] * step;
        } else {
          p[a] = own;
        }
      } else {
        p[a] += f.direction[a] * step;
      }
      // The same bob is added on all three axes, so the sway is diagonal.
      p[a] += bob;
    }
    // Height is mirrored at the box's floor and ceiling, in flight too: with the floor at 4846, a
    // fish at 4840 is put at 4852.
    if (p[1] < s->box[1]) p[1] = 2.0f * s->box[1] - p[1];
    if (p[1] > s->box[4]) p[1] = 2.0f * s->box[4] - p[1];
    RX_obi_set_position(f.fish, p[0], p[1], p[2]);
    if (turned) set_fish_rotation(f);
    if (s->anim_rate != 0.0f) {
      // The frame clock restarts only when a whole frame has passed, so short steps add up. At
      // rate 23.2, 0.03 gives 0 frames and waits, while 0.05 gives 1.
      const int frames = int(s->anim_rate * (GameClock - f.frame_start));
      if (frames != 0) {
        show_frame(f, (f.frame + frames) % FISH_FRAMES);
        f.frame_start = GameClock;
      }
    }
  }
  // 9.
  s->last_step = step;
  return 0;
}

namespace {

// Level data: the 29 schools. Box (min x, min y, min z, max x, max y,
// max z), base count, kind fractions and the least detail option.
struct SchoolRow {
  float box[6];
  int base;
  // Shares of the fish count for kinds 0 to 7. A row of zeros makes every fish a random kind.
  float fractions[8];
  int min_detail;
};
const SchoolRow kSchools[WATER_FISH_SCHOOLS] = {
    {{-87094, 4846, -7857, -78416, 5746, -975}, 20, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0}, 0},
    {{-95000, 4200, -2000, -86000, 5300, 6000}, 20, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, 0},
    {{-104000, 3600, 8000, -96000, 4800, 16000}, 20, {0, 0, 1, 0, 0, 0, 0, 0}, 0},
    {{-112000, 3000, 16000, -104000, 4400, 24000}, 40, {0.3f, 0, 0, 0.7f, 0, 0, 0, 0}, 0},
    {{-120000, 2600, 24000, -112000, 4000, 32000}, 20, {0, 0, 0, 0, 1, 0, 0, 0}, 0},
    {{-100000, 4000, 30000, -92000, 5400, 38000}, 55, {0, 0, 0, 0, 0, 1, 0, 0}, 0},
    {{-92000, 3800, 40000, -84000, 5200, 48000}, 20, {0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0}, 0},
    {{-80000, 3500, 36000, -72000, 5000, 44000}, 40, {0, 0, 0, 0, 0, 0, 1, 0}, 0},
    {{-72000, 3000, 24000, -64000, 4800, 32000}, 20, {0, 0, 0, 0, 0, 0, 0, 1}, 0},
    {{-68000, 3200, 10000, -60000, 5000, 18000}, 60, {0.5f, 0, 0, 0, 0, 0, 0, 0.5f}, 0},
    {{-76000, 3600, -4000, -68000, 5200, 4000}, 20, {0, 0.6f, 0, 0, 0.4f, 0, 0, 0}, 0},
    {{-84000, 3000, -20000, -76000, 4800, -12000}, 30, {0, 0, 0.3f, 0, 0, 0.7f, 0, 0}, 0},
    {{-96000, 2600, -30000, -88000, 4400, -22000}, 20, {0, 0, 0, 1, 0, 0, 0, 0}, 0},
    {{-108000, 2000, -38000, -100000, 4000, -30000}, 40, {0, 0, 0, 0, 0.5f, 0.5f, 0, 0}, 0},
    {{-120000, 1800, -30000, -112000, 3800, -22000}, 20, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
    {{-132000, 2200, -20000, -124000, 4200, -12000}, 20, {0, 1, 0, 0, 0, 0, 0, 0}, 0},
    {{-140000, 2600, -8000, -132000, 4600, 0}, 50, {0, 0, 0, 0, 0, 0, 0.5f, 0.5f}, 0},
    {{-136000, 3000, 6000, -128000, 5000, 14000}, 20, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0, 0, 0}, 0},
    {{-128000, 3400, 14000, -120000, 5200, 22000}, 40, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {{-116000, 4000, 0, -108000, 5400, 8000}, 20, {0, 0, 0.5f, 0.5f, 0, 0, 0, 0}, 1},
    {{-104000, 4200, -12000, -96000, 5500, -4000}, 55, {0.4f, 0.4f, 0, 0, 0, 0, 0, 0}, 1},
    {{-92000, 4400, 16000, -84000, 5600, 24000}, 20, {0, 0, 0, 0, 1, 0, 0, 0}, 1},
    {{-80000, 4400, 14000, -72000, 5600, 22000}, 40, {0, 0, 0, 0, 0, 1, 0, 0}, 2},
    {{-88000, 4000, 26000, -80000, 5400, 34000}, 20, {0, 0, 0, 0, 0, 0, 1, 0}, 2},
    {{-144000, 2000, 20000, -136000, 4000, 28000}, 60, {0, 0, 0, 0, 0, 0, 0, 1}, 2},
    {{-150000, 2400, -40000, -142000, 4400, -32000}, 20, {0.5f, 0.5f, 0, 0, 0, 0, 0, 0}, 2},
    {{-60000, 3000, -10000, -52000, 5000, -2000}, 20, {0, 0.5f, 0.5f, 0, 0, 0, 0, 0}, 2},
    {{-56000, 3200, 20000, -48000, 5200, 28000}, 40, {0, 0, 0, 0.5f, 0.5f, 0, 0, 0}, 2},
    {{-64000, 3400, 34000, -56000, 5400, 42000}, 20, {0, 0, 0, 0, 0, 0.5f, 0.5f, 0}, 2},
};

}  // namespace

// Uses the same test as PlaceFishSchools, and the two must be changed together. The table gives 19
// schools at detail 0 or 1, 22 at detail 2 and all 29 above that.
int WaterFishSchoolCount(int detail) {
  int n = 0;
  for (const SchoolRow &r : kSchools) n += !r.min_detail || detail > r.min_detail;
  return n;
}

int PlaceFishSchools() {
  const int detail = GetDetailLevel();
  // Detail 0 halves the base counts and detail 2 keeps them. Detail 4 would turn 60 into 90, which
  // CreateFishSchool cuts to 75.
  const float p = float(detail) / 4.0f + 0.5f;
  int made = 0;
  for (const SchoolRow &r : kSchools) {
    // Schools marked 1 or 2 are made only above detail 1 or 2.
    if (r.min_detail && detail <= r.min_detail) continue;
    made += CreateFishSchool(r.box, int(float(r.base) * p), 1.0f, r.fractions, nullptr) != nullptr;
  }
  return made;
}

// ---------------------------------------------------------------------------
// Sharks and gliders
// ---------------------------------------------------------------------------

namespace {

// Returns the animal's record only if the game record and the callback data are the same pointer
// and the size fits, otherwise null.
SeaAnimal *animal_of(RX_OBI *obi) {
  void *data = GameRecordOf(obi);
  int size = 0;
  void *cb = nullptr;
  RX_obi_inq_callback_data(obi, &size, &cb);
  return data && data == cb && size == int(sizeof(SeaAnimal)) ? static_cast<SeaAnimal *>(data) : nullptr;
}

// An animated animal: the instance, its record and its geometry animation
// of the children named base00, base01...
RX_OBI *make_animal(const char *name, const char *base) {
  RX_OBI *obi = CreateSceneObject(name);
  if (!obi) return nullptr;
  RX_obi_set_user_tag(obi, GAME_TAG_NOT_SOLID);
  auto *a = static_cast<SeaAnimal *>(NewGameStateRecord(sizeof(SeaAnimal)));
  // Without a record the object is still returned; it can be placed and moved but has no
  // animation.
  if (!a) return obi;
  RX_obi_set_callback_data(obi, int(sizeof(SeaAnimal)), a);
  if (GeoAnisCreate(&a->anim, obi, base)) GeoAnisSetPlaying(a->anim, 1);
  return obi;
}

int follow_path(RX_OBI *obi, PathFollower *path, float speed) {
  if (!obi || !path) return 0;
  SetPathObject(path, obi);
  SetPathSpeed(path, speed);
  SetPathLoop(path, 100000);
  SetPathPlaying(path, 1);
  return 1;
}

// Places the shark at angle a, measured from the z axis toward x: angle 0 is at cz + radius.
// Heading is passed separately because it depends on the direction of travel.
void circle(RX_OBI *shark, float a, float radius, float cx, float y, float cz, float heading) {
  RX_obi_set_position(shark, std::sin(a) * radius + cx, y, std::cos(a) * radius + cz);
  RX_obi_set_rotation(shark, 0.0f, heading, 0.0f);
}

}  // namespace

int SeaAnimalAnimate(RX_OBI *animal, void *) {
  SeaAnimal *a = animal_of(animal);
  if (a && !PauseFlag) GeoAnisUpdate(a->anim);
  return 1;
}

int CircleSharkADraw(RX_OBI *shark, void *) {
  if (PauseFlag) return 1;
  SeaAnimalAnimate(shark, nullptr);
  // The angle comes straight from the clock, so missed calls cause no drift. A full circle takes
  // about 62.8 units of clock time.
  const float a = GameClock * 0.1f;
  circle(shark, a, 5000.0f, -97854.0f, 5864.9f, 38494.0f, a + 3.0f * kPi / 2.0f);
  return 1;
}

int CircleSharkBCallback(RX_OBI *shark, void *) {
  if (PauseFlag) return 0;
  SeaAnimalAnimate(shark, nullptr);
  // The negative factor runs this circle the other way round, which is why its heading offset
  // differs from the first shark's by pi.
  const float a = GameClock * -0.1f;
  circle(shark, a, 13600.0f, -152956.0f, 839.0f, 28348.0f, a + kPi / 2.0f);
  return 0;
}

int CreateCircleSharkA() {
  RX_OBI *shark = make_animal("SHARKANI", "shark");
  if (!shark) return 0;
  RX_obi_set_draw_callback(shark, CircleSharkADraw);
  // Calling the callback once by hand puts the shark on its circle straight away, unless the game
  // is paused.
  CircleSharkADraw(shark, nullptr);
  return 1;
}

int CreateCircleSharkB() {
  RX_OBI *shark = make_animal("SHARKANI", "shark");
  if (!shark) return 0;
  RX_obi_set_callback(shark, CircleSharkBCallback);
  CircleSharkBCallback(shark, nullptr);
  return 1;
}

// Makes no sharks at detail 0. The loop ends at the first null path, so the paths must fill the
// array from the front.
int CreatePathSharks() {
  if (GetDetailLevel() == 0) return 0;
  int made = 0;
  for (int i = 0; i < WATER_SHARK_PATHS && Water.shark_paths[i]; i++) {
    RX_OBI *shark = make_animal("SHARKANI", "shark");
    if (!shark) break;
    RX_obi_set_draw_callback(shark, SeaAnimalAnimate);
    made += follow_path(shark, Water.shark_paths[i], 0.5f);
  }
  return made;
}

int CreateGliders() {
  int made = 0;
  for (int i = 0; i < WATER_GLIDE_PATHS && Water.glide_paths[i]; i++) {
    // The frames are named by the model's first three letters.
    RX_OBI *glider = make_animal("SGLANIM", "sgl");
    if (!glider) break;
    RX_obi_set_draw_callback(glider, SeaAnimalAnimate);
    made += follow_path(glider, Water.glide_paths[i], 0.4f);
  }
  return made;
}
