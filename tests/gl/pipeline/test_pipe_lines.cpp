// Line and point renderers on the recording device.

#include "pipe_test_util.h"

TEST_F(PipeTest, OddLineCountDrawsWholeSegmentsOnly) {
  Ortho();
  glBegin(GL_LINES);
  for (int i = 0; i < 5; i++) glVertex3f(-0.5f + 0.2f * float(i), 0, 0);
  glEnd();
  ASSERT_EQ(2u, Draws());
  for (const PrlRecDraw &d : PRL_rec_d3d_draws()) {
    EXPECT_EQ(D3DPT_LINELIST, d.prim);
    EXPECT_EQ(2u, d.vertices.size());
    EXPECT_EQ(D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS, d.flags);
  }
}

TEST_F(PipeTest, LineLoopAndStripSegments) {
  Ortho();
  glBegin(GL_LINE_LOOP);
  glVertex3f(0, 0, 0);
  glVertex3f(0.5f, 0, 0);
  glVertex3f(0, 0.5f, 0);
  glEnd();
  EXPECT_EQ(3u, Draws());
  PRL_rec_d3d_clear();
  glBegin(GL_LINE_STRIP);
  glVertex3f(0, 0, 0);
  glEnd();
  EXPECT_EQ(0u, Draws());
}

TEST_F(PipeTest, SegmentOutsideOnePlaneIsSkippedAndNearCrossingIsShortened) {
  Frustum();
  glBegin(GL_LINES);
  glVertex3f(5, 0, -2);
  glVertex3f(6, 0, -3);
  glVertex3f(0, 0, -0.5f);  // in front of the near plane
  glVertex3f(0, 0, -5);
  glEnd();
  ASSERT_EQ(1u, Draws());
  const PrlRecDraw &d = PRL_rec_d3d_draws()[0];
  // The near end is cut at w = 1: depth 0, reciprocal w 1.
  EXPECT_NEAR(0.0f, d.vertices[0].sz, 1e-6);
  EXPECT_NEAR(1.0f, d.vertices[0].rhw, 1e-6);
  EXPECT_FLOAT_EQ(32.0f, d.vertices[0].sx);
  EXPECT_FLOAT_EQ(32.0f, d.vertices[0].sy);
}

TEST_F(PipeTest, LinesAndPointsHaveDefinedFogAndFiniteValues) {
  Ortho();
  glEnable(GL_FOG);
  glBegin(GL_LINES);
  glVertex3f(-0.5f, 0, 0);
  glVertex3f(0.5f, 0, 0);
  glEnd();
  glBegin(GL_POINTS);
  glVertex3f(0, 0, 0);  // depth z = 0: no reciprocal of 0
  glEnd();
  ASSERT_EQ(2u, Draws());
  for (const PrlRecDraw &d : PRL_rec_d3d_draws())
    for (const D3DTLVERTEX &v : d.vertices) {
      EXPECT_EQ(255, v.specular[3]);
      EXPECT_TRUE(Finite(v));
    }
}

// Under an orthographic projection lines and points send the face
// renderer's reciprocal w, 0.5 + 0.48 z (z in clip units), not 1/z, which is
// negative for z < 0 and infinite at 0: every vertex of a face, a line and a
// point at one depth carries the same positive value.
TEST_F(PipeTest, OrthographicLinesAndPointsSendTheFacesReciprocalW) {
  for (float eye_z : {0.9f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.9f}) {
    SCOPED_TRACE(eye_z);
    PRL_rec_d3d_clear();
    Ortho();
    Tri(eye_z, -0.5f, -0.5f, 0.5f, -0.5f, 0, 0.5f);
    glBegin(GL_LINES);
    glVertex3f(-0.5f, -0.5f, eye_z);
    glVertex3f(0.5f, -0.5f, eye_z);
    glEnd();
    glBegin(GL_POINTS);
    glVertex3f(-0.5f, -0.5f, eye_z);
    glEnd();
    ASSERT_EQ(3u, Draws());
    const float want = 0.5f + 0.48f * -eye_z;  // glOrtho(.., -1, 1): clip z = -eye z
    ASSERT_GT(want, 0.0f);
    for (const PrlRecDraw &d : PRL_rec_d3d_draws())
      for (const D3DTLVERTEX &v : d.vertices) {
        EXPECT_FLOAT_EQ(want, v.rhw) << "primitive " << d.prim;
        EXPECT_FLOAT_EQ(want, v.sz) << "primitive " << d.prim;
      }
  }
}

TEST_F(PipeTest, PointOnAFaceHasTheFacesDepth) {
  Frustum();
  Tri(-3, -0.5f, -0.5f, 0.5f, -0.5f, 0, 0.5f);
  glBegin(GL_POINTS);
  glVertex3f(-0.5f, -0.5f, -3);
  glEnd();
  ASSERT_EQ(2u, Draws());
  const D3DTLVERTEX &face = PRL_rec_d3d_draws()[0].vertices[0];
  const D3DTLVERTEX &point = PRL_rec_d3d_draws()[1].vertices[0];
  EXPECT_EQ(D3DPT_POINTLIST, PRL_rec_d3d_draws()[1].prim);
  EXPECT_FLOAT_EQ(face.sz, point.sz);
  EXPECT_FLOAT_EQ(face.sx, point.sx);
  EXPECT_FLOAT_EQ(face.sy, point.sy);
}

TEST_F(PipeTest, PointRejectionWidensWithThePointSize) {
  Ortho();
  // 1.05 in clip units is 1.6 pixels beyond the edge of a 64-pixel view.
  glBegin(GL_POINTS);
  glVertex3f(1.05f, 0, 0);
  glEnd();
  EXPECT_EQ(0u, Draws());
  glPointSize(4);
  glBegin(GL_POINTS);
  glVertex3f(1.05f, 0, 0);
  glEnd();
  EXPECT_EQ(1u, Draws());
  // Points are rejected even with the clip switch off.
  PRL_rec_d3d_clear();
  PrimitiveBlock b = {};
  float v[3] = {3, 0, 0};
  b.type = PRL_BLOCK_POINTS;
  b.vertex_count = 1;
  b.stride = 3;
  b.vertices = v;
  RXI_prl_set_clip_state(0);
  RXI_prl_dl_points(&b);
  EXPECT_EQ(0u, Draws());
}

TEST_F(PipeTest, LinesAreLitOneSided) {
  Ortho();
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const float none[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glNormal3f(0, 0, 1);
  glBegin(GL_LINES);
  glVertex3f(-0.5f, 0, 0);
  glVertex3f(0.5f, 0, 0);
  glEnd();
  ASSERT_EQ(1u, Draws());
  EXPECT_EQ(204, PRL_rec_d3d_draws()[0].vertices[0].color[2]);  // diffuse 0.8
}

// A line or point draw's result is not looked at: a failed one is neither
// reported nor noted, and the primitives after it are still sent.
TEST_F(PipeTest, FailedLineOrPointDrawIsNotExamined) {
  struct Case {
    const char *what;
    GLenum begin, polygon_mode;
    size_t draws;
  };
  const Case cases[] = {
      {"lines", GL_LINES, GL_FILL, 2},
      {"points", GL_POINTS, GL_FILL, 4},
      {"faces as lines", GL_TRIANGLES, GL_LINE, 3},
      {"faces as points", GL_TRIANGLES, GL_POINT, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PRL_rec_d3d_clear();
    prl_d3d_target.last_failure = 0;
    prl_d3d_target.failures = 0;
    Ortho();
    glPolygonMode(GL_FRONT_AND_BACK, c.polygon_mode);
    PRL_rec_d3d_fail_next(-5);
    glBegin(c.begin);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0, 0.5f, 0);
    if (c.begin != GL_TRIANGLES) glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
    EXPECT_EQ(c.draws, Draws());
    EXPECT_TRUE(PRL_rec_d3d_reports().empty());
    EXPECT_EQ(0, prl_d3d_target.last_failure);
    EXPECT_EQ(0u, prl_d3d_target.failures);
  }
}
