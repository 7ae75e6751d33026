// Axis-aligned boxes (min x, max x, min y, max y, min z, max z).
#include "rx_math_public.h"

int RX_box_union(const float *a, const float *b, float *out) {
  // Built in r first, so out may be a or b.
  float r[6];
  for (int axis = 0; axis < 3; axis++) {
    float lo0 = a[2 * axis], hi0 = a[2 * axis + 1];
    float lo1 = b[2 * axis], hi1 = b[2 * axis + 1];
    r[2 * axis] = lo1 < lo0 ? lo1 : lo0;
    r[2 * axis + 1] = hi1 > hi0 ? hi1 : hi0;
  }
  for (int i = 0; i < 6; i++) out[i] = r[i];
  return 0;
}

int RX_box_transform(const float *box, const float *m, float *out) {
  float r[6];
  for (int corner = 0; corner < 8; corner++) {
    // Bits 0, 1 and 2 of corner choose max over min for x, y and z: corner 5 (binary 101) is (max
    // x, min y, max z).
    float p[3] = {box[(corner & 1) ? 1 : 0], box[(corner & 2) ? 3 : 2], box[(corner & 4) ? 5 : 4]};
    float q[3];
    RX_vec_mul_mat34(p, m, q);
    for (int axis = 0; axis < 3; axis++) {
      // Corner 0 seeds both bounds because r starts uninitialised; later corners can only widen
      // them.
      if (corner == 0 || q[axis] < r[2 * axis]) r[2 * axis] = q[axis];
      if (corner == 0 || q[axis] > r[2 * axis + 1]) r[2 * axis + 1] = q[axis];
    }
  }
  for (int i = 0; i < 6; i++) out[i] = r[i];
  return 0;
}
