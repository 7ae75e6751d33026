/*
 * Builds and clears the world each drawing test runs in. SetUp resets the process-wide records,
 * makes a GL context current, initialises the viewing modules and links a camera and a scene to a
 * channel on a 640 x 480 frame buffer; TearDown empties it all again. Test callbacks report
 * through the shared event list, while GL calls go to the recorder's log.
 */
#include "draw_test_support.h"

#include <cstring>

#include "plat_public.h"
#include "r_public.h"
#include "rx_db_local.h"
#include "rx_env_local.h"
#include "rx_mtl_public.h"
#include "rx_txr_public.h"
#include "rx_sys_local.h"
#include "win32.h"

namespace draw_test {

// The list is shared because the draw callbacks are plain functions that cannot reach the fixture;
// SetUp empties it for each test.
std::vector<std::string> &Events() {
  static std::vector<std::string> e;
  return e;
}

// Needs a current GL context: the GL calls between RX_obd_create and RX_obd_close become the
// definition's list. Definition and instance share the name.
RX_OBI *Triangle(const char *name, float x, float y, float z) {
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_set_name(d, name);
  glBegin(GL_TRIANGLES);
  glColor3f(1.0f, 0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(0.0f, 1.0f, 0.0f);
  glEnd();
  RX_obd_close(d);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RX_obi_set_name(o, name);
  RX_obi_set_position(o, x, y, z);
  // The bound is relative to the instance, so at z = -10 it spans -10.1 to -9.9, giving the flat
  // triangle a little depth.
  const float box[6] = {-1, 1, -1, 1, -0.1f, 0.1f};
  RX_obi_set_bound(o, box);
  return o;
}

}  // namespace draw_test

namespace {

// Settings cleared before and after each test, so that neither the shell nor an earlier test
// steers the modules.
const char *const kEnv[] = {
    "RX_ENV_FBF_RESOLUTION", "RX_ENV_FBF_UNIT",     "RX_ENV_REGION_UPDATE",
    "RX_ENV_CURSOR_STATE",   "RX_ENV_POLYGON_MODE", "RX_WINDOW_CONSTRAINTS",
    "RX_ENV_MOUSE_ARENA",    "RX_ENV_CHN_MA_BORDER", "RX_ENV_CHN_MA_POSITION",
    "RX_ENV_CHN_MA_SIZE",    "SST_DUALHEAD",        "RX_ENV_DEV_KEYBOARD",
    "RX_ENV_TEMPLATE_STATE", "RX_ENV_FOG_STATE",    "RX_ENV_LIGHTING_STATE",
};

}  // namespace

void DrawTest::SetUp() {
  PLAT_env_set("PRISMEL_VERBOSITY", "0");
  PLAT_env_set("R_ENV_MSG_VERBOSITY", "ERROR");
  for (const char *n : kEnv) PLAT_env_set(n, nullptr);
  RI_msg_reset();
  RXI_sys_reset_record();
  RXI_env_reset();
  W32_test_reset();
  W32_test_reset_windows();
  tk_seam::Reset();
  draw_test::Events().clear();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_fbf_init();
  RXI_win_init();
  RXI_scn_init();
  RXI_mtl_init();
  RXI_lsr_init();
  RXI_obd_init();
  // tk_seam::Reset() does not touch this pointer, so it is installed anew here, undoing a test
  // that removed it.
  draw_test::InstallClipper(true);
  RXI_cam_init();
  RXI_kbd_init();
  RXI_txr_init();
  RXI_fog_init();
  // A failed ASSERT leaves SetUp at once and skips the test body, yet TearDown still runs; it uses
  // none of the fixture's pointers.
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, 640, 480), 0);
  ASSERT_EQ(RX_chn_create(&chn), 0);
  ASSERT_EQ(RX_cam_create(&cam), 0);
  ASSERT_EQ(RX_scn_create(&scn), 0);
  RX_chn_set_camera(chn, cam);
  RX_chn_set_scene(chn, scn);
  ASSERT_EQ(RX_fbf_attach_channel(fbf, chn), 0);
  // Drops what the set-up itself logged, so tests count only their own GL calls.
  PRL_rec_clear();
}

void DrawTest::TearDown() {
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
  // The library goes down after the free calls, which therefore still run with it up.
  RXP_prl_library_shutdown();
  PRL_rec_clear();
  RXI_env_reset();
  W32_test_reset();
  W32_test_reset_windows();
  for (const char *n : kEnv) PLAT_env_set(n, nullptr);
}

namespace draw_test {

// The recording back end offers no entries by name; the tests hand the
// object database the clipper switch the Glide back end would give it.
// The lookup by name hands it over untyped, as here.
void InstallClipper(bool on) {
  // With a null entry the draw pass leaves the clipper alone.
  rxp_obd.clip_state_fn =
      on ? reinterpret_cast<RX_ClipStateFn>(reinterpret_cast<void *>(tk_seam::ClipSwitch)) : nullptr;
}

}  // namespace draw_test
