// 4x4 matrices: points times matrices, products, builders, projections.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_util.h"
#include "rx_math_public.h"

using rxm_test::ExpectNear;
using rxm_test::ExpectNearF;

namespace {

const float kA[16] = {1, 2, 3, 0.5f, -1, 0, 4, 2, 0.25f, -3, 1, 1, 5, 6, -7, 2};
const float kB[16] = {2, 0, -1, 1, 3, 1, 0, -2, -1, 4, 2, 0.5f, 0, 1, 1, 3};
// python3: products of kA and kB as row-major 4x4 matrices.
const double kAB[16] = {5.0, 14.5, 5.5, 0.0, -6, 18, 11, 7.0, -9.5, 2.0, 2.75, 9.75, 35, -20, -17, -4.5};
const double kBA[16] = {6.75, 13, -2, 2.0, -8.0, -6, 27, -0.5, -2.0, -5.0, 11.5, 10.5, 14.25, 15, -16, 9.0};

}  // namespace

TEST(RxMat4, PointTimesMatrixKnown) {
  const float p[3] = {1.5f, -2, 0.5f};
  // python3: (1.5, -2, 0.5, 1) kA = (8.625, 7.5, -10, -0.75)
  float h[4] = {9, 9, 9, 9};
  RX_vec_mul_mat4_homog(p, kA, h);
  const double want_h[4] = {8.625, 7.5, -10, -0.75};
  ExpectNear(h, want_h, 4, 1e-6, "homog");

  float xyw[4] = {9, 9, 9, 9};
  RX_vec_mul_mat4_xyw(p, kA, xyw);
  const double want_xyw[4] = {8.625, 7.5, 9, -0.75};  // z left as it was
  ExpectNear(xyw, want_xyw, 4, 1e-6, "xyw");

  float d[3];
  RX_vec_mul_mat4(p, kA, d);
  const double want_d[3] = {-11.5, -10.0, 13.333333333333334};
  ExpectNear(d, want_d, 3, 1e-5, "divided");
}

TEST(RxMat4, PointTimesMatrixWOneOrZeroNotDivided) {
  float m[16];
  RXI_mat_identity(m);
  m[12] = 1;
  m[13] = 2;
  m[14] = 3;
  const float p[3] = {4, 5, 6};
  float out[3];
  RX_vec_mul_mat4(p, m, out);  // w exactly 1
  const double want1[3] = {5, 7, 9};
  ExpectNear(out, want1, 3, 0, "w = 1");
  m[15] = 0;  // w exactly 0: the point comes back undivided
  RX_vec_mul_mat4(p, m, out);
  ExpectNear(out, want1, 3, 0, "w = 0");
  m[15] = 2;
  RX_vec_mul_mat4(p, m, out);
  const double want2[3] = {2.5, 3.5, 4.5};
  ExpectNear(out, want2, 3, 0, "w = 2");
}

TEST(RxMat4, PointInPlaceAndTranslationRow) {
  // Translation lives in elements 12..14 and a point is a row vector.
  float m[16];
  RXI_mat_identity(m);
  m[12] = 10;
  m[13] = 20;
  m[14] = 30;
  float p[4] = {1, 2, 3, 0};
  RX_vec_mul_mat4_homog(p, m, p);
  const double want[4] = {11, 22, 33, 1};
  ExpectNear(p, want, 4, 0, "in place");
  float q[3] = {1, 2, 3};
  RX_vec_mul_mat34(q, m, q);
  ExpectNear(q, want, 3, 0, "mat34");
}

TEST(RxMat4, ProductsAgainstKnownValues) {
  float a[16], b[16];
  for (int i = 0; i < 16; i++) a[i] = kA[i], b[i] = kB[i];
  RXI_mat_mult(a, kB);  // A := A B
  ExpectNear(a, kAB, 16, 1e-5, "A := A B");

  for (int i = 0; i < 16; i++) a[i] = kA[i];
  RXI_mat4_mult_into(a, b);  // B := A B
  ExpectNear(b, kAB, 16, 1e-5, "B := A B");
  ExpectNearF(a, kA, 16, 0, "A untouched");

  for (int i = 0; i < 16; i++) a[i] = kA[i], b[i] = kB[i];
  RXI_mat4_mult_into(b, a);  // A := B A
  ExpectNear(a, kBA, 16, 1e-5, "A := B A");
}

TEST(RxMat4, ProductAppliesLeftFactorFirst) {
  // p (A B) = (p A) B: with row vectors the left factor acts first.
  const float p[3] = {0.5f, -1, 2};
  float ab[16];
  for (int i = 0; i < 16; i++) ab[i] = kA[i];
  RXI_mat_mult(ab, kB);
  float h1[4], h2[4], h3[4];
  RX_vec_mul_mat4_homog(p, ab, h1);
  RX_vec_mul_mat4_homog(p, kA, h2);
  // (h2 as a 4-vector) B, with h2's own w
  for (int j = 0; j < 4; j++) h3[j] = h2[0] * kB[j] + h2[1] * kB[4 + j] + h2[2] * kB[8 + j] + h2[3] * kB[12 + j];
  ExpectNearF(h1, h3, 4, 1e-4, "associativity");
}

TEST(RxMat4, SelfProductInPlace) {
  float a[16];
  for (int i = 0; i < 16; i++) a[i] = kA[i];
  RXI_mat_mult(a, a);
  // python3: kA kA
  const double want[16] = {2.25, -4.0, 10.5, 8.5, 10.0, -2, -13, 7.5, 8.5, 3.5, -17.25, -2.875, 7.25, 43, 18, 11.5};
  ExpectNear(a, want, 16, 1e-5, "A A");
}

TEST(RxMat4, IdentityAndScale) {
  float m[16];
  RXI_mat_identity(m);
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectNear(m, id, 16, 0, "identity");
  const float s[3] = {2, -3, 0.5f};
  RXI_mat4_from_scale(s, m);
  const double want[16] = {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1};
  ExpectNear(m, want, 16, 0, "scale");
}

TEST(RxMat4, AxesBecomeColumns) {
  const float x[3] = {3, 0, 4}, y[3] = {0, 1, 0}, z[3] = {0, 0, 0};
  float m[16];
  for (float &e : m) e = 7;
  RXI_mat3_from_axes(x, y, z, m);
  // Columns: x normalised, y unit (as given), z zero (left as given).
  const double want[16] = {0.6, 0, 0, 0, 0, 1, 0, 0, 0.8, 0, 0, 0, 0, 0, 0, 1};
  ExpectNear(m, want, 16, 1e-7, "axes");
  // A point times the matrix gives its coordinates along the axes.
  const float p[3] = {5, 7, 10};
  float q[3];
  RX_vec_mul_mat34(p, m, q);
  const double want_q[3] = {11, 7, 0};
  ExpectNear(q, want_q, 3, 1e-5, "projection onto axes");
}

TEST(RxMat4, TransformPointPlacementKnown) {
  const float s[3] = {2, 3, 0.5f}, e[3] = {0.3f, -1.1f, 0.7f}, t[3] = {5, -6, 7};
  // python3: rows of Rz(0.7) Rx(0.3) Ry(-1.1) (elementary row-vector
  // rotations multiplied out), row i times s[i], translation row t.
  const double want[16] = {0.3545239540367762,   1.2308893271165469,  1.5359766373238575, 0,
                           -1.4809528960501401,  2.1920449498065375,  -1.4148206450671965, 0,
                           -0.42570145522199576, -0.14776010333066977, 0.21666846306185156, 0,
                           5, -6, 7, 1};
  float m[16];
  RXI_mat_transform_point(s, e, t, m);
  ExpectNear(m, want, 16, 1e-5, "transform_point");
  float m2[16];
  RXI_mat_from_euler(s, e, t, m2);
  ExpectNearF(m2, m, 16, 0, "from_euler");
  RXI_mat_compose(s, e, t, m2);
  ExpectNearF(m2, m, 16, 0, "compose");
  // python3: (1, 2, 3) times the placement
  const float p[3] = {1, 2, 3};
  float q[3];
  RX_vec_mul_mat34(p, m, q);
  const double want_q[3] = {1.1155137962705086, -0.8283010832623878, 6.356340736375019};
  ExpectNear(q, want_q, 3, 1e-5, "point");
}

TEST(RxMat4, DecomposeRoundTripTable) {
  struct Case {
    float s[3], e[3], t[3];
  };
  const Case cases[] = {
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
      {{2, 3, 0.5f}, {0.3f, -1.1f, 0.7f}, {5, -6, 7}},
      {{1, 1, 1}, {-1.2f, 2.9f, -3.0f}, {-1, 0, 1}},
      {{0.01f, 100, 7}, {1.5f, -0.2f, 2.5f}, {1e4f, -1e-3f, 0}},
      {{4, 4, 4}, {-0.01f, 3.1f, 0.01f}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    float m[16], s[3], e[3], t[3];
    RXI_mat_transform_point(c.s, c.e, c.t, m);
    ASSERT_EQ(RX_mat4_decompose(m, s, e, t), 0);
    ExpectNearF(s, c.s, 3, 2e-5 * 100, "scale");
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(rxm_test::AngleDiff(e[i], c.e[i]), 0.0, 2e-5) << "angle " << i << " of " << c.e[0];
    ExpectNearF(t, c.t, 3, 0, "translation");
    float s2[3], e2[3], t2[3];
    ASSERT_EQ(RXI_mat_extract_scale(m, s2, e2, t2), 0);
    ExpectNearF(s2, s, 3, 1e-6, "extract scale");
    ExpectNearF(e2, e, 3, 1e-6, "extract angles");
  }
}

TEST(RxMat4, DecomposeZeroRow) {
  const float s[3] = {2, 0, 1}, e[3] = {0, 0.5f, 0}, t[3] = {1, 2, 3};
  float m[16];
  RXI_mat_transform_point(s, e, t, m);
  float so[3] = {9, 9, 9}, eo[3] = {9, 9, 9}, to[3] = {9, 9, 9};
  EXPECT_EQ(RX_mat4_decompose(m, so, eo, to), -1);
  const double want_s[3] = {2, 0, 1};
  ExpectNear(so, want_s, 3, 1e-6, "scale");
  // Row 1 gives nothing: m01 and m11 count as 0, so the pitch reads as a
  // lock (+pi/2 as -m21 is 0) and the heading comes from row 0.
  const double want_e[3] = {M_PI / 2, 0.5, 0};
  ExpectNear(eo, want_e, 3, 1e-6, "angles");
  ExpectNearF(to, t, 3, 0, "translation");
  EXPECT_EQ(RXI_mat_extract_scale(m, nullptr, eo, nullptr), -1);
}

TEST(RxMat4, DecomposeAllZeroMatrix) {
  // Nothing to read: zero scale, -1, no NaN; the angles fall to the lock
  // reading (+pi/2, 0, 0) and the translation is still returned.
  float m[16] = {0};
  m[12] = -1;
  m[13] = 2;
  m[14] = 4;
  float so[3], eo[3], to[3];
  EXPECT_EQ(RX_mat4_decompose(m, so, eo, to), -1);
  const double want_s[3] = {0, 0, 0}, want_e[3] = {M_PI / 2, 0, 0}, want_t[3] = {-1, 2, 4};
  ExpectNear(so, want_s, 3, 0, "scale");
  ExpectNear(eo, want_e, 3, 1e-7, "angles");
  ExpectNear(to, want_t, 3, 0, "translation");
}

TEST(RxMat4, ScaleAndTranslationInquiries) {
  const float s[3] = {2, 3, 0.5f}, e[3] = {0.3f, -1.1f, 0.7f}, t[3] = {5, -6, 7};
  float m[16], so[3], to[3];
  RXI_mat_transform_point(s, e, t, m);
  RX_mat4_inq_scale(m, so);
  ExpectNearF(so, s, 3, 1e-5, "scale");
  RX_mat4_inq_translation(m, to);
  ExpectNearF(to, t, 3, 0, "translation");
}

TEST(RxMat4, UnitWindowUsesSquaredLength) {
  // Squared row lengths just above 1 inside the window are taken as the
  // length without a root; outside it the root is taken.
  float m[16];
  RXI_mat_identity(m);
  m[0] = std::sqrt(1.000008f);  // squared length ~1.000008: inside
  m[5] = std::sqrt(0.99998f);   // below the window: root
  float s[3];
  RX_mat4_inq_scale(m, s);
  EXPECT_FLOAT_EQ(s[0], m[0] * m[0]);
  EXPECT_FLOAT_EQ(s[1], m[5]);
  EXPECT_FLOAT_EQ(s[2], 1.0f);
}
