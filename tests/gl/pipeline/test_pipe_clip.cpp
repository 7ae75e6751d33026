// Work-array sizing, the pass counter and the polygon and segment clipper.

#include <array>

#include "pipe_test_util.h"

namespace {

// Puts clip-space vertices into the work arrays and opens a call over them.
void Load(const std::vector<std::array<float, 4>> &pts, int perspective) {
  // Static, so that a vertex pointer kept from the block stays valid after Load returns. The words
  // are never filled, because the positions go straight into the work array.
  static float words[3 * 16];
  PrimitiveBlock b = {};
  b.type = PRL_BLOCK_FACES;
  b.vertex_count = int32_t(pts.size());
  b.stride = 3;
  b.vertices = words;
  prl_pipe_begin(&prl_pipe, &b, PRL_TEXMODE_NONE, 0);
  prl_pipe.perspective = perspective;
  prl_pipe.znear = 1;
  prl_pipe.zfar = 10;
  prl_pipe.zlow = -1;
  prl_pipe.zhigh = 1;
  for (size_t i = 0; i < pts.size(); i++) {
    PrlXVertex *x = &prl_pipe.xv[i];
    x->x = pts[i][0];
    x->y = pts[i][1];
    x->z = pts[i][2];
    x->w = pts[i][3];
    // Taken last, since it depends on the position just stored and the planes set above.
    x->outcode = prl_pipe_outcode(&prl_pipe, x);
  }
}

}  // namespace

TEST_F(PipeTest, WorkArraysGrowInStepsAndKeepSpareSlots) {
  RXP_prl_enlarge_vertex_count(100);
  EXPECT_EQ(2048, gc->be_work_cap[PRL_WORK_XV]);
  RXP_prl_enlarge_vertex_count(2036);
  EXPECT_EQ(2048, gc->be_work_cap[PRL_WORK_XV]);
  // 2036 vertices and 12 spare slots fill 2048 exactly; one more needs 2049 and so the next step,
  // 4096.
  RXP_prl_enlarge_vertex_count(2037);
  EXPECT_EQ(4096, gc->be_work_cap[PRL_WORK_XV]);
  EXPECT_EQ(4096, gc->be_work_cap[PRL_WORK_DV]);
}

TEST_F(PipeTest, OneVertexBeyondTheRightPlaneMakesAQuadrilateral) {
  // x - w is -1, 1 and -1, so both edges at vertex 1 are cut halfway, at (1, 0) and (1, 0.25);
  // with the two kept corners that makes four.
  Load({{{0, 0, 0, 1}}, {{2, 0, 0, 1}}, {{0, 0.5f, 0, 1}}}, 0);
  int in[3] = {0, 1, 2}, out[PRL_CLIP_LIST], n = 0;
  // Made vertices take slots from first_spare on, which is how the loop below tells them from the
  // loaded ones.
  prl_pipe.next_spare = prl_pipe.first_spare;
  RXP_prl_clipper(PRL_OC_RIGHT, 3, in, &n, out);
  ASSERT_EQ(4, n);
  for (int k = 0; k < n; k++) EXPECT_LE(prl_pipe.xv[out[k]].x, prl_pipe.xv[out[k]].w + 1e-6f);
  // The cut vertices lie on x = w.
  int made = 0;
  for (int k = 0; k < n; k++)
    if (out[k] >= prl_pipe.first_spare) {
      made++;
      EXPECT_FLOAT_EQ(1.0f, prl_pipe.xv[out[k]].x);
    }
  EXPECT_EQ(2, made);
}

TEST_F(PipeTest, TriangleInsideThePlanePassesUnchanged) {
  Load({{{0, 0, 0, 1}}, {{0.5f, 0, 0, 1}}, {{0, 0.5f, 0, 1}}}, 0);
  int in[3] = {0, 1, 2}, out[PRL_CLIP_LIST], n = 0;
  RXP_prl_clipper(PRL_OC_RIGHT, 3, in, &n, out);
  ASSERT_EQ(3, n);
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(1, out[1]);
  EXPECT_EQ(2, out[2]);
}

TEST_F(PipeTest, EdgeParallelToThePlaneKeepsItsOutsideVertex) {
  // Both ends of edge 1-2 have x - w = 1: the denominator is exactly 0.
  Load({{{0, 0, 0, 1}}, {{2, 0, 0, 1}}, {{2, 1, 0, 1}}}, 0);
  int count = 0, out[2];
  prl_pipe.next_spare = prl_pipe.first_spare;
  EXPECT_EQ(1, RXP_prl_create_new_clip_node(PRL_OC_RIGHT, 2, 1, &count, out));
  EXPECT_EQ(0, count);
}

TEST_F(PipeTest, NearPlaneUnderPerspectiveCutsAtTheNearDistance) {
  // The ends lie at w = 0.5 and w = 3 with the near distance at 1, so the cut falls a fifth of the
  // way along.
  Load({{{0, 0, 0, 0.5f}}, {{0, 0, 0, 3}}}, 1);
  prl_pipe.clip_union = prl_pipe.xv[0].outcode | prl_pipe.xv[1].outcode;
  int in[2] = {0, 1}, out[2];
  ASSERT_EQ(1, prl_clip_segment(in, out));
  EXPECT_GE(out[0], prl_pipe.first_spare);
  EXPECT_FLOAT_EQ(1.0f, prl_pipe.xv[out[0]].w);
  EXPECT_EQ(1, out[1]);
}

TEST_F(PipeTest, SegmentWhollyOutsideAPlaneIsDropped) {
  Load({{{2, 0, 0, 1}}, {{3, 0, 0, 1}}}, 0);
  int in[2] = {0, 1}, out[2];
  EXPECT_EQ(0, RXP_prl_line_clipper(PRL_OC_RIGHT, in, out));
}

TEST_F(PipeTest, PassCounterWrapClearsTheStamps) {
  RXP_prl_enlarge_vertex_count(10);
  PrlXVertex *xv = (PrlXVertex *)gc->be_work[PRL_WORK_XV];
  // Two steps from here a 16-bit counter would reach 0. It goes to 1 instead and the stamps are
  // cleared, or a vertex stamped 1 in the earlier round would pass as done in the new pass 1.
  prl_pass_counter = 0xFFFE;
  uint16_t last = prl_pipe_next_pass();
  EXPECT_EQ(0xFFFF, last);
  xv[3].st_xform = xv[3].st_color = xv[3].st_proj = 1;  // stale stamp from long ago
  uint16_t next = prl_pipe_next_pass();
  EXPECT_EQ(1, next);
  EXPECT_EQ(0, xv[3].st_xform);
  EXPECT_EQ(0, xv[3].st_color);
  EXPECT_EQ(0, xv[3].st_proj);
}

TEST_F(PipeTest, TransformedVertexIsReusedWithinOnePassOnly) {
  // A full vertex wrapped after 65,536 passes must still be transformed again.
  Ortho();
  Tri(0, -0.5f, -0.5f, 0.5f, -0.5f, 0, 0.5f);
  ASSERT_EQ(1u, Draws());
  float sx = PRL_rec_d3d_draws()[0].vertices[0].sx;
  PRL_rec_d3d_clear();
  prl_pass_counter = 0xFFFF;
  glTranslatef(0.25f, 0, 0);
  Tri(0, -0.5f, -0.5f, 0.5f, -0.5f, 0, 0.5f);
  ASSERT_EQ(1u, Draws());
  // 0.25 clip units are 8 pixels in a 64-pixel view; a reused stale position would leave sx
  // unchanged.
  EXPECT_FLOAT_EQ(sx + 8.0f, PRL_rec_d3d_draws()[0].vertices[0].sx);
}
