/*
 * Draws the game's scene on a Glide board with a Voodoo2 profile and reads the dumped PNG back, so
 * that tests can count and compare pixels. The constructor restarts the toolkit and builds frame
 * buffer, scene, sun, camera and channel; Shoot then draws one frame from the player's pose, and
 * the destructor takes it all down. Scene and sun live in the game's globals MainScene and
 * SunLight, so only one view may exist at a time.
 */
#include "board_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "game_public.h"
#include "game_start_public.h"
#include "game_test_support.h"
#include "glide_public.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_lsr_public.h"

namespace game_test {

BoardView::BoardView(const std::string &frames) : frames_(frames) {
  // Whatever an earlier test left running is stopped first; the profile and dump directory are
  // then set before the toolkit starts again.
  StopToolkit();
  RXI_prl_shutdown();
  KRV_glide_reset();
  const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
  EXPECT_EQ(KRV_glide_set_profile(1, &board), 0);
  PLAT_env_set("KROVANE_FRAME_DUMP", frames_.c_str());
  StartToolkit();
  RXI_fbf_init();
  RXI_win_init();
  RXI_scn_init();
  RXI_cam_init();
  RXI_fog_init();
  RXI_lsr_init();
  RX_fbf_create(&fbf_);
  RX_fbf_set_resolution(fbf_, 640, 480);
  RX_scn_create(&MainScene);
  // The game's sun (its start-up values).
  static const float sun_dir[3] = {-1.0f, 0.370522f, 0.0f};
  static const float sun_col[4] = {0.85f, 0.6f, 0.345f, 1.0f};
  static const float sun_amb[4] = {0.172f, 0.176f, 0.1935f, 1.0f};
  if (RX_lsr_create(&SunLight) == 0) {
    RX_lsr_set_direction(SunLight, sun_dir);
    RX_lsr_set_diffuse(SunLight, sun_col);
    RX_lsr_set_ambient(SunLight, sun_amb);
    RX_scn_add_light(MainScene, SunLight);
  }
  RX_cam_create(&cam_);
  RX_cam_add_item(cam_);
  RX_chn_create(&chn_);
  static const float black[4] = {0, 0, 0, 1};
  RX_chn_set_clear_color(chn_, black);
  RX_chn_set_near_clip(chn_, 0.8f);
  RX_chn_set_far_clip(chn_, 250000.0f);
  RX_chn_set_camera(chn_, cam_);
  RX_chn_set_scene(chn_, MainScene);
  RX_fbf_attach_channel(fbf_, chn_);
}

BoardView::~BoardView() {
  PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
  // The channel goes first, as it refers to the camera and the scene.
  RX_chn_free(chn_);
  RX_cam_free(cam_);
  RX_scn_free(MainScene);
  MainScene = nullptr;
  RX_lsr_free(SunLight);
  SunLight = nullptr;
  RXI_lsr_exit();
  RXI_chn_free_all();
  RXP_chn_lid_win_close();
  RXI_fbf_free_all();
  RXI_fog_free_all();
  RXI_prl_shutdown();
  KRV_glide_reset();
}

std::string BoardView::Shoot(float lift) {
  const float eye[3] = {PlayerState.Position[0], PlayerState.Position[1] + lift,
                        PlayerState.Position[2]};
  RX_cam_set_item(cam_, 0, eye, PlayerState.Orientation);
  // Taken before drawing, to name the file the coming frame will write: after 6 frames it is
  // glide_board0_frame000007.png.
  const int number = PLAT_frame_count() + 1;
  RXI_cam_frame();
  RXI_chn_frame();
  char name[64];
  std::snprintf(name, sizeof name, "/glide_board0_frame%06d.png", number);
  int w = 0, h = 0;
  std::string rgb;
  EXPECT_EQ(krv_test::DecodePng(frames_ + name, &w, &h, &rgb), "") << name;
  width_ = w;
  height_ = h;
  return rgb;
}

long LitPixels(const std::string &rgb) {
  long n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] || rgb[i + 1] || rgb[i + 2];
  return n;
}

long DifferingPixels(const std::string &a, const std::string &b) {
  // Pictures of unequal size count as wholly different: a 640x480 one against an empty one gives
  // 921600 / 3 = 307200.
  if (a.size() != b.size()) return long(std::max(a.size(), b.size()) / 3);
  long n = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

}  // namespace game_test
