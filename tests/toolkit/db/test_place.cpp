// Placement, limits, matrices and bounding volumes.

#include <gtest/gtest.h>

#include <cmath>

#include "db_build.h"
#include "db_support.h"

using db_test::Build;
using db_test::Instance;

namespace {

class Place : public ::testing::Test {
 protected:
  void SetUp() override { db_test::Start(); }
  void TearDown() override { db_test::Reset(); }
};

TEST_F(Place, SettingTheSameValueChangesNothing) {
  RX_OBI *p = Instance("P(C)");
  RX_OBI *c = p->child;
  float m[16];
  // Reading the matrix and the bound brings both up to date and clears their dirty flags, which
  // gives the setters below a known start.
  RX_obi_inq_matrix(c, m);
  RX_obi_inq_bound(p, nullptr, nullptr);
  ASSERT_EQ(c->matrix_dirty, 0);
  ASSERT_EQ(p->bound.dirty, 0);
  RX_obi_set_position(c, 0, 0, 0);
  EXPECT_EQ(c->matrix_dirty, 0);
  EXPECT_EQ(c->bound.dirty, 0);
  EXPECT_EQ(p->bound.dirty, 0);
  RX_obi_set_position_x(c, 1);
  EXPECT_EQ(c->matrix_dirty, 1);
  EXPECT_EQ(c->bound.dirty, 1);
  EXPECT_EQ(p->bound.dirty, 1);
}

// Bit 0 switches on the lower x limit and bit 1 the upper one. With 0x3 an x of 10 becomes 5,
// while with 0x1 it stays 10 because only the minimum is active.
TEST_F(Place, LimitBitsClamp) {
  struct Case {
    uint32_t bits;
    float x, want;
  } cases[] = {{0x3, 10, 5}, {0x3, -10, -5}, {0x1, 10, 10}, {0x2, -10, -10}, {0x0, 10, 10}};
  for (const Case &c : cases) {
    RX_OBD *d = Build("L");
    RX_obd_set_position_min(d, -5, -5, -5);
    RX_obd_set_position_max(d, 5, 5, 5);
    for (int k = 1; k <= 6; k++) RX_obd_set_attribute(d, k, (c.bits >> (k - 1)) & 1);
    RX_OBI *o = nullptr;
    RX_obi_instance(d, &o);
    RX_obi_set_position(o, c.x, 0, 0);
    float p[3];
    RX_obi_inq_position(o, p);
    EXPECT_EQ(p[0], c.want) << "bits " << c.bits << " x " << c.x;
    // Going back to zero first makes the single-axis setter do the clamping itself; otherwise its
    // result could be left over from the call above.
    RX_obi_set_position(o, 0, 0, 0);
    RX_obi_set_position_x(o, c.x);
    RX_obi_inq_position_x(o, &p[0]);
    EXPECT_EQ(p[0], c.want);
    RX_obd_set_position(d, c.x, 0, 0);  // definitions clamp the same way
    RX_obd_inq_position(d, p);
    EXPECT_EQ(p[0], c.want);
    RX_obi_free(o);
    RX_obd_free(d);
  }
}

TEST_F(Place, RotationAndScaleLimitBits) {
  RX_OBD *d = Build("L");
  RX_obd_set_rotation_max(d, 0, 1, 0);
  RX_obd_set_scale_min(d, 0, 0, 0.5f);
  // Limits act per axis and only when switched on, so the scale of 0.1 stays on x and becomes 0.5
  // on z.
  RX_obd_set_attribute(d, 10, 1);  // rotation y max
  RX_obd_set_attribute(d, 17, 1);  // scale z min
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  RX_obi_set_rotation_y(o, 2);
  RX_obi_set_scale(o, 0.1f, 0.1f, 0.1f);
  float r[3], s[3];
  RX_obi_inq_rotation(o, r);
  RX_obi_inq_scale(o, s);
  EXPECT_EQ(r[1], 1.0f);
  EXPECT_EQ(s[0], 0.1f);
  EXPECT_EQ(s[2], 0.5f);
}

TEST_F(Place, IdentityAndWorldPosition) {
  RX_OBI *root = Instance("R(C)");
  RX_OBI *c = root->child;
  EXPECT_EQ(c->identity, 1);
  RX_obi_set_rotation_y(c, 0.5f);
  EXPECT_EQ(c->identity, 0);
  float m[16];
  RX_obi_inq_matrix(c, m);
  EXPECT_EQ(c->identity, 0);
  // The flag falls as soon as a rotation is set, but it is checked for 1 again only after the
  // matrix has been rebuilt from the zero rotation.
  RX_obi_set_rotation_y(c, 0.0f);
  RX_obi_inq_matrix(c, m);
  EXPECT_EQ(c->identity, 1);
  RX_obi_set_position(root, 10, 0, 0);
  RX_obi_set_position(c, 1, 2, 3);
  float pos[3];
  RX_obi_inq_world_transform(c, nullptr, nullptr, pos);
  EXPECT_FLOAT_EQ(pos[0], 11.0f);
  EXPECT_FLOAT_EQ(pos[1], 2.0f);
  EXPECT_FLOAT_EQ(pos[2], 3.0f);
  RX_obi_inq_world_transform(root, nullptr, nullptr, pos);
  EXPECT_FLOAT_EQ(pos[0], 10.0f);
  RX_obi_inq_matrix_world(c, m);
  EXPECT_FLOAT_EQ(m[12], 11.0f);
}

TEST_F(Place, OriginOffsetMarksOnlyTheMatrix) {
  RX_OBI *o = Instance("O");
  float m[16];
  RX_obi_inq_matrix(o, m);
  RX_obi_inq_bound(o, nullptr, nullptr);
  // Negative zero compares equal to zero, so the offset counts as unset; the matrix is marked all
  // the same, unlike with a position that does not change.
  RX_obi_set_origin_offset(o, -0.0f, 0, 0);
  EXPECT_EQ(o->origin_offset_set, 0);
  EXPECT_EQ(o->matrix_dirty, 1);
  EXPECT_EQ(o->bound.dirty, 0);
  RX_obi_set_origin_offset(o, 0, 1, 0);
  EXPECT_EQ(o->origin_offset_set, 1);
}

// State 0 has a box and 2 has none. In these cases state 1 wins only where a box takes part, as
// {2, 0, 1} gives 1 but {2, 1, 2} gives 2, and a 7 on a child turns the result into -1.
TEST_F(Place, BoundStatesCombine) {
  struct Case {
    int own, c1, c2, want;
  } cases[] = {
      {2, 0, 0, 0}, {2, 1, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 1},
      {0, 2, 2, 0}, {2, 2, 2, 2}, {2, 7, 0, -1},
  };
  for (const Case &c : cases) {
    RX_OBD *d = Build("P(A B)");
    float box[6] = {-1, 1, -1, 1, -1, 1};
    for (auto [obd, state] : {std::pair{d, c.own}, {d->child, c.c1}, {d->child->next, c.c2}}) {
      if (state == 0) RX_obd_set_bound(obd, box);
      RX_obd_set_bound_state(obd, state);
    }
    int state = -9;
    RX_obd_inq_bound_computed(d, nullptr, &state);
    EXPECT_EQ(state, c.want) << c.own << c.c1 << c.c2;
    RX_obd_free(d);
  }
}

TEST_F(Place, ComputedBoxIsTheUnionOfTransformedChildren) {
  RX_OBD *d = Build("P(A B)");
  float unit[6] = {-1, 1, -1, 1, -1, 1};
  RX_obd_set_bound(d->child, unit);
  RX_obd_set_bound(d->child->next, unit);
  RX_obd_set_position(d->child, 10, 0, 0);
  RX_obd_set_scale(d->child->next, 2, 2, 2);
  RX_OBI *o = nullptr;
  RX_obi_instance(d, &o);
  float box[6];
  int state = -9;
  ASSERT_EQ(RX_obi_inq_bound(o, box, &state), 0);
  EXPECT_EQ(state, 0);
  // A spans 9 to 11 on x after its move and B spans -2 to 2 on every axis after scaling, so the
  // union runs from -2 to 11 on x and from -2 to 2 elsewhere.
  float want[6] = {-2, 11, -2, 2, -2, 2};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], want[i]);
  // World box of the root moved by its placement.
  RX_obi_set_position(o, 0, 100, 0);
  RX_obi_inq_bound_world(o, box, &state);
  EXPECT_FLOAT_EQ(box[2], 98.0f);
  EXPECT_FLOAT_EQ(box[3], 102.0f);
  EXPECT_FLOAT_EQ(box[1], 11.0f);
  // The centre is the middle and the radius reaches the farthest corner.
  float centre[3], radius = 0;
  int valid = 0;
  RX_obi_inq_lod_center(o, centre, nullptr);
  // The half sizes are 6.5, 2 and 2 about the centre 4.5 on x, so the distance to a corner is the
  // root of 50.25, about 7.09.
  RX_obi_inq_lod_radius(o, &radius, &valid);
  EXPECT_FLOAT_EQ(centre[0], 4.5f);
  EXPECT_EQ(valid, 1);
  EXPECT_FLOAT_EQ(radius, std::sqrt(6.5f * 6.5f + 4 + 4));
  float planes[24];
  ASSERT_EQ(RX_obi_inq_bound_planes(o, planes), 0);
  // Each plane takes four floats. The first has -1 for x and the constant -2, so x = -2 gives 0
  // and points inside the box give a negative value. Element 7 is the constant of the next plane,
  // at x = 11.
  EXPECT_EQ(planes[0], -1.0f);
  EXPECT_EQ(planes[3], -2.0f);
  EXPECT_EQ(planes[7], -11.0f);
}

TEST_F(Place, WorldBoxOfAnEmptyInstanceLeavesTheBoxAlone) {
  RX_OBI *o = Instance("E");
  float box[6] = {7, 7, 7, 7, 7, 7};
  int state = -9;
  EXPECT_EQ(RX_obi_inq_bound_world(o, box, &state), 0);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(box[0], 7.0f);
  float planes[24];
  EXPECT_EQ(RX_obi_inq_bound_planes(o, planes), -1);
  RX_obi_free(o);
  EXPECT_EQ(RX_obi_inq_bound_world(o, box, &state), -1);
  EXPECT_EQ(state, -1);
}

TEST_F(Place, LodRadiusAndManualCentre) {
  RX_OBD *d = Build("D");
  float box[6] = {-1, 1, -2, 2, -3, 3};
  RX_obd_set_bound(d, box);
  RX_obd_update(d);
  float r = 0;
  RX_obd_inq_lod_radius(d, &r, nullptr);
  EXPECT_FLOAT_EQ(r, std::sqrt(14.0f));
  int automatic = -1;
  RX_obd_set_lod_center(d, 0, 0, 0);  // unchanged, still switches automatic off
  RX_obd_inq_lod_center(d, nullptr, &automatic);
  EXPECT_EQ(automatic, 0);
  // Moving the centre to x = 1 leaves the corners at x = -1 farthest away, 2 units off, so the
  // radius becomes the root of 4 + 4 + 9, about 4.12.
  RX_obd_set_lod_center(d, 1, 0, 0);
  RX_obd_inq_lod_radius(d, &r, nullptr);
  EXPECT_FLOAT_EQ(r, std::sqrt(4.0f + 4 + 9));
}

TEST_F(Place, MarkingStopsAtTheFirstDirtyAncestor) {
  RX_OBI *r = Instance("R(A(B))");
  RX_OBI *a = r->child, *b = a->child;
  RX_obi_inq_bound(r, nullptr, nullptr);
  RX_obi_set_position(b, 1, 0, 0);
  EXPECT_EQ(r->bound.dirty, 1);
  EXPECT_EQ(a->bound.dirty, 1);
  // Clearing the top by hand shows that a second move goes no further than
  // the already-marked record.
  r->bound.dirty = 0;
  // The shortcut rests on a rule: a marked record has marked ancestors. Code that clears a flag
  // above a still marked record would keep later moves from reaching the top.
  RX_obi_set_position(b, 2, 0, 0);
  EXPECT_EQ(r->bound.dirty, 0);
}

}  // namespace
