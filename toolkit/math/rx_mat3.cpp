// 3x3 matrices and the point-times-matrix products.
#include "rx_math_public.h"

int RX_mat3_mul(float *a, const float *b) {
  // Each product row needs the whole old row of a, so a is overwritten only after r is complete; b
  // may therefore be a itself.
  float r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  for (int i = 0; i < 9; i++) a[i] = r[i];
  return 0;
}

int RX_vec_mul_mat3(const float *v, const float *m, float *out) {
  // Copied before the first write, so out may be v.
  float x = v[0], y = v[1], z = v[2];
  out[0] = x * m[0] + y * m[3] + z * m[6];
  out[1] = x * m[1] + y * m[4] + z * m[7];
  out[2] = x * m[2] + y * m[5] + z * m[8];
  return 0;
}

int RX_vec_mul_mat34(const float *p, const float *m, float *out) {
  // The fourth column of m is never read: w counts as 1, and a projection would lose its divide
  // here.
  float x = p[0], y = p[1], z = p[2];
  out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  out[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
  return 0;
}

int RX_vec_mul_mat4(const float *p, const float *m, float *out) {
  float x = p[0], y = p[1], z = p[2];
  float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
  float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
  // A placement's fourth column (0, 0, 0, 1) makes this 1, which skips the divide; with rw = 2,
  // (2, 4, 6) becomes (1, 2, 3).
  float rw = x * m[3] + y * m[7] + z * m[11] + m[15];
  // A point at infinity (w = 0) cannot be projected; hand it back as is.
  if (rw != 1.0f && rw != 0.0f) {
    rx /= rw;
    ry /= rw;
    rz /= rw;
  }
  out[0] = rx;
  out[1] = ry;
  out[2] = rz;
  return 0;
}

int RX_vec_mul_mat4_xyw(const float *p, const float *m, float *out) {
  float x = p[0], y = p[1], z = p[2];
  float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
  float rw = x * m[3] + y * m[7] + z * m[11] + m[15];
  out[0] = rx;
  out[1] = ry;
  // The w goes in slot 3, so out needs room for four floats; x and y are left undivided.
  out[3] = rw;
  return 0;
}

int RX_vec_mul_mat4_homog(const float *p, const float *m, float *out) {
  float x = p[0], y = p[1], z = p[2];
  float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
  float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
  float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
  // Kept raw, so a zero or negative w reaches the caller in out[3].
  float rw = x * m[3] + y * m[7] + z * m[11] + m[15];
  out[0] = rx;
  out[1] = ry;
  out[2] = rz;
  out[3] = rw;
  return 0;
}
