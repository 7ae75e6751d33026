// An imported model drawn by the toolkit's draw pass on the software Glide
// device, against the reference player drawing assimp's own triangles of
// the same file (cube.3ds.obj, assimp's export of cube.3ds) with the same
// camera: the projection and model-view matrices the draw pass loads for the
// model are taken from the GL library while it draws, and given to the
// reference as they are.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glide_public.h"
#include "glide_testhooks.h"
#include "gltrace_public.h"
#include "krv_testing.h"
#include "plat_public.h"
#include "prl_public.h"
#include "r_public.h"
#include "rx_db_public.h"
#include "rx_draw_public.h"
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_lsr_public.h"
#include "rx_mtl_public.h"
#include "rx_sys_local.h"
#include "rx_txr_public.h"

namespace {

// Draws an imported cube through the toolkit, records the GL state in force while the model draws,
// replays assimp's triangles under that state in the reference player, and compares the two
// images. Camera is the hand-over between the halves: CaptureCamera fills the file-wide instance
// from inside the draw pass, and the test reads it after the frame to write the trace. The
// callback must be hooked and the instance cleared before the frame runs.
struct Camera {
  int calls = 0;
  float projection[16], modelview[16];
  int viewport[4];
  int front_face, cull_mode, depth_func;
};
Camera camera;

int CaptureCamera(RX_OBI *, void *) {
  // The first call alone stores state, so a later draw of the same instance cannot overwrite it.
  // The count still rises, and the test uses it to tell that the model was drawn at all.
  if (camera.calls++ == 0) {
    glGetFloatv(GL_PROJECTION_MATRIX, camera.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, camera.modelview);
    glGetIntegerv(GL_VIEWPORT, camera.viewport);
    glGetIntegerv(GL_FRONT_FACE, &camera.front_face);
    glGetIntegerv(GL_CULL_FACE_MODE, &camera.cull_mode);
    glGetIntegerv(GL_DEPTH_FUNC, &camera.depth_func);
  }
  return 0;
}

// Turns a captured enum into the word the trace needs. A value outside the table becomes GL_NONE,
// so a new depth or cull setting has to be added here first.
const char *EnumName(int v) {
  static const std::map<int, const char *> names = {
      {GL_CW, "GL_CW"},       {GL_CCW, "GL_CCW"},       {GL_BACK, "GL_BACK"},
      {GL_FRONT, "GL_FRONT"}, {GL_LESS, "GL_LESS"},     {GL_LEQUAL, "GL_LEQUAL"},
      {GL_ALWAYS, "GL_ALWAYS"}, {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"}};
  auto it = names.find(v);
  return it != names.end() ? it->second : "GL_NONE";
}

class I3dsDraw : public ::testing::Test {
 protected:
  // If an ASSERT fails here, gtest skips the test body but still runs TearDown.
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
    RXI_geo_init();
    RXI_imp_init();
  }
  // Toolkit objects are freed while the library is still up; its shutdown and the device reset
  // come after them. This also runs after a SetUp that stopped half way.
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
    RXI_geo_free_all();
    RXI_imp_exit();
    RXP_prl_library_shutdown();
    RXI_prl_set_main_window(nullptr);
    RXI_prl_set_main_window_callback(nullptr);
    KRV_glide_reset();
    RXI_env_reset();
  }
  krv_test::FakeClock clock_;
  krv_test::ScratchDir dir_;
};

// Sets the capture on the instance that draws the definition named name.
bool Hook(RX_OBI *o, const char *name) {
  // Depth first: the loop steps through siblings by overwriting o, and recursion goes down into
  // children. The first match ends the search, so at most one instance gets the callback.
  for (; o; RX_obi_inq_sibling(o, &o)) {
    RX_OBD *d = nullptr;
    // Stays empty for an instance without a definition, which then cannot match a real name.
    char n[RX_NAME_SIZE] = "";
    RX_obi_inq_definition(o, &d);
    if (d) RX_obd_inq_name(d, n);
    if (std::string(n) == name) {
      RX_obi_set_draw_callback(o, CaptureCamera);
      return true;
    }
    RX_OBI *c = nullptr;
    RX_obi_inq_child(o, &c);
    if (c && Hook(c, name)) return true;
  }
  return false;
}

// assimp's triangles as a trace: without lighting every material draws in
// the mean of its ambient and diffuse colours.
std::string AssimpTriangles(float unit) {
  std::string dir = krv_test::FixturePath("import/");
  std::map<std::string, std::vector<float>> ka, kd;
  // The materials are read before the geometry because each usemtl line below looks its colours up
  // at once.
  std::istringstream mtl(krv_test::ReadFile(dir + "cube.3ds.mtl"));
  std::string current;
  for (std::string line; std::getline(mtl, line);) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    float r, g, b;
    if (key == "newmtl") w >> current;
    if ((key == "Ka" || key == "Kd") && (w >> r >> g >> b)) (key == "Ka" ? ka : kd)[current] = {r, g, b};
  }
  std::vector<std::vector<float>> v;
  std::string out = "glBegin GL_TRIANGLES\n";
  std::istringstream obj(krv_test::ReadFile(dir + "cube.3ds.obj"));
  for (std::string line; std::getline(obj, line);) {
    std::istringstream w(line);
    std::string key;
    w >> key;
    if (key == "v") {
      float x, y, z;
      w >> x >> y >> z;
      // Scaled to the toolkit's model unit, so that the captured model-view matrix fits these
      // points unchanged.
      v.push_back({x * unit, y * unit, z * unit});
    } else if (key == "usemtl") {
      w >> current;
      char c[128];
      // For example, a red of 0.2 in Ka and 0.8 in Kd gives 0.500000. Each material used must have
      // both lines in the .mtl, since the vectors are indexed directly.
      snprintf(c, sizeof c, "glColor3f %.6f %.6f %.6f\n", (ka[current][0] + kd[current][0]) / 2,
               (ka[current][1] + kd[current][1]) / 2, (ka[current][2] + kd[current][2]) / 2);
      out += c;
    } else if (key == "f") {
      // All faces share one GL_TRIANGLES block, so each must have exactly three corners; a quad
      // would shift the grouping of every triangle after it.
      for (std::string word; w >> word;) {
        // atoi stops at the first slash and OBJ counts from 1, so "5/2/3" gives index 4. A word
        // that is no number gives 0, which wraps to a huge size_t and fails the range check below.
        size_t i = size_t(atoi(word.c_str())) - 1;
        if (i >= v.size()) return "";
        char c[128];
        snprintf(c, sizeof c, "glVertex3f %.7g %.7g %.7g\n", v[i][0], v[i][1], v[i][2]);
        out += c;
      }
    }
  }
  return out + "glEnd\n";
}

// Nine significant digits bring a float back exactly. The order is that of glGetFloatv, which
// glLoadMatrixf also takes, so nothing is transposed. The leading space lets the result follow the
// command name directly.
std::string Matrix(const float *m) {
  std::string s;
  for (int i = 0; i < 16; i++) {
    char c[32];
    snprintf(c, sizeof c, " %.9g", m[i]);
    s += c;
  }
  return s;
}

TEST_F(I3dsDraw, CubeMatchesTheReferencePlayerDrawingAssimpsTriangles) {
  RX_FBF *fbf = nullptr;
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, 640, 480), 0);
  RX_SCN *scn = nullptr;
  RX_scn_create(&scn);
  RX_CAM *cam = nullptr;
  RX_cam_create(&cam);
  RX_CHN *chn = nullptr;
  RX_chn_create(&chn);
  RX_chn_set_camera(chn, cam);
  RX_chn_set_scene(chn, scn);
  ASSERT_EQ(RX_fbf_attach_channel(fbf, chn), 0);

  void *def = nullptr;
  // The name also forms "__3ds_xform_CUBE", hooked below. Lighting and textures are off because
  // the reference draws plain glColor3f colours.
  std::string command = "import file=" + krv_test::FixturePath("import/cube.3ds") +
                        " name=CUBE lighting=off texture=off";
  krv_test::CaptureStreams cap(true, true);
  int rc = RX_obd_import_obd(command.c_str(), &def);
  cap.Stop();
  ASSERT_EQ(rc, 0) << cap.Err();
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(static_cast<RX_OBD *>(def), &o), 0);
  // In front of the camera, grown from the model unit to about half a unit,
  // turned so that faces of both materials show.
  RX_obi_set_position(o, 0.05f, 0.3f, -3.0f);
  RX_obi_set_scale(o, 6, 6, 6);
  RX_obi_set_rotation(o, 35, -40, 0);
  RX_scn_add_object(scn, o);
  ASSERT_TRUE(Hook(o, "__3ds_xform_CUBE"));

  // Must come before the frame: a count left above zero would keep the callback from storing
  // anything.
  camera = Camera{};
  RXI_cam_frame();
  RXI_chn_frame();
  ASSERT_GE(KRV_glide_frame_count(0), 1);
  ASSERT_GE(camera.calls, 1) << "the model was not drawn";
  std::string ours = dir_.File("ours.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_FRONTBUFFER, ours.c_str()), 0);
  KRV_glide_counters counters = KRV_glide_get_counters(0);
  EXPECT_GT(counters.triangles, 0u);

  float factor = 1;
  int code = 0;
  RX_sys_inq_units(&factor, &code);
  // With a factor of 1, a file coordinate of 1 becomes about 0.0254 when code is 0, and about
  // 0.0833 otherwise.
  float unit = factor * (code ? 1.0f / 12.0f : 0.025400050800101603f);
  std::string triangles = AssimpTriangles(unit);
  ASSERT_FALSE(triangles.empty());
  char head[256];
  snprintf(head, sizeof head, "glViewport %d %d %d %d\n", camera.viewport[0], camera.viewport[1],
           camera.viewport[2], camera.viewport[3]);
  // The instance's position, scale and rotation are not repeated here, as the captured model-view
  // matrix already holds them. The clear to black matters to the coverage count below.
  std::string trace = std::string(head) +
                      "glClearColor 0 0 0 1\n"
                      "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
                      "glEnable GL_DEPTH_TEST\n"
                      "glDepthFunc " + EnumName(camera.depth_func) + "\n"
                      "glEnable GL_CULL_FACE\n"
                      "glCullFace " + EnumName(camera.cull_mode) + "\n"
                      "glFrontFace " + EnumName(camera.front_face) + "\n"
                      "glMatrixMode GL_PROJECTION\n"
                      "glLoadMatrixf" + Matrix(camera.projection) + "\n"
                      "glMatrixMode GL_MODELVIEW\n"
                      "glLoadMatrixf" + Matrix(camera.modelview) + "\n" + triangles;

  // Placed after the toolkit's own checks, so these still run where the player is missing.
  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  GLT_RefOptions opt;
  // Same size as the frame buffer's resolution above, so that pixels correspond one to one.
  opt.width = 640;
  opt.height = 480;
  opt.depth16 = true;
  opt.png_path = dir_.File("reference.png");
  std::string out, error;
  ASSERT_EQ(gltrace_run_reference(trace, opt, &out, &error), 0) << error << "\n" << trace;
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  // The model covers a fair part of the frame in both.
  long covered_a = 0, covered_b = 0;
  // A pixel counts as covered when any of its red, green or blue bytes is not zero; alpha is left
  // out.
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) covered_a += (a.rgba[i] | a.rgba[i + 1] | a.rgba[i + 2]) != 0;
  for (size_t i = 0; i + 3 < b.rgba.size(); i += 4) covered_b += (b.rgba[i] | b.rgba[i + 1] | b.rgba[i + 2]) != 0;
  // At least 6145 of the 307200 pixels, so two empty frames cannot pass as equal.
  EXPECT_GT(covered_b, 640 * 480 / 50);
  // If the reference covers 10000 pixels, ours may differ by 200.
  EXPECT_NEAR(double(covered_a), double(covered_b), double(covered_b) * 0.02);
  // Within two 5-bit steps; edges may differ by the rasterisation rules.
  GLT_CompareOptions copt;
  copt.tolerance = 16;
  copt.max_share = 0.01;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // The comparison above is an EXPECT, so the images are kept after a mismatch too. The write
  // results are not checked, and a failed write does not fail the test.
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    gltrace_png_write(std::string(keep) + "/i3ds_ours.png", &a, &error);
    gltrace_png_write(std::string(keep) + "/i3ds_reference.png", &b, &error);
  }
}

}  // namespace
