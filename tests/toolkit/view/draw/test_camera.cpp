// Cameras: lens limits and zoom, item chains, lookup by name, aiming at a
// fixed point and at an instance, framing, and the per-frame callback.

#include <cmath>

#include "draw_test_support.h"
#include "rx_math_public.h"

using draw_test::Triangle;

TEST_F(DrawTest, CameraLensDefaultsAndLimits) {
  float fov = 0, zoom = 0;
  RX_cam_inq_field_of_view(cam, &fov);
  RX_cam_inq_zoom(cam, &zoom);
  EXPECT_NEAR(fov, 0.6632251f, 1e-6f);
  EXPECT_FLOAT_EQ(zoom, 1.0f);
  ASSERT_EQ(RX_cam_set_field_of_view(cam, 3.0f), 0);
  EXPECT_FLOAT_EQ(cam->fov, 2.9670596f);
  RX_cam_inq_zoom(cam, &zoom);
  EXPECT_NEAR(zoom, std::tan(0.6632251f / 2) / std::tan(2.9670596f / 2), 1e-6f);
  RX_cam_inq_field_of_view(cam, &fov);
  EXPECT_NEAR(fov, 2.9670596f, 1e-5f);
  RX_cam_set_field_of_view(cam, 0.0f);
  EXPECT_FLOAT_EQ(cam->fov, 0.0034906585f);
  EXPECT_EQ(RX_cam_set_field_of_view(cam, NAN), -1);
  EXPECT_FLOAT_EQ(cam->fov, 0.0034906585f);
  int kind = 9;
  EXPECT_EQ(RX_cam_inq_projection_kind(reinterpret_cast<RX_CAM *>(chn), &kind), -1);
  EXPECT_EQ(kind, -1);
}

TEST_F(DrawTest, CameraItemsAndNames) {
  const float p[3] = {1, 2, 3};
  EXPECT_EQ(RX_cam_set_item_position(cam, RX_CAM_LAST_ITEM, p), 0);
  float at[3], ang[3];
  RX_cam_inq_item(cam, 0, at, ang);
  EXPECT_FLOAT_EQ(at[2], 3.0f);
  EXPECT_EQ(RX_cam_set_item_position(cam, 1, p), -1);
  EXPECT_EQ(RX_cam_set_item_position(cam, -1, p), -1);
  EXPECT_EQ(RX_cam_inq_item(cam, RX_CAM_LAST_ITEM, at, ang), 0);
  int n = 0;
  RX_cam_add_item(cam);
  RX_cam_inq_item_count(cam, &n);
  EXPECT_EQ(n, 2);
  RX_cam_set_name(cam, "VIEWER");
  RX_CAM *found = nullptr;
  EXPECT_EQ(RX_cam_inq_by_name("VIEWER", &found), 0);
  EXPECT_EQ(found, cam);
  EXPECT_EQ(RX_cam_inq_by_name("NOBODY", &found), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(RX_cam_inq_by_name(nullptr, &found), -1);
}

TEST_F(DrawTest, CameraAimsAtItsTarget) {
  const float eye[3] = {0, 0, 0};
  RX_cam_set_item_position(cam, 0, eye);
  const float target[3] = {10, 0, 0};
  RX_cam_set_fixed_target(cam, target);
  RX_cam_set_target_mode(cam, 3);
  RXI_cam_frame();
  // The target now lies straight ahead (on -z in eye space).
  float v[16];
  RX_cam_inq_view_matrix(cam, v);
  float e[3];
  RX_vec_mul_mat34(target, v, e);
  EXPECT_NEAR(e[0], 0, 1e-4);
  EXPECT_NEAR(e[1], 0, 1e-4);
  EXPECT_NEAR(e[2], -10, 1e-4);
  EXPECT_NEAR(cam->target_distance, 10.0f, 1e-4);

  // Following an instance, framing it with the zoom callback.
  RX_OBI *o = Triangle("TARGET", 0, 0, -20);
  RX_cam_add_target(cam, o, 2.0f);
  RX_cam_set_target_mode(cam, 1);
  RX_cam_set_zoom_mode(cam, 2);
  RX_cam_set_framing_factor(cam, 1.0f);
  RXI_cam_frame();
  float pt[3];
  EXPECT_EQ(RX_cam_inq_target_point(cam, pt), 0);
  EXPECT_FLOAT_EQ(pt[2], -20.0f);
  EXPECT_NEAR(cam->fov, 2.0f * std::atan(0.5f * 2.0f / 20.0f), 1e-5f);
  // The target gone, the camera keeps its last aim and reports no point.
  RX_obi_free(o);
  RXI_cam_frame();
  EXPECT_EQ(RX_cam_inq_target_point(cam, pt), -1);
}

TEST_F(DrawTest, CameraCallbackRunsEachFrameWhileActive) {
  static int calls = 0;
  calls = 0;
  RX_cam_set_callback(cam, [](RX_CAM *, void *) {
    calls++;
    return 0;
  }, nullptr, 1);
  RXI_cam_frame();
  RX_cam_set_state(cam, 0);
  RXI_cam_frame();
  EXPECT_EQ(calls, 1);
}

// The group extent of a ring of targets, in the camera frame whose viewing
// axis is -z: each target's distance along the axis is -z and its offset
// off it (x, y); the target farthest off the axis for its distance (q =
// (x^2 + y^2) / -z) gives the extent sqrt(-z q) plus the first target's
// size, and its distance is kept. Targets level with the camera (y = 0) are
// the usual case and count like any other.
TEST_F(DrawTest, GroupExtentIsMeasuredOffTheViewingAxis) {
  const float eye[3] = {0, 0, 0};
  RX_cam_set_item_position(cam, 0, eye);
  struct Case {
    float x, y, z;
  } ring[] = {{3, 0, -10}, {0, 4, -10}, {0, 0, -5}, {1, 1, -20}};
  for (const Case &c : ring) {
    RX_OBI *o = Triangle("RING", c.x, c.y, c.z);
    RX_cam_add_target(cam, o, &c == ring ? 1.5f : 0.5f);
  }
  RX_cam_set_target_mode(cam, 2);
  float size = RXI_cam_target_size(cam);
  EXPECT_NEAR(size, std::sqrt(10.0f * 1.6f) + 1.5f, 1e-4f);
  EXPECT_NEAR(cam->target_distance, 10.0f, 1e-4f);
  // Turned to look along +x, the same ring is measured off that axis.
  const float turned[3] = {0, -1.5707963f, 0};
  RX_cam_set_item(cam, 0, eye, turned);
  size = RXI_cam_target_size(cam);
  EXPECT_TRUE(std::isfinite(size));
  EXPECT_EQ(RX_cam_set_target_mode(cam, 1), 0);
}
