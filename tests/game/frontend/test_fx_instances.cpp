// Trails, bubble emitters, force zones, halo rings and local lights as
// instances in the main scene, driven by the injected game clock and
// removed on time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "fe_fx_bubble.h"
#include "fe_fx_trail.h"
#include "fe_fx_zone.h"
#include "g_registry.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_lsr_public.h"

namespace {

class FxInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    for (const char *name : {"HUD3D", "TRL", "CUBE"}) {
      RX_OBD *d = nullptr;
      RX_obd_open(name, &d);
      RX_obd_close(d);
    }
    ASSERT_EQ(BubbleInit(), 1);  // the picture is missing; the model is made
    GameClock = PreviousGameClock = 5.0f;
    PauseFlag = 0;
    BehaviourFreeze = 0;
    PlayerState = PlayerStateRecord{};
    PLAT_srand(3);
  }
  void TearDown() override {
    ResetLevelScene();
    ClearObjectRegistry();
    BubbleRelease();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    PlayerState = PlayerStateRecord{};
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  static std::vector<std::pair<RX_OBI *, uint32_t>> Objects() {
    std::vector<std::pair<RX_OBI *, uint32_t>> out;
    RX_OBI *o = nullptr;
    for (RX_scn_inq_first_object(MainScene, &o); o; RX_scn_inq_next_object(MainScene, o, &o))
      out.emplace_back(o, GameInstanceId(o));
    return out;
  }
  static int CountOf(RX_ObiCallbackFn callback) {
    int n = 0;
    for (auto &[o, id] : Objects()) {
      RX_ObiCallbackFn fn = nullptr;
      RX_obi_inq_callback(o, &fn);
      n += fn == callback;
    }
    return n;
  }
  // One game tick: every per-frame callback that carries a game record.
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
  }
  static RX_OBI *Cube(float x, float y, float z) {
    RX_OBI *o = nullptr;
    RX_obi_instance_by_name("CUBE", &o);
    RX_obi_set_position(o, x, y, z);
    RX_scn_add_object(MainScene, o);
    return o;
  }
  krv_test::CaptureStreams quiet_;
};

// At 60 frames a second with interval 0.03 the history shifts every second
// frame while entry 0 follows the cube every frame.
TEST_F(FxInstances, TrailFollowsAMovingCube) {
  RX_OBI *trail = nullptr;
  ASSERT_EQ(TrailCreate(&trail), 0);
  int sort = 0;
  RX_obi_inq_sort_class(trail, &sort);
  EXPECT_EQ(sort, 70000);
  TrailObject *t = TrailObjectOf(trail);
  ASSERT_NE(t, nullptr);
  TrailReset(trail);  // no object: nothing
  EXPECT_EQ(t->state.history[5][0][0], 0.0f);
  RX_OBI *cube = Cube(100, 0, 0);
  TrailSetHalfWidth(trail, 5.0f);
  TrailAttach(trail, cube);
  EXPECT_FLOAT_EQ(t->state.history[15][0][0], 105.0f);  // every entry filled
  EXPECT_FLOAT_EQ(t->state.history[15][1][0], 95.0f);
  t->state.last_sample = GameClock;
  float shifts = 0;
  for (int frame = 1; frame <= 12; frame++) {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 60.0f;
    RX_obi_set_position(cube, 100, 0, float(frame) * 10.0f);
    const float before = t->state.history[1][0][2];
    TrailDrawCallback(trail, nullptr);
    EXPECT_FLOAT_EQ(t->state.history[0][0][2], float(frame) * 10.0f) << frame;
    if (t->state.history[1][0][2] != before) shifts++;
  }
  EXPECT_NEAR(shifts, 6, 1);
  // Paused: nothing moves.
  PauseFlag = 1;
  RX_obi_set_position(cube, 0, 0, 0);
  TrailDrawCallback(trail, nullptr);
  EXPECT_FLOAT_EQ(t->state.history[0][0][2], 120.0f);
  PauseFlag = 0;
  // Setters on an instance without a trail record do nothing.
  TrailSetHalfWidth(cube, 3.0f);
  TrailSetColour(cube, 1, 0, 0, 1);
  EXPECT_EQ(TrailObjectOf(cube), nullptr);
  // The cube goes: the trail stays and draws nothing.
  RemoveObject(cube);
  EXPECT_EQ(TrailDrawCallback(trail, nullptr), 0);
  EXPECT_EQ(TrailDelete(trail), 0);
  EXPECT_TRUE(Objects().empty());
}

// An emitter with life 3 makes a bubble a frame near the player, removes
// itself after 3 s, and its bubbles live on until the ceiling.
TEST_F(FxInstances, BubbleEmitterLifeAndBubblesToTheCeiling) {
  const float at[3] = {0, -300, 0};
  RX_OBI *e = BubbleEmitterAttach(at, 500.0f, 3.0f);
  ASSERT_NE(e, nullptr);
  const uint32_t id = GameInstanceId(e);
  int frames = 0;
  while (GameClock - 5.0f <= 3.0f) {
    Tick(1.0f / 30.0f);
    frames++;
  }
  // The tick past 3 s removed the emitter; every tick before made a bubble.
  EXPECT_FALSE(GameInstanceLive(e, id));
  const int bubbles = CountOf(BubbleCallback);
  EXPECT_GE(bubbles, frames - 2);
  // Each bubble rises 3 to 4.5 a frame at 30 frames a second.
  RX_OBI *b = nullptr;
  for (auto &[o, oid] : Objects()) b = o;
  float before[3], after[3];
  RX_obi_inq_position(b, before);
  Tick(1.0f / 30.0f);
  RX_obi_inq_position(b, after);
  EXPECT_GE(after[1] - before[1], 3.0f - 1e-3f);
  EXPECT_LE(after[1] - before[1], 4.5f + 1e-3f);
  // All reach the ceiling 800 above and go.
  for (int i = 0; i < 400 && CountOf(BubbleCallback); i++) Tick(1.0f / 30.0f);
  EXPECT_EQ(CountOf(BubbleCallback), 0);
  EXPECT_TRUE(Objects().empty());
}

TEST_F(FxInstances, BubblesOnlyNearThePlayerAndAtTheFollowedObject) {
  RX_OBI *boat = Cube(1000, -50, 0);
  RX_obi_set_rotation(boat, 0, 3.14159265f / 2, 0);
  const float offset[3] = {0, 0, 100};
  RX_OBI *e = BubbleEmitterFollow(boat, 1e6f, offset);
  ASSERT_NE(e, nullptr);
  PlayerState.Position[0] = 20000;
  Tick(1.0f / 30.0f);
  EXPECT_EQ(CountOf(BubbleCallback), 0);  // too far
  PlayerState.Position[0] = 0;
  Tick(1.0f / 30.0f);
  ASSERT_EQ(CountOf(BubbleCallback), 1);
  for (auto &[o, id] : Objects()) {
    RX_ObiCallbackFn fn = nullptr;
    RX_obi_inq_callback(o, &fn);
    if (fn != BubbleCallback) continue;
    float p[3];
    RX_obi_inq_position(o, p);
    // The offset turned a quarter about y lies along x.
    EXPECT_NEAR(std::fabs(p[0] - 1000.0f), 100.0f, 1e-2f);
    EXPECT_NEAR(p[2], 0.0f, 1e-2f);
  }
  // The emitter leaves with its followed object's record owner or alone.
  EXPECT_EQ(BubbleEmitterDelete(e), 0);
}

// The zone's contribution is replaced each frame and withdrawn on removal.
TEST_F(FxInstances, ForceZonesPushAndWithdraw) {
  const float centre[3] = {0, 0, 0};
  RX_OBI *z = ForceZoneCreateCylinder(centre, -100, 100, 1000, 2.0f, 0, 1);
  ASSERT_NE(z, nullptr);
  PlayerState.ExternalVelocity[0] = 0.5f;  // another push stays
  PlayerState.Position[0] = -500;  // west of the centre: pushed east
  for (int i = 0; i < 3; i++) Tick(1.0f / 30.0f);
  EXPECT_NEAR(PlayerState.ExternalVelocity[0], 0.5f + 2.0f, 1e-5f);
  EXPECT_NEAR(PlayerState.ExternalVelocity[2], 0.0f, 1e-5f);
  PlayerState.Position[1] = 500;  // above it: no force
  Tick(1.0f / 30.0f);
  EXPECT_NEAR(PlayerState.ExternalVelocity[0], 0.5f, 1e-5f);
  PlayerState.Position[1] = 0;
  Tick(1.0f / 30.0f);
  const float dir[3] = {0, 3, 0}, lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
  EXPECT_EQ(ForceZoneCreateBox(centre, 5000, lo, hi, dir, 1.0f, 0), nullptr);
  RX_OBI *box = ForceZoneCreateBox(centre, 5000, lo, hi, dir, 1.0f, 0x1);
  ASSERT_NE(box, nullptr);
  Tick(1.0f / 30.0f);
  EXPECT_NEAR(PlayerState.ExternalVelocity[1], 1.0f, 1e-5f);  // normalised
  EXPECT_EQ(ForceZoneRemove(z), 0);
  EXPECT_NEAR(PlayerState.ExternalVelocity[0], 0.5f, 1e-5f);
  EXPECT_EQ(ForceZoneRemove(box), 0);
  EXPECT_NEAR(PlayerState.ExternalVelocity[1], 0.0f, 1e-5f);
  EXPECT_EQ(RegistryCount, 0);
  // A zone removed as any other object takes its push with it too.
  RX_OBI *again = ForceZoneCreateBox(centre, 5000, lo, hi, dir, 1.0f, 0x1);
  Tick(1.0f / 30.0f);
  EXPECT_NEAR(PlayerState.ExternalVelocity[1], 1.0f, 1e-5f);
  RemoveObject(again);
  EXPECT_NEAR(PlayerState.ExternalVelocity[1], 0.0f, 1e-5f);
  EXPECT_EQ(RegistryCount, 0);
  RX_OBI *cube = Cube(0, 0, 0);
  EXPECT_EQ(ForceZoneRemove(cube), -1);  // not a zone
  EXPECT_EQ(ForceZoneSetCylinder(cube, 1, 1, 1, 0, 0), -1);
}

// A halo ring lives 1.5 s and removes itself from the draw pass.
TEST_F(FxInstances, HaloRingGoesAfterOneAndAHalfSeconds) {
  const float at[3] = {0, 0, 0}, turn[3] = {0, 0, 0}, colour[4] = {0.2f, 0.6f, 1, 1};
  RX_OBI *h = HaloRingSpawn(at, turn, colour);
  ASSERT_NE(h, nullptr);
  const uint32_t id = GameInstanceId(h);
  int sort = 0;
  RX_obi_inq_sort_class(h, &sort);
  EXPECT_EQ(sort, 100000);
  struct Step {
    float t;
    bool live;
  } steps[] = {{0.2f, true}, {1.0f, true}, {1.5f, true}, {1.55f, false}};
  for (const Step &s : steps) {
    GameClock = 5.0f + s.t;
    HaloRingDrawCallback(h, nullptr);
    EXPECT_EQ(GameInstanceLive(h, id) != nullptr, s.live) << s.t;
  }
}

TEST_F(FxInstances, LocalLightsCreateAndPlace) {
  RXI_lsr_init();
  const float white[4] = {1, 1, 1, 1};
  RX_Lsr *l = LocalLightCreate(nullptr, nullptr, white, nullptr, 10.0f, 30.0f, -1, 0.5f, -1);
  ASSERT_NE(l, nullptr);
  float rgba[4], cutoff = 0;
  RX_lsr_inq_ambient(l, rgba);
  EXPECT_FLOAT_EQ(rgba[0], 0.0f);
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
  RX_lsr_inq_diffuse(l, rgba);
  EXPECT_FLOAT_EQ(rgba[1], 1.0f);
  RX_lsr_inq_spot_cutoff(l, &cutoff);
  EXPECT_NEAR(cutoff, 30.0 * 0.017453292519943295, 1e-6);
  EXPECT_EQ(LocalLightPlace(-1), -1);
  EXPECT_EQ(LocalLightPlace(LocalLightCount), -1);
  RX_lsr_free(l);
  RXI_lsr_exit();
}

// Each attenuation factor other than the -1.0 mark reaches the light; a
// marked one keeps the toolkit's default (1, 1, 0).
TEST_F(FxInstances, LocalLightAttenuationReachesTheLight) {
  RXI_lsr_init();
  struct Case {
    float given[3];
    float want[3];
  } cases[] = {
      {{0.01f, 1e-5f, 0.0f}, {0.01f, 1e-5f, 0.0f}},
      {{-1.0f, 0.5f, -1.0f}, {1.0f, 0.5f, 0.0f}},
      {{2.0f, -1.0f, 0.25f}, {2.0f, 1.0f, 0.25f}},
      {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 0.0f}},
  };
  for (const Case &c : cases) {
    RX_Lsr *l = LocalLightCreate(nullptr, nullptr, nullptr, nullptr, -1.0f, 1.0f, c.given[0],
                                 c.given[1], c.given[2]);
    ASSERT_NE(l, nullptr);
    float got[3] = {-9, -9, -9};
    ASSERT_EQ(RX_lsr_inq_attenuation(l, got), 0);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(got[k], c.want[k]) << "case " << (&c - cases) << " k " << k;
    RX_lsr_free(l);
  }
  RXI_lsr_exit();
}

}  // namespace
