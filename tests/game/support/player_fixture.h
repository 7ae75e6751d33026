// The player's tests share this: a toolkit with a main scene, the vehicle
// made by InitVehicleA, the game clock under the test's hand, no input
// device (ControlState is what the test sets) and a level box.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "fe_fx_screen.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_player.h"
#include "g_registry.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_public.h"

namespace player_test {

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    game_test::StartToolkit();
    RX_scn_create(&MainScene);
    Define("VEHICLEA");
    Define("HUD3D");
    GAME_reset_frame_state();
    FE_reset();
    SwitchTestReset();
    InputTestReset();
    PlayerTestReset();
    NetGameActive = 0;
    OptionDifficulty = 1.0f;
    MenuSceneShown = 0;
    InputKind = 2;  // no device: the test sets ControlState
    ArcadeMode = 0;
    ControlWord = 0;
    std::memset(LevelStats, 0, sizeof LevelStats);
    CurrentLevel = 3;
    LevelRecord &l = LevelTable[3];
    l.Min[0] = l.Min[2] = -10000.0f;
    l.Max[0] = l.Max[2] = 10000.0f;
    l.Min[1] = -1000.0f;
    l.Max[1] = 5000.0f;
    GameClock = PreviousGameClock = 100.0f;
    MissionStartTime = 100.0f;
    LevelStartTime = 0.0f;
    ASSERT_EQ(InitVehicleA(), 0);
    // No wobble: the motion is the controls' alone.
    PlayerState.Wobble[0] = PlayerState.Wobble[1] = Oscillator{};
    PlayerState.ShakeSetting = 30.0f;
    PlayerAxes();
  }
  void TearDown() override {
    // Gauges carry records the game attached: they go the game's way.
    RX_OBI *g = nullptr;
    for (int i = 0; i < 10 && RX_obi_inq_by_name("BOOST_ADJUST", &g) == 0 && g; i++) RemoveObject(g);
    ClearTriggers();
    ClearObjectRegistry();
    PlayerTestReset();
    NetGameActive = 0;
    PauseFlag = 0;
    InputKind = 0;
    LevelTable[3] = LevelRecord{};
    CurrentLevel = 0;
    ScreenFlash = ScreenFlashRecord{};
    RX_scn_free(MainScene);
    MainScene = nullptr;
    GameClock = PreviousGameClock = 0.0f;
    game_test::StopToolkit();
  }
  static void Define(const char *name) {
    RX_OBD *d = nullptr;
    ASSERT_EQ(RX_obd_open(name, &d), 0);
    RX_obd_close(d);
  }
  // The next game tick, dt seconds after the last.
  static void Tick(float dt = 1.0f / 30.0f) {
    PreviousGameClock = GameClock;
    GameClock += dt;
  }
  static int Count(const char *name) {
    // Each found one is renamed so that the next is found, then named back.
    RX_OBI *found[100];
    int n = 0;
    RX_OBI *o = nullptr;
    while (n < 100 && RX_obi_inq_by_name(name, &o) == 0 && o) {
      found[n++] = o;
      RX_obi_set_name(o, "COUNTED");
    }
    for (int i = 0; i < n; i++) RX_obi_set_name(found[i], name);
    return n;
  }
  krv_test::CaptureStreams quiet_;
};

}  // namespace player_test
