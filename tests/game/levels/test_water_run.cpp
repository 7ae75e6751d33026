// Level Water played in process on the generated sea: loaded as a level
// switch loads it, started, the player placed in the underwater base and
// run for a while with frames drawn by the real draw pass and dumped, then
// reset and unloaded; every removal stays clean under the sanitizers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "board_view.h"
#include "dd_public.h"
#include "demo_tree_cache.h"
#include "fe_public.h"
#include "g_bank.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "levels/water/water_base.h"
#include "levels/water/water_local.h"
#include "levels/water/water_scenery.h"
#include "lvl_public.h"
#include "svc_public.h"
#include "rx_db_public.h"

namespace {

TEST(WaterRun, InitFramesInTheBaseResetAndUnload) {
  char cwd[4096];
  ASSERT_EQ(getcwd(cwd, sizeof cwd), cwd);
  krv_test::ScratchDir root;
  const std::string dir = root.File("data");
  {
    krv_test::CaptureStreams quiet;
    ASSERT_EQ(game_test::WriteDemoTree(dir), 0);
  }
  const std::string frames = root.File("frames");
  ASSERT_EQ(std::system(("mkdir -p '" + frames + "'").c_str()), 0);
  game_test::StartToolkit();
  ASSERT_EQ(chdir((dir + "/run").c_str()), 0);
  auto view = std::make_unique<game_test::BoardView>(frames);
  PlayerTestReset();
  InitLevelTable();
  RX_OBD *carrier = nullptr;
  if (RX_obd_open("HUD3D", &carrier) == 0) RX_obd_close(carrier);
  CurrentLevel = 4;
  NetGameActive = 0;
  OptionDifficulty = 1.0f;
  GameClock = PreviousGameClock = 10.0f;
  {
    krv_test::CaptureStreams quiet;
    BeginLevel();
    ASSERT_EQ(InitWater(), 1);
  }
  PlayerState.Active = 1;
  EXPECT_NE(WaterFind("WINTTRGT"), nullptr);
  EXPECT_NE(WaterBase.gun, nullptr);
  EXPECT_EQ(WaterBase.remaining, 8);
  EXPECT_EQ(WaterSubs.remaining, 6);
  // In the halls of the base, under water.
  PlayerState.Position[0] = -158000.0f;
  PlayerState.Position[1] = 7000.0f;
  PlayerState.Position[2] = -50000.0f;
  PlayerState.Zone = 2;
  // One frame of the level's own work at 30 frames a second.
  auto play_frame = [] {
    PreviousGameClock = GameClock;
    GameClock += 1.0f / 30.0f;
    WaterFrame();
    RXI_obi_run_callbacks();
  };
  std::string shots[2];
  {
    krv_test::CaptureStreams quiet;
    for (int i = 0; i < 300; i++) {
      play_frame();
      UpdateTriggers();
      // Two frames of the halls through the draw pass, dumped.
      if (i == 100 || i == 299) shots[i == 299] = view->Shoot(0.0f);
    }
  }
  for (const std::string &shot : shots)
    EXPECT_GT(game_test::LitPixels(shot), 640 * 480 / 100);  // the base, not the clear colour
  EXPECT_EQ(WaterSubs.base_zone, 1);
  EXPECT_EQ(WaterBase.alarm, 0);  // the radar's box lies elsewhere
  // Over the open sea floor, 300 above it, looking along it: the sun, high
  // over the sea, lights the floor through the haze (a sun below the
  // horizon left it to the ambient alone, as black as the haze).
  PlayerState.Position[0] = -110000.0f;
  PlayerState.Position[1] = 1300.0f;
  PlayerState.Position[2] = -16000.0f;
  std::string floor;
  {
    krv_test::CaptureStreams quiet;
    for (int i = 0; i < 5; i++) play_frame();
    floor = view->Shoot(0.0f);
  }
  // The view's lower half, where the floor lies: about 89 in the sun
  // (which spreads no highlight), 66 by the ambient alone.
  double sum = 0;
  long pixels = 0;
  for (size_t row = 160; row < 320; row++)
    for (size_t col = 0; col < 640; col++, pixels++) {
      const size_t at = (row * 640 + col) * 3;
      if (at + 2 >= floor.size()) break;
      sum += 0.299 * uint8_t(floor[at]) + 0.587 * uint8_t(floor[at + 1]) + 0.114 * uint8_t(floor[at + 2]);
    }
  ASSERT_GT(pixels, 0);
  EXPECT_GT(sum / double(pixels), 80.0) << "the sea floor's mean luminance";
  {
    krv_test::CaptureStreams quiet;
    WaterReset();
    UnloadWater();
    PurgeLevelTextures();
    BankFreeAll();
  }
  ClearTriggers();
  CurrentLevel = -1;
  view.reset();
  GameClock = PreviousGameClock = 0.0f;
  game_test::StopToolkit();
  EXPECT_EQ(chdir(cwd), 0);
}

}  // namespace
