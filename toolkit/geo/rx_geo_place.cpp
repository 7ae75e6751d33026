// Placement of a surface in the world: translation, rotation and scale, and
// the matrices the queries map points with.

#include <cstdio>
#include <cstring>

#include "rx_geo_local.h"
#include "rx_math_public.h"

namespace {

void rxp_geo_identity(float *m) {
  memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Rebuilds the three matrices and the flags from the stored values.
void rxp_geo_update_matrices(RX_Geo *s) {
  const float *t = s->translation, *r = s->rotation, *k = s->scale;
  bool still = t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && r[0] == 0.0f && r[1] == 0.0f &&
               r[2] == 0.0f && k[0] == 1.0f && k[1] == 1.0f && k[2] == 1.0f;
  if (still) {
    rxp_geo_identity(s->forward);
    rxp_geo_identity(s->inverse);
    rxp_geo_identity(s->rotation_matrix);
    s->identity = 1;
    s->rotated[0] = s->rotated[1] = s->rotated[2] = 0;
    return;
  }
  s->identity = 0;
  for (int i = 0; i < 3; i++) s->rotated[i] = r[i] != 0.0f;
  RXI_mat_from_euler(k, r, t, s->forward);
  RXI_mat34_from_euler(r, s->rotation_matrix);
  // Inverse of scale, rotation, translation: p = (q - t) R^T S^-1. A zero
  // scale has no inverse; its axis maps to 0 rather than to infinity.
  float rot[9];
  RX_mat3_from_euler(r, rot);
  float inv_s[3];
  for (int i = 0; i < 3; i++) inv_s[i] = k[i] != 0.0f ? 1.0f / k[i] : 0.0f;
  float *m = s->inverse;
  rxp_geo_identity(m);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i * 4 + j] = rot[j * 3 + i] * inv_s[j];
  for (int j = 0; j < 3; j++)
    m[12 + j] = -(t[0] * m[0 * 4 + j] + t[1] * m[1 * 4 + j] + t[2] * m[2 * 4 + j]);
}

}  // namespace

int RX_geo_set_translation(RX_Geo *surface, float x, float y, float z) {
  if (!RXP_geo_check(surface)) return -1;
  surface->translation[0] = x;
  surface->translation[1] = y;
  surface->translation[2] = z;
  rxp_geo_update_matrices(surface);
  return 0;
}

int RX_geo_set_rotation(RX_Geo *surface, float x, float y, float z) {
  if (!RXP_geo_check(surface)) return -1;
  surface->rotation[0] = x;
  surface->rotation[1] = y;
  surface->rotation[2] = z;
  rxp_geo_update_matrices(surface);
  if (x != 0.0f) printf("RX_geo_set_rotation: rotx != 0.0 is unsupported\n");
  if (z != 0.0f) printf("RX_geo_set_rotation: rotz != 0.0 is unsupported\n");
  return 0;
}

int RX_geo_set_scale(RX_Geo *surface, float x, float y, float z) {
  if (!RXP_geo_check(surface)) return -1;
  surface->scale[0] = x;
  surface->scale[1] = y;
  surface->scale[2] = z;
  rxp_geo_update_matrices(surface);
  return 0;
}

void RXP_geo_map_xz(const RX_Geo *s, float x, float z, float *sx, float *sz) {
  if (s->identity) {
    *sx = x;
    *sz = z;
    return;
  }
  const float *m = s->inverse;
  *sx = x * m[0] + z * m[8] + m[12];
  *sz = x * m[2] + z * m[10] + m[14];
}
