// The channel's view matrices against Mesa: the same settings given to
// gluPerspective, glOrtho and glRotatef in the reference player give the
// product our views 0, 1 and 4 hold (projection times view). The channel's
// view rotation turns the eye as a camera item with those angles would:
// Mesa gets the inverse turns after the projection. Views 2 and 3
// follow their formulas; the inverse companion of each view is its inverse;
// axial, point and shared billboards face the eye.

#include <cmath>
#include <cstdio>
#include <string>

#include "draw_test_support.h"
#include "gltrace_public.h"
#include "plat_public.h"
#include "rx_db_local.h"

using draw_test::Triangle;

namespace {

constexpr float kDeg = 57.29577951f;

std::string Matrix(const float *m) {
  std::string s = "GL_MODELVIEW_MATRIX";
  char b[32];
  for (int i = 0; i < 16; i++) {
    snprintf(b, sizeof b, " %.7g", double(m[i]));
    s += b;
  }
  return s + "\n";
}

struct ViewCase {
  const char *name;
  int view;
  int kind;              // camera projection kind
  int axis_mode;         // field-of-view axis rule
  float pixel_aspect;
  float position[3], angles[3];  // the camera's item
  float rotation[3];     // the channel's view rotation
  float ortho;           // orthographic half size
  float area[4];
  std::string mesa;      // the calls that make the same product
};

}  // namespace

class ViewReference : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    if (!gltrace_reference_available()) GTEST_SKIP() << "reference player not built";
  }
};

TEST_F(ViewReference, ViewsZeroOneAndFourAreMesasProducts) {
  // The vertical field of view of a 640 x 480 channel under rule 0 is the
  // camera's 38 degrees; under rule 2 (horizontal) 38 degrees is the width.
  const float v38 = 38.0f;
  const float h38 = 2.0f * std::atan(std::tan(0.6632251f / 2) / (640.0f / 480.0f * 2.0f)) * kDeg;
  char buf[512];
  std::vector<ViewCase> cases;
  snprintf(buf, sizeof buf,
           "gluPerspective %.9g %.9g 0.5 360000\n"
           "glRotatef %.9g 0 0 1\nglRotatef %.9g 1 0 0\nglRotatef %.9g 0 1 0\n"
           "glTranslatef -1 -2 -3\n",
           v38, 640.0 / 480.0, -0.2 * kDeg, -0.3 * kDeg, -0.7 * kDeg);
  cases.push_back({"perspective, turned camera", 0, 0, 0, 1.0f, {1, 2, 3}, {0.3f, 0.7f, 0.2f}, {0, 0, 0}, 0, {-1, 1, -1, 1}, buf});
  snprintf(buf, sizeof buf,
           "gluPerspective %.9g %.9g 0.5 360000\n"
           "glRotatef %.9g 0 0 1\nglRotatef %.9g 1 0 0\nglRotatef %.9g 0 1 0\n"
           "glTranslatef 0 0 -5\n",
           h38, 640.0 / 480.0 * 2.0, -0.1 * kDeg, -0.25 * kDeg, -0.15 * kDeg);
  cases.push_back({"horizontal rule, pixel aspect 2, view rotation", 0, 0, 2, 2.0f, {0, 0, 5}, {0, 0, 0}, {0.25f, 0.15f, 0.1f}, 0, {-1, 1, -1, 1}, buf});
  snprintf(buf, sizeof buf,
           "glOrtho %.9g %.9g -10 10 0.5 360000\nglTranslatef -4 0 0\n",
           -10.0 * 640 / 480, 10.0 * 640 / 480);
  cases.push_back({"orthographic camera", 0, 1, 0, 1.0f, {4, 0, 0}, {0, 0, 0}, {0, 0, 0}, 10, {-1, 1, -1, 1}, buf});
  cases.push_back({"identity camera", 0, 2, 0, 1.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {-1, 1, -1, 1}, "\n"});
  snprintf(buf, sizeof buf,
           "gluPerspective %.9g %.9g 0.5 360000\nglRotatef %.9g 0 0 1\nglRotatef %.9g 1 0 0\n"
           "glRotatef %.9g 0 1 0\n",
           v38, 640.0 / 480.0, -0.3 * kDeg, -0.2 * kDeg, -0.1 * kDeg);
  cases.push_back({"view 1: the rotation without the camera", 1, 0, 0, 1.0f, {7, 8, 9}, {0.5f, 0.5f, 0}, {0.2f, 0.1f, 0.3f}, 0, {-1, 1, -1, 1}, buf});
  cases.push_back({"view 4: the area", 4, 0, 0, 1.0f, {7, 8, 9}, {0.5f, 0.5f, 0}, {0, 0, 0}, 0, {0, 640, 0, 480}, "glOrtho 0 640 0 480 1 -1\n"});
  cases.push_back({"view 4: an empty area", 4, 0, 0, 1.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {2, 2, 0, 1}, "\n"});

  for (const ViewCase &c : cases) {
    SCOPED_TRACE(c.name);
    RX_cam_set_projection_kind(cam, c.kind);
    RX_cam_set_ortho_size(cam, c.ortho);
    RX_cam_set_item(cam, 0, c.position, c.angles);
    RXI_cam_frame();
    chn->fov_axis_mode = c.axis_mode;
    RX_chn_set_pixel_aspect(chn, c.pixel_aspect);
    RX_chn_set_view_rotation(chn, c.rotation);
    RX_chn_set_area(chn, c.area);
    float vp[16];
    ASSERT_EQ(RX_chn_inq_view_projection_matrix(chn, c.view, vp), 0);
    std::string out, error;
    ASSERT_EQ(gltrace_run_reference("glMatrixMode GL_MODELVIEW\nglLoadIdentity\n" + c.mesa +
                                        "get glGetFloatv GL_MODELVIEW_MATRIX\n",
                                    GLT_RefOptions{}, &out, &error),
              0)
        << error;
    std::string report;
    EXPECT_TRUE(gltrace_compare_output(out, Matrix(vp), 2e-5, &report)) << report << "\nmesa: " << out
                                                                        << "ours: " << Matrix(vp);
  }
}

TEST_F(DrawTest, ViewsTwoAndThreeFollowTheirFormulas) {
  RX_cam_set_field_of_view(cam, 0.6632251f);
  float v2[16], v3[16];
  ASSERT_EQ(RX_chn_inq_view_matrix(chn, 2, v2), 0);
  for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(v2[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  ASSERT_EQ(RX_chn_inq_view_matrix(chn, 3, v3), 0);
  // 38 degrees vertical on 4:3: the smaller full angle is the vertical one,
  // over 30 degrees, so capped; s = 500 a (tan before / tan used).
  float ty = std::tan(0.6632251f / 2), a = 0.5235988f;
  float s = 500.0f * a * (ty / std::tan(a / 2));
  EXPECT_NEAR(v3[0], 1.0f / (s * 640.0f / 480.0f), 1e-9f);
  EXPECT_NEAR(v3[5], 1.0f / s, 1e-9f);
  EXPECT_FLOAT_EQ(v3[10], 1.0f);
}

TEST_F(DrawTest, TheInverseCompanionUndoesTheView) {
  const float pos[3] = {3, -2, 7}, ang[3] = {0.4f, -1.1f, 0.3f};
  RX_cam_set_item(cam, 0, pos, ang);
  RXI_cam_frame();
  for (int view : {0, 1, 3, 4}) {
    float v[16], inv[16], app[16];
    ASSERT_EQ(RX_chn_inq_view_matrix(chn, view, v), 0);
    ASSERT_EQ(RX_chn_inq_matrix(chn, view, app), 0);
    for (int i = 0; i < 16; i++) EXPECT_EQ(app[i], v[i]) << view << " " << i;
    ASSERT_EQ(RX_chn_inq_matrix_inverse(chn, view, inv), 0);
    for (int r = 0; r < 4; r++)
      for (int k = 0; k < 4; k++) {
        float sum = 0;
        for (int j = 0; j < 4; j++) sum += v[r * 4 + j] * inv[j * 4 + k];
        EXPECT_NEAR(sum, r == k ? 1.0f : 0.0f, 1e-4f) << view << " " << r << k;
      }
  }
  // View 0's inverse is the eye's placement: its origin is the camera.
  float inv[16];
  RX_chn_inq_matrix_inverse(chn, 0, inv);
  EXPECT_NEAR(inv[12], 3, 1e-4f);
  EXPECT_NEAR(inv[13], -2, 1e-4f);
  EXPECT_NEAR(inv[14], 7, 1e-4f);
  // Stale after the camera moves: recomputed.
  const float there[3] = {10, 0, 0}, none[3] = {0, 0, 0};
  RX_cam_set_item(cam, 0, there, none);
  RXI_cam_frame();
  RX_chn_inq_matrix_inverse(chn, 0, inv);
  EXPECT_NEAR(inv[12], 10, 1e-4f);
  float junk[16];
  EXPECT_EQ(RX_chn_inq_matrix_inverse(chn, 10, junk), -1);
  EXPECT_EQ(junk[0], 0.0f);
  EXPECT_EQ(RX_chn_inq_matrix_inverse(reinterpret_cast<RX_CHN *>(cam), 0, junk), -1);
  // An empty area makes view 4 the identity; a singular view has no inverse.
  EXPECT_EQ(RX_chn_inq_matrix_inverse(chn, 9, junk), 0);
}

namespace {

float g_modelview[16];
int CaptureModelview(RX_OBI *, void *) {
  glGetFloatv(GL_MODELVIEW_MATRIX, g_modelview);
  return 0;
}

}  // namespace

TEST_F(DrawTest, BillboardsFaceTheEye) {
  struct Case {
    const char *name;
    int mode;
    bool shared;  // the shared template switch (RX_ENV_TEMPLATE_FAST_STATE)
    float turn;   // the instance's own heading: turned ones build their own
  };
  const Case cases[] = {{"axial", 1, false, 0}, {"point", 2, false, 0}, {"shared axial", 1, true, 0},
                        {"shared point", 2, true, 0}, {"shared switch, turned", 2, true, 0.6f}};
  const float pos[3] = {2, 3, 10}, ang[3] = {-0.2f, 0.4f, 0.1f};
  RX_cam_set_item(cam, 0, pos, ang);
  RXI_cam_frame();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PLAT_env_set("RX_ENV_TEMPLATE_FAST_STATE", c.shared ? "1" : "0");
    RXI_obd_init();
    draw_test::InstallClipper(true);
    RX_OBD *d = nullptr;
    RX_obd_create(&d);
    RX_obd_set_template_mode(d, c.mode);
    RX_obd_set_template_axis(d, 0, 1, 0);
    RX_obd_set_template_position(d, 0, 0, 0);
    RX_obd_close(d);
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    RX_obi_set_position(o, -3, 1, -20);
    RX_obi_set_rotation(o, 0, c.turn, 0);
    RX_obi_set_post_draw_callback(o, CaptureModelview);
    RX_scn_add_object(scn, o);
    Frame();
    EXPECT_EQ(o->shared_template_use, c.shared && c.turn == 0 ? 1 : 0);
    const float *m = g_modelview;
    // The object's z axis in eye space (third row) against the direction
    // from the object to the eye (minus its origin in eye space).
    float z[3] = {m[8], m[9], m[10]}, to_eye[3] = {-m[12], -m[13], -m[14]};
    if (c.mode == 1) {
      // Axial: only the part of the way to the eye across the axis counts.
      float y[3] = {m[4], m[5], m[6]};
      float yy = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
      float along = (to_eye[0] * y[0] + to_eye[1] * y[1] + to_eye[2] * y[2]) / yy;
      for (int i = 0; i < 3; i++) to_eye[i] -= along * y[i];
    }
    float zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    float el = std::sqrt(to_eye[0] * to_eye[0] + to_eye[1] * to_eye[1] + to_eye[2] * to_eye[2]);
    float cosine = (z[0] * to_eye[0] + z[1] * to_eye[1] + z[2] * to_eye[2]) / (zl * el);
    if (c.shared && c.mode == 2 && c.turn == 0) {
      // Square to the screen: the eye's own axes.
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_NEAR(m[i * 4 + j], i == j ? 1.0f : 0.0f, 1e-4f) << i << j;
    } else {
      EXPECT_GT(cosine, c.shared ? 0.9f : 0.999f);
    }
    if (c.mode == 1) {
      // Axial: the object's y axis stays the world's up seen by the eye.
      float vm[16];
      RX_chn_inq_view_matrix(chn, 0, vm);
      for (int j = 0; j < 3; j++) EXPECT_NEAR(m[4 + j], vm[4 + j], 1e-4f) << j;
    }
    RX_obi_free(o);
    RX_obd_free(d);
  }
  PLAT_env_set("RX_ENV_TEMPLATE_FAST_STATE", nullptr);
}
