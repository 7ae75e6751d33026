// Trails: sampling the followed instance into the ring, the capacity,
// merging, side edges, the distance factor, a followed instance that goes
// away, drawing, copies and freeing.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fx_support.h"
#include "rx_draw_local.h"
#include "rx_trl_local.h"

namespace {

class Trails : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    RX_OBD *d = nullptr;
    RX_obd_create(&d);
    RX_obd_close(d);
    RX_obi_instance(d, &mover);
  }
  // Moves the followed instance and runs the trail pass.
  void MoveTo(float x, float y, float z) {
    RX_obi_set_position(mover, x, y, z);
    Step(0.1);
    RXI_trl_frame();
  }
  static std::vector<float> Xs(RX_OBI *trail) {
    float xyz[3 * 16];
    int n = 0;
    RXU_trl_inq_points(trail, 16, xyz, &n);
    std::vector<float> xs;
    for (int i = 0; i < n; i++) xs.push_back(xyz[i * 3]);
    return xs;
  }
  RX_OBI *mover = nullptr;
};

TEST_F(Trails, RingKeepsTheNewestPointsUpToItsCapacity) {
  RX_OBI *t = nullptr;
  ASSERT_EQ(RXU_trl_create(4, &t), 0);
  ASSERT_EQ(trl_attach(t, mover), 0);
  for (int i = 0; i < 6; i++) MoveTo(float(i), float(i % 2), 0);
  EXPECT_EQ(Xs(t), (std::vector<float>{2, 3, 4, 5}));
  MoveTo(5, 1, 0);  // no move: no point
  EXPECT_EQ(Xs(t).size(), 4u);
  EXPECT_EQ(RXU_trl_create(1, &t), -1);
  EXPECT_EQ(RXU_trl_create(5000, &t), -1);
}

TEST_F(Trails, CollinearSamplesReplaceTheNewestPoint) {
  RX_OBI *t = nullptr;
  RXU_trl_create(8, &t);
  RXU_trl_set_merge(t, 1, 0.01f);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(1, 1, 0);
  MoveTo(2, 0, 0);
  MoveTo(3, 0, 0);  // on the line from (1,1)? no: kept
  MoveTo(4, 0, 0);  // on the line through (2,0) and (3,0): replaces (3,0)
  EXPECT_EQ(Xs(t), (std::vector<float>{0, 1, 2, 4}));
  float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {2, 0, 0}, d[3] = {1, 1, 0};
  EXPECT_EQ(trl_check_spacing(0.01f, c, b, a), 1);
  EXPECT_EQ(trl_check_spacing(0.01f, d, b, a), 0);
}

TEST_F(Trails, SideEdgesAreHalfTheWidthAcrossTheSegment) {
  RX_OBI *t = nullptr;
  RXU_trl_create(4, &t);
  RXU_trl_set_width(t, 1.0f);
  RXU_trl_add_view(t, nullptr);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(2, 0, 0);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  const float *c = r->sides[1].corners;
  const float want[12] = {0, 0, 0.5f, 0, 0, -0.5f, 2, 0, -0.5f, 2, 0, 0.5f};
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(c[i], want[i]) << i;
  // The view (raw positions) carries the same corners.
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(r->views->corners[12 + i], want[i]) << i;
  PRL_rec_clear();
  EXPECT_EQ(RXU_trl_draw(t, nullptr), 0);
  EXPECT_FALSE(PRL_rec_log().empty());
}

// The segment geometry of edge mode 2 on its own: the offset is up x the
// segment at half the width (0 for a vertical or empty segment), the corners
// run start - offset, start + offset, end + offset, end - offset; and
// trl_set_segment gives the newest segment what the per-frame update gave it.
TEST_F(Trails, SegmentOffsetAndCorners) {
  RX_OBI *t = nullptr;
  RXU_trl_create(4, &t);
  RXU_trl_set_width(t, 2.0f);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  struct Case {
    float start[3], end[3], offset[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, -10}, {-1, 0, 0}},
      {{0, 0, 0}, {3, 0, 0}, {0, 0, -1}},
      {{1, 2, 3}, {1, 7, 3}, {0, 0, 0}},  // straight up
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}},  // no length
  };
  for (const Case &c : cases) {
    float off[3] = {9, 9, 9};
    ASSERT_EQ(trl_compute_offset(r, c.start, c.end, off), 0);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(off[i], c.offset[i]) << i;
    float corners[12];
    trl_set_corners(c.start, c.end, off, corners);
    for (int i = 0; i < 3; i++) {
      EXPECT_FLOAT_EQ(corners[0 + i], c.start[i] - off[i]);
      EXPECT_FLOAT_EQ(corners[3 + i], c.start[i] + off[i]);
      EXPECT_FLOAT_EQ(corners[6 + i], c.end[i] + off[i]);
      EXPECT_FLOAT_EQ(corners[9 + i], c.end[i] - off[i]);
    }
  }
  RXU_trl_set_edge_mode(t, 2);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  EXPECT_EQ(trl_set_segment(r), -1);  // one point: no segment
  MoveTo(0, 0, -10);
  float kept[15];
  memcpy(kept, &r->sides[1], sizeof kept);
  memset(&r->sides[1], 0, sizeof kept);
  ASSERT_EQ(trl_set_segment(r), 0);
  EXPECT_EQ(memcmp(kept, &r->sides[1], sizeof kept), 0);
  EXPECT_FLOAT_EQ(r->sides[1].offset[0], -1.0f);
  EXPECT_EQ(trl_set_segment(nullptr), -1);
}

// Edge mode 2 takes its sides across the up vector that trl_set_width
// stores, (cos angle, sin angle, 0); a new trail uses the world up.
TEST_F(Trails, EdgeModeTwoUsesTheUpThatSetWidthStores) {
  struct Case {
    bool set;
    float angle;
    float end[3];  // the segment runs from the origin to here
    float offset[3];
  } cases[] = {
      {false, 0, {0, 0, -10}, {-1, 0, 0}},
      {false, 0, {3, 0, 0}, {0, 0, -1}},
      {true, 0, {0, 0, -10}, {0, 1, 0}},         // up (1, 0, 0)
      {true, 0, {0, 4, 0}, {0, 0, 1}},
      {true, 0, {5, 0, 0}, {0, 0, 0}},           // along the up vector: no side
      {true, float(M_PI / 2), {0, 0, -10}, {-1, 0, 0}},
      {true, float(M_PI), {0, 0, -10}, {0, -1, 0}},
      {true, float(M_PI / 4), {0, 0, 2}, {float(M_SQRT1_2), float(-M_SQRT1_2), 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.set ? "angle " + std::to_string(c.angle) : "new trail") + " to " +
                 std::to_string(c.end[0]) + "," + std::to_string(c.end[1]) + "," +
                 std::to_string(c.end[2]));
    RX_OBI *t = nullptr;
    ASSERT_EQ(RXU_trl_create(4, &t), 0);
    RXU_trl_set_width(t, 2.0f);
    if (c.set) {
      ASSERT_EQ(trl_set_width(t, c.angle), 0);
    }
    RX_Trl *r = nullptr;
    RXU_trl_inq_record(t, &r);
    trl_attach(t, mover);
    MoveTo(0, 0, 0);
    MoveTo(c.end[0], c.end[1], c.end[2]);
    const RX_TrlSide &side = r->sides[1];
    for (int i = 0; i < 3; i++) EXPECT_NEAR(side.offset[i], c.offset[i], 1e-5f) << i;
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(side.corners[0 + i], -c.offset[i], 1e-5f);
      EXPECT_NEAR(side.corners[6 + i], c.end[i] + c.offset[i], 1e-5f);
    }
    RXU_trl_free(t);
  }
}

// Attaching again resets the ring (trl_reset) and follows the new instance.
TEST_F(Trails, AttachingAgainResetsTheRing) {
  RX_OBI *t = nullptr;
  RXU_trl_create(4, &t);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(1, 0, 0);
  MoveTo(2, 0, 0);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  ASSERT_EQ(r->used, 3);
  ASSERT_EQ(trl_attach(t, mover), 0);
  EXPECT_EQ(r->used, 0);
  EXPECT_EQ(r->write_index, 0);
  EXPECT_EQ(r->oldest_index, 0);
  EXPECT_EQ(r->active, 1);
  MoveTo(5, 0, 0);
  EXPECT_EQ(Xs(t), (std::vector<float>{5}));
  r->used = r->write_index = r->oldest_index = 2;
  EXPECT_EQ(trl_reset(r), 0);
  EXPECT_EQ(r->used + r->write_index + r->oldest_index, 0);
  EXPECT_EQ(trl_reset(nullptr), -1);
}

TEST_F(Trails, DistanceFactorTable) {
  struct Case {
    float distance, near_d, far_d, far_value, factor;
  };
  const Case cases[] = {
      {5, 10, 100, 50, 1},            // within near
      {100, 10, 100, 50, 2},          // at far: distance / far value
      {55, 10, 100, 50, 55.0f / 30},  // between: the divisor runs from near to far value
      {200, 10, 100, 0, 1},           // a zero divisor gives 1
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(trl_interpolate(c.distance, c.near_d, c.far_d, c.far_value), c.factor);
}

TEST_F(Trails, AGoneFollowedInstanceDetachesTheTrail) {
  RX_OBI *t = nullptr;
  RXU_trl_create(4, &t);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(1, 0, 0);
  RX_obi_free(mover);
  Step(0.1);
  RXI_trl_frame();
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  EXPECT_EQ(r->active, 0);
  EXPECT_EQ(r->followed, nullptr);
  EXPECT_NEAR(r->points[1].age, 0.1f, 1e-5f);
  RXI_trl_frame();  // nothing left to visit
  EXPECT_EQ(trl_attach(t, mover), -1);  // a freed instance is refused
}

TEST_F(Trails, CopiesStartEmptyAndFreeingIsOnce) {
  RX_OBI *t = nullptr;
  RXU_trl_create(4, &t);
  RXU_trl_add_view(t, nullptr);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(1, 0, 0);
  RX_OBI *copy = nullptr;
  ASSERT_EQ(RX_obi_copy(t, &copy), 0);
  RX_Trl *a = nullptr, *b = nullptr;
  RXU_trl_inq_record(t, &a);
  RXU_trl_inq_record(copy, &b);
  EXPECT_NE(a->points, b->points);
  EXPECT_EQ(b->used, 0);
  EXPECT_EQ(b->active, 0);
  EXPECT_EQ(RXU_trl_free(copy), 0);
  EXPECT_EQ(RXU_trl_free(copy), -1);
  EXPECT_EQ(RXU_trl_free(t), 0);
  RXI_trl_frame();  // the freed trail left the active list
  int word = 0;
  EXPECT_EQ(RXU_trl_set_width(reinterpret_cast<RX_OBI *>(&word), 1), -1);
}

// Edge mode 3: each point's angle grows from its predecessor's by the
// predecessor's age times the rate; the side is the up vector at that angle
// carried through the followed instance's rotation (a half turn about z
// here: (cos a, sin a, 0) becomes its negation); the texture coordinate runs
// on by each segment's length over the divisor.
TEST_F(Trails, RollingEdgesAndTheirTextureCoordinate) {
  RX_OBI *t = nullptr;
  RXU_trl_create(8, &t);
  RXU_trl_set_edge_mode(t, 3);
  RXU_trl_set_width(t, 2.0f);
  trl_set_width(t, 0.5f);
  RXU_trl_set_angle_rate(t, 3.0f, 4.0f);
  trl_attach(t, mover);
  const float pi = 3.14159265358979f;
  RX_obi_set_rotation(mover, 0, 0, pi);
  MoveTo(0, 0, 0);
  MoveTo(2, 0, 0);
  MoveTo(5, 0, 0);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  ASSERT_EQ(r->used, 3);
  const double angle[3] = {0.5, 0.5 + 0.1 * 3.0, 0.5 + 0.1 * 3.0 + 0.1 * 3.0};
  const double tex[3] = {0.0, 2.0 / 4.0, 5.0 / 4.0};
  for (int n = 0; n < 3; n++) {
    SCOPED_TRACE(n);
    const RX_TrlPoint &p = r->points[n];
    EXPECT_NEAR(p.angle, angle[n], 1e-5);
    EXPECT_NEAR(p.side[0], -std::cos(angle[n]), 1e-5);
    EXPECT_NEAR(p.side[1], -std::sin(angle[n]), 1e-5);
    EXPECT_NEAR(p.side[2], 0.0, 1e-5);
    EXPECT_NEAR(p.tex, tex[n], 1e-6);
  }
  EXPECT_NEAR(r->tex_coord, 5.0 / 4.0, 1e-6);
  // The draw hands the running coordinate to GL with every corner: the
  // quads' s values, newest segment last.
  PRL_rec_clear();
  RXU_trl_draw(t, nullptr);
  std::vector<float> s_values;
  for (const PrlRecBlock &b : PRL_rec_blocks()) {
    ASSERT_GE(b.header.off_tex, 0);
    for (int v = 0; v < b.header.vertex_count; v++)
      s_values.push_back(b.vertices[size_t(v * b.header.stride + b.header.off_tex)]);
  }
  std::sort(s_values.begin(), s_values.end());
  s_values.erase(std::unique(s_values.begin(), s_values.end()), s_values.end());
  ASSERT_EQ(s_values.size(), 3u);
  for (int n = 0; n < 3; n++) EXPECT_NEAR(s_values[size_t(n)], tex[n], 1e-6);
}

// View mode 2 with an eye whose fade is on: every view position is the
// point's base plus its direction scaled by distance / divisor.
TEST_F(Trails, EyeDistanceScalesTheViewPositions) {
  RX_OBD *d = nullptr;
  RX_obd_create(&d);
  RX_obd_close(d);
  RX_OBI *eye = nullptr;
  RX_obi_instance(d, &eye);
  eye->fade_state = 1;
  eye->fade_range[0] = 10;
  eye->fade_range[1] = 100;
  eye->fade_range[2] = 50;
  RX_OBI *t = nullptr;
  RXU_trl_create(8, &t);
  RXU_trl_set_view_mode(t, 2);
  RXU_trl_set_eye(t, eye);
  RXU_trl_add_view(t, nullptr);
  trl_attach(t, mover);
  MoveTo(40, 0, 0);
  MoveTo(55, 0, 0);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  // At 55 from the eye: divisor 10 + (50 - 10) x 45 / 90 = 30.
  const double factor = 55.0 / 30.0;
  EXPECT_NEAR(r->views->factor, factor, 1e-5);
  EXPECT_NEAR(r->views->pos[3 * 1 + 0], 55.0 * factor, 1e-3);
  // The older point was scaled again with the new factor.
  EXPECT_NEAR(r->views->pos[0], 40.0 * factor, 1e-3);
  // Corners of the newest segment follow the scaled positions.
  EXPECT_NEAR(r->views->corners[12 + 0], 40.0 * factor, 1e-3);
  EXPECT_NEAR(r->views->corners[12 + 6], 55.0 * factor, 1e-3);
}

// Each channel the pass draws gets its own view, made on the trail's first
// draw there from the points the trail holds already.
TEST_F(Trails, EachChannelDrawsItsOwnView) {
  RX_CHN *a = nullptr, *b = nullptr;
  ASSERT_EQ(RX_chn_create(&a), 0);
  ASSERT_EQ(RX_chn_create(&b), 0);
  RX_OBI *t = nullptr;
  RXU_trl_create(8, &t);
  RXU_trl_set_width(t, 1.0f);
  trl_attach(t, mover);
  MoveTo(0, 0, 0);
  MoveTo(2, 0, 0);
  RX_Trl *r = nullptr;
  RXU_trl_inq_record(t, &r);
  EXPECT_EQ(r->views, nullptr);
  RX_TrlView *seen[2] = {};
  RX_CHN *channels[2] = {a, b};
  for (int i = 0; i < 2; i++) {
    rxp_draw.current = channels[i];  // as the draw pass does while it draws a channel
    PRL_rec_clear();
    EXPECT_EQ(RXU_trl_draw(t, nullptr), 0);
    seen[i] = RXP_trl_draw_view(r);
    ASSERT_NE(seen[i], nullptr);
    EXPECT_EQ(seen[i]->channel, channels[i]);
    for (int k = 0; k < 12; k++) EXPECT_FLOAT_EQ(seen[i]->corners[12 + k], r->sides[1].corners[k]);
  }
  rxp_draw.current = nullptr;
  EXPECT_NE(seen[0], seen[1]);
  // Both views follow the trail from then on.
  MoveTo(4, 0, 0);
  for (RX_TrlView *v : seen) EXPECT_FLOAT_EQ(v->pos[3 * 2], 4.0f);
  int views = 0;
  for (RX_TrlView *v = r->views; v; v = v->next) views++;
  EXPECT_EQ(views, 2);
  RXU_trl_free(t);
  RX_chn_free(a);
  RX_chn_free(b);
}

}  // namespace
