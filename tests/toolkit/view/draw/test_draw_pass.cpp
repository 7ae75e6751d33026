// The draw pass over the GL core with its recording back end: channel
// rectangles, viewport, scissor and clear, projections from the camera,
// the order of the callbacks, scene sorting and deferred drawing, level of
// detail, culling and the clipper switch, alpha state, switch masks,
// distance scaling and the front face of a mirroring projection.

#include <cmath>
#include <cstring>

#include "draw_test_support.h"
#include "plat_public.h"
#include "rx_rec_local.h"
#include "rx_math_public.h"
#include "rx_sys_local.h"

using draw_test::Back;
using draw_test::Events;
using draw_test::Triangle;

namespace {

int RecordDraw(RX_OBI *o, void *) {
  char name[RX_NAME_SIZE];
  RX_obi_inq_name(o, name);
  Events().push_back(std::string("draw ") + name);
  return 0;
}

int RecordPre(RX_OBI *o, void *) {
  char name[RX_NAME_SIZE];
  RX_obi_inq_name(o, name);
  Events().push_back(std::string("geometry ") + name);
  return 0;
}

int ChannelEvent(RX_CHN *c, void *data) {
  char name[RX_NAME_SIZE];
  RX_chn_inq_name(c, name);
  Events().push_back(std::string(static_cast<const char *>(data)) + " " + name);
  return 0;
}

void ExpectMatrixNear(const float *a, const float *b, float tol = 1e-4f) {
  for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], tol * (1.0f + std::fabs(b[i]))) << i;
}

}  // namespace

TEST(FrameBufferUnits, ClaimsStopAtTheBackEndsUnitCount) {
  Back() = draw_test::BackEnd{};
  Back().unit_count = 12;
  RXI_fbf_init();
  int count = 0;
  RXI_fbf_inq_unit_count(&count);
  EXPECT_EQ(count, 8);
  RX_FBF *f[9];
  for (int i = 0; i < 9; i++) ASSERT_EQ(RX_fbf_create(&f[i]), 0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(RXI_fbf_claim_unit(f[i], -1), 0);
  EXPECT_EQ(RXI_fbf_claim_unit(f[8], -1), -1);
  int unit = 0;
  RX_fbf_inq_unit(f[8], &unit);
  EXPECT_EQ(unit, -1);
  EXPECT_EQ(RXI_fbf_claim_unit(f[8], 3), -1);  // owned by another
  EXPECT_EQ(RXI_fbf_claim_unit(f[8], 8), -1);  // beyond the count
  RX_fbf_free(f[3]);
  EXPECT_EQ(RXI_fbf_claim_unit(f[8], -1), 0);
  RX_fbf_inq_unit(f[8], &unit);
  EXPECT_EQ(unit, 3);
  RXI_fbf_free_all();
  EXPECT_EQ(RXI_fbf_inq_first(), nullptr);
}

TEST(FrameBufferUnits, ResolutionFromTheEnvironment) {
  struct Case {
    const char *value;
    int w, h;
  };
  const Case cases[] = {{"800x600", 800, 600}, {"800,600", 800, 600}, {"800:600", 800, 600},
                        {"0x320x0x1e0", 800, 480}, {"default", -1, -1}};
  for (const Case &c : cases) {
    Back() = draw_test::BackEnd{};
    RXI_fbf_init();
    PLAT_env_set("RX_ENV_FBF_RESOLUTION", c.value);
    RX_FBF *f = nullptr;
    EXPECT_EQ(RX_fbf_create(&f), 0) << c.value;
    int w = 0, h = 0;
    RX_fbf_inq_resolution(f, &w, &h);
    EXPECT_EQ(w, c.w) << c.value;
    EXPECT_EQ(h, c.h) << c.value;
    RXI_fbf_free_all();
  }
  PLAT_env_set("RX_ENV_FBF_RESOLUTION", nullptr);
}

TEST_F(DrawTest, BadHandlesAreRefusedWithClearedOutputs) {
  int w = 5, h = 5;
  EXPECT_EQ(RX_fbf_inq_resolution(reinterpret_cast<RX_FBF *>(chn), &w, &h), -1);
  EXPECT_EQ(w, 0);
  RX_CAM *c = cam;
  EXPECT_EQ(RX_chn_inq_camera(reinterpret_cast<RX_CHN *>(cam), &c), -1);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(RX_chn_set_camera(chn, reinterpret_cast<RX_CAM *>(chn)), -1);
  int x0 = 1, x1 = 1, y0 = 1, y1 = 1;
  EXPECT_EQ(RX_chn_inq_viewport_pixels(nullptr, &x0, &x1, &y0, &y1), -1);
  EXPECT_EQ(x1, 639);
  EXPECT_EQ(y1, 479);
  // A camera freed behind the channel's back is an absent camera.
  RXI_cam_free(cam);
  EXPECT_EQ(RX_chn_inq_camera(chn, &c), 0);
  EXPECT_EQ(c, nullptr);
  Frame();
}

TEST_F(DrawTest, ChannelRectanglesInTheFrameBuffer) {
  RX_CHN *child = nullptr;
  RX_chn_create(&child);
  const float quarter[4] = {0, 1, 0, 1};
  RX_chn_set_viewport(child, quarter);
  ASSERT_EQ(RX_chn_attach_child(chn, child), 0);
  int x0, x1, y0, y1;
  RX_chn_inq_window_rect(child, &x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 320);
  EXPECT_EQ(x1, 639);
  EXPECT_EQ(y0, 240);
  EXPECT_EQ(y1, 479);
  // Pixels in, the same rectangle out within a pixel.
  RX_chn_set_viewport_pixels(child, 17, 33, 101, 57);
  float vp[4];
  RX_chn_inq_viewport(child, vp);
  RX_chn_set_viewport(child, vp);
  RX_chn_inq_window_rect(child, &x0, &x1, &y0, &y1);
  EXPECT_NEAR(x0, 17, 1);
  EXPECT_NEAR(x1, 117, 1);
  EXPECT_NEAR(y0, 33, 1);
  EXPECT_NEAR(y1, 89, 1);
  int count = 0;
  RX_chn_set_viewport_pixels(child, 0, 0, 10, 10);
  RX_chn_inq_clear_count(child, &count);
  EXPECT_GE(count, 4);
  // A child cannot be attached twice, nor to itself or a descendant.
  EXPECT_EQ(RX_chn_attach_child(chn, child), -1);
  EXPECT_EQ(RX_chn_attach_child(child, chn), -1);
  EXPECT_EQ(RX_fbf_attach_channel(fbf, child), -1);
}

TEST_F(DrawTest, FarClipStepAndFieldOfView) {
  RX_chn_set_far_clip(chn, 10000.0f);
  EXPECT_FLOAT_EQ(chn->far_step, 128.0f);
  float h = 0, v = 0;
  ASSERT_EQ(RX_chn_inq_field_of_view(chn, &h, &v), 0);
  // A wide channel: the camera's angle spans the narrower (vertical) side.
  EXPECT_NEAR(v, 0.6632251f, 1e-5f);
  EXPECT_NEAR(std::tan(h / 2), std::tan(v / 2) * 640.0f / 480.0f, 1e-5f);
  RX_chn_set_fov_axis_mode(chn, 2);
  RX_chn_inq_field_of_view(chn, &h, &v);
  EXPECT_NEAR(h, 0.6632251f, 1e-5f);
  RX_cam_set_projection_kind(cam, RX_CAM_ORTHOGRAPHIC);
  EXPECT_EQ(RX_chn_inq_field_of_view(chn, &h, &v), -1);
  EXPECT_EQ(h, 0.0f);
}

TEST_F(DrawTest, ViewportScissorAndClearFollowTheChannel) {
  const float right_half[4] = {0, 1, -1, 1};
  RX_chn_set_viewport(chn, right_half);
  const float grey[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  RX_chn_set_clear_color(chn, grey);
  PRL_rec_clear();
  Frame();
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ(vp[0], 320);
  EXPECT_EQ(vp[1], 0);
  EXPECT_EQ(vp[2], 320);
  EXPECT_EQ(vp[3], 480);
  GLint sc[4];
  glGetIntegerv(GL_SCISSOR_BOX, sc);
  EXPECT_EQ(sc[0], 320);
  EXPECT_EQ(sc[2], 320);
  EXPECT_EQ(CountLog("clear_color 0.25 0.5 0.75"), 1);
  EXPECT_EQ(CountLog("clear color=1 depth=1"), 1);
  EXPECT_EQ(Back().swaps, 1);
  ASSERT_FALSE(Back().set_unit.empty());
  EXPECT_EQ(Back().set_unit.back(), 0);
}

TEST_F(DrawTest, ClearModeZeroClearsOnlyWhileTheCountLasts) {
  RX_chn_set_clear_mode(chn, 0);
  RX_chn_set_clear_count(chn, 2);
  PRL_rec_clear();
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_EQ(CountLog("clear color=1"), 2);
  RX_chn_set_clear_mode(chn, 3);
  PRL_rec_clear();
  Frame();
  EXPECT_EQ(CountLog("clear color=0 depth=1"), 1);
}

TEST_F(DrawTest, PerspectiveAndOrthographicProjections) {
  RX_chn_set_near_clip(chn, 1.0f);
  RX_chn_set_far_clip(chn, 1000.0f);
  RX_cam_set_field_of_view(cam, 1.0f);
  float p[16];
  RX_chn_inq_projection_matrix(chn, 0, p);
  float ty = std::tan(0.6632251f / 2) * std::tan(0.5f) / std::tan(0.6632251f / 2);
  float tx = ty * 640.0f / 480.0f;
  const float expect[16] = {1 / tx, 0, 0, 0, 0, 1 / ty, 0, 0, 0, 0, -1001.0f / 999.0f, -1,
                            0, 0, -2000.0f / 999.0f, 0};
  ExpectMatrixNear(p, expect);
  // The pass loads it into GL.
  Frame();
  float gl[16];
  glGetFloatv(GL_PROJECTION_MATRIX, gl);
  // No instance asked for a view: the projection is loaded only on demand.
  RX_OBI *o = Triangle("T", 0, 0, -10);
  RX_scn_add_object(scn, o);
  Frame();
  glGetFloatv(GL_PROJECTION_MATRIX, gl);
  ExpectMatrixNear(gl, expect);
  // The near and far planes come back out of the matrix.
  const float *planes = chn_inq_projection(chn, 0);
  ASSERT_NE(planes, nullptr);
  EXPECT_NEAR(planes[3], 1.0f, 1e-3f);
  EXPECT_NEAR(planes[7], -1000.0f, 0.5f);

  RX_cam_set_field_of_view(cam, 0.6632251f);
  RX_cam_set_projection_kind(cam, RX_CAM_ORTHOGRAPHIC);
  RX_cam_set_ortho_size(cam, 10.0f);
  RX_chn_inq_projection_matrix(chn, 0, p);
  EXPECT_NEAR(p[5], 0.1f, 1e-6f);
  EXPECT_NEAR(p[0], 0.1f / (640.0f / 480.0f), 1e-6f);
  EXPECT_NEAR(p[10], -2.0f / 999.0f, 1e-6f);
  EXPECT_NEAR(p[14], -1001.0f / 999.0f, 1e-5f);
  EXPECT_EQ(p[11], 0.0f);
  planes = chn_inq_projection(chn, 0);
  EXPECT_NEAR(planes[3], 1.0f, 1e-3f);
  EXPECT_NEAR(planes[7], -1000.0f, 0.5f);
}

TEST_F(DrawTest, ViewMatrixFollowsTheCameraAndItsInstance) {
  const float pos[3] = {3, 4, 5};
  const float rot[3] = {0, 0.5f, 0};
  RX_cam_set_item(cam, 0, pos, rot);
  float v[16], place[16], inv[16];
  RX_chn_inq_view_matrix(chn, 0, v);
  RXI_mat_from_euler_position(rot, pos, place);
  RXP_mat_invert(place, inv);
  ExpectMatrixNear(v, inv);
  // The camera's origin lands on the eye.
  float eye[3];
  RX_vec_mul_mat34(pos, v, eye);
  EXPECT_NEAR(eye[0], 0, 1e-5);
  EXPECT_NEAR(eye[2], 0, 1e-5);

  // A second item is relative to the first.
  RX_cam_add_item(cam);
  const float fwd[3] = {0, 0, -2};
  RX_cam_set_item_position(cam, RX_CAM_LAST_ITEM, fwd);
  float at[3], ang[3];
  ASSERT_EQ(RX_cam_inq_item(cam, 1, at, ang), 0);
  EXPECT_NEAR(at[0], 3 - 2 * std::sin(0.5f), 1e-4);
  EXPECT_NEAR(at[2], 5 - 2 * std::cos(0.5f), 1e-4);
  EXPECT_NEAR(ang[1], 0.5f, 1e-5);
  EXPECT_EQ(RX_cam_inq_item(cam, 2, at, ang), -1);

  // Attached to an instance, the first item takes its world placement.
  RX_OBI *o = Triangle("CARRIER", 10, 0, 0);
  RX_cam_attach(cam, o);
  RXI_cam_frame();
  RX_chn_inq_view_matrix(chn, 0, v);
  const float origin[3] = {10, 0, -2};
  RX_vec_mul_mat34(origin, v, eye);
  EXPECT_NEAR(eye[0], 0, 1e-4);
  EXPECT_NEAR(eye[1], 0, 1e-4);
  EXPECT_NEAR(eye[2], 0, 1e-4);
  // The instance goes away: the camera stays where it was, without error.
  RX_obi_free(o);
  RXI_cam_frame();
  float v2[16];
  RX_chn_inq_view_matrix(chn, 0, v2);
  ExpectMatrixNear(v2, v);
  // View 1 has no camera placement.
  RX_chn_inq_view_matrix(chn, 1, v);
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrixNear(v, id);
}

TEST_F(DrawTest, CallbacksRunInOrder) {
  RX_chn_set_name(chn, "top");
  RX_CHN *child = nullptr;
  RX_chn_create(&child);
  RX_chn_set_name(child, "child");
  const float half[4] = {-1, 0, -1, 1};
  RX_chn_set_viewport(child, half);
  RX_chn_attach_child(chn, child);
  static char pre[] = "pre", post[] = "post", top[] = "top", update[] = "update";
  RX_chn_set_callback(chn, RX_CHN_CB_PRE, ChannelEvent, pre, 1);
  RX_chn_set_callback(chn, RX_CHN_CB_POST, ChannelEvent, post, 1);
  RX_chn_set_callback(chn, RX_CHN_CB_TOP, ChannelEvent, top, 1);
  RX_chn_set_callback(child, RX_CHN_CB_PRE, ChannelEvent, pre, 1);
  RX_chn_set_callback(child, RX_CHN_CB_TOP, ChannelEvent, top, 1);
  RX_chn_set_callback(child, RX_CHN_CB_UPDATE, ChannelEvent, update, 1);
  RX_OBI *o = Triangle("obj", 0, 0, -10);
  RX_obi_set_post_draw_callback(o, RecordDraw);
  RX_scn_add_object(scn, o);
  RXI_chn_frame_callbacks();
  Frame();
  // The child owns no window, so its top callback does not run.
  const std::vector<std::string> expect = {"update child", "pre top",  "draw obj",
                                           "pre child",    "post top", "top top"};
  EXPECT_EQ(Events(), expect);
  // A channel with state 0 draws nothing, not even its children.
  Events().clear();
  RX_chn_set_state(chn, 0);
  Frame();
  EXPECT_TRUE(Events().empty());
  // Without a scene the channel still clears and calls back.
  RX_chn_set_state(chn, 1);
  RX_chn_set_scene(chn, nullptr);
  Events().clear();
  PRL_rec_clear();
  Frame();
  EXPECT_EQ(Events().size(), 4u);
  EXPECT_GE(CountLog("clear color=1"), 1);
}

TEST_F(DrawTest, NoSwapWhenTheSwapFlagIsOff) {
  RX_chn_set_swap_state(0);
  Frame();
  EXPECT_EQ(Back().swaps, 0);
  RX_chn_set_swap_state(1);
  Frame();
  EXPECT_EQ(Back().swaps, 1);
}

TEST_F(DrawTest, SceneOrderAndDeferredDrawing) {
  struct Row {
    const char *name;
    int cls, rank, deferred;
  };
  const Row rows[] = {{"late", 2, 0, 0}, {"glass", 0, 0, 1}, {"b1", 1, 1, 0},
                      {"a", 1, 0, 0},    {"b2", 1, 1, 0},    {"first", 0, 0, 0}};
  for (const Row &r : rows) {
    RX_OBI *o = Triangle(r.name, 0, 0, -10);
    RX_obi_set_sort_class(o, r.cls);
    RX_obi_set_sort_rank(o, r.rank);
    o->deferred = r.deferred;
    RX_obi_set_draw_callback(o, RecordPre);
    RX_scn_add_object(scn, o);
  }
  Frame();
  // Sorted by class then rank, equal keys in insertion order; the deferred
  // instance after every other, whatever its place.
  const std::vector<std::string> expect = {"geometry first", "geometry a",    "geometry b1",
                                           "geometry b2",    "geometry late", "geometry glass"};
  EXPECT_EQ(Events(), expect);
  // The draw records executed and the instances visited are counted.
  RX_DrawStats st;
  RX_sys_inq_draw_stats(&st);
  EXPECT_EQ(st.count[5], 6);
  EXPECT_EQ(st.count[12], 6);
}

TEST_F(DrawTest, DeferredParentCallbackRunsAfterItsSubtree) {
  RX_OBI *parent = Triangle("parent", 0, 0, -10);
  RX_OBI *kid = Triangle("kid", 0, 0, 0);
  RX_obi_attach_child(parent, kid);
  parent->deferred = 1;
  kid->deferred = 1;
  RX_obi_set_draw_callback(parent, RecordPre);
  RX_obi_set_post_draw_callback(parent, RecordDraw);
  RX_obi_set_draw_callback(kid, RecordPre);
  RX_OBI *solid = Triangle("solid", 0, 0, -10);
  RX_obi_set_draw_callback(solid, RecordPre);
  RX_scn_add_object(scn, parent);
  RX_scn_add_object(scn, solid);
  Frame();
  const std::vector<std::string> expect = {"geometry solid", "geometry parent", "geometry kid",
                                           "draw parent"};
  EXPECT_EQ(Events(), expect);
}

TEST_F(DrawTest, LevelOfDetailPicksTheChildForTheDistance) {
  RX_OBI *group = Triangle("group", 0, 0, 0);
  const char *names[3] = {"near", "mid", "far"};
  const float ranges[3][2] = {{0, 20}, {20, 100}, {100, 1000}};
  for (int i = 0; i < 3; i++) {
    RX_OBI *k = Triangle(names[i], 0, 0, 0);
    k->lod_state = 1;
    k->lod_near = ranges[i][0];
    k->lod_far = ranges[i][1];
    RX_obi_set_draw_callback(k, RecordPre);
    RX_obi_attach_child(group, k);
  }
  RX_obi_set_bound_state(group, RX_BOUND_UNBOUNDED);
  RX_scn_add_object(scn, group);
  // The camera's default lens is the reference lens: distance is unscaled.
  const float distances[] = {10, 50, 500, 5000};
  const char *expect[] = {"geometry near", "geometry mid", "geometry far", nullptr};
  for (int i = 0; i < 4; i++) {
    RX_obi_set_position(group, 0, 0, -distances[i]);
    Events().clear();
    Frame();
    if (expect[i]) {
      ASSERT_EQ(Events().size(), 1u) << distances[i];
      EXPECT_EQ(Events()[0], expect[i]);
    } else {
      EXPECT_TRUE(Events().empty());
    }
  }
}

TEST_F(DrawTest, CullingAndTheClipperSwitch) {
  RX_OBI *inside = Triangle("inside", 0, 0, -10);
  RX_OBI *straddle = Triangle("straddle", 4.5f, 0, -10);
  RX_OBI *behind = Triangle("behind", 0, 0, 10);
  for (RX_OBI *o : {inside, straddle, behind}) {
    RX_obi_set_draw_callback(o, RecordPre);
    RX_scn_add_object(scn, o);
  }
  PRL_rec_clear();
  Frame();
  const std::vector<std::string> expect = {"geometry inside", "geometry straddle"};
  EXPECT_EQ(Events(), expect);
  // Off for the inside triangle, on again for the straddling one.
  EXPECT_EQ(Back().clip_calls, (std::vector<int>{0, 1}));
  const auto &blocks = PRL_rec_blocks();
  // The core marks a switched-off clipper with 1 in its context.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].clip_state, 1);
  EXPECT_EQ(blocks[1].clip_state, 0);
  // Only the inside one: the clipper is switched on again after the scene.
  Back().clip_calls.clear();
  RX_obi_set_state(straddle, 0);
  Frame();
  EXPECT_EQ(Back().clip_calls, (std::vector<int>{0, 1}));
  // The draw extent covers the inside triangle around the centre.
  float x0, x1, y0, y1;
  RX_chn_inq_draw_extent(chn, &x0, &x1, &y0, &y1);
  EXPECT_LT(x0, 0.0f);
  EXPECT_GT(x1, 0.0f);
  EXPECT_GT(x0, -0.5f);
}

// Whole instances before the near plane or beyond the far one are culled,
// under a perspective and an orthographic camera alike; each lies well
// inside the side planes, so only the near and far tests can drop it.
TEST_F(DrawTest, NearAndFarPlanesCullWholeInstances) {
  struct Case {
    int kind;
    float z;
    bool drawn;
  } cases[] = {
      {RX_CAM_PERSPECTIVE, -10, true},     {RX_CAM_PERSPECTIVE, -0.5f, false},
      {RX_CAM_PERSPECTIVE, -995, true},    {RX_CAM_PERSPECTIVE, -1005, false},
      {RX_CAM_ORTHOGRAPHIC, -10, true},    {RX_CAM_ORTHOGRAPHIC, -0.5f, false},
      {RX_CAM_ORTHOGRAPHIC, 5, false},     {RX_CAM_ORTHOGRAPHIC, -995, true},
      {RX_CAM_ORTHOGRAPHIC, -1005, false},
  };
  RX_chn_set_near_clip(chn, 2.0f);
  RX_chn_set_far_clip(chn, 1000.0f);
  RX_cam_set_ortho_size(cam, 10.0f);
  // Small enough to stay inside the side planes just beyond the near one.
  RX_OBI *o = draw_test::Triangle("probe", 0, 0, -10);
  RX_obi_set_scale(o, 0.1f, 0.1f, 0.1f);
  RX_obi_set_draw_callback(o, RecordPre);
  RX_scn_add_object(scn, o);
  for (const Case &c : cases) {
    RX_cam_set_projection_kind(cam, c.kind);
    RX_obi_set_position(o, 0, 0, c.z);
    Events().clear();
    Frame();
    EXPECT_EQ(Events().size(), c.drawn ? 1u : 0u) << "kind " << c.kind << " at z " << c.z;
  }
}

// Under load the adaptive level of detail narrows an instance's range by at
// most a fifth a frame, and never below its floor.
TEST_F(DrawTest, AdaptiveLevelOfDetailStepsAtMostAFifth) {
  RX_OBI *o = draw_test::Triangle("adaptive", 0, 0, -70);
  o->lod_state = 1;
  o->lod_near = 0;
  o->lod_far = 100;
  o->lod_adapt = 1;
  o->lod_adapt_rate = 1.0f;
  o->lod_adapt_min = 0.3f;
  RX_obi_set_bound_state(o, RX_BOUND_UNBOUNDED);
  RX_obi_set_draw_callback(o, RecordPre);
  RX_scn_add_object(scn, o);
  AppCallbackRecord *sys = RXI_sys_record();
  RX_sys_set_load_management(1);
  RX_sys_set_lod_load_state(1);
  RX_sys_set_lod_load_scale(1.0f);
  sys->load_factor = -3.0f;  // far over budget: a step of -3, held to -0.2
  const float factors[] = {0.8f, 0.6f, 0.4f, 0.3f, 0.3f};
  const bool drawn[] = {true, false, false, false, false};  // 70 against 80, 60, 40, 30, 30
  for (int i = 0; i < 5; i++) {
    Events().clear();
    Frame();
    EXPECT_NEAR(o->lod_adapt_factor, factors[i], 1e-5f) << "frame " << i;
    EXPECT_EQ(Events().size(), drawn[i] ? 1u : 0u) << "frame " << i;
  }
  sys->load_factor = 3.0f;  // far under budget: back up by a fifth a frame
  Frame();
  EXPECT_NEAR(o->lod_adapt_factor, 0.5f, 1e-5f);
  for (int i = 0; i < 5; i++) Frame();
  EXPECT_FLOAT_EQ(o->lod_adapt_factor, 1.0f);
  RX_sys_set_lod_load_state(0);
  RX_sys_set_load_management(0);
  sys->load_factor = 0.0f;
}

TEST_F(DrawTest, WithoutTheClipperEntryTheClipperIsLeftAlone) {
  draw_test::InstallClipper(false);
  RX_OBI *o = Triangle("inside", 0, 0, -10);
  RX_scn_add_object(scn, o);
  Frame();
  EXPECT_TRUE(Back().clip_calls.empty());
}

TEST_F(DrawTest, AlphaStateFollowsTheValue) {
  struct Case {
    float value;
    const char *func;
  };
  const Case cases[] = {{0.0f, "alpha_func 0x205 0"},     // GL_NOTEQUAL
                        {1.0f, "alpha_func 0x206 1"},     // GL_GEQUAL
                        {0.5f, "alpha_func 0x204 0.5"}};  // GL_GREATER
  RX_OBI *o = Triangle("alpha", 0, 0, -10);
  RX_obi_set_alpha_state(o, 1);
  o->alpha_method = 2;
  RX_scn_add_object(scn, o);
  for (const Case &c : cases) {
    o->alpha_value = c.value;
    PRL_rec_clear();
    Frame();
    EXPECT_EQ(CountLog(c.func), 1) << c.value;
    // Switched off again after the scene.
    GLboolean on = GL_TRUE;
    glGetBooleanv(GL_ALPHA_TEST, &on);
    EXPECT_FALSE(on);
  }
  o->alpha_method = 0;  // test and blend
  PRL_rec_clear();
  Frame();
  EXPECT_EQ(CountLog("blend_func 0x302 0x303"), 1);
  GLboolean blend = GL_TRUE;
  glGetBooleanv(GL_BLEND, &blend);
  EXPECT_FALSE(blend);
}

TEST_F(DrawTest, SwitchMaskSelectsChildren) {
  RX_OBI *sw = Triangle("switch", 0, 0, -10);
  RX_obi_set_bound_state(sw, RX_BOUND_UNBOUNDED);
  const char *names[3] = {"c0", "c1", "c2"};
  for (const char *n : names) {
    RX_OBI *k = Triangle(n, 0, 0, 0);
    RX_obi_set_draw_callback(k, RecordPre);
    RX_obi_attach_child(sw, k);
  }
  const uint32_t masks[1] = {0x5};
  ASSERT_EQ(RX_obi_set_switch_masks(sw, 1, 1, masks), 0);
  RX_obi_set_switch_mask_index(sw, 0);
  RX_scn_add_object(scn, sw);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"geometry c0", "geometry c2"}));
}

TEST_F(DrawTest, DistanceScalingEnlargesFarObjects) {
  RX_OBI *o = Triangle("scaled", 0, 0, -2000);
  o->fade_state = 1;
  o->fade_range[0] = 100;
  o->fade_range[1] = 1000;
  o->fade_range[2] = 500;
  RX_obi_set_bound_state(o, RX_BOUND_UNBOUNDED);
  RX_scn_add_object(scn, o);
  Frame();
  EXPECT_FLOAT_EQ(o->fade, 4.0f);
  RX_obi_set_position(o, 0, 0, -50);
  Frame();
  EXPECT_FLOAT_EQ(o->fade, 1.0f);
}

TEST_F(DrawTest, MirroringProjectionTurnsTheFrontFace) {
  RX_chn_set_pixel_aspect(chn, -1.0f);
  RX_OBI *o = Triangle("mirror", 0, 0, -10);
  RX_obi_set_bound_state(o, RX_BOUND_UNBOUNDED);
  static GLint seen = 0;
  RX_obi_set_draw_callback(o, [](RX_OBI *, void *) {
    glGetIntegerv(GL_FRONT_FACE, &seen);
    return 0;
  });
  RX_scn_add_object(scn, o);
  Frame();
  EXPECT_EQ(seen, GL_CW);
  GLint after = 0;
  glGetIntegerv(GL_FRONT_FACE, &after);
  EXPECT_EQ(after, GL_CCW);
}

TEST_F(DrawTest, AdaptiveFarClipStepsWithTheLoad) {
  RX_chn_set_far_clip_min(chn, 1000.0f);
  RX_chn_set_far_clip(chn, 2000.0f);  // step 20
  AppCallbackRecord *sys = RXI_sys_record();
  RX_sys_set_load_management(1);
  sys->load_factor = -1.0f;
  Frame();
  EXPECT_FLOAT_EQ(chn->far_current, 2000.0f - 40.0f);
  for (int i = 0; i < 100; i++) Frame();
  EXPECT_FLOAT_EQ(chn->far_current, 1000.0f);
  float f = 0;
  RX_chn_inq_far_clip(chn, &f);
  EXPECT_FLOAT_EQ(f, 1000.0f);
  sys->load_factor = 1.0f;
  for (int i = 0; i < 100; i++) Frame();
  EXPECT_FLOAT_EQ(chn->far_current, 2000.0f);
  RX_sys_set_load_management(0);
  sys->load_factor = 0.0f;
}

TEST_F(DrawTest, LightsAndFogOfTheScene) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  RX_lsr_set_state(l, 1);
  RX_scn_add_light(scn, l);
  RX_Fog *fog = nullptr;
  ASSERT_EQ(RX_fog_create(&fog), 0);
  RX_fog_set_mode(fog, 0);
  RX_fog_set_start(fog, 10.0f);
  RX_fog_set_end(fog, 100.0f);
  RX_fog_set_state(fog, 1);
  const float haze[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  RX_fog_set_color(fog, haze);
  RX_scn_set_fog(scn, fog);
  RX_OBI *o = Triangle("lit", 0, 0, -10);
  static GLboolean fog_on = GL_FALSE, light_on = GL_FALSE;
  RX_obi_set_draw_callback(o, [](RX_OBI *, void *) {
    glGetBooleanv(GL_FOG, &fog_on);
    glGetBooleanv(GL_LIGHT0, &light_on);
    return 0;
  });
  RX_scn_add_object(scn, o);
  PRL_rec_clear();
  Frame();
  EXPECT_TRUE(fog_on);
  int slot = -1;
  RX_lsr_inq_slot(l, &slot);
  EXPECT_EQ(slot, 0);
  EXPECT_TRUE(light_on);
  // The clear takes the fog colour; the fog is off after the scene.
  EXPECT_EQ(CountLog("clear_color 0.5 0.5 0.5"), 1);
  GLboolean after = GL_TRUE;
  glGetBooleanv(GL_FOG, &after);
  EXPECT_FALSE(after);
  // The fog's end shortens the far clip.
  float f = 0;
  RX_chn_inq_far_clip(chn, &f);
  EXPECT_FLOAT_EQ(f, 100.0f);
  // A linear fog starting beyond the far clip maximum draws no fog.
  RX_chn_set_far_clip(chn, 5.0f);
  RX_chn_set_near_clip(chn, 0.1f);
  RX_obi_set_position(o, 0, 0, -3);
  fog_on = GL_TRUE;
  Frame();
  EXPECT_FALSE(fog_on);
}

// Gives a record a new id at the same address: what a light or fog freed to
// the heap looks like once a new one has been made in its memory.
void Reborn(void *record) {
  RXI_rec_unregister(record);
  int id = 0;
  RX_id_next(&id);
  static_cast<RX_RecordHeader *>(record)->id = uint32_t(id);
  RXI_rec_register(record);
}

TEST_F(DrawTest, LightsAndFogFreedSinceTheyWereSetAreNotLoaded) {
  RX_Lsr *l = nullptr;
  ASSERT_EQ(RX_lsr_create(&l), 0);
  RX_lsr_set_state(l, 1);
  RX_scn_add_light(scn, l);
  RX_Fog *fog = nullptr;
  ASSERT_EQ(RX_fog_create(&fog), 0);
  RX_fog_set_mode(fog, 0);
  RX_fog_set_start(fog, 10.0f);
  RX_fog_set_end(fog, 100.0f);
  RX_fog_set_state(fog, 1);
  RX_scn_set_fog(scn, fog);
  RX_OBI *o = Triangle("lit", 0, 0, -10);
  static GLboolean fog_on, light_on;
  RX_obi_set_draw_callback(o, [](RX_OBI *, void *) {
    glGetBooleanv(GL_FOG, &fog_on);
    glGetBooleanv(GL_LIGHT0, &light_on);
    return 0;
  });
  RX_scn_add_object(scn, o);
  Frame();
  ASSERT_TRUE(fog_on);
  ASSERT_TRUE(light_on);
  Reborn(l);
  Reborn(fog);
  Frame();
  EXPECT_FALSE(fog_on);
  EXPECT_FALSE(light_on);
  // The channel's own fog is held the same way.
  ASSERT_EQ(RX_chn_set_fog(chn, fog), 0);
  Frame();
  EXPECT_TRUE(fog_on);
  Reborn(fog);
  Frame();
  EXPECT_FALSE(fog_on);
}

TEST_F(DrawTest, RegionUpdateClearsOnlyWhatWasDrawn) {
  rxp_draw.region_update = 1;
  RX_OBI *o = Triangle("small", 0, 0, -10);
  RX_scn_add_object(scn, o);
  // While the clear count lasts the whole window is cleared.
  PRL_rec_clear();
  Frame();
  auto first = PRL_rec_find("scissor on=1 0 0 640 480");
  EXPECT_FALSE(first.empty());
  for (int i = 0; i < 4; i++) Frame();
  PRL_rec_clear();
  Frame();
  // Then only the union of the last two extents: about the triangle.
  auto lines = PRL_rec_find("scissor on=1");
  ASSERT_GE(lines.size(), 2u);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(sscanf(lines[0].c_str(), "scissor on=1 %d %d %d %d", &x, &y, &w, &h), 4);
  EXPECT_GT(x, 200);
  EXPECT_LT(w, 200);
  EXPECT_GT(y, 100);
  EXPECT_LT(h, 200);
  // And back to the whole window for drawing.
  EXPECT_EQ(lines[1], "scissor on=1 0 0 640 480");
  rxp_draw.region_update = 0;
}
