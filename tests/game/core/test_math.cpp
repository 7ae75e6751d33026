#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>

#include "g_math.h"

namespace {

constexpr float kTwoPi = 6.283185307f;

TEST(GameMath, VectorBuildersKeepTwoVectorsApart) {
  float v[3];
  EXPECT_EQ(SetVector(v, 1, 2, 3), v);
  EXPECT_EQ(v[2], 3.0f);
  float *a = TempVector(1, 2, 3);
  float *b = TempVector2(4, 5, 6);
  EXPECT_NE(a, b);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(b[0], 4.0f);
  EXPECT_EQ(TempVector(7, 8, 9), a);  // the same static vector, overwritten
  EXPECT_EQ(a[0], 7.0f);
}

TEST(GameMath, FastDistances) {
  EXPECT_FLOAT_EQ(FastDistance2(3, 4), 5.0f);
  EXPECT_FLOAT_EQ(FastDistance2(4, 0), 4.0f);
  EXPECT_FLOAT_EQ(FastDistance2(-3, -4), 5.0f);
  EXPECT_FLOAT_EQ(FastDistance3(3, 0, 4), 5.0f);
  // m = 5 from x and z, then y = 9 is the larger: 9 + 5/3.
  EXPECT_FLOAT_EQ(FastDistance3(3, -9, 4), 9.0f + 5.0f * 0.33333334f);
}

TEST(GameMath, WrapAngleMovesByWholeTurns) {
  struct Case {
    float in, out;
  } cases[] = {
      {3.0f, 3.0f},          {-3.0f, -3.0f},        {4.0f, 4.0f - kTwoPi},
      {7.0f, 7.0f - kTwoPi}, {-4.0f, -4.0f + kTwoPi}, {0.0f, 0.0f},
      {10.0f, 10.0f - 2 * kTwoPi},
  };
  for (const Case &c : cases) {
    float a = c.in;
    WrapAngle(&a);
    EXPECT_NEAR(a, c.out, 1e-5) << c.in;
  }
  float p = -1.0f;
  WrapAnglePositive(&p);
  EXPECT_NEAR(p, -1.0f + 6.2831855f, 1e-6);
  float three[3] = {0.5f, 4.0f, 0};
  WrapAngles3(three);
  EXPECT_EQ(three[0], 0.5f);
  EXPECT_NEAR(three[1], 4.0f - kTwoPi, 1e-5);
  EXPECT_EQ(three[2], 0.0f);
  // Huge and non-finite angles neither crash nor overflow.
  float huge = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
  WrapAngle(&huge);
  WrapAngle(&nan);
  EXPECT_TRUE(std::isfinite(huge));
  EXPECT_LT(std::fabs(huge), 3e38f);
  EXPECT_TRUE(std::isnan(nan));
  // Whole turns only: the sine and cosine are those of the angle given.
  for (float in : {1.0f, 3.2f, -3.2f, 9.5f, -9.5f, 40.0f, -123.25f}) {
    float a = in;
    WrapAngle(&a);
    EXPECT_LE(std::fabs(a), 3.1416f) << in;
    EXPECT_NEAR(std::sin(a), std::sin(in), 1e-4) << in;
    EXPECT_NEAR(std::cos(a), std::cos(in), 1e-4) << in;
    float p = in;
    WrapAnglePositive(&p);
    EXPECT_GE(p, 0.0f) << in;
    EXPECT_LT(p, 6.2832f) << in;
    EXPECT_NEAR(std::sin(p), std::sin(in), 1e-4) << in;
    EXPECT_NEAR(std::cos(p), std::cos(in), 1e-4) << in;
  }
}

TEST(GameMath, EaseProfilesMeetTheirEnds) {
  struct Case {
    float T, d, u, w;
  } cases[] = {{1, 1, -1, 0}, {2, -10, 3, 1}, {0.375f, 1.5f, -10, 0}, {1, 1, 0, 2.4f}};
  for (const Case &c : cases) {
    EXPECT_NEAR(EaseDistanceLeft(0, c.T, c.d, c.u, c.w), c.d, 1e-5);
    EXPECT_NEAR(EaseDistanceLeft(c.T, c.T, c.d, c.u, c.w), 0, 1e-4);
    EXPECT_NEAR(EaseDistanceCovered(0, c.T, c.d, c.u, c.w), 0, 1e-6);
    EXPECT_NEAR(EaseDistanceCovered(c.T, c.T, c.d, c.u, c.w), c.d, 1e-4);
  }
  // The blends built on them: 0.6 t^2 + 0.4 t^3 and t + t^2 - t^3.
  for (float t : {0.25f, 0.5f, 0.8f}) {
    EXPECT_NEAR(EaseDistanceCovered(t, 1, 1, 0, 2.4f), 0.6f * t * t + 0.4f * t * t * t, 1e-5);
    EXPECT_NEAR(1 - EaseDistanceLeft(t, 1, 1, -1, 0), t + t * t - t * t * t, 1e-5);
  }
  // A move of no duration is over: nothing left, everything covered.
  EXPECT_EQ(EaseDistanceLeft(0.5f, 0, 3, 1, 1), 0.0f);
  EXPECT_EQ(EaseDistanceCovered(0.5f, 0, 3, 1, 1), 3.0f);
}

TEST(GameMath, AxisBlend) {
  EXPECT_EQ(AxisBlend(12345, 300, 100), 12345);
  EXPECT_EQ(AxisBlend(-12345, 300, 100), -12345);
  // a = 1000: q = 1000 * 10 = 10000; c = 50: 50 * (10000 / 100) + 500 = 5500.
  EXPECT_EQ(AxisBlend(1000, 100, 50), 5500);
  EXPECT_EQ(AxisBlend(-1000, 100, 50), -10000 / 100 * 50 - 500);
  EXPECT_EQ(AxisBlend(1000, 0, 50), 500);  // no divisor: the linear share alone
  // No overflow: the extremes saturate, with the sign of the input.
  EXPECT_EQ(AxisBlend(INT32_MIN, 1, 0), INT32_MIN);
  EXPECT_EQ(AxisBlend(INT32_MAX, 1, 0), INT32_MAX);
  EXPECT_EQ(AxisBlend(INT32_MAX, 1, 100), INT32_MAX);  // the linear share alone
  // c = 0 is the quadratic share alone, c = 100 the linear one.
  EXPECT_EQ(AxisBlend(2000, 400, 0), 2000 * 20 / 400 * 100);
  EXPECT_EQ(AxisBlend(2000, 400, 100), 2000);
  EXPECT_EQ(AxisBlend(-2000, 400, 0), -(2000 * 20 / 400 * 100));
}

TEST(GameMath, AxisResponse) {
  EXPECT_EQ(AxisResponse(1000, 1000, 2, 1), 0.0f);
  EXPECT_EQ(AxisResponse(-500, 1000, 0, 1), 0.0f);
  // count 0 is linear above the dead zone.
  EXPECT_NEAR(AxisResponse(16882, 1000, 0, 1), (16882 - 1000) * 32765.0f / 31765.0f, 0.01);
  EXPECT_NEAR(AxisResponse(-32765, 0, 2, 1), -32765.0f, 0.01);
  EXPECT_NEAR(AxisResponse(16382, 0, 1, 1), 16382.0f * 16382.0f / 32765.0f, 0.1);
  EXPECT_EQ(AxisResponse(32765, 0, 0, 3), 32765.0f);  // capped
  EXPECT_EQ(AxisResponse(40000, 32765, 0, 1), 0.0f);  // no division by zero
}

TEST(GameMath, InvertMatrix) {
  const float m[16] = {2, 0, 0, 0, 0, 0, -3, 0, 0, 4, 0, 0, 10, 20, 30, 1};
  float inv[16];
  ASSERT_EQ(InvertMatrix(m, inv), 0);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      float s = 0;
      for (int k = 0; k < 4; k++) s += m[4 * r + k] * inv[4 * k + c];
      EXPECT_NEAR(s, r == c ? 1.0f : 0.0f, 1e-5) << r << "," << c;
    }
  float same[16];
  memcpy(same, m, sizeof m);
  ASSERT_EQ(InvertMatrix(same, same), 0);  // in place
  EXPECT_EQ(memcmp(same, inv, sizeof inv), 0);
  const float zero_row[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 1, 0, 0, 1};
  EXPECT_EQ(InvertMatrix(zero_row, inv), -1);
}

uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

TEST(GameMath, Quantize) {
  const float just_above_one = 1.0000001f;
  EXPECT_EQ(QuantizeFloatUp(just_above_one), 1.00390625f);
  EXPECT_EQ(QuantizeFloatDown(just_above_one), 1.0f);
  EXPECT_EQ(QuantizeFloat(just_above_one), 1.00390625f);
  EXPECT_EQ(QuantizeFloat(-just_above_one), -1.00390625f);
  EXPECT_EQ(QuantizeFloatDown(-just_above_one), -1.00390625f);
  EXPECT_EQ(QuantizeFloatUp(-just_above_one), -1.0f);
  EXPECT_EQ(QuantizeFloat(1.5f), 1.5f);  // already on the grid
  EXPECT_EQ(Bits(QuantizeFloat(-0.0f)), Bits(-0.0f));
  // A carry out of the mantissa raises the exponent.
  EXPECT_EQ(QuantizeFloat(1.9999999f), 2.0f);
  // The largest exponent carries into infinity, keeping the sign.
  EXPECT_EQ(QuantizeFloat(std::numeric_limits<float>::max()), INFINITY);
  EXPECT_EQ(QuantizeFloat(-std::numeric_limits<float>::max()), -INFINITY);
  EXPECT_TRUE(std::isnan(QuantizeFloat(NAN)));
}

// Gauss-Jordan elimination with partial pivoting in double precision: an
// inverse computed another way than the cofactors under test.
bool DoubleInverse(const float *m, double *inv) {
  double a[4][8];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 8; c++) a[r][c] = c < 4 ? double(m[4 * r + c]) : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; col++) {
    int pivot = col;
    for (int r = col + 1; r < 4; r++)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (a[pivot][col] == 0.0) return false;
    for (int c = 0; c < 8; c++) std::swap(a[col][c], a[pivot][c]);
    double p = a[col][col];
    for (int c = 0; c < 8; c++) a[col][c] /= p;
    for (int r = 0; r < 4; r++) {
      if (r == col) continue;
      double f = a[r][col];
      for (int c = 0; c < 8; c++) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) inv[4 * r + c] = a[r][4 + c];
  return true;
}

TEST(GameMath, InvertMatrixMatchesADoublePrecisionInverse) {
  std::mt19937 gen(20);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f), scale(0.01f, 100.0f);
  for (int n = 0; n < 2000; n++) {
    // Well conditioned: a dominant diagonal, the whole scaled by a random
    // factor, and a translation row as placements have.
    float m[16];
    float k = scale(gen);
    for (int i = 0; i < 16; i++) m[i] = k * (unit(gen) + (i % 5 == 0 ? 4.0f : 0.0f));
    if (n % 2) {
      m[3] = m[7] = m[11] = 0.0f;
      m[15] = 1.0f;
      for (int i = 12; i < 15; i++) m[i] = 1000.0f * unit(gen);
    }
    double want[16];
    ASSERT_TRUE(DoubleInverse(m, want));
    double largest = 0.0;
    for (double v : want) largest = std::max(largest, std::fabs(v));
    float got[16];
    ASSERT_EQ(InvertMatrix(m, got), 0) << n;
    for (int i = 0; i < 16; i++)
      ASSERT_NEAR(double(got[i]), want[i], 1e-5 * largest) << "matrix " << n << " element " << i;
  }  // A singular matrix (the fourth row a sum of two others) gives -1 and the
  // unscaled adjugate, whose product with the matrix is det x I = 0.
  for (int n = 0; n < 200; n++) {
    float m[16];
    for (int i = 0; i < 12; i++) m[i] = unit(gen) + (i % 5 == 0 ? 2.0f : 0.0f);
    for (int c = 0; c < 4; c++) m[12 + c] = m[c] + m[4 + c];
    float adj[16];
    ASSERT_EQ(InvertMatrix(m, adj), -1) << n;
    double largest = 0.0;
    for (float v : adj) largest = std::max(largest, std::fabs(double(v)));
    EXPECT_GT(largest, 0.01) << n;  // rank 3: the adjugate is not zero
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) {
        double sum = 0.0;
        for (int k = 0; k < 4; k++) sum += double(m[4 * r + k]) * double(adj[4 * k + c]);
        ASSERT_NEAR(sum, 0.0, 1e-4 * (1.0 + largest)) << n << " " << r << "," << c;
      }
  }
}

// Quantisation by the grid an independent decomposition gives: frexp finds
// the exponent, the grid is 2^-8 of the leading bit (fixed 2^-134 for
// subnormals), and the value moves to the grid line in the wanted
// direction; past the largest float it is infinity.
enum Rounding { AWAY_FROM_ZERO, TOWARD_MINUS, TOWARD_PLUS };

float Quantized(float x, Rounding mode) {
  if (x == 0.0f || std::isnan(x) || std::isinf(x)) return x;
  double a = std::fabs(double(x));
  int e = 0;
  std::frexp(a, &e);
  double grid = a >= double(std::numeric_limits<float>::min()) ? std::ldexp(1.0, e - 9)
                                                                : std::ldexp(1.0, -134);
  bool up = mode == AWAY_FROM_ZERO || (mode == TOWARD_MINUS && x < 0) ||
            (mode == TOWARD_PLUS && x > 0);
  double q = (up ? std::ceil(a / grid) : std::floor(a / grid)) * grid;
  if (q > double(std::numeric_limits<float>::max())) return x < 0 ? -INFINITY : INFINITY;
  return float(x < 0 ? -q : q);
}

TEST(GameMath, QuantizersMatchAnIndependentRounding) {
  const uint32_t exponents[] = {0, 1, 100, 126, 127, 128, 200, 253, 254};
  const uint32_t low_bits[] = {0, 1, 0x10, 0x4000, 0x7FFE, 0x7FFF};
  int checked = 0;
  for (uint32_t sign : {0u, 0x80000000u})
    for (uint32_t exponent : exponents)
      for (uint32_t high = 0; high < 256; high++)
        for (uint32_t low : low_bits) {
          uint32_t bits = sign | exponent << 23 | high << 15 | low;
          float x;
          memcpy(&x, &bits, 4);
          ASSERT_EQ(Bits(QuantizeFloat(x)), Bits(Quantized(x, AWAY_FROM_ZERO))) << std::hex << bits;
          ASSERT_EQ(Bits(QuantizeFloatDown(x)), Bits(Quantized(x, TOWARD_MINUS)))
              << std::hex << bits;
          ASSERT_EQ(Bits(QuantizeFloatUp(x)), Bits(Quantized(x, TOWARD_PLUS))) << std::hex << bits;
          checked++;
        }
  EXPECT_EQ(checked, 2 * 9 * 256 * 6);
  // The sweep passed through carries into the next exponent and into
  // infinity from exponent 254.
  EXPECT_EQ(QuantizeFloat(std::nextafter(2.0f, 0.0f)), 2.0f);
  EXPECT_EQ(QuantizeFloatUp(std::numeric_limits<float>::max()), INFINITY);
  EXPECT_EQ(QuantizeFloatDown(std::numeric_limits<float>::max()),
            Quantized(std::numeric_limits<float>::max(), TOWARD_MINUS));
}

}  // namespace
