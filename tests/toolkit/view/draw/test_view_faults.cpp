// Settings and edge cases where the viewing layer once went wrong: a
// frame-buffer resolution that is not a size, frame buffers without a unit,
// a fog that is switched off, boxes reaching behind the eye, characters
// above 127, and cameras aimed straight up or down.

#include <cmath>
#include <string>

#include "draw_test_support.h"
#include "plat_public.h"
#include "r_public.h"
#include "win32.h"

using draw_test::Back;
using draw_test::Triangle;

TEST(FrameBufferSettings, ResolutionIsTwoPositiveNumbers) {
  struct Case {
    const char *text;
    int rc, w, h;
  };
  const Case cases[] = {
      {"800x600", 0, 800, 600},     {"800,600", 0, 800, 600},   {"800:600", 0, 800, 600},
      {"0x320x0x1e0", 0, 800, 480}, {"01000X0100", 0, 512, 64}, {"abc", -1, -1, -1},
      {"", -1, -1, -1},             {"800", -1, -1, -1},        {"800x", -1, -1, -1},
      {"800x-600", -1, -1, -1},     {"0x0", -1, -1, -1},        {"800x600junk", -1, -1, -1},
      {"99999999999x600", -1, -1, -1}, {"x600", -1, -1, -1},    {"800 600", -1, -1, -1},
  };
  for (const Case &c : cases) {
    int w = 7, h = 7;
    EXPECT_EQ(RXI_fbf_parse_resolution(c.text, &w, &h), c.rc) << c.text;
    EXPECT_EQ(w, c.w) << c.text;
    EXPECT_EQ(h, c.h) << c.text;
  }
  EXPECT_EQ(RXI_fbf_parse_resolution(nullptr, nullptr, nullptr), -1);
}

// A value that is not a size hands the back end 0 for each missing
// number; creation fails only when the back end refuses what it is given,
// and the frame buffer is listed all the same.
TEST(FrameBufferSettings, AResolutionThatIsNotASizeGoesToTheBackEndAsRead) {
  struct Case {
    const char *value;
    int units;  // back-end units: none makes the back end refuse
    int rc, w, h;
  };
  const Case cases[] = {
      {"abc", 1, 0, 0, 0},      {"800", 1, 0, 800, 0},   {"800x", 1, 0, 800, 0},
      {"x600", 1, 0, 0, 0},     {"-1x-1", 1, 0, -1, -1}, {"0:0", 1, 0, 0, 0},
      {"800x600junk", 1, 0, 800, 600}, {"abc", 0, -1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " units " + std::to_string(c.units));
    Back() = draw_test::BackEnd{};
    Back().unit_count = c.units;
    Back().width = Back().height = 7;
    RXI_fbf_init();
    PLAT_env_set("RX_ENV_FBF_RESOLUTION", c.value);
    RX_FBF *f = nullptr;
    EXPECT_EQ(RX_fbf_create(&f), c.rc);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(RXI_fbf_inq_first(), f);
    int w = 0, h = 0;
    RX_fbf_inq_resolution(f, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    RXI_fbf_free_all();
  }
  PLAT_env_set("RX_ENV_FBF_RESOLUTION", nullptr);
}

TEST(WindowSettings, PositionAndSizeTexts) {
  struct Case {
    const char *text;
    int client, x, y, w, h;
  };
  // Size results against a 640 x 480 screen.
  const Case cases[] = {
      {"c,10,20", 1, 10, 20, 10, 20},      {"100x200", 0, 100, 200, 100, 200},
      {"0x10:0x20", 0, 16, 32, 16, 32},      {"default", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 240},
      {"full", 0, 0, 0, 640, 480},           {"w:-5,7", 0, -5, 7, 640, 480},
      {"c", 1, 0, 0, 640, 480},              {"99999999999999,3", 0, 0, 0, 640, 480},
  };
  for (const Case &c : cases) {
    int client = -1, x = -1, y = -1;
    EXPECT_EQ(RXL_chn_lid_parse_position(c.text, &client, &x, &y), 0) << c.text;
    if (std::string(c.text) != "full") {
      EXPECT_EQ(client, c.client) << c.text;
      EXPECT_EQ(x, c.x) << c.text;
      EXPECT_EQ(y, c.y) << c.text;
    }
    int w = 0, h = 0;
    EXPECT_EQ(RXL_chn_lid_parse_size(c.text, 640, 480, &client, &w, &h), 0) << c.text;
    EXPECT_EQ(w, c.w) << c.text;
    EXPECT_EQ(h, c.h) << c.text;
  }
  int client = 0, x = 0, y = 0;
  EXPECT_EQ(RXL_chn_lid_parse_position("", &client, &x, &y), -1);
}

TEST_F(DrawTest, AFrameBufferWithoutAUnitDrawsAndSwapsNothing) {
  // The back end has one unit; the second frame buffer finds none.
  RX_FBF *second = nullptr;
  ASSERT_EQ(RX_fbf_create(&second), 0);
  RX_CHN *other = nullptr;
  RX_chn_create(&other);
  RX_fbf_attach_channel(second, other);
  static int drawn = 0;
  drawn = 0;
  RX_chn_set_callback(other, RX_CHN_CB_PRE, [](RX_CHN *, void *) { drawn++; return 0; }, nullptr, 1);
  for (int frame = 0; frame < 2; frame++) {
    Back().set_unit.clear();
    Back().swaps = 0;
    Frame();
    ASSERT_FALSE(Back().set_unit.empty());
    for (int u : Back().set_unit) EXPECT_EQ(u, 0) << frame;
    EXPECT_EQ(Back().swaps, 1) << frame;
  }
  EXPECT_EQ(drawn, 0);
}

TEST_F(DrawTest, OnlyAFogThatIsOnCutsTheFarClip) {
  struct Case {
    int fog_state;
    float far_clip;
  };
  const Case cases[] = {{0, 360000.0f}, {1, 100.0f}};
  RX_Fog *fog = nullptr;
  ASSERT_EQ(RX_fog_create(&fog), 0);
  RX_fog_set_mode(fog, 0);
  RX_fog_set_start(fog, 10.0f);
  RX_fog_set_end(fog, 100.0f);
  RX_scn_set_fog(scn, fog);
  for (const Case &c : cases) {
    RX_fog_set_state(fog, c.fog_state);
    float f = 0.0f;
    ASSERT_EQ(RX_chn_inq_far_clip(chn, &f), 0);
    EXPECT_FLOAT_EQ(f, c.far_clip) << c.fog_state;
  }
}

TEST_F(DrawTest, ABoxReachingBehindTheEyeWidensTheExtentToTheChannel) {
  struct Case {
    float zmin, zmax;
    bool full;
  };
  // The box spans x 0.5..1: seen in front of the eye it lies right of centre.
  const Case cases[] = {{-10.0f, -5.0f, false}, {-10.0f, 1.0f, true}, {-10.0f, 0.0f, true}};
  for (const Case &c : cases) {
    RX_OBI *o = Triangle("wide", 0, 0, 0);
    const float box[6] = {0.5f, 1, -1, 1, c.zmin, c.zmax};
    RX_obi_set_bound(o, box);
    RX_scn_add_object(scn, o);
    Frame();
    if (c.full) {
      EXPECT_FLOAT_EQ(chn->extent[0], -1.0f) << c.zmax;
      EXPECT_FLOAT_EQ(chn->extent[1], 1.0f) << c.zmax;
      EXPECT_FLOAT_EQ(chn->extent[2], -1.0f) << c.zmax;
      EXPECT_FLOAT_EQ(chn->extent[3], 1.0f) << c.zmax;
    } else {
      EXPECT_GT(chn->extent[0], 0.0f) << c.zmax;
      EXPECT_LT(chn->extent[1], 1.0f) << c.zmax;
    }
    RX_obi_free(o);
  }
}

TEST_F(DrawTest, CharactersReachTheTableAndHookAsBytes) {
  ASSERT_EQ(RXL_chn_lid_open(), 0);
  HWND w = static_cast<HWND>(RXL_chn_lid_inq_window());
  ASSERT_NE(w, nullptr);
  static std::vector<int> table;
  table.clear();
  for (int code : {65, 127, 128, 233, 255})
    RX_kbd_set_callback(code, [](int k) { table.push_back(k); return 0; });
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  tk_seam::App().raw_keys.clear();
  for (int code : {65, 127, 128, 233, 255}) PostMessageA(w, WM_CHAR, WPARAM(code), 1);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(table, (std::vector<int>{65, 127, 128, 233, 255}));
  EXPECT_EQ(tk_seam::App().raw_keys,
            (std::vector<int>{513, 65, 513, 127, 513, 128, 513, 233, 513, 255}));
}

TEST_F(DrawTest, AimingStraightUpOrDownKeepsTheHeading) {
  struct Case {
    int roll_mode;
    float target_y;  // the fixed target straight above (+) or below (-)
    float pitch;
  };
  const float half_pi = 1.5707963f;
  const Case cases[] = {{2, 10.0f, half_pi}, {2, -10.0f, -half_pi}, {1, 10.0f, half_pi},
                        {3, 10.0f, half_pi}, {3, -10.0f, -half_pi}, {0, -3.0f, -half_pi}};
  for (const Case &c : cases) {
    const float eye[3] = {1, 2, 3}, turned[3] = {0, 0.7f, 0};
    RX_cam_set_item(cam, 0, eye, turned);
    RX_cam_set_roll_mode(cam, c.roll_mode);
    const float target[3] = {1, 2 + c.target_y, 3};
    RX_cam_set_fixed_target(cam, target);
    RX_cam_set_target_mode(cam, 3);
    RXI_cam_frame();
    float at[3], ang[3];
    RX_cam_inq_item(cam, 0, at, ang);
    EXPECT_NEAR(ang[0], c.pitch, 1e-4f) << c.roll_mode << " " << c.target_y;
    EXPECT_NEAR(ang[1], 0.7f, 1e-4f) << c.roll_mode << " " << c.target_y;
    EXPECT_NEAR(ang[2], 0.0f, 1e-4f) << c.roll_mode << " " << c.target_y;
  }
  // Roll mode 3 alone, without a target, on an item already looking up.
  RX_cam_set_target_mode(cam, 0);
  RX_cam_set_roll_mode(cam, 3);
  const float eye[3] = {0, 0, 0}, up[3] = {half_pi, 0.7f, 0};
  RX_cam_set_item(cam, 0, eye, up);
  RXI_cam_frame();
  float at[3], ang[3];
  RX_cam_inq_item(cam, 0, at, ang);
  EXPECT_NEAR(ang[0], half_pi, 1e-4f);
  EXPECT_NEAR(ang[1], 0.7f, 1e-4f);
}

// The cursor overlay covers the frame buffer as it is now: after a change
// of resolution its viewport follows, rather than keeping the first size
// it saw.
TEST_F(DrawTest, CursorOverlayFollowsTheResolution) {
  RX_chn_set_cursor_state(chn, 1);
  struct Case {
    int w, h;
  } cases[] = {{640, 480}, {800, 600}, {512, 384}};
  for (const Case &c : cases) {
    ASSERT_EQ(RX_fbf_set_resolution(fbf, c.w, c.h), 0);
    Frame();
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], c.w);
    EXPECT_EQ(vp[3], c.h);
  }
}

// A client area one pixel wide or high has no span to place the mouse in:
// its moves leave the mouse where it was instead of dividing by zero.
TEST_F(DrawTest, MouseMovesInAOnePixelClientAreIgnored) {
  ASSERT_EQ(RXL_chn_lid_open(), 0);
  HWND w = static_cast<HWND>(RXL_chn_lid_inq_window());
  ASSERT_NE(w, nullptr);
  auto at = [](int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)); };
  struct Case {
    int cw, ch;
    bool moves;
  } cases[] = {{1, 480, false}, {640, 1, false}, {1, 1, false}, {2, 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.cw) + "x" + std::to_string(c.ch));
    RXI_win_mouse_move(0.25f, -0.5f);
    MSG m;
    PostMessageA(w, WM_SIZE, 0, at(c.cw, c.ch));
    PostMessageA(w, WM_MOUSEMOVE, 0, at(0, 0));
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    float x = 0, y = 0;
    RXI_win_inq_raw_mouse(&x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    if (c.moves) {
      EXPECT_FLOAT_EQ(x, -1.0f);
      EXPECT_FLOAT_EQ(y, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(x, 0.25f);
      EXPECT_FLOAT_EQ(y, -0.5f);
    }
  }
  MSG m;
  PostMessageA(w, WM_SIZE, 0, at(640, 480));
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}
