// Trails: sampling the followed instance into the ring, the capacity,
// merging, side edges, the distance factor, a followed instance that goes
// away, drawing, copies and freeing.

#include "fx_support.h"
#include "rx_trl_public.h"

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

}  // namespace
