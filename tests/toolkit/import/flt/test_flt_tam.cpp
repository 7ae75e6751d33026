// The mesh builder: corners meeting in shared vertices, attribute sharing,
// primitive limits, and strips that draw the captured triangles.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "flt_public.h"
#include "flt_tam_local.h"
#include "flt_test_support.h"
#include "krv_testing.h"
#include "prl_rec.h"

namespace {

// Each test gets a fresh builder, made after flt_test::Start and freed before flt_test::Stop.
class Tam : public ::testing::Test {
 protected:
  void SetUp() override {
    flt_test::Start();
    tam = tam_create();
  }
  void TearDown() override {
    tam_free(tam);
    flt_test::Stop();
  }
  // Every call is a primitive of its own, so two triangles can join only through corners the
  // builder finds to be equal, not through a common glBegin.
  void Tri(const float *a, const float *b, const float *c) {
    tam_glBegin(tam, GL_TRIANGLES);
    tam_glVertex3fv(tam, a);
    tam_glVertex3fv(tam, b);
    tam_glVertex3fv(tam, c);
    tam_glEnd(tam);
  }
  TAM *tam = nullptr;
};

// A, B, C, D run counter-clockwise round the unit square; E lies beyond B on the line A-B.
const float A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {1, 1, 0}, D[3] = {0, 1, 0},
            E[3] = {2, 0, 0};

TEST_F(Tam, SingleTriangleIsOneIndependentPolygon) {
  Tri(A, B, C);
  EXPECT_EQ(tam_flush_mesh(tam), 0);
  int faces, meshes, indep;
  tam_inq_counts(tam, &faces, &meshes, &indep);
  EXPECT_EQ(faces, 1);
  EXPECT_EQ(meshes, 0);
  EXPECT_EQ(indep, 1);
}

// The first triangle runs along the shared edge from C to A and the second from A to C, as
// neighbours with the same winding do.
TEST_F(Tam, TrianglesSharingAnEdgeMakeOneStrip) {
  Tri(A, B, C);
  Tri(A, C, D);
  tam_flush_mesh(tam);
  int faces, meshes, indep;
  tam_inq_counts(tam, &faces, &meshes, &indep);
  EXPECT_EQ(faces, 2);
  EXPECT_EQ(meshes, 1);
  EXPECT_EQ(indep, 0);
}

// A and C now occur once in red and once in blue. The positions still match, but each triangle
// stays independent: two faces, no strip.
TEST_F(Tam, DifferentAttributesOnTheSharedEdgeStopTheStrip) {
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  tam_glColor4fv(tam, red);
  Tri(A, B, C);
  tam_glColor4fv(tam, blue);
  Tri(A, C, D);
  tam_flush_mesh(tam);
  int faces, meshes, indep;
  tam_inq_counts(tam, &faces, &meshes, &indep);
  EXPECT_EQ(faces, 2);
  EXPECT_EQ(meshes, 0);
  EXPECT_EQ(indep, 2);
}

// The stop dump names both ends of a shared edge whose attribute blocks
// differ, each with its own differences.
TEST_F(Tam, StopDumpNamesBothEndsOfAnEdgeWhoseAttributesDiffer) {
  // The switch takes effect through tam_init_tst_controls, so that is called after setting the
  // variable and again after unsetting it. The clean-up comes before the ASSERTs, so a failure
  // cannot leave tracing on for later tests.
  setenv("TAM_TST_TRACE_STOP_REASONS", "1", 1);
  tam_init_tst_controls();
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  TAM *t = tam_create();
  tam_glColor4fv(t, red);
  tam_glBegin(t, GL_TRIANGLES);
  for (const float *p : {A, B, C}) tam_glVertex3fv(t, p);
  tam_glEnd(t);
  tam_glColor4fv(t, blue);
  tam_glBegin(t, GL_TRIANGLES);
  for (const float *p : {A, C, D}) tam_glVertex3fv(t, p);
  tam_glEnd(t);
  krv_test::CaptureStreams cap(true, true);
  tam_flush_mesh(t);
  cap.Stop();
  tam_free(t);
  unsetenv("TAM_TST_TRACE_STOP_REASONS");
  tam_init_tst_controls();
  const std::string out = cap.Out();
  const size_t stop = out.find("matching edge attributes differ");
  // Red (1, 0, 0, 1) and blue (0, 0, 1, 1) differ in components 0 and 2 only, hence two
  // differences at each end.
  const size_t src = out.find("source vertex: 2 differences found.");
  const size_t dst = out.find("destination vertex: 2 differences found.");
  ASSERT_NE(stop, std::string::npos) << out;
  ASSERT_NE(src, std::string::npos) << out;
  ASSERT_NE(dst, std::string::npos) << out;
  EXPECT_LT(stop, src);
  EXPECT_LT(src, dst);
  // The destination's own colour lines stand between the two summaries.
  const std::string between = out.substr(src, dst - src);
  EXPECT_NE(between.find("dif: color:"), std::string::npos) << out;
  // Component 2 seen from the blue side: 1 in its own block against 0 in the red one.
  EXPECT_NE(between.find("[2] -- prv = 1, new = 0"), std::string::npos) << out;
  EXPECT_EQ(cap.Err().find("Expected differences not found"), std::string::npos) << cap.Err();
}

TEST_F(Tam, QuadIsAStripOfTwo) {
  tam_glBegin(tam, GL_QUADS);
  for (const float *p : {A, B, C, D}) tam_glVertex3fv(tam, p);
  tam_glEnd(tam);
  tam_flush_mesh(tam);
  int faces, meshes;
  tam_inq_counts(tam, &faces, &meshes, nullptr);
  EXPECT_EQ(faces, 2);
  EXPECT_EQ(meshes, 1);
}

TEST_F(Tam, PrimitiveLimits) {
  krv_test::CaptureStreams cap(true, true);
  struct Case {
    unsigned mode;
    int vertices;
    int faces;
  } cases[] = {
      {GL_TRIANGLES, 4, 1},  // the fourth vertex is dropped
      {GL_QUADS, 3, 0},      // nothing kept
      {GL_POLYGON, 5, 2},    // a quadrilateral of the first four
      {GL_TRIANGLES, 2, 0},  // too few
  };
  // The polygon's first four points are the unit square, so dropping E leaves two triangles.
  const float *pts[] = {A, B, C, D, E};
  for (const Case &c : cases) {
    tam_glBegin(tam, c.mode);
    for (int i = 0; i < c.vertices; i++) tam_glVertex3fv(tam, pts[i]);
    tam_glEnd(tam);
    tam_flush_mesh(tam);
    // The builder is reused for every case, so the expected 1, 0, 2, 0 also require that each
    // flush starts its count afresh. Starting at -1 shows up an inquiry that writes nothing.
    int faces = -1;
    tam_inq_counts(tam, &faces, nullptr, nullptr);
    EXPECT_EQ(faces, c.faces) << "mode " << c.mode << " vertices " << c.vertices;
  }
  cap.Stop();
  // Only the five-vertex polygon goes past four.
  EXPECT_NE(cap.Err().find("exceeds maximum of 4"), std::string::npos);
}

TEST_F(Tam, BadHandlesAreRefused) {
  // A zeroed block large enough to be inspected as a handle. It lives on the stack, so tam_free
  // has to refuse it rather than release it.
  int not_a_tam[64] = {};
  TAM *bad = reinterpret_cast<TAM *>(not_a_tam);
  EXPECT_EQ(tam_reset(bad), -1);
  EXPECT_EQ(tam_flush_mesh(bad), -1);
  EXPECT_EQ(tam_free(bad), -1);
  tam_glBegin(bad, GL_TRIANGLES);  // ignored, no crash
}

TEST_F(Tam, StripDrawsTheCapturedTriangles) {
  // A 3x1 row of quads drawn through the GL core: the strip must give the
  // same number of triangles, all facing the same way as the input.
  PRL_rec_clear();
  for (int i = 0; i < 3; i++) {
    // Neighbouring quads share the edge at x = i + 1, and each runs counter-clockwise, GL's
    // default front face.
    float a[3] = {float(i), 0, 0}, b[3] = {float(i + 1), 0, 0}, c[3] = {float(i + 1), 1, 0},
          d[3] = {float(i), 1, 0};
    tam_glBegin(tam, GL_QUADS);
    for (const float *p : {a, b, c, d}) tam_glVertex3fv(tam, p);
    tam_glEnd(tam);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The row covers 0 to 3 by 0 to 1, well inside this window, so clipping cannot change the number
  // of triangles.
  glOrtho(-1, 4, -1, 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_CULL_FACE);  // back faces would vanish
  // The flush draws at once, so the matrices and culling must be set before it.
  tam_flush_mesh(tam);
  int faces = 0;
  tam_inq_counts(tam, &faces, nullptr, nullptr);
  EXPECT_EQ(faces, 6);
  int drawn = 0;
  // Three quads make six triangles. Strips alternate their vertex order, and a triangle emitted
  // the wrong way round would be culled and leave the sum below six.
  for (const PrlRecBlock &b : PRL_rec_blocks()) drawn += int(b.faces.size());
  EXPECT_EQ(drawn, 6);
}

}  // namespace
