// Game maths: see g_math.h.

#include "g_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float GMATH_THIRD = 0.33333334f;
constexpr double GMATH_PI = 3.141592653589793;
constexpr double GMATH_INV_PI = 0.3183098861838;

float gmath_vec1[3];
float gmath_vec2[3];

float gmath_octagon(float a, float b) { return b > a ? b + a * GMATH_THIRD : a + b * GMATH_THIRD; }

uint32_t gmath_bits(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

float gmath_float(uint32_t b) {
  float f;
  memcpy(&f, &b, sizeof f);
  return f;
}

// Quantisation with the low 15 bits cleared; round_up rounds the magnitude
// up. Adding 0x7FFF to the whole pattern carries out of the mantissa into
// the exponent, which renormalises; exponent 254 carries into infinity.
float gmath_quantize(float value, bool round_up) {
  uint32_t b = gmath_bits(value);
  if ((b & 0x7FFFFFFFu) == 0 || (b & 0x7FFFu) == 0) return value;
  if ((b & 0x7F800000u) == 0x7F800000u) return value;  // NaN stays NaN
  if (round_up) b += 0x7FFFu;
  return gmath_float(b & ~0x7FFFu);
}

}  // namespace

float *SetVector(float *v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

float *TempVector(float x, float y, float z) { return SetVector(gmath_vec1, x, y, z); }

float *TempVector2(float x, float y, float z) { return SetVector(gmath_vec2, x, y, z); }

float FastDistance2(float dx, float dz) { return gmath_octagon(fabsf(dx), fabsf(dz)); }

float FastDistance3(float dx, float dy, float dz) {
  return gmath_octagon(gmath_octagon(fabsf(dx), fabsf(dz)), fabsf(dy));
}

void WrapAngle(float *angle) {
  // k = angle / pi truncated; the angle moves by an even number of half
  // turns. Worked in doubles throughout, so that no angle, however large,
  // overflows an integer conversion.
  double k = std::trunc(double(*angle) * GMATH_INV_PI);
  if (k == 0 || std::isnan(k)) return;
  double n = std::fabs(k);
  if (std::fmod(n, 2.0) != 0) n += 1;
  *angle = float(double(*angle) - (k < 0 ? -n : n) * GMATH_PI);
}

void WrapAnglePositive(float *angle) {
  WrapAngle(angle);
  if (*angle < 0) *angle += 6.2831855f;
}

void WrapAngles3(float *angles) {
  for (int i = 0; i < 3; i++) WrapAngle(&angles[i]);
}

float EaseDistanceLeft(float t, float T, float d, float u, float w) {
  // A move of no duration is already over.
  if (!(T > 0)) return 0;
  float D = fabsf(d);
  float T2 = T * T, T3 = T2 * T;
  float r = D + u * t - (T * (w + 2 * u) + 3 * D) * t * t / T2 + (T * (w + u) + 2 * D) * t * t * t / T3;
  return d < 0 ? -r : r;
}

float EaseDistanceCovered(float t, float T, float d, float u, float w) {
  if (!(T > 0)) return d;
  float D = fabsf(d);
  float T2 = T * T;
  float r = (3 * D - T * (w + 2 * u)) / T2;
  float c = u * t + r * t * t + (w - u - 2 * T * r) / T2 * 0.333333f * t * t * t;
  return d < 0 ? -c : c;
}

int AxisBlend(int a, int b, int c) {
  // 64-bit intermediates: no overflow for any argument. A divisor of 0
  // leaves only the linear share.
  int64_t q = int64_t(a) * (a / 100);
  int64_t qb = b != 0 ? q / b : 0;
  int64_t lin = int64_t(a) * c / 100;
  int64_t r = a >= 0 ? (100 - int64_t(c)) * qb + lin : qb * (int64_t(c) - 100) + lin;
  if (r > INT32_MAX) r = INT32_MAX;
  if (r < INT32_MIN) r = INT32_MIN;
  return int(r);
}

float AxisResponse(int value, int dead_zone, int count, float gain) {
  float e = fabsf(float(value)) - float(dead_zone);
  if (e <= 0 || dead_zone >= 32765) return 0;
  float f = e * 32765.0f / float(32765 - dead_zone);
  float n = f / 32765.0f;
  float r = f * gain;
  for (int i = 0; i < count; i++) r *= n;
  if (r > 32765.0f) r = 32765.0f;
  return value < 0 ? -r : r;
}

int InvertMatrix(const float *in, float *out) {
  const float *m = in;
  // 2 x 2 minors of the upper two rows (s) and of the lower two rows (c).
  float s0 = m[0] * m[5] - m[4] * m[1];
  float s1 = m[0] * m[6] - m[4] * m[2];
  float s2 = m[0] * m[7] - m[4] * m[3];
  float s3 = m[1] * m[6] - m[5] * m[2];
  float s4 = m[1] * m[7] - m[5] * m[3];
  float s5 = m[2] * m[7] - m[6] * m[3];
  float c5 = m[10] * m[15] - m[14] * m[11];
  float c4 = m[9] * m[15] - m[13] * m[11];
  float c3 = m[9] * m[14] - m[13] * m[10];
  float c2 = m[8] * m[15] - m[12] * m[11];
  float c1 = m[8] * m[14] - m[12] * m[10];
  float c0 = m[8] * m[13] - m[12] * m[9];
  float a[16];
  a[0] = m[5] * c5 - m[6] * c4 + m[7] * c3;
  a[1] = -m[1] * c5 + m[2] * c4 - m[3] * c3;
  a[2] = m[13] * s5 - m[14] * s4 + m[15] * s3;
  a[3] = -m[9] * s5 + m[10] * s4 - m[11] * s3;
  a[4] = -m[4] * c5 + m[6] * c2 - m[7] * c1;
  a[5] = m[0] * c5 - m[2] * c2 + m[3] * c1;
  a[6] = -m[12] * s5 + m[14] * s2 - m[15] * s1;
  a[7] = m[8] * s5 - m[10] * s2 + m[11] * s1;
  a[8] = m[4] * c4 - m[5] * c2 + m[7] * c0;
  a[9] = -m[0] * c4 + m[1] * c2 - m[3] * c0;
  a[10] = m[12] * s4 - m[13] * s2 + m[15] * s0;
  a[11] = -m[8] * s4 + m[9] * s2 - m[11] * s0;
  a[12] = -m[4] * c3 + m[5] * c1 - m[6] * c0;
  a[13] = m[0] * c3 - m[1] * c1 + m[2] * c0;
  a[14] = -m[12] * s3 + m[13] * s1 - m[14] * s0;
  a[15] = m[8] * s3 - m[9] * s1 + m[10] * s0;
  // The first row dotted with its cofactors (the first column of a).
  float det = m[0] * a[0] + m[1] * a[4] + m[2] * a[8] + m[3] * a[12];
  if (fabsf(det) < 0.00001f) {
    memcpy(out, a, sizeof a);
    return -1;
  }
  float inv = 1.0f / det;
  for (int i = 0; i < 16; i++) out[i] = a[i] * inv;
  return 0;
}

float QuantizeFloat(float value) { return gmath_quantize(value, true); }

float QuantizeFloatDown(float value) { return gmath_quantize(value, value < 0); }

float QuantizeFloatUp(float value) { return gmath_quantize(value, value > 0); }
