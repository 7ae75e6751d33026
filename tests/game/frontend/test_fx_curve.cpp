// The flash colour curve, the flash quads queued for the 2D pass, objects
// bobbing on water and the material pulses of HUD3D markers, on the
// injected game clock.

#include <gtest/gtest.h>

#include <cmath>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_mtl_public.h"
#include "rx_ani_public.h"
#include "rx_txr_public.h"
#include "g_trigger.h"
#include "win32.h"
#include <string>

namespace {

class FxCurve : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    for (const char *name : {"HUD3D", "BUOY"}) {
      RX_OBD *d = nullptr;
      RX_obd_open(name, &d);
      RX_obd_close(d);
    }
    GameClock = PreviousGameClock = 20.0f;
    PauseFlag = 0;
    EffectsReset();
    Display2DReset();
  }
  void TearDown() override {
    ResetLevelScene();
    FloaterListFree();
    EffectsReset();
    Display2DReset();
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  krv_test::CaptureStreams quiet_;
};

// The blast curve of the level scripts: blends key to key, queues its quad
// each tick, and switches itself off past its last key.
TEST_F(FxCurve, FlashCurveBlendsItsKeysAndEnds) {
  static const float colours[] = {1.0f, 0.8f, 0.7f, 0.8f, 0, 0, 0, 0.8f, 0, 0, 0, 0};
  static const float times[] = {0, 0.3f, 0.5f, -1};
  FlashCurveSetColours(colours);
  FlashCurveSetTimes(times);
  EXPECT_EQ(FlashCurve.active, 0);
  FlashCurveActive(1);
  struct Step {
    float e;
    int on;
    float rgba[4];
  } steps[] = {{0.15f, 1, {0.5f, 0.4f, 0.35f, 0.8f}},
               {0.4f, 1, {0, 0, 0, 0.4f}},
               {0.6f, 0, {0, 0, 0, 0.4f}}};
  int queued = 0;
  for (const Step &s : steps) {
    GameClock = 20.0f + s.e;
    EXPECT_EQ(FlashCurveStep(), s.on) << s.e;
    queued += s.on;
    EXPECT_EQ(Display2DQueueCount(), queued);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(FlashCurve.colour[k], s.rgba[k], 1e-5f) << s.e << k;
  }
  // A curve whose second time is the end switches itself off at once.
  static const float short_times[] = {0, -1};
  FlashCurveSetTimes(short_times);
  FlashCurveActive(1);
  EXPECT_EQ(FlashCurveStep(), 0);
  EXPECT_EQ(FlashCurve.active, 0);
  // Without both lists it never starts.
  FlashCurveSetColours(nullptr);
  FlashCurveActive(1);
  EXPECT_EQ(FlashCurve.active, 0);
}

// A running screen flash queues its quad with each tick; an ended one no
// more. The quad draws without a current context's complaint.
TEST_F(FxCurve, ScreenFlashQueuesItsQuadWhileItRuns) {
  const float red[4] = {1, 0, 0, 1};
  ScreenFlashStart(red, 0.5f, 0.1f, 0.1f, 0.1f);
  GameClock += 0.05f;
  EffectsUpdate();
  EXPECT_EQ(Display2DQueueCount(), 1);
  Display2DFlush();
  GameClock += 1.0f;
  EffectsUpdate();
  EXPECT_EQ(Display2DQueueCount(), 0);
}

// Mode 0 bobs the object itself; other modes write the values into a whole
// actor record only.
TEST_F(FxCurve, FloatersBobOrWriteTheirActorRecord) {
  RX_OBI *buoy = nullptr, *boat = nullptr, *odd = nullptr;
  RX_obi_instance_by_name("BUOY", &buoy);
  RX_obi_instance_by_name("BUOY", &boat);
  RX_obi_instance_by_name("BUOY", &odd);
  RX_obi_set_position(buoy, 0, 100, 0);
  ActorRecord *r = NewActorRecord();
  RX_obi_set_callback_data(boat, ACTOR_RECORD_SIZE, r);
  // A block marked as an actor record but too short to be one.
  void *stub = R_calloc(1, 16);
  GameRecordWriteHeader(stub, GAME_ACTOR_MARK);
  RX_obi_set_callback_data(odd, 16, stub);
  ASSERT_EQ(FloaterListAdd(buoy, 1, 0), 1);
  ASSERT_EQ(FloaterListAdd(boat, 1, 1), 1);
  ASSERT_EQ(FloaterListAdd(odd, 1, 1), 1);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 40; i++) {
    GameClock += 0.1f;
    FloatersStep();
    float at[3];
    RX_obi_inq_position(buoy, at);
    lo = std::fmin(lo, at[1]);
    hi = std::fmax(hi, at[1]);
    EXPECT_LE(std::fabs(r->FloatOffset[1]), 8.0f);
    EXPECT_LE(std::fabs(r->FloatTurn[0]), 0.07f);
  }
  EXPECT_GE(lo, 92.0f);
  EXPECT_LE(hi, 108.0f);
  EXPECT_GT(hi - lo, 8.0f);  // it went up and down
  EXPECT_NE(r->FloatOffset[1], 0.0f);
  // The removal releases the short block without reading past its end.
  RemoveObject(odd);
  RemoveObject(boat);
  RemoveObject(buoy);
  EXPECT_EQ(FloaterListAdd(buoy, 0, 0), 0);
}

// The marker swings the emission between its colours; removal gives the
// material back its emission and diffuse colour.
TEST_F(FxCurve, MarkerPulsesAndRestoresItsMaterial) {
  RX_Mtl *m = nullptr;
  ASSERT_EQ(RX_mtl_create(&m), 0);
  RX_mtl_set_name(m, "PULSE");
  const float diffuse[4] = {0.2f, 0.3f, 0.4f, 1}, keep[4] = {0.1f, 0.1f, 0.1f, 1};
  RX_mtl_set_diffuse(m, diffuse);
  const float c1[4] = {0, 0, 0, 1}, c2[4] = {1, 1, 0, 1};
  RX_OBI *marker = HudMarkerCreate(m, c1, c2, keep, 3.14159265f);
  ASSERT_NE(marker, nullptr);
  struct Step {
    float dt;
    int paused;
    float red;
  } steps[] = {{0.5f, 0, 1.0f}, {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0, 0.0f}};
  for (const Step &s : steps) {
    PauseFlag = s.paused;
    PreviousGameClock = GameClock;
    GameClock += s.dt;
    void *data = nullptr;
    RX_obi_inq_callback_data(marker, nullptr, &data);
    HudMarkerPulse(marker, data);
    float e[4];
    RX_mtl_inq_emission(m, e);
    EXPECT_NEAR(e[0], s.red, 1e-4f) << GameClock;
    EXPECT_NEAR(e[1], s.red, 1e-4f);
    EXPECT_FLOAT_EQ(e[2], 0.0f);
  }
  PauseFlag = 0;
  EXPECT_EQ(HudMarkerSet(marker, 1.0f), 0);
  RX_mtl_set_diffuse(m, keep);
  EXPECT_EQ(HudMarkerRemove(marker), 0);
  float e[4], d[4];
  RX_mtl_inq_emission(m, e);
  RX_mtl_inq_diffuse(m, d);
  EXPECT_FLOAT_EQ(e[0], 0.1f);
  EXPECT_FLOAT_EQ(d[2], 0.4f);
  EXPECT_EQ(HudMarkerSet(nullptr, 1.0f), -1);
  RX_mtl_free(m);
}

TEST_F(FxCurve, RunningAverageOverTheLastValues) {
  RunningAverage ring{};
  RunningAverageInit(&ring, 2.0f, 3);
  EXPECT_FLOAT_EQ(ring.sum, 6.0f);
  struct Step {
    float value, mean;
  } steps[] = {{5, 3}, {8, 5}, {1, 14.0f / 3}, {1, 10.0f / 3}, {1, 1}};
  for (const Step &s : steps) EXPECT_FLOAT_EQ(RunningAveragePush(&ring, s.value), s.mean) << s.value;
  RunningAverage full{};
  RunningAverageInit(&full, 1.0f, 100);  // at most 60
  EXPECT_EQ(full.n, 60);
  EXPECT_FLOAT_EQ(RunningAveragePush(&full, 61.0f), 2.0f);
}

// The explosion waits for its delay on the mission clock, lands inside the
// box, and the trigger goes after it.
TEST_F(FxCurve, RandomExplosionAfterItsDelayInsideTheBox) {
  RX_OBD *d = nullptr;
  ASSERT_EQ(RXU_ani_create(&d), 0);
  RX_obd_set_name(d, "ANIM_EXP");
  MissionStartTime = 20.0f;
  const float box[6] = {100, 200, -50, 50, 1000, 1010};
  ASSERT_EQ(ScheduleRandomExplosion(box, 2.0f, 0), 1);
  GameClock = 21.5f;
  UpdateTriggers();
  RX_OBI *o = nullptr;
  RX_scn_inq_first_object(MainScene, &o);
  EXPECT_EQ(o, nullptr);
  GameClock = 22.1f;
  UpdateTriggers();
  RX_scn_inq_first_object(MainScene, &o);
  ASSERT_NE(o, nullptr);
  float at[3], scale[3];
  RX_obi_inq_position(o, at);
  RX_obi_inq_scale(o, scale);
  EXPECT_FLOAT_EQ(scale[0], 1000.0f);
  for (int a = 0; a < 3; a++) {
    EXPECT_GE(at[a], box[2 * a]);
    EXPECT_LE(at[a], box[2 * a + 1]);
  }
  EXPECT_EQ(TriggerCount, 0);
  MissionStartTime = 0.0f;
  ResetLevelScene();
  RXU_ani_free(d);
}

TEST_F(FxCurve, DebugListsNameEveryTextureAndMaterial) {
  RX_Txr *t = nullptr;
  RX_txr_create(&t);
  RX_txr_set_name(t, "ZLAST");
  W32_test_reset_debug_output();
  const int textures = ListTextures();
  EXPECT_GE(textures, 1);
  const std::string want = "TEXTURE " + std::to_string(textures - 1) + " : ZLAST\n";
  EXPECT_NE(std::string(W32_test_debug_output()).find(want), std::string::npos)
      << W32_test_debug_output();
  RX_Mtl *m = nullptr;
  RX_mtl_create(&m);
  RX_mtl_set_name(m, "MLAST");
  W32_test_reset_debug_output();
  const int materials = ListMaterials();
  EXPECT_NE(std::string(W32_test_debug_output()).find(std::to_string(materials - 1) + " : MLAST\n"),
            std::string::npos);
  RX_mtl_free(m);
  RX_txr_free(t);
}

}  // namespace
