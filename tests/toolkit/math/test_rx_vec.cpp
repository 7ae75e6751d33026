// Vectors, planes and boxes.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_util.h"
#include "rx_math_public.h"

using rxm_test::ExpectNear;

// All inputs and expected results are exact in float, so the vector checks can use a tolerance of
// 0. The length is sqrt(9 + 16 + 144) = 13 and the dot product is -3 + 8 + 6 = 11. The RX_ and
// RXI_ forms must agree on both.
TEST(RxVec, LengthDotCrossAdd) {
  const float a[3] = {3, 4, 12}, b[3] = {-1, 2, 0.5f};
  float f;
  RX_vec_length(a, &f);
  EXPECT_FLOAT_EQ(f, 13.0f);
  RXI_vec_length(a, &f);
  EXPECT_FLOAT_EQ(f, 13.0f);
  RX_vec_dot(a, b, &f);
  EXPECT_FLOAT_EQ(f, 11.0f);
  RXI_vec_dot(a, b, &f);
  EXPECT_FLOAT_EQ(f, 11.0f);
  float c[3];
  RX_vec_cross(a, b, c);  // (4*0.5-12*2, 12*-1-3*0.5, 3*2-4*-1)
  const double want_c[3] = {-22, -13.5, 10};
  ExpectNear(c, want_c, 3, 0, "cross");
  // The x, y, z axes follow the right-hand rule.
  const float ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
  RX_vec_cross(ex, ey, c);
  const double ez[3] = {0, 0, 1};
  ExpectNear(c, ez, 3, 0, "x cross y");
  float s[3];
  RXI_vec_add(a, b, s);
  const double want_s[3] = {2, 6, 12.5};
  ExpectNear(s, want_s, 3, 0, "add");
  RX_vec_scale(b, -2.0f, s);
  const double want_sc[3] = {2, -4, -1};
  ExpectNear(s, want_sc, 3, 0, "scale");
}

TEST(RxVec, OutputMayAliasInput) {
  float a[3] = {1, 2, 3};
  const float b[3] = {4, 5, 6};
  // The output is also the first operand, so the inputs must be read before any component is
  // written. Storing x = -3 straight away would turn y into 3*4 - (-3)*6 = 30 instead of 3*4 - 1*6
  // = 6.
  RX_vec_cross(a, b, a);
  const double want[3] = {-3, 6, -3};
  ExpectNear(a, want, 3, 0, "cross in place");
}

// One expected vector serves both functions. They differ only for zero length, where
// RX_vec_normalize writes zeros and RXI_vec_normalize leaves its output alone.
struct NormCase {
  float v[3];
  double rx[3];   // RX_vec_normalize
  bool ri_touch;  // RXI_vec_normalize writes its output
};

TEST(RxVec, NormalizeTable) {
  const NormCase cases[] = {
      {{3, 0, 4}, {0.6, 0, 0.8}, true},
      {{0, -2, 0}, {0, -1, 0}, true},
      {{0, 0, 0}, {0, 0, 0}, false},  // zero: copied / untouched
      {{0, 1, 0}, {0, 1, 0}, true},   // unit: copied as is
  };
  for (const NormCase &c : cases) {
    // The sevens are a marker no case expects as a result, so an output that was never written
    // shows up.
    float out[3] = {7, 7, 7};
    RX_vec_normalize(c.v, out);
    ExpectNear(out, c.rx, 3, 1e-7, "RX_vec_normalize");
    float ri[3] = {7, 7, 7};
    RXI_vec_normalize(c.v, ri);
    if (c.ri_touch) {
      ExpectNear(ri, c.rx, 3, 1e-7, "RXI_vec_normalize");
    } else {
      const double untouched[3] = {7, 7, 7};
      ExpectNear(ri, untouched, 3, 0, "RXI_vec_normalize zero");
    }
  }
}

TEST(RxVec, CopyAndDiffer) {
  const float v[3] = {1, -2, 3};
  float out[3] = {9, 9, 9};
  EXPECT_EQ(RX_vec_copy(v, out), 0);
  EXPECT_FALSE(RX_vec_differ(v, out));
  // A null source is reported with -1 and still clears the output, which held 1, -2, 3 from the
  // copy before.
  EXPECT_EQ(RX_vec_copy(nullptr, out), -1);
  const double zero[3] = {0, 0, 0};
  ExpectNear(out, zero, 3, 0, "copy of null");
  for (int i = 0; i < 3; i++) {
    // A fresh copy each round leaves exactly one component different, so every axis must be
    // compared for the test to pass.
    float w[3] = {1, -2, 3};
    w[i] += 0.5f;
    EXPECT_TRUE(RX_vec_differ(v, w)) << i;
  }
}

struct HeadingCase {
  float v[3];
  double pitch, heading, length;
};

// Pitch is the angle above the horizontal plane, atan2(y, sqrt(x*x + z*z)), and heading is
// measured from +z, positive towards -x. For (3, 4, 3) that gives atan2(4, sqrt(18)) and -pi/4.
// The two -z rows differ only in the sign of zero, on which a plain atan2 would choose between pi
// and -pi; both must give +pi. Vertical and zero vectors have heading 0.
TEST(RxVec, HeadingPitchTable) {
  const double pi = M_PI;
  const HeadingCase cases[] = {
      {{0, 0, 5}, 0, 0, 5},
      {{0, 0, -5}, 0, pi, 5},  // straight ahead along -z: a half turn from +z
      {{-0.0f, 0, -5}, 0, pi, 5},
      {{1, 0, 0}, 0, -pi / 2, 1},
      {{-1, 0, 0}, 0, pi / 2, 1},
      {{3, 4, 3}, std::atan2(4.0, std::sqrt(18.0)), -pi / 4, std::sqrt(34.0)},
      {{0, 2, 0}, pi / 2, 0, 2},
      {{0, -2, 0}, -pi / 2, 0, 2},
      {{0, 0, 0}, 0, 0, 0},
  };
  for (const HeadingCase &c : cases) {
    // Starting at 9, outside the table's results, shows that all three outputs are written even
    // for the zero vector.
    float p = 9, h = 9, l = 9;
    RX_vec_to_heading_pitch(c.v, &p, &h, &l);
    EXPECT_NEAR(p, c.pitch, 1e-6) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    EXPECT_NEAR(h, c.heading, 1e-6) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    EXPECT_NEAR(l, c.length, 1e-5) << c.v[0] << "," << c.v[1] << "," << c.v[2];
  }
}

TEST(RxVec, HeadingTurnsForwardOntoVector) {
  // A yaw of pi - heading carries the forward axis (-z) onto the vector's
  // horizontal direction, for every direction round the circle.
  const float fwd[3] = {0, 0, -1};
  for (int i = 0; i < 16; i++) {
    float a = (float)(i * M_PI / 8);
    float v[3] = {std::sin(a), 0, std::cos(a)};
    // The sine of pi rounded to float is not quite zero, and its sign would decide between
    // headings near pi and -pi.
    if (i == 8) v[0] = 0;  // exactly -z
    if (i == 0) v[0] = 0;
    float p, h, l;
    RX_vec_to_heading_pitch(v, &p, &h, &l);
    // For +x the heading is -pi/2, so the yaw is 3*pi/2, the same turn as -pi/2, which takes -z to
    // +x.
    float e[3] = {0, (float)M_PI - h, 0}, m[9], d[3];
    RX_mat3_from_euler(e, m);
    RX_vec_mul_mat3(fwd, m, d);
    EXPECT_NEAR(d[0], v[0], 1e-5) << i;
    EXPECT_NEAR(d[2], v[2], 1e-5) << i;
  }
}

// The edges (3, -2, -4) and (-2, 5, 1) have the cross product (18, 5, 11) of length sqrt(470), so
// the first component is 18 / 21.68 = 0.830.
TEST(RxPlane, FromPointsKnown) {
  const float p0[3] = {1, 2, 3}, p1[3] = {4, 0, -1}, p2[3] = {2, 5, 0};
  float pl[4];
  ASSERT_EQ(RX_plane_from_points(pl, p0, p1, p2), 0);
  // python3: normal of (p1 - p0) x (p2 - p1), normalised; d = -(n . p0)
  const double want[4] = {0.8302780872259965, 0.23063280200722125, 0.5073921644158867,
                          -2.8137201844880995};
  ExpectNear(pl, want, 4, 1e-6, "plane");
  for (const float *p : {p0, p1, p2})
    EXPECT_NEAR(pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3], 0.0, 1e-5);
}

// The winding picks the side the normal faces: edges (0, 0, 1) and (1, 0, 0) cross to (0, 1, 0).
// The height is then asked for at a point outside the triangle, since the plane has no edges.
TEST(RxPlane, CounterClockwiseFromAboveFacesUp) {
  const float p0[3] = {0, 1, 0}, p1[3] = {0, 1, 1}, p2[3] = {1, 1, 1};
  float pl[4];
  ASSERT_EQ(RX_plane_from_points(pl, p0, p1, p2), 0);
  const double want[4] = {0, 1, 0, -1};
  ExpectNear(pl, want, 4, 0, "up plane");
  float y;
  RX_plane_height_at(pl, 5, -3, &y);
  EXPECT_FLOAT_EQ(y, 1.0f);
}

// Without an area there is no normal: the call returns -1 and overwrites the fives with zeros.
TEST(RxPlane, DegenerateTriangles) {
  const float a[3] = {1, 1, 1}, b[3] = {2, 2, 2}, c[3] = {4, 4, 4};
  float pl[4] = {5, 5, 5, 5};
  EXPECT_EQ(RX_plane_from_points(pl, a, b, c), -1);  // collinear
  const double zero[4] = {0, 0, 0, 0};
  ExpectNear(pl, zero, 4, 0, "collinear");
  EXPECT_EQ(RX_plane_from_points(pl, a, a, a), -1);  // coincident
  ExpectNear(pl, zero, 4, 0, "coincident");
}

TEST(RxPlane, HeightAt) {
  const float sloped[4] = {1, 2, -1, 4};  // y = -(x - z + 4) / 2
  float y;
  // The two numbers are x and z: y = -(2 - 4 + 4) / 2 = -1.
  EXPECT_EQ(RX_plane_height_at(sloped, 2, 4, &y), 0);
  EXPECT_FLOAT_EQ(y, -1.0f);
  const float vertical[4] = {1, 0, 0, -3};
  y = 9;
  // A plane with no y coefficient has no single height. The call still returns 0 and sets y to 0,
  // so the return value does not reveal this case.
  EXPECT_EQ(RX_plane_height_at(vertical, 3, 1, &y), 0);
  EXPECT_EQ(y, 0.0f);
}

TEST(RxBox, UnionAndTransform) {
  // A box is stored as min, max pairs for x, y and z in turn.
  const float a[6] = {-1, 1, 0, 2, -3, -1}, b[6] = {0, 4, -2, 1, -2, 5};
  float u[6];
  RX_box_union(a, b, u);
  const double want_u[6] = {-1, 4, -2, 2, -3, 5};
  ExpectNear(u, want_u, 6, 0, "union");

  // A quarter turn about y (heading pi/2 sends +x to -z and +z to +x)
  // plus a translation; the w column is ignored (no divide).
  float m[16];
  const float e[3] = {0, (float)(M_PI / 2), 0}, t[3] = {10, 20, 30};
  RXI_mat_from_euler_position(e, t, m);
  m[3] = 5.0f;  // would change w
  float box[6] = {1, 2, -1, 1, 3, 7};
  // The box is both input and output. Because z' = -x + 30, the new z minimum 28 comes from the
  // old x maximum 2, so the ends must be sorted again after the turn.
  RX_box_transform(box, m, box);
  // x' = z + 10, y' = y + 20, z' = -x + 30
  const double want_t[6] = {13, 17, 19, 21, 28, 29};
  ExpectNear(box, want_t, 6, 1e-5, "transform");
}
