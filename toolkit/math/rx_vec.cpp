// 3-vectors and planes.
#include <math.h>

#include "rx_math_local.h"
#include "rx_math_public.h"

int RX_vec_dot(const float *a, const float *b, float *out) {
  *out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return 0;
}

int RXI_vec_dot(const float *a, const float *b, float *out) { return RX_vec_dot(a, b, out); }

int RX_vec_length(const float *v, float *out) {
  float sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Unit vectors are common (normals, axes); skip the root for them.
  *out = sq == 1.0f ? 1.0f : sqrtf(sq);
  return 0;
}

int RXI_vec_length(const float *v, float *out) { return RX_vec_length(v, out); }

int RX_vec_normalize(const float *v, float *out) {
  float len;
  RX_vec_length(v, &len);
  if (len == 0.0f || len == 1.0f) {
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return 0;
  }
  out[0] = v[0] / len;
  out[1] = v[1] / len;
  out[2] = v[2] / len;
  return 0;
}

int RXI_vec_normalize(const float *v, float *out) {
  float len;
  RX_vec_length(v, &len);
  if (len == 0.0f) return 0;
  out[0] = v[0] / len;
  out[1] = v[1] / len;
  out[2] = v[2] / len;
  return 0;
}

int RX_vec_scale(const float *v, float s, float *out) {
  out[0] = s * v[0];
  out[1] = s * v[1];
  out[2] = s * v[2];
  return 0;
}

int RX_vec_cross(const float *a, const float *b, float *out) {
  float x = a[1] * b[2] - a[2] * b[1];
  float y = a[2] * b[0] - a[0] * b[2];
  float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return 0;
}

int RXI_vec_add(const float *a, const float *b, float *out) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
  return 0;
}

int RX_vec_copy(const float *v, float *out) {
  if (v == nullptr) {
    out[0] = out[1] = out[2] = 0.0f;
    return -1;
  }
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
  return 0;
}

int RX_vec_differ(const float *a, const float *b) {
  return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

int RX_vec_to_heading_pitch(const float *v, float *pitch, float *heading, float *length) {
  float x = v[0], y = v[1], z = v[2];
  float horiz = sqrtf(x * x + z * z);
  float len;
  RX_vec_length(v, &len);
  // Heading is measured so that a yaw of pi - heading turns an object's
  // forward (-z) onto the vector. Straight along the z axis atan2 is exact
  // but its sign follows the sign of a zero x; fix it: +z gives 0, -z gives
  // pi (wrapped into (-pi, pi]), and a vertical or zero vector gives 0.
  float h;
  if (x == 0.0f)
    h = z < 0.0f ? RXM_PI : 0.0f;
  else
    h = -atan2f(x, z);
  *pitch = RXM_atan2(y, horiz);
  *heading = h;
  *length = len;
  return 0;
}

int RX_plane_from_points(float *plane, const float *p0, const float *p1, const float *p2) {
  float e0[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  float n[3];
  RX_vec_cross(e0, e1, n);
  if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) {
    plane[0] = plane[1] = plane[2] = plane[3] = 0.0f;
    return -1;
  }
  RX_vec_normalize(n, n);
  float d = -(n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2]);
  plane[0] = n[0];
  plane[1] = n[1];
  plane[2] = n[2];
  plane[3] = d;
  return 0;
}

int RX_plane_height_at(const float *plane, float x, float z, float *y) {
  if (plane[1] == 0.0f) {
    *y = 0.0f;
    return 0;
  }
  *y = -(plane[0] * x + plane[2] * z + plane[3]) / plane[1];
  return 0;
}
