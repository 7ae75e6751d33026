// Spawned effects in the main scene: billboards, fires, smoke, debris,
// wreck fragments, whole-object explosions and the pipe burst, driven by
// the game clock frame by frame and removed on time.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fe_fx_debris.h"
#include "fe_fx_explode.h"
#include "fe_fx_public.h"
#include "fe_fx_screen.h"
#include "fe_public.h"
#include "g_collide.h"
#include "g_trigger.h"
#include "g_weapon.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "rx_ani_public.h"
#include "rx_db_public.h"
#include "rx_smo_public.h"

namespace {

constexpr int TEST_LEVEL = 4;

// Water below y = 0 in the half x < 0; air elsewhere.
int Zone(const float *p) { return p[0] < 0 && p[1] < 0 ? 2 : 1; }
float Water(const float *) { return 0.0f; }

class FxSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    for (const char *name : {"BURN", "GLASS_B", "LASER_H", "PLASMA_H", "CRATE"}) {
      RX_OBD *d = nullptr;
      RX_obd_open(name, &d);
      RX_obd_close(d);
    }
    // The billboards without their pictures: every frame file is missing.
    LoadExplosionAnims();
    saved_zone_ = LevelZoneFns[TEST_LEVEL];
    saved_water_ = LevelWaterFns[TEST_LEVEL];
    LevelZoneFns[TEST_LEVEL] = Zone;
    LevelWaterFns[TEST_LEVEL] = Water;
    CurrentLevel = TEST_LEVEL;
    LevelTable[TEST_LEVEL].Min[1] = -500.0f;
    GameClock = PreviousGameClock = 10.0f;
    MissionStartTime = 0.0f;
    PauseFlag = 0;
    FX_test_reset();
    PLAT_srand(7);
  }
  void TearDown() override {
    ResetLevelScene();
    ClearTriggers();
    FreeExplosionAnims();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    LevelZoneFns[TEST_LEVEL] = saved_zone_;
    LevelWaterFns[TEST_LEVEL] = saved_water_;
    LevelTable[TEST_LEVEL] = LevelRecord{};
    CurrentLevel = 0;
    GameClock = PreviousGameClock = 0.0f;
    FX_test_reset();
    game_test::StopToolkit();
  }

  // The scene's objects with their ids, taken before any callback runs.
  static std::vector<std::pair<RX_OBI *, uint32_t>> Objects() {
    std::vector<std::pair<RX_OBI *, uint32_t>> out;
    RX_OBI *o = nullptr;
    for (RX_scn_inq_first_object(MainScene, &o); o; RX_scn_inq_next_object(MainScene, o, &o))
      out.emplace_back(o, GameInstanceId(o));
    return out;
  }
  static int CountNamed(const char *name) {
    int n = 0;
    for (auto &[o, id] : Objects()) {
      char got[RX_NAME_SIZE] = "";
      RX_obi_inq_name(o, got);
      n += std::strcmp(got, name) == 0;
    }
    return n;
  }
  // One game tick of dt seconds: every object's own per-frame callback,
  // then the triggers.
  static void Tick(float dt) {
    PreviousGameClock = GameClock;
    GameClock += dt;
    for (auto &[o, id] : Objects()) {
      if (!GameInstanceLive(o, id)) continue;
      RX_ObiCallbackFn fn = nullptr;
      RX_obi_inq_callback(o, &fn);
      void *data = nullptr;
      RX_obi_inq_callback_data(o, nullptr, &data);
      if (fn && IsGameStateRecord(data)) fn(o, data);
    }
    UpdateTriggers();
  }
  static RX_OBI *Crate(const float box[6]) {
    RX_OBI *o = nullptr;
    RX_obi_instance_by_name("CRATE", &o);
    RX_obi_set_bound(o, box);
    RX_obi_set_state(o, 1);
    RX_scn_add_object(MainScene, o);
    return o;
  }

  LevelZoneFn saved_zone_ = nullptr;
  LevelWaterFn saved_water_ = nullptr;
  krv_test::CaptureStreams quiet_;
};

// Newer explosions sort in front; each ends by a removal 2 s after its
// animation's end.
TEST_F(FxSpawn, ExplosionBillboardSortsNewerInFrontAndGoesTwoSecondsAfterItsEnd) {
  const float at[3] = {100, 50, 100};
  RX_OBI *a = SpawnAnimExplosion(at, 4500.0f, 0);
  RX_OBI *b = SpawnAnimExplosion(at, 300.0f, 1);
  ASSERT_TRUE(a && b);
  int sa = 0, sb = 0, tag = 0;
  RX_obi_inq_sort_class(a, &sa);
  RX_obi_inq_sort_class(b, &sb);
  EXPECT_EQ(sa, 50000);
  EXPECT_EQ(sb, 49999);
  RX_obi_inq_user_tag(a, &tag);
  EXPECT_EQ(tag, GAME_TAG_NOT_SOLID);
  float scale[3];
  RX_obi_inq_scale(a, scale);
  EXPECT_FLOAT_EQ(scale[0], 4500.0f);
  EXPECT_FLOAT_EQ(scale[2], 4500.0f);
  RX_Ani *rec = nullptr;
  ASSERT_EQ(RXU_ani_inq_record(a, &rec), 0);
  EXPECT_EQ(rec->cycles, 1);
  EXPECT_EQ(rec->state, 1);
  EXPECT_EQ(rec->on_end, ScheduleRemoval);
  EXPECT_EQ(CountNamed("ANIM_EXP"), 2);

  const uint32_t ida = GameInstanceId(a), idb = GameInstanceId(b);
  rec->on_end(a, nullptr);  // its animation ended now
  struct Step {
    float dt;
    bool a_live;
  } steps[] = {{1.0f, true}, {0.9f, true}, {0.2f, false}};
  for (const Step &s : steps) {
    Tick(s.dt);
    EXPECT_EQ(GameInstanceLive(a, ida) != nullptr, s.a_live) << GameClock;
    EXPECT_TRUE(GameInstanceLive(b, idb));
  }
  EXPECT_EQ(CountNamed("ANIM_EXP"), 1);
  EXPECT_EQ(TriggerCount, 0);
}

TEST_F(FxSpawn, FireNeverUnderWater) {
  const float wet[3] = {-10, -10, 0}, dry[3] = {10, -10, 0};
  EXPECT_EQ(SpawnFire(wet, 100, 5), nullptr);
  EXPECT_TRUE(Objects().empty());
  for (int i = 0; i < 20; i++) {
    RX_OBI *f = SpawnFire(dry, 100, 5);
    ASSERT_NE(f, nullptr);
    float scale[3];
    RX_obi_inq_scale(f, scale);
    EXPECT_FLOAT_EQ(scale[0], 150.0f);
    EXPECT_FLOAT_EQ(scale[1], 100.0f);
    RX_Ani *rec = nullptr;
    ASSERT_EQ(RXU_ani_inq_record(f, &rec), 0);
    EXPECT_EQ(rec->cycles, 5);
    EXPECT_GE(rec->speed, 0.75f);
    EXPECT_LE(rec->speed, 1.3334f);
  }
  EXPECT_EQ(CountNamed("INITFIRE"), 20);
}

// Smoke keys by kind, and the shared start colour of attached smoke.
TEST_F(FxSpawn, SmokeKindsAndTheirRemoval) {
  struct Case {
    RX_OBI *smoke;
    float density, duration, life, scale, first[4];
    int sort;
  };
  const float red[4] = {1, 0, 0, 0.5f};
  RX_OBI *carrier = Crate(std::array<float, 6>{0, 1, 0, 1, 0, 1}.data());
  Case cases[] = {
      {SpawnSmokePuff(1, 2, 3, 6), 0.8f, 6, 16, 50, {0.9f, 0.9f, 0.6f, 0.99f}, 10000},
      {SpawnSmokeDark(1, 2, 3, 6), 0.8f, 6, 16, 50, {0.61f, 0.33f, 0.06f, 0.8f}, 10000},
      {SpawnSmokeColumn(1, 2, 3, 4, 3), 0.8f, 4, 3, 75, {0, 0, 0, 1}, 10000},
      {AttachSmoke(carrier, 20, nullptr), 0.99f, 30, 20, 50, {0, 0, 0, 0.99f}, 10000},
      {AttachSmoke(carrier, 20, red), 0.99f, 30, 20, 50, {1, 0, 0, 0.5f}, 10000},
      {AttachSmoke(carrier, 5, nullptr), 0.99f, 15, 5, 50, {1, 0, 0, 0.5f}, 10000},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.smoke, nullptr);
    RX_Smo *s = nullptr;
    ASSERT_EQ(RXU_smk_inq_record(c.smoke, &s), 0);
    EXPECT_FLOAT_EQ(s->density, c.density);
    EXPECT_FLOAT_EQ(s->duration, c.duration);
    EXPECT_FLOAT_EQ(s->life, c.life);
    EXPECT_FLOAT_EQ(s->scale[0], c.scale);
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(s->colour.values[k], c.first[k]) << k;
    EXPECT_EQ(s->on_end, ScheduleRemovalSoon);
    int sort = 0;
    RX_obi_inq_sort_class(c.smoke, &sort);
    EXPECT_EQ(sort, c.sort);
  }
  // The column's speeds are raised by 0.15 to 0.25.
  RX_Smo *column = nullptr;
  RXU_smk_inq_record(cases[2].smoke, &column);
  EXPECT_GE(column->speed.values[0], 0.35f);
  EXPECT_LE(column->speed.values[0], 0.45f);
  // A smoke that ended goes one second later.
  RX_OBI *puff = cases[0].smoke;
  const uint32_t id = GameInstanceId(puff);
  ScheduleRemovalSoon(puff, nullptr);
  Tick(0.9f);
  EXPECT_TRUE(GameInstanceLive(puff, id));
  Tick(0.2f);
  EXPECT_FALSE(GameInstanceLive(puff, id));
}

// A shard is born in a whole second; it shrinks from 1.5 and goes once it
// is more than 2 s old; meanwhile it falls.
TEST_F(FxSpawn, HitShardsShrinkFallAndGo) {
  GameClock = PreviousGameClock = 7.6f;
  const float at[3] = {10, 100, 10};
  ASSERT_EQ(SpawnGlassShards(at, 3), 3);
  ASSERT_EQ(SpawnLaserHitDebris(at, 2), 2);
  ASSERT_EQ(SpawnPlasmaHitDebris(at, 1), 1);
  RX_OBI *shard = Objects().front().first;
  void *data = nullptr;
  RX_obi_inq_callback_data(shard, nullptr, &data);
  ASSERT_TRUE(IsGameStateRecord(data));
  EXPECT_EQ(static_cast<DebrisState *>(data)->birth, 7);
  struct Step {
    float clock, scale;
    size_t live;
  } steps[] = {{8.0f, 0.5f * (3 - 1.0f), 6}, {8.5f, 0.5f * (3 - 1.5f), 6},
               {9.0f, 0.5f, 6},              {9.05f, 0, 0}};
  for (const Step &s : steps) {
    const float vy = static_cast<DebrisState *>(data)->velocity[1];
    float before[3];
    RX_obi_inq_position(shard, before);
    Tick(s.clock - GameClock);
    ASSERT_EQ(Objects().size(), s.live) << s.clock;
    if (!s.live) break;
    float scale[3], after[3];
    RX_obi_inq_scale(shard, scale);
    EXPECT_NEAR(scale[1], s.scale, 1e-4f);
    RX_obi_inq_position(shard, after);
    const float k = 30.0f * (GameClock - PreviousGameClock);
    EXPECT_NEAR(after[1], before[1] + vy * k, 1e-2f);
    EXPECT_NEAR(static_cast<DebrisState *>(data)->velocity[1], vy - 6 * k, 1e-3f);
  }
}

// Detail 0: the third explosion of a frame makes nothing but still removes
// its object; the next frame allows two again.
TEST_F(FxSpawn, ExplodeObjectCapPerFrame) {
  EffectsDetailLevel = 0;
  const float box[6] = {100, 400, -50, 250, 0, 900};  // s = 1
  struct Step {
    float dt;
    int made;
  } steps[] = {{0.0f, 1}, {0.0f, 1}, {0.0f, 0}, {0.1f, 1}, {0.0f, 1}, {0.0f, 0}};
  int explosions = 0;
  for (const Step &s : steps) {
    GameClock += s.dt;
    RX_OBI *c = Crate(box);
    const uint32_t id = GameInstanceId(c);
    EXPECT_EQ(ExplodeObject(c, 0, 0, 1, 0), s.made);
    EXPECT_FALSE(GameInstanceLive(c, id));
    explosions += s.made;
    EXPECT_EQ(CountNamed("ANIM_EXP"), explosions);
  }
  RX_OBI *e = nullptr;
  for (auto &[o, id] : Objects()) {
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, name);
    if (!std::strcmp(name, "ANIM_EXP")) e = o;
  }
  ASSERT_NE(e, nullptr);
  float scale[3], at[3];
  RX_obi_inq_scale(e, scale);
  EXPECT_FLOAT_EQ(scale[0], 4500.0f);
  RX_obi_inq_position(e, at);
  for (int a = 0; a < 3; a++) {
    EXPECT_GE(at[a], box[2 * a]);
    EXPECT_LE(at[a], box[2 * a + 1]);
  }
}

// Fragments, burning debris scaled by the detail level, floor fragments
// without callback; everything that flies falls below the level and goes.
TEST_F(FxSpawn, ExplodeObjectPiecesFallAwayAndLeaveTheFloorFragments) {
  EffectsDetailLevel = 2;
  const float box[6] = {100, 400, -50, 250, 0, 900};
  RX_OBI *c = Crate(box);
  ASSERT_EQ(ExplodeObject(c, 4, 4, 0, 3), 1);
  // The crate stays; 1 billboard, 5 wreck fragments with their fires (every
  // one at detail 2), 4 x 3 / 2 = 6 debris and 3 floor fragments.
  EXPECT_EQ(CountNamed("CRATE"), 1);
  EXPECT_EQ(CountNamed("ANIM_EXP"), 1);
  EXPECT_EQ(CountNamed("INITFIRE"), 5);
  EXPECT_EQ(CountNamed("BURN"), 5 + 6 + 3);
  int floor = 0;
  for (auto &[o, id] : Objects()) {
    RX_ObiCallbackFn fn = nullptr;
    RX_obi_inq_callback(o, &fn);
    char name[RX_NAME_SIZE] = "";
    RX_obi_inq_name(o, name);
    if (!std::strcmp(name, "BURN") && !fn) {
      floor++;
      float scale[3];
      RX_obi_inq_scale(o, scale);
      EXPECT_FLOAT_EQ(scale[0], 1.0f);
      float at[3];
      RX_obi_inq_position(o, at);
      EXPECT_FLOAT_EQ(at[1], -50.0f);
    }
  }
  EXPECT_EQ(floor, 3);
  // No ground here: the flying pieces fall through the level's floor and
  // take their fires with them.
  for (int i = 0; i < 400 && CountNamed("BURN") > 3; i++) Tick(1.0f / 30);
  EXPECT_EQ(CountNamed("BURN"), 3);
  EXPECT_EQ(CountNamed("INITFIRE"), 0);
}

// A fragment entering the water puts out its fire; the splash is not built
// yet and says so.
TEST_F(FxSpawn, WreckFragmentLosesItsFireInTheWater) {
  RX_OBI *piece = nullptr;
  RX_obi_instance_by_name("BURN", &piece);
  const float at[3] = {-100, 30, 0}, still[3] = {0, 0, 0};
  ASSERT_EQ(LaunchWreckPiece(piece, at, still, 0), 1);
  ASSERT_EQ(CountNamed("INITFIRE"), 1);
  for (int i = 0; i < 10; i++) Tick(1.0f / 30);  // sinks 10 to 20 a frame
  EXPECT_EQ(CountNamed("INITFIRE"), 0);
  EXPECT_EQ(CountNamed("BURN"), 1);
}

TEST_F(FxSpawn, DebrisInBoxUsesTheBoxAndFliesSlowerUnderWater) {
  const float dry[6] = {100, 400, 100, 250, 0, 900}, wet[6] = {-400, -100, -400, -200, 0, 900};
  ASSERT_EQ(SpawnDebrisInBox(dry, 20), 20);
  ASSERT_EQ(SpawnDebrisInBox(wet, 20), 20);
  float most_dry = 0, most_wet = 0;
  for (auto &[o, id] : Objects()) {
    void *data = nullptr;
    RX_obi_inq_callback_data(o, nullptr, &data);
    ASSERT_TRUE(IsGameStateRecord(data));
    float at[3];
    RX_obi_inq_position(o, at);
    const float vx = std::fabs(static_cast<DebrisState *>(data)->velocity[0]);
    (at[0] < 0 ? most_wet : most_dry) = std::fmax(at[0] < 0 ? most_wet : most_dry, vx);
  }
  EXPECT_LE(most_dry, 80 * 1.3f * 1.1f);  // s = 1.1 for the dry box
  EXPECT_LE(most_wet, 80 * 1.3f * 1.1f / 3 + 1e-3f);
  EXPECT_GT(most_dry, most_wet);
}

// The pipe bursts step by step both ways, then the big explosion, then the
// fires and the pipe go.
TEST_F(FxSpawn, PipeBurstRunsItsStagesOnTime) {
  FreeObjectDef("BURN");  // no wreck fragments, whose fires would count too
  RX_OBI *pipe = Crate(std::array<float, 6>{0, 10, 0, 10, 0, 10}.data());
  const uint32_t id = GameInstanceId(pipe);
  const float hit[3] = {50, 10, 50};
  ASSERT_EQ(BurstPipe(pipe, hit), 1);
  EXPECT_EQ(BurstPipe(pipe, hit), 0);  // bursting already
  char name[RX_NAME_SIZE] = "";
  RX_obi_inq_name(pipe, name);
  EXPECT_STREQ(name, "PIPE_DESTROYED");
  for (int i = 1; i <= 10; i++) {
    Tick(0.05f);  // too soon
    Tick(0.06f);
    EXPECT_EQ(CountNamed("INITFIRE"), 2 * i) << i;
  }
  const int small = CountNamed("ANIM_EXP");
  Tick(1.4f);
  EXPECT_EQ(CountNamed("ANIM_EXP"), small);
  Tick(0.2f);
  EXPECT_EQ(CountNamed("ANIM_EXP"), small + 1);
  Tick(0.4f);
  EXPECT_TRUE(GameInstanceLive(pipe, id));
  Tick(0.2f);
  EXPECT_FALSE(GameInstanceLive(pipe, id));
  EXPECT_EQ(CountNamed("INITFIRE"), 0);
}

// The collision module's defaults are these effects.
TEST_F(FxSpawn, CollisionHooksDefaultToTheEffects) {
  CollisionHooksReset();
  const float box[6] = {100, 400, -50, 250, 0, 900};
  RX_OBI *c = Crate(box);
  const uint32_t id = GameInstanceId(c);
  EXPECT_EQ(CollideHooks.Explode(c, 0, 0, 1, 0), 1);
  EXPECT_FALSE(GameInstanceLive(c, id));
  EXPECT_EQ(CountNamed("ANIM_EXP"), 1);
  const float dry[3] = {10, 10, 10};
  const int fires = CountNamed("INITFIRE");
  EXPECT_EQ(CollideHooks.SpawnFire(dry, 300, 20), 1);
  EXPECT_EQ(CountNamed("INITFIRE"), fires + 1);
  RX_OBI *carrier = Crate(box);
  EXPECT_NE(CollideHooks.AttachSmoke(carrier, 20), nullptr);
  EXPECT_EQ(CountNamed("SMOKE"), 1);
}


// A blast billboard made from a part of a model ("NUKE_TEX/0"): hidden
// until its delay has passed, shown while it burns, then removed; a
// template that is not loaded makes nothing.
TEST_F(FxSpawn, BlastBillboardOfANamedPartWaitsBurnsAndGoes) {
  const float at[3] = {100, 200, 300};
  EXPECT_EQ(SpawnBlastAt("NUKE_TEX/0", at, 6.0f, 0.8f, 0.2f), 0);
  EXPECT_EQ(SpawnBlastAt(nullptr, at, 6.0f, 0.8f, 0.2f), 0);
  RX_OBD *model = nullptr, *part = nullptr;
  RX_obd_open("NUKE_TEX", &model);
  RX_obd_close(model);
  RX_obd_open("0", &part);
  RX_obd_close(part);
  ASSERT_EQ(RX_obd_attach_child(model, part), 0);
  const size_t before = Objects().size();
  ASSERT_EQ(SpawnBlastAt("NUKE_TEX/0", at, 6.0f, 0.8f, 0.2f), 1);
  auto all = Objects();
  ASSERT_EQ(all.size(), before + 1);
  auto [b, id] = all.back();
  float p[3], scale[3];
  RX_obi_inq_position(b, p);
  RX_obi_inq_scale(b, scale);
  EXPECT_FLOAT_EQ(p[2], 300.0f);
  EXPECT_FLOAT_EQ(scale[1], 6.0f);
  struct Step {
    float dt;
    int shown;
    bool live;
  } steps[] = {{0.5f, 0, true}, {0.4f, 1, true}, {0.2f, 0, false}};
  for (const Step &s : steps) {
    Tick(s.dt);
    ASSERT_EQ(GameInstanceLive(b, id) != nullptr, s.live) << GameClock;
    if (!s.live) break;
    int state = -1;
    RX_obi_inq_draw_state(b, &state);
    EXPECT_EQ(state, s.shown) << GameClock;
  }
  RX_obd_free(model);
}

// The nuke's blast with the weapons' own services: its billboard from the
// nuke's template, and a whiteout whose strength falls with the distance.
TEST_F(FxSpawn, NukeBlastShowsItsBillboardAndWhitesOutTheScreen) {
  WeaponHooksReset();
  EffectsReset();
  RX_OBD *model = nullptr, *part = nullptr;
  RX_obd_open("NUKE_TEX", &model);
  RX_obd_close(model);
  RX_obd_open("0", &part);
  RX_obd_close(part);
  ASSERT_EQ(RX_obd_attach_child(model, part), 0);
  PlayerState.Position[0] = PlayerState.Position[1] = PlayerState.Position[2] = 0.0f;
  struct Case {
    float distance;
    int flash;
    float peak;
  } cases[] = {{6000, 1, 0.4f}, {20000, 0, 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    EffectsReset();
    const size_t before = Objects().size();
    const float point[3] = {0, 0, -c.distance};
    EXPECT_EQ(DetonateNuke(point, 2500, 0), 0);
    int blasts = 0;
    for (auto &[o, id] : Objects()) {
      RX_ObiCallbackFn fn = nullptr;
      RX_obi_inq_callback(o, &fn);
      blasts += fn == BlastTimerCallback;
    }
    EXPECT_GT(Objects().size(), before);
    EXPECT_EQ(blasts, 1);
    EXPECT_EQ(ScreenFlash.active, c.flash);
    if (c.flash) {
      EXPECT_NEAR(ScreenFlash.peak, c.peak, 1e-4);
    }
    ResetLevelScene();
  }
  EffectsReset();
  RX_obd_free(model);
}

}  // namespace
