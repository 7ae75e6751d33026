/*
 * Builds the weapon tests' world and replaces the weapon code's effects with hooks that write to
 * one shared log, wlog. A shot's segment goes through box_test, which finds the nearest box in the
 * main scene and looks up its class in the test bank; damage, sounds, blasts and network records
 * then end up in the log for the test to read. Some hooks also make or remove real scene objects,
 * so that their lifetime can be checked. SetUp empties the log and installs the hooks for each
 * test, and TearDown puts the globals it changed back before the toolkit stops.
 */
#include "weapon_test_support.h"

#include <cmath>
#include <cstring>

#include "fe_public.h"
#include "fe_radar.h"
#include "g_collide.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "svc_public.h"

namespace weapon_test {

Log wlog;

int Log::Count(const std::string &what) const {
  int n = 0;
  for (const Effect &e : effects)
    if (e.what == what) n++;
  return n;
}
// Searches from the newest entry back. The pointer is into the effects vector, so it must not be
// kept across a further logged effect.
const Effect *Log::Last(const std::string &what) const {
  for (auto it = effects.rbegin(); it != effects.rend(); ++it)
    if (it->what == what) return &*it;
  return nullptr;
}

namespace {

// A null p leaves the logged point at the origin.
void note(const char *what, const float *p, float size, int count = 0) {
  Effect e{what, {0, 0, 0}, size, count};
  if (p) std::memcpy(e.point, p, sizeof e.point);
  wlog.effects.push_back(e);
}

int tag_of(RX_OBI *o) {
  int tag = 0;
  RX_obi_inq_user_tag(o, &tag);
  return tag;
}

// Brute force: the nearest world box of a scene object that
// the segment enters, in double precision.
CollisionClass *box_test(SegmentHit *hit, const float *from, const float *to, RX_OBI *tester,
                         int exclude, int, int) {
  // Logged before the search, so misses count as tests too.
  wlog.tests++;
  wlog.segments.push_back({from[0], from[1], from[2], to[0], to[1], to[2]});
  *hit = SegmentHit{};
  // Fractions along the segment run from 0 to 1, so 2 lets the first box entered win.
  double best = 2.0;
  RX_OBI *met = nullptr;
  RX_OBI *o = nullptr;
  RX_scn_inq_first_object(MainScene, &o);
  while (o) {
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(MainScene, o, &next);
    // Switched-off objects count here, as parts of a hit object may: the
    // shot's own rule decides about them.
    float b[6];
    int bs = 0;
    if (o != tester && !(tag_of(o) & (exclude | GAME_TAG_NOT_SOLID)) &&
        RX_obi_inq_bound_world(o, b, &bs) == 0 && bs == RX_BOUND_VALID) {
      // The segment is cut against the box one axis at a time; t0 is the latest entry and t1 the
      // earliest exit. Going from z 0 to 200 through a box from z 50 to 150 gives t0 = 0.25 and t1
      // = 0.75, a hit. Once t0 passes t1 the segment misses.
      double t0 = 0.0, t1 = 1.0;
      bool miss = false;
      for (int k = 0; k < 3 && !miss; k++) {
        double d = double(to[k]) - from[k];
        // A segment that doesn't move along this axis can't be divided by d; it misses if it lies
        // outside the slab and is otherwise left to the other axes.
        if (std::fabs(d) < 1e-12) {
          if (from[k] < b[2 * k] || from[k] > b[2 * k + 1]) miss = true;
          continue;
        }
        double a = (b[2 * k] - from[k]) / d, c = (b[2 * k + 1] - from[k]) / d;
        if (a > c) std::swap(a, c);
        t0 = std::fmax(t0, a);
        t1 = std::fmin(t1, c);
        if (t0 > t1) miss = true;
      }
      // The strict comparison keeps the earlier object in scene order on a tie. A segment that
      // starts inside a box enters it at 0.
      if (!miss && t0 < best) {
        best = t0;
        met = o;
      }
    }
    o = next;
  }
  if (!met) return nullptr;
  char name[256] = "";
  RX_obi_inq_name(met, name);
  // The nearest object decides alone: if the bank has no row for its name, the result is no hit,
  // even with a listed object behind it.
  CollisionClass *cls = BankFindPair(name, name);
  if (!cls) return nullptr;
  hit->HitFlag = 1;
  hit->Object = met;
  hit->ObjectId = GameInstanceId(met);
  double len = 0;
  for (int k = 0; k < 3; k++) {
    hit->Point[k] = float(from[k] + best * (double(to[k]) - from[k]));
    len += (double(to[k]) - from[k]) * (double(to[k]) - from[k]);
  }
  // The fraction times the segment's length: 0.25 of 200 is 50.
  hit->Distance = float(best * std::sqrt(len));
  return cls;
}

int damage_player(PlayerStateRecord *, int damage, RX_OBI *) {
  wlog.player_damage.push_back(damage);
  return 0;
}
int boost(PlayerStateRecord *, int on) {
  wlog.boosts++;
  wlog.boost_on = on;
  return 0;
}
// Returns the running count, so each shake gets its own number, from 1 up.
int shake(PlayerStateRecord *, float, float, float, float, float, int, int) {
  return ++wlog.shakes;
}
int anim_explosion(const float *p, float size, int) {
  note("explosion", p, size);
  return 1;
}
int fsm_start(const float *p) {
  note("fsm", p, 0);
  return 1;
}
// Answers with what the test has put in the log; it starts as 1, as does locked with null and
// detail with 2.
int fsm_idle() { return wlog.fsm_idle; }
// The effect is just logged, with no point, but a removal is carried out for real, so the object
// leaves the game as it would in play.
int explode(RX_OBI *obi, int, float size, int remove, int) {
  note("explode", nullptr, size);
  if (remove) RemoveObject(obi);
  return 1;
}
int blast_at(const char *name, const float *p, float size, float, float) {
  note(std::string("blast:") .append(name).c_str(), p, size);
  return 1;
}
// The box is ordered min, max for each axis; its centre becomes the point and its x width the
// size.
int debris_box(const float *box, int count) {
  const float c[3] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, (box[4] + box[5]) / 2};
  note("debris", c, box[1] - box[0], count);
  return 1;
}
int laser_debris(const float *p, int count) {
  note("laser_debris", p, 0, count);
  return 1;
}
int smoke_column(float x, float y, float z, float size, float) {
  const float p[3] = {x, y, z};
  note("smoke", p, size);
  return 1;
}
// A trail is a real instance, so that its removal can be seen.
RX_OBI *trail(const char *, float length, float width, const float *, const float *offset,
              RX_OBI *) {
  // Counted even when no instance can be made.
  wlog.trails++;
  RX_OBI *t = nullptr;
  if (RX_obi_instance_by_name("TRL", &t) != 0 || !t) return nullptr;
  // The offset's z goes in as the third scale, so offset must not be null here.
  RX_obi_set_scale(t, length, width, offset[2]);
  RX_scn_add_object(MainScene, t);
  return t;
}
RX_OBI *bubble_follow(RX_OBI *, float level, float) {
  wlog.bubbles++;
  RX_OBI *t = nullptr;
  RX_obi_instance_by_name("TRL", &t);
  if (t) {
    // Renamed so that a test can find it by name; its definition stays TRL, and CountInstances
    // counts it there together with the trails.
    RX_obi_set_name(t, "BUBBLES");
    RX_obi_set_position(t, 0, level, 0);
    RX_scn_add_object(MainScene, t);
  }
  return t;
}
RX_OBI *bubble_attach(const float *p, float, float size) {
  note("bubbles", p, size);
  return nullptr;
}
int bubble_delete(RX_OBI *e) {
  wlog.bubble_deletes++;
  return RemoveObject(e);
}
int small_splash(const float *p, float size) {
  note("small_splash", p, size);
  return 1;
}
int big_splash(const float *p) {
  note("big_splash", p, 0);
  return 1;
}
int whiteout(float s) {
  wlog.whiteout.push_back(s);
  return 1;
}
// The returned number is the log's new length, so the first sound gets 1 and none gets 0.
int sound(const char *name, const float *, int priority, float hertz, float range) {
  wlog.sounds.push_back({name, hertz, range, priority});
  return int(wlog.sounds.size());
}
int sound_on(const char *name, RX_OBI *, int priority) {
  wlog.sounds.push_back({name, 0, 0, priority});
  return int(wlog.sounds.size());
}
int net_send(int record, RX_OBI *target) {
  // Both lists grow together: entry i of net_targets belongs to entry i of net.
  wlog.net.push_back(record);
  wlog.net_targets.push_back(target);
  return 1;
}
int net_hit(RX_OBI *, int) { return 1; }
RX_OBI *locked() { return wlog.locked; }
int detail() { return wlog.detail; }

// The surface itself counts as air: y = 0 gives 1, y = -0.5 gives 2.
int water_zone(const float *p) { return p[1] < 0.0f ? 2 : 1; }
float water_level(const float *) { return 0.0f; }

}  // namespace

void World::SetUp() {
  game_test::StartToolkit();
  RX_scn_create(&MainScene);
  for (const char *name : {"BULET", "MISSILE", "MISLNUKE", "HUD3D", "VEA_LASER", "NUKE", "TRL",
                           "VEHICLEA", "MFB", "MISSIL05", "TORPEDO", "MISL_KORVATE"}) {
    // A small box about the origin, so that an instance's box centre is
    // its position.
    static const float kBox[6] = {-1, 1, -1, 1, -1, 1};
    RX_OBD *d = nullptr;
    RX_obd_open(name, &d);
    RX_obd_set_bound(d, kBox);
    RX_obd_close(d);
  }
  // THING gets no box of its own, because Place sets one on each instance.
  RX_obd_open("THING", &thing_);
  RX_obd_close(thing_);
  CurrentLevel = 4;
  LevelRecord &l = LevelTable[CurrentLevel];
  l.Min[0] = l.Min[2] = -100000.0f;
  l.Max[0] = l.Max[2] = 100000.0f;
  // The level is 200000 wide, so this scale spreads 4 units over it.
  l.ZoneScaleX = l.ZoneScaleZ = 4.0f / 200000.0f;
  LevelZoneFns[4] = water_zone;
  LevelWaterFns[4] = water_level;
  GameClock = PreviousGameClock = 100.0f;
  MissionStartTime = 0.0f;
  NetGameActive = 0;
  OptionDifficulty = 1.0f;
  BehaviourFreeze = 0;
  PauseFlag = 0;
  std::memset(LevelStats, 0, sizeof LevelStats);
  RunningScore = 0;
  // Cleared before the vehicle is made, since GameKeepInstance below is handed two of this
  // record's fields.
  PlayerState = PlayerStateRecord{};
  PlayerState.WeaponsEnabled = 1;
  PlayerState.PlayerRange = 25000.0f;
  PlayerState.BeamOffset[0] = 50.0f;
  PlayerState.BeamOffset[1] = -50.0f;
  PlayerState.Position[1] = 1000.0f;
  RX_obi_instance_by_name("VEHICLEA", &vehicle_);
  RX_obi_set_name(vehicle_, "VEHICLEA");
  RX_obi_set_position(vehicle_, 0, 1000, 0);
  const float vehicle_box[6] = {-50, 50, -50, 50, -50, 50};  // about its position
  RX_obi_set_bound(vehicle_, vehicle_box);
  RX_obi_set_state(vehicle_, 1);
  RX_scn_add_object(MainScene, vehicle_);
  GameKeepInstance(&PlayerState.Vehicle, &PlayerState.VehicleId, vehicle_);
  PLAT_srand(1234);
  WeaponsGameStart();
  ExplodeAllShots = 0;
  // The log is emptied after WeaponsGameStart, so a test's counts begin at zero.
  wlog = Log{};
  // The hooks are matched by position, so this list must keep the order of the hook record's
  // members.
  WeaponHooks = {box_test,      damage_player, boost,        shake,         anim_explosion,
                 fsm_start,     fsm_idle,      explode,      blast_at,      debris_box,
                 laser_debris,  smoke_column,  trail,        bubble_follow, bubble_attach,
                 bubble_delete, small_splash,  big_splash,   whiteout,      sound,
                 sound_on,      net_send,      net_hit,      locked,        detail};
  // These names are the ones box_test can report; an object placed under another name stops the
  // segment without a hit.
  CollisionBank *bank = BankCreate("TEST_BANK");
  int cap = 0;
  BankAdd(bank, &cap, "THING", CLASS_EXPLODE, 1, 2, 3, 100);
  BankAdd(bank, &cap, "ARMOUR", CLASS_EXPLODE | CLASS_DAMAGE_RECORD, 0, 0, 0, 10);
  BankAdd(bank, &cap, "PLAYER", CLASS_PLAYER | CLASS_DAMAGE_RECORD, 0, 0, 0, 0);
  BankAdd(bank, &cap, "VEHICLEA", CLASS_PLAYER | CLASS_DAMAGE_RECORD, 0, 0, 0, 0);
  BankAdd(bank, &cap, "GHOST", CLASS_EXPLODE | 0x20000000u, 0, 0, 0, 0);
  BankAdd(bank, &cap, "WALL", 0x8000, 0, 0, 0, 0);
  BankAdd(bank, &cap, "DOOR", CLASS_EXPLODE | 0x100000u, 0, 0, 0, 0);
}

// The scene's contents and the registries go first, while the scene and the toolkit still exist;
// the scene is freed next and the toolkit stops last.
void World::TearDown() {
  ResetLevelScene();
  ClearTriggers();
  ClearObjectRegistry();
  BankFreeAll();
  WeaponHooksReset();
  CollisionHooksReset();
  ClearTargetLists();
  RX_scn_free(MainScene);
  MainScene = nullptr;
  LevelZoneFns[4] = nullptr;
  LevelWaterFns[4] = nullptr;
  LevelTable[4] = LevelRecord{};
  CurrentLevel = 0;
  NetGameActive = 0;
  PlayerState = PlayerStateRecord{};
  GameClock = PreviousGameClock = 0.0f;
  game_test::StopToolkit();
}

RX_OBI *World::Place(const char *name, float x, float y, float z, float h, int tag) {
  RX_OBI *o = nullptr;
  EXPECT_EQ(RX_obi_instance(thing_, &o), 0);
  RX_obi_set_name(o, name);
  // The box is given directly in world coordinates and no position is set, so tests should place
  // and measure these objects by their bounds.
  const float box[6] = {x - h, x + h, y - h, y + h, z - h, z + h};
  RX_obi_set_bound(o, box);
  RX_obi_set_state(o, 1);
  RX_obi_set_user_tag(o, tag);
  RX_scn_add_object(MainScene, o);
  return o;
}

void World::Frame(float dt) {
  // The clock moves before the callbacks, so they see the new time with the old one in
  // PreviousGameClock.
  PreviousGameClock = GameClock;
  GameClock += dt;
  RXI_obi_run_callbacks();
  UpdateTriggers();
}

int World::CountInstances(const char *definition) {
  int n = 0;
  RX_OBI *o = nullptr;
  RX_scn_inq_first_object(MainScene, &o);
  while (o) {
    RX_OBD *d = nullptr;
    char name[256] = "";
    RX_obi_inq_definition(o, &d);
    if (d) RX_obd_inq_name(d, name);
    // Compares the definition's name, not the object's, so everything made by Place counts as
    // THING whatever it is called.
    if (std::strcmp(name, definition) == 0) n++;
    RX_OBI *next = nullptr;
    RX_scn_inq_next_object(MainScene, o, &next);
    o = next;
  }
  return n;
}

ActorRecord *RecordOf(RX_OBI *obi) { return ActorRecordOf(obi); }

float Distance(const float *a, const float *b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace weapon_test
