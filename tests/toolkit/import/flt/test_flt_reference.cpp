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
#include "rx_env_local.h"
#include "rx_geo_public.h"
#include "rx_imp_local.h"
#include "rx_mtl_public.h"
#include "rx_public.h"
#include "rx_txr_public.h"

namespace {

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

constexpr int kWidth = 320, kHeight = 240;

// A terrain grid, a concave polygon and a moved group: geometry only, two
// sided so that both readers' windings draw alike.
FLTW_Model Model() {
  FLTW_Model m = fltw_sample_grid(6);
  m.name = "refm";
  for (FLTW_Face &f : m.nodes[0].faces) f.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  FLTW_Node &o = fltw_add_node(&m.nodes, FLTW_OBJECT, "ell");
  FLTW_Face &l = fltw_add_face(&o, "L");
  l.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  const double xy[6][2] = {{10, 1}, {9, 1}, {9, 2}, {8, 2}, {8, 0}, {10, 0}};
  for (const auto &c : xy) fltw_face_vertex(&l, c[0], c[1], 1);
  FLTW_Node &moved = fltw_add_node(&m.nodes, FLTW_GROUP, "moved");
  moved.has_matrix = true;
  moved.matrix[12] = 6;
  moved.matrix[13] = 4;
  FLTW_Face &q = fltw_sample_square(&fltw_add_node(&moved.children, FLTW_OBJECT, "sq"), "q", 0, 0, 2);
  q.draw_type = FLTW_DRAW_SOLID_TWO_SIDED;
  return m;
}

// The camera and the cleared frame, as trace lines for both players.
std::string Camera() {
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
  std::string command = "import file=" + flt + " name=REFM ignore_color=on lighting=off tmesh=off";
  ASSERT_EQ(RX_obd_import_obd(command.c_str(), &def), 0);
  ASSERT_NE(def, nullptr);
  std::string out;
  ASSERT_EQ(gltrace_run_text(Camera(), &out, &error), 0) << error;
  CallLists(static_cast<RX_OBD *>(def));
  glFinish();
  std::string ours = dir_.File("ours.png");
  ASSERT_EQ(KRV_glide_write_png(0, GR_BUFFER_BACKBUFFER, ours.c_str()), 0);

  // Mesa: osgconv's triangles (file axes, metres) turned to ours (y up,
  // feet) in white.
  float u = mgl_unit_factor(0, 1);
  std::ifstream in(obj);
  std::string line;
  std::vector<float> v;
  std::ostringstream trace;
  trace << Camera() << "glColor3f 1 1 1\nglBegin GL_TRIANGLES\n";
  int triangles = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "v") {
      float p[3];
      ls >> p[0] >> p[1] >> p[2];
      v.insert(v.end(), {p[0] * u, p[2] * u, -p[1] * u});
    } else if (tag == "f") {
      std::vector<int> idx;
      std::string w;
      while (ls >> w) idx.push_back(std::atoi(w.c_str()) - 1);
      for (size_t k = 1; k + 1 < idx.size(); k++) {
        for (int c : {idx[0], idx[k], idx[k + 1]})
          trace << "glVertex3f " << v[size_t(c) * 3] << " " << v[size_t(c) * 3 + 1] << " "
                << v[size_t(c) * 3 + 2] << "\n";
        triangles++;
      }
    }
  }
  trace << "glEnd\n";
  int ours_triangles = 0;
  RX_obd_inq_total_count(static_cast<RX_OBD *>(def), MGL_COUNT_TRIANGLES, &ours_triangles);
  EXPECT_EQ(ours_triangles, triangles);

  if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  GLT_RefOptions opt;
  opt.width = kWidth;
  opt.height = kHeight;
  opt.depth16 = true;
  opt.png_path = dir_.File("reference.png");
  std::string ref_out;
  ASSERT_EQ(gltrace_run_reference(trace.str(), opt, &ref_out, &error), 0) << error;
  GLT_Image a, b;
  ASSERT_EQ(gltrace_png_read(ours, &a, &error), 0) << error;
  ASSERT_EQ(gltrace_png_read(opt.png_path, &b, &error), 0) << error;
  // Edges may fall a pixel apart under the two rasterisers' rules.
  GLT_CompareOptions copt;
  copt.tolerance = 24;
  copt.max_share = 0.02;
  copt.ignore_alpha = true;
  copt.quantize_565 = true;
  GLT_CompareResult result;
  EXPECT_TRUE(gltrace_image_compare(&a, &b, &copt, &result)) << result.report;
  if (const char *keep = getenv("KROVANE_KEEP_SCENE")) {
    gltrace_png_write(std::string(keep) + "/flt_ours.png", &a, &error);
    gltrace_png_write(std::string(keep) + "/flt_reference.png", &b, &error);
  }
}

}  // namespace
