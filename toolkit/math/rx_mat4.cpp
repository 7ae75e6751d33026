// 4x4 matrices: builders, products and projections.
#include "rx_math_local.h"
#include "rx_math_public.h"

// The base matrix (identity with z flipped) that channel view set-up loads
// first. Statically initialised so that a load before the frame buffer has
// set it up still gives the right matrix.
static float rxm_base[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

int RXI_mat_identity(float *m) {
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return 0;
}

int RXI_mat4_from_scale(const float *s, float *m) {
  float sx = s[0], sy = s[1], sz = s[2];
  RXI_mat_identity(m);
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
  return 0;
}

int RXI_mat4_init_base(void) {
  RXI_mat_identity(rxm_base);
  rxm_base[10] = -1.0f;
  return 0;
}

int RXI_mat4_load_base(float *m) {
  for (int i = 0; i < 16; i++) m[i] = rxm_base[i];
  return 0;
}

// Upper 3x3 from r (row-major 3x3), row i scaled by s[i]; translation t.
static void rxm_placement(const float *r, const float *s, const float *t, float *m) {
  float tr[3] = {t[0], t[1], t[2]};
  float sc[3] = {s[0], s[1], s[2]};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) m[4 * i + j] = r[3 * i + j] * sc[i];
    m[4 * i + 3] = 0.0f;
  }
  m[12] = tr[0];
  m[13] = tr[1];
  m[14] = tr[2];
  m[15] = 1.0f;
}

static const float rxm_unit[3] = {1.0f, 1.0f, 1.0f};
static const float rxm_zero[3] = {0.0f, 0.0f, 0.0f};

int RXI_mat34_from_euler(const float *angles, float *m) {
  float r[9];
  RXM_rotation_rows(angles, r);
  rxm_placement(r, rxm_unit, rxm_zero, m);
  return 0;
}

int RXI_mat4_from_euler(const float *angles, float *m) {
  float r[9];
  RX_mat3_from_euler_t(angles, r);
  rxm_placement(r, rxm_unit, rxm_zero, m);
  return 0;
}

int RXI_mat4_from_euler_view(const float *angles, float *m) { return RXI_mat4_from_euler(angles, m); }

int RXI_mat_from_euler_position(const float *angles, const float *pos, float *m) {
  float r[9];
  RXM_rotation_rows(angles, r);
  rxm_placement(r, rxm_unit, pos, m);
  return 0;
}

int RXI_mat_from_euler(const float *scale, const float *angles, const float *pos, float *m) {
  float r[9];
  RXM_rotation_rows(angles, r);
  rxm_placement(r, scale, pos, m);
  return 0;
}

int RXI_mat_compose(const float *scale, const float *angles, const float *pos, float *m) {
  return RXI_mat_from_euler(scale, angles, pos, m);
}

int RXI_mat_transform_point(const float *scale, const float *angles, const float *pos, float *m) {
  return RXI_mat_from_euler(scale, angles, pos, m);
}

int RXI_mat34_from_euler_position(const float *angles, const float *pos, float *m) {
  // The eye's placement is R then T(pos); its inverse is T(-pos) R^T, and
  // the transpose of the row form is the column form.
  float r[9];
  RX_mat3_from_euler_t(angles, r);
  float np[3] = {-pos[0], -pos[1], -pos[2]};
  float t[3];
  RX_vec_mul_mat3(np, r, t);
  rxm_placement(r, rxm_unit, t, m);
  return 0;
}

int RXI_mat3_from_axes(const float *xaxis, const float *yaxis, const float *zaxis, float *m) {
  float ax[3][3];
  RX_vec_normalize(xaxis, ax[0]);
  RX_vec_normalize(yaxis, ax[1]);
  RX_vec_normalize(zaxis, ax[2]);
  for (int col = 0; col < 3; col++) {
    for (int row = 0; row < 3; row++) m[4 * row + col] = ax[col][row];
    m[12 + col] = 0.0f;
    m[4 * col + 3] = 0.0f;
  }
  m[15] = 1.0f;
  return 0;
}

// r = a b for 4x4 row-major matrices; r must not alias a or b.
static void rxm_mul4(const float *a, const float *b, float *r) {
  for (int i = 0; i < 4; i++) {
    float a0 = a[4 * i], a1 = a[4 * i + 1], a2 = a[4 * i + 2], a3 = a[4 * i + 3];
    for (int j = 0; j < 4; j++) r[4 * i + j] = a0 * b[j] + a1 * b[4 + j] + a2 * b[8 + j] + a3 * b[12 + j];
  }
}

int RXI_mat_mult(float *a, const float *b) {
  float r[16];
  rxm_mul4(a, b, r);
  for (int i = 0; i < 16; i++) a[i] = r[i];
  return 0;
}

int RXI_mat4_mult_into(const float *a, float *b) {
  float r[16];
  rxm_mul4(a, b, r);
  for (int i = 0; i < 16; i++) b[i] = r[i];
  return 0;
}

int RXI_mat_perspective_z(float n, float f, float *m) {
  RXI_mat_identity(m);
  if (f - n == 0.0f || n == 0.0f) return -1;
  m[10] = (f + n) / (f - n);
  m[14] = 2.0f * f * n / (f - n);
  m[11] = -1.0f;
  m[15] = 0.0f;
  return 0;
}

int RXI_mat_ortho_z(float n, float f, float *m) {
  RXI_mat_identity(m);
  if (f - n == 0.0f) return -1;
  m[10] = 2.0f / (f - n);
  m[14] = (f + n) / (f - n);
  return 0;
}
