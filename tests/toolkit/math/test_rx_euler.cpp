// Euler angles, rotation matrices, viewing matrices and projections.
#include <gtest/gtest.h>

#include <cmath>

#include "math_test_util.h"
#include "rx_math_public.h"

using rxm_test::AngleDiff;
using rxm_test::ExpectNear;
using rxm_test::ExpectNearF;

namespace {

// The row-form Euler matrix built from exact sines and cosines, as the
// singular cases need (cos(pi/2) in floats is not 0).
void ExactRowForm(double sx, double cx, double y, double z, float *m) {
  double sy = std::sin(y), cy = std::cos(y), sz = std::sin(z), cz = std::cos(z);
  const double r[9] = {cz * cy + sz * sy * sx, sz * cx, sz * sx * cy - cz * sy,
                       cz * sx * sy - sz * cy, cz * cx, sz * sy + cz * cy * sx,
                       sy * cx, -sx, cy * cx};
  for (int i = 0; i < 9; i++) m[i] = (float)r[i];
}

void ExpectAnglesNear(const float *got, const float *want, double tol, const char *what) {
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(AngleDiff(got[i], want[i]), 0.0, tol)
        << what << " angle " << i << " want (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
}

}  // namespace

TEST(RxEuler, RowFormKnownValues) {
  // python3: Rz(0.7) Rx(0.3) Ry(-1.1) from elementary row-vector rotations.
  const float e[3] = {0.3f, -1.1f, 0.7f};
  const double want[9] = {0.1772619770183881,  0.6154446635582734,  0.7679883186619288,
                          -0.4936509653500467, 0.7306816499355125,  -0.4716068816890655,
                          -0.8514029104439915, -0.29552020666133955, 0.4333369261237031};
  float m[9];
  RX_mat3_from_euler(e, m);
  ExpectNear(m, want, 9, 2e-6, "row form");
  RX_mat3_from_euler_t(e, m);
  const double want_t[9] = {want[0], want[3], want[6], want[1], want[4], want[7], want[2], want[5], want[8]};
  ExpectNear(m, want_t, 9, 2e-6, "column form");
}

TEST(RxEuler, SingleAxisMeanings) {
  // Pitch raises the nose, heading turns the nose towards -x (left, seen
  // from above with y up), roll tips the up axis towards -x.
  const float fwd[3] = {0, 0, -1}, up[3] = {0, 1, 0};
  const float a = 0.4f;
  struct Case {
    float e[3];
    const float *v;
    double want[3];
  } cases[] = {
      {{a, 0, 0}, fwd, {0, std::sin(a), -std::cos(a)}},
      {{0, a, 0}, fwd, {-std::sin(a), 0, -std::cos(a)}},
      {{0, 0, a}, up, {-std::sin(a), std::cos(a), 0}},
  };
  for (const Case &c : cases) {
    float m[9], out[3];
    RX_mat3_from_euler(c.e, m);
    RX_vec_mul_mat3(c.v, m, out);
    ExpectNear(out, c.want, 3, 1e-6, "single axis");
  }
}

TEST(RxEuler, RollThenPitchThenHeading) {
  // p R(x, y, z) = ((p Rz(z)) Rx(x)) Ry(y).
  const float e[3] = {0.9f, -2.2f, 1.3f};
  const float ex[3] = {e[0], 0, 0}, ey[3] = {0, e[1], 0}, ez[3] = {0, 0, e[2]};
  float m[9], mx[9], my[9], mz[9];
  RX_mat3_from_euler(e, m);
  RX_mat3_from_euler(ex, mx);
  RX_mat3_from_euler(ey, my);
  RX_mat3_from_euler(ez, mz);
  float chain[9];
  for (int i = 0; i < 9; i++) chain[i] = mz[i];
  RX_mat3_mul(chain, mx);
  RX_mat3_mul(chain, my);
  ExpectNearF(chain, m, 9, 1e-6, "Rz Rx Ry");
}

TEST(RxMat3, ProductAndPoint) {
  float a[9] = {1, 2, -1, 0.5f, 3, 2, -2, 1, 4};
  const float b[9] = {0, 1, 2, -1, 0.5f, 3, 2, -2, 1};
  const float v[3] = {2, -1, 0.5f};
  float out[3];
  RX_vec_mul_mat3(v, a, out);
  const double want_v[3] = {0.5, 1.5, -2.0};  // python3
  ExpectNear(out, want_v, 3, 1e-6, "v A");
  RX_mat3_mul(a, b);
  const double want[9] = {-4, 4.0, 7, 1.0, -2.0, 12.0, 7, -9.5, 3};  // python3
  ExpectNear(a, want, 9, 1e-6, "A B");
}

TEST(RxEuler, RoundTripTable) {
  const float cases[][3] = {
      {0, 0, 0},         {0.3f, -1.1f, 0.7f}, {-1.5f, 3.0f, -3.0f}, {1.5f, -3.1f, 2.9f},
      {0.01f, 0, -0.01f}, {-0.7f, 1.9f, 0},   {1.2f, 0.5f, -2.5f},  {0, 3.14f, 0},
  };
  for (const float *e : cases) {
    float m3[9], out[3];
    RX_mat3_from_euler(e, m3);
    RX_mat3_to_euler(m3, out);
    ExpectAnglesNear(out, e, 1e-5, "mat3");

    float m4[16];
    RXI_mat34_from_euler(e, m4);
    RX_mat4_to_euler(m4, out);
    ExpectAnglesNear(out, e, 1e-5, "mat4 row form");

    RXI_mat4_from_euler(e, m4);
    RXI_mat4_to_euler(m4, out);
    ExpectAnglesNear(out, e, 1e-5, "mat4 column form");
    RXI_mat_extract_rotation(m4, out);
    ExpectAnglesNear(out, e, 1e-5, "extract_rotation");
    float mv[16];
    RXI_mat4_from_euler_view(e, mv);
    ExpectNearF(mv, m4, 16, 0, "view = camera form");
  }
}

TEST(RxEuler, GimbalLockFromExactMatrix) {
  struct Case {
    double sx;       // +1 or -1: pitch +-pi/2 exactly (cos 0)
    double y, z;
    double want[3];  // angles read back
  } cases[] = {
      {1, 0.4, 1.1, {M_PI / 2, 0.4 - 1.1, 0}},
      {1, -2.5, 1.5, {M_PI / 2, -4.0 + 2 * M_PI, 0}},  // y - z wrapped into (-pi, pi]
      {-1, 0.4, 1.1, {-M_PI / 2, 1.5, 0}},               // the turns add at -pi/2
      {1, 0, 0, {M_PI / 2, 0, 0}},
  };
  for (const Case &c : cases) {
    float m[9], out[3];
    ExactRowForm(c.sx, 0.0, c.y, c.z, m);
    ASSERT_EQ(m[1], 0.0f);
    ASSERT_EQ(m[4], 0.0f);
    RX_mat3_to_euler(m, out);
    ExpectNear(out, c.want, 3, 1e-6, "lock angles");
    // The angles read back describe the same rotation.
    float back[9];
    ExactRowForm(c.sx, 0.0, out[1], out[2], back);
    ExpectNearF(back, m, 9, 1e-6, "same rotation");
  }
}

TEST(RxEuler, ZeroMatrixReadsAsLockWithoutNaN) {
  // Every atan2 of (0, 0) gives 0, whatever the signs of the zeros.
  const float zero[9] = {-0.0f, 0, -0.0f, 0, 0, 0, -0.0f, -0.0f, -0.0f};
  float out[3];
  RX_mat3_to_euler(zero, out);
  const double want[3] = {M_PI / 2, 0, 0};
  ExpectNear(out, want, 3, 1e-7, "zero matrix");
  EXPECT_FALSE(std::signbit(out[1])) << "heading of (0, 0) is +0";
}

TEST(RxEuler, Mat34ToEulerGivesTranslation) {
  const float e[3] = {-0.4f, 2.0f, 0.25f}, t[3] = {3, -4, 5};
  float m[16], eo[3], to[3];
  RXI_mat_from_euler_position(e, t, m);
  RXI_mat34_to_euler(m, eo, to);
  ExpectAnglesNear(eo, e, 1e-5, "angles");
  ExpectNearF(to, t, 3, 0, "translation");
}

TEST(RxEuler, ViewMatrixInvertsPlacementTable) {
  // The viewing matrix of an eye placed at p with angles e, times the eye's
  // own placement, is the identity in either order.
  struct Case {
    float e[3], p[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0.3f, -1.1f, 0.7f}, {5, -6, 7}},
      {{-1.4f, 3.0f, -2.0f}, {-100, 0.5f, 42}},
      {{1.0f, 0.0f, 0.0f}, {0, 10, 0}},
  };
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (const Case &c : cases) {
    float view[16], place[16], prod[16];
    RXI_mat34_from_euler_position(c.e, c.p, view);
    RXI_mat_from_euler_position(c.e, c.p, place);
    for (int i = 0; i < 16; i++) prod[i] = view[i];
    RXI_mat_mult(prod, place);
    ExpectNear(prod, id, 16, 1e-4, "view place");
    for (int i = 0; i < 16; i++) prod[i] = place[i];
    RXI_mat_mult(prod, view);
    ExpectNear(prod, id, 16, 1e-4, "place view");
    // The eye position itself maps to the origin of eye space.
    float o[3];
    RX_vec_mul_mat34(c.p, view, o);
    const double zero[3] = {0, 0, 0};
    ExpectNear(o, zero, 3, 1e-4, "eye at origin");
  }
}

TEST(RxMat4, BaseMatrix) {
  float m[16];
  for (float &e : m) e = 7;
  RXI_mat4_load_base(m);
  const double base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  ExpectNear(m, base, 16, 0, "before init");
  RXI_mat4_init_base();
  RXI_mat4_load_base(m);
  ExpectNear(m, base, 16, 0, "after init");
}

TEST(RxMat4, PerspectiveAndOrthoZ) {
  float m[16];
  EXPECT_EQ(RXI_mat_perspective_z(1, 100, m), 0);
  // python3: (f + n) / (f - n), 2 f n / (f - n)
  const double persp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.02020202020202, -1, 0, 0, 2.0202020202020203, 0};
  ExpectNear(m, persp, 16, 1e-6, "perspective");
  EXPECT_EQ(RXI_mat_ortho_z(1, 100, m), 0);
  const double ortho[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.020202020202020204, 0, 0, 0, 1.02020202020202, 1};
  ExpectNear(m, ortho, 16, 1e-6, "ortho");

  // Depth of the near and far planes after the divide.
  float h[4];
  const float pn[3] = {0, 0, -1}, pf[3] = {0, 0, -100};
  RXI_mat_perspective_z(1, 100, m);
  RX_vec_mul_mat4_homog(pn, m, h);
  EXPECT_NEAR(h[2] / h[3], 1.0, 1e-6);
  RX_vec_mul_mat4_homog(pf, m, h);
  EXPECT_NEAR(h[2] / h[3], -1.0, 1e-6);
}

TEST(RxMat4, ProjectionDegenerateRangesLeaveIdentity) {
  const double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    int (*fn)(float, float, float *);
    float n, f;
  } cases[] = {
      {RXI_mat_perspective_z, 5, 5},
      {RXI_mat_perspective_z, 0, 100},
      {RXI_mat_ortho_z, -2, -2},
  };
  for (const Case &c : cases) {
    float m[16];
    for (float &e : m) e = 7;
    EXPECT_EQ(c.fn(c.n, c.f, m), -1);
    ExpectNear(m, id, 16, 0, "degenerate projection");
  }
  float m[16];
  EXPECT_EQ(RXI_mat_ortho_z(0, 10, m), 0);  // a near plane at 0 is fine for ortho
}
