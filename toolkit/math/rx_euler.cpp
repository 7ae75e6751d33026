// Euler angles <-> rotation matrices, and decomposition of placements.
//
// Row form, R = Rz(z) Rx(x) Ry(y) for row vectors (roll, then pitch, then
// heading):
//   | cz cy + sz sy sx   sz cx   sz sx cy - cz sy |
//   | cz sx sy - sz cy   cz cx   sz sy + cz cy sx |
//   | sy cx              -sx     cy cx            |
#include <math.h>

#include "rx_math_local.h"
#include "rx_math_public.h"

float RXM_atan2(float y, float x) {
  if (y == 0.0f && x == 0.0f) return 0.0f;
  return atan2f(y, x);
}

void RXM_rotation_rows(const float *angles, float *r) {
  float sx = sinf(angles[0]), cx = cosf(angles[0]);
  float sy = sinf(angles[1]), cy = cosf(angles[1]);
  float sz = sinf(angles[2]), cz = cosf(angles[2]);
  r[0] = cz * cy + sz * sy * sx;
  r[1] = sz * cx;
  r[2] = sz * sx * cy - cz * sy;
  r[3] = cz * sx * sy - sz * cy;
  r[4] = cz * cx;
  r[5] = sz * sy + cz * cy * sx;
  r[6] = sy * cx;
  r[7] = -sx;
  r[8] = cy * cx;
}

void RXM_euler_from_rows(const float *r, const float *row0_singular, float *angles) {
  float m01 = r[1], m11 = r[4], m20 = r[6], m21 = r[7], m22 = r[8];
  float x, y, z;
  if (m01 == 0.0f && m11 == 0.0f) {
    // Gimbal lock: cos(pitch) is 0, so heading and roll turn about the same
    // axis; put the whole turn into the heading.
    x = -m21 < 0.0f ? -RXM_HALF_PI : RXM_HALF_PI;
    z = 0.0f;
    y = RXM_atan2(-row0_singular[2], row0_singular[0]);
  } else {
    x = RXM_atan2(-m21, sqrtf(m01 * m01 + m11 * m11));
    y = RXM_atan2(m20, m22);
    z = RXM_atan2(m01, m11);
  }
  angles[0] = x;
  angles[1] = y;
  angles[2] = z;
}

void RXM_mat4_upper(const float *m, float *r) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[3 * i + j] = m[4 * i + j];
}

void RXM_mat4_upper_transposed(const float *m, float *r) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[3 * i + j] = m[4 * j + i];
}

int RX_mat3_from_euler(const float *angles, float *m) {
  RXM_rotation_rows(angles, m);
  return 0;
}

int RX_mat3_from_euler_t(const float *angles, float *m) {
  float r[9];
  RXM_rotation_rows(angles, r);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[3 * i + j] = r[3 * j + i];
  return 0;
}

int RX_mat3_to_euler(const float *m, float *angles) {
  RXM_euler_from_rows(m, m, angles);
  return 0;
}

int RX_mat4_to_euler(const float *m, float *angles) {
  float r[9];
  RXM_mat4_upper(m, r);
  RXM_euler_from_rows(r, r, angles);
  return 0;
}

int RXI_mat34_to_euler(const float *m, float *angles, float *pos) {
  float t[3] = {m[12], m[13], m[14]};
  RX_mat4_to_euler(m, angles);
  pos[0] = t[0];
  pos[1] = t[1];
  pos[2] = t[2];
  return 0;
}

int RXI_mat4_to_euler(const float *m, float *angles) {
  float r[9];
  RXM_mat4_upper_transposed(m, r);
  RXM_euler_from_rows(r, r, angles);
  return 0;
}

int RXI_mat_extract_rotation(const float *m, float *angles) { return RXI_mat4_to_euler(m, angles); }

// Length of a row from its square. Rows of rotations are unit length up to
// rounding; inside the window the square itself is close enough to 1.
static float rxm_row_length(float sq, float window_hi, bool hi_inclusive) {
  bool in_window = sq > 0.99999f && (hi_inclusive ? sq <= window_hi : sq < window_hi);
  return in_window ? sq : sqrtf(sq);
}

static int rxm_decompose(const float *m, float window_hi, bool hi_inclusive, float *scale,
                         float *angles, float *pos) {
  float len[3];
  for (int i = 0; i < 3; i++) {
    const float *row = m + 4 * i;
    len[i] = rxm_row_length(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], window_hi,
                            hi_inclusive);
  }
  int rc = 0;
  float r[9];
  for (int i = 0; i < 3; i++) {
    // A zero row (a collapsed axis) contributes nothing to the angles.
    float inv = 0.0f;
    if (len[i] == 0.0f)
      rc = -1;
    else
      inv = 1.0f / len[i];
    for (int j = 0; j < 3; j++) r[3 * i + j] = m[4 * i + j] * inv;
  }
  // With a collapsed x axis the raw row 0 still holds the best heading.
  float inv0 = len[0] == 0.0f ? 1.0f : 1.0f / len[0];
  float row0[3] = {m[0] * inv0, m[1] * inv0, m[2] * inv0};
  float a[3];
  RXM_euler_from_rows(r, row0, a);
  float t[3] = {m[12], m[13], m[14]};
  for (int i = 0; i < 3; i++) {
    if (scale) scale[i] = len[i];
    if (angles) angles[i] = a[i];
    if (pos) pos[i] = t[i];
  }
  return rc;
}

int RX_mat4_decompose(const float *m, float *scale, float *angles, float *pos) {
  return rxm_decompose(m, 1.0000099f, true, scale, angles, pos);
}

int RXI_mat_extract_scale(const float *m, float *scale, float *angles, float *pos) {
  return rxm_decompose(m, 1.00001f, false, scale, angles, pos);
}

int RX_mat4_inq_scale(const float *m, float *s) {
  float len[3];
  for (int i = 0; i < 3; i++) {
    const float *row = m + 4 * i;
    len[i] = rxm_row_length(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0000099f, true);
  }
  s[0] = len[0];
  s[1] = len[1];
  s[2] = len[2];
  return 0;
}

int RX_mat4_inq_translation(const float *m, float *t) {
  float v[3] = {m[12], m[13], m[14]};
  t[0] = v[0];
  t[1] = v[1];
  t[2] = v[2];
  return 0;
}
