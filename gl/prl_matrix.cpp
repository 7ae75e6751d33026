// Matrix stacks and the values derived from the modelview and projection
// matrices that the geometry pipeline reads: composite matrix, projection
// kind and depth range, handedness, viewer and light positions in object
// space.

#include <cmath>

#include "prl_local.h"

namespace {

const float prl_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A zero vector stays as it is, which avoids dividing by zero, and a squared length of exactly 1
// skips the square root.
void normalize3_if(float *v) {
  float l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (l2 != 0.0f && l2 != 1.0f) {
    float l = std::sqrt(l2);
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
}

// The top of the stack the matrix mode selects.
float *cur_matrix(GlContext *gc) {
  switch (gc->a.transform.matrix_mode) {
    case GL_MODELVIEW: return prl_modelview_top(gc);
    case GL_PROJECTION: return prl_projection_top(gc);
    default: return prl_cur_texmat(gc);
  }
}

// Refreshes what depends on the matrix just written. For a texture matrix that is its identity
// flag. With exact_identity_test false the loop never runs and the flag is simply set, so pass
// false only when the matrix is known to be the identity.
void after_change(GlContext *gc, bool exact_identity_test) {
  switch (gc->a.transform.matrix_mode) {
    case GL_MODELVIEW: RXP_prl_set_matrix_view(gc); break;
    case GL_PROJECTION: RXP_prl_set_matrix_proj(gc); break;
    default: {
      const float *m = prl_cur_texmat(gc);
      bool same = true;
      for (int i = 0; exact_identity_test && i < 16; i++) same = same && m[i] == prl_identity[i];
      *prl_cur_texmat_identity(gc) = same;
    }
  }
}

}  // namespace

void prl_mat_identity(float *m) { memcpy(m, prl_identity, sizeof prl_identity); }

void RXP_prl_set_matrix_proj(GlContext *gc) {
  const float *p = prl_projection_top(gc);
  float a, b = p[14] > 0 ? 1.0f : -1.0f;
  // With these three elements zero, clip w does not vary with eye x, y or z, so the projection
  // counts as orthographic.
  if (p[3] != 0 || p[7] != 0 || p[11] != 0) {
    gc->perspective = 1;
    a = p[11] >= 0 ? -1.0f : 1.0f;
    if (p[0] < 0) a = -a;
    if (p[5] < 0) a = -a;
    float d = p[14] * a;
    // Solves for the eye distances of the two depth planes. With p[0] and p[5] positive, p[10] =
    // -2, p[11] = -1 and p[14] = -3, b is -1, a is 1 and d is -3, so s1 = -3 / -3 = 1 (near) and
    // s2 = -3 / -1 = 3 (far).
    float s1 = d / (b * a + p[10]), s2 = d / (p[10] - b * a);
    gc->persp_near = s1 < s2 ? s1 : s2;
    gc->persp_far = s1 < s2 ? s2 : s1;
  } else {
    gc->perspective = 0;
    // b enters here and again in a * b below, so for a nonzero p[10] the sign of p[14] cancels out
    // of the handedness.
    float d = b * p[10] >= 0 ? 1.0f : -1.0f;
    if (p[0] < 0) d = -d;
    a = p[5] >= 0 ? d : -d;
    gc->ortho_min = -1.0f;
    gc->ortho_max = 1.0f;
  }
  int hand = a * b >= 0;
  if (hand != gc->handedness) {
    gc->handedness = hand;
    if (gc == prlGc) rxp_prl_polygon_cull_state();
  }
  R_mat_mult(prl_modelview_top(gc), p, gc->composite);
}

void RXP_prl_set_matrix_view(GlContext *gc) {
  const float *m = prl_modelview_top(gc);
  R_mat_mult(m, prl_projection_top(gc), gc->composite);
  float inv[16];
  R_mat_invert_SRT(m, inv);
  // In object space, row 3 of the inverse is the eye position and row 2 the direction towards an
  // orthographic viewer. The choice relies on the perspective flag that RXP_prl_set_matrix_proj
  // stored.
  const float *src = gc->perspective ? inv + 12 : inv + 8;
  memcpy(gc->viewer, src, 12);
  memcpy(gc->viewer_unit, src, 12);
  float l = std::sqrt(gc->viewer[0] * gc->viewer[0] + gc->viewer[1] * gc->viewer[1] +
                      gc->viewer[2] * gc->viewer[2]);
  if (l != 0)
    for (float &c : gc->viewer_unit) c /= l;
  PrlLightingState *ls = &gc->a.lighting;
  // highest_light is an index, not a count, so the bound is inclusive and a negative value visits
  // no light.
  for (int i = 0; i <= ls->highest_light && i < PRL_MAX_LIGHTS; i++) {
    PrlLight *L = &ls->lights[i];
    if (L->position[3] != 0) {
      float o[4];
      R_mat_mult_by_vector_4x4(L->position, inv, o);
      float w = o[3] != 0 ? o[3] : 1.0f;
      for (int k = 0; k < 3; k++) L->obj_position[k] = o[k] / w;
      if (L->spot_cutoff != 180.0f) {
        mat_multiply_by_vector_notrans(L->spot_direction, inv, L->obj_spot_direction);
        normalize3_if(L->obj_spot_direction);
      }
    } else {
      mat_multiply_by_vector_notrans(L->eye_unit_direction, inv, L->obj_unit_direction);
      // Scale in the modelview changes the length of the transformed direction, so it is made unit
      // again before the half vector is formed.
      normalize3_if(L->obj_unit_direction);
      for (int k = 0; k < 3; k++) L->obj_half_vector[k] = L->obj_unit_direction[k] + gc->viewer_unit[k];
      float h2 = L->obj_half_vector[0] * L->obj_half_vector[0] +
                 L->obj_half_vector[1] * L->obj_half_vector[1] +
                 L->obj_half_vector[2] * L->obj_half_vector[2];
      // A light exactly opposite the viewer gives a zero sum, which is left as zero.
      if (h2 != 0) {
        float h = std::sqrt(h2);
        for (float &c : L->obj_half_vector) c /= h;
      }
    }
  }
  prl_cur_unit(gc)->inverse_stale = 1;
}

void __glim_MatrixMode(GLenum mode) { prlGc->a.transform.matrix_mode = mode; }

void __glim_LoadIdentity() {
  GlContext *gc = prlGc;
  prl_mat_identity(cur_matrix(gc));
  after_change(gc, false);
}

void __glim_LoadMatrixf(const GLfloat *m) {
  GlContext *gc = prlGc;
  memcpy(cur_matrix(gc), m, 64);
  after_change(gc, true);
}

void __glim_MultMatrixf(const GLfloat *m) {
  GlContext *gc = prlGc;
  if (gc->in_begin) return prl_error(GL_INVALID_OPERATION, "zormatrx", 772);
  float *top = cur_matrix(gc);
  // With m as the first operand, it applies to vertices before the existing matrix. The result
  // overwrites the second operand, so R_mat_mult has to tolerate that aliasing.
  R_mat_mult(m, top, top);
  after_change(gc, true);
}

void __glim_Translatef(GLfloat x, GLfloat y, GLfloat z) {
  GlContext *gc = prlGc;
  float *t = cur_matrix(gc);
  // Same as multiplying by a translation matrix first, but only the last row changes. With t[0] =
  // 2 and x = 3, t[12] grows by 6.
  for (int r = 0; r < 4; r++) t[12 + r] += x * t[r] + y * t[4 + r] + z * t[8 + r];
  after_change(gc, true);
}

void __glim_Scalef(GLfloat x, GLfloat y, GLfloat z) {
  GlContext *gc = prlGc;
  float *t = cur_matrix(gc);
  for (int r = 0; r < 4; r++) {
    t[r] *= x;
    t[4 + r] *= y;
    t[8 + r] *= z;
  }
  after_change(gc, true);
}

// The new top is a copy of the old one, so nothing derived needs recomputing. A full stack is left
// unchanged.
void __glim_PushMatrix() {
  GlContext *gc = prlGc;
  switch (gc->a.transform.matrix_mode) {
    case GL_MODELVIEW:
      if (gc->modelview_top >= PRL_MODELVIEW_DEPTH - 1) return;
      memcpy(gc->modelview[gc->modelview_top + 1], gc->modelview[gc->modelview_top], 64);
      gc->modelview_top++;
      return;
    case GL_PROJECTION:
      if (gc->projection_top >= PRL_PROJECTION_DEPTH - 1) return;
      memcpy(gc->projection[gc->projection_top + 1], gc->projection[gc->projection_top], 64);
      gc->projection_top++;
      return;
    default: {
      int u = gc->tex_transform_unit, t = gc->texmat_top[u];
      if (t >= PRL_TEXTURE_DEPTH - 1) return;
      memcpy(gc->texmat[u][t + 1], gc->texmat[u][t], 64);
      gc->texmat_identity[u][t + 1] = gc->texmat_identity[u][t];
      gc->texmat_top[u]++;
    }
  }
}

void __glim_PopMatrix() {
  GlContext *gc = prlGc;
  switch (gc->a.transform.matrix_mode) {
    case GL_MODELVIEW:
      if (gc->modelview_top == 0) return;
      gc->modelview_top--;
      // Derived values exist once per context, not per level, so they are rebuilt from the
      // uncovered matrix. Texture identity flags are kept per level and need no such step.
      RXP_prl_set_matrix_view(gc);
      return;
    case GL_PROJECTION:
      if (gc->projection_top == 0) return;
      gc->projection_top--;
      RXP_prl_set_matrix_proj(gc);
      return;
    default: {
      int u = gc->tex_transform_unit;
      if (gc->texmat_top[u] == 0) return;
      gc->texmat_top[u]--;
    }
  }
}
