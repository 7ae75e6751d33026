// The steps the viewing layer is built from, each called on its own and
// seen at work inside its caller: the GL defaults a window owner starts
// from, the view-volume planes of a view index, and the three steps of a
// scene draw (walk, deferred records, state put back).

#include <cstring>

#include "draw_test_support.h"

using draw_test::Events;
using draw_test::Triangle;

namespace {

struct GlDefaults {
  GLint matrix_mode, shade, depth_func, cull_face;
  GLboolean lighting, cull, depth_test;
  GLint polygon_mode[2];
};

GlDefaults ReadDefaults() {
  GlDefaults d{};
  glGetIntegerv(GL_MATRIX_MODE, &d.matrix_mode);
  glGetIntegerv(GL_SHADE_MODEL, &d.shade);
  glGetIntegerv(GL_DEPTH_FUNC, &d.depth_func);
  glGetIntegerv(GL_CULL_FACE_MODE, &d.cull_face);
  glGetBooleanv(GL_LIGHTING, &d.lighting);
  glGetBooleanv(GL_CULL_FACE, &d.cull);
  glGetBooleanv(GL_DEPTH_TEST, &d.depth_test);
  glGetIntegerv(GL_POLYGON_MODE, d.polygon_mode);
  return d;
}

// GL state none of the defaults has.
void Scramble() {
  glMatrixMode(GL_PROJECTION);
  glShadeModel(GL_FLAT);
  glDepthFunc(GL_ALWAYS);
  glCullFace(GL_FRONT);
  glEnable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
}

void ExpectDefaults(const GlDefaults &d) {
  EXPECT_EQ(d.matrix_mode, GL_MODELVIEW);
  EXPECT_EQ(d.shade, GL_SMOOTH);
  EXPECT_EQ(d.depth_func, GL_LEQUAL);
  EXPECT_EQ(d.cull_face, GL_BACK);
  EXPECT_FALSE(d.lighting);
  EXPECT_TRUE(d.cull);
  EXPECT_TRUE(d.depth_test);
  EXPECT_EQ(d.polygon_mode[0], GL_FILL);
}

int RecordPre(RX_OBI *o, void *) {
  char name[RX_NAME_SIZE];
  RX_obi_inq_name(o, name);
  Events().push_back(std::string("geometry ") + name);
  return 0;
}

bool Blending() {
  GLboolean on = GL_FALSE;
  glGetBooleanv(GL_BLEND, &on);
  return on == GL_TRUE;
}

// Runs the three steps of a scene draw one by one from the channel's
// pre-draw callback (where the channel is the one being drawn), noting what
// each has done.
RX_SCN *g_steps_scene = nullptr;
int StepByStep(RX_CHN *, void *) {
  EXPECT_EQ(draw_walk_instances(g_steps_scene), 0);
  Events().push_back(std::string("walked, blending ") + (Blending() ? "on" : "off"));
  EXPECT_EQ(draw_flush_deferred(), 0);
  Events().push_back(std::string("flushed, blending ") + (Blending() ? "on" : "off"));
  EXPECT_EQ(draw_end_frame(), 0);
  Events().push_back(std::string("ended, blending ") + (Blending() ? "on" : "off"));
  return 0;
}

}  // namespace

// Attaching a channel to a frame buffer configures its window with the GL
// defaults, which are what RXI_chn_gl_defaults sets on its own.
TEST_F(DrawTest, AttachingAChannelSetsTheGlDefaults) {
  Scramble();
  ASSERT_EQ(RXI_chn_gl_defaults(chn), 0);
  ExpectDefaults(ReadDefaults());
  EXPECT_EQ(RXI_chn_gl_defaults(nullptr), -1);
  EXPECT_EQ(RXI_chn_gl_defaults(reinterpret_cast<RX_CHN *>(cam)), -1);

  RX_CHN *second = nullptr;
  ASSERT_EQ(RX_chn_create(&second), 0);
  Scramble();
  ASSERT_EQ(RX_fbf_attach_channel(fbf, second), 0);
  ExpectDefaults(ReadDefaults());
  // Configuring the window again (as a frame buffer does when a channel is
  // re-attached) sets them again.
  Scramble();
  ASSERT_EQ(RXI_chn_attach_window(second, fbf), 0);
  ExpectDefaults(ReadDefaults());
}

// The view-volume planes of a view index: computed by
// chn_compute_projection, which chn_inq_projection calls when they are
// stale.
TEST_F(DrawTest, ProjectionPlanesAreComputedWhenStale) {
  RX_chn_set_near_clip(chn, 2.0f);
  RX_chn_set_far_clip(chn, 500.0f);
  const float *planes = chn_inq_projection(chn, 0);
  ASSERT_NE(planes, nullptr);
  EXPECT_NEAR(planes[3], 2.0f, 1e-3f);
  EXPECT_NEAR(planes[7], -500.0f, 0.5f);
  // Stale planes are not read back: they are recomputed first.
  chn->planes_valid[0] = 0;
  chn->views[0].planes[3] = 99.0f;
  planes = chn_inq_projection(chn, 0);
  EXPECT_EQ(chn->planes_valid[0], 1);
  EXPECT_NEAR(planes[3], 2.0f, 1e-3f);
  // Valid planes are taken as they are.
  chn->views[0].planes[3] = 99.0f;
  EXPECT_EQ(chn_inq_projection(chn, 0)[3], 99.0f);
  // Computing them directly gives the same planes.
  float before[24];
  chn->planes_valid[0] = 0;
  memcpy(before, chn_inq_projection(chn, 0), sizeof before);
  memset(chn->views[0].planes, 0, sizeof before);
  chn->planes_valid[0] = 0;
  ASSERT_EQ(chn_compute_projection(chn, 0), 0);
  EXPECT_EQ(chn->planes_valid[0], 1);
  EXPECT_EQ(memcmp(chn->views[0].planes, before, sizeof before), 0);
  // Left and right planes have unit normals.
  for (int i = 2; i < 6; i++) {
    const float *p = chn->views[0].planes + 4 * i;
    EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-5f) << i;
  }
  EXPECT_EQ(chn_compute_projection(chn, 10), -1);
  EXPECT_EQ(chn_compute_projection(chn, -1), -1);
  EXPECT_EQ(chn_compute_projection(nullptr, 0), -1);
}

// A scene draw is the walk (non-deferred instances drawn, deferred ones
// queued), the deferred records, then the alpha state put back: the same
// order whether draw_scene_list runs them or they run one by one.
TEST_F(DrawTest, SceneDrawIsWalkThenDeferredThenEnd) {
  RX_OBI *solid = Triangle("solid", 0, 0, -10);
  RX_OBI *glass = Triangle("glass", 0, 0, -10);
  glass->deferred = 1;
  RX_obi_set_alpha_state(glass, 1);
  glass->alpha_method = 3;  // blend
  for (RX_OBI *o : {glass, solid}) {
    RX_obi_set_draw_callback(o, RecordPre);
    RX_scn_add_object(scn, o);
  }
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"geometry solid", "geometry glass"}));
  EXPECT_FALSE(Blending());

  // The same scene, its steps run one at a time.
  Events().clear();
  g_steps_scene = scn;
  RX_chn_set_scene(chn, nullptr);
  RX_chn_set_callback(chn, RX_CHN_CB_PRE, StepByStep, nullptr, 1);
  Frame();
  const std::vector<std::string> expect = {"geometry solid", "walked, blending off",
                                           "geometry glass", "flushed, blending on",
                                           "ended, blending off"};
  EXPECT_EQ(Events(), expect);
  // Outside a channel draw there is nothing to walk.
  EXPECT_EQ(draw_walk_instances(scn), -1);
  RX_chn_set_callback(chn, RX_CHN_CB_PRE, nullptr, nullptr, 1);
  g_steps_scene = nullptr;
}

// Each instance is tested against the view volume with its own matrix in
// front of its parent's view-projection, which draw_instance hands down
// with the parent placement: a child is seen where its parents put it.
TEST_F(DrawTest, ChildrenAreCulledWhereTheirParentsPutThem) {
  RX_OBI *p = Triangle("P", 0, 0, -30);
  RX_obi_set_bound_state(p, RX_BOUND_UNBOUNDED);
  RX_OBI *a = Triangle("A", 0, 0, 25);   // at z -5: in view
  RX_OBI *b = Triangle("B", 0, 0, 35);   // at z +5: behind the eye
  RX_OBI *g = Triangle("G", 0, 0, -10);  // under A, at z -15: in view
  RX_OBI *h = Triangle("H", 20, 0, 0);   // under A, at x 20, z -5: far off to the right
  RX_obi_attach_child(p, a);
  RX_obi_attach_child(p, b);
  RX_obi_attach_child(a, g);
  RX_obi_attach_child(a, h);
  for (RX_OBI *o : {p, a, b, g, h}) RX_obi_set_draw_callback(o, RecordPre);
  RX_scn_add_object(scn, p);
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"geometry P", "geometry A", "geometry G"}));
}
