// Quaternions (x, y, z, w).
//
// The toolkit's quaternions are those of its key-frame paths and of the 3D
// Studio importer: RXI_quat_to_euler reads the matrix
//   | x2+w2-y2-z2  2(xy-wz)     2(xz+wy)    |
//   | 2(xy+wz)     y2+w2-z2-x2  2(yz-xw)    |
//   | 2(xz-wy)     2(yz+xw)     z2+w2-y2-x2 |
// as a row-form rotation, and RXI_quat_mult(a, b) is the Hamilton product
// b a. Both are fixed by stored files and paths.
#include <math.h>
#include <stdio.h>

#include "rx_math_local.h"
#include "rx_math_public.h"

int RXI_quat_from_axis_angle(const float *axis, float angle, float *q) {
  float a[3] = {axis[0], axis[1], axis[2]};
  float sq = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  if (sq != 0.0f && sq != 1.0f) {
    float len = sqrtf(sq);
    a[0] /= len;
    a[1] /= len;
    a[2] /= len;
  }
  float s = sinf(angle * 0.5f), c = cosf(angle * 0.5f);
  q[0] = a[0] * s;
  q[1] = a[1] * s;
  q[2] = a[2] * s;
  q[3] = c;
  return 0;
}

int RI_quat_normalize(const float *q, float *out) {
  float len = sqrtf(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (len == 0.0f) {
    fprintf(stderr, "RI_quat_normalize: zero length quaternion\n");
    for (int i = 0; i < 4; i++) out[i] = q[i];
    return 0;
  }
  for (int i = 0; i < 4; i++) out[i] = q[i] / len;
  return 0;
}

int RXI_quat_mult(const float *a, const float *b, float *out) {
  float ax = a[0], ay = a[1], az = a[2], aw = a[3];
  float bx = b[0], by = b[1], bz = b[2], bw = b[3];
  float r[4];
  // b.v x a.v
  r[0] = aw * bx + bw * ax + (by * az - bz * ay);
  r[1] = aw * by + bw * ay + (bz * ax - bx * az);
  r[2] = aw * bz + bw * az + (bx * ay - by * ax);
  r[3] = aw * bw - (ax * bx + ay * by + az * bz);
  return RI_quat_normalize(r, out);
}

int RXI_quat_from_rotation_record(const float *angles, float *q) {
  float r[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (angles != nullptr) {
    // Heading, then pitch, then roll, each turned the opposite way: the
    // matrix that RXI_quat_to_euler reads is the transpose of the usual
    // rotation matrix of a quaternion, so the plain angles would come back
    // negated.
    static const float axes[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    const float turn[3] = {-angles[1], -angles[0], -angles[2]};
    for (int i = 0; i < 3; i++) {
      float step[4];
      RXI_quat_from_axis_angle(axes[i], turn[i], step);
      RXI_quat_mult(r, step, r);
    }
  }
  for (int i = 0; i < 4; i++) q[i] = r[i];
  return 0;
}

int RXI_quat_to_euler(const float *q, float *angles) {
  float x = q[0], y = q[1], z = q[2], w = q[3];
  float m[9];
  m[0] = x * x + w * w - y * y - z * z;
  m[1] = 2.0f * (x * y - w * z);
  m[2] = 2.0f * (x * z + w * y);
  m[3] = 2.0f * (x * y + w * z);
  m[4] = y * y + w * w - z * z - x * x;
  m[5] = 2.0f * (y * z - x * w);
  m[6] = 2.0f * (x * z - w * y);
  m[7] = 2.0f * (y * z + x * w);
  m[8] = z * z + w * w - y * y - x * x;
  RXM_euler_from_rows(m, m, angles);
  return 0;
}
