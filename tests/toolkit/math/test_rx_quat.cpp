// Quaternions (x, y, z, w).
#include <gtest/gtest.h>

#include <cmath>

#include "krv_testing.h"
#include "math_test_util.h"
#include "rx_math_public.h"

using rxm_test::AngleDiff;
using rxm_test::ExpectNear;
using rxm_test::ExpectNearF;

namespace {

// The row-form matrix a quaternion stands for, written out independently of
// the library from the quaternion's components.
void QuatRowMatrix(const float *q, double *m) {
  double x = q[0], y = q[1], z = q[2], w = q[3];
  double n = x * x + y * y + z * z + w * w;
  const double r[9] = {x * x + w * w - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y),
                       2 * (x * y + w * z), y * y + w * w - z * z - x * x, 2 * (y * z - x * w),
                       2 * (x * z - w * y), 2 * (y * z + x * w), z * z + w * w - y * y - x * x};
  for (int i = 0; i < 9; i++) m[i] = r[i] / n;
}

}  // namespace

TEST(RxQuat, FromAxisAngleTable) {
  const double h = std::sqrt(0.5);
  struct Case {
    float axis[3], angle;
    double want[4];
  } cases[] = {
      {{0, 0, 2}, (float)(M_PI / 2), {0, 0, h, h}},  // axis normalised
      {{1, 0, 0}, (float)M_PI, {1, 0, 0, 0}},
      {{0, 3, 4}, 1.0f, {0, 0.6 * std::sin(0.5), 0.8 * std::sin(0.5), std::cos(0.5)}},
      {{0, 0, 0}, 1.0f, {0, 0, 0, std::cos(0.5)}},  // zero axis: left as given
      {{0, 1, 0}, 0.0f, {0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    float q[4];
    RXI_quat_from_axis_angle(c.axis, c.angle, q);
    ExpectNear(q, c.want, 4, 1e-6, "axis angle");
  }
}

TEST(RxQuat, NormalizeAndZeroQuaternion) {
  const float q[4] = {1, 2, 2, 4};
  float out[4];
  RI_quat_normalize(q, out);
  const double want[4] = {0.2, 0.4, 0.4, 0.8};
  ExpectNear(out, want, 4, 1e-7, "normalise");

  const float zero[4] = {0, 0, 0, 0};
  float z[4] = {5, 5, 5, 5};
  krv_test::CaptureStreams cap(false, true);
  RI_quat_normalize(zero, z);
  cap.Stop();
  EXPECT_EQ(cap.Err(), "RI_quat_normalize: zero length quaternion\n");
  const double zeros[4] = {0, 0, 0, 0};
  ExpectNear(z, zeros, 4, 0, "zero copied");
}

TEST(RxQuat, ProductKnownValues) {
  const float a[4] = {0.1f, 0.2f, 0.3f, 0.9f}, b[4] = {-0.5f, 0.4f, 0.2f, 0.7f};
  // python3: vector a.w b.v + b.w a.v + b.v x a.v, scalar a.w b.w - a.v . b.v,
  // normalised.
  const double ab[4] = {-0.31746476116266387, 0.7090046332632824, 0.26455396763555317, 0.5714365700927949};
  const double ba[4] = {-0.4867793004494178, 0.3492112372789302, 0.5608544113873728, 0.5714365700927949};
  float out[4];
  RXI_quat_mult(a, b, out);
  ExpectNear(out, ab, 4, 1e-6, "a b");
  RXI_quat_mult(b, a, out);
  ExpectNear(out, ba, 4, 1e-6, "b a");
  float c[4] = {a[0], a[1], a[2], a[3]};
  RXI_quat_mult(c, b, c);  // in place
  ExpectNear(c, ab, 4, 1e-6, "in place");
}

TEST(RxQuat, AxisAngleReadsBackNegated) {
  // The stored convention of paths and imported files: the quaternion of a
  // turn by a about an axis reads back as the Euler angle -a about it.
  const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; i++) {
    float q[4], e[3];
    RXI_quat_from_axis_angle(axes[i], 0.6f, q);
    RXI_quat_to_euler(q, e);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(e[k], k == i ? -0.6 : 0.0, 1e-6) << "axis " << i;
  }
}

TEST(RxQuat, EulerRoundTripTable) {
  const float cases[][3] = {
      {0, 0, 0},        {0.3f, -1.1f, 0.7f}, {-1.5f, 3.0f, -3.0f}, {1.5f, -3.1f, 2.9f},
      {0.01f, 0, 0},    {0, 0.01f, 0},       {0, 0, 0.01f},        {-0.7f, 1.9f, 0},
      {1.2f, 0.5f, -2.5f},
  };
  for (const float *e : cases) {
    float q[4], out[3];
    RXI_quat_from_rotation_record(e, q);
    RXI_quat_to_euler(q, out);
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(AngleDiff(out[i], e[i]), 0.0, 2e-5)
          << "angle " << i << " of (" << e[0] << ", " << e[1] << ", " << e[2] << ")";
    // And the quaternion stands for the same matrix as the angles.
    double qm[9];
    float em[9];
    QuatRowMatrix(q, qm);
    RX_mat3_from_euler(e, em);
    ExpectNear(em, qm, 9, 1e-5, "quaternion matrix");
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-6);
  }
}

TEST(RxQuat, ZeroOrNullRecordIsIdentity) {
  const float zero[3] = {0, 0, 0};
  const double id[4] = {0, 0, 0, 1};
  float q[4] = {9, 9, 9, 9};
  RXI_quat_from_rotation_record(zero, q);
  ExpectNear(q, id, 4, 0, "zero record");
  for (float &e : q) e = 9;
  RXI_quat_from_rotation_record(nullptr, q);
  ExpectNear(q, id, 4, 0, "null record");
}

TEST(RxQuat, GimbalLockFromExactQuaternion) {
  // Components (-a, -b, b, a) with dyadic a and b make m01 and m11 exactly
  // 0: pitch +pi/2 with heading 2 atan2(b, a) and no roll.
  struct Case {
    float a, b;
  } cases[] = {{0.75f, 0.5f}, {0.5f, -0.25f}, {1.0f, 0.0f}, {0.125f, 1.0f}};
  for (const Case &c : cases) {
    const float q[4] = {-c.a, -c.b, c.b, c.a};
    float e[3];
    RXI_quat_to_euler(q, e);
    const double want[3] = {M_PI / 2, AngleDiff(2 * std::atan2(c.b, c.a), 0), 0};
    ExpectNear(e, want, 3, 1e-6, "lock");
    // The angles give back the same rotation.
    float back[9];
    double qm[9];
    const float ex[3] = {e[0], e[1], e[2]};
    RX_mat3_from_euler(ex, back);
    QuatRowMatrix(q, qm);
    ExpectNear(back, qm, 9, 1e-6, "same rotation");
  }
}

TEST(RxQuat, RecordNearLockMatchesExactQuaternion) {
  // Pitch pi/2 from angles can only be approached in floats; the quaternion
  // still matches the exact lock quaternion of the same heading.
  const float e[3] = {(float)(M_PI / 2), 0.8f, 0};
  float q[4];
  RXI_quat_from_rotation_record(e, q);
  const double a = std::cos(0.4), b = std::sin(0.4), n = std::sqrt(2 * (a * a + b * b));
  const double want[4] = {-a / n, -b / n, b / n, a / n};
  ExpectNear(q, want, 4, 1e-6, "near lock");
}
