// What the driver sees of his own craft. The viewer camera sits at the
// vehicle's origin and turns only its head for the look keys (right, back,
// left), so the generated racer has to keep out of those views: looking
// back showed its checkered deck and the back of its canopy instead of the
// world behind. Ahead the slim nose shows at the bottom edge, as meant.
// Drawn by the real draw pass on a black screen with nothing else in the
// scene, at the widest field of view the levels set (50 degrees).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "board_view.h"
#include "demo_tree_cache.h"
#include "g_common.h"
#include "g_player.h"
#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "krv_testing.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(PlayerView, TheRacerKeepsOutOfTheViewsToTheSidesAndBehind) {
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
  auto view = std::make_unique<game_test::BoardView>(frames);
  ASSERT_EQ(chdir((dir + "/junk").c_str()), 0);
  {
    krv_test::CaptureStreams quiet;
    ImportVehicleA();
  }
  ASSERT_EQ(chdir(cwd), 0);
  PlayerTestReset();
  InitVehicleA();
  ASSERT_NE(PlayerState.Vehicle, nullptr);
  RX_CAM *cam = nullptr;
  ASSERT_EQ(RX_chn_inq_camera(view->Channel(), &cam), 0);
  RX_cam_set_field_of_view(cam, 50.0f * kPi / 180.0f);
  // The vehicle stays level facing ahead; the camera's heading is the look
  // direction, as the head item turns it (views 2, 4 and 6).
  struct Case {
    const char *look;
    float heading;
    bool seen;
  };
  const Case cases[] = {
      {"ahead", 0.0f, true},
      {"right", -kPi / 2.0f, false},
      {"back", -kPi, false},
      {"left", -1.5f * kPi, false},
  };
  for (const Case &c : cases) {
    PlayerState.Orientation[1] = c.heading;
    const std::string rgb = view->Shoot(0.0f);
    ASSERT_FALSE(rgb.empty()) << c.look;
    const long lit = game_test::LitPixels(rgb);
    if (c.seen)
      EXPECT_GT(lit, 0) << c.look << ": the nose shows at the bottom edge";
    else
      EXPECT_EQ(lit, 0) << c.look << ": pixels of the player's own craft";
  }
  view.reset();
  game_test::StopToolkit();
}

}  // namespace
