// The screen pointer and mouse steering: the toolkit's mouse position read
// as the pointer, the box test, the pixel form, the arrow's GL calls, and
// input kind 3 turning the pointer and the mouse buttons into the control
// state, driven both directly and by an input script's mouse lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fe_public.h"
#include "game_start_public.h"
#include "plat_public.h"
#include "rx_draw_public.h"
#include "svc_public.h"
#include "win32.h"
#include "win32_input.h"

namespace {

// The toolkit's mouse without any channel under it: with the pick lock on
// it is the raw normalised position.
void MouseAt(float x, float y) {
  RX_chn_set_pick_lock(1);
  RXI_win_mouse_move(x, y);
}

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    InputTestReset();
    InputKind = 3;
    MouseButtons = 0;
    MouseYFactor = MouseSensitivityX = MouseSensitivityY = 1.0f;
  }
  void TearDown() override {
    InputKind = 0;
    MouseButtons = 0;
    MouseAt(0, 0);
    RX_chn_set_pick_lock(0);
    InputTestReset();
    MouseYFactor = MouseSensitivityX = MouseSensitivityY = 1.0f;
  }
};

TEST_F(Pointer, ReadsTheMouseLessTheInsetAndTestsBoxesStrictly) {
  MouseAt(0.5f, -0.25f);
  UpdatePointer();
  EXPECT_FLOAT_EQ(PointerX, 0.497f);
  EXPECT_FLOAT_EQ(PointerY, -0.253f);
  struct Case {
    float x0, y0, x1, y1;
    int in;
  };
  const Case cases[] = {{0.4f, -0.3f, 0.6f, -0.2f, 1},
                        {0.497f, -0.3f, 0.6f, -0.2f, 0},  // on the left edge
                        {0.4f, -0.3f, 0.497f, -0.2f, 0},  // on the right edge
                        {0.4f, -0.253f, 0.6f, -0.2f, 0},  // on the bottom edge
                        {0.6f, -0.3f, 0.4f, -0.2f, 0},    // turned over
                        {-1.0f, -1.0f, 1.0f, 1.0f, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(PointerInRect(c.x0, c.y0, c.x1, c.y1) != 0, c.in != 0) << c.x0 << " " << c.x1;
}

TEST_F(Pointer, PixelsKeepTheFarEdgeOnTheLastPixel) {
  struct Case {
    float px, py;
    int x, y;
  };
  const Case cases[] = {{-1.0f, -1.0f, 0, 0}, {0.0f, 0.0f, 320, 240}, {1.0f, 1.0f, 639, 479},
                        {0.5f, -0.5f, 480, 120}};
  for (const Case &c : cases) {
    PointerX = c.px;
    PointerY = c.py;
    int x = -1, y = -1;
    PointerToPixels(640, 480, &x, &y);
    EXPECT_EQ(x, c.x) << c.px;
    EXPECT_EQ(y, c.y) << c.py;
  }
}

TEST_F(Pointer, MouseSteersWithFactorsFloorAndClamp) {
  struct Case {
    float mx, my, msx, msy, invert;
    int32_t axis1, axis2;
  };
  // axis2 = px x -20000 x msx, axis1 = py x 20000 x invert x msy, with the
  // pointer 0.003 below and left of the mouse.
  const Case cases[] = {
      {0.503f, 0.253f, 1, 1, 1, 5000, -10000},
      {0.503f, 0.253f, 2, 1, -1, -5000, -20000},
      {0.058f, 0.003f, 1, 1, 1, 0, -1100},    // 0.055 x -20000 passes the floor; 0 is 0
      {0.0525f, 0.0525f, 1, 1, 1, 0, 0},      // 990 is below the floor
      {1.0f, -1.0f, 3, 3, 1, -32765, -32765},  // clamped
      {-0.497f, 0.003f, 1, 1, 1, 0, 10000},
  };
  for (const Case &c : cases) {
    MouseSensitivityX = c.msx;
    MouseSensitivityY = c.msy;
    MouseYFactor = c.invert;
    MouseAt(c.mx, c.my);
    ControlState.axis3 = ControlState.axis4 = 77;
    UpdateInput();
    EXPECT_NEAR(ControlState.axis1, c.axis1, 1) << c.mx << "," << c.my;
    EXPECT_NEAR(ControlState.axis2, c.axis2, 1) << c.mx << "," << c.my;
    EXPECT_EQ(ControlState.axis3, 0);
    EXPECT_EQ(ControlState.axis4, 0);
  }
}

TEST_F(Pointer, MouseButtonsFire) {
  struct Case {
    int mouse;
    int32_t fire;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {4, 2}, {5, 3}, {2, 0}};
  for (const Case &c : cases) {
    MouseButtons = c.mouse;
    ControlState.buttons = 0x40;
    UpdateInput();
    EXPECT_EQ(ControlState.buttons & 3, c.fire) << c.mouse;
  }
}

// The input script's mouse lines reach the toolkit window, whose mouse
// position the pointer and the steering read.
TEST_F(Pointer, InputScriptMouseLinesSteer) {
  PLAT_env_set("KROVANE_INPUT_SCRIPT", nullptr);
  W32_test_reset();
  W32_test_reset_windows();
  PLAT_frame_reset();
  RX_chn_set_pick_lock(1);
  ASSERT_EQ(RXL_chn_lid_open(), 0);
  HWND w = static_cast<HWND>(RXL_chn_lid_inq_window());
  ASSERT_NE(w, nullptr);
  RECT rc{};
  GetClientRect(w, &rc);
  int cw = rc.right, ch = rc.bottom;
  ASSERT_GT(cw, 1);
  // Three quarters across, a quarter down from the top; the left button.
  std::string text = "0 move " + std::to_string((3 * (cw - 1)) / 4) + " " +
                     std::to_string((ch - 1) / 4) + "\n0 button left down\n";
  ASSERT_EQ(W32_input_script_load_text(text.data(), text.size(), "mouse"), 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  UpdateInput();
  float wantx = (float((3 * (cw - 1)) / 4) / float(cw - 1) - 0.5f) * 2.0f - 0.003f;
  float wanty = (float(ch - 1 - (ch - 1) / 4) / float(ch - 1) - 0.5f) * 2.0f - 0.003f;
  EXPECT_NEAR(PointerX, wantx, 1e-5f);
  EXPECT_NEAR(PointerY, wanty, 1e-5f);
  EXPECT_NEAR(ControlState.axis2, int32_t(wantx * -20000.0f), 1);
  EXPECT_NEAR(ControlState.axis1, int32_t(wanty * 20000.0f), 1);
  EXPECT_EQ(ControlState.buttons & 1, 1);
  RXP_chn_lid_win_close();
  W32_test_reset();
  W32_test_reset_windows();
}

}  // namespace
