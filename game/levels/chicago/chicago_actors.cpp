// Level Chicago's moving scenery: the park sign, thunder, searchlights,
// the street clock, trains and fire trucks, the beacons and traffic lights
// that flash the screen when their beam meets the player, the street
// lights and the moon. Routines of an instance's parts run from the
// instance's own per-frame callback, through the level's part table.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "chicago_local.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_file.h"
#include "g_math.h"
#include "g_path.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_scene.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"

// Place, Launch and Start functions create or look up an instance, store routines for its parts in
// this table and give the instance a per-frame callback. That callback moves or turns the instance
// where needed, then runs the routines stored under its pointer and id. Beacons and traffic lights
// turn their beams this way, test them against the player's position and write the shared flash
// keys below. Movement is paced by the difference between GameClock and PreviousGameClock, while
// blinking is worked out from GameClock alone and needs no stored state.
ChicagoPartRoutine ChicagoParts[CHICAGO_PART_SLOTS];
int ChicagoWeatherMode = 1;
// Row 0 holds the beacon's flash and row 1 the traffic light's, each as four keys of four floats.
// The flash curve is handed a pointer to a row, so the rows live outside the function that fills
// them.
float ChicagoFlashColours[2][16];
// Matched by index to the four keys in a row of ChicagoFlashColours.
float ChicagoFlashTimes[4] = {0.0f, 0.06f, 0.18f, -1.0f};

namespace {

constexpr float PI = 3.14159265358979f;

// Accepts a null object and returns null for it, so callers can chain a failed lookup into this
// one and test once.
RX_OBI *child_of(RX_OBI *o, const char *path) {
  RX_OBI *c = nullptr;
  if (o) RX_obi_find_child(o, path, &c);
  return c;
}

RX_OBI *named(const char *name) {
  RX_OBI *o = nullptr;
  RX_obi_inq_by_name(name, &o);
  return o;
}

// Speeds are multiplied by this, which keeps movement the same at different frame rates.
float frame_time() { return GameClock - PreviousGameClock; }

// The flash keys: the colour at full intensity scaled, a short burst that
// fades out.
void flash(int kind, float intensity) {
  static const float full[2][3] = {{1.0f, 0.15f, 0.1f}, {1.0f, 0.85f, 0.3f}};
  float *keys = ChicagoFlashColours[kind];
  // Intensity 1 gives the fourth components 0, 0.6, 0.3 and 0; intensity 0.5 gives 0, 0.3, 0.15
  // and 0.
  const float a = intensity * 0.6f;
  const float k[4] = {0.0f, a, a * 0.5f, 0.0f};
  for (int i = 0; i < 4; i++) {
    // The colour is the same in all four keys, so only the fourth component changes over the
    // burst.
    for (int c = 0; c < 3; c++) keys[i * 4 + c] = full[kind][c];
    keys[i * 4 + 3] = k[i];
  }
  FlashCurveSetColours(keys);
  FlashCurveSetTimes(ChicagoFlashTimes);
  FlashCurveActive(1);
}

// The beam's rotation turns 6 radians a second, kept below 2 pi.
float turn_beam(RX_OBI *part) {
  float rot[3] = {0, 0, 0};
  RX_obi_inq_rotation(part, rot);
  float r = rot[1];
  // The wrap comes before this frame's turn is added: a stored 6.3 drops to about 0.017 and then
  // advances. The returned angle can therefore exceed 2 pi by up to one frame's step, and
  // BeamFlash wraps it again.
  if (r > 2.0f * PI) r -= 2.0f * PI;
  r += frame_time() * 6.0f;
  RX_obi_set_rotation_y(part, r);
  return r;
}

void parent_position(RX_OBI *part, float p[3]) {
  RX_OBI *parent = nullptr;
  RX_obi_inq_parent(part, &parent);
  // A part without a parent reports its own position instead.
  RX_obi_inq_position(parent ? parent : part, p);
}

}  // namespace

// ---------------------------------------------------------------------------
// The part table
// ---------------------------------------------------------------------------

int ChicagoSetPartRoutine(RX_OBI *owner, RX_OBI *part, ChicagoPartFn routine) {
  // Returns 0 for a null argument or a full table, 1 once stored. Storing the same part twice
  // takes two slots and runs its routine twice a frame.
  if (!owner || !part || !routine) return 0;
  for (ChicagoPartRoutine &s : ChicagoParts) {
    // A slot is taken over when it is empty or its owner is no longer live under the recorded id,
    // so removing an instance needs no call to release its slots.
    if (s.Routine && GameInstanceLive(s.Owner, s.OwnerId)) continue;
    s.Owner = owner;
    s.OwnerId = GameInstanceId(owner);
    s.Part = part;
    s.Routine = routine;
    return 1;
  }
  return 0;
}

// Returns how many routines ran. Matching the id as well as the pointer keeps a slot left by an
// earlier instance from running for a new one at the same address.
int ChicagoRunPartRoutines(RX_OBI *owner) {
  int n = 0;
  const uint32_t id = GameInstanceId(owner);
  if (!id) return 0;
  for (ChicagoPartRoutine &s : ChicagoParts)
    if (s.Routine && s.Owner == owner && s.OwnerId == id) {
      s.Routine(s.Part);
      n++;
    }
  return n;
}

// Zeroing works as a reset because a null Routine marks a slot as free.
void ChicagoClearPartRoutines() { std::memset(ChicagoParts, 0, sizeof ChicagoParts); }

int ChicagoPartsCallback(RX_OBI *owner, void *) {
  ChicagoRunPartRoutines(owner);
  return 0;
}

int SetChildTag(RX_OBI *instance, const char *path, int tag) {
  RX_OBI *c = child_of(instance, path);
  if (!c) return 0;
  RX_obi_set_user_tag(c, tag);
  return 1;
}

// ---------------------------------------------------------------------------
// Park sign and thunder
// ---------------------------------------------------------------------------

int ParkBlinkState(float clock) {
  // Sixteen steps a second make a cycle of one second: 0 for the first quarter, 1 for the rest.
  // Clock 10.2 gives step 163, remainder 3, result 0; clock 10.3 gives step 164, remainder 4,
  // result 1.
  const long k = long(clock * 16.0f);
  return k % 16 > 3 ? 1 : 0;
}

int ParkBlinkCallback(RX_OBI *park, void *) {
  RX_obi_set_draw_state(park, ParkBlinkState(GameClock));
  return 0;
}

int StartParkBlink() {
  RX_OBI *park = named("PARK");
  if (!park) return 0;
  RX_obi_set_callback(park, ParkBlinkCallback);
  return 1;
}

// Returns 0 when paused or when the weather mode is not 1, and 1 once the thunder has been played,
// whether or not a flash follows.
int ChicagoThunder() {
  if (PauseFlag || ChicagoWeatherMode != 1) return 0;
  const int n = RandomInt(2);
  // The same draw picks the sound and a matching flash parameter further down, 4 with THUNDER2 and
  // 6 with THUNDER1.
  const char *sound = n == 1 ? "THUNDER2" : "THUNDER1";
  PlaySoundOn(sound, PlayerVehicle(), 8);
  // Guards the LevelTable index. The sound has already started, so a level outside the table loses
  // just the flash.
  if (CurrentLevel < 0 || CurrentLevel >= GAME_LEVELS) return 1;
  const FogSetting &sky = LevelTable[CurrentLevel].Fog[0];
  // The haze flickers between the night sky's colour and the sky lit by
  // the lightning, and settles back on the night sky. The lit colour is
  // the sky's own moved half-way to a pale blue, not white: the starry dome
  // beyond the flash's haze lights up, while the streets and towers nearer
  // keep their shapes instead of fading into a white screen.
  static const float pale[3] = {0.75f, 0.8f, 1.0f};
  float lit[4] = {0, 0, 0, 1};
  // A red channel of 0.1 in the sky becomes 0.1 + 0.65 * 0.5 = 0.425.
  for (int c = 0; c < 3; c++) lit[c] = sky.Color[c] + (pale[c] - sky.Color[c]) * 0.5f;
  LightningFlash(sky.Color, lit, sky.Color, 7000.0f, -1.0f, sky.Range, n == 1 ? 4.0f : 6.0f, 0.75f,
                 0.4f);
  return 1;
}

// ---------------------------------------------------------------------------
// Searchlights
// ---------------------------------------------------------------------------

void SearchlightStep(SearchlightRecord *r, float now, float *xr, float *zr, int *sets_x,
                     int *sets_z) {
  // Patterns 0 to 4 follow one another and start over. Each writes just the angles it flags
  // through sets_x and sets_z, so the caller must apply an angle only when its flag is set.
  const float t = now - r->StartTime, ax = r->AmplitudeX, az = r->AmplitudeZ;
  *sets_x = *sets_z = 0;
  float limit = 0;
  switch (r->State) {
    case 0:
      *xr = ((ax - ax * std::cos(2 * t)) + az * std::sin(2 * t)) * 0.25f;
      *zr = ((az - ax * std::sin(2 * t)) - az * std::cos(2 * t)) * 0.25f;
      *sets_x = *sets_z = 1;
      // The slowest term repeats every pi seconds, so the pattern runs four rounds. The limits in
      // this switch are whole numbers of rounds, and the formulas are zero at both ends, so one
      // pattern passes into the next without a visible jump.
      limit = 4 * PI;
      break;
    case 1:
      *xr = (ax - ax * std::cos(2 * t)) * 0.3f;
      *zr = (az - az * std::cos(2 * t)) * 0.3f;
      *sets_x = *sets_z = 1;
      limit = 2 * PI;
      break;
    case 2:
      *xr = ((ax - ax * std::cos(2 * t)) + az * std::sin(4 * t)) * 0.35f;
      *zr = ((az - ax * std::sin(2 * t)) - az * std::cos(4 * t)) * 0.35f;
      *sets_x = *sets_z = 1;
      limit = 4 * PI;
      break;
    case 3:
      *xr = (ax - ax * std::cos(4 * t)) * 0.4f;
      *sets_x = 1;
      // Two rounds of a sweep about x alone, from 0 to 0.8 of the amplitude. The z rotation stays
      // where pattern 2 left it, close to zero.
      limit = PI;
      break;
    default:
      *zr = (az - az * std::cos(4 * t)) * 0.6f;
      *sets_z = 1;
      limit = PI;
      break;
  }
  // Checked after the angles are computed, so the last frame of a pattern still uses its own
  // formula. States of 4 and above share the default case and return to 0.
  if (t > limit) {
    r->State = r->State >= 4 ? 0 : r->State + 1;
    r->StartTime = now;
  }
}

// Does nothing unless the data is a valid game state record. As the light's callback it must also
// run the part routines itself, or the beam would stop following the player.
int SearchlightSweep(RX_OBI *light, void *data) {
  if (!IsGameStateRecord(data)) return 0;
  auto *r = static_cast<SearchlightRecord *>(data);
  float xr = 0, zr = 0;
  int sx = 0, sz = 0;
  SearchlightStep(r, GameClock, &xr, &zr, &sx, &sz);
  if (sx) RX_obi_set_rotation_x(light, xr);
  if (sz) RX_obi_set_rotation_z(light, zr);
  ChicagoRunPartRoutines(light);
  return 0;
}

int SearchlightBeam(RX_OBI *beam) {
  float p[3] = {0, 0, 0};
  parent_position(beam, p);
  const float *q = PlayerState.Position;
  // The arctangent gives the heading from player to light, and the half turn reverses it to point
  // at the player. With the player straight along +z from the light it yields 2 pi, the same as
  // heading 0.
  RX_obi_set_rotation_y(beam, std::atan2(p[0] - q[0], p[2] - q[2]) + PI);
  return 0;
}

// The starting state lets several lights run different patterns at the same time. Returns null
// when the record or the SEARCH instance cannot be made.
RX_OBI *PlaceSearchlight(int state, const float position[3], float amplitude_x,
                         float amplitude_z) {
  auto *r = static_cast<SearchlightRecord *>(NewGameStateRecord(sizeof(SearchlightRecord)));
  if (!r) return nullptr;
  r->State = state;
  r->StartTime = GameClock;
  r->AmplitudeX = amplitude_x;
  r->AmplitudeZ = amplitude_z;
  RX_OBI *s = nullptr;
  if (RX_obi_instance_by_name("SEARCH", &s) != 0 || !s) {
    // The record is not attached to an instance yet, so it has to be released here.
    R_free(r);
    return nullptr;
  }
  RX_obi_set_position(s, position[0], position[1], position[2]);
  RX_scn_add_object(MainScene, s);
  if (RX_OBI *beam = child_of(s, ".../beam")) {
    RX_obi_set_user_tag(beam, 0x10000);
    ChicagoSetPartRoutine(s, beam, SearchlightBeam);
  }
  RX_obi_set_callback_data(s, int(sizeof(SearchlightRecord)), r);
  RX_obi_set_callback(s, SearchlightSweep);
  SetZoneMaskTree(s);
  return s;
}

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

void ClockHands(int hour, int minute, float *minute_angle, float *hour_angle) {
  // A minute is 6 degrees and an hour 30, with the hour hand also moved by a twelfth of the minute
  // hand's angle. At 3:30 the angles are -pi and -7 pi / 12, which is -105 degrees.
  const float m = -float(minute) * PI / 30.0f;
  *minute_angle = m;
  *hour_angle = m / 12.0f - float(hour % 12) * PI / 6.0f;
}

// Uses the platform's time of day, not GameClock, so the hands don't depend on mission time.
int ClockRoutine(RX_OBI *clock) {
  int hour = 0, minute = 0;
  PLAT_clock_time_of_day(&hour, &minute);
  float m = 0, h = 0;
  ClockHands(hour, minute, &m, &h);
  if (RX_OBI *min = child_of(clock, ".../min")) RX_obi_set_rotation_x(min, m);
  if (RX_OBI *hour = child_of(clock, ".../hour")) RX_obi_set_rotation_x(hour, h);
  return 0;
}

RX_OBI *PlaceClock(const float position[3], const float rotation[3]) {
  RX_OBI *c = nullptr;
  if (RX_obi_instance_by_name("CLOCK", &c) != 0 || !c) return nullptr;
  RX_obi_set_position(c, position[0], position[1], position[2]);
  RX_obi_set_rotation(c, rotation[0], rotation[1], rotation[2]);
  // The clock is stored as a part of itself; the routine receives the whole instance and looks up
  // both hands.
  ChicagoSetPartRoutine(c, c, ClockRoutine);
  RX_obi_set_callback(c, ChicagoPartsCallback);
  RX_scn_add_object(MainScene, c);
  RX_obi_set_user_tag(c, 0x10000);
  return c;
}

// ---------------------------------------------------------------------------
// Trains and fire trucks
// ---------------------------------------------------------------------------

int ChicagoLane(float player_x, int draw, int *lane) {
  // A draw of 0 to 4 picks a lane from two below to two above the player's. The cast truncates
  // towards zero: at -1.5 lanes, draw 3 gives -0.5 and so lane 0.
  const int d = int(player_x / CHICAGO_LANE - 2.0f + float(draw));
  *lane = d;
  // Leaves lanes -8, -4 and -2 to 2. The lane is written even when refused, so callers must check
  // the result.
  if (d > 2 || d < -8 || d == -3 || d == -5 || d == -6 || d == -7) return 0;
  return 1;
}

// Holds still while behaviours are frozen. From its start at 95000 on one side to removal past
// 100000 on the other, a train covers 195000 units, about 39 seconds.
int TrainCallback(RX_OBI *train, void *data) {
  if (BehaviourFreeze || !IsGameStateRecord(data)) return 0;
  const float direction = static_cast<TrainRecord *>(data)->Direction;
  float p[3] = {0, 0, 0};
  RX_obi_inq_position(train, p);
  p[2] += frame_time() * direction * 5000.0f;
  RX_obi_set_position(train, p[0], p[1], p[2]);
  if ((direction > 0 && p[2] > 100000.0f) || (direction < 0 && p[2] < -100000.0f))
    RemoveObject(train);
  return 0;
}

// Returns null when the drawn lane is refused, so a call may launch nothing.
RX_OBI *LaunchTrain() {
  int d = 0;
  if (!ChicagoLane(PlayerState.Position[0], RandomInt(5), &d)) return nullptr;
  float direction = -1.0f, yaw = 0.0f;
  if (RandomInt(2) == 0) {
    direction = 1.0f;
    yaw = PI;
  }
  auto *r = static_cast<TrainRecord *>(NewGameStateRecord(sizeof(TrainRecord)));
  if (!r) return nullptr;
  r->Direction = direction;
  RX_OBI *t = nullptr;
  if (RX_obi_instance_by_name("CHTRAIN", &t) != 0 || !t) {
    R_free(r);
    return nullptr;
  }
  SetChildTag(t, ".../beam", 0x10000);
  RX_obi_set_user_tag(t, 0x40000);
  // Trains are shifted 330 units against the sign of their direction, so opposite trains in one
  // lane run 660 units apart. A train with direction 1 starts at z -95000, the other at 95000.
  RX_obi_set_position(t, float(d) * CHICAGO_LANE - 330.0f * direction, 2500.0f,
                      -95000.0f * direction);
  RX_obi_set_rotation_y(t, yaw);
  RX_obi_set_callback_data(t, int(sizeof(TrainRecord)), r);
  RX_obi_set_callback(t, TrainCallback);
  RX_scn_add_object(MainScene, t);
  LoopSoundOn("TRAIN", t, 2);
  return t;
}

// Returns 0 for no hit, otherwise a strength that falls evenly with distance: 2000 units away with
// a range of 8000 gives 0.75. Height is tested first, then distance, then each beam's angle.
float BeamFlash(const float p[3], const float q[3], float r, float low, float high, float range,
                const float *offsets, int count) {
  if (!(q[1] > low && q[1] < high)) return 0.0f;
  const float distance = FastDistance2(p[0] - q[0], p[2] - q[2]);
  if (distance >= range) return 0.0f;
  // This heading runs from the player to the light. Both callers pass two offsets half a turn
  // apart, so the reversed direction finds the same pair of beams.
  const float h = std::atan2(p[0] - q[0], p[2] - q[2]);
  for (int i = 0; i < count; i++) {
    float a = r + offsets[i];
    WrapAngle(&a);
    // The window is 0.4 radians wide, which a beam turning at 6 radians a second crosses in about
    // 0.07 seconds.
    if (std::fabs(AngleDelta(h, a)) < 0.2f) return 1.0f - distance / range;
  }
  return 0.0f;
}

// While paused the beam neither turns nor flashes. The height band moves with the vehicle, 1200
// units above and below it.
int BeaconRoutine(RX_OBI *bem) {
  if (PauseFlag) return 0;
  const float r = turn_beam(bem);
  float p[3] = {0, 0, 0};
  parent_position(bem, p);
  static const float ends[2] = {0.0f, PI};
  const float k = BeamFlash(p, PlayerState.Position, r, p[1] - 1200.0f, p[1] + 1200.0f, 8000.0f,
                            ends, 2);
  if (k > 0.0f) flash(0, k);
  return 0;
}

// A freeze stops the drive but not the beacon, whose routine still runs.
int FireTruckCallback(RX_OBI *truck, void *) {
  if (!BehaviourFreeze) {
    float p[3] = {0, 0, 0};
    RX_obi_inq_position(truck, p);
    p[2] += frame_time() * 3500.0f;
    RX_obi_set_position(truck, p[0], p[1], p[2]);
    if (p[2] > 100000.0f) {
      RemoveObject(truck);
      // The truck has just been removed, so its part routines must not run on it.
      return 0;
    }
  }
  ChicagoRunPartRoutines(truck);
  return 0;
}

// Always drives towards +z, unlike the trains. Needs no record, because its callback ignores the
// data.
RX_OBI *LaunchFireTruck() {
  int d = 0;
  if (!ChicagoLane(PlayerState.Position[0], RandomInt(5), &d)) return nullptr;
  RX_OBI *t = nullptr;
  if (RX_obi_instance_by_name("FTRUCK2", &t) != 0 || !t) return nullptr;
  RX_obi_set_position(t, float(d) * CHICAGO_LANE, 1596.0f, -95000.0f);
  RX_obi_set_rotation_y(t, PI);
  if (RX_OBI *bem = child_of(t, ".../bem")) {
    RX_obi_set_user_tag(bem, 0x10000);
    ChicagoSetPartRoutine(t, bem, BeaconRoutine);
  }
  RX_obi_set_user_tag(t, 0x40000);
  RX_obi_set_callback(t, FireTruckCallback);
  RX_scn_add_object(MainScene, t);
  const int voice = LoopSoundOn("SIREN2", t, 2);
  // A negative voice means there is none whose range could be set.
  if (voice >= 0) SetVoiceRange(voice, 50000.0f);
  return t;
}

// A parked truck gets the plain parts callback, so its beacon works while the truck stays put.
RX_OBI *PlaceFireTruck(const float position[3], float yaw) {
  RX_OBI *t = nullptr;
  if (RX_obi_instance_by_name("FTRUCK", &t) != 0 || !t) return nullptr;
  RX_obi_set_user_tag(t, 0x40000);
  if (RX_OBI *bem = child_of(t, ".../bem")) {
    RX_obi_set_user_tag(bem, 0x10000);
    ChicagoSetPartRoutine(t, bem, BeaconRoutine);
  }
  RX_obi_set_position(t, position[0], position[1], position[2]);
  RX_obi_set_rotation_y(t, yaw);
  RX_obi_set_callback(t, ChicagoPartsCallback);
  RX_scn_add_object(MainScene, t);
  SetZoneMaskTree(t);
  return t;
}

// ---------------------------------------------------------------------------
// Traffic lights, street lights, moon
// ---------------------------------------------------------------------------

int TrafficLightRoutine(RX_OBI *bem) {
  if (PauseFlag) return 0;
  const float r = turn_beam(bem);
  float p[3] = {0, 0, 0};
  parent_position(bem, p);
  // The beams point to the two sides of the part. Unlike the beacon's, the height band below is
  // absolute, 300 to 560.
  static const float sides[2] = {-PI / 2, PI / 2};
  const float k = BeamFlash(p, PlayerState.Position, r, 300.0f, 560.0f, 5000.0f, sides, 2);
  if (k > 0.0f) flash(1, k);
  return 0;
}

// Column and row count lanes, and the fixed offsets shift the light from where the lane lines
// cross. Returns 0 if the object cannot be created, otherwise the result of SetZoneMaskTree.
int PlaceTrafficLight(int column, int row) {
  RX_OBI *t = CreateSceneObject("CHTRAF");
  if (!t) return 0;
  RX_obi_set_position(t, float(column) * CHICAGO_LANE - 215.0f, 0.0f,
                      float(row) * CHICAGO_LANE + 62.0f);
  RX_obi_set_user_tag(t, 0x40000);
  if (RX_OBI *bem = child_of(t, ".../bem")) {
    RX_obi_set_user_tag(bem, 0x10000);
    ChicagoSetPartRoutine(t, bem, TrafficLightRoutine);
  }
  RX_obi_set_callback(t, ChicagoPartsCallback);
  return SetZoneMaskTree(t);
}

// Eight steps a second, shifted by c. Clock 2.5 with c 49 gives 69, whose remainder is 5.
int StreetLightPhase(float clock, int c) { return int(long(clock * 8.0f + float(c)) % 8); }

int StreetLightRoutine(RX_OBI *light) {
  char name[RX_NAME_SIZE + 1] = {};
  RX_obi_inq_name(light, name);
  // The fifth character is the last digit in names such as lit01, so neighbouring lights are one
  // step apart and a wave runs along the row.
  const int c = (unsigned char)name[4];
  // Phases 5 to 7 sink the light 500 units; it stands at height 0 for the other five.
  RX_obi_set_position_y(light, StreetLightPhase(GameClock, c) > 4 ? -500.0f : 0.0f);
  return 0;
}

int StartStreetLights() {
  RX_OBI *lights = named("CHLITE");
  if (!lights) return 0;
  int n = 0;
  for (int k = 1; k < 100; k++) {
    char path[32];
    std::snprintf(path, sizeof path, ".../lit%02d", k);
    RX_OBI *light = child_of(lights, path);
    // Numbering must run from 01 without gaps, since the first missing light ends the search.
    if (!light) break;
    if (ChicagoSetPartRoutine(lights, light, StreetLightRoutine)) n++;
  }
  RX_obi_set_callback(lights, ChicagoPartsCallback);
  return n;
}

// Moving with the player keeps the moon from ever coming closer; its zone mask is set again after
// each move.
int MoonRoutine(RX_OBI *moon) {
  const float *p = PlayerState.Position;
  RX_obi_set_position(moon, p[0], p[1], p[2]);
  SetZoneMask(moon);
  return 0;
}

// The moon is a part of the city's edge, CHIEDGE, whose per-frame
// callback runs its routines.
int StartMoon() {
  RX_OBI *edge = named("CHIEDGE");
  RX_OBI *moon = child_of(edge, ".../moon");
  if (!moon) return 0;
  return ChicagoSetPartRoutine(edge, moon, MoonRoutine);
}
