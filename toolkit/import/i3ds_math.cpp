// The 3D Studio importer's matrix stack, its face-pair sort and the small
// row-vector helpers the build uses (a point p becomes p x M; A x B applies
// A first).

#include <cstring>

#include "i3ds_local.h"
#include "rx_math_public.h"

// Treats p as a row vector with w = 1, so the translation sits in m[12] to m[14]. The result is
// built in r, so out may be p itself.
void i3ds_point_mul(const float *p, const float *m, float *out) {
  float r[4];
  for (int c = 0; c < 4; c++) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  // A w of 0 is left undivided, since dividing by it would give no finite point.
  if (r[3] != 1.0f && r[3] != 0.0f) {
    for (int c = 0; c < 3; c++) r[c] /= r[3];
  }
  memcpy(out, r, sizeof(float) * 3);
}

// The product is gathered in r because out may be one of the inputs: mstackMultiply passes the
// stack top as both b and out.
void i3ds_mat_mul(const float *a, const float *b, float *out) {
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      float v = 0;
      for (int k = 0; k < 4; k++) v += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = v;
    }
  memcpy(out, r, sizeof r);
}

void i3ds_placement(const float *scale, const float *angles, const float *pos, float *m) {
  RXI_mat_transform_point(scale, angles, pos, m);
}

void mstackCreate(I3dsMatrixStack *ms) {
  memset(ms, 0, sizeof *ms);
  RXI_mat_identity(ms->m[0]);
}

int mstackPush(I3dsMatrixStack *ms) {
  // A full stack is left unchanged, so a caller that ignores the -1 and still pops later loses a
  // level it did not push.
  if (ms->top >= I3DS_MSTACK_LEVELS - 1) return -1;
  memcpy(ms->m[ms->top + 1], ms->m[ms->top], sizeof ms->m[0]);
  ms->tag[ms->top + 1] = ms->tag[ms->top];
  ms->top++;
  return 0;
}

// The bottom level cannot be removed: its matrix is reset to identity, its tag stays, and -1 tells
// mstackPopToTag to stop.
int mstackPop(I3dsMatrixStack *ms) {
  if (ms->top == 0) {
    RXI_mat_identity(ms->m[0]);
    return -1;
  }
  ms->top--;
  return 0;
}

// The level carrying the tag stays on top. If no level has it, the stack ends at the bottom with
// an identity matrix.
void mstackPopToTag(I3dsMatrixStack *ms, void *tag) {
  while (ms->tag[ms->top] != tag)
    if (mstackPop(ms) != 0) break;
}

// x goes on the left, so it acts on a point before the transforms already stacked.
void mstackMultiply(I3dsMatrixStack *ms, const float *x) {
  i3ds_mat_mul(x, ms->m[ms->top], ms->m[ms->top]);
}

void mstackLoadIdentity(I3dsMatrixStack *ms) { RXI_mat_identity(ms->m[ms->top]); }

void mstackSetTag(I3dsMatrixStack *ms, void *tag) { ms->tag[ms->top] = tag; }

void mstackTop(const I3dsMatrixStack *ms, float *m, void **tag) {
  if (m) memcpy(m, ms->m[ms->top], sizeof ms->m[0]);
  if (tag) *tag = ms->tag[ms->top];
}

// An insertion sort over shrinking gaps: 100 pairs use gaps 4 and 1, 1000 use 40, 13, 4 and 1. The
// sort is not stable, so compare must break any tie whose order matters.
void mstackShellSort(int count, I3dsFacePair **pairs, I3dsPairCompare compare) {
  int gap = 1;
  while (3 * gap + 1 < count / 9) gap = 3 * gap + 1;
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < count; i++) {
      I3dsFacePair *v = pairs[i];
      int j = i;
      while (j >= gap && compare(pairs[j - gap], v) > 0) {
        pairs[j] = pairs[j - gap];
        j -= gap;
      }
      pairs[j] = v;
    }
  }
}
