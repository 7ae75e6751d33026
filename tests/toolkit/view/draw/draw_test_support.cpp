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

BackEnd &Back() {
  static BackEnd b;
  return b;
}

std::vector<std::string> &Events() {
  static std::vector<std::string> e;
  return e;
}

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
  const float box[6] = {-1, 1, -1, 1, -0.1f, 0.1f};
  RX_obi_set_bound(o, box);
  return o;
}

}  // namespace draw_test

namespace {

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
  draw_test::Back() = draw_test::BackEnd{};
  draw_test::Events().clear();
  RXP_prl_context_create(&gc);
  RXP_prl_context_make_current(gc);
  RXI_fbf_init();
  RXI_win_init();
  RXI_scn_init();
  RXI_mtl_init();
  RXI_lsr_init();
  RXI_obd_init();
  draw_test::InstallClipper(true);
  RXI_cam_init();
  RXI_kbd_init();
  RXI_txr_init();
  RXI_fog_init();
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, 640, 480), 0);
  ASSERT_EQ(RX_chn_create(&chn), 0);
  ASSERT_EQ(RX_cam_create(&cam), 0);
  ASSERT_EQ(RX_scn_create(&scn), 0);
  RX_chn_set_camera(chn, cam);
  RX_chn_set_scene(chn, scn);
  ASSERT_EQ(RX_fbf_attach_channel(fbf, chn), 0);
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
  RXP_prl_library_shutdown();
  PRL_rec_clear();
  RXI_env_reset();
  W32_test_reset();
  W32_test_reset_windows();
  for (const char *n : kEnv) PLAT_env_set(n, nullptr);
}

// The application callbacks and the Glide back end's entries, recorded.
int ParseCommandLine(int, char **) { return 0; }
int UserInit() { return 0; }
int AppFrame() { return 0; }
int UserShutdown() { return 0; }
int RawKeyCallback(int key, int value) {
  draw_test::Back().raw_keys.push_back(key);
  draw_test::Back().raw_keys.push_back(value);
  return 0;
}

int RXI_prl_shutdown() { return 0; }
int RXI_prl_inq_fbf_count(int *count) {
  *count = draw_test::Back().unit_count;
  return 0;
}
int RXI_prl_set_unit(int unit) {
  draw_test::Back().set_unit.push_back(unit);
  return 0;
}
int RXI_prl_init_unit(int unit) {
  draw_test::Back().init_unit.push_back(unit);
  return 0;
}
int RXI_prl_fbf_set_resolution(int, int w, int h) {
  draw_test::Back().width = w;
  draw_test::Back().height = h;
  return 0;
}
int RXI_prl_fbf_inq_resolution(int unit, int *w, int *h) {
  if (unit < 0) return -1;
  *w = draw_test::Back().width;
  *h = draw_test::Back().height;
  return 0;
}
void RXI_prl_swap_buffers(int, int) { draw_test::Back().swaps++; }
int RXI_prl_set_passthru_mode(int on) {
  draw_test::Back().passthru.push_back(on);
  return 0;
}
int RXI_prl_set_main_window(void *w) {
  draw_test::Back().main_window.push_back(w);
  return 0;
}
int RXI_prl_set_main_window_callback(void (*supplier)(void **)) {
  draw_test::Back().supplier = supplier;
  return 0;
}
int RXI_prl_glide_3df_import(void *, void *) { return -1; }

namespace draw_test {

// The recording back end offers no entries by name; the tests hand the
// object database the clipper switch the Glide back end would give it.
// Of the library's type: it takes the switch and returns nothing, and the
// lookup by name hands it over untyped, as here.
void RecordingClip(int on) {
  Back().clip_calls.push_back(on);
  RXI_prl_set_clip_state(on);
}

void InstallClipper(bool on) {
  rxp_obd.clip_state_fn =
      on ? reinterpret_cast<RX_ClipStateFn>(reinterpret_cast<void *>(RecordingClip)) : nullptr;
}

}  // namespace draw_test
