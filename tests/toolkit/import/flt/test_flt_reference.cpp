// A writer model as our loader draws it through our GL library on the
// software Glide board, against Mesa's drawing (the reference player) of
// the triangles osgconv reads from the same file, with the same camera.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "flt_local.h"
#include "fltw_public.h"
#include "glide_test_support.h"
#include "gltrace_public.h"
#include "rx_draw_public.h"
#include "rx_env_local.h"
#include "rx_lsr_public.h"
#include "rx_sys_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"
#include "glide_public.h"
#include "plat_public.h"
#include "r_public.h"
#include "rx_db_public.h"

namespace {

// Adds the toolkit's teardown to the Glide board fixture. Objects, geometry, textures and
// materials are freed first, then the import and loader layers exit, and the base class closes the
// board last. TearDown also runs when the test skips itself before any of the toolkit's init
// calls.
class FltReference : public glide_test::GlideBackendTest {
 protected:
  void TearDown() override {
    RXI_obd_free_all();
    RXI_geo_free_all();
    RX_txr_free_all();
    RX_mtl_free_all();
    RXI_imp_exit();
    RXI_mgl_exit();
    GlideBackendTest::TearDown();
  }
  krv_test::ScratchDir dir_;
};

// The size is repeated as literals in the glViewport trace lines, so a change here must be made
// there too.
constexpr int kWidth = 320, kHeight = 240;

// A terrain grid, a concave polygon and a moved group: geometry only, two
// sided so that both readers' windings draw alike.
FLTW_Model Model() {
  FLTW_Model m = fltw_sample_grid(6);
  m.name = "refm";
  for (FLTW_Face &f : m.nodes[0].faces) f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  // Both o and l are finished with before the next node is added to m.nodes, so neither reference
  // has to survive that list growing.
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "ell");
  FLTW_Face &l = fltw_add_face(&o, "L");
  l.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  // The reflex corner is (9, 1). A plain fan from the first corner would begin with (10, 1), (9,
  // 1), (9, 2), which lies in the notch outside the L, so a reader that does not tessellate
  // concave faces paints visibly wrong pixels.
  const double xy[6][2] = {{10, 1}, {9, 1}, {9, 2}, {8, 2}, {8, 0}, {10, 0}};
  for (const auto &c : xy) fltw_face_vertex(&l, c[0], c[1], 1);
  FLTW_Node &moved = fltw_add_node(&m.nodes, FLTW_GROUP, "moved");
  moved.has_matrix = true;
  // Elements 12 and 13 are the x and y translation, so the square below shifts by 6 and 4. Its own
  // vertices stay local, and the pictures agree only if both readers apply the matrix.
  moved.matrix[12] = 6;
  moved.matrix[13] = 4;
  FLTW_Face &q = fltw_sample_square(&fltw_add_node(&moved.children, FLTW_OBJECT, "sq"), "q", 0, 0, 2);
  q.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  return m;
}

// The camera and the cleared frame, as trace lines for both players.
std::string Camera() {
  // The orthographic window is 50 by 37.5 units, the same 4:3 shape as the viewport, which gives
  // 6.4 pixels per unit both ways. Turning 60 degrees about x tips the y-up ground towards the
  // viewer, so it is seen from above. The text ends in a newline because more trace lines are
  // appended to it.
  return "glViewport 0 0 320 240\n"
         "glClearColor 0 0 0 1\n"
         "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
         "glEnable GL_DEPTH_TEST\n"
         "glDepthFunc GL_LEQUAL\n"
         "glDisable GL_CULL_FACE\n"
         "glDisable GL_LIGHTING\n"
         "glMatrixMode GL_PROJECTION\n"
         "glLoadIdentity\n"
         "glOrtho -5 45 -5 32.5 -100 100\n"
         "glMatrixMode GL_MODELVIEW\n"
         "glLoadIdentity\n"
         "glRotatef 60 1 0 0\n";
}

// osgconv's triangles of an OBJ file (file axes, metres) as trace lines in
// our axes (y up, feet), in white; *triangles counts them.
std::string ObjTriangles(const std::string &obj, int *triangles) {
  float u = mgl_unit_factor(0, 1);
  std::ifstream in(obj);
  std::string line;
  std::vector<float> v;
  std::ostringstream trace;
  trace << "glColor3f 1 1 1\nglBegin GL_TRIANGLES\n";
  *triangles = 0;
  // Faces look their vertices up at once, so a vertex line must come before the faces that use it.
  // A file that cannot be opened gives an empty glBegin/glEnd pair and a count of zero.
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    // The whole tag is compared, so normals (vn) and texture coordinates (vt) are passed over, as
    // are blank lines.
    if (tag == "v") {
      float p[3];
      ls >> p[0] >> p[1] >> p[2];
      // File (x, y, z) becomes (x, z, -y): before scaling, (1, 2, 3) turns into (1, 3, -2). This
      // is a pure rotation, so triangle windings are kept.
      v.insert(v.end(), {p[0] * u, p[2] * u, -p[1] * u});
    } else if (tag == "f") {
      // OBJ indices count from one and may carry more parts after a slash. atoi stops at the
      // slash, so "7/2/7" gives 7 and is stored as 6. Positive indices are assumed.
      std::vector<int> idx;
      std::string w;
      while (ls >> w) idx.push_back(std::atoi(w.c_str()) - 1);
      // A fan from the first corner: n corners give n - 2 triangles, and a face with fewer than
      // three gives none. It is right for triangles and convex faces.
      for (size_t k = 1; k + 1 < idx.size(); k++) {
        for (int c : {idx[0], idx[k], idx[k + 1]})
          trace << "glVertex3f " << v[size_t(c) * 3] << " " << v[size_t(c) * 3 + 1] << " "
                << v[size_t(c) * 3 + 2] << "\n";
        ++*triangles;
      }
    }
  }
  trace << "glEnd\n";
  return trace.str();
}

// Our picture against the reference player's picture of the trace.
void CompareWithReference(const std::string &ours, const std::string &trace) {
  // The skip and the ASSERTs below return from this helper only, so callers make it their last
  // step.
  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  GLT_RefOptions opt;
  opt.width = kWidth;
  opt.height = kHeight;
  opt.depth16 = true;
  opt.png_path = ours + ".reference.png";
  std::string ref_out, error;
  ASSERT_EQ(gltrace_run_reference(trace, opt, &ref_out, &error), 0) << error;
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  // Edges may fall a pixel apart under the two rasterisers' rules.
  GLT_CompareOptions copt;
  // Voodoo colour is 16 bits deep, hence the comparison in 5-6-5 steps. A share of 0.02 of 320 by
  // 240 pixels is 1536 pixels.
  copt.tolerance = 24;
  copt.max_share = 0.02;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  // The check above is an EXPECT, so both pictures are still kept when they differ. The two tests
  // use the same file names, and the later one replaces the earlier one's pictures.
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    gltrace_png_write(std::string(keep) + "/flt_ours.png", &a, &error);
    gltrace_png_write(std::string(keep) + "/flt_reference.png", &b, &error);
  }
}

// Visits a node before its children and siblings. Zero is no valid list name, so a node without a
// list draws nothing itself but its children are still visited. No matrix is loaded here.
void CallLists(RX_OBD *d) {
  uint32_t list = 0;
  RXI_obd_inq_current_item(d, &list);
  if (list) glCallList(list);
  for (RX_OBD *c = d->child; c; c = c->next) CallLists(c);
}

TEST_F(FltReference, WriterModelDrawsAsMesaDrawsOsgconvsTriangles) {
  if (system("command -v osgconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "osgconv is not installed";
  ASSERT_EQ(Start1(KRV_glide_profile_voodoo2(4, 2)), 0);
  ASSERT_EQ(RXI_prl_fbf_set_resolution(0, kWidth, kHeight), 0);
  ASSERT_EQ(RXI_prl_init_unit(0), 0);
  RXI_env_reset();
  RXI_imp_init();
  RXI_txr_init();
  RXI_mtl_init();
  RXI_obd_init();
  RXI_geo_init();

  FLTW_Model m = Model();
  std::string flt = dir_.Path() + "/refm.flt", obj = dir_.Path() + "/refm.obj", error;
  ASSERT_EQ(fltw_write_file(&m, flt.c_str(), &error), 0) << error;
  ASSERT_EQ(system(("osgconv " + flt + " " + obj + " >/dev/null 2>&1").c_str()), 0);

  // Ours: the model's lists in white, on the Glide board.
  void *def = nullptr;
  // ignore_color=on keeps the file's colours out, to match the plain white of the reference trace.
  std::string command = "import file=" + flt + " name=REFM ignore_color=on lighting=off tmesh=off";
  ASSERT_EQ(RX_obd_import_obd(command.c_str(), &def), 0);
  ASSERT_NE(def, nullptr);
  std::string out;
  ASSERT_EQ(gltrace_run_text(Camera(), &out, &error), 0) << error;
  CallLists(static_cast<RX_OBD *>(def));
  // Nothing swaps buffers in this test, so the finished picture is read from the back buffer.
  glFinish();
  std::string ours = dir_.File("ours.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  // Mesa: osgconv's triangles with the same camera.
  int triangles = 0;
  std::string trace = Camera() + ObjTriangles(obj, &triangles);
  int ours_triangles = 0;
  RX_obd_inq_total_count(static_cast<RX_OBD *>(def), MGL_COUNT_TRIANGLES, &ours_triangles);
  // The count catches triangles that are doubled or hidden and would leave the picture unchanged.
  EXPECT_EQ(ours_triangles, triangles);

  CompareWithReference(ours, trace);
}

// The same through the toolkit's draw pass: frame buffer, channel, camera,
// scene and an instance of the model, whose definitions place their own
// parts (a moved group, a turned degree of freedom).
class FltDrawPass : public ::testing::Test {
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
    // The board must have its profile before RXI_prl_init opens the pipeline on it. A failed
    // ASSERT here skips the test body, but TearDown still runs.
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
    RXI_imp_init();
    RXI_geo_init();
  }
  // Objects that may hold GL or board resources go first, while the pipeline is still up; the
  // library shutdown and the board reset follow.
  void TearDown() override {
    RXI_obd_free_all();
    RXI_scn_free_all();
    RXI_cam_free_all();
    RXI_lsr_exit();
    RXI_geo_free_all();
    RX_mtl_free_all();
    RX_txr_free_all();
    RXI_chn_free_all();
    RXP_chn_lid_win_close();
    RXI_fbf_free_all();
    RXI_fog_free_all();
    RXI_imp_exit();
    RXI_mgl_exit();
    RXP_prl_library_shutdown();
    RXI_prl_set_main_window(nullptr);
    RXI_prl_set_main_window_callback(nullptr);
    KRV_glide_reset();
    RXI_env_reset();
  }
  krv_test::FakeClock clock_;
  krv_test::ScratchDir dir_;
};

// The matrices the draw pass loads for the model's instance.
float drawn_modelview[16], drawn_projection[16];
// Kept at file scope because the callback ignores its data pointer. The test sets it to zero
// before the frame and requires it to be positive afterwards, or the captured matrices would mean
// nothing.
int drawn_calls;

// Runs inside the draw, when the view and the instance's placement are already loaded. If it is
// called more than once, the last call's matrices remain.
int CaptureMatrices(RX_OBI *, void *) {
  glGetFloatv(GL_MODELVIEW_MATRIX, drawn_modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, drawn_projection);
  drawn_calls++;
  return 0;
}

// glGetFloatv and glLoadMatrixf use the same column order, so the sixteen values go out
// untransposed. There is no trailing newline; the caller adds it.
std::string Matrix(const float *m) {
  std::ostringstream out;
  out << "glLoadMatrixf";
  for (int i = 0; i < 16; i++) out << " " << m[i];
  return out.str();
}

TEST_F(FltDrawPass, WriterModelDrawnByTheDrawPassAsMesaDrawsOsgconvsTriangles) {
  if (system("command -v osgconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "osgconv is not installed";
  FLTW_Model m = Model();
  // With the unset components zero, the hinge sits at (14, 0, 0), its x axis points along file y
  // and its y axis along negative x: a frame turned 90 degrees about z. The angle is 60, within
  // -180 to 180.
  FLTW_Node &dof = fltw_add_node(&m.nodes, FLTW_DOF, "hinge");
  dof.dof.origin[0] = 14;
  dof.dof.point_x[0] = 14;
  dof.dof.point_x[1] = 1;
  dof.dof.point_xy[0] = 13;
  dof.dof.rotate[0][0] = -180;
  dof.dof.rotate[0][1] = 180;
  dof.dof.rotate[0][2] = 60;
  FLTW_Face &leaf = fltw_sample_square(&fltw_add_node(&dof.children, FLTW_OBJECT, "leaf"), "lf", 14, 0, 0);
  leaf.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  std::string flt = dir_.Path() + "/refd.flt", obj = dir_.Path() + "/refd.obj", error;
  ASSERT_EQ(fltw_write_file(&m, flt.c_str(), &error), 0) << error;
  ASSERT_EQ(system(("osgconv " + flt + " " + obj + " >/dev/null 2>&1").c_str()), 0);
  void *def = nullptr;
  // Unlike the first test, tmesh is left at its default, and the triangle counts are not compared.
  std::string command = "import file=" + flt + " name=REFD ignore_color=on lighting=off";
  ASSERT_EQ(RX_obd_import_obd(command.c_str(), &def), 0);
  ASSERT_NE(def, nullptr);

  RX_FBF *fbf = nullptr;
  ASSERT_EQ(RX_fbf_create(&fbf), 0);
  ASSERT_EQ(RX_fbf_set_resolution(fbf, kWidth, kHeight), 0);
  RX_SCN *scn = nullptr;
  RX_scn_create(&scn);
  RX_CAM *cam = nullptr;
  RX_cam_create(&cam);
  RX_CHN *chn = nullptr;
  RX_chn_create(&chn);
  RX_chn_set_camera(chn, cam);
  RX_chn_set_scene(chn, scn);
  ASSERT_EQ(RX_fbf_attach_channel(fbf, chn), 0);
  const float whole[4] = {-1, 1, -1, 1};
  RX_chn_set_viewport(chn, whole);
  const float black[4] = {0, 0, 0, 1};
  RX_chn_set_clear_color(chn, black);
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(static_cast<RX_OBD *>(def), &o), 0);
  // The exact pose does not matter to the comparison, since the trace replays the captured
  // matrices; it only has to keep the model in view.
  RX_obi_set_position(o, -20, -12, -90);
  RX_obi_set_rotation(o, 0.7f, 0, 0);
  RX_obi_set_draw_callback(o, CaptureMatrices);
  RX_scn_add_object(scn, o);
  drawn_calls = 0;
  RXI_cam_frame();
  RXI_chn_frame();
  ASSERT_GE(KRV_glide_frame_count(0), 1);
  ASSERT_GT(drawn_calls, 0);
  std::string ours = dir_.File("drawpass.png");
  // The channel frame has swapped by now, as the frame count shows, so the picture is in the front
  // buffer.
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_FRONTBUFFER, ours.c_str()), 0);

  int triangles = 0;
  // The captured modelview is the instance's own, while osgconv's vertices already include the
  // group and hinge placement. A part that the draw pass misplaces therefore shows as a
  // difference.
  std::string trace = "glViewport 0 0 320 240\n"
                      "glClearColor 0 0 0 1\n"
                      "glClear GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT\n"
                      "glEnable GL_DEPTH_TEST\n"
                      "glDepthFunc GL_LEQUAL\n"
                      "glDisable GL_CULL_FACE\n"
                      "glMatrixMode GL_PROJECTION\n" +
                      Matrix(drawn_projection) + "\nglMatrixMode GL_MODELVIEW\n" +
                      Matrix(drawn_modelview) + "\n" + ObjTriangles(obj, &triangles);
  CompareWithReference(ours, trace);
}

}  // namespace
