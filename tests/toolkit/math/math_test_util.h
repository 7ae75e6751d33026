// Comparison helpers for the maths tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

namespace rxm_test {

inline void ExpectNear(const float *got, const double *want, int n, double tol, const char *what) {
  for (int i = 0; i < n; i++) EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

inline void ExpectNearF(const float *got, const float *want, int n, double tol, const char *what) {
  for (int i = 0; i < n; i++) EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

// Angle difference wrapped into (-pi, pi].
inline double AngleDiff(double a, double b) {
  double d = std::remainder(a - b, 2.0 * M_PI);
  return d;
}

}  // namespace rxm_test
