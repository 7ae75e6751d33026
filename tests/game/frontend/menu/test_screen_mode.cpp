// The screen mode option on the board: the resolutions it chooses reach the
// frames the board shows.

#include <gtest/gtest.h>

#include <unistd.h>

#include "board_view.h"
#include "fe_menu_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "krv_testing.h"
#include "rx_draw_public.h"

namespace {

// The mode's resolution reaches the board's frames, and so the window that
// shows them; a size beyond the board's memory (a 4 MB Voodoo2 holds at
// most 800 x 600) gives the largest mode the board takes rather than
// leaving the screen as it was. The option keeps the player's choice.
TEST(ScreenMode, TheModesResolutionReachesTheBoard) {
  krv_test::ScratchDir dir;
  dir.Write("frames/.keep", "");
  game_test::BoardView view(dir.File("frames"));
  MainFrameBuffer = view.FrameBuffer();
  MainChannel = view.Channel();
  OPT_test_reset();
  struct Case {
    int mode, width, height;
  } cases[] = {{1, 640, 480}, {3, 800, 600}, {1, 640, 480}, {2, 800, 600}, {4, 800, 600}, {1, 640, 480}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    OptionBlock[OPT_SCREEN_MODE] = int8_t(c.mode);
    EXPECT_EQ(SetScreenMode(GetScreenMode()), 1);
    view.Shoot();
    EXPECT_EQ(view.Width(), c.width);
    EXPECT_EQ(view.Height(), c.height);
    int w = 0, h = 0;
    RX_fbf_inq_resolution(MainFrameBuffer, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(GetScreenMode(), c.mode);
    EXPECT_EQ(SetScreenMode(c.mode), 0);  // applied already: nothing
  }
  MainFrameBuffer = nullptr;
  MainChannel = nullptr;
  OPT_test_reset();
}

}  // namespace
