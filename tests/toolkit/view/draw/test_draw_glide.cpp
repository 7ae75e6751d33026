// A whole toolkit frame through the real GL library on the software Glide
// device: frame buffer, channel on the right half, camera, scene with an
// instance of a definition whose list draws a red triangle, a light and a
// fog. After the swap the front buffer shows the triangle where the camera
// and the viewport put it, the fog colour as the channel's clear colour, a
// far triangle half fogged, a lit one shaded by the scene's light, and the
// untouched left half black.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "glide_public.h"
#include "glide_testhooks.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_env_local.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "rx_sys_local.h"
#include "rx_txr_public.h"

namespace {

constexpr uint16_t kRed = 0xF800, kBlue = 0x001F, kBlack = 0x0000;

// True when the 565 pixel holds the colour (0..1 per channel) within one
// step of each channel.
::testing::AssertionResult Near565(uint16_t p, float r, float g, float b) {
  int pr = p >> 11, pg = (p >> 5) & 63, pb = p & 31;
  if (std::fabs(pr - r * 31) <= 1.0f && std::fabs(pg - g * 63) <= 1.5f && std::fabs(pb - b * 31) <= 1.0f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got 565 (" << pr << ", " << pg << ", " << pb << ") for (" << r * 31
                                       << ", " << g * 63 << ", " << b * 31 << ")";
}

class DrawGlide : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    PLAT_env_set("R_ENV_MSG_VERBOSITY", "ERROR");
    PLAT_env_set("KROVANE_FRAME_DUMP", nullptr);
    RI_msg_reset();
    RXI_sys_reset_record();
    RXI_env_reset();
    PLAT_clock_set_auto_step(PLAT_CLOCK_FREQUENCY / 1000);
    KRV_glide_reset();
    const KRV_glide_board_profile board = KRV_glide_profile_voodoo2(4, 2);
    ASSERT_EQ(KRV_glide_set_profile(1, &board), 0);
    ASSERT_EQ(RXI_prl_init(), 0);
    RXI_fbf_init();
    RXI_win_init();
    RXI_scn_init();
    RXI_mtl_init();
    RXI_lsr_init();
    RXI_obd_init();
    RXI_cam_init();
    RXI_kbd_init();
    RXI_txr_init();
    RXI_fog_init();
  }
  void TearDown() override {
    RXI_obd_free_all();
    RXI_scn_free_all();
    RXI_cam_free_all();
    RXI_lsr_exit();
    RX_mtl_free_all();
    RX_txr_free_all();
    RXI_chn_free_all();
    RXP_chn_lid_win_close();
    RXI_fbf_free_all();
    RXI_fog_free_all();
    RXP_prl_library_shutdown();
    RXI_prl_set_main_window(nullptr);
    RXI_prl_set_main_window_callback(nullptr);
    KRV_glide_reset();
    RXI_env_reset();
  }
  krv_test::FakeClock clock_;
};

TEST_F(DrawGlide, TriangleLandsWhereCameraAndViewportPutIt) {
  RX_FBF *fbf = nullptr;
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, 640, 480), 0);
  RX_SCN *scn = nullptr;
  RX_scn_create(&scn);
  RX_CAM *cam = nullptr;
  RX_cam_create(&cam);
  RX_cam_set_name(cam, "VIEWER");
  RX_CHN *chn = nullptr;
  RX_chn_create(&chn);
  RX_chn_set_name(chn, "Krovane");
  RX_chn_set_camera(chn, cam);
  RX_chn_set_scene(chn, scn);
  ASSERT_EQ(RX_fbf_attach_channel(fbf, chn), 0);
  const float right_half[4] = {0, 1, -1, 1};
  RX_chn_set_viewport(chn, right_half);

  RX_Fog *fog = nullptr;
  RX_fog_create(&fog);
  RX_fog_set_name(fog, "HAZE");
  RX_fog_set_mode(fog, 0);
  RX_fog_set_start(fog, 100.0f);
  RX_fog_set_end(fog, 1000.0f);
  const float blue[4] = {0, 0, 1, 1};
  RX_fog_set_color(fog, blue);
  RX_fog_set_state(fog, 1);
  RX_scn_set_fog(scn, fog);
  RX_Lsr *light = nullptr;
  RX_lsr_create(&light);
  const float down[3] = {0, -1, 0};
  RX_lsr_set_direction(light, down);
  RX_lsr_set_state(light, 1);
  RX_scn_add_light(scn, light);

  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex3f(-1, -1, 0);
  glVertex3f(1, -1, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  RX_obd_close(d);
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(d, &o), 0);
  RX_obi_set_position(o, 0, 0, -10);
  const float box[6] = {-1, 1, -1, 1, -0.1f, 0.1f};
  RX_obi_set_bound(o, box);
  RX_scn_add_object(scn, o);

  // A second red triangle, 30 times larger, 550 units away: the linear fog
  // from 100 to 1000 blends it half way to blue.
  RX_OBD *big = nullptr;
  RX_obd_create(&big);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0);
  glVertex3f(-30, -30, 0);
  glVertex3f(30, -30, 0);
  glVertex3f(0, 30, 0);
  glEnd();
  RX_obd_close(big);
  RX_OBI *far_one = nullptr;
  ASSERT_EQ(RX_obi_instance(big, &far_one), 0);
  RX_obi_set_position(far_one, 100, -150, -550);
  const float big_box[6] = {-30, 30, -30, 30, -0.1f, 0.1f};
  RX_obi_set_bound(far_one, big_box);
  RX_scn_add_object(scn, far_one);
  // A small white triangle whose list lights it: the light's diffuse 0.7
  // falls on it at 0.8 (its normal against the light's direction), no
  // ambient term reaches it; it shows grey 0.56.
  RX_OBD *lit = nullptr;
  RX_obd_create(&lit);
  glEnable(GL_LIGHTING);
  const float white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glBegin(GL_TRIANGLES);
  glNormal3f(0.6f, -0.8f, 0);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0, 0.5f, 0);
  glEnd();
  glDisable(GL_LIGHTING);
  RX_obd_close(lit);
  RX_OBI *lit_one = nullptr;
  ASSERT_EQ(RX_obi_instance(lit, &lit_one), 0);
  RX_obi_set_position(lit_one, -1.2f, -1.5f, -10);
  RX_obi_set_bound(lit_one, box);
  RX_scn_add_object(scn, lit_one);

  RXI_cam_frame();
  RXI_chn_frame();
  ASSERT_GE(KRV_glide_frame_count(0), 1);
  // GL rows count from the bottom: object y below the centre is a low row.
  EXPECT_TRUE(Near565(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 564, 100), 0.5f, 0, 0.5f));
  EXPECT_TRUE(Near565(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 424, 165), 0.56f, 0.56f, 0.56f));
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 480, 235), kRed);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 470, 220), kRed);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 600, 240), kBlue);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 480, 120), kBlue);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 530, 240), kBlue);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 160, 240), kBlack);

  // The camera moves right: the triangle moves left on the screen.
  const float aside[3] = {0.5f, 0, 0};
  RX_cam_set_item_position(cam, 0, aside);
  RXI_cam_frame();
  RXI_chn_frame();
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 480 - 23, 235), kRed);
  EXPECT_EQ(KRV_glide_pixel_at(0, GR_BUFFER_FRONTBUFFER, 480 + 20, 235), kBlue);
}

}  // namespace
